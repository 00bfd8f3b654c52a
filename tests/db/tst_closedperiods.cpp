// Closed periods: no path changes an entry of a closed period (plain SQL, the program's
// operations, the console), each refusal names the period; reopening is recorded in the
// history and lets changes through again; closing needs its right on a server.

#include "TestData.h"
#include "TestDatabase.h"

#include "../tools/ConsoleProcess.h"

#include "components/db/Database.h"
#include "model/ChangeHistory.h"
#include "model/ClosedPeriods.h"
#include "model/ReportOperations.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Used both to look up the period's key and to check the refusal texts, so it must equal
// PERIOD.NAME in the demo data letter for letter. init() stops when the lookup gives no positive
// key.
const QString kPeriodName = QStringLiteral("I квартал 2026 года");
}

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// starts from a new demo database whose period has just been closed, and may spoil figures or
// reopen the period freely. The refusal tests share one pattern: catch the exception, look for the
// period's name in its text, then compare snapshots of the figures. consoleRefused() and
// closingNeedsItsRight() work on databases of their own instead of m_db.
class TestClosedPeriods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plainSqlRefused_data();
    void plainSqlRefused();
    void programOperationsRefused();
    void saveWithoutChangesRefused();
    void consoleRefused();
    void reopeningRecordedAndAllowsChanges();
    void closingNeedsItsRight();

private:
    std::unique_ptr<TTestDatabase> m_db;
    int m_period = 0;
    int m_entry = 0;      // a fixed-row entry of the period with a computed cell
    int m_row = 0;        // a row of it with figures
    int m_floating = 0;   // a floating-row entry of the period
    // Opens a second connection to the file behind m_db, the way the program does. The caller owns
    // it, and as a local it is gone before cleanup() drops the database.
    std::unique_ptr<TDatabase> Program() const;
    // Flattens both tables of figures into one string, so that two snapshots compare with a single
    // QCOMPARE. Rows are sorted by their keys because SQL promises no order without that, and
    // equal data could otherwise give different strings. A NULL and an empty string look the same
    // here.
    QString Figures() const
    {
        QStringList all;
        for (const QVariantList &r : m_db->Rows(QStringLiteral("SELECT * FROM REPDATA ORDER BY DATAID, \"ROW\"")))
            for (const QVariant &v : r)
                all << v.toString();
        for (const QVariantList &r : m_db->Rows(QStringLiteral("SELECT * FROM REPFLOATROWDATA ORDER BY DATAID, ROWNUM")))
            for (const QVariant &v : r)
                all << v.toString();
        return all.join(QLatin1Char(','));
    }
};

void TestClosedPeriods::initTestCase()
{
}

void TestClosedPeriods::init()
{
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    KV_DB(m_period = m_db->Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), {kPeriodName}).toInt());
    QVERIFY(m_period > 0);
    // An entry of a template with a calculating condition, and a floating-row one.
    KV_DB(m_entry = m_db->Scalar(QStringLiteral(
        "SELECT FIRST 1 L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
        "WHERE L.PERIOD = ? AND R.FLOATNUMROWS = '0' AND EXISTS (SELECT 1 FROM REPCONDITION C "
        "WHERE C.REPORT = L.REPORT AND C.CALCULATE = '1') AND EXISTS (SELECT 1 FROM REPDATA D "
        "WHERE D.DATAID = L.DATAID) ORDER BY L.DATAID"), {m_period}).toInt());
    // The floating-row entry must already have a stored row, or the UPDATE of REPFLOATROWDATA in
    // plainSqlRefused() would touch nothing and raise nothing.
    KV_DB(m_floating = m_db->Scalar(QStringLiteral(
        "SELECT FIRST 1 L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
        "WHERE L.PERIOD = ? AND R.FLOATNUMROWS = '1' AND EXISTS (SELECT 1 FROM REPFLOATROWDATA F "
        "WHERE F.DATAID = L.DATAID) ORDER BY L.DATAID"), {m_period}).toInt());
    QVERIFY(m_entry > 0 && m_floating > 0);
    // COL1 must hold a figure: NULL + 1 is still NULL, so the tests that add 1 to this cell would
    // change nothing.
    KV_DB(m_row = m_db->Scalar(QStringLiteral("SELECT FIRST 1 \"ROW\" FROM REPDATA WHERE DATAID = ? AND COL1 IS NOT NULL "
                                              "ORDER BY \"ROW\""), {m_entry}).toInt());
    // This closing is also the first period change in the history, the "0>1" that
    // reopeningRecordedAndAllowsChanges() expects.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 1)"), {m_period}));
}

void TestClosedPeriods::cleanup()
{
    m_db.reset();
}

std::unique_ptr<TDatabase> TestClosedPeriods::Program() const
{
    auto db = std::make_unique<TDatabase>();
    db->SetParams({QStringLiteral("SERVER NAME=") + m_db->Path(), QStringLiteral("USER NAME=SYSDBA"),
                   QStringLiteral("PASSWORD=masterkey")});
    db->Open();
    return db;
}

// The statements carry the marks :E (entry), :F (floating-row entry), :R (row) and :P (period).
// The keys are known only after init() has run for the row, so plainSqlRefused() puts them in as
// text.
void TestClosedPeriods::plainSqlRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("change a figure") << "UPDATE REPDATA SET COL1 = COL1 + 1 WHERE DATAID = :E AND \"ROW\" = :R";
    QTest::newRow("delete a row of figures") << "DELETE FROM REPDATA WHERE DATAID = :E AND \"ROW\" = :R";
    QTest::newRow("through the view") << "UPDATE V_REPDATA SET COL2 = 1 WHERE DATAID = :E";
    QTest::newRow("add a floating row") << "INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME) VALUES (:F, 99, 'X')";
    QTest::newRow("change a floating row") << "UPDATE REPFLOATROWDATA SET NAME = 'X' WHERE DATAID = :F";
    QTest::newRow("delete the entry") << "DELETE FROM REPORTLIST WHERE DATAID = :E";
    // Picks a branch and template that have no entry in the period yet, so that a duplicate entry
    // cannot be the reason for the refusal. If no such pair existed, nothing would be inserted and
    // the case would fail for want of an error.
    QTest::newRow("new entry in the period")
        << "INSERT INTO REPORTLIST (DATAID, BRANCH, PERIOD, REPORT) SELECT 1, C.COMPID, :P, R.REPID "
           "FROM COMPANY C CROSS JOIN REPORT R WHERE NOT EXISTS (SELECT 1 FROM REPORTLIST L WHERE "
           "L.BRANCH = C.COMPID AND L.REPORT = R.REPID AND L.PERIOD = :P) ROWS 1";
    // The target is another period, while the expected message names the closed one: the period an
    // entry leaves counts, not just the one it arrives in.
    QTest::newRow("move an entry out") << "UPDATE REPORTLIST SET PERIOD = (SELECT MIN(PERID) FROM PERIOD WHERE PERID <> :P) "
                                          "WHERE DATAID = :E";
}

void TestClosedPeriods::plainSqlRefused()
{
    QFETCH(QString, sql);
    // With entry 12 and row 3, "DATAID = :E AND "ROW" = :R" becomes "DATAID = 12 AND "ROW" = 3".
    // replace() changes every occurrence, which the statements using :P twice need.
    sql.replace(QStringLiteral(":E"), QString::number(m_entry))
        .replace(QStringLiteral(":F"), QString::number(m_floating))
        .replace(QStringLiteral(":R"), QString::number(m_row))
        .replace(QStringLiteral(":P"), QString::number(m_period));
    const QString before = Figures();
    // Stays empty when the statement goes through, so a missing refusal fails the check below just
    // as a wrong message does.
    QString error;
    try {
        m_db->Exec(sql);
    } catch (const std::exception &e) {
        error = TTestDatabase::Describe(e);
    }
    QVERIFY2(error.contains(QStringLiteral("Период \"%1\" закрыт").arg(kPeriodName)), qPrintable(error));
    QCOMPARE(Figures(), before);
}

void TestClosedPeriods::programOperationsRefused()
{
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    // Taken before the figures are spoilt below; the last check uses it to prove that the spoiling
    // took effect.
    const QString before = Figures();
    // Runs one operation and expects an exception naming the period. QVERIFY2 returns from the
    // lambda only, so after a failed check the later operations still run.
    auto refused = [&](const char *what, const std::function<void()> &op) {
        QString error;
        try {
            op();
        } catch (const std::exception &e) {
            error = TTestDatabase::Describe(e);
        }
        QVERIFY2(error.contains(kPeriodName), qPrintable(QString::fromLatin1(what) + QStringLiteral(": ") + error));
    };
    // The save of the data window.
    refused("save", [&] {
        ReportOps::EntryToWorkTable(*db, m_entry);
        // Edits the loaded copy, so that the save has a changed figure to write.
        db->ExecSQLDirect(QStringLiteral("UPDATE REPBUFFER SET COL1 = COL1 + 1 WHERE DATAID = ? AND \"ROW\" = ?"),
                          {m_entry, m_row});
        ReportOps::SaveFromWorkTable(*db, m_entry);
    });
    KV_DB(ReportOps::EraseWorkRows(*db, m_entry));
    // A calculation that would change a figure: a computed cell made wrong first (period open).
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 0)"), {m_period}));
    // Shifting all three columns breaks computed cells: a total of 30 over 10 and 20 becomes 1030,
    // while its parts now add up to 2030. COALESCE gives empty cells a figure as well.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = COALESCE(COL1, 0) + 1000, COL2 = COALESCE(COL2, 0) + 1000, "
                                    "COL3 = COALESCE(COL3, 0) + 1000 WHERE DATAID = ?"), {m_entry}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 1)"), {m_period}));
    // The new baseline: the spoilt figures must outlast both the calculation and the carry-over.
    const QString closedFigures = Figures();
    refused("calculation", [&] { ReportOps::Recalculate(*db, m_entry); });
    // Carry-over into the entry from the same template's entry of another period.
    const QVariant source = m_db->Scalar(QStringLiteral(
        "SELECT FIRST 1 O.DATAID FROM REPORTLIST O JOIN REPORTLIST L ON L.REPORT = O.REPORT AND L.BRANCH = O.BRANCH "
        "WHERE L.DATAID = ? AND O.PERIOD <> L.PERIOD"), {m_entry});
    if (source.isValid())
        refused("carry-over", [&] {
            db->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(?, NULL, NULL, ?, NULL, NULL)"),
                              {source, m_entry});
        });
    db->Close();
    QCOMPARE(Figures(), closedFigures);
    QVERIFY(before != closedFigures);
}

// A save that changes no figure writes no row of figures, and is still refused: it would
// mark an approved entry of the closed period as changed.
void TestClosedPeriods::saveWithoutChangesRefused()
{
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    // Saved once while open, every row of the template has its stored row.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 0)"), {m_period}));
    KV_DB(ReportOps::EntryToWorkTable(*db, m_entry));
    KV_DB(ReportOps::SaveFromWorkTable(*db, m_entry));
    // Approved only after the save above, since saving marks an approved entry as changed.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {m_entry}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 1)"), {m_period}));
    const QString before = Figures();
    QString error;
    try {
        // Saves the work rows loaded earlier, with no edit in between.
        ReportOps::SaveFromWorkTable(*db, m_entry);
    } catch (const std::exception &e) {
        error = TTestDatabase::Describe(e);
    }
    QVERIFY2(error.contains(kPeriodName), qPrintable(error));
    KV_DB(ReportOps::EraseWorkRows(*db, m_entry));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), {m_entry}).toString(),
             QStringLiteral("1"));
    QCOMPARE(Figures(), before);
}

void TestClosedPeriods::consoleRefused()
{
    const QString program = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvconsole");
    if (!QFile::exists(program))
        QSKIP("kvconsole is not built");
    QTemporaryDir dir;
    const QString aliases = dir.filePath(QStringLiteral("aliases.conf"));
    const QString file = dir.filePath(QStringLiteral("c.fdb"));
    TConsoleResult r = RunProgram(program, {QStringLiteral("create"), file, QStringLiteral("--demo"),
                                            QStringLiteral("--alias"), QStringLiteral("CP")}, aliases);
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    // Appended to each command below, so closing, calculating and opening all address the same
    // database and period.
    const QStringList at{QStringLiteral("-alias"), QStringLiteral("CP"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                         QStringLiteral("--period"), kPeriodName};
    {
        // Spoils the figures over a direct connection while the period is still open, so that calc
        // has something to correct. It commits and detaches before the console connects.
        fb::ConnectParams p;
        p.database = file;
        p.user = QStringLiteral("SYSDBA");
        p.password = QStringLiteral("masterkey");
        auto att = fb::Attachment::connect(p);
        fb::Transaction tr(att);
        fb::Statement(tr, QStringLiteral("UPDATE REPDATA SET COL1 = COALESCE(COL1, 0) + 1000 WHERE DATAID IN "
                                         "(SELECT L.DATAID FROM REPORTLIST L JOIN PERIOD P ON P.PERID = L.PERIOD "
                                         "WHERE P.NAME = '%1')").arg(kPeriodName)).execute();
        tr.commit();
        att->detach();
    }
    r = RunProgram(program, QStringList{QStringLiteral("period"), QStringLiteral("close")} + at, aliases);
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    r = RunProgram(program, QStringList{QStringLiteral("calc")} + at, aliases);
    QVERIFY2(r.Code != 0, qPrintable(r.Out));
    // Both streams are searched, so the test does not depend on which one carries the message.
    QVERIFY2((r.Out + r.Err).contains(QStringLiteral("Период \"%1\" закрыт").arg(kPeriodName)), qPrintable(r.Out + r.Err));
    r = RunProgram(program, QStringList{QStringLiteral("period"), QStringLiteral("open")} + at, aliases);
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    // The same command now succeeds, which shows that the closed period alone caused the failure
    // above.
    r = RunProgram(program, QStringList{QStringLiteral("calc")} + at, aliases);
    QVERIFY2(r.Code == 0, qPrintable(r.Out + r.Err));
}

void TestClosedPeriods::reopeningRecordedAndAllowsChanges()
{
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    KV_DB(ClosedPeriods::SetClosed(*db, m_period, false));
    THistoryFilter f;
    // The filter names an entry, yet the result must include the changes of its period, marked
    // with kind P.
    f.DataId = m_entry;
    QList<THistoryChange> changes;
    KV_DB(changes = ChangeHistory::Read(*db, f));
    QStringList periodChanges;
    for (const THistoryChange &c : changes)
        if (c.Kind == QLatin1Char('P'))
            periodChanges << c.OldText + QStringLiteral(">") + c.NewText;
    // Exactly two changes, in this order: the closing by init() and the reopening above.
    QCOMPARE(periodChanges, (QStringList{QStringLiteral("0>1"), QStringLiteral("1>0")}));
    KV_DB(db->ExecSQLDirect(QStringLiteral("UPDATE REPDATA SET COL1 = 7 WHERE DATAID = ? AND \"ROW\" = ?"), {m_entry, m_row}));
    fb::Transaction tr(db->Attachment());
    QVERIFY(!ClosedPeriods::State(tr, m_period).Closed);
    tr.commit();
    db->Close();
}

void TestClosedPeriods::closingNeedsItsRight()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    TTestDatabase db(TTestDatabase::SchemaOnly, server, qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"));
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int owner = 0, period = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(period = d.Month(2026, 1));
    // The two users differ only in CLOSEPERIODS; their rights on the branch are equal, so those
    // cannot explain the different outcomes. Server users live outside the test database and can
    // remain from an earlier run, hence CREATE OR ALTER.
    for (const char *u : {"KVC_PLAIN", "KVC_CLOSER"}) {
        KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD 'cl-Pass1' USING PLUGIN Srp").arg(QLatin1String(u))));
        KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, CLOSEPERIODS) VALUES (?, ?)"),
                      {QString::fromLatin1(u), QString::fromLatin1(u) == QLatin1String("KVC_CLOSER") ? "1" : "0"}));
        KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, '1', 3)"),
                      {QString::fromLatin1(u), owner}));
    }
    // Connects as the given user, because the right belongs to the user of the connection.
    // Exceptions pass through to the caller, which needs their text.
    auto closeAs = [&](const QString &user) {
        auto att = db.ConnectAs(user, QStringLiteral("cl-Pass1"));
        fb::Transaction tr(att);
        fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 1)"));
        st.setParam(0, period);
        st.execute();
        tr.commit();
        att->detach();
    };
    QString error;
    try {
        closeAs(QStringLiteral("KVC_PLAIN"));
    } catch (const std::exception &e) {
        error = TTestDatabase::Describe(e);
    }
    QVERIFY2(error.contains(QStringLiteral("Нет права закрывать")), qPrintable(error));
    KV_DB(closeAs(QStringLiteral("KVC_CLOSER")));
    // The closing is recorded under the user who was allowed to make it.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT CLOSEDBY FROM CLOSEDPERIOD WHERE PERIOD = ?"), {period}).toString(),
             QStringLiteral("KVC_CLOSER"));
}

// Starts without a GUI application object, so the tests need no display.
QTEST_GUILESS_MAIN(TestClosedPeriods)
#include "tst_closedperiods.moc"
