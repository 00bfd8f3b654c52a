#pragma once

// Shortcuts and mnemonics that work whatever keyboard group is active. Every action keeps its
// one Latin sequence (Ctrl+F), and menus and buttons their one mnemonic (Alt+О); no second
// sequence is registered, since Qt's X11 and Wayland key mapping already offers Ctrl+F for
// Ctrl and the F key under the Russian group, and a second sequence of the same action then
// makes both ambiguous (neither fires). Where the platform does not map (a keymap with no
// Latin group, a mnemonic letter of the other group, platforms without such a mapping), a key
// with Ctrl or Alt that no shortcut took is tried once more as the key on the same place of
// the other layout (Ctrl+С as Ctrl+C, Alt+J as Alt+О), so the key still does its one action.
// In an open menu a letter that is no item's mnemonic picks the item of the letter on the same
// key of the other layout (R for "&Копировать").

#include <QKeySequence>
#include <QList>

namespace LayoutShortcuts {

// The Cyrillic key on the same place as a Latin key (Qt::Key_C gives С), or 0 when the key has
// no counterpart.
int CyrillicKey(int latinKey);

// The Latin key on the same place as a Cyrillic one (С gives Qt::Key_C), or 0.
int LatinKey(int cyrillicKey);

// The shortcuts with, after them, the other-layout counterpart of every single-key sequence
// that holds Ctrl and a Latin key; counterparts already in the list are not repeated. The keys
// a sequence answers to under either group.
QList<QKeySequence> WithAlternates(const QList<QKeySequence> &shortcuts);

// Watches the application's key presses: a key with Ctrl or Alt that no shortcut took, or a
// letter in an open menu that no item holds, is tried as its counterpart on the other layout.
// Call once after the application object exists.
void Install();

} // namespace LayoutShortcuts
