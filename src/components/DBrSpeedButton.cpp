/*
 * Lets a button answer a key pressed in another control: the button is installed as an event
 * filter there and turns the matching key press into its own click. Changing the watched control
 * or its key goes through Unhook and then Hook, with m_hooked telling whether the filter is in
 * place. ReplaceButton swaps a form's plain button for a field-clearing one.
 */
#include "components/DBrSpeedButton.h"

#include <QAction>
#include <QKeyEvent>
#include <QLayout>

TCustomDBrSpeedButton::TCustomDBrSpeedButton(QWidget *parent)
    : TrDBButton<QToolButton>(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    resize(21, 21);
}

TCustomDBrSpeedButton::~TCustomDBrSpeedButton()
{
    Unhook();
}

// Runs inside SetKindAction, so a new kind overwrites both shortcuts, including values set before
// it.
void TCustomDBrSpeedButton::KindChanged(const TrDBActionInfo &, const TrDBActionInfo &newInfo)
{
    SetControlShortCut(newInfo.ShortCut);
    SetMenuShortCut(newInfo.ShortCut);
}

void TCustomDBrSpeedButton::SetControlShortCut(int shortCut)
{
    m_controlShortCut = shortCut;
    Unhook();
    Hook();
}

void TCustomDBrSpeedButton::SetMenuShortCut(int shortCut)
{
    m_menuShortCut = shortCut;
    // Fills only an empty shortcut: once the item has a key, later calls leave it alone.
    if (m_menuItem && m_menuItem->shortcut().isEmpty())
        m_menuItem->setShortcut(ShortCutKey(shortCut));
}

void TCustomDBrSpeedButton::SetMenuItem(QAction *item)
{
    m_menuItem = item;
    SetMenuShortCut(m_menuShortCut);
}

void TCustomDBrSpeedButton::SetControlFocused(QWidget *control)
{
    if (control == m_controlFocused)
        return;
    Unhook();
    m_controlFocused = control;
    Hook();
}

void TCustomDBrSpeedButton::Hook()
{
    // 0 installs no filter; NoShortCut does, but eventFilter then matches no key.
    if (m_controlFocused && m_controlShortCut != 0 && !m_hooked) {
        m_controlFocused->installEventFilter(this);
        m_hooked = true;
    }
}

void TCustomDBrSpeedButton::Unhook()
{
    if (m_controlFocused && m_hooked)
        m_controlFocused->removeEventFilter(this);
    m_hooked = false;
}

bool TCustomDBrSpeedButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controlFocused && event->type() == QEvent::KeyPress && m_controlShortCut != 0
        && m_controlShortCut != NoShortCut) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers()
            & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // While the button is disabled the key goes on to the control; otherwise returning true
        // swallows it.
        if (QKeyCombination(mods, Qt::Key(key->key())).toCombined() == m_controlShortCut
            && isEnabled()) {
            click();
            return true;
        }
    }
    return TrDBButton<QToolButton>::eventFilter(watched, event);
}

TDBNULLSpeedButton::TDBNULLSpeedButton(QWidget *parent)
    : TCustomDBrSpeedButton(parent)
{
    SetKindAction(tbaNULL);
    setText(QString());
    resize(21, 21);
}

TDBNULLSpeedButton *TDBNULLSpeedButton::ReplaceButton(
    QToolButton *plain, TDataSource *source, const QString &field)
{
    QWidget *parent = plain->parentWidget();
    auto *button = new TDBNULLSpeedButton(parent);
    button->setObjectName(plain->objectName());
    button->setAutoRaise(plain->autoRaise());
    button->setFocusPolicy(plain->focusPolicy());
    if (!plain->toolTip().isEmpty())
        button->SetHint(plain->toolTip());
    button->setStatusTip(plain->statusTip());
    // Without an icon on plain the kind's own glyph stays; the text is used only if that is
    // missing too.
    if (!plain->icon().isNull())
        button->setIcon(plain->icon());
    else if (button->icon().isNull())
        button->setText(plain->text());
    bool placed = false;
    if (parent && parent->layout())
        placed = parent->layout()->replaceWidget(plain, button, Qt::FindChildrenRecursively) != nullptr;
    if (!placed)
        button->setGeometry(plain->geometry());
    // isHidden, not isVisible: before the form is shown, isVisible is false for its children.
    button->setVisible(!plain->isHidden());
    delete plain;
    button->SetDataSource(source);
    button->SetDataField(field);
    return button;
}
