/*
 * Keeps one process-wide table from names to callbacks, through which the main window reaches
 * windows, commands and rules without knowing their classes. The Register functions fill an entry;
 * Create, Run, CanRun and Allows find it by the same case-folded key and call the member that
 * suits them. A name holds one entry, so a later registration of any kind replaces the earlier
 * one. The table has no lock.
 */
#include "frame/ChildWindows.h"

#include <QHash>

namespace {
// Each registration fills the member of its own kind (a command also its state) and leaves the
// others empty; Create, Run and Allows test for that emptiness.
struct Entry
{
    TWindowFactory Factory;
    TWindowCommand Command;
    TWindowCommandState State;
    TWindowRule Rule;
};

QHash<QString, Entry> &Registry()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static QHash<QString, Entry> registry;
    return registry;
}

QString Key(const QString &name)
{
    return name.toCaseFolded();
}
} // namespace

void TChildWindows::RegisterWindow(const QString &name, TWindowFactory factory)
{
    if (!factory) {
        Unregister(name);
        return;
    }
    Registry()[Key(name)] = Entry { std::move(factory), {}, {}, {} };
}

void TChildWindows::RegisterCommand(
    const QString &name, TWindowCommand command, TWindowCommandState enabled)
{
    if (!command) {
        Unregister(name);
        return;
    }
    Registry()[Key(name)] = Entry { {}, std::move(command), std::move(enabled), {} };
}

void TChildWindows::RegisterRule(const QString &name, TWindowRule rule)
{
    if (!rule) {
        Unregister(name);
        return;
    }
    Registry()[Key(name)] = Entry { {}, {}, {}, std::move(rule) };
}

void TChildWindows::Unregister(const QString &name)
{
    Registry().remove(Key(name));
}

void TChildWindows::Clear()
{
    Registry().clear();
}

bool TChildWindows::IsRegistered(const QString &name)
{
    return Registry().contains(Key(name));
}

QWidget *TChildWindows::Create(const QString &name, TMainFormMDI *frame)
{
    const auto it = Registry().constFind(Key(name));
    if (it == Registry().constEnd() || !it->Factory)
        return nullptr;
    // A copy: the factory may register or unregister windows itself.
    const TWindowFactory factory = it->Factory;
    return factory(frame);
}

bool TChildWindows::Run(const QString &name, TMainFormMDI *frame)
{
    const auto it = Registry().constFind(Key(name));
    if (it == Registry().constEnd() || !it->Command)
        return false;
    // A copy, as in Create: the command may change the table, which would invalidate the iterator.
    const TWindowCommand command = it->Command;
    command(frame);
    return true;
}

bool TChildWindows::CanRun(const QString &name, TMainFormMDI *frame)
{
    const auto it = Registry().constFind(Key(name));
    if (it == Registry().constEnd())
        return false;
    return !it->State || it->State(frame);
}

bool TChildWindows::Allows(const QString &name, TMainFormMDI *frame)
{
    const auto it = Registry().constFind(Key(name));
    if (it == Registry().constEnd() || !it->Rule)
        return true;
    const TWindowRule rule = it->Rule;
    return rule(frame);
}
