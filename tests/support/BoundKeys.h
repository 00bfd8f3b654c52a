#pragma once

// Finds keys bound twice in one window: a shortcut sequence held by two actions, a mnemonic
// shared by two items of the menu bar or of one menu, or by two buttons or labelled fields of
// a dialog. A Cyrillic letter and the Latin letter on the same key count as one key, since
// either group's letter reaches the same action. Each finding names the key and both holders.

#include "components/LayoutShortcuts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

namespace BoundKeys {

// The physical key of a sequence: Cyrillic letters as the Latin key on the same place.
inline QString KeyName(const QKeySequence &sequence)
{
    if (sequence.count() != 1)
        return sequence.toString(QKeySequence::PortableText);
    const QKeyCombination c = sequence[0];
    const int latin = LayoutShortcuts::LatinKey(int(c.key()));
    return QKeySequence(QKeyCombination(c.keyboardModifiers(), Qt::Key(latin ? latin : int(c.key()))))
        .toString(QKeySequence::PortableText);
}

inline QString MnemonicKey(const QString &text)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? QString() : KeyName(mnemonic);
}

inline QString Holder(const QObject *o, const QString &text)
{
    QString name = o->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text + u'"';
    return name;
}

// Adds "key: first, second" for every key of `keys` held twice.
inline void Collect(const QList<QPair<QString, QString>> &keys, const QString &where,
                    QStringList &out)
{
    QHash<QString, QString> first;
    for (const auto &[key, holder] : keys) {
        if (key.isEmpty())
            continue;
        if (first.contains(key) && first.value(key) != holder)
            out << QStringLiteral("%1 %2: %3, %4").arg(where, key, first.value(key), holder);
        else
            first.insert(key, holder);
    }
}

inline QStringList BoundTwice(QWidget *window)
{
    QStringList out;

    // Shortcut sequences of every action of the window and of its child windows.
    QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *a : window->actions())
        if (!actions.contains(a))
            actions << a;
    QList<QPair<QString, QString>> sequences;
    for (QAction *a : actions)
        for (const QKeySequence &s : a->shortcuts())
            sequences.append({ KeyName(s), Holder(a, a->text()) });
    Collect(sequences, QStringLiteral("shortcut"), out);

    // Mnemonics of the menu bar, and the window's buttons and labelled fields with them.
    QList<QPair<QString, QString>> top;
    if (auto *bar = window->findChild<QMenuBar *>())
        for (QAction *a : bar->actions())
            if (a->isVisible())
                top.append({ MnemonicKey(a->text()), Holder(a, a->text()) });
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (!b->isHidden() && !qobject_cast<QMenu *>(b->window()))
            top.append({ MnemonicKey(b->text()), Holder(b, b->text()) });
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy() && !l->isHidden())
            top.append({ MnemonicKey(l->text()), Holder(l, l->text()) });
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        if (g->isCheckable() && !g->isHidden())
            top.append({ MnemonicKey(g->title()), Holder(g, g->title()) });
    Collect(top, QStringLiteral("mnemonic"), out);

    // Mnemonics inside each menu, the menus of the child windows' icons too.
    QList<QMenu *> menus = window->findChildren<QMenu *>();
    if (auto *self = qobject_cast<QMenu *>(window))
        menus.prepend(self);
    for (QMenu *menu : menus) {
        QList<QPair<QString, QString>> items;
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                items.append({ MnemonicKey(a->text()), Holder(a, a->text()) });
        Collect(items, QStringLiteral("mnemonic in \"%1\"").arg(menu->title()), out);
    }
    return out;
}

// What the keyboard cannot reach by a letter: a visible item of one of the window's menus, a
// button or a labelled field of the window whose text has no mnemonic, a label naming a field
// ("Период:") that does not lead to it. Each finding names the holder.
inline QStringList WithoutKey(QWidget *window)
{
    QStringList out;
    QList<QMenu *> menus = window->findChildren<QMenu *>();
    if (auto *self = qobject_cast<QMenu *>(window))
        menus.prepend(self);
    for (QMenu *menu : menus)
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator() && !a->text().isEmpty()
                && MnemonicKey(a->text().section(u'\t', 0, 0)).isEmpty())
                out << QStringLiteral("item of \"%1\": %2").arg(menu->title(), Holder(a, a->text()));
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (!b->isHidden() && !b->text().isEmpty() && !qobject_cast<QMenu *>(b->window())
            && MnemonicKey(b->text()).isEmpty())
            out << QStringLiteral("button: ") + Holder(b, b->text());
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->isHidden())
            continue;
        if (l->buddy() && MnemonicKey(l->text()).isEmpty())
            out << QStringLiteral("label: ") + Holder(l, l->text());
        // A label naming the field beside it leads to that field.
        if (!l->buddy() && l->text().endsWith(u':'))
            out << QStringLiteral("label without its field: ") + Holder(l, l->text());
    }
    return out;
}

} // namespace BoundKeys
