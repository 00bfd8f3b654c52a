/*
 * Gives dialogs a common handling of accept, cancel and help. SetUpButtons, called once the form
 * is built, remembers the accepting button and connects the other two; until then ClickAccept has
 * no button to click and keyPressEvent leaves Ctrl+Enter to QDialog.
 */
#include "frame/DialogBase.h"

#include "components/Guard.h"
#include "frame/DialogHelp.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

void TDialogBase::SetUpButtons(QPushButton *accept, QAbstractButton *cancel, QPushButton *help)
{
    m_accept = accept;
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    ConnectGuarded(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    ConnectGuarded(help, &QPushButton::clicked, this, [this] { ShowWindowHelp(this); });
    // Return and the keypad's Enter are different keys in Qt, so each needs its own shortcut.
    for (const QKeySequence &key :
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, this);
        ConnectGuarded(shortcut, &QShortcut::activated, this, [this] { ClickAccept(); });
    }
}

void TDialogBase::ClickAccept()
{
    // Goes through click(), so the dialog's own handler runs as it does for the mouse. A disabled
    // button is left alone, and the pointer is null once the button has been deleted.
    if (m_accept && m_accept->isEnabled())
        m_accept->click();
}

void TDialogBase::keyPressEvent(QKeyEvent *event)
{
    if (m_accept && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ControlModifier)) {
        ClickAccept();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowWindowHelp(this);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TDialogBase::event(QEvent *event)
{
    // The request for context help on the dialog itself is swallowed: its controls carry
    // their own help contexts.
    if (event->type() == QEvent::EnterWhatsThisMode)
        return true;
    return QDialog::event(event);
}
