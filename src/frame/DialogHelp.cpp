/*
 * Turns a help request from a window into a file name and a context number for ShowHelpContext.
 * Both are kept as dynamic properties on widgets and found by climbing from a widget through its
 * parents. Once InstallHelpRequests has run, the component library's requests and the title bar's
 * question mark lead to the same ShowWindowHelp.
 */
#include "frame/DialogHelp.h"

#include "components/Guard.h"
#include "components/HelpRequest.h"
#include "frame/AppSettings.h"
#include "frame/HelpSystem.h"

#include <QApplication>
#include <QPointer>
#include <QWhatsThis>
#include <QVariant>
#include <QWidget>

namespace {
const char *const kContext = "kvHelpContext";
const char *const kFile = "kvHelpFile";
// The component library names them without the prefix.
const char *const kComponentContext = "HelpContext";
const char *const kComponentFile = "HelpFile";

// The title bar's "?" asks for the active window's page instead of the pointer's what's-this.
class THelpButtonFilter : public QObject
{
public:
    using QObject::QObject;

    // Installed on the application, the filter sees the event before the dialog it is sent to, and
    // returning true keeps it from going any further.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::EnterWhatsThisMode)
            return QObject::eventFilter(watched, event);
        QWidget *window = QApplication::activeWindow();
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        Guarded([window] {
            if (window)
                ShowWindowHelp(window);
        });
        return true;
    }
};
} // namespace

void SetHelpContext(QObject *object, int context)
{
    if (object)
        object->setProperty(kContext, context);
}

int HelpContext(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A missing property converts to 0, so 0 cannot serve as a real context. Both property
        // names are tried on a widget before its parent is.
        int context = w->property(kContext).toInt();
        if (context == 0)
            context = w->property(kComponentContext).toInt();
        if (context != 0)
            return context;
        // The climb ends at the window, so a dialog does not take the context of the window that
        // owns it. HelpFile has no such stop and may take the owner's file.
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
        QString file = w->property(kFile).toString();
        if (file.isEmpty())
            file = w->property(kComponentFile).toString();
        if (!file.isEmpty())
            return file;
    }
    return AppSettings::ProgramHelpFile();
}

void ShowWindowHelp(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = window;
    ShowHelpContext(HelpFile(window), HelpContext(focus));
}

void InstallHelpRequests()
{
    HelpRequest::SetHandler([](QWidget *window) { ShowWindowHelp(window); });
    // The application owns the filter, and this pointer turns null when it is deleted, so a later
    // application object gets a filter of its own. Without an application only the handler is set,
    // and a later call can still add the filter.
    static QPointer<THelpButtonFilter> filter;
    if (filter || !qApp)
        return;
    filter = new THelpButtonFilter(qApp);
    qApp->installEventFilter(filter);
}
