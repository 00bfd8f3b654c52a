// One key, one action: in the reporting program's main window, with the register and a data
// window open, no shortcut sequence is held by two actions and no mnemonic by two menus, two
// items of one menu or two buttons; nor in the entry dialog. (kvdict's main window is walked in
// tests/dict/tst_formcompanies.cpp.)

#include "RepTestFixture.h"

#include "model/DialogOpeners.h"

#include "BoundKeys.h"

#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/rDBActions.h"
#include "model/DM1.h"
#include "components/widgets/DBGrid.h"
#include "catalogue/FormRepList.h"
#include "reports/FormRepData.h"
#include "reports/FormRepEdit.h"
#include "reports/PrintWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

class TestBoundKeys : public QObject
{
    Q_OBJECT

private slots:
    void mainWindow();
    void childWindowMenus();
    void entryDialog();
    void reachedByLetters_data();
    void reachedByLetters();
};

namespace {
// The main window with the register and a data window open.
bool OpenRegisterAndData(TRepFixture &f)
{
    RegisterPrintWindows();
    if (!f.ShowMainForm())
        return false;
    f.Main->AListRep->trigger();
    QApplication::processEvents();
    if (!f.Child(QStringLiteral("FormRepList")) || !f.LocateEntry(f.JanEntry))
        return false;
    f.Main->UpdateActions();
    f.Main->AEditRep->trigger();
    f.Main->UpdateActions();
    return TFormRepData::Instance() != nullptr;
}
} // namespace

void TestBoundKeys::mainWindow()
{
    KV_FIXTURE(f);
    QVERIFY(OpenRegisterAndData(f));
    const QStringList found = BoundKeys::BoundTwice(f.Main.get());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    QCOMPARE(f.Errors, QStringList());
}

void TestBoundKeys::childWindowMenus()
{
    // The menu of a child window's icon speaks Russian, every item has its own mnemonic, and
    // "Закрыть" names the key that closes the window (the frame's Ctrl+F4).
    KV_FIXTURE(f);
    QVERIFY(OpenRegisterAndData(f));
    const QList<QMdiSubWindow *> children = f.Main->MdiArea()->subWindowList();
    QCOMPARE(children.size(), 2);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (QMdiSubWindow *sub : children) {
        QMenu *menu = sub->systemMenu();
        QVERIFY(menu);
        QStringList texts;
        int closing = 0;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString text = a->text().section(u'\t', 0, 0);
            texts << a->text();
            QVERIFY2(!text.contains(latin), qPrintable(a->text()));
            QVERIFY2(!BoundKeys::MnemonicKey(text).isEmpty(), qPrintable(a->text()));
            if (QString(text).remove(u'&') == QStringLiteral("Закрыть")) {
                ++closing;
                const QString key = a->shortcut().isEmpty() ? a->text().section(u'\t', 1)
                                                            : a->shortcut().toString(QKeySequence::NativeText);
                QCOMPARE(key, f.Main->AClose->shortcut().toString(QKeySequence::NativeText));
            }
        }
        QVERIFY2(texts.size() >= 5, qPrintable(texts.join(QStringLiteral(" | "))));
        QVERIFY2(closing == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    }
    const QStringList found = BoundKeys::BoundTwice(f.Main.get());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestBoundKeys::entryDialog()
{
    KV_FIXTURE(f);
    TDialogOpeners::Clear();
    RegisterReportWindows();
    QStringList found;
    bool shown = false;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        if (qobject_cast<TFormRepEdit *>(&d)) {
            d.show();
            shown = true;
            found = BoundKeys::BoundTwice(&d);
            // "Данные" is reached from the keyboard too.
            if (auto *data = d.findChild<QAbstractButton *>(QStringLiteral("dataButton"));
                !data || QKeySequence::mnemonic(data->text()).isEmpty())
                found << QStringLiteral("\"Данные\" has no mnemonic");
        }
        return int(QDialog::Rejected);
    });
    f.Dm->ReportList->Insert();
    TMessageService::SetDialogAnswerer({});
    QVERIFY(shown);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestBoundKeys::reachedByLetters_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("register's popup") << QStringLiteral("FormRepList");
    QTest::newRow("data window's grid") << QStringLiteral("FormRepData");
    QTest::newRow("filing monitor") << QStringLiteral("FormFilingMonitor");
    QTest::newRow("figure dynamics") << QStringLiteral("FormFigureDynamics");
    QTest::newRow("register entry's history") << QStringLiteral("FormRepHistory");
    QTest::newRow("cell's history") << QStringLiteral("DialogCellHistory");
}

void TestBoundKeys::reachedByLetters()
{
    // Every item of a window's menus, every button and every labelled field is reached by a
    // letter of its own, and no letter is taken twice.
    QFETCH(QString, window);
    KV_FIXTURE(f);
    RegisterPrintWindows();
    QVERIFY(f.ShowMainForm());
    f.Main->AListRep->trigger();
    QApplication::processEvents();
    auto *list = qobject_cast<TFormRepList *>(f.Child(QStringLiteral("FormRepList")));
    QVERIFY(list);
    QVERIFY(f.LocateEntry(f.JanEntry));
    f.Main->UpdateActions();
    QWidget *w = list;
    if (window == QLatin1String("FormRepHistory") || window == QLatin1String("DialogCellHistory")) {
        // A modal window: walked while it is shown, beside the main menu's letters.
        QStringList found;
        bool shown = false;
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            shown = d.objectName() == window;
            found << BoundKeys::WithoutKey(&d) << BoundKeys::BoundTwice(&d);
            return int(QDialog::Rejected);
        });
        if (window == QLatin1String("FormRepHistory")) {
            QAction *history = list->findChild<QAction *>(QStringLiteral("entryHistoryItem"));
            QVERIFY(history);
            history->trigger();
        } else {
            f.Main->AEditRep->trigger();
            TFormRepData *data = TFormRepData::Instance();
            QVERIFY(data);
            QVERIFY(DM1->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds[0]));
            data->mainGrid->SetSelectedField(QStringLiteral("COL2"));
            QAction *cell = data->mainGrid->findChild<QAction *>(QStringLiteral("actionCellHistory"));
            QVERIFY(cell);
            cell->trigger();
        }
        TMessageService::SetDialogAnswerer({});
        QVERIFY(shown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QCOMPARE(f.Errors, QStringList());
        return;
    }
    if (window == QLatin1String("FormRepList")) {
        // The popup names the current entry's period as it opens.
        emit list->popupMenu()->aboutToShow();
    } else if (window == QLatin1String("FormRepData")) {
        f.Main->AEditRep->trigger();
        w = TFormRepData::Instance();
    } else {
        (window == QLatin1String("FormFilingMonitor") ? f.Main->AFilingMonitor : f.Main->AFigureDynamics)->trigger();
        QApplication::processEvents();
        w = f.Child(window);
    }
    QVERIFY(w);
    QStringList found = BoundKeys::WithoutKey(w);
    if (auto *data = qobject_cast<TFormRepData *>(w)) {
        // The grid's own menu is made of its actions.
        QMenu menu;
        menu.addActions(data->mainGrid->actions());
        found << BoundKeys::WithoutKey(&menu) << BoundKeys::BoundTwice(&menu);
    }
    // The window's letters beside the main menu's.
    found << BoundKeys::BoundTwice(f.Main.get());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    QCOMPARE(f.Errors, QStringList());
}

QTEST_MAIN(TestBoundKeys)
#include "tst_boundkeys.moc"
