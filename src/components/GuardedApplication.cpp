/*
 * Last-resort event delivery: an escaped exception goes to the sink, and the event then counts as
 * handled.
 */
#include "components/GuardedApplication.h"

#include "components/Guard.h"

TGuardedApplication::TGuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException(receiver);
        return true;
    }
}
