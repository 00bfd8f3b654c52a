#pragma once

// TrWindowHook lets code see a widget's events before and after the widget handles them, and
// those of an MDI frame's client area (the viewport of its QMdiArea). Several hooks on one
// widget are chained: for each event the before-handlers run from the most recently hooked to
// the first, stopping at the first that marks the event handled; a handled event reaches
// neither the widget nor the after-handlers. Otherwise the widget handles it and then the
// after-handlers run in the same order, again stopping at one that marks it handled.
//
// Handlers run on the GUI thread inside a guard: what one throws goes to the error handler
// and the next hook continues. A hook follows its widget's life: when the widget is destroyed
// the hook is released from it (WinControl becomes null).

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TrWindowHook;

// sender, the event, and the "handled" flag the handler may set.
using THookMessageEvent = std::function<void(TrWindowHook *sender, QEvent *event, bool &handled)>;

class TrWindowHook : public QObject
{
    Q_OBJECT
public:
    explicit TrWindowHook(QObject *owner = nullptr);
    ~TrWindowHook() override;

    bool Active() const { return m_active; }
    void SetActive(bool active);
    QWidget *WinControl() const { return m_control; }
    // Unhooks from the old widget and hooks the new one when active.
    void SetWinControl(QWidget *control);

    THookMessageEvent BeforeMessage;
    THookMessageEvent AfterMessage;
    THookMessageEvent ClientBeforeMessage;
    THookMessageEvent ClientAfterMessage;

    // The client area of an MDI frame: the viewport of the QMdiArea that is the window's
    // central widget (or of the window itself when it is a QMdiArea); null for other widgets.
    static QWidget *MdiClientOf(QWidget *window);
    // The number of hooks on a widget (for diagnostics and tests).
    static int HookCount(QWidget *window);

private:
    friend class TControlHook;
    void Hook();
    void Unhook();

    bool m_active = true;
    bool m_hooked = false;
    QPointer<QWidget> m_control;
};
