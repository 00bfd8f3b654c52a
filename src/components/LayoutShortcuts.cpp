#include "components/LayoutShortcuts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

// Qt's own entry to the shortcut map for a key that did not come from the window system (the
// one its test library uses): sends the override to the focus object, then tries the map.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString &text,
                                               bool autorep, ushort count);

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

class TLayoutKeyFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A key press reaches a widget only when no shortcut took it.
        if (event->type() != QEvent::KeyPress || retrying_)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            if (auto *menu = qobject_cast<QMenu *>(watched); menu && menu == QApplication::activePopupWidget())
                return MenuLetter(menu, key, mods) || QObject::eventFilter(watched, event);
            return QObject::eventFilter(watched, event);
        }
        const int latin = LayoutShortcuts::LatinKey(key->key());
        const int counterpart = latin ? latin : LayoutShortcuts::CyrillicKey(key->key());
        if (!counterpart)
            return QObject::eventFilter(watched, event);

        // Once, at the widget that has the focus, not again as the key travels to its parents.
        QObject *target = QGuiApplication::focusObject();
        if (watched->isWindowType() || (target && watched != target))
            return QObject::eventFilter(watched, event);
        if (!target)
            target = watched;
        retrying_ = true;
        const bool taken = qt_sendShortcutOverrideEvent(target, key->timestamp(), counterpart,
                                                        mods, QString(), key->isAutoRepeat(),
                                                        ushort(key->count()));
        if (!taken && latin && (mods & Qt::ControlModifier)) {
            // The focus widget's own Ctrl keys (copy, paste, select all) are Latin too.
            QKeyEvent latinKey(QEvent::KeyPress, latin, mods, QString(), key->isAutoRepeat(),
                               ushort(key->count()));
            QCoreApplication::sendEvent(watched, &latinKey);
            retrying_ = false;
            if (latinKey.isAccepted())
                return true;
            return QObject::eventFilter(watched, event);
        }
        retrying_ = false;
        if (taken)
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    // The key of an item's mnemonic in a menu ('К' for "&Копировать"), 0 when it has none.
    static int MnemonicOf(const QAction *action)
    {
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        return mnemonic.isEmpty() ? 0 : int(mnemonic[0].key());
    }

    // A letter in an open menu that is no item's mnemonic picks the item whose mnemonic is the
    // letter on the same key of the other group: the letter is given to the menu as that one.
    bool MenuLetter(QMenu *menu, const QKeyEvent *key, Qt::KeyboardModifiers mods)
    {
        if ((mods & ~Qt::ShiftModifier) || key->text().size() != 1)
            return false;
        const int own = key->text().at(0).toUpper().unicode();
        const int latin = LayoutShortcuts::LatinKey(own);
        const int counterpart = latin ? latin : LayoutShortcuts::CyrillicKey(own); // Qt's keys are upper case
        if (!counterpart)
            return false;
        bool counterpartHeld = false;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const int mnemonic = MnemonicOf(action);
            if (mnemonic == own)
                return false;
            counterpartHeld = counterpartHeld || mnemonic == counterpart;
        }
        if (!counterpartHeld)
            return false;
        retrying_ = true;
        QKeyEvent other(QEvent::KeyPress, counterpart, mods, QString(QChar(counterpart)).toLower(),
                        key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(menu, &other);
        retrying_ = false;
        return true;
    }

    bool retrying_ = false;
};

} // namespace

int LayoutShortcuts::CyrillicKey(int latinKey)
{
    for (const KeyPair &pair : kPairs)
        if (pair.Latin == latinKey)
            return int(pair.Cyrillic);
    return 0;
}

int LayoutShortcuts::LatinKey(int cyrillicKey)
{
    for (const KeyPair &pair : kPairs)
        if (int(pair.Cyrillic) == cyrillicKey)
            return pair.Latin;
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

void LayoutShortcuts::Install()
{
    static QPointer<TLayoutKeyFilter> filter;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new TLayoutKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}
