// "История ячейки" and "История отчета" of the data window: the current cell's recorded
// changes with user, command and the values before and after; the whole entry's changes; its
// help page.

#include "RepTestFixture.h"

#include "components/widgets/DBGrid.h"
#include "frame/DialogHelp.h"
#include "frame/HelpWindow.h"
#include "model/ChangeHistory.h"
#include "reports/DialogCellHistory.h"
#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTableWidget>
#include <QTest>

// Changes one cell of the fixture's January entry by two separate updates, opens that entry in a
// data window and triggers the two history actions of its grid. Each action brings up a modal
// dialog, which the installed answerer reads in place of a user, copying the title, the help page
// and the table's texts into locals. The second dialog overwrites what the first one left there,
// so the checks of the cell's history stand before the entry's history is triggered.
class TestCellHistory : public QObject
{
    Q_OBJECT

private slots:
    void currentCellAndEntry();
};

void TestCellHistory::currentCellAndEntry()
{
    TRepFixture f;
    QVERIFY2(f.Build(), qPrintable(f.Errors.join(QLatin1Char('\n'))));
    // Row 0 column 2 (value 2) changed twice, by plain SQL and by a named command.
    KV_DB(f.Db.Exec(QStringLiteral("DELETE FROM REPHISTORY")));
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPDATA SET COL2 = 20 WHERE DATAID = ? AND \"ROW\" = ?"), {f.JanEntry, f.T.RowIds[0]}));
    // The command is set in the transaction that makes the update, so the change is recorded under
    // it. One statement changes two columns, COL2 from 20 to 30 and COL1 from 1 to 5: the cell's
    // history gains one line from it, the entry's history two.
    KV_DB({
        fb::Transaction tr(f.Db.Attachment());
        ChangeHistory::SetCommand(tr, TChangeCommand::ImportSheet);
        fb::Statement st(tr, QStringLiteral("UPDATE REPDATA SET COL2 = 30, COL1 = 5 WHERE DATAID = ? AND \"ROW\" = ?"));
        st.setParam(0, f.JanEntry);
        st.setParam(1, f.T.RowIds[0]);
        st.execute();
        tr.commit();
    });
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeView));
    TFormRepData *w = TFormRepData::Instance();
    QVERIFY(w);
    // The cell of row 0, column 2.
    QVERIFY(DM1->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds[0]));
    w->mainGrid->SetSelectedField(QStringLiteral("COL2"));

    QList<QStringList> shown;
    QString caption;
    QString helpPage;
    qputenv("KV_HELP_DIR", (qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/help")).toUtf8());
    InstallHelpRequests();
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        caption = d.windowTitle();
        if (auto *buttons = d.findChild<QDialogButtonBox *>(); buttons && buttons->button(QDialogButtonBox::Help)) {
            buttons->button(QDialogButtonBox::Help)->click();
            if (THelpWindow *help = THelpWindow::Existing())
                helpPage = help->Browser()->source().toLocalFile();
        }
        auto *table = d.findChild<QTableWidget *>(QStringLiteral("changesTable"));
        shown.clear();
        // Without the table the loop does not run and shown stays empty, so the size check fails
        // instead of a null pointer being read.
        for (int r = 0; table && r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            shown << cells;
        }
        return int(QDialog::Rejected);
    });
    QAction *cell = w->mainGrid->findChild<QAction *>(QStringLiteral("actionCellHistory"));
    QVERIFY(cell);
    cell->trigger();
    QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join(QLatin1Char('\n'))));
    QVERIFY2(caption.contains(QStringLiteral("графа 2")), qPrintable(caption));
    QVERIFY2(helpPage.endsWith(QStringLiteral("/kestrum/60200.html")), qPrintable(helpPage));
    QCOMPARE(shown.size(), 2);
    // mid(1) drops the first column, which the test leaves open. The older change comes first: 2
    // to 20, then 20 to 30.
    QCOMPARE(shown.at(0).mid(1), (QStringList{QStringLiteral("SYSDBA"), ChangeHistory::CommandName(QStringLiteral("SQL")),
                                              QStringLiteral("2"), QStringLiteral("20")}));
    QCOMPARE(shown.at(1).mid(1), (QStringList{QStringLiteral("SYSDBA"), QStringLiteral("загрузка из электронной таблицы"),
                                              QStringLiteral("20"), QStringLiteral("30")}));

    QAction *entry = w->mainGrid->findChild<QAction *>(QStringLiteral("actionEntryHistory"));
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(caption, QStringLiteral("История отчета"));
    QCOMPARE(shown.size(), 3); // column 2 twice, column 1 once
    QCOMPARE(shown.at(1).at(4), QStringLiteral("1"));
    // The answerer holds caption, helpPage and shown by reference, so it is removed before they go
    // out of scope.
    TMessageService::SetDialogAnswerer({});
}

QTEST_MAIN(TestCellHistory)
#include "tst_cellhistory.moc"
