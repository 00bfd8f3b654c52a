// The reads that must see the stored figures at one instant (a consolidation, a row detail,
// copying an entry into the work table, the check) run in snapshot transactions; those that
// write only the connection's own work tables run read-only. The server itself tells which
// transaction each ran in: triggers of the test database record the isolation level and the
// read-only flag of the transaction that wrote the work table or the entry's state.

#include "../print/PrintTestFixture.h"

#include "reports/FormRepSum.h"
#include "reports/FormRowDet.h"
#include "reports/PrintWindows.h"
#include "reports/RepDataCommands.h"

#include "components/Guard.h"
#include "components/Resources.h"
#include "components/db/Table.h"
#include "components/widgets/DBLookupCombo.h"
#include "reports/FormRepData.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Runs one command of the reporting program per data row on a fixture of its own, then compares
// what the triggers noted in KV_TXSEEN with a single expected line. The table and triggers are
// created before the module opens, so that they are in place for its writes. The notes are read
// back through the module's own connection, because a global temporary table shows a connection
// only its own rows.
const QString kOfr = QStringLiteral("0710002");
const QString kYear = QStringLiteral("2025 год");

// What the connection's transactions looked like when they wrote: (what, isolation, read-only).
QList<QVariantList> Seen(TDatabase *db)
{
    TQuery q;
    q.SetDatabase(db);
    // DISTINCT folds the trigger's line per written row into one per kind of transaction: fifty
    // rows copied in one read-only snapshot give a single line.
    q.SetSQL({ QStringLiteral(
        "SELECT DISTINCT WHAT, TRIM(ISO) AS ISO, RO FROM KV_TXSEEN ORDER BY 1, 2, 3") });
    q.Open();
    QList<QVariantList> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << QVariantList { q.FieldByName(QStringLiteral("WHAT"))->AsString(),
            q.FieldByName(QStringLiteral("ISO"))->AsString(),
            q.FieldByName(QStringLiteral("RO"))->AsInteger() };
    return rows;
}

} // namespace

class TestConsistentReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TResources::LoadResourceLibrary(
            qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    }
    void transactionOfEachRead_data();
    void transactionOfEachRead();
};

void TestConsistentReads::transactionOfEachRead_data()
{
    // The second column must equal the word the trigger writes, 'buffer' or 'state'; the third is
    // compared with MON$READ_ONLY, where 1 means read-only.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("readOnly");
    QTest::newRow("consolidation over the branches") << "summary"
                                                     << "buffer" << 1;
    QTest::newRow("row detail") << "rowdetail"
                                << "buffer" << 1;
    QTest::newRow("opening an entry's figures") << "open"
                                                << "buffer" << 1;
    // The check updates REPORTLIST, a permanent table, so its transaction cannot be read-only and
    // 0 is expected.
    QTest::newRow("check, writing the entry's state") << "check"
                                                      << "state" << 0;
    QTest::newRow("an editing window's entry copied again after a re-connect") << "reconnect"
                                                                            << "buffer" << 1;
}

void TestConsistentReads::transactionOfEachRead()
{
    QFETCH(QString, command);
    QFETCH(QString, what);
    QFETCH(int, readOnly);
    TPrintFixture f;
    QVERIFY2(f.Db.IsValid(), qPrintable(f.Db.ErrorText()));
    // A temporary table can be written even in a read-only transaction, so the triggers do not
    // make the observed commands fail. PRESERVE ROWS keeps the notes after the command commits,
    // for Seen to read in a later transaction.
    for (const char *ddl :
        { "CREATE GLOBAL TEMPORARY TABLE KV_TXSEEN (WHAT VARCHAR(10), ISO VARCHAR(20), RO SMALLINT)"
          " ON COMMIT PRESERVE ROWS",
            "CREATE TRIGGER KV_TXSEEN_BUFFER FOR REPBUFFER AFTER INSERT AS BEGIN"
            " INSERT INTO KV_TXSEEN SELECT 'buffer', RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL'),"
            " T.MON$READ_ONLY FROM MON$TRANSACTIONS T WHERE T.MON$TRANSACTION_ID = "
            "CURRENT_TRANSACTION; END",
            "CREATE TRIGGER KV_TXSEEN_STATE FOR REPORTLIST AFTER UPDATE AS BEGIN"
            " INSERT INTO KV_TXSEEN SELECT 'state', RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL'),"
            " T.MON$READ_ONLY FROM MON$TRANSACTIONS T WHERE T.MON$TRANSACTION_ID = "
            "CURRENT_TRANSACTION; END" })
        KV_DB(f.Db.Exec(QString::fromLatin1(ddl)));
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // An exception caught by the error handler does not reach the test by itself, so it is kept
    // here and checked once the command has run.
    std::exception_ptr failure;
    SetExceptionSink([&](QObject *, std::exception_ptr e) { failure = e; });

    const int entry = f.Entry(kOfr, QStringLiteral("Уралмаш-Сервис"), kYear);
    QVERIFY(entry != 0);
    const int repId
        = f.Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), { kOfr })
              .toInt();
    const int perId
        = f.Db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), { kYear }).toInt();
    if (command == u"summary") {
        TFormRepSum dialog;
        dialog.findChild<QRadioButton *>(QStringLiteral("subtreeItem"))->click();
        dialog.Report->SetKeyValue(repId);
        dialog.Period->SetKeyValue(perId);
        // The handler is called directly and the dialog is not executed, so the test has no modal
        // loop of it to end.
        KV_DB(dialog.onAcceptClicked());
        if (TFormRepData *window = TFormRepData::Instance())
            window->close();
    } else if (command == u"rowdetail") {
        TFormRowDet dialog;
        dialog.Report->SetKeyValue(repId);
        // Run by hand once the report is set and before the row and column, which are both looked
        // up within that report.
        dialog.ReportClick();
        dialog.Period->SetKeyValue(perId);
        const int rowId
            = f.Db.Scalar(
                      QStringLiteral("SELECT MIN(ROW_ID) FROM \"ROW\" WHERE REPORT = ?"), { repId })
                  .toInt();
        dialog.Row->SetKeyValue(rowId);
        // The table's cursor is moved as well as the combo's key, so both name the same row
        // whichever of them the handler reads; the column below is treated alike.
        DM1->Row->Locate(QStringLiteral("ROW_ID"), rowId);
        const QVariant colId = f.Db.Scalar(
            QStringLiteral("SELECT MIN(COLID) FROM \"COLUMN\" WHERE REPORT = ?"), { repId });
        dialog.Column->SetKeyValue(colId);
        DM1->Column->Locate(QStringLiteral("COLID"), colId);
        KV_DB(dialog.onAcceptClicked());
        QCOMPARE(f.Preview.Reports.size(), 1);
    } else if (command == u"open") {
        QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
        KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeView));
        QVERIFY(TFormRepData::Instance());
        TFormRepData::Instance()->close();
    } else if (command == u"reconnect") {
        QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
        KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit));
        QVERIFY(TFormRepData::Instance());
        // The connection goes and comes back: its work table is empty again, and the window
        // copies its entry anew. Only the new connection's writes are seen below.
        KV_DB(KeepRepDataOverReconnect());
        // The order matters: the window's state is kept while the old connection is still open,
        // and restored only after the tables are open on the new one. Closing also discards the
        // notes of the first opening, since temporary rows end with their connection.
        KV_DB(f.Dm->Vesk->Close());
        KV_DB(f.Dm->Vesk->Open());
        KV_DB(f.Dm->OpenTables());
        KV_DB(RestoreRepDataAfterReconnect());
        QVERIFY(TFormRepData::Instance());
        TFormRepData::Instance()->Modified = false;
        TFormRepData::Instance()->close();
    } else {
        QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
        // The command takes no entry as an argument, so the register has to stand on the right one
        // beforehand.
        KV_DB(SBCheckClick());
    }
    // Checked before the notes are compared, so that a failed command is reported as such and not
    // as missing lines. The sink refers to the local variable and is removed right after.
    QVERIFY(!failure);
    SetExceptionSink({});
    // The whole list must match, so one stray transaction is enough to fail. For the check the
    // only line allowed is state, SNAPSHOT, 0; a further update of REPORTLIST under READ COMMITTED
    // would add a second line.
    QCOMPARE(Seen(f.Dm->Vesk),
        QList<QVariantList>({ QVariantList { what, QStringLiteral("SNAPSHOT"), readOnly } }));
}

QTEST_MAIN(TestConsistentReads)
#include "tst_consistentreads.moc"
