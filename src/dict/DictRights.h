#pragma once

// The dictionaries program honours the user's rights as the reporting program does: a command
// the user may not run is disabled and its tool tip says why (the server refuses it anyway).

#include <QString>

class QAction;

// Enables `action` when `enabled` and no reason `why` is given; the tool tip and status tip are
// `hint`, followed by the reason when there is one.
void SetCommandAllowed(QAction *action, bool enabled, const QString &why, const QString &hint);
