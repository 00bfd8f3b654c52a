// The Firebird client: attach, types in both directions, errors as chains, lock timeouts.

#include "components/db/FbClient.h"
#include "components/db/FbService.h"

#include <ibase.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

class TestFbClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roundTrip_data();
    void roundTrip();
    void nullParameters();
    void cyrillicSurvivesWin1251();
    void executeProcedureOutput();
    void insertReturning();
    void serverErrorChain();
    void lockTimeoutGivesError();
    void rollbackOnDestruction();
    void createFailsOnExistingFile();
    void lockFolderIsTheUsersOwn();
    void serviceOutputEndsOnlyWhenTheServiceHas_data();
    void serviceOutputEndsOnlyWhenTheServiceHas();

private:
    // Declared before m_att and therefore destroyed after it, so the folder outlives this
    // reference to the attachment.
    QTemporaryDir m_dir;
    // Kept after the set-up because the lock test connects to the same file again and another test
    // tries to create it a second time.
    fb::ConnectParams m_params;
    std::shared_ptr<fb::Attachment> m_att;
};

void TestFbClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_params.database = m_dir.filePath(QStringLiteral("client.fdb"));
    // The character columns below name no character set and so take WIN1251 from this default; the
    // Cyrillic tests rest on that.
    m_att = fb::Attachment::create(m_params, QStringLiteral("DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL"));
    QVERIFY(m_att->isConnected());
    m_att->executeImmediate(QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, B BIGINT, D DOUBLE PRECISION,"
        " N NUMERIC(15,2), C CHAR(3), V VARCHAR(20), DT DATE, TS TIMESTAMP, M BLOB SUB_TYPE TEXT,"
        " F BOOLEAN)"));
    m_att->executeImmediate(QStringLiteral("CREATE GENERATOR GEN_K"));
    m_att->executeImmediate(QStringLiteral(
        "CREATE TABLE K (KID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))"));
    // The trigger overwrites KID on every insert, whatever the statement supplied. insertReturning
    // depends on this.
    m_att->executeImmediate(QStringLiteral(
        "CREATE TRIGGER K_BI FOR K BEFORE INSERT AS BEGIN NEW.KID = GEN_ID(GEN_K, 1); END"));
    m_att->executeImmediate(QStringLiteral(
        "CREATE PROCEDURE TWICE (X INTEGER, NAME VARCHAR(20)) RETURNS (Y INTEGER, MSG VARCHAR(40))"
        " AS BEGIN Y = X * 2; MSG = 'Итого: ' || NAME; END"));
}

void TestFbClient::cleanupTestCase()
{
    // m_att is still null if the set-up stopped before create returned.
    if (m_att && m_att->isConnected())
        m_att->dropDatabase();
}

void TestFbClient::roundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("smallint") << "S" << QVariant(-12) << QVariant(-12);
    // 9000000000 does not fit in 32 bits, so a narrowing anywhere on the way would show.
    QTest::newRow("bigint") << "B" << QVariant(qint64(9000000000LL)) << QVariant(qint64(9000000000LL));
    // 1234.5625 and the 10.25 below are exact in binary, so they can be compared for equality
    // after the trip.
    QTest::newRow("double") << "D" << QVariant(1234.5625) << QVariant(1234.5625);
    QTest::newRow("numeric from double") << "N" << QVariant(10.25) << QVariant(10.25);
    // Value and expectation are separate columns because the type read back follows the database
    // column, not the parameter: text goes in, a number comes out.
    QTest::newRow("numeric from text") << "N" << QVariant(QStringLiteral("7.5")) << QVariant(7.5);
    // CHAR(3) holds the text padded with a blank to three characters; the client has to strip it
    // again.
    QTest::newRow("char padding is dropped") << "C" << QVariant(QStringLiteral("ab")) << QVariant(QStringLiteral("ab"));
    QTest::newRow("varchar") << "V" << QVariant(QStringLiteral("Отчет")) << QVariant(QStringLiteral("Отчет"));
    QTest::newRow("date") << "DT" << QVariant(QDate(2026, 3, 31)) << QVariant(QDate(2026, 3, 31));
    QTest::newRow("timestamp") << "TS" << QVariant(QDateTime(QDate(2026, 1, 2), QTime(13, 45, 7)))
                               << QVariant(QDateTime(QDate(2026, 1, 2), QTime(13, 45, 7)));
    QTest::newRow("text blob") << "M" << QVariant(QStringLiteral("Рекомендации\nвторая строка"))
                               << QVariant(QStringLiteral("Рекомендации\nвторая строка"));
    QTest::newRow("boolean") << "F" << QVariant(true) << QVariant(true);
    QTest::newRow("integer text to int") << "S" << QVariant(QStringLiteral("42")) << QVariant(42);
}

void TestFbClient::roundTrip()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    fb::Transaction tr(m_att);
    // Clears T inside this transaction so that ID 1 cannot clash and the select sees one row; the
    // rollback at the end undoes the delete together with the insert.
    fb::Statement del(tr, QStringLiteral("DELETE FROM T"));
    del.execute();
    // A column name cannot be a parameter, so it is put into the text; the names come from the
    // table of rows above.
    fb::Statement ins(tr, QStringLiteral("INSERT INTO T (ID, %1) VALUES (?, ?)").arg(column));
    ins.setParam(0, 1);
    ins.setParam(1, value);
    ins.execute();
    QCOMPARE(ins.rowsAffected(), 1);
    fb::Statement sel(tr, QStringLiteral("SELECT %1 FROM T WHERE ID = ?").arg(column));
    sel.setParam(0, 1);
    sel.execute();
    QVERIFY(sel.fetch());
    QCOMPARE(sel.value(0), expected);
    QVERIFY(!sel.fetch());
    tr.rollback();
}

void TestFbClient::nullParameters()
{
    fb::Transaction tr(m_att);
    fb::Statement ins(tr, QStringLiteral("INSERT INTO T (ID, V, D, DT) VALUES (?, ?, ?, ?)"));
    // Only the first of four parameters is set. The other three must reach the server as NULL.
    ins.setParam(0, 5);
    ins.execute();
    fb::Statement sel(tr, QStringLiteral("SELECT V, D, DT FROM T WHERE ID = 5"));
    sel.execute();
    QVERIFY(sel.fetch());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sel.isNull(i));
        // A null column reads as an invalid QVariant, which keeps it apart from an empty string or
        // a zero.
        QVERIFY(!sel.value(i).isValid());
    }
    tr.rollback();
}

void TestFbClient::cyrillicSurvivesWin1251()
{
    // The database stores WIN1251; text outside it is refused, not silently mangled.
    fb::Transaction tr(m_att);
    fb::Statement ins(tr, QStringLiteral("INSERT INTO T (ID, V) VALUES (7, ?)"));
    ins.setParam(0, QStringLiteral("ЁЖЩ ёжщ №"));
    ins.execute();
    // Using the text in the condition as well checks the conversion of a parameter that is
    // compared, not only of one that is stored.
    fb::Statement sel(tr, QStringLiteral("SELECT V FROM T WHERE ID = 7 AND V = ?"));
    sel.setParam(0, QStringLiteral("ЁЖЩ ёжщ №"));
    sel.execute();
    QVERIFY(sel.fetch());
    QCOMPARE(sel.value(sel.columnIndex(QStringLiteral("v"))).toString(), QStringLiteral("ЁЖЩ ёжщ №"));
    tr.rollback();
}

void TestFbClient::executeProcedureOutput()
{
    fb::Transaction tr(m_att);
    fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE TWICE(?, ?)"));
    QCOMPARE(st.kind(), fb::Statement::Kind::ExecProcedure);
    st.setParam(0, 21);
    st.setParam(1, QStringLiteral("филиал"));
    st.execute();
    // Output values are read straight after execute, without a fetch. The lookup by name ignores
    // case, as "msg" on the next line shows.
    QCOMPARE(st.value(st.columnIndex(QStringLiteral("Y"))).toInt(), 42);
    QCOMPARE(st.value(st.columnIndex(QStringLiteral("msg"))).toString(), QStringLiteral("Итого: филиал"));
    tr.commit();
}

void TestFbClient::insertReturning()
{
    fb::Transaction tr(m_att);
    // The literal 1 is replaced by the trigger, so RETURNING must deliver the generated key.
    fb::Statement st(tr, QStringLiteral("INSERT INTO K (KID, NAME) VALUES (1, ?) RETURNING KID"));
    st.setParam(0, QStringLiteral("a"));
    st.execute();
    const int first = st.value(0).toInt();
    st.setParam(0, QStringLiteral("b"));
    st.execute();
    // Only the distance between the keys is checked, because a rollback does not set a Firebird
    // generator back and absolute values would depend on earlier runs of the trigger.
    QCOMPARE(st.value(0).toInt(), first + 1);
    tr.rollback();
}

void TestFbClient::serverErrorChain()
{
    fb::Transaction tr(m_att);
    fb::Statement ins(tr, QStringLiteral("INSERT INTO T (ID) VALUES (?)"));
    ins.setParam(0, 100);
    ins.execute();
    try {
        // Runs again with the parameter still at 100, so the second insert hits the primary key.
        ins.execute();
        QFAIL("a duplicate key was accepted");
    } catch (const EDBEngineError &e) {
        QVERIFY(e.ErrorCount() >= 2);
        QCOMPARE(e.ClassName(), QStringLiteral("EDBEngineError"));
        // The first entry of the chain names the violated constraint; the key value is looked for
        // in the joined message. -803 is Firebird's SQL code for a duplicate key.
        QVERIFY2(e.Errors().first().Message.contains(QStringLiteral("PRIMARY or UNIQUE KEY")),
                 qPrintable(e.Message()));
        QCOMPARE(e.Errors().first().SqlCode, -803);
        QVERIFY(e.Errors().first().NativeError != 0);
        QVERIFY(e.Message().contains(QStringLiteral("Problematic key value")));
    }
    try {
        // Preparing happens in the constructor, so the unknown column is reported without any call
        // to execute.
        fb::Statement bad(tr, QStringLiteral("SELECT NOSUCH FROM T"));
        QFAIL("a bad statement was prepared");
    } catch (const EDBEngineError &e) {
        QVERIFY(e.Message().contains(QStringLiteral("NOSUCH")));
    }
}

void TestFbClient::lockTimeoutGivesError()
{
    {
        fb::Transaction setup(m_att);
        fb::Statement ins(setup, QStringLiteral("INSERT INTO T (ID, V) VALUES (200, 'x')"));
        ins.execute();
        // Must be committed, or the second attachment would not see the row and its update would
        // find nothing to wait for.
        setup.commit();
    }
    auto other = fb::Attachment::connect(m_params);
    fb::Transaction holder(m_att);
    fb::Statement upd(holder, QStringLiteral("UPDATE T SET V = 'y' WHERE ID = 200"));
    upd.execute();

    // The update has to give up by itself: holder is rolled back by this same thread after the
    // catch, so a wait without limit would never end.
    fb::Transaction waiter(other, fb::TransactionOptions{ fb::Isolation::ReadCommitted, false, 1 });
    fb::Statement upd2(waiter, QStringLiteral("UPDATE T SET V = 'z' WHERE ID = 200"));
    QElapsedTimer timer;
    timer.start();
    try {
        upd2.execute();
        QFAIL("a row held by another transaction was updated");
    } catch (const EDBEngineError &e) {
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY2(e.Message().contains(QStringLiteral("lock")), qPrintable(e.Message()));
    }
    holder.rollback();
}

void TestFbClient::rollbackOnDestruction()
{
    {
        fb::Transaction tr(m_att);
        fb::Statement ins(tr, QStringLiteral("INSERT INTO T (ID) VALUES (300)"));
        // The block ends with neither commit nor rollback, leaving the destructor to undo the
        // insert.
        ins.execute();
    }
    fb::Transaction tr(m_att);
    fb::Statement sel(tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 300"));
    sel.execute();
    QVERIFY(sel.fetch());
    QCOMPARE(sel.value(0).toLongLong(), 0);
}

void TestFbClient::createFailsOnExistingFile()
{
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, fb::Attachment::create(m_params, QString()));
    QVERIFY(m_att->isConnected());
}

QTEST_GUILESS_MAIN(TestFbClient)
void TestFbClient::lockFolderIsTheUsersOwn()
{
    // The embedded engine's lock folder under a shared temporary folder: made for the user
    // alone, tightened when the user's own, refused when someone else made it first.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString dir
        = QDir(base.path()).filePath(QStringLiteral("kestrum-fb-lock-%1").arg(getuid()));
    auto mode = [&] {
        struct stat info
        {
        };
        return stat(QFile::encodeName(dir).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QCOMPARE(fb::embeddedLockFolder(base.path()), dir);
    QCOMPARE(mode(), 0700);
    QVERIFY(chmod(QFile::encodeName(dir).constData(), 0777) == 0);
    QCOMPARE(fb::embeddedLockFolder(base.path()), dir);
    QCOMPARE(mode(), 0700);
    if (getuid() != 0)
        QSKIP("only root can give the folder to another user here");
    QVERIFY(chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
    try {
        fb::embeddedLockFolder(base.path());
        QFAIL("a lock folder of another user was taken");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(dir)
                && e.Message().contains(QStringLiteral("другому пользователю")),
            qPrintable(e.Message()));
    }
}

namespace {

// A reply of the service manager: each text an isc_info_svc_line item (an empty text is an
// empty line), each number a bare tag, then isc_info_end.
QByteArray Reply(const QVariantList &items)
{
    QByteArray reply;
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::Int) {
            reply.append(char(item.toInt()));
            continue;
        }
        const QByteArray text = item.toString().toUtf8();
        reply.append(char(isc_info_svc_line));
        reply.append(char(text.size() & 0xff));
        reply.append(char(text.size() >> 8));
        reply.append(text);
    }
    reply.append(char(isc_info_end));
    reply.append(64, char(0));
    return reply;
}

} // namespace

void TestFbClient::serviceOutputEndsOnlyWhenTheServiceHas_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("ended");
    const QString none;
    QTest::newRow("a line") << Reply({QStringLiteral("gbak:writing tables")}) << QStringList{"gbak:writing tables"} << false;
    QTest::newRow("an empty line: the end") << Reply({none}) << QStringList() << true;
    // A busy machine: the engine has no line ready yet while the service still works.
    QTest::newRow("empty, not ready") << Reply({none, int(isc_info_data_not_ready)}) << QStringList() << false;
    QTest::newRow("empty, timed out") << Reply({none, int(isc_info_svc_timeout)}) << QStringList() << false;
    QTest::newRow("a line cut by the buffer")
        << Reply({QStringLiteral("gbak:restoring"), int(isc_info_truncated)}) << QStringList{"gbak:restoring"} << false;
    QTest::newRow("cyrillic line") << Reply({QStringLiteral("таблица ОТЧЕТ")}) << QStringList{"таблица ОТЧЕТ"} << false;
}

void TestFbClient::serviceOutputEndsOnlyWhenTheServiceHas()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, lines);
    QFETCH(bool, ended);
    const fb::ServiceOutput output
        = fb::readServiceOutput(reinterpret_cast<const unsigned char *>(reply.constData()), size_t(reply.size()));
    QCOMPARE(output.Lines, lines);
    QCOMPARE(output.Ended, ended);
}

#include "tst_fbclient.moc"
