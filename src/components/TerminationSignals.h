#pragma once

// SIGTERM (the desktop's log-out, a system shutdown) and SIGINT end the program cleanly: the
// signal is carried to the user-interface thread, every question is answered as "do not save"
// without being shown, and every event loop ends, so the program leaves through its normal end
// (windows freed, the database closed, open transactions rolled back). Nothing is saved that
// the user did not save.
//
// The database client takes both signals for itself when it attaches; the data-access layer
// gives them back after every attach (components/db/FbClient.cpp), so watching once at
// start-up holds for the whole run. GUI thread only.

class TTerminationSignals
{
public:
    // Starts watching; later calls do nothing. Needs the application object.
    static void Watch();
    // Whether a signal arrived (the message loop is then not to be entered again).
    static bool Requested();
    // The signal that arrived, 0 when none.
    static int Signal();
};
