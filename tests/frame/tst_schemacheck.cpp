// The schema check after every connect: a database of an earlier version is upgraded when an
// administrator agrees, refused with what to do otherwise; a newer one is refused untouched.

#include "TestDatabase.h"

#include "components/Errors.h"
#include "components/MessageService.h"
#include "components/db/Database.h"
#include "components/db/FbService.h"
#include "frame/DBVersion.h"
#include "model/DbUpgrade.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Opens databases of an older and a newer schema through TDatabase, with VeskAfterConnect as the
// handler, and looks at what was asked, what was refused and what is left in the file. The
// answerer from init() plays the administrator and records each message. The helpers Figures() and
// State() use attachments of their own and close them, so they can look at the file before and
// after TDatabase has it open.
class TestSchemaCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void olderDatabase_data();
    void olderDatabase();
    void newerDatabaseRefusedWithoutQuestion();

private:
    QTemporaryDir m_dir;
    // Requests in the order they appeared; an empty list proves that nothing was shown.
    QList<TMessageRequest> m_asked;
    // Given to questions only. olderDatabase() sets it for each row before opening.
    QMessageBox::StandardButton m_answer = QMessageBox::No;
    QString RestoreOld();
    static fb::ConnectParams Params(const QString &path)
    {
        fb::ConnectParams p;
        p.database = path;
        p.user = QStringLiteral("SYSDBA");
        p.password = QStringLiteral("masterkey");
        return p;
    }
    // Gives the file by its path, without an alias. The handler must be in place before Open(),
    // which runs the check.
    static void Bind(TDatabase &db, const QString &path)
    {
        db.SetParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=SYSDBA"),
                      QStringLiteral("PASSWORD=masterkey")});
        db.AfterConnect = VeskAfterConnect;
    }
    // Counts the rows of REPDATA, to compare the data before and after. The statement is closed
    // before the commit and the attachment last.
    static int Figures(const QString &path)
    {
        auto att = fb::Attachment::connect(Params(path));
        fb::Transaction tr(att);
        fb::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM REPDATA"));
        st.execute();
        st.fetch();
        const int n = st.value(0).toInt();
        st.close();
        tr.commit();
        att->detach();
        return n;
    }
    static TSchemaState::Kind State(const QString &path)
    {
        auto att = fb::Attachment::connect(Params(path));
        const TSchemaState::Kind k = TDbUpgrade().Inspect(att).State;
        att->detach();
        return k;
    }
};

void TestSchemaCheck::init()
{
    m_asked.clear();
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_asked.append(r);
        // Plain notices get OK, so the notice after an upgrade does not receive the Yes meant for
        // the question.
        return r.Icon == QMessageBox::Question ? m_answer : QMessageBox::Ok;
    });
}

void TestSchemaCheck::cleanup()
{
    TMessageService::SetAnswerer({});
}

QString TestSchemaCheck::RestoreOld()
{
    // Static, so the rows get old1.fdb and old2.fdb. Each starts from an unchanged old database,
    // and a backup made in one row does not match the file pattern of the other.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("old%1.fdb").arg(++n));
    fb::restoreDatabase(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/tests/db/fixtures/v3-126e77a.fbk"),
                        Params(path), false);
    return path;
}

void TestSchemaCheck::olderDatabase_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("administrator agrees") << true;
    QTest::newRow("administrator declines") << false;
}

void TestSchemaCheck::olderDatabase()
{
    QFETCH(bool, agree);
    if (qEnvironmentVariable("KV_SOURCE_DIR").isEmpty())
        QSKIP("KV_SOURCE_DIR is not set: the fixtures are read from the checkout");
    QString path;
    KV_DB(path = RestoreOld());
    // Taken before Open(), as that call may upgrade the file.
    const int figures = Figures(path);
    m_answer = agree ? QMessageBox::Yes : QMessageBox::No;
    TDatabase db;
    Bind(db, path);
    QString error;
    try {
        db.Open();
    } catch (const EAnyError &e) {
        error = e.Message();
    }
    QVERIFY(!m_asked.isEmpty());
    QCOMPARE(m_asked.first().Icon, QMessageBox::Question);
    QVERIFY2(m_asked.first().Text.contains(QStringLiteral("Обновить ее сейчас?")), qPrintable(m_asked.first().Text));
    if (agree) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(db.Connected());
        QCOMPARE(m_asked.size(), 2); // the question, then where the backup is
        QVERIFY(m_asked.last().Text.contains(QStringLiteral("обновлена")));
        db.Close();
        KV_DB(QCOMPARE(State(path), TSchemaState::Current));
        // The backup lies beside the database and carries its name, for example
        // old1.fdb.before-upgrade-*.fbk. Just one is expected.
        QCOMPARE(QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".before-upgrade-*.fbk")}).size(), 1);
    } else {
        QVERIFY2(error.contains(QStringLiteral("не обновлена")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("kvconsole upgrade")));
        QVERIFY(!db.Connected());
        KV_DB(QCOMPARE(State(path), TSchemaState::Older));
        // The pattern is wider than above: after a refusal no backup of any name may be left.
        QCOMPARE(QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*.fbk")}), QStringList());
    }
    // Holds for both answers: neither an upgrade nor a refusal may add or lose figures.
    QCOMPARE(Figures(path), figures);
}

void TestSchemaCheck::newerDatabaseRefusedWithoutQuestion()
{
    TTestDatabase made;
    QVERIFY2(made.IsValid(), qPrintable(made.ErrorText()));
    // A script number beyond those the program knows marks the database as newer; the rest of the
    // schema is left as created.
    KV_DB(made.Exec(QStringLiteral("INSERT INTO R_SCRIPT (FILENUM, FILENAME) VALUES (497, '497_future.sql')")));
    made.Attachment()->detach();
    TDatabase db;
    Bind(db, made.Path());
    QString error;
    try {
        db.Open();
    } catch (const EAnyError &e) {
        error = e.Message();
    }
    QVERIFY2(error.contains(QStringLiteral("более новой версией программы")), qPrintable(error));
    // The refusal arrives only as the exception, with no message box of any kind.
    QVERIFY(m_asked.isEmpty());
    QVERIFY(!db.Connected());
}

QTEST_MAIN(TestSchemaCheck)
#include "tst_schemacheck.moc"
