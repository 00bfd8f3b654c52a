// "kvconsole users" run as a process against the private test server (KV_TEST_SERVER): adding
// a login, giving and taking rights, listing them, dropping the login; and its refusals.

#include "ConsoleProcess.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = TConsoleResult;

// The login is spelled in capitals because that is how the server and the list give it back:
// addGrantRevokeDrop adds it as kvc_branch and then looks for KVC_BRANCH. The clean-up at both
// ends of the run drops this same name.
const QString kLogin = QStringLiteral("KVC_BRANCH");
// The apostrophe is deliberate. It would end an SQL string literal early if the console pasted the
// password in without quoting it, so each later connection with this password also checks the
// quoting.
const QString kNewPassword = QStringLiteral("Kv-new-7'x");

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one server database and
// one login. Each server test must therefore leave the user list empty: reservedLoginsRefused, for
// example, expects the list to say that no users are set. Tests drive the console as a separate
// process, then connect directly as the login to see what the server really allows.
class TestKvConsoleUsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void usageErrors_data();
    void usageErrors();
    void embeddedDatabaseRefused();
    void addGrantRevokeDrop();
    void reservedLoginsRefused_data();
    void reservedLoginsRefused();
    void ordinaryUserIsToldInRussian();
    void closePeriodsRight();

private:
    // Entries in env replace the default environment of the same name, so a test can act with
    // another password than the administrator's.
    Result Run(const QStringList &args, const QMap<QString, QString> &env = {});
    // Puts the common start of an administrator's command before the action, so tests spell out
    // only what differs. Commands run as another user, or on another alias, must build their own
    // list.
    QStringList Users(const QStringList &rest) const
    {
        return QStringList{QStringLiteral("users"), QStringLiteral("-alias"), QStringLiteral("Srv"),
                           QStringLiteral("-user"), QStringLiteral("SYSDBA")}
               + rest;
    }
    // COMPID -> level, and the setup flag, as the server gives them to `login`.
    QMap<int, int> Levels(const QString &login, const QString &password, int *setup = nullptr) const;
    // Whether the server lets `login` close and reopen periods: what RP_MYRIGHTS says, and what
    // SETPERIODCLOSED does when the login closes the first period and opens it again.
    QPair<int, bool> ClosingAllowed(const QString &login, const QString &password) const;

    QString m_program;
    // An empty m_server means that no test server is configured; the tests that need one then skip
    // themselves.
    QString m_server, m_password;
    QString m_database;
    // The directory and what it holds are removed when this pointer is destroyed, so it has to
    // live as long as the whole test object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Failing a check here makes Qt Test skip the test functions, so none of them runs against a
// half-prepared database. The program path and the directory are set before the early return,
// because embeddedDatabaseRefused runs without a server and needs both.
void TestKvConsoleUsers::initTestCase()
{
    m_program = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvconsole");
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program + " is not built"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    m_password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (m_server.isEmpty())
        return;
    // The server process creates server.fdb itself, usually under another system account, while a
    // temporary directory starts out open to its owner alone. Without these permissions the create
    // command below could not place the file.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther
                                             | QFileDevice::ExeOther);
    // Firebird's host:path form sends the connection through the server; a bare path, as in
    // embeddedDatabaseRefused, does not.
    m_database = m_server + QLatin1Char(':') + m_dir->filePath(QStringLiteral("server.fdb"));
    // The alias Srv is the one Users() names, and the demo data supplies the organisations and
    // periods that the later tests count on.
    const Result r = Run({QStringLiteral("create"), m_database, QStringLiteral("--demo"), QStringLiteral("--alias"),
                          QStringLiteral("Srv")});
    QVERIFY2(r.Code == 0, qPrintable(r.Out + r.Err));
    // A login left over from an earlier run that stopped half-way.
    Run(Users({QStringLiteral("drop"), kLogin, QStringLiteral("--open"), QStringLiteral("--login")}));
}

void TestKvConsoleUsers::cleanupTestCase()
{
    // Logins belong to the server, not to the database, so removing the temporary directory would
    // not take this one away. The result is not checked, since the login is normally gone by now.
    if (!m_server.isEmpty())
        Run(Users({QStringLiteral("drop"), kLogin, QStringLiteral("--open"), QStringLiteral("--login")}));
}

Result TestKvConsoleUsers::Run(const QStringList &args, const QMap<QString, QString> &env)
{
    // These are the defaults for a run as SYSDBA with no new password offered. The loop below
    // overwrites them key by key, so passing ISC_PASSWORD in env switches the identity used.
    QMap<QString, QString> all{{QStringLiteral("ISC_PASSWORD"), m_password}, {QStringLiteral("KV_NEW_PASSWORD"), QString()}};
    for (auto it = env.constBegin(); it != env.constEnd(); ++it)
        all.insert(it.key(), it.value());
    return RunProgram(m_program, args, m_dir->filePath(QStringLiteral("aliases.conf")), all, false);
}

// Connects as the login itself, so the answer is what the server grants and not what the console
// prints. A refused connection comes out as an exception, which addGrantRevokeDrop uses to tell
// that a login is gone.
QMap<int, int> TestKvConsoleUsers::Levels(const QString &login, const QString &password, int *setup) const
{
    fb::ConnectParams params;
    params.database = m_database;
    params.user = login;
    params.password = password;
    auto att = fb::Attachment::connect(params);
    QMap<int, int> levels;
    {
        // The inner block ends the statement and the transaction before the attachment they depend
        // on is detached.
        fb::Transaction tr(att);
        fb::Statement st(tr, QStringLiteral("SELECT COMPID, RIGHTLEVEL, SETUP FROM RP_MYRIGHTS"));
        st.execute();
        while (st.fetch()) {
            levels.insert(st.value(0).toInt(), st.value(1).toInt());
            // The flag is read from each row and the last one stays. With no rows the caller's
            // value is left alone, which is why callers start from -1: a later comparison with 0
            // or 1 then fails instead of passing by accident.
            if (setup)
                *setup = st.value(2).toInt();
        }
        st.close();
        tr.commit();
    }
    att->detach();
    return levels;
}

// Asks in two ways, so that the right shown to the user and the right enforced by the procedure
// must agree: {1, true} means allowed by both, {0, false} refused by both. A mixed pair matches
// neither expectation.
QPair<int, bool> TestKvConsoleUsers::ClosingAllowed(const QString &login, const QString &password) const
{
    fb::ConnectParams params;
    params.database = m_database;
    params.user = login;
    params.password = password;
    auto att = fb::Attachment::connect(params);
    // Stays -1 if the view returns no row, which equals neither the allowed nor the refused
    // answer.
    int said = -1;
    int period = 0;
    bool done = true;
    {
        fb::Transaction tr(att);
        fb::Statement st(tr, QStringLiteral("SELECT FIRST 1 CLOSEPERIODS, (SELECT MIN(PERID) FROM PERIOD) FROM RP_MYRIGHTS"));
        st.execute();
        if (st.fetch()) {
            said = st.value(0).toInt();
            period = st.value(1).toInt();
        }
        st.close();
        tr.commit();
    }
    try {
        // Closing comes first and reopening second, each in its own committed transaction, so an
        // allowed login leaves the period open for the next call. A refused login fails on the
        // first step.
        for (int closed : {1, 0}) {
            fb::Transaction tr(att);
            fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, ?)"));
            st.setParam(0, period);
            st.setParam(1, closed);
            st.execute();
            tr.commit();
        }
    } catch (const EDBEngineError &e) {
        // The engine reports a failure as a chain of messages, and the procedure's own text need
        // not be the first of them, so they are joined before searching.
        QString chain;
        for (const TDBError &error : e.Errors())
            chain += error.Message + QLatin1Char('\n');
        // Only the refusal for lacking the right counts as "not allowed". Another error, such as a
        // missing procedure, is thrown on and fails the test instead of passing for a refusal.
        if (!chain.contains(QStringLiteral("Нет права закрывать и открывать периоды")))
            throw;
        done = false;
    }
    att->detach();
    return {said, done};
}

// This is a macro and not a function because QVERIFY2 returns from the function it stands in: a
// failure must leave the test slot itself and be reported at the calling line. The output and
// error texts go into one arg() call, so a "%3" inside the output is not taken for a placeholder.
#define RUN_OK(result)                                                                      \
    do {                                                                                    \
        const Result kvRun = (result);                                                      \
        QVERIFY2(kvRun.Code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3")              \
                                                 .arg(kvRun.Code)                           \
                                                 .arg(kvRun.Out, kvRun.Err)));              \
    } while (false)

// newPassword tells whether KV_NEW_PASSWORD is set for the row. It is true where the row must fail
// for another reason: with "-pass x" or the name "x;DROP", a missing password would otherwise hide
// the fault being tested.
void TestKvConsoleUsers::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("newPassword");
    const QStringList base = {"users", "-alias", "Srv", "-user", "SYSDBA"};
    QTest::newRow("no alias") << QStringList{"users", "-user", "SYSDBA", "list"} << false;
    QTest::newRow("no administrator") << QStringList{"users", "-alias", "Srv", "list"} << false;
    QTest::newRow("no action") << base << false;
    QTest::newRow("unknown action") << base + QStringList{"rename", "X"} << false;
    // Here the missing password is the fault itself, so the variable stays unset.
    QTest::newRow("add without a password") << base + QStringList{"add", "KVC_X"} << false;
    QTest::newRow("password on the command line") << base + QStringList{"add", "KVC_X", "-pass", "x"} << true;
    QTest::newRow("login that is no name") << base + QStringList{"add", "x;DROP"} << true;
    QTest::newRow("grant without what") << base + QStringList{"grant", "KVC_X"} << false;
    QTest::newRow("grant without a level") << base + QStringList{"grant", "KVC_X", "--branch", "2"} << false;
    QTest::newRow("grant with an unknown level") << base + QStringList{"grant", "KVC_X", "--branch", "2", "--level", "all"} << false;
    QTest::newRow("branch that is no number") << base + QStringList{"grant", "KVC_X", "--branch", "A", "--level", "read"} << false;
    QTest::newRow("list with a login") << base + QStringList{"list", "KVC_X"} << false;
    QTest::newRow("drop with a level") << base + QStringList{"drop", "KVC_X", "--level", "read"} << false;
}

void TestKvConsoleUsers::usageErrors()
{
    // The server is needed even for plain usage errors, because the closing check lists the users
    // in the real database.
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QStringList, args);
    QFETCH(bool, newPassword);
    QMap<QString, QString> env;
    if (newPassword)
        env.insert(QStringLiteral("KV_NEW_PASSWORD"), kNewPassword);
    const Result r = Run(args, env);
    // Code 2 stands for a wrong command line; a well-formed command that is refused gives 1, as
    // the other tests expect.
    QCOMPARE(r.Code, 2);
    QVERIFY2(r.Err.startsWith(QStringLiteral("Ошибка: ")), qPrintable(r.Err));
    // Nothing was created.
    QVERIFY(Run(Users({QStringLiteral("list")})).Out.indexOf(QStringLiteral("KVC_X")) < 0);
}

// Needs no server, so this is the one test that does its work when KV_TEST_SERVER is unset.
void TestKvConsoleUsers::embeddedDatabaseRefused()
{
    const QString file = m_dir->filePath(QStringLiteral("local.fdb"));
    RUN_OK(Run({QStringLiteral("create"), file, QStringLiteral("--alias"), QStringLiteral("Local")}));
    const Result r = Run({QStringLiteral("users"), QStringLiteral("-alias"), QStringLiteral("Local"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("add"), QStringLiteral("KVC_X")},
                         // The embedded engine checks no password, but the console asks for one.
                         {{QStringLiteral("KV_NEW_PASSWORD"), kNewPassword},
                          {QStringLiteral("ISC_PASSWORD"), QStringLiteral("embedded")}});
    // The command line is correct and a new password is supplied, so the refusal must come from
    // the kind of database: hence 1 and not 2.
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("только на сервере")), qPrintable(r.Err));
}

// One long scenario in which each step starts from the rights the previous one left, so steps
// cannot be moved or removed alone. Levels come back as 0 for none, 1 for read, 2 for enter and 3
// for approve.
void TestKvConsoleUsers::addGrantRevokeDrop()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // Demo organisations: 1 the owner; 2 a branch with 5 and 6 below it; 3, 4 (7 below 4).
    const Result added = Run(Users({QStringLiteral("add"), QStringLiteral("kvc_branch")}),
                             {{QStringLiteral("KV_NEW_PASSWORD"), kNewPassword}});
    RUN_OK(added);
    QVERIFY(!added.Out.contains(kNewPassword));
    QVERIFY(!QFile(m_dir->filePath(QStringLiteral("aliases.conf"))).open(QIODevice::ReadOnly)
            || !QFile(m_dir->filePath(QStringLiteral("aliases.conf"))).readAll().contains(kNewPassword.toUtf8()));
    // The view gives a row for each of the seven organisations even when the login has no rights,
    // so "nothing granted" is seven zeros and not an empty map.
    const QMap<int, int> none = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
    int setup = -1;
    QMap<int, int> levels;
    // An exception from Levels is turned into a test failure with its text, since this is the
    // first proof that the new login can connect at all.
    try {
        levels = Levels(kLogin, kNewPassword, &setup);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(levels, none);
    QCOMPARE(setup, 0);

    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--branch"), QStringLiteral("2"),
                      QStringLiteral("--subtree"), QStringLiteral("--level"), QStringLiteral("enter")})));
    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--branch"), QStringLiteral("4"),
                      QStringLiteral("--level"), QStringLiteral("read")})));
    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--setup")})));
    // Branch 2 was given with --subtree, so 5 and 6 below it also get 2. Branch 4 was given
    // without it, so 4 gets 1 while 7 below it stays at 0. The --setup grant changes the flag and
    // no level.
    QCOMPARE(Levels(kLogin, kNewPassword, &setup), (QMap<int, int>{{1, 0}, {2, 2}, {3, 0}, {4, 1}, {5, 2}, {6, 2}, {7, 0}}));
    QCOMPARE(setup, 1);

    const Result list = Run(Users({QStringLiteral("list")}));
    RUN_OK(list);
    const QStringList lines = list.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The four lines are the heading, SYSDBA, and one line for each of the login's two grants.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Пользователь")), qPrintable(list.Out));
    // SYSDBA, who made the database and owns it, is never restricted.
    QCOMPARE(lines.at(1).simplified(),
             QStringLiteral("SYSDBA да да да - (администратор: все организации, без ограничений) - все"));
    // The login's lines are found by organisation name, so the test does not depend on their
    // order; simplified() removes the column padding. The first yes/no column is the setup right,
    // and the one after the organisation tells whether the grant covers the subtree.
    const QString line2 = lines.filter(QStringLiteral("Уралмаш-Сервис")).value(0).simplified();
    QCOMPARE(line2, QStringLiteral("KVC_BRANCH да нет нет 2 Уралмаш-Сервис да ввод"));
    const QString line4 = lines.filter(QStringLiteral("Пермская")).value(0).simplified();
    QCOMPARE(line4, QStringLiteral("KVC_BRANCH да нет нет 4 Пермская торговая компания нет чтение"));

    // Adding a listed login again keeps its rights and says so; --reset takes them away.
    const Result again = Run(Users({QStringLiteral("add"), kLogin}), {{QStringLiteral("KV_NEW_PASSWORD"), kNewPassword}});
    RUN_OK(again);
    QVERIFY2(again.Out.contains(QStringLiteral("сохраняет свои права")), qPrintable(again.Out));
    QCOMPARE(Levels(kLogin, kNewPassword).value(2), 2);

    // Giving again replaces the level.
    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--branch"), QStringLiteral("4"),
                      QStringLiteral("--level"), QStringLiteral("approve")})));
    QCOMPARE(Levels(kLogin, kNewPassword).value(4), 3);

    RUN_OK(Run(Users({QStringLiteral("revoke"), kLogin, QStringLiteral("--branch"), QStringLiteral("2")})));
    // Revoking branch 2 takes back the whole grant, so 5 and 6 fall to 0 with it although
    // --subtree is not repeated. The grant on 4 and the setup flag are separate and stay.
    QCOMPARE(Levels(kLogin, kNewPassword, &setup), (QMap<int, int>{{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 0}, {6, 0}, {7, 0}}));
    QCOMPARE(setup, 1);
    // The grant is already gone, and revoking what is not there is an error with code 1, not a
    // silent success.
    QCOMPARE(Run(Users({QStringLiteral("revoke"), kLogin, QStringLiteral("--branch"), QStringLiteral("2")})).Code, 1);
    // With no right named, revoke takes everything, the setup flag included.
    RUN_OK(Run(Users({QStringLiteral("revoke"), kLogin})));
    QCOMPARE(Levels(kLogin, kNewPassword, &setup), none);
    QCOMPARE(setup, 0);

    // Gives --reset something to take away; after the full revoke the levels would be zero anyway.
    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--branch"), QStringLiteral("3"),
                      QStringLiteral("--level"), QStringLiteral("read")})));
    // No new password is offered here, unlike the first add: the login already exists and the
    // command is expected to succeed without one.
    const Result reset = Run(Users({QStringLiteral("add"), kLogin, QStringLiteral("--reset")}));
    RUN_OK(reset);
    QVERIFY2(reset.Out.contains(QStringLiteral("отозваны")), qPrintable(reset.Out));
    QCOMPARE(Levels(kLogin, kNewPassword), none);

    // The last listed user: removing it would open everything, so it takes --open.
    const Result last = Run(Users({QStringLiteral("drop"), kLogin}));
    QCOMPARE(last.Code, 1);
    QVERIFY2(last.Err.contains(QStringLiteral("каждый, кто может войти на сервер")) && last.Err.contains(QStringLiteral("--open")),
             qPrintable(last.Err));
    // Zeros show that the refused drop changed nothing. Had the login left the list, the levels
    // would have become 3, as they do after the next step.
    QCOMPARE(Levels(kLogin, kNewPassword), none);

    // Dropping from the database leaves the login on the server (other databases may list it).
    const Result dropped = Run(Users({QStringLiteral("drop"), kLogin, QStringLiteral("--open")}));
    RUN_OK(dropped);
    QMap<int, int> open;
    try {
        open = Levels(kLogin, kNewPassword);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QStringLiteral("the login went with the database's list: ") + QString::fromUtf8(e.what())));
    }
    // With nobody listed the rights are not in force, so even a login that was never granted
    // branch 2 again gets the highest level there.
    QCOMPARE(open.value(2), 3);
    const QStringList rest = Run(Users({QStringLiteral("list")})).Out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(rest.last(), QStringLiteral("Пользователи не заданы: права не действуют, каждый пользователь может все"));
    // The login still exists on the server but is no longer listed in the database, so there is
    // nobody to grant to.
    QCOMPARE(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--setup")})).Code, 1);

    // Removes the server login even though the database no longer lists it, and needs no --open
    // because the list is already empty.
    RUN_OK(Run(Users({QStringLiteral("drop"), kLogin, QStringLiteral("--login")})));
    bool refused = false;
    try {
        Levels(kLogin, kNewPassword);
    } catch (const std::exception &) {
        refused = true;
    }
    QVERIFY2(refused, "the dropped login still attaches");
}

// The reason column holds a piece of the expected Russian message, so each group of names must be
// refused for its own cause: a reserved word, a name the server keeps, the name for all users, or
// the database's administrator. The lower-case "user" checks that case does not matter.
void TestKvConsoleUsers::reservedLoginsRefused_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("reason");
    QTest::newRow("SET") << QStringLiteral("SET") << QStringLiteral("служебное слово");
    QTest::newRow("user") << QStringLiteral("user") << QStringLiteral("служебное слово");
    QTest::newRow("NULL") << QStringLiteral("NULL") << QStringLiteral("служебное слово");
    QTest::newRow("RDB$ADMIN") << QStringLiteral("RDB$ADMIN") << QStringLiteral("самому серверу");
    QTest::newRow("PUBLIC") << QStringLiteral("PUBLIC") << QStringLiteral("всех пользователей");
    QTest::newRow("SYSDBA") << QStringLiteral("SYSDBA") << QStringLiteral("администратор этой базы данных");
}

void TestKvConsoleUsers::reservedLoginsRefused()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QString, login);
    QFETCH(QString, reason);
    const Result r = Run(Users({QStringLiteral("add"), login}), {{QStringLiteral("KV_NEW_PASSWORD"), kNewPassword}});
    QVERIFY2(r.Code != 0, qPrintable(r.Out));
    QVERIFY2(r.Err.contains(reason), qPrintable(r.Err));
    // "Token unknown" is Firebird's own syntax error. Seeing it would mean that the name had
    // reached the server inside a statement instead of being refused with an explanation.
    QVERIFY2(!r.Err.contains(QStringLiteral("Token unknown")), qPrintable(r.Err));
    const Result list = Run(Users({QStringLiteral("list")}));
    QVERIFY2(!list.Out.contains(QStringLiteral("Пользователь ") + login.toUpper()), qPrintable(list.Out));
    // Holds only because addGrantRevokeDrop has emptied the list before this test.
    QVERIFY(list.Out.contains(QStringLiteral("Пользователи не заданы")));
}

void TestKvConsoleUsers::ordinaryUserIsToldInRussian()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // Being listed without rights is the point: with an empty list the rights would not be in
    // force and nothing would be refused.
    RUN_OK(Run(Users({QStringLiteral("add"), kLogin}), {{QStringLiteral("KV_NEW_PASSWORD"), kNewPassword}}));
    // Users() always names SYSDBA, so the clerk's commands need their own beginning, together with
    // the clerk's password in ISC_PASSWORD.
    const QStringList asClerk = {QStringLiteral("users"), QStringLiteral("-alias"), QStringLiteral("Srv"),
                                 QStringLiteral("-user"), kLogin};
    for (const QStringList &rest : {QStringList{QStringLiteral("list")},
                                    QStringList{QStringLiteral("grant"), kLogin, QStringLiteral("--dict")}}) {
        const Result r = Run(asClerk + rest, {{QStringLiteral("ISC_PASSWORD"), kNewPassword}});
        QCOMPARE(r.Code, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("не может вести пользователей и их права")), qPrintable(r.Err));
        // The engine's English text must not show through beside the Russian explanation.
        QVERIFY2(!r.Err.contains(QStringLiteral("no permission")), qPrintable(r.Err));
    }
    // Past the users command, plain SQL on the rights is refused in Russian too.
    const QString script = m_dir->filePath(QStringLiteral("selfgrant.sql"));
    {
        // The block closes the file, and so writes it out, before the other process reads it.
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The login tries to give itself the setup right, going around the checks of the users
        // command.
        f.write("UPDATE R_USERS SET SETUP = '1';\n");
    }
    const Result sql = Run({QStringLiteral("r"), script, QStringLiteral("-alias"), QStringLiteral("Srv"),
                            QStringLiteral("-user"), kLogin},
                           {{QStringLiteral("ISC_PASSWORD"), kNewPassword}});
    QVERIFY(sql.Code != 0);
    QVERIFY2(sql.Err.contains(QStringLiteral("Пользователей и их права ведет только администратор")), qPrintable(sql.Err));
    // An error message alone does not prove that nothing was written, so the flag is read back
    // from the server.
    int setup = -1;
    Levels(kLogin, kNewPassword, &setup);
    QCOMPARE(setup, 0);
    RUN_OK(Run(Users({QStringLiteral("drop"), kLogin, QStringLiteral("--open"), QStringLiteral("--login")})));
}

void TestKvConsoleUsers::closePeriodsRight()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // Given, taken back by name, taken with every right, and taken by adding the user again
    // with --reset: each time the server itself is asked whether the user may close a period.
    RUN_OK(Run(Users({QStringLiteral("add"), kLogin, QStringLiteral("--reset")}),
               {{QStringLiteral("KV_NEW_PASSWORD"), kNewPassword}}));
    // The first value is what the view says, the second what the procedure did; see
    // ClosingAllowed.
    const QPair<int, bool> refused{0, false};
    const QPair<int, bool> allowed{1, true};
    QCOMPARE(ClosingAllowed(kLogin, kNewPassword), refused);

    const Result given = Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--close-periods")}));
    RUN_OK(given);
    QVERIFY2(given.Out.contains(QStringLiteral("право закрывать и открывать периоды")), qPrintable(given.Out));
    QCOMPARE(ClosingAllowed(kLogin, kNewPassword), allowed);
    const QStringList lines = Run(Users({QStringLiteral("list")})).Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The third yes/no column is the right to close periods. It belongs to the user and not to an
    // organisation, so the login is listed with no organisations and dashes in the columns that
    // describe a grant.
    QCOMPARE(lines.filter(kLogin).value(0).simplified(),
             QStringLiteral("KVC_BRANCH нет нет да - (нет организаций) - -"));

    RUN_OK(Run(Users({QStringLiteral("revoke"), kLogin, QStringLiteral("--close-periods")})));
    QCOMPARE(ClosingAllowed(kLogin, kNewPassword), refused);

    // A second right is given alongside, so that the revoke below has to clear more than one
    // without naming either.
    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--close-periods"), QStringLiteral("--dict")})));
    RUN_OK(Run(Users({QStringLiteral("revoke"), kLogin})));
    QCOMPARE(ClosingAllowed(kLogin, kNewPassword), refused);

    RUN_OK(Run(Users({QStringLiteral("grant"), kLogin, QStringLiteral("--close-periods")})));
    RUN_OK(Run(Users({QStringLiteral("add"), kLogin, QStringLiteral("--reset")})));
    QCOMPARE(ClosingAllowed(kLogin, kNewPassword), refused);

    // The list action takes no rights, so this is a usage error with code 2.
    QCOMPARE(Run(Users({QStringLiteral("list"), QStringLiteral("--close-periods")})).Code, 2);
    RUN_OK(Run(Users({QStringLiteral("drop"), kLogin, QStringLiteral("--open"), QStringLiteral("--login")})));
}

// The guiless main creates a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestKvConsoleUsers)
#include "tst_kvconsole_users.moc"
