#include "components/MessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
QString g_title = QStringLiteral("Отчетность");
TMessageService::Answerer g_answerer;
TMessageService::DialogAnswerer g_dialogAnswerer;

// Under the tests a modal window that no test step answers would wait for a user who is not
// there until the test's time runs out, and say nothing of why. With KV_TEST_UNANSWERED_DIALOG_MS
// set (the test registration sets it), a modal window still open after that many milliseconds
// is named on standard error with its caption, text and buttons, and the test ends at once.
// Windows a test drives itself (through a timer, as the plug-in tests do) are answered long
// before. The program itself never sets the variable.
class TUnansweredDialogWatch : public QObject
{
public:
    TUnansweredDialogWatch(int ms, QObject *parent)
        : QObject(parent)
        , m_ms(ms)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog && dialog->isWindow()) {
                QPointer<QDialog> guard(dialog);
                QTimer::singleShot(m_ms, this, [guard] {
                    if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard)
                        Report(guard);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void Report(QDialog *dialog)
    {
        QString what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(dialog->metaObject()->className()),
                                                      dialog->windowTitle());
        if (!dialog->objectName().isEmpty())
            what += QStringLiteral(" (%1)").arg(dialog->objectName());
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            what += QStringLiteral(": %1 [%2]").arg(box->text(), buttons.join(QStringLiteral(", ")));
        }
        std::fprintf(stderr, "FAIL: a modal window no test step answers: %s\n", what.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(3);
    }

    int m_ms;
};

void WatchUnansweredDialogs()
{
    const int ms = qEnvironmentVariableIntValue("KV_TEST_UNANSWERED_DIALOG_MS");
    if (ms <= 0 || !qobject_cast<QApplication *>(qApp))
        return;
    // A plug-in carries its own copy of this file and may be unloaded before the application
    // ends: only the first copy (the program's) watches.
    static const char *const marker = "kvUnansweredDialogWatch";
    if (qApp->property(marker).toBool())
        return;
    qApp->setProperty(marker, true);
    qApp->installEventFilter(new TUnansweredDialogWatch(ms, qApp));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchUnansweredDialogs)

QString TMessageService::ApplicationTitle()
{
    return g_title;
}

void TMessageService::SetApplicationTitle(const QString &title)
{
    g_title = title;
}

QMessageBox::StandardButton TMessageService::ShowMessageBox(const QString &text,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton, const QString &caption, QWidget *parent)
{
    TMessageRequest request;
    request.Text = text;
    request.Caption = caption.isEmpty() ? g_title : caption;
    request.Icon = icon;
    request.Buttons = buttons;
    request.DefaultButton = defaultButton;
    if (g_answerer)
        return g_answerer(request);

    // While a modal dialog is open the box is its own, so that it shows above it (the login
    // dialog stays on top, and the window system may have made another window active or none).
    if (!parent)
        parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(icon, request.Caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A dialog answerer (in tests) sees the box as the user would, with its button texts.
    const int result = ExecDialog(box);
    return QMessageBox::StandardButton(result);
}

int TMessageService::ExecDialog(QDialog &dialog)
{
    if (g_dialogAnswerer)
        return g_dialogAnswerer(dialog);
    return dialog.exec();
}

void TMessageService::Beep()
{
    // Only the message answerer silences the beep; a dialog answerer alone does not.
    if (!g_answerer)
        QApplication::beep();
}

void TMessageService::SetAnswerer(Answerer answerer)
{
    // An empty function removes the answerer and brings the real boxes back.
    g_answerer = std::move(answerer);
}

void TMessageService::SetDialogAnswerer(DialogAnswerer answerer)
{
    g_dialogAnswerer = std::move(answerer);
}

bool TMessageService::HasAnswerer()
{
    return bool(g_answerer);
}
