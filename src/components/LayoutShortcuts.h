#pragma once

// Ctrl-shortcuts that work whatever the keyboard layout. A key pressed with the Russian layout
// active arrives as a Cyrillic letter (Ctrl+С, not Ctrl+C) when the system offers no Latin
// layout to fall back on; every action that has a Ctrl-shortcut on a Latin key therefore also
// answers the Cyrillic letter on the same key of the standard Russian layout (ЙЦУКЕН).

#include <QKeySequence>
#include <QList>

class QAction;

namespace LayoutShortcuts {

// The Cyrillic key on the same place as a Latin key (Qt::Key_C gives С), or 0 when the key has
// no counterpart.
int CyrillicKey(int latinKey);

// The shortcuts with, after them, the Russian-layout counterpart of every single-key sequence
// that holds Ctrl and a Latin key; counterparts already in the list are not repeated.
QList<QKeySequence> WithAlternates(const QList<QKeySequence> &shortcuts);

// Gives one action its counterparts (nothing when it already has them).
void AddAlternates(QAction *action);

// Watches the application: every action added to a widget, and every action whose shortcut
// changes, gets its counterparts. Call once after the application object exists.
void Install();

} // namespace LayoutShortcuts
