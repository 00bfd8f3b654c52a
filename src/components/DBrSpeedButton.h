#pragma once

// TDBrSpeedButton: a small flat tool button bound to a data set that can also answer a key
// pressed in another control (ControlFocused / ControlShortCut), and TDBNULLSpeedButton, preset
// to clear one field.

#include "components/DBrButton.h"

#include <QPointer>
#include <QToolButton>

class QAction;

class TCustomDBrSpeedButton : public TrDBButton<QToolButton>
{
    Q_OBJECT
public:
    explicit TCustomDBrSpeedButton(QWidget *parent = nullptr);
    ~TCustomDBrSpeedButton() override;

    // A key combination (QKeyCombination::toCombined), 0 or NoShortCut.
    int ControlShortCut() const { return m_controlShortCut; }
    void SetControlShortCut(int shortCut);
    int MenuShortCut() const { return m_menuShortCut; }
    void SetMenuShortCut(int shortCut);
    // The control whose key presses the button answers; another control or none gives the
    // former one back its keys.
    QWidget *ControlFocused() const { return m_controlFocused; }
    void SetControlFocused(QWidget *control);
    // A menu item that gets MenuShortCut when it has no shortcut of its own.
    void SetMenuItem(QAction *item);

    bool IsControlShortCutStored() const
    {
        return m_controlShortCut != DBActionInfo(KindAction()).ShortCut;
    }
    bool IsMenuShortCutStored() const
    {
        return m_menuShortCut != DBActionInfo(KindAction()).ShortCut;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void KindChanged(const TrDBActionInfo &oldInfo, const TrDBActionInfo &newInfo) override;

private:
    void Hook();
    void Unhook();

    int m_controlShortCut = 0;
    int m_menuShortCut = 0;
    QPointer<QWidget> m_controlFocused;
    QPointer<QAction> m_menuItem;
    bool m_hooked = false;
};

class TDBrSpeedButton : public TCustomDBrSpeedButton
{
    Q_OBJECT
public:
    using TCustomDBrSpeedButton::TCustomDBrSpeedButton;
};

class TDBNULLSpeedButton : public TCustomDBrSpeedButton
{
    Q_OBJECT
public:
    explicit TDBNULLSpeedButton(QWidget *parent = nullptr);

    // Puts a clear button bound to the field in the place of a plain tool button of a form
    // (same parent, layout place, name, tool tip and glyph) and deletes the plain one. The
    // button is then enabled only while the record is edited and the field holds a value.
    static TDBNULLSpeedButton *ReplaceButton(
        QToolButton *plain, TDataSource *source, const QString &field);
};
