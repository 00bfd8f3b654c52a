#pragma once

// The base of the frame's modal dialogs with a row of buttons (run or save, cancel, help): F1
// opens the page of the focused control (or of the dialog), the title bar's "?" belongs to the
// dialog (the program's help request opens its page, never the pointer's what's-this mode),
// Ctrl+Enter clicks the accepting button from any control, also in editors that take Enter
// themselves, Cancel rejects and Help opens the dialog's page.

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QPushButton;

class TDialogBase : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

protected:
    // Wires the buttons once the dialog's form is set up; the accepting button keeps the
    // handler the dialog connects to it.
    void SetUpButtons(QPushButton *accept, QAbstractButton *cancel, QPushButton *help);
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void ClickAccept();

    QPointer<QPushButton> m_accept;
};
