/*
 * Keeps one process-wide help handler and ties a button and the F1 key to it, with each request
 * passing through a guard.
 */
#include "components/HelpRequest.h"

#include "components/Guard.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QWidget>

namespace {
HelpRequest::THandler &Handler()
{
    // Built on first use, so it exists even for callers running during static initialization.
    static HelpRequest::THandler handler;
    return handler;
}
} // namespace

void HelpRequest::SetHandler(THandler handler)
{
    Handler() = std::move(handler);
}

bool HelpRequest::HasHandler()
{
    return bool(Handler());
}

void HelpRequest::Show(QWidget *window)
{
    if (Handler() && window)
        Handler()(window);
}

void HelpRequest::Connect(QAbstractButton *button, QWidget *window)
{
    // The button may be null; the window then still gets F1.
    if (button)
        ConnectGuarded(button, &QAbstractButton::clicked, window, [window] { Show(window); });
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    ConnectGuarded(f1, &QShortcut::activated, window, [window] { Show(window); });
}
