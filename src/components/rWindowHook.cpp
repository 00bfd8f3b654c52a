/*
 * Lets registered handlers watch or swallow a widget's events by means of a Qt event filter.
 * Active hooks on one widget share one TControlHook, found through a static table keyed by the
 * widget, which also filters the MDI client. Hook() creates that entry on demand and Unhook()
 * drops it when its last hook leaves. The filter runs the before-handlers, re-sends the event to
 * the widget itself if an after-handler exists, and then runs those.
 */
#include "components/rWindowHook.h"

#include "components/Guard.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QSet>

// The hooks of one widget: an event filter on the widget and on its MDI client.
class TControlHook : public QObject
{
public:
    explicit TControlHook(QWidget *window) : m_window(window), m_client(TrWindowHook::MdiClientOf(window))
    {
        window->installEventFilter(this);
        if (m_client)
            m_client->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { WindowDestroyed(); });
    }

    ~TControlHook() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
        if (m_client)
            m_client->removeEventFilter(this);
    }

    // Kept in hooking order and walked backwards on delivery. The pointers are weak, so a hook
    // deleted during delivery is skipped.
    QList<QPointer<TrWindowHook>> Hooks;

    static QHash<QWidget *, TControlHook *> &All()
    {
        static QHash<QWidget *, TControlHook *> all;
        return all;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The re-sent event below comes through this filter again and has to reach the widget
        // untouched. Until that delivery ends, other events for the same object also bypass the
        // hooks.
        if (m_delivering.contains(watched))
            return false;
        const bool client = watched == m_client;
        if (!client && watched != m_window)
            return false;
        // A frame may get its MDI area after it was hooked.
        if (!client && !m_client && (event->type() == QEvent::ChildPolished || event->type() == QEvent::Show)) {
            m_client = TrWindowHook::MdiClientOf(m_window);
            if (m_client)
                m_client->installEventFilter(this);
        }
        // A copy: a handler may add or remove hooks.
        const QList<QPointer<TrWindowHook>> hooks = Hooks;
        auto run = [&](bool after) {
            for (auto it = hooks.crbegin(); it != hooks.crend(); ++it) {
                TrWindowHook *hook = *it;
                if (!hook)
                    continue;
                const THookMessageEvent &handler = client ? (after ? hook->ClientAfterMessage : hook->ClientBeforeMessage)
                                                          : (after ? hook->AfterMessage : hook->BeforeMessage);
                if (!handler)
                    continue;
                // Stays false when a handler throws before setting it, so the chain goes on to the
                // next hook.
                bool handled = false;
                Guarded([&] { handler(hook, event, handled); }, hook);
                if (handled)
                    return true;
            }
            return false;
        };
        if (run(false))
            return true;
        // Re-sending is needed only to regain control after the widget, so without an
        // after-handler the normal delivery continues. A deferred delete is left to normal
        // delivery as well.
        bool anyAfter = false;
        for (const auto &hook : hooks)
            if (hook && (client ? bool(hook->ClientAfterMessage) : bool(hook->AfterMessage)))
                anyAfter = true;
        if (!anyAfter || event->type() == QEvent::DeferredDelete)
            return false;
        // Let the widget handle the event now, then run the after-handlers.
        m_delivering.insert(watched);
        // Handling the event may destroy the widget, for example on close; the after-handlers are
        // then skipped.
        QPointer<QObject> guard(watched);
        QCoreApplication::sendEvent(watched, event);
        m_delivering.remove(watched);
        if (guard)
            run(true);
        // The widget has already had the event through sendEvent; returning false would deliver it
        // a second time.
        return true;
    }

private:
    void WindowDestroyed()
    {
        All().remove(m_window.data());
        for (const auto &hook : std::as_const(Hooks))
            if (hook) {
                hook->m_hooked = false;
                hook->m_control = nullptr;
            }
        // This object is still running a slot of the dying widget, so it is freed from the event
        // loop.
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_client;
    QSet<QObject *> m_delivering;
};

TrWindowHook::TrWindowHook(QObject *owner) : QObject(owner)
{
}

TrWindowHook::~TrWindowHook()
{
    Unhook();
}

void TrWindowHook::SetActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    active ? Hook() : Unhook();
}

void TrWindowHook::SetWinControl(QWidget *control)
{
    if (m_control == control)
        return;
    // Must come before the assignment, because Unhook() finds the old entry through m_control.
    Unhook();
    m_control = control;
    if (m_active)
        Hook();
}

QWidget *TrWindowHook::MdiClientOf(QWidget *window)
{
    if (!window)
        return nullptr;
    QMdiArea *area = qobject_cast<QMdiArea *>(window);
    if (!area)
        if (auto *main = qobject_cast<QMainWindow *>(window))
            area = qobject_cast<QMdiArea *>(main->centralWidget());
    return area ? area->viewport() : nullptr;
}

int TrWindowHook::HookCount(QWidget *window)
{
    TControlHook *list = TControlHook::All().value(window);
    if (!list)
        return 0;
    int n = 0;
    for (const auto &hook : std::as_const(list->Hooks))
        if (hook)
            ++n;
    return n;
}

void TrWindowHook::Hook()
{
    if (m_hooked || !m_control)
        return;
    // A reference into the table: a missing key gives a null entry, which the next lines fill in
    // place.
    TControlHook *&list = TControlHook::All()[m_control.data()];
    if (!list)
        list = new TControlHook(m_control);
    list->Hooks.append(this);
    m_hooked = true;
}

void TrWindowHook::Unhook()
{
    if (!m_hooked)
        return;
    m_hooked = false;
    if (!m_control)
        return;
    auto &all = TControlHook::All();
    TControlHook *list = all.value(m_control.data());
    if (!list)
        return;
    // Also works from the destructor, since the QObject part of this hook is still alive there.
    list->Hooks.removeAll(QPointer<TrWindowHook>(this));
    list->Hooks.removeAll(QPointer<TrWindowHook>());
    if (list->Hooks.isEmpty()) {
        all.remove(m_control.data());
        // Freed later: the last hook may leave from inside one of its own handlers.
        list->deleteLater();
    }
}
