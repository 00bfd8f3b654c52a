/*
 * Keeps a program-wide table from dialog names to the functions that show them, so calling code
 * can open a dialog by name alone.
 */
#include "model/DialogOpeners.h"

#include <QHash>

namespace {

QHash<QString, TDialogOpener> &openers()
{
    // Created on first use, so even a registration made during static initialisation finds it
    // ready.
    static QHash<QString, TDialogOpener> registry;
    return registry;
}

} // namespace

// An empty opener removes the name, so Open never finds an entry it cannot call.
void TDialogOpeners::Register(const QString &name, TDialogOpener opener)
{
    if (opener)
        openers().insert(name, std::move(opener));
    else
        openers().remove(name);
}

void TDialogOpeners::Unregister(const QString &name)
{
    openers().remove(name);
}

bool TDialogOpeners::IsRegistered(const QString &name)
{
    return openers().contains(name);
}

void TDialogOpeners::Clear()
{
    openers().clear();
}

int TDialogOpeners::Open(const QString &name, const TDialogRequest &request)
{
    const auto it = openers().constFind(name);
    if (it == openers().constEnd())
        return mrNone;
    // A copy, so an opener that re-registers itself while its dialog is shown stays alive.
    const TDialogOpener opener = it.value();
    return opener(request);
}
