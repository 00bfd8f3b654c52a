/*
 * Gives Ctrl shortcuts on Latin keys a second form on the Cyrillic letter of the same key. Install
 * puts one event filter on the application object, and the filter hands the action of every added
 * or changed notice to AddAlternates. That function has WithAlternates build the extended list
 * through CyrillicKey and stores it only when it differs from the current one.
 */
#include "components/LayoutShortcuts.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QPointer>

namespace {

// Latin keys of the US layout and the Cyrillic letters on the same keys of the Russian one.
struct KeyPair
{
    int Latin;
    // Qt reports such a letter key as its upper-case Unicode code, so the table holds capitals and
    // the number can be cast straight to Qt::Key.
    char16_t Cyrillic;
};

constexpr KeyPair kPairs[] = {
    { Qt::Key_Q, u'Й' }, { Qt::Key_W, u'Ц' }, { Qt::Key_E, u'У' }, { Qt::Key_R, u'К' },
    { Qt::Key_T, u'Е' }, { Qt::Key_Y, u'Н' }, { Qt::Key_U, u'Г' }, { Qt::Key_I, u'Ш' },
    { Qt::Key_O, u'Щ' }, { Qt::Key_P, u'З' }, { Qt::Key_BracketLeft, u'Х' },
    { Qt::Key_BracketRight, u'Ъ' }, { Qt::Key_A, u'Ф' }, { Qt::Key_S, u'Ы' },
    { Qt::Key_D, u'В' }, { Qt::Key_F, u'А' }, { Qt::Key_G, u'П' }, { Qt::Key_H, u'Р' },
    { Qt::Key_J, u'О' }, { Qt::Key_K, u'Л' }, { Qt::Key_L, u'Д' }, { Qt::Key_Semicolon, u'Ж' },
    { Qt::Key_Apostrophe, u'Э' }, { Qt::Key_Z, u'Я' }, { Qt::Key_X, u'Ч' }, { Qt::Key_C, u'С' },
    { Qt::Key_V, u'М' }, { Qt::Key_B, u'И' }, { Qt::Key_N, u'Т' }, { Qt::Key_M, u'Ь' },
    { Qt::Key_Comma, u'Б' }, { Qt::Key_Period, u'Ю' }, { Qt::Key_QuoteLeft, u'Ё' },
};

class TShortcutWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged)
            LayoutShortcuts::AddAlternates(static_cast<QActionEvent *>(event)->action());
        // The event is only observed: the base class returns false, so it still reaches its
        // receiver.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int LayoutShortcuts::CyrillicKey(int latinKey)
{
    for (const KeyPair &pair : kPairs)
        if (pair.Latin == latinKey)
            return int(pair.Cyrillic);
    return 0;
}

QList<QKeySequence> LayoutShortcuts::WithAlternates(const QList<QKeySequence> &shortcuts)
{
    // The originals stay in front because QAction treats the first shortcut as the primary one,
    // which menus display.
    QList<QKeySequence> result = shortcuts;
    for (const QKeySequence &sequence : shortcuts) {
        if (sequence.count() != 1)
            continue;
        const QKeyCombination combination = sequence[0];
        // Ctrl is tested as a bit, so further modifiers are allowed and carried over: Ctrl+Shift+S
        // yields Ctrl+Shift+Ы.
        if (!(combination.keyboardModifiers() & Qt::ControlModifier))
            continue;
        // A Cyrillic key is not in the Latin column and gives 0, so running over an already
        // extended list adds nothing.
        const int cyrillic = CyrillicKey(int(combination.key()));
        if (!cyrillic)
            continue;
        const QKeySequence alternate(
            QKeyCombination(combination.keyboardModifiers(), Qt::Key(cyrillic)));
        if (!result.contains(alternate))
            result.append(alternate);
    }
    return result;
}

void LayoutShortcuts::AddAlternates(QAction *action)
{
    if (!action)
        return;
    const QList<QKeySequence> current = action->shortcuts();
    const QList<QKeySequence> wanted = WithAlternates(current);
    // Setting the list sends another change notice, which then finds nothing to add.
    if (wanted != current)
        action->setShortcuts(wanted);
}

void LayoutShortcuts::Install()
{
    // The watcher is a child of the application object and dies with it; the QPointer then turns
    // null, so Install works again for a later application object.
    static QPointer<TShortcutWatcher> watcher;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new TShortcutWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
}
