#pragma once

#include <QApplication>

// The program's application object. Handlers run inside guards (Guard.h); notify() is only the
// last resort for an exception that escaped one, and hands it to the same exception sink.
class TGuardedApplication : public QApplication
{
public:
    TGuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
