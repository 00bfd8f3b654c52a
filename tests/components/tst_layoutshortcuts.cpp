// Shortcuts under the Russian keyboard layout where the platform does not map the key: Ctrl and
// a Cyrillic letter does the action of the Latin key on the same place, for actions made before
// and after the filter starts; Alt and a Latin letter presses the mnemonic of the Cyrillic one;
// the focus widget's own Ctrl keys work too; a letter in an open menu picks the item of the
// letter on the same key of the other group; no action gets a second sequence.

#include "components/LayoutShortcuts.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class tst_LayoutShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void alternates_data();
    void alternates();
    void cyrillicLetterTriggersAction_data();
    void cyrillicLetterTriggersAction();
    void widgetKeysUnderCyrillic();
    void mnemonicOfTheOtherGroup_data();
    void mnemonicOfTheOtherGroup();
    void menuLetterOfTheOtherGroup_data();
    void menuLetterOfTheOtherGroup();
};

void tst_LayoutShortcuts::initTestCase()
{
    // Runs once before the rows, so in both window rows the action is created with the watcher
    // already in place.
    LayoutShortcuts::Install();
}

void tst_LayoutShortcuts::alternates_data()
{
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QList<QKeySequence>>("expected");
    // Qt has no named keys for Cyrillic letters; their key code is the capital's Unicode value, so
    // the character is cast straight to Qt::Key.
    const auto cyr = [](Qt::KeyboardModifiers m, char16_t c) {
        return QKeySequence(QKeyCombination(m, Qt::Key(c)));
    };
    QTest::newRow("Ctrl+F gets Ctrl+А")
        << QKeySequence(Qt::CTRL | Qt::Key_F)
        << QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_F), cyr(Qt::ControlModifier, u'А') };
    // Cyrillic С (U+0421) looks like Latin C (U+0043) but is another code; retyping one as the
    // other breaks the row.
    QTest::newRow("Ctrl+C gets Ctrl+С")
        << QKeySequence(Qt::CTRL | Qt::Key_C)
        << QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_C), cyr(Qt::ControlModifier, u'С') };
    QTest::newRow("Ctrl+Shift+Z keeps Shift")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
        << QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
               cyr(Qt::ControlModifier | Qt::ShiftModifier, u'Я') };
    // Punctuation counts too: the period key bears a letter in the Russian layout.
    QTest::newRow("Ctrl+. gets Ctrl+Ю")
        << QKeySequence(Qt::CTRL | Qt::Key_Period)
        << QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Period), cyr(Qt::ControlModifier, u'Ю') };
    QTest::newRow("F3 alone unchanged") << QKeySequence(Qt::Key_F3)
                                        << QList<QKeySequence> { QKeySequence(Qt::Key_F3) };
    // Ctrl is held, but Delete bears no letter, so nothing is added.
    QTest::newRow("Ctrl+Del unchanged")
        << QKeySequence(Qt::CTRL | Qt::Key_Delete)
        << QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Delete) };
    QTest::newRow("Alt+F4 unchanged") << QKeySequence(Qt::ALT | Qt::Key_F4)
                                      << QList<QKeySequence> { QKeySequence(Qt::ALT | Qt::Key_F4) };
}

void tst_LayoutShortcuts::alternates()
{
    QFETCH(QKeySequence, shortcut);
    QFETCH(QList<QKeySequence>, expected);
    // Lists compare in order: the original sequence must come first, its counterpart second.
    QCOMPARE(LayoutShortcuts::WithAlternates({ shortcut }), expected);
    // Given twice, the counterpart is not repeated.
    QCOMPARE(LayoutShortcuts::WithAlternates(expected), expected);
}

void tst_LayoutShortcuts::cyrillicLetterTriggersAction_data()
{
    QTest::addColumn<bool>("shortcutChangedLater");
    QTest::newRow("shortcut set before the action joins the window") << false;
    QTest::newRow("shortcut set after") << true;
}

void tst_LayoutShortcuts::cyrillicLetterTriggersAction()
{
    QFETCH(bool, shortcutChangedLater);
    QMainWindow window;
    auto *editor = new QLineEdit(&window);
    window.setCentralWidget(editor);
    auto *find = new QAction(QStringLiteral("Найти"), &window);
    if (!shortcutChangedLater)
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    window.addAction(find);
    if (shortcutChangedLater)
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    QSignalSpy triggered(find, &QAction::triggered);

    // Ctrl and the F key with the Russian layout active: the key is the letter А.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(u'А'), QString(), Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 2);
    // The letter without Ctrl is typed, not taken as the command.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(u'А'), QStringLiteral("а"), Qt::NoModifier);
    QCOMPARE(triggered.count(), 2);
    QCOMPARE(editor->text(), QStringLiteral("а"));
    // One sequence: Qt's own layout mapping would find two and fire neither.
    QCOMPARE(find->shortcuts(), QList<QKeySequence>{ QKeySequence(Qt::CTRL | Qt::Key_F) });
}

void tst_LayoutShortcuts::widgetKeysUnderCyrillic()
{
    QMainWindow window;
    auto *editor = new QLineEdit(QStringLiteral("баланс"), &window);
    window.setCentralWidget(editor);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    editor->deselect();
    // Ctrl and the A key is the letter Ф under the Russian layout: select all.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(u'Ф'), QString(), Qt::ControlModifier);
    QCOMPARE(editor->selectedText(), QStringLiteral("баланс"));
    QCOMPARE(editor->text(), QStringLiteral("баланс"));
}

void tst_LayoutShortcuts::mnemonicOfTheOtherGroup_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("key");
    QTest::newRow("Cyrillic mnemonic, Latin group: Alt+J for О") << QStringLiteral("&Отчеты")
                                                                  << int(Qt::Key_J);
    QTest::newRow("Cyrillic mnemonic, Cyrillic group") << QStringLiteral("&Отчеты") << int(u'О');
    QTest::newRow("Latin mnemonic, Cyrillic group: Alt+О for J") << QStringLiteral("&Journal")
                                                                 << int(u'О');
}

void tst_LayoutShortcuts::mnemonicOfTheOtherGroup()
{
    QFETCH(QString, caption);
    QFETCH(int, key);
    QWidget window;
    auto *editor = new QLineEdit(&window);
    auto *button = new QPushButton(caption, &window);
    button->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(key), QString(), Qt::AltModifier);
    // A mnemonic clicks the button animated, a moment later.
    QTRY_COMPARE(clicked.count(), 1);
    QVERIFY(editor->text().isEmpty());
}

void tst_LayoutShortcuts::menuLetterOfTheOtherGroup_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chosen"); // the item the letter picks
    QTest::newRow("Cyrillic item, Latin group: R for К") << int(Qt::Key_R) << "r" << "&Копировать";
    QTest::newRow("Cyrillic item, Cyrillic group") << int(u'К') << "к" << "&Копировать";
    QTest::newRow("Latin item, Cyrillic group: Ж for ;") << int(u'Ж') << "ж" << "Edit &;";
    QTest::newRow("an item's own letter first") << int(Qt::Key_L) << "l" << "&Lock";
    QTest::newRow("an item's own letter first, Cyrillic") << int(u'Д') << "д" << "&Данные";
}

void tst_LayoutShortcuts::menuLetterOfTheOtherGroup()
{
    // In an open menu a letter picks the item that has it as its mnemonic; with no such item,
    // the letter on the same key of the other group does.
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, chosen);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QMenu menu(&window);
    QStringList triggered;
    for (const char *caption : {"&Копировать", "Edit &;", "&Lock", "&Данные"}) {
        QAction *a = menu.addAction(QString::fromUtf8(caption));
        connect(a, &QAction::triggered, &menu, [&triggered, a] { triggered << a->text(); });
    }
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
    QTest::sendKeyEvent(QTest::Click, &menu, Qt::Key(key), text, Qt::NoModifier);
    QTRY_COMPARE(triggered, QStringList{chosen});
}

QTEST_MAIN(tst_LayoutShortcuts)
#include "tst_layoutshortcuts.moc"
