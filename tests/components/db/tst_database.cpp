// The database connection: aliases, transactions, direct statements, stored procedures and
// queries with parameters, the credential test, and a row held by another connection.

#include "DbFixture.h"

#include "components/db/AliasFile.h"
#include "components/db/DBUtils.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"

#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>

// Runs the database layer against a real test database and an alias file in a temporary directory,
// and checks the results through separate scalar reads. Qt Test runs the slots in declaration
// order, with the fixture reset before each one, so a test may commit changes without upsetting
// the next. Alias entries are not part of that reset: they stay in the shared file from one test
// to the next unless a test removes or overwrites them. Failures are expected as exceptions, and
// most such checks then look at the state left behind, such as a closed connection, an ended
// transaction or a data set still in edit.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises these three names: the first runs once before the tests, init before each
    // test, and the last once after all of them.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Has to stay the first test that touches aliases, because it expects an empty list before it
    // registers anything.
    void aliasFileKeepsOrderAndReplaces();
    void aliasFileKeepsEveryConcurrentRegistration();
    void connectThroughAlias();
    void aliasOfAnotherDriverRefused_data();
    void aliasOfAnotherDriverRefused();
    void credentialTest();
    void transactions();
    void execSqlDirect();
    void execProcInTransaction();
    void execProcInTransactionRollsBack();
    void execProcJoinsOpenTransaction();
    void storedProcParameters();
    void selectableProcedure();
    void queryParameters();
    void liveAndReadOnlyQueries();
    void translateNamedParams_data();
    void translateNamedParams();
    void rowHeldByAnotherConnection();

private:
    // Holds the test database and the connection, m_fx.db, that most tests share. A test that
    // leaves a transaction open on it would affect whatever uses the connection next.
    DbFixture m_fx;
    // Home of the alias file. The directory is deleted with this object, so registered aliases do
    // not outlive the run.
    QTemporaryDir m_aliasDir;
};

void TestDatabase::initTestCase()
{
    QVERIFY(m_aliasDir.isValid());
    // Set before anything reads or writes aliases, so that registrations land in the temporary
    // directory and not in the real alias file of the user running the tests.
    qputenv("KV_ALIAS_FILE", m_aliasDir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    QVERIFY(m_fx.create());
}

void TestDatabase::init()
{
    // Tests depend on the starting rows: transactions() commits CODE 'T2' to row 10, yet
    // rowHeldByAnotherConnection() later expects 'A1' there.
    m_fx.reset();
}

void TestDatabase::cleanupTestCase()
{
    m_fx.drop();
}

void TestDatabase::aliasFileKeepsOrderAndReplaces()
{
    QCOMPARE(UserAliasFilePath(), m_aliasDir.filePath(QStringLiteral("aliases.conf")));
    QVERIFY(AliasNames().isEmpty());
    // The empty driver is allowed here, since registering fills it in. The three names are
    // deliberately out of alphabetical order, so a sorted list would fail the comparison below.
    RegisterAlias({QStringLiteral("Zeta"), QString(), QStringLiteral("/data/z.fdb"), QStringLiteral("SYSDBA")});
    RegisterAlias({QStringLiteral("Alpha"), QStringLiteral("INTRBASE"), QStringLiteral("srv:/data/a.fdb"), QStringLiteral("dbadmin")});
    RegisterAlias({QStringLiteral("Кестрым"), QStringLiteral("INTRBASE"), QStringLiteral("/data/k.fdb"), QString()});
    QCOMPARE(AliasNames(), QStringList({"Zeta", "Alpha", "Кестрым"}));
    // Names match without regard to case, so "zeta" takes the slot of "Zeta" and the new spelling
    // is kept. The count stays at three.
    RegisterAlias({QStringLiteral("zeta"), QStringLiteral("INTRBASE"), QStringLiteral("/data/z2.fdb"), QStringLiteral("U")});
    QCOMPARE(AliasNames(), QStringList({"zeta", "Alpha", "Кестрым"})); // replaced in place
    TAliasInfo info;
    QVERIFY(FindAlias(QStringLiteral("ALPHA"), &info));
    QCOMPARE(info.ServerName, QStringLiteral("srv:/data/a.fdb"));
    QCOMPARE(info.UserName, QStringLiteral("dbadmin"));
    QCOMPARE(info.Driver, QStringLiteral("INTRBASE"));
    QVERIFY(RemoveAlias(QStringLiteral("Alpha")));
    // Removing a name that is no longer there reports false and does not throw.
    QVERIFY(!RemoveAlias(QStringLiteral("Alpha")));
    QCOMPARE(AliasNames(), QStringList({"zeta", "Кестрым"}));
    // Entries are stored as a [name] header followed by KEY=value lines. A "]" in a name would end
    // the header early, and a line break in a value could start a new section, so both are refused
    // and the file keeps its two aliases.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, RegisterAlias({QStringLiteral("bad]name"), QString(), QStringLiteral("/x"), QString()}));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, RegisterAlias({QStringLiteral("x"), QString(), QStringLiteral("/x\n[y]"), QString()}));
    QCOMPARE(AliasNames(), QStringList({"zeta", "Кестрым"}));
}

void TestDatabase::aliasFileKeepsEveryConcurrentRegistration()
{
    // Several registrations at once (as several console runs do) each read the file, add one
    // alias and write it back: none may be lost, and the file is its owner's alone.
    const QString path = UserAliasFilePath();
    // Starts from no file, so the final count is exactly what the threads wrote: 8 writers with 6
    // aliases each make 48.
    QFile::remove(path);
    constexpr int Writers = 8;
    constexpr int EachWrites = 6;
    std::atomic<int> failures { 0 };
    QList<QThread *> threads;
    for (int w = 0; w < Writers; ++w) {
        // The writer number is captured by value because the loop variable changes before the
        // threads run. The counter is captured by reference, which holds because every thread is
        // waited for before it goes out of scope.
        threads << QThread::create([w, &failures] {
            for (int i = 0; i < EachWrites; ++i) {
                try {
                    RegisterAlias({ QStringLiteral("W%1_%2").arg(w).arg(i), QString(),
                        QStringLiteral("/data/%1_%2.fdb").arg(w).arg(i),
                        QStringLiteral("SYSDBA") });
                } catch (...) {
                    // An exception leaving a thread function would end the whole program, so
                    // failures are counted here and checked on the main thread.
                    ++failures;
                }
            }
        });
    }
    // Threads are started in a loop of their own, after all have been created, so that their
    // writes overlap as much as possible.
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    QCOMPARE(failures.load(), 0);
    const QStringList names = AliasNames();
    // A lost update would show as fewer than 48 names. The loop below then looks for each name, so
    // a duplicate cannot make up for a missing one.
    QCOMPARE(names.size(), Writers * EachWrites);
    for (int w = 0; w < Writers; ++w)
        for (int i = 0; i < EachWrites; ++i)
            QVERIFY2(names.contains(QStringLiteral("W%1_%2").arg(w).arg(i)),
                qPrintable(names.join(u',')));
    // Masks out read and write for the owner. Whatever bit is left, such as group or other access
    // or execute, makes the comparison fail.
    QCOMPARE(QFile::permissions(path)
            & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
        QFile::Permissions());
    QFile::remove(path);
}

void TestDatabase::connectThroughAlias()
{
    RegisterAlias({QStringLiteral("LayerTest"), QStringLiteral("INTRBASE"), m_fx.path(), QStringLiteral("SYSDBA")});
    TDatabase db(QStringLiteral("Vesk"));
    // Differs in case from the registered "LayerTest". The alias supplies driver, server and user,
    // while the password is given as a parameter on the connection.
    db.SetAliasName(QStringLiteral("layertest"));
    db.SetParamValue(QStringLiteral("PASSWORD"), QStringLiteral("x"));
    int connects = 0;
    // The handler runs inside Open(), when the connection already counts as connected.
    db.AfterConnect = [&](TDatabase *d) {
        ++connects;
        QVERIFY(d->Connected());
    };
    db.Open();
    QCOMPARE(connects, 1);
    QCOMPARE(db.DriverName(), QStringLiteral("INTRBASE"));
    QCOMPARE(db.ServerName(), m_fx.path());
    // The alias cannot be changed while the connection is open. Close() has to come first.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.SetAliasName(QStringLiteral("Other")));
    db.Close();
    QVERIFY(!db.Connected());
    TDatabase missing;
    missing.SetAliasName(QStringLiteral("NoSuchAlias"));
    try {
        missing.Open();
        QFAIL("an unknown alias connected");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Псевдоним 'NoSuchAlias' не найден."));
    }
    // A failing after-connect handler leaves the database closed.
    db.AfterConnect = [](TDatabase *) { throw EDatabaseError(QStringLiteral("версия не подходит")); };
    // Reuses the closed db with a handler that throws. The exception must reach the caller of
    // Open(), and the connection made just before it must not stay behind.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.Open());
    QVERIFY(!db.Connected());
}

void TestDatabase::aliasOfAnotherDriverRefused_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("opens");
    QTest::newRow("ODBC") << QStringLiteral("ODBC") << false;
    QTest::newRow("local tables") << QStringLiteral("STANDARD") << false;
    // The spaces and lower case check that the driver name is trimmed and compared without regard
    // to case.
    QTest::newRow("Firebird in other case") << QStringLiteral(" intrbase ") << true;
}

void TestDatabase::aliasOfAnotherDriverRefused()
{
    QFETCH(QString, driver);
    QFETCH(bool, opens);
    // Written by hand: registering fills in an empty driver.
    QFile file(UserAliasFilePath());
    // Truncating drops the aliases left by earlier tests, so "Other" is the only entry in the
    // file.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[Other]\nDRIVER=%1\nSERVER NAME=%2\n").arg(driver, m_fx.path()).toUtf8());
    file.close();
    TDatabase db(QStringLiteral("Vesk"));
    db.SetAliasName(QStringLiteral("Other"));
    // The hand-written entry has no user name, so both user and password come from connection
    // parameters.
    db.SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    db.SetParamValue(QStringLiteral("PASSWORD"), QStringLiteral("x"));
    if (opens) {
        db.Open();
        // The name is reported trimmed but in the letter case of the file: " intrbase " becomes
        // "intrbase", not "INTRBASE".
        QCOMPARE(db.DriverName(), QStringLiteral("intrbase"));
        db.Close();
        return;
    }
    try {
        db.Open();
        QFAIL("an alias of another driver was opened");
    } catch (const EDatabaseError &e) {
        // The message has to name the refused driver, for example "драйвера ODBC", so that a user
        // can tell why the alias does not open.
        QVERIFY2(e.Message().contains(QStringLiteral("драйвера %1").arg(driver)), qPrintable(e.Message()));
    }
    QVERIFY(!db.Connected());
}

void TestDatabase::credentialTest()
{
    RegisterAlias({QStringLiteral("CredTest"), QStringLiteral("INTRBASE"), m_fx.path(), QString()});
    // Success is simply returning. A failed attempt is reported by an exception, as the alias
    // "Gone" shows below.
    TDatabase::TestCredentials(QStringLiteral("CredTest"), QStringLiteral("SYSDBA"), QStringLiteral("any"));
    QVERIFY(m_fx.db->Connected()); // the current connection is untouched
    // Points to a database file that does not exist, so the error comes from the engine and not
    // from the alias lookup.
    RegisterAlias({QStringLiteral("Gone"), QStringLiteral("INTRBASE"), m_aliasDir.filePath(QStringLiteral("none.fdb")), QString()});
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, TDatabase::TestCredentials(QStringLiteral("Gone"), QStringLiteral("SYSDBA"), QString()));
}

void TestDatabase::transactions()
{
    TDatabase &db = *m_fx.db;
    QVERIFY(!db.InTransaction());
    db.StartTransaction();
    QVERIFY(db.InTransaction());
    // Transactions do not nest. The refused second start leaves the first one usable, as the
    // statements and the rollback below rely on it.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, db.StartTransaction());
    db.ExecSQLDirect("UPDATE MASTER SET CODE = 'T1' WHERE ID = 10");
    // A table opened inside the transaction sees its uncommitted change.
    TTable t(QStringLiteral("Master"));
    t.SetDatabase(&db);
    t.SetTableName("MASTER");
    // Ordering by ID puts row 10 first, so the field can be read right after Open() without
    // moving.
    t.SetIndexFieldNames("ID");
    t.Open();
    QCOMPARE(t.FieldByName("CODE")->AsString(), QStringLiteral("T1"));
    db.Rollback();
    QVERIFY(!db.InTransaction());
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("A1"));
    db.StartTransaction();
    // A direct statement joins the open transaction: 'T1' vanished with the rollback, while 'T2'
    // survives because of the commit.
    db.ExecSQLDirect("UPDATE MASTER SET CODE = 'T2' WHERE ID = 10");
    db.Commit();
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("T2"));
    // Commit() without an open transaction is an error, not a silent no-op.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, db.Commit());
}

void TestDatabase::execSqlDirect()
{
    TDatabase &db = *m_fx.db;
    // The return value is the number of affected rows. Master 30 starts with three detail rows.
    QCOMPARE(db.ExecSQLDirect("DELETE FROM DETAIL WHERE MASTER = ?", {30}), qint64(3));
    try {
        db.ExecSQLDirect("DELETE FROM NOSUCHTABLE");
        QFAIL("a bad statement ran");
    } catch (const EDBEngineError &e) {
        // One engine failure carries a list of entries. At least two are expected, the first with
        // a nonzero code, and the combined message names the missing table.
        QVERIFY(e.ErrorCount() >= 2);
        QVERIFY(e.Errors().first().ErrorCode != 0);
        QVERIFY(e.Message().contains(QStringLiteral("NOSUCHTABLE")));
    }
    // A statement that fails outside an explicit transaction must not leave one open on the shared
    // connection.
    QVERIFY(!db.InTransaction());
}

void TestDatabase::execProcInTransaction()
{
    TStoredProc proc(QStringLiteral("BufferProc"));
    proc.SetDatabase(m_fx.db.get());
    proc.SetStoredProcName(QStringLiteral("FillBuf"));
    proc.Params().CreateParam(ftInteger, QStringLiteral("DATAID"), ptInput);
    // The parameter is created as DATAID and found as DataID, since lookup ignores case.
    proc.ParamByName(QStringLiteral("DataID"))->SetAsInteger(5);
    // With no transaction open, the helper starts its own and commits it. The two rows counted
    // below are the procedure's work.
    ExecProcInTransaction(&proc);
    QVERIFY(!m_fx.db->InTransaction());
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM BUF WHERE DATAID = 5").toInt(), 2);
    // A different procedure name empties the parameter list.
    proc.SetStoredProcName(QStringLiteral("FILLFAIL"));
    QCOMPARE(proc.Params().Count(), 0);
}

void TestDatabase::execProcInTransactionRollsBack()
{
    TStoredProc proc(QStringLiteral("BufferProc"));
    proc.SetDatabase(m_fx.db.get());
    proc.SetStoredProcName(QStringLiteral("FILLFAIL"));
    proc.Params().CreateParam(ftInteger, QStringLiteral("DATAID"), ptInput)->SetAsInteger(6);
    try {
        ExecProcInTransaction(&proc);
        QFAIL("the failing procedure succeeded");
    } catch (const EDBEngineError &e) {
        // The text raised inside the procedure has to reach the caller, as it is what the user
        // gets to see.
        QVERIFY2(e.Message().contains(QStringLiteral("Процедура отказалась")), qPrintable(e.Message()));
    }
    QVERIFY(!m_fx.db->InTransaction());
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM BUF WHERE DATAID = 6").toInt(), 0); // the insert was undone
}

void TestDatabase::execProcJoinsOpenTransaction()
{
    TDatabase &db = *m_fx.db;
    TStoredProc proc(QStringLiteral("BufferProc"));
    proc.SetDatabase(&db);
    proc.SetStoredProcName(QStringLiteral("FILLBUF"));
    proc.Params().CreateParam(ftInteger, QStringLiteral("DATAID"), ptInput)->SetAsInteger(9);
    db.StartTransaction();
    // With a transaction already open, the helper works inside it and leaves commit or rollback to
    // the caller.
    ExecProcInTransaction(&proc);
    QVERIFY(db.InTransaction()); // the caller's transaction stays open
    // A failure inside the joined transaction leaves it to its owner, with earlier work intact.
    TStoredProc fail(QStringLiteral("Fail"));
    fail.SetDatabase(&db);
    fail.SetStoredProcName(QStringLiteral("FILLFAIL"));
    fail.Params().CreateParam(ftInteger, QStringLiteral("DATAID"), ptInput)->SetAsInteger(19);
    // Only the failed call is undone: after the commit, 9 has its two rows and 19 has none.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, ExecProcInTransaction(&fail));
    QVERIFY(db.InTransaction());
    db.Commit();
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM BUF WHERE DATAID = 9").toInt(), 2);
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM BUF WHERE DATAID = 19").toInt(), 0);
    proc.ParamByName(QStringLiteral("DATAID"))->SetAsInteger(29);
    db.StartTransaction();
    ExecProcInTransaction(&proc);
    // Rolling back removes the rows for 29, which shows that the helper did not commit on its own
    // inside the joined transaction.
    db.Rollback();
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM BUF WHERE DATAID = 29").toInt(), 0);
}

void TestDatabase::storedProcParameters()
{
    TStoredProc proc(QStringLiteral("Twice"));
    proc.SetDatabase(m_fx.db.get());
    proc.SetStoredProcName(QStringLiteral("twice"));
    // Fills the parameter list from the procedure's definition in the database. No parameter is
    // created by hand here, yet four are present afterwards, with their directions set.
    proc.Prepare();
    QCOMPARE(proc.Params().Count(), 4);
    QCOMPARE(proc.ParamByName(QStringLiteral("y"))->ParamType(), ptOutput);
    proc.ParamByName(QStringLiteral("x"))->SetAsInteger(21);
    proc.ParamByName(QStringLiteral("Label"))->SetAsString(QStringLiteral("строк"));
    proc.ExecProc();
    // Output parameters are filled by ExecProc(): 21 goes in as x and 42 comes back as Y.
    QCOMPARE(proc.ParamByName(QStringLiteral("Y"))->AsInteger(), 42);
    QCOMPARE(proc.ParamByName(QStringLiteral("msg"))->AsString(), QStringLiteral("Итого: строк"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, proc.ParamByName(QStringLiteral("nosuch")));
    // Unset inputs pass NULL.
    proc.ParamByName(QStringLiteral("x"))->Clear();
    proc.ExecProc();
    QVERIFY(proc.ParamByName(QStringLiteral("Y"))->IsNull());
    TStoredProc wrong(QStringLiteral("Wrong"));
    wrong.SetDatabase(m_fx.db.get());
    wrong.SetStoredProcName(QStringLiteral("TWICE"));
    wrong.Params().CreateParam(ftInteger, QStringLiteral("Z"), ptInput);
    // A parameter created by hand under a name the procedure lacks is refused when it runs, not
    // when it is created.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, wrong.ExecProc());
    TStoredProc none(QStringLiteral("None"));
    none.SetDatabase(m_fx.db.get());
    none.SetStoredProcName(QStringLiteral("NOSUCHPROC"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, none.ExecProc());
}

void TestDatabase::selectableProcedure()
{
    TStoredProc proc(QStringLiteral("List"));
    proc.SetDatabase(m_fx.db.get());
    proc.SetStoredProcName(QStringLiteral("LISTMASTER"));
    proc.Params().CreateParam(ftInteger, QStringLiteral("MINID"), ptInput)->SetAsInteger(25);
    // Open() reads the procedure's rows as a data set, where ExecProc() would run it for its
    // output parameters. The result cannot be edited.
    proc.Open();
    QCOMPARE(proc.RecordCount(), 2);
    QCOMPARE(proc.FieldByName("NAME")->AsString(), QStringLiteral("Гамма"));
    QVERIFY(!proc.CanModify());
}

void TestDatabase::queryParameters()
{
    TQuery q(QStringLiteral("ValidPeriod"));
    q.SetDatabase(m_fx.db.get());
    // The lines are joined into one statement. The quoted ':MinId' is plain text, and :MaxId, used
    // twice, is one parameter, so the count is two.
    q.SetSQL({QStringLiteral("SELECT ID, NAME FROM MASTER "), QStringLiteral("WHERE ID >= :MinId AND NAME <> ':MinId'"),
              QStringLiteral("AND (ID <= :MaxId OR :MaxId IS NULL) ORDER BY ID")});
    QCOMPARE(q.Params().Count(), 2);
    q.ParamByName(QStringLiteral("minid"))->SetAsInteger(20);
    q.Open();
    // MaxId has no value yet and is passed as NULL, which makes the IS NULL branch true and
    // removes the upper limit.
    QCOMPARE(q.RecordCount(), 3);
    q.Close();
    q.ParamByName(QStringLiteral("MAXID"))->SetAsInteger(30);
    q.Open();
    // MinId kept its 20 through Close(), so the range is now 20 to 30 and one of the three rows
    // drops out.
    QCOMPARE(q.RecordCount(), 2);
    // A value that looks like SQL stays a value.
    q.Close();
    q.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM MASTER WHERE NAME = :Name")});
    // Pasted into the text, this value would make the condition true for every row. Bound as a
    // parameter, it is compared as a name and matches none.
    q.ParamByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x' OR '1'='1"));
    q.Open();
    QCOMPARE(q.FieldByName("N")->AsInteger(), 0);
    // Statements without rows.
    TQuery upd(QStringLiteral("Upd"));
    upd.SetDatabase(m_fx.db.get());
    upd.SetSQLText(QStringLiteral("UPDATE MASTER SET RANK = :R WHERE ID > :Id"));
    upd.ParamByName(QStringLiteral("R"))->SetAsInteger(7);
    upd.ParamByName(QStringLiteral("Id"))->SetAsInteger(15);
    upd.ExecSQL();
    QCOMPARE(upd.RowsAffected(), qint64(3));
}

void TestDatabase::liveAndReadOnlyQueries()
{
    TQuery q(QStringLiteral("RepFRData"));
    q.SetDatabase(m_fx.db.get());
    q.SetSQL({QStringLiteral("SELECT * FROM Detail WHERE Master=:Master"), QStringLiteral("ORDER BY Num")});
    q.ParamByName(QStringLiteral("Master"))->SetAsInteger(30);
    q.SetRequestLive(true);
    // The update finds its row by the key and the old values of the changed fields, so edits by
    // others to different fields do not block it.
    q.SetUpdateMode(upWhereChanged);
    q.Open();
    QVERIFY(q.CanModify());
    // Rows are ordered by Num, so the last one is DID 106, which the scalar read below checks.
    q.Last();
    q.Edit();
    q.FieldByName("AMOUNT")->SetAsFloat(70);
    q.Post();
    QCOMPARE(m_fx.scalar("SELECT AMOUNT FROM DETAIL WHERE DID = 106").toDouble(), 70.0);
    q.Insert();
    // A temporary key. Post() replaces it with the one assigned in the database and shows it in
    // the current row, hence the check for a value above 1000.
    q.FieldByName("DID")->SetAsInteger(1);
    q.FieldByName("MASTER")->SetAsInteger(30);
    q.FieldByName("NUM")->SetAsInteger(4);
    q.FieldByName("NOTE")->SetAsString(QStringLiteral("Длинный\nтекст"));
    q.Post();
    QVERIFY(q.FieldByName("DID")->AsInteger() > 1000);
    // Refresh keeps the position on the new row.
    const int did = q.FieldByName("DID")->AsInteger();
    q.Refresh();
    QCOMPARE(q.FieldByName("DID")->AsInteger(), did);
    QCOMPARE(q.FieldByName("NOTE")->AsString(), QStringLiteral("Длинный\nтекст"));
    QCOMPARE(q.RecordCount(), 4);

    TQuery ro(QStringLiteral("Period"));
    ro.SetDatabase(m_fx.db.get());
    ro.SetSQL({QStringLiteral("SELECT M.ID, D.NUM FROM MASTER M JOIN DETAIL D ON D.MASTER = M.ID")});
    // Asking for a live result is a request only: Open() still succeeds, and CanModify() tells
    // whether it was granted.
    ro.SetRequestLive(true);
    ro.Open();
    QVERIFY(!ro.CanModify()); // two tables: read-only
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ro.Edit());
    TQuery uni(QStringLiteral("MaxNum"));
    uni.SetDatabase(m_fx.db.get());
    uni.SetSQL({QStringLiteral("SELECT ID FROM MASTER ORDER BY ID")});
    // Forward-only reading: Next() works, while Prior() throws instead of returning an earlier
    // row.
    uni.SetUniDirectional(true);
    uni.Open();
    uni.Next();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, uni.Prior());
}

void TestDatabase::translateNamedParams_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("translated");
    // Names are expected in order of appearance and in the spelling of the statement, one for each
    // "?" put in. Text in quotes or comments has to come through unchanged.
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "SELECT * FROM T WHERE A=:A AND B = :b_2" << "SELECT * FROM T WHERE A=? AND B = ?" << QStringList{"A", "b_2"};
    QTest::newRow("in string") << "SELECT ':x' FROM T WHERE A=:x" << "SELECT ':x' FROM T WHERE A=?" << QStringList{"x"};
    QTest::newRow("in quoted name") << "SELECT \":x\" FROM T" << "SELECT \":x\" FROM T" << QStringList{};
    QTest::newRow("in comments") << "SELECT 1 -- :a\nFROM T /* :b */ WHERE C=:c" << "SELECT 1 -- :a\nFROM T /* :b */ WHERE C=?" << QStringList{"c"};
    QTest::newRow("procedure arguments") << "SELECT * FROM ListObjects(:IsCompany,:IsMan,:IsDepart,:Group)"
                                         << "SELECT * FROM ListObjects(?,?,?,?)" << QStringList{"IsCompany", "IsMan", "IsDepart", "Group"};
}

void TestDatabase::translateNamedParams()
{
    QFETCH(QString, sql);
    QFETCH(QString, translated);
    QFETCH(QStringList, names);
    QStringList got;
    // This call also fills the name list, so it has to come before the comparison of names.
    QCOMPARE(TranslateNamedParams(sql, &got), translated);
    QCOMPARE(got, names);
}

void TestDatabase::rowHeldByAnotherConnection()
{
    // Another user holds row 10 in an open transaction.
    fb::ConnectParams p;
    p.database = m_fx.path();
    // A second, independent connection made directly through the fb layer, so its locks conflict
    // with those of m_fx.db.
    auto other = fb::Attachment::connect(p);
    fb::Transaction held(other);
    {
        // The inner scope destroys the statement before the transaction ends. The row stays held
        // by the transaction, not by the statement.
        fb::Statement st(held, QStringLiteral("UPDATE MASTER SET CODE = 'HD' WHERE ID = 10"));
        st.execute();
    }
    TTable t(QStringLiteral("Master"));
    t.SetDatabase(m_fx.db.get());
    t.SetTableName("MASTER");
    t.SetIndexFieldNames("ID");
    t.Open(); // reading is not blocked
    // The other connection's 'HD' is uncommitted, so this one still reads the last committed
    // value.
    QCOMPARE(t.FieldByName("CODE")->AsString(), QStringLiteral("A1"));
    t.Edit();
    t.FieldByName("CODE")->SetAsString("ME");
    try {
        t.Post();
        QFAIL("the post went through a row another connection holds");
    } catch (const EDBEngineError &e) {
        QVERIFY2(e.HasErrorCode(335544345) || e.HasErrorCode(335544336) || e.HasErrorCode(335544451)
                     || e.HasErrorCode(335544878),
                 qPrintable(e.Message()));
    }
    // A failed Post() keeps the data set in edit with the typed value, so the user can try again
    // without entering it anew.
    QCOMPARE(t.State(), dsEdit);
    // Has to come before the second Post(), which would otherwise meet the same held row. It also
    // discards 'HD'.
    held.rollback();
    t.Post(); // once released, the same edit goes through
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("ME"));
    other->detach();
}

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
