#pragma once

// The one way the program asks questions and shows messages. By default a QMessageBox (or the
// given dialog) is shown modally; tests install an answerer instead, so that nothing blocks.

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What a message box would show.
struct TMessageRequest
{
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
};

class TMessageService
{
public:
    using Answerer = std::function<QMessageBox::StandardButton(const TMessageRequest &)>;
    // Receives a dialog that would be shown modally (already set up) and returns its result
    // as QDialog::exec would; it may click the dialog's buttons itself.
    using DialogAnswerer = std::function<int(QDialog &)>;

    // The application title used as the caption of message boxes ("Отчетность", with " - " and
    // the alias while connected). Kept here so every part of the program shows the same one.
    static QString ApplicationTitle();
    static void SetApplicationTitle(const QString &title);

    // A message box with the given text; an empty caption means the application title.
    // Returns the button pressed (the default button, or Escape's, when closed otherwise).
    // Without an answerer the box goes through ExecDialog, so a dialog answerer gets it.
    static QMessageBox::StandardButton ShowMessageBox(const QString &text,
        QMessageBox::Icon icon = QMessageBox::Information,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
        const QString &caption = QString(), QWidget *parent = nullptr);

    // Shows a dialog modally (QDialog::exec) or hands it to the installed dialog answerer.
    static int ExecDialog(QDialog &dialog);

    // The sounds of the message styles: a plain beep on this platform.
    static void Beep();

    static void SetAnswerer(Answerer answerer);
    static void SetDialogAnswerer(DialogAnswerer answerer);
    static bool HasAnswerer();
};

// The frame's service of the same name: a message box with the application title.
inline QMessageBox::StandardButton ShowMessageBox(const QString &text,
    QMessageBox::Icon icon = QMessageBox::Information,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    return TMessageService::ShowMessageBox(text, icon, buttons, defaultButton);
}
