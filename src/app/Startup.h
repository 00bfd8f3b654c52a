#pragma once

// The program's start-up and end, in their fixed order: resource file, splash window, main
// window, data module with the login, the stop when no database is connected, the message loop,
// the unload.

#include "frame/DpiAttributes.h"

#include <QString>

// Application title "Отчетность" and help file; call once the application object exists.
void InitApplication();

// Steps after the application object exists and before the message loop: loads the resource
// file (a bare name is looked for beside the program), shows the splash window, creates
// MainForm and then DM1 (whose creation opens a database), hides the splash window. A damaged
// settings file is first offered to be set aside; refused, the program stops. Returns -1
// when the message loop is to run, otherwise the exit code: 1 when the resource file is
// missing or start-up failed, 0 when no database ended up connected.
int StartProgram(const QString &resourceFile);

// After the message loop: frees the main window and the data module, unloads the resources.
void FinishProgram();

// "kestrum --version": the version and where the program found its resource file, error rules,
// help pages and plug-in; needs no display. Returns the exit code.
int PrintVersion(int &argc, char **argv);

// The whole run ("--version" prints the version instead); returns the exit code.
int RunProgram(int &argc, char **argv);
