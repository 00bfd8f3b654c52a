#pragma once

// Help contexts of windows and controls, and the dialogs' help requests (F1, the Help button).

#include <QString>

class QObject;
class QWidget;

// Stores a help context number on a window or control.
void SetHelpContext(QObject *object, int context);
// The control's own context, else its nearest parent's that has one; 0 when none has.
int HelpContext(const QWidget *widget);
// Stores the help file a window's contexts belong to.
void SetHelpFile(QObject *object, const QString &helpFile);
QString HelpFile(const QWidget *widget);
// Opens the help page of the focused control of a window (or the window's own context).
void ShowWindowHelp(QWidget *window);

// Makes every help request of the program open its page: the Help buttons and F1 of the
// component library's dialogs, and the title bar's "?" of any dialog (the active window's
// page). Idempotent; called at start-up and by the frame.
void InstallHelpRequests();
