// The history of figures: each write records entry, row, column, old and new value, user, time
// and the command the program named; the work table and reading record nothing; an entry as
// of a moment equals what was stored then, and putting it back is itself recorded; on a
// server, only entries the user may read show their history.

#include "TestData.h"
#include "TestDatabase.h"

#include "components/db/Database.h"
#include "model/ChangeHistory.h"
#include "model/ReportOperations.h"

#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

// Goes into the CREATE USER statement between single quotes and is then used for both logins of
// KVH_A, so it must hold no quote character and only Latin-1 characters.
const char *kPassword = "hist-Pass1";

// Keeps the order of the records, so comparing the result with a list checks the sequence of the
// writes as well as their commands.
QStringList Commands(const QList<THistoryChange> &changes)
{
    QStringList codes;
    for (const THistoryChange &c : changes)
        codes << c.Command;
    return codes;
}

} // namespace

// Every test gets a new database from init() with one entry of three rows and two columns. Row i,
// column c (from 1) holds 100 + 10 * i + c - 1, so row 0 has 100 and 101, row 2 has 120 and 121;
// the expected values rest on this. A test writes through m_db or through a second connection from
// Program(), commits, and then reads the records back with History(). rightsOnHistory() makes a
// database of its own on a server instead.
class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changeRecorded_data();
    void changeRecorded();
    void sessionCommandScope();
    void deletionAndFloatingRows();
    void calculationRecordedAsCalculation();
    void workTableAndReadingRecordNothing();
    void saveRecordedAsInput();
    void asOfEqualsWhatWasStored();
    void restoreIsANewRecordedChange();
    void restoreOfFloatingRowsRefused();
    void purgeAndRetention();
    void rightsOnHistory();

private:
    std::unique_ptr<TTestDatabase> m_db;
    // RowIds are the rows' keys, used in the SQL; RowNums are the numbers the form shows. The two
    // must not be mixed up in the comparisons.
    TTestTemplate m_t;
    // The entry History() reads when a filter names neither an entry nor a period.
    int m_entry = 0;
    int m_period = 0;
    QList<THistoryChange> History(const THistoryFilter &filter = {}) const;
    std::unique_ptr<TDatabase> Program() const;
};

// The order matters: the entry needs the owner, the month and the template to exist already. A
// failure here keeps the test function from running.
void TestHistory::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    int owner = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(m_period = d.Month(2026, 1));
    TTemplateDef def;
    def.Rows = 3;
    def.Columns = 2;
    KV_DB(m_t = d.Template(def));
    KV_DB(m_entry = d.FilledEntry(owner, m_t, m_period, 100));
    // What the set-up wrote is no part of the cases.
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPHISTORY")));
}

// Connections made by Program() are local to the tests, so they are gone before the database is
// destroyed here.
void TestHistory::cleanup()
{
    m_db.reset();
}

// Reads in a transaction of its own, so a test must commit its writes before it calls this.
QList<THistoryChange> TestHistory::History(const THistoryFilter &f) const
{
    THistoryFilter filter = f;
    // A filter that sets only a command still gets the entry of init(); one that sets a period is
    // left as it is, so that it can span entries.
    if (filter.DataId == 0 && filter.Period == 0)
        filter.DataId = m_entry;
    fb::Transaction tr(m_db->Attachment());
    QList<THistoryChange> result = ChangeHistory::Read(tr, filter);
    tr.commit();
    return result;
}

// A second connection to the same database, made with the program's own TDatabase, which
// TChangeCommandScope, ReportOps and RestoreAsOf take. It comes back open, and the tests close it
// before they read the results.
std::unique_ptr<TDatabase> TestHistory::Program() const
{
    auto db = std::make_unique<TDatabase>();
    db->SetParams({QStringLiteral("SERVER NAME=") + m_db->Path(), QStringLiteral("USER NAME=SYSDBA"),
                   QStringLiteral("PASSWORD=masterkey")});
    db->Open();
    return db;
}

// Each case pairs a command with the code its records must carry. The -1 of the last case makes
// the test skip SetCommand, so the write must be recorded as SQL.
void TestHistory::changeRecorded_data()
{
    QTest::addColumn<int>("command"); // -1: none named
    QTest::addColumn<QString>("code");
    QTest::newRow("input") << int(TChangeCommand::Input) << "INPUT";
    QTest::newRow("calculation") << int(TChangeCommand::Calculation) << "CALC";
    QTest::newRow("exchange file") << int(TChangeCommand::ImportFile) << "IMPORT_XML";
    QTest::newRow("spreadsheet") << int(TChangeCommand::ImportSheet) << "IMPORT_SHEET";
    QTest::newRow("carry-over") << int(TChangeCommand::CarryOver) << "CARRYOVER";
    QTest::newRow("consolidation copy") << int(TChangeCommand::ConsolidationCopy) << "CONSOLIDATION";
    QTest::newRow("restore") << int(TChangeCommand::Restore) << "RESTORE";
    QTest::newRow("plain SQL") << -1 << "SQL";
}

// One UPDATE writes two columns but changes only one: COL1 gets the 110 it already has, COL2 goes
// from 111 to 222.5. Exactly one figure record must follow, which shows that records are made per
// changed value and not per written column. The command is named in the transaction of the UPDATE
// and before it runs.
void TestHistory::changeRecorded()
{
    QFETCH(int, command);
    QFETCH(QString, code);
    const int row = m_t.RowIds.at(1);
    // Row 1 holds 110 and 111; column 2 changes, column 1 is written with its own value.
    KV_DB({
        fb::Transaction tr(m_db->Attachment());
        if (command >= 0)
            ChangeHistory::SetCommand(tr, TChangeCommand(command));
        fb::Statement st(tr, QStringLiteral("UPDATE REPDATA SET COL1 = 110, COL2 = 222.5 WHERE DATAID = ? AND \"ROW\" = ?"));
        st.setParam(0, m_entry);
        st.setParam(1, row);
        st.execute();
        tr.commit();
    });
    QList<THistoryChange> changes;
    KV_DB(changes = History());
    // Only kind D, the figures of ordinary rows, is counted; a record of another kind must not
    // upset the count.
    const QList<THistoryChange> figures = [&] {
        QList<THistoryChange> f;
        for (const THistoryChange &c : changes)
            if (c.Kind == QLatin1Char('D'))
                f << c;
        return f;
    }();
    QCOMPARE(figures.size(), 1);
    const THistoryChange &c = figures.first();
    QCOMPARE(c.DataId, m_entry);
    QCOMPARE(c.Row, row);
    QCOMPARE(c.RowNumber, m_t.RowNums.at(1)); // the form's number of the row, not its key
    QCOMPARE(ChangeHistory::RowText(c), QString::number(m_t.RowNums.at(1)));
    QCOMPARE(c.Column, 2);
    QCOMPARE(c.OldValue.toDouble(), 111.0);
    QCOMPARE(c.NewValue.toDouble(), 222.5);
    QCOMPARE(c.Act, QLatin1Char('U'));
    QCOMPARE(c.User, QStringLiteral("SYSDBA"));
    QCOMPARE(c.Command, code);
    // The record was stamped a little before the clock is read here, so a minute of slack is
    // allowed.
    QVERIFY(qAbs(c.Changed.secsTo(QDateTime::currentDateTime())) < 60);
    // The next transaction names nothing: the command lasted for its transaction only.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 1 WHERE DATAID = ? AND \"ROW\" = ?"), {m_entry, row}));
    KV_DB(changes = History());
    // Records come oldest first, so the last one belongs to the second UPDATE.
    QCOMPARE(changes.last().Command, QStringLiteral("SQL"));
}

// Three writes to one cell, 100 to 5 to 6 to 7, each change the value and so each leave a record.
// They run inside both scopes, inside the outer one only, and outside both, which gives CALC,
// INPUT, SQL. The whole list is compared, so an additional record of whatever kind would fail the
// test.
void TestHistory::sessionCommandScope()
{
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    {
        const TChangeCommandScope input(*db, TChangeCommand::Input);
        {
            // While it lives, the inner scope hides the outer command; its end must bring INPUT
            // back rather than clear the command.
            const TChangeCommandScope calc(*db, TChangeCommand::Calculation);
            KV_DB(db->ExecSQLDirect(QStringLiteral("UPDATE REPDATA SET COL1 = 5 WHERE DATAID = ? AND \"ROW\" = ?"),
                                    {m_entry, m_t.RowIds.at(0)}));
        }
        KV_DB(db->ExecSQLDirect(QStringLiteral("UPDATE REPDATA SET COL1 = 6 WHERE DATAID = ? AND \"ROW\" = ?"),
                                {m_entry, m_t.RowIds.at(0)}));
    }
    KV_DB(db->ExecSQLDirect(QStringLiteral("UPDATE REPDATA SET COL1 = 7 WHERE DATAID = ? AND \"ROW\" = ?"),
                            {m_entry, m_t.RowIds.at(0)}));
    db->Close();
    QList<THistoryChange> changes;
    KV_DB(changes = History());
    QCOMPARE(Commands(changes), (QStringList{QStringLiteral("CALC"), QStringLiteral("INPUT"), QStringLiteral("SQL")}));
}

// A deleted row leaves one record per figure it held, with the new value empty; an inserted row
// leaves one per column given, with the old value empty. Changing only the name of a floating row
// must not record its figure 7 again.
void TestHistory::deletionAndFloatingRows()
{
    const int row = m_t.RowIds.at(2);
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?"), {m_entry, row}));
    KV_DB(m_db->Exec(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME, COL3) VALUES (?, 1, 'Дебитор', 7)"),
                     {m_entry}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPFLOATROWDATA SET NAME = 'Дебитор 2' WHERE DATAID = ?"), {m_entry}));
    QList<THistoryChange> changes;
    KV_DB(changes = History());
    QStringList seen;
    // Folds each record into one string: kind and act, row, column, old>new. For example, deleting
    // 120 in column 1 gives "DD r<key> c1 120>". Above column 25 the value is a text, here the
    // name as column 26, so it is taken from OldText and NewText. The last two values are
    // substituted in a single call, so a percent sign in the first cannot be taken for a
    // placeholder.
    for (const THistoryChange &c : changes)
        seen << QStringLiteral("%1%2 r%3 c%4 %5>%6")
                    .arg(c.Kind)
                    .arg(c.Act)
                    .arg(c.Row)
                    .arg(c.Column)
                    .arg(c.Column > 25 ? c.OldText : c.OldValue.toString(), c.Column > 25 ? c.NewText : c.NewValue.toString());
    // Ordinary rows are recorded by their key, floating rows by their ROWNUM, here 1.
    const QStringList expected = {
        QStringLiteral("DD r%1 c1 120>").arg(row), QStringLiteral("DD r%1 c2 121>").arg(row),
        QStringLiteral("FI r1 c3 >7"), QStringLiteral("FI r1 c26 >Дебитор"),
        QStringLiteral("FU r1 c26 Дебитор>Дебитор 2")};
    QCOMPARE(seen, expected);
}

// The entry is filled from 1, so its rows hold 1, 11 and 21. The calculation changes only the
// total, from 1 to 11 + 21 = 32, and so leaves one figure record. The test names no command: CALC
// has to come from Recalculate itself.
void TestHistory::calculationRecordedAsCalculation()
{
    // A template whose first row is the sum of the two below it.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Code = QStringLiteral("T2");
    def.Rows = 3;
    def.SummaryRows = {0};
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(d.Condition(t.RepId, t.RowIds.at(0), QVariant(), QStringLiteral("E"), true,
                      {TTestElement{t.RowIds.at(1), QVariant(), 1}, TTestElement{t.RowIds.at(2), QVariant(), 1}}));
    int entry = 0;
    KV_DB(entry = d.FilledEntry(m_db->Scalar(QStringLiteral("SELECT OWNER FROM CONFIG")).toInt(), t, m_period, 1));
    // Filling the new entry was recorded too, under the same entry the filter asks for, and would
    // be counted with the calculation.
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPHISTORY")));
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    KV_DB(ReportOps::Recalculate(*db, entry));
    db->Close();
    THistoryFilter f;
    f.DataId = entry;
    QList<THistoryChange> changes;
    KV_DB(changes = History(f));
    QList<THistoryChange> figures;
    for (const THistoryChange &c : changes)
        if (c.Kind == QLatin1Char('D'))
            figures << c;
    QCOMPARE(figures.size(), 1);
    QCOMPARE(figures.first().Row, t.RowIds.at(0));
    QCOMPARE(figures.first().OldValue.toDouble(), 1.0);
    QCOMPARE(figures.first().NewValue.toDouble(), 11.0 + 21.0);
    QCOMPARE(figures.first().Command, QStringLiteral("CALC"));
}

// Two rounds through the work table. The first changes the copy to 999 and throws it away; the
// second saves an unchanged copy back into the entry. Neither may leave a figure record.
void TestHistory::workTableAndReadingRecordNothing()
{
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    KV_DB(ReportOps::EntryToWorkTable(*db, m_entry));
    KV_DB(db->ExecSQLDirect(QStringLiteral("UPDATE REPBUFFER SET COL1 = 999 WHERE DATAID = ?"), {m_entry}));
    // The changed copy must go before the entry is loaded again, or 999 could reach the stored
    // figures with the save below.
    KV_DB(ReportOps::EraseWorkRows(*db, m_entry));
    // A save that writes the same figures back changes no figure.
    KV_DB(ReportOps::EntryToWorkTable(*db, m_entry));
    KV_DB(db->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {m_entry}));
    KV_DB(ReportOps::EraseWorkRows(*db, m_entry));
    KV_DB(db->ExecSQLDirect(QStringLiteral("SELECT COUNT(*) FROM V_REPDATA")));
    db->Close();
    QList<THistoryChange> changes;
    KV_DB(changes = History());
    // Records of kind S, the entry's state, are allowed; every other kind fails the test.
    for (const THistoryChange &c : changes)
        QVERIFY2(c.Kind == QLatin1Char('S'), qPrintable(QStringLiteral("a figure recorded: row %1").arg(c.Row)));
}

// One cell of the work table goes from 101 to 42 while the save covers the whole entry: only that
// cell may be recorded. The INPUT command comes from SaveFromWorkTable, as the test names none.
void TestHistory::saveRecordedAsInput()
{
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    KV_DB(ReportOps::EntryToWorkTable(*db, m_entry));
    KV_DB(db->ExecSQLDirect(QStringLiteral("UPDATE REPBUFFER SET COL2 = 42 WHERE DATAID = ? AND \"ROW\" = ?"),
                            {m_entry, m_t.RowIds.at(0)}));
    KV_DB(ReportOps::SaveFromWorkTable(*db, m_entry));
    db->Close();
    QList<THistoryChange> changes;
    KV_DB(changes = History());
    QList<THistoryChange> figures;
    for (const THistoryChange &c : changes)
        if (c.Kind == QLatin1Char('D'))
            figures << c;
    QCOMPARE(figures.size(), 1);
    QCOMPARE(figures.first().Column, 2);
    QCOMPARE(figures.first().NewValue.toDouble(), 42.0);
    QCOMPARE(figures.first().Command, QStringLiteral("INPUT"));
}

// Takes four snapshots with writes between them, then asks for the figures as of each moment once
// all the writes are done. The first moment therefore needs every change undone and the last needs
// none. The writes cover a value set to NULL, a deleted row, and the same row inserted again with
// only one of its columns.
void TestHistory::asOfEqualsWhatWasStored()
{
    QList<ChangeHistory::TEntryFigures> stored;
    QList<QDateTime> moments;
    auto snapshot = [&] {
        fb::Transaction tr(m_db->Attachment());
        stored << ChangeHistory::CurrentFigures(tr, m_entry);
        // The moment is taken from the database's clock, in the same transaction that read the
        // figures.
        fb::Statement now(tr, QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
        now.execute();
        now.fetch();
        moments << now.value(0).toDateTime();
        now.close();
        tr.commit();
        // Puts the next write at a later time than this moment. With equal timestamps it would be
        // unclear whether the change belongs before or after it.
        QThread::msleep(20);
    };
    KV_DB(snapshot());
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 1, COL2 = NULL WHERE DATAID = ? AND \"ROW\" = ?"),
                     {m_entry, m_t.RowIds.at(0)}));
    KV_DB(snapshot());
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?"), {m_entry, m_t.RowIds.at(1)}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 2 WHERE DATAID = ? AND \"ROW\" = ?"), {m_entry, m_t.RowIds.at(0)}));
    KV_DB(snapshot());
    KV_DB(m_db->Exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL2) VALUES (?, ?, 5)"), {m_entry, m_t.RowIds.at(1)}));
    KV_DB(snapshot());
    // One element per row, not per cell: the entry has three rows and six figures.
    QCOMPARE(stored.first().size(), 3);
    // If the first write had changed nothing, the comparisons below would prove little.
    QVERIFY(stored.at(0) != stored.at(1));
    for (int i = 0; i < stored.size(); ++i) {
        fb::Transaction tr(m_db->Attachment());
        ChangeHistory::TEntryFigures asOf;
        KV_DB(asOf = ChangeHistory::FiguresAsOf(tr, m_entry, moments.at(i)));
        tr.commit();
        QVERIFY2(asOf == stored.at(i), qPrintable(QStringLiteral("moment %1").arg(i)));
    }
}

// Column 1 is overwritten in all three rows and the state is set to 1 after the moment. The
// restore must bring back the original figures, leave the state at U, and record all of this under
// RESTORE.
void TestHistory::restoreIsANewRecordedChange()
{
    QDateTime before;
    ChangeHistory::TEntryFigures original;
    KV_DB({
        fb::Transaction tr(m_db->Attachment());
        original = ChangeHistory::CurrentFigures(tr, m_entry);
        tr.commit();
    });
    // The pauses on both sides keep the moment clearly after the set-up and before the changes.
    QThread::msleep(20);
    KV_DB(before = m_db->Scalar(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE")).toDateTime());
    QThread::msleep(20);
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = -1 WHERE DATAID = ?"), {m_entry}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {m_entry}));
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    int changed = 0;
    KV_DB(changed = ChangeHistory::RestoreAsOf(*db, m_entry, before));
    db->Close();
    // The returned count covers the three cells only, although the restore changes the state as
    // well.
    QCOMPARE(changed, 3);
    KV_DB({
        fb::Transaction tr(m_db->Attachment());
        QVERIFY(ChangeHistory::CurrentFigures(tr, m_entry) == original);
        tr.commit();
    });
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), {m_entry}).toString(),
             QStringLiteral("U"));
    // No entry is set here, so History() limits the filter to the entry of init().
    THistoryFilter f;
    f.Command = QStringLiteral("RESTORE");
    QList<THistoryChange> restored;
    KV_DB(restored = History(f));
    QCOMPARE(restored.size(), 4); // three cells and the state
    // The cells are recorded before the state, and the value replaced is the -1 written above.
    QCOMPARE(restored.first().OldValue.toDouble(), -1.0);
}

void TestHistory::restoreOfFloatingRowsRefused()
{
    // The figures of an entry with free rows live in its floating rows, which the restore does
    // not put back: it says so instead of reporting the entry as already restored.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Floating = true;
    TTestTemplate t;
    int entry = 0;
    KV_DB(t = d.Template(def));
    int branch = 0;
    KV_DB(branch = m_db->Scalar(QStringLiteral("SELECT BRANCH FROM REPORTLIST WHERE DATAID = ?"), {m_entry}).toInt());
    KV_DB(entry = d.Entry(branch, t.RepId, m_period));
    KV_DB(m_db->Exec(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME, COL1) VALUES (?, 1, 'Дебитор', 7)"),
                     {entry}));
    QThread::msleep(20);
    QDateTime before;
    KV_DB(before = m_db->Scalar(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE")).toDateTime());
    QThread::msleep(20);
    // A change after the moment gives the restore something to put back, so a refusal cannot be
    // mistaken for an entry that needs nothing.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPFLOATROWDATA SET COL1 = 8 WHERE DATAID = ?"), {entry}));
    std::unique_ptr<TDatabase> db;
    KV_DB(db = Program());
    QVERIFY_THROWS_EXCEPTION(std::exception, ChangeHistory::RestoreAsOf(*db, entry, before));
    // A refused restore must not leave a transaction open on the caller's connection.
    QVERIFY(!db->InTransaction());
    db->Close();
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COL1 FROM REPFLOATROWDATA WHERE DATAID = ?"), {entry}).toDouble(), 8.0);
}

// The UPDATE leaves three records, one per row. Only that of row 0 is moved 400 days back, so a
// purge at 365 days removes one and keeps two.
void TestHistory::purgeAndRetention()
{
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 3 WHERE DATAID = ?"), {m_entry}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPHISTORY SET CHANGED = DATEADD(-400 DAY TO CHANGED) WHERE \"ROW\" = ?"),
                     {m_t.RowIds.at(0)}));
    // Begun after the writes above were committed, so it sees them, and committed before History()
    // reads with a transaction of its own.
    fb::Transaction tr(m_db->Attachment());
    int removed = 0;
    KV_DB(removed = ChangeHistory::Purge(tr, QDateTime::currentDateTime().addDays(-365)));
    KV_DB(ChangeHistory::SetRetentionDays(tr, 90));
    int days = 0;
    KV_DB(days = ChangeHistory::RetentionDays(tr));
    tr.commit();
    QCOMPARE(removed, 1);
    QCOMPARE(days, 90);
    QCOMPARE(History().size(), 2);
}

// A user with a right on branch A only is compared with the administrator. Reading is tried by
// entry, by period, straight from the table and for a deleted entry; then the same user gets the
// dictionaries right and tries to change the retention and to purge.
void TestHistory::rightsOnHistory()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    // User rights are tested with real logins, so without a server the test is skipped, not
    // failed.
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    TTestDatabase db(TTestDatabase::SchemaOnly, server, password);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int head = 0, a = 0, b = 0, period = 0;
    KV_DB(head = d.Owner(QStringLiteral("Головная")));
    KV_DB(a = d.Company(QStringLiteral("Филиал А"), head));
    KV_DB(b = d.Company(QStringLiteral("Филиал Б"), head));
    KV_DB(period = d.Month(2026, 1));
    TTemplateDef def;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int entryA = 0, entryB = 0;
    // Both entries share template and month, so only the organisation tells them apart.
    KV_DB(entryA = d.FilledEntry(a, t, period, 1));
    KV_DB(entryB = d.FilledEntry(b, t, period, 2));
    // Server users outlive the test database, so KVH_A may remain from an earlier run; CREATE OR
    // ALTER accepts that and sets the password again.
    KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER USER KVH_A PASSWORD '%1' USING PLUGIN Srp").arg(QLatin1String(kPassword))));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES ('KVH_A')")));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES ('KVH_A', ?, '0', 1)"),
                  {a}));
    std::shared_ptr<fb::Attachment> att;
    KV_DB(att = db.ConnectAs(QStringLiteral("KVH_A"), QLatin1String(kPassword)));
    fb::Transaction tr(att);
    THistoryFilter own;
    own.DataId = entryA;
    QList<THistoryChange> seen;
    KV_DB(seen = ChangeHistory::Read(tr, own));
    QVERIFY(!seen.isEmpty());
    THistoryFilter other;
    other.DataId = entryB;
    // Asking for a single entry of another organisation must raise an error; an empty list would
    // look like an entry without changes.
    QVERIFY_THROWS_EXCEPTION(std::exception, ChangeHistory::Read(tr, other));
    tr.rollback();
    // Asked by period, the history is filtered instead of refused: records of entry B are left out
    // and no error is raised.
    fb::Transaction tr2(att);
    THistoryFilter all;
    all.Period = period;
    KV_DB(seen = ChangeHistory::Read(tr2, all));
    for (const THistoryChange &c : seen)
        QCOMPARE(c.DataId, entryA);
    // The history table itself is not open to users.
    QVERIFY_THROWS_EXCEPTION(std::exception, [&] {
        fb::Statement st(tr2, QStringLiteral("SELECT COUNT(*) FROM REPHISTORY"));
        st.execute();
    }());
    tr2.rollback();
    // An entry deleted keeps its history, but no longer says whose it was: a bound user does
    // not read it, whatever organisation it belonged to.
    KV_DB(db.Exec(QStringLiteral("DELETE FROM REPORTLIST WHERE DATAID = ?"), {entryB}));
    // A new transaction, begun after the deletion was committed, so that the deletion is certain
    // to be visible to it.
    fb::Transaction tr3(att);
    QVERIFY_THROWS_EXCEPTION(std::exception, ChangeHistory::Read(tr3, other));
    tr3.rollback();
    {
        // The administrator still reads it, the deletion of the figures included.
        fb::Transaction admin(db.Attachment());
        KV_DB(seen = ChangeHistory::Read(admin, other));
        admin.commit();
        // At least one record must be a figure (kind D) that was deleted (act D).
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const THistoryChange &c) {
            return c.Kind == QLatin1Char('D') && c.Act == QLatin1Char('D');
        }));
    }
    att->detach();

    // How long the history is kept is the administrator's: the dictionaries right, which lets
    // a user change the rest of the settings, does not shorten it.
    KV_DB(db.Exec(QStringLiteral("UPDATE R_USERS SET DICT = '1' WHERE USERNAME = 'KVH_A'")));
    KV_DB(att = db.ConnectAs(QStringLiteral("KVH_A"), QLatin1String(kPassword)));
    {
        fb::Transaction dict(att);
        QVERIFY_THROWS_EXCEPTION(std::exception, ChangeHistory::SetRetentionDays(dict, 1));
        dict.rollback();
    }
    {
        // Nor does it purge it; the refusal says why in the program's words.
        fb::Transaction dict(att);
        // Caught by hand because the text matters, not just the exception. If Purge did not throw,
        // the string would stay empty and the check below would fail.
        QString refusal;
        try {
            // A limit of tomorrow would take in every record, so the count checked further down
            // shows that the refusal removed nothing.
            ChangeHistory::Purge(dict, QDateTime::currentDateTime().addDays(1));
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        }
        dict.rollback();
        QVERIFY2(refusal.contains(QStringLiteral("только администратор")), qPrintable(refusal));
    }
    QVERIFY(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPHISTORY")).toInt() > 0);
    // The counterpart to the refusals: the same user may update CONFIG, so it is the retention
    // setting that is guarded and not the whole table.
    KV_DB({
        fb::Transaction dict(att);
        fb::Statement st(dict, QStringLiteral("UPDATE CONFIG SET OWNER = OWNER"));
        st.execute();
        dict.commit();
    });
    att->detach();
    KV_DB({
        fb::Transaction admin(db.Attachment());
        ChangeHistory::SetRetentionDays(admin, 400);
        admin.commit();
    });
    // 400 shows that the administrator's value was stored.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT HISTORYDAYS FROM CONFIG")).toInt(), 400);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
