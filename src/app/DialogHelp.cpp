/*
 * Stores help contexts and help files as dynamic properties and looks them up through the parent
 * chain, so a control without a value uses its nearest ancestor's.
 */
#include "app/DialogHelp.h"

#include "app/AppSettings.h"
#include "app/HelpSystem.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kContext = "kvHelpContext";
const char *const kFile = "kvHelpFile";
} // namespace

void SetHelpContext(QObject *object, int context)
{
    if (object)
        object->setProperty(kContext, context);
}

int HelpContext(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A missing property reads as 0, so 0 means "not set" and the search goes on.
        const int context = w->property(kContext).toInt();
        if (context != 0)
            return context;
        // Stops a dialog from taking the context of its parent window; HelpFile() has no such
        // stop.
        if (w->isWindow())
            break;
    }
    return 0;
}

void SetHelpFile(QObject *object, const QString &helpFile)
{
    if (object)
        object->setProperty(kFile, helpFile);
}

QString HelpFile(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString file = w->property(kFile).toString();
        if (!file.isEmpty())
            return file;
    }
    return AppSettings::ProgramHelpFile();
}

void ShowWindowHelp(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    // Focus in another window must not choose this window's topic.
    if (!focus || focus->window() != window)
        focus = window;
    ShowHelpContext(HelpFile(window), HelpContext(focus));
}
