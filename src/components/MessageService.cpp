/*
 * Shows message boxes and dialogs, or passes them to callbacks kept in file-level variables
 * together with the application title. ShowMessageBox offers the request to the answerer first;
 * without one it builds a real box and runs it through ExecDialog, where the dialog answerer may
 * step in.
 */
#include "components/MessageService.h"

#include <QApplication>
#include <QDialog>

namespace {
QString g_title = QStringLiteral("Отчетность");
TMessageService::Answerer g_answerer;
TMessageService::DialogAnswerer g_dialogAnswerer;
}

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
    // This comes before any widget is created, so with both callbacks installed the dialog
    // answerer gets no message boxes from here.
    if (g_answerer)
        return g_answerer(request);

    QMessageBox box(
        icon, request.Caption, text, buttons, parent ? parent : QApplication::activeWindow());
    // With NoButton the choice of default is left to QMessageBox.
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
