// The floating row editor: opened from the register for a template without fixed rows, rows
// posted straight to the database with the entry's DATAID, the position kept after the reopen,
// the highlight, the record and the typing on one row after a post, and independent windows
// for two entries.

#include "RepTestFixture.h"

#include "components/db/DataSource.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "reports/FormFREdit.h"
#include "reports/FormRepData.h"
#include "reports/PrintWindows.h"
#include "print/FloatRowPrint.h"
#include "print/QRDBGridReport.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include <QMenu>

class TestFormFREdit : public QObject
{
    Q_OBJECT

private:
    struct TFloating
    {
        TTestTemplate T;
        int Entry = 0;
        int Other = 0;
    };

    static TFloating AddFloating(TRepFixture &f)
    {
        TTestData data(f.Db);
        TTemplateDef def;
        def.Code = QStringLiteral("ДЗ");
        def.Name = QStringLiteral("Расшифровка задолженности");
        def.Rows = 0;
        def.Columns = 2;
        def.Floating = true;
        TFloating fl;
        fl.T = data.Template(def);
        f.Db.Exec(QStringLiteral("UPDATE REPORT SET SHOWROWCODE = '1', NAMEROWNAME = 'Дебитор', "
                                 "NAMEROWCODE = 'ИНН' WHERE REPID = ?"),
                  {fl.T.RepId});
        fl.Entry = data.Entry(f.Branch1, fl.T.RepId, f.Jan);
        fl.Other = data.Entry(f.Branch2, fl.T.RepId, f.Jan);
        data.FloatRow(fl.Other, QStringLiteral("ООО \"Восток\""), {100.0, 5.0});
        f.Dm->Report->Refresh();
        f.Dm->ReportList->Refresh();
        return fl;
    }

    static QList<TFormFREdit *> Editors()
    {
        QList<TFormFREdit *> list;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormFREdit *>(w))
                list << e;
        return list;
    }

private slots:
    void opensTheRowEditor_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("edit command") << 1;
        QTest::newRow("view command") << 2;
    }

    void opensTheRowEditor()
    {
        QFETCH(int, mode);
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, mode);
        QVERIFY(!TFormRepData::Instance()); // not the data window
        QCOMPARE(Editors().size(), 1);
        TFormFREdit *w = Editors().first();
        QCOMPARE(w->DataID.toInt(), fl.Other);
        QCOMPARE(f.BufferRows(fl.Other), 0); // the work table is not used
        QStringList titles;
        for (int c = 0; c < w->mainGrid()->model()->columnCount(); ++c)
            titles << w->mainGrid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Дебитор", "ИНН", "1. Графа 1", "2. Графа 2"}));
        QCOMPARE(w->mainGrid()->model()->rowCount(), 1);
        QCOMPARE(w->mainGrid()->model()->index(0, 2).data().toString(), QStringLiteral("100"));
        // Rows can be edited in either mode.
        QVERIFY(w->mainGrid()->model()->flags(w->mainGrid()->model()->index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(w->windowTitle().contains(QStringLiteral("Расшифровка задолженности")));
    }

    void rowsArePostedAndReopened()
    {
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Entry));
        OpenFromRegister(f.Dm->ReportList, 1);
        QCOMPARE(Editors().size(), 1);
        TFormFREdit *w = Editors().first();
        TQuery *rows = w->RepFRData();
        QVERIFY(rows->IsEmpty());
        for (const auto &[name, value] : {std::pair{"ООО \"Альфа\"", 10.5}, std::pair{"ИП Петров", 20.0}}) {
            rows->Append();
            QCOMPARE(rows->FieldByName(QStringLiteral("DATAID"))->AsInteger(), fl.Entry);
            rows->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(name));
            rows->FieldByName(QStringLiteral("COL1"))->SetAsFloat(value);
            rows->Post();
        }
        // The reopened query stands on the last posted row, with the number the server gave.
        QCOMPARE(rows->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ИП Петров"));
        QVERIFY(!rows->FieldByName(QStringLiteral("ROWNUM"))->IsNull());
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPFLOATROWDATA WHERE DATAID = ?"), {fl.Entry}).toInt(), 2);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COL1 FROM REPFLOATROWDATA WHERE DATAID = ? AND NAME = 'ИП Петров'"),
                             {fl.Entry}),
                 QVariant(20.0));
        // Closing asks nothing; reopening shows the rows.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.Messages.isEmpty());
        QVERIFY(Editors().isEmpty());
        QVERIFY(f.LocateEntry(fl.Entry));
        OpenFromRegister(f.Dm->ReportList, 2);
        QCOMPARE(Editors().size(), 1);
        QCOMPARE(Editors().first()->mainGrid()->model()->rowCount(), 2);
        QVERIFY(f.Errors.isEmpty());
    }

    void typingFollowsTheHighlightAfterAPost_data()
    {
        QTest::addColumn<int>("insertAt"); // the row the insertion starts on
        QTest::addColumn<int>("leaveBy");  // a key; 0 a click on another row, -1 the post command, -2 Enter in the last column
        QTest::addColumn<bool>("inFrame"); // the window in the main window, inserting with its command
        QTest::newRow("inserted on the first row, left downwards") << 0 << int(Qt::Key_Down) << false;
        QTest::newRow("inserted on the second row, left upwards") << 1 << int(Qt::Key_Up) << false;
        QTest::newRow("inserted on the second row, left downwards") << 1 << int(Qt::Key_Down) << false;
        QTest::newRow("in the frame, first row, downwards") << 0 << int(Qt::Key_Down) << true;
        QTest::newRow("in the frame, first row, clicked away") << 0 << 0 << true;
        QTest::newRow("in the frame, first row, posted in place") << 0 << -1 << true;
        QTest::newRow("in the frame, last column, Enter") << 0 << -2 << true;
    }

    void typingFollowsTheHighlightAfterAPost()
    {
        // A new row is posted by leaving it; the list is read again in the server's order.
        // Whatever row the cursor lands on, the highlighted row is the current record and
        // takes the next figure typed.
        QFETCH(int, insertAt);
        QFETCH(int, leaveBy);
        QFETCH(bool, inFrame);
        KV_FIXTURE(f);
        if (inFrame)
            QVERIFY(f.ShowMainForm());
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        KV_DB(TTestData(f.Db).FloatRow(fl.Other, QStringLiteral("ООО \"Запад\""), {200.0, 6.0}));
        KV_DB(TTestData(f.Db).FloatRow(fl.Other, QStringLiteral("ООО \"Север\""), {300.0, 7.0}));
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, 1);
        TFormFREdit *w = inFrame ? qobject_cast<TFormFREdit *>(f.Child(QStringLiteral("FormFREdit")))
                                 : Editors().value(0);
        QVERIFY(w);
        if (!inFrame) {
            w->show();
            w->activateWindow();
        }
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        TrDBGrid *grid = w->mainGrid();
        TQuery *rows = w->RepFRData();
        const int nameColumn = grid->FieldColumn(QStringLiteral("NAME"));
        const int valueColumn = grid->FieldColumn(QStringLiteral("COL1"));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(insertAt, nameColumn));
        if (inFrame) {
            f.Main->UpdateActions();
            QVERIFY(f.Main->AInsert->isEnabled());
            f.Main->AInsert->trigger();
        } else {
            rows->Insert();
        }
        QCOMPARE(rows->State(), dsInsert);
        QTest::keyClicks(grid, QStringLiteral("N"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ew Ltd"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (leaveBy == -1) {
            rows->Post(); // a command: the event loop runs before the next key
            QApplication::processEvents();
        } else if (leaveBy == -2) {
            grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), grid->model()->columnCount() - 1));
            QTest::keyClicks(grid, QStringLiteral("1"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (leaveBy != 0) {
            QTest::keyClick(grid, Qt::Key(leaveBy));
        } else {
            const QRect cell = grid->visualRect(grid->model()->index(3, valueColumn));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // No event loop pass here: the next key a user types may already be waiting.
        QCOMPARE(rows->State(), dsBrowse);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPFLOATROWDATA WHERE DATAID = ?"), {fl.Other}).toInt(), 4);
        QCOMPARE(grid->currentIndex().row(), rows->CurrentIndex());
        const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), rows->CurrentIndex());
        const QString highlighted = grid->model()->index(grid->currentIndex().row(), nameColumn).data().toString();
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), valueColumn));
        QTest::keyClicks(grid, QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rows->Post();
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COL1 FROM REPFLOATROWDATA WHERE DATAID = ? AND NAME = ?"),
                             {fl.Other, highlighted}),
                 QVariant(5.0));
        QVERIFY(f.Errors.isEmpty());
    }

    void popupItemsAreTheWindowsOwn()
    {
        // The editor offers adding and changing rows in its popup menu under its own words; the
        // frame's record commands, which every other window uses, keep theirs.
        KV_FIXTURE(f);
        QVERIFY(f.ShowMainForm());
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        TMainForm &main = *f.Main;
        const QStringList texts{main.AInsert->text(), main.AEdit->text(), main.AView->text()};
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, 1);
        auto *w = qobject_cast<TFormFREdit *>(f.Child(QStringLiteral("FormFREdit")));
        QVERIFY(w);
        QCOMPARE((QStringList{main.AInsert->text(), main.AEdit->text(), main.AView->text()}), texts);
        QVERIFY(main.AView->isVisible());
        QStringList items;
        for (QAction *a : w->popupMenu()->actions())
            if (!a->isSeparator() && a->isVisible())
                items << a->text();
        QCOMPARE(items.mid(0, 3), (QStringList{"&Добавить", "&Изменить", texts[2]}));
        QAction *view = w->popupMenu()->actions().at(2);
        main.UpdateActions();
        QVERIFY(!view->isEnabled());
        // The window's own item does what the frame's command does.
        QAction *add = w->popupMenu()->actions().at(0);
        QVERIFY(add->isEnabled());
        add->trigger();
        QCOMPARE(w->RepFRData()->State(), dsInsert);
        w->RepFRData()->Cancel();
        // Closed, it leaves the frame's commands as they were.
        w->window()->close();
        w->close();
        QApplication::processEvents();
        QCOMPARE((QStringList{main.AInsert->text(), main.AEdit->text(), main.AView->text()}), texts);
        QVERIFY(main.AView->isVisible());
        QVERIFY(f.Errors.isEmpty());
    }

    void calculationAndCheckAreRefused_data()
    {
        QTest::addColumn<bool>("check");
        QTest::newRow("calculation") << false;
        QTest::newRow("check") << true;
    }

    void calculationAndCheckAreRefused()
    {
        // The server neither calculates nor checks free rows: the user is told so, and the
        // entry's state is not turned into "checked".
        QFETCH(bool, check);
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = 'N' WHERE DATAID = ?"), {fl.Other}));
        f.Dm->ReportList->Refresh();
        QVERIFY(f.LocateEntry(fl.Other));
        if (check)
            SBCheckClick();
        else
            SBCalcClick();
        QCOMPARE(f.Messages.size(), 1);
        QCOMPARE(f.Messages.first().Icon, QMessageBox::Warning);
        QVERIFY2(f.Messages.first().Text.contains(check ? QStringLiteral("не проверяется") : QStringLiteral("не рассчитывается")),
                 qPrintable(f.Messages.first().Text));
        QCOMPARE(f.Status(fl.Other), QStringLiteral("N"));
        QVERIFY(f.Errors.isEmpty());
    }

    void windowPrintsAsTheConsole()
    {
        // The editor's print and the console's pdf export are one print: the same texts at the
        // same places, page for page (the printing time aside).
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, 1);
        QCOMPARE(Editors().size(), 1);
        TFormFREdit *w = Editors().first();
        TQRDBGridReport *print = w->gridReport();
        QCOMPARE(print->ReportTitle, w->windowTitle());
        QVERIFY(print->Build());
        QList<TQRPage> window;
        KV_DB(window = print->Report()->generate()->pages());
        QString title;
        QList<TQRPage> console;
        KV_DB(console = PrintFloatRowEntry(*f.Dm, fl.Other, &title));
        QCOMPARE(title, w->windowTitle());
        QCOMPARE(console.size(), window.size());
        for (int p = 0; p < window.size(); ++p) {
            QList<TQRDrawCommand> a = window.at(p).commands(), b = console.at(p).commands();
            QCOMPARE(a.size(), b.size());
            QVERIFY(a.size() > 4);
            for (int i = 0; i < a.size(); ++i) {
                if (a.at(i).text.contains(QLatin1Char(':')) && a.at(i).text.contains(QLatin1Char('.')))
                    continue; // the date and time of printing
                QCOMPARE(a.at(i).text, b.at(i).text);
                QCOMPARE(a.at(i).rect, b.at(i).rect);
            }
        }
        QVERIFY(window.first().texts().contains(QStringLiteral("ООО \"Восток\"")));
    }

    void twoEntriesTwoWindows()
    {
        KV_FIXTURE(f);
        TFloating fl;
        KV_DB(fl = AddFloating(f));
        QVERIFY(f.LocateEntry(fl.Entry));
        OpenFromRegister(f.Dm->ReportList, 1);
        QVERIFY(f.LocateEntry(fl.Other));
        OpenFromRegister(f.Dm->ReportList, 1);
        const QList<TFormFREdit *> editors = Editors();
        QCOMPARE(editors.size(), 2);
        QList<int> ids{editors[0]->DataID.toInt(), editors[1]->DataID.toInt()};
        std::sort(ids.begin(), ids.end());
        QList<int> expected{fl.Entry, fl.Other};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids, expected);
        QVERIFY(editors[0]->RepFRData() != editors[1]->RepFRData());
    }
};

QTEST_MAIN(TestFormFREdit)
#include "tst_formfredit.moc"
