// kvconsole run as a process: create, info, generate and update scripts, with their errors.

#include "ConsoleProcess.h"

#include "components/db/FbClient.h"
#include "model/DbSchema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Result = TConsoleResult;

// Runs the kvconsole program as a separate process and judges it by its exit code, its output and
// the database and alias file it leaves behind. Before each test, and before each row of a
// data-driven one, a new temporary folder is made; databases, scripts and aliases.conf are placed
// there, so no test sees the files of another. Run starts the program, WriteScript prepares its
// input, and Scalar opens its own connection to read what was really stored. The tests expect exit
// code 0 for success, 1 for a well-formed command that fails, and 2 for a command line or password
// setting refused before any work.
class TestKvConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createPlainDatabase();
    void createDemoWithAlias();
    void createRefusals_data();
    void createRefusals();
    void aliasOfAnotherDatabaseKept();
    void infoOfMissingFile();
    void usageErrors_data();
    void usageErrors();
    void runScript();
    void runScriptVerbose();
    void runScriptNeedsPassword();
    void passwordOnCommandLineRefused();
    void failingScriptRolledBack();
    void scriptFailingAfterCommitSaysWhatStays();
    void infoOfForeignVersionTable_data();
    void infoOfForeignVersionTable();
    void unknownAlias();
    void generate();
    void generateAddsToExistingDatabase();
    void generateRefusals_data();
    void generateRefusals();

private:
    Result Run(const QStringList &args, const QMap<QString, QString> &env = {}, bool withPassword = true);
    // Only builds the name: neither the file nor its parent folders are created, which the
    // "missing folder" row of createRefusals relies on.
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    QString WriteScript(const QString &name, const QString &text) const;
    // Reads one value past kvconsole, so a check does not depend on what the program reports about
    // itself.
    QVariant Scalar(const QString &database, const QString &sql) const;

    QString m_program;
    // Held by pointer so that init can replace it. Dropping the old object deletes its folder with
    // everything in it, so no path may be kept from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKvConsole::initTestCase()
{
    // Without KV_BIN_DIR the path becomes "/kvconsole", and the next check fails showing that
    // path. A failure in initTestCase keeps Qt Test from running any of the tests.
    m_program = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvconsole");
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program + " is not built"));
}

void TestKvConsole::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

Result TestKvConsole::Run(const QStringList &args, const QMap<QString, QString> &env, bool withPassword)
{
    // The alias file is given a place inside the test's folder. Tests which look for aliases.conf
    // there depend on this same name.
    return RunProgram(m_program, args, Path(QStringLiteral("aliases.conf")), env, withPassword);
}

QString TestKvConsole::WriteScript(const QString &name, const QString &text) const
{
    QFile f(Path(name));
    // QVERIFY cannot be used here because it leaves the function with a plain return, which does
    // not fit a function returning a value. An empty name stands for failure.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The text is written as UTF-8, since some scripts hold Russian letters. The file is closed
    // when f goes out of scope on return, so the script is complete on disk before kvconsole is
    // started with it.
    f.write(text.toUtf8());
    return f.fileName();
}

QVariant TestKvConsole::Scalar(const QString &database, const QString &sql) const
{
    fb::ConnectParams p;
    p.database = database;
    p.user = QStringLiteral("SYSDBA");
    auto att = fb::Attachment::connect(p);
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    st.execute();
    // Only the first column of the first row is taken. With no row the result is an invalid
    // QVariant, which toInt turns into 0 and toString into an empty string; COUNT(*) queries do
    // not meet this case, as they always yield a row.
    const QVariant v = st.fetch() ? st.value(0) : QVariant();
    // Closed from the inside out: the statement, then the transaction it runs in, then the
    // connection. The value was copied out before, since the statement can't be read after
    // closing.
    st.close();
    tr.commit();
    att->detach();
    return v;
}

// A macro rather than a function, because QVERIFY2 returns only from the function it is written
// in: this way a failed run ends the test itself. The message carries the exit code and both
// output streams, as the code alone would not tell what went wrong.
#define RUN_OK(result)                                                                      \
    QVERIFY2((result).Code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3")                \
                                                .arg((result).Code)                         \
                                                .arg((result).Out, (result).Err)))

void TestKvConsole::createPlainDatabase()
{
    const QString db = Path(QStringLiteral("plain.fdb"));
    const Result r = Run({QStringLiteral("create"), db});
    RUN_OK(r);
    QVERIFY(QFile::exists(db));
    // The count can only be read if the table exists, so this shows both that the schema was
    // installed and that a plain database starts without reports.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM REPORT")).toInt(), 0);
    QVERIFY(!QFile::exists(Path(QStringLiteral("aliases.conf")))); // no alias asked for
    // What opening the database needs: an owner and the current month as working period.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT C.NAME FROM CONFIG G JOIN COMPANY C ON C.COMPID = G.OWNER")).toString(),
             QStringLiteral("Головная организация"));
    // The working period must begin on the first day of the current month: a run on 17 May expects
    // 1 May of the same year.
    const QDate today = QDate::currentDate();
    QCOMPARE(Scalar(db, QStringLiteral("SELECT P.REPDATE1 FROM MODULE M JOIN PERIOD P ON P.PERID = M.PERIOD "
                                       "WHERE M.MODID = 'R'"))
                 .toDate(),
             QDate(today.year(), today.month(), 1));
    // An owner name with Russian letters, a space and double quotes has to come through the
    // command line and into the table unchanged.
    RUN_OK(Run({QStringLiteral("create"), Path(QStringLiteral("named.fdb")), QStringLiteral("--owner"),
                QStringLiteral("ООО \"Ромашка\"")}));
    QCOMPARE(Scalar(Path(QStringLiteral("named.fdb")),
                    QStringLiteral("SELECT C.NAME FROM CONFIG G JOIN COMPANY C ON C.COMPID = G.OWNER"))
                 .toString(),
             QStringLiteral("ООО \"Ромашка\""));

    const Result info = Run({QStringLiteral("info"), db});
    RUN_OK(info);
    QVERIFY2(info.Out.contains(QStringLiteral("Тип: vesk")), qPrintable(info.Out));
    // The version is a literal here and must be changed together with the version that create
    // installs.
    QVERIFY2(info.Out.contains(QStringLiteral("Версия: 1.1.15")), qPrintable(info.Out));
    QVERIFY2(info.Out.contains(QStringLiteral("Счетчик: 0")), qPrintable(info.Out));
    // The demo script must not be listed for a plain database; createDemoWithAlias checks the
    // opposite.
    QVERIFY2(!info.Out.contains(QStringLiteral("900_demo.sql")), qPrintable(info.Out));
}

void TestKvConsole::createDemoWithAlias()
{
    const QString db = Path(QStringLiteral("demo.fdb"));
    const Result r = Run({QStringLiteral("create"), db, QStringLiteral("--demo"), QStringLiteral("--alias"),
                          QStringLiteral("Demo")});
    RUN_OK(r);
    QVERIFY(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM REPORTLIST")).toInt() > 10);
    // The default owner of a plain database must be absent, so the demo data is not simply added
    // on top of it.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE NAME = 'Головная организация'")).toInt(), 0);
    QFile aliases(Path(QStringLiteral("aliases.conf")));
    QVERIFY(aliases.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(aliases.readAll());
    QVERIFY2(text.contains(QStringLiteral("[Demo]")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("DRIVER=INTRBASE")), qPrintable(text));
    // The alias must hold the path exactly as it was given to create.
    QVERIFY2(text.contains(QStringLiteral("SERVER NAME=") + db), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("USER NAME=SYSDBA")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("masterkey")), "a password was written");

    const Result info = Run({QStringLiteral("info"), db});
    RUN_OK(info);
    QVERIFY2(info.Out.contains(QStringLiteral("900_demo.sql")), qPrintable(info.Out));

    // The same alias for the same file again (the file was removed meanwhile) is accepted.
    QVERIFY(QFile::remove(db));
    RUN_OK(Run({QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("Demo")}));
}

void TestKvConsole::createRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("existing");
    QTest::newRow("missing folder") << "no/such/folder/x.fdb" << false;
    QTest::newRow("file exists") << "taken.fdb" << true;
}

void TestKvConsole::createRefusals()
{
    QFETCH(QString, path);
    QFETCH(bool, existing);
    const QString db = Path(path);
    // The file put in the way is plain text, not a database, so any attempt to overwrite it shows
    // in the comparison at the end. The inner scope closes it, and so writes it out, before the
    // program starts.
    if (existing) {
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const Result r = Run({QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("X")});
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.startsWith(QStringLiteral("Ошибка: ")), qPrintable(r.Err));
    // An alias was asked for, but a refused create must not leave one pointing at a database it
    // did not make.
    QVERIFY(!QFile::exists(Path(QStringLiteral("aliases.conf"))));
    if (existing) {
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    } else {
        QVERIFY(!QFile::exists(db));
    }
}

void TestKvConsole::aliasOfAnotherDatabaseKept()
{
    const QString first = Path(QStringLiteral("first.fdb"));
    const QString second = Path(QStringLiteral("second.fdb"));
    RUN_OK(Run({QStringLiteral("create"), first, QStringLiteral("--alias"), QStringLiteral("Main")}));
    // "main" differs from "Main" only in case and must still count as the same alias.
    const Result r = Run({QStringLiteral("create"), second, QStringLiteral("--alias"), QStringLiteral("main")});
    QCOMPARE(r.Code, 1);
    // The message has to name the database which already owns the alias, not the one being
    // created.
    QVERIFY2(r.Err.contains(first), qPrintable(r.Err));
    QVERIFY(!QFile::exists(second));
}

void TestKvConsole::infoOfMissingFile()
{
    const Result r = Run({QStringLiteral("info"), Path(QStringLiteral("none.fdb"))});
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("none.fdb")), qPrintable(r.Err));
    // Asking about a missing database must not create it as a side effect.
    QVERIFY(!QFile::exists(Path(QStringLiteral("none.fdb"))));
}

void TestKvConsole::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"drop", "x.fdb"};
    QTest::newRow("create without path") << QStringList{"create"};
    QTest::newRow("create with two paths") << QStringList{"create", "a.fdb", "b.fdb"};
    QTest::newRow("unknown option") << QStringList{"create", "a.fdb", "--force"};
    QTest::newRow("alias without name") << QStringList{"create", "a.fdb", "--alias"};
    // The script x.sql is not created by the test, yet code 2 is expected and not 1: the options
    // are judged before the script matters.
    QTest::newRow("r without alias") << QStringList{"r", "x.sql", "-user", "SYSDBA"};
    QTest::newRow("r without user") << QStringList{"r", "x.sql", "-alias", "A"};
    QTest::newRow("info without path") << QStringList{"info"};
    QTest::newRow("demo with an owner") << QStringList{"create", "a.fdb", "--demo", "--owner", "X"};
    // An owner made of a single blank counts as empty.
    QTest::newRow("empty owner") << QStringList{"create", "a.fdb", "--owner", " "};
}

void TestKvConsole::usageErrors()
{
    QFETCH(QStringList, args);
    const Result r = Run(args);
    QCOMPARE(r.Code, 2);
    QVERIFY2(r.Err.startsWith(QStringLiteral("Ошибка: ")), qPrintable(r.Err));
    QVERIFY(!QFile::exists(Path(QStringLiteral("a.fdb"))));
}

void TestKvConsole::runScript()
{
    const QString db = Path(QStringLiteral("upd.fdb"));
    RUN_OK(Run({QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("Upd")}));
    // Semicolons stand where they must not end a statement: in a comment, in a quoted string and
    // in a procedure body, where SET TERM makes ^ the terminator. A splitter that cut at every
    // semicolon would fail on each of them. The last UPDATE follows the return to the usual
    // terminator and has no COMMIT after it.
    const QString script = WriteScript(
        QStringLiteral("upgrade.rsql"),
        QStringLiteral("SET AUTODDL ON;\n"
                       "/* a new table; */\n"
                       "CREATE TABLE EXTRA (A INTEGER, B VARCHAR(20));\n"
                       "COMMIT;\n"
                       "INSERT INTO EXTRA VALUES (1, 'один; два');\n"
                       "SET TERM ^ ;\n"
                       "CREATE PROCEDURE EXTRA_COUNT RETURNS (N INTEGER) AS BEGIN\n"
                       "  SELECT COUNT(*) FROM EXTRA INTO :N; SUSPEND;\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "UPDATE R_VERSION SET COUNTER = 3;\n"));
    // The launcher encloses the alias in double quotes.
    const Result r = Run({QStringLiteral("r"), script, QStringLiteral("-alias"), QStringLiteral("\"Upd\""),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    RUN_OK(r);
    QCOMPARE(Scalar(db, QStringLiteral("SELECT B FROM EXTRA")).toString(), QStringLiteral("один; два"));
    // The procedure counts the one row inserted earlier in the script, so 1 proves that its body
    // arrived whole and that it can be selected from.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT N FROM EXTRA_COUNT")).toInt(), 1);
    const Result info = Run({QStringLiteral("info"), db});
    // The counter is set after the script's only COMMIT. Seeing 3 from a new process shows that a
    // successful run commits the remaining work at its end.
    QVERIFY2(info.Out.contains(QStringLiteral("Счетчик: 3")), qPrintable(info.Out));
}

void TestKvConsole::runScriptVerbose()
{
    const QString db = Path(QStringLiteral("verbose.fdb"));
    RUN_OK(Run({QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("V")}));
    const QString script = WriteScript(QStringLiteral("050_extra.sql"),
                                       QStringLiteral("CREATE TABLE T1 (A INTEGER);\n\nCOMMIT;\n"
                                                      "INSERT INTO T1 VALUES (7);\n"));
    const Result r = Run({QStringLiteral("r"), script, QStringLiteral("-alias"), QStringLiteral("V"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-v")});
    RUN_OK(r);
    QVERIFY2(r.Out.contains(QStringLiteral("-- 050_extra.sql, строка 1\nCREATE TABLE T1 (A INTEGER);")),
             qPrintable(r.Out));
    QVERIFY2(r.Out.contains(QStringLiteral("-- 050_extra.sql, строка 4\nINSERT INTO T1 VALUES (7);")),
             qPrintable(r.Out));
    // A numbered script is recorded with the database's scripts.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT FILENAME FROM R_SCRIPT WHERE FILENUM = 50")).toString(),
             QStringLiteral("050_extra.sql"));
}

void TestKvConsole::runScriptNeedsPassword()
{
    const QString db = Path(QStringLiteral("nopass.fdb"));
    RUN_OK(Run({QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("P")}));
    const QString script = WriteScript(QStringLiteral("s.sql"), QStringLiteral("CREATE TABLE NEVER (A INTEGER);"));
    // The last argument turns the password off for this run; the database above was created with
    // it.
    const Result r = Run({QStringLiteral("r"), script, QStringLiteral("-alias"), QStringLiteral("P"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA")},
                         {}, false);
    QCOMPARE(r.Code, 2);
    QVERIFY2(r.Err.contains(QStringLiteral("ISC_PASSWORD")), qPrintable(r.Err));
    // Firebird stores unquoted names in upper case, hence 'NEVER'. A count of 0 shows that the
    // script was not run before the refusal.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NEVER'")).toInt(), 0);
}

void TestKvConsole::passwordOnCommandLineRefused()
{
    // Neither the script nor the alias exists in this test, so code 2 can only come from checking
    // the command line.
    const Result r = Run({QStringLiteral("r"), QStringLiteral("s.sql"), QStringLiteral("-alias"), QStringLiteral("P"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-pass"),
                          QStringLiteral("secret")});
    QCOMPARE(r.Code, 2);
    QVERIFY2(r.Err.contains(QStringLiteral("ISC_PASSWORD")), qPrintable(r.Err));
    // Error text may end up in logs and on screens, so the refusal must not repeat the value it
    // refuses.
    QVERIFY2(!r.Err.contains(QStringLiteral("secret")), "the password was echoed");
}

void TestKvConsole::failingScriptRolledBack()
{
    const QString db = Path(QStringLiteral("fail.fdb"));
    RUN_OK(Run({QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("F")}));
    // The first statement is valid and the second is not, with no COMMIT between them, so the
    // failure has to undo the first one too.
    const QString script = WriteScript(QStringLiteral("bad.sql"),
                                       QStringLiteral("UPDATE R_VERSION SET COUNTER = 9;\n"
                                                      "INSERT INTO NO_SUCH_TABLE VALUES (1);\n"));
    const Result r = Run({QStringLiteral("r"), script, QStringLiteral("-alias"), QStringLiteral("F"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("bad.sql, строка 2")), qPrintable(r.Err));
    QVERIFY2(r.Err.contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(r.Err));
    // The counter is back at 0, the value a new database has, and not 9.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNTER FROM R_VERSION")).toInt(), 0);
}

void TestKvConsole::scriptFailingAfterCommitSaysWhatStays()
{
    const QString db = Path(QStringLiteral("half.fdb"));
    RUN_OK(Run({ QStringLiteral("create"), db, QStringLiteral("--alias"), QStringLiteral("H") }));
    const QString script = WriteScript(QStringLiteral("half.sql"),
        QStringLiteral("UPDATE R_VERSION SET COUNTER = 7;\n"
                       "COMMIT;\n"
                       "UPDATE R_VERSION SET COUNTER = 8;\n"
                       "INSERT INTO NO_SUCH_TABLE VALUES (1);\n"));
    const Result r = Run({ QStringLiteral("r"), script, QStringLiteral("-alias"),
        QStringLiteral("H"), QStringLiteral("-user"), QStringLiteral("SYSDBA") });
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("half.sql, строка 4")), qPrintable(r.Err));
    // The user must learn which part of the script has taken effect, since running the whole file
    // again would repeat it. The message names the line of the COMMIT, not the line that failed.
    QVERIFY2(r.Err.contains(QStringLiteral("до COMMIT в строке 2 уже выполнены и остаются")),
        qPrintable(r.Err));
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNTER FROM R_VERSION")).toInt(), 7);
}

void TestKvConsole::infoOfForeignVersionTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("version table of another kind") << "CREATE TABLE R_VERSION (PRODUCT VARCHAR(20))";
    QTest::newRow("no version table") << "";
}

void TestKvConsole::infoOfForeignVersionTable()
{
    QFETCH(QString, table);
    // The length of the table text goes into the file name to tell the rows apart: the 44
    // characters of the first row give foreign44.fdb.
    const QString db = Path(QStringLiteral("foreign%1.fdb").arg(table.size()));
    RUN_OK(Run({ QStringLiteral("create"), db }));
    {
        fb::ConnectParams p;
        p.database = db;
        auto att = fb::Attachment::connect(p);
        // The real version table goes first, because the replacement has the same name. With no
        // replacement text the database is left without such a table.
        att->executeImmediate(QStringLiteral("DROP TABLE R_VERSION"));
        if (!table.isEmpty())
            att->executeImmediate(table);
        att->detach();
    }
    const Result r = Run({ QStringLiteral("info"), db });
    QCOMPARE(r.Code, 1);
    QVERIFY2(
        r.Err.contains(QStringLiteral("не является базой данных отчетности")), qPrintable(r.Err));
    // The user must be told that this is not a reporting database; an out-of-range message from
    // reading a column that is not there would say nothing useful.
    QVERIFY2(!r.Err.contains(QStringLiteral("вне диапазона")), qPrintable(r.Err));
}

void TestKvConsole::unknownAlias()
{
    // The script is present and valid, so the failure can only come from the alias. The command
    // line itself is well formed, hence code 1 and not 2.
    const QString script = WriteScript(QStringLiteral("s.sql"), QStringLiteral("SELECT 1 FROM RDB$DATABASE;"));
    const Result r = Run({QStringLiteral("r"), script, QStringLiteral("-alias"), QStringLiteral("Nobody"),
                          QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("Nobody")), qPrintable(r.Err));
}

namespace {

// Takes the first line that starts with the key, a colon and a space, and returns the rest without
// surrounding blanks: "Отчетов: 12" gives "12". Trimming also drops a carriage return left by
// Windows line ends. A missing key gives an empty string, which then fails the caller's
// comparison.
QString valueOf(const QString &out, const QString &key)
{
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(key + QStringLiteral(": ")))
            return line.mid(key.size() + 2).trimmed();
    return {};
}

} // namespace

void TestKvConsole::generate()
{
    const QString db = Path(QStringLiteral("bench.fdb"));
    // 3 branches by 4 periods make 12 reports, and 12 reports of 25 rows make 300 values. The 5
    // columns do not multiply that figure: it counts rows of data, not cells.
    const Result r = Run({QStringLiteral("generate"), db, QStringLiteral("--branches"), QStringLiteral("3"),
                          QStringLiteral("--periods"), QStringLiteral("4"), QStringLiteral("--rows"),
                          QStringLiteral("25"), QStringLiteral("--columns"), QStringLiteral("5")});
    RUN_OK(r);
    QCOMPARE(valueOf(r.Out, QStringLiteral("Отчетов")), QStringLiteral("12"));
    QCOMPARE(valueOf(r.Out, QStringLiteral("Значений")), QStringLiteral("300"));
    // A summary, not every key: the organisations and periods are counts with key ranges.
    QVERIFY2(valueOf(r.Out, QStringLiteral("Организаций")).startsWith(QStringLiteral("3 (ключи ")), qPrintable(r.Out));
    QVERIFY2(valueOf(r.Out, QStringLiteral("Периодов")).startsWith(QStringLiteral("4 (ключи ")), qPrintable(r.Out));
    // Applies to the whole output, so generate may not print a comma anywhere, not even in a
    // message unrelated to keys.
    QVERIFY2(!r.Out.contains(QLatin1Char(',')), qPrintable(r.Out));
    const QString report = valueOf(r.Out, QStringLiteral("Шаблон"));
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE REPORT = %1").arg(report)).toInt(), 12);
    // COLUMN and ROW are reserved words in SQL, so these table names must stay in double quotes.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"COLUMN\" WHERE REPORT = %1").arg(report)).toInt(), 5);
    // Each generated branch must be attached directly to the organisation that CONFIG names as
    // owner.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM COMPANY C JOIN CONFIG G ON C.HIGHER = G.OWNER")).toInt(), 3);
    // Generate made this database itself, and it must hold the requested periods only, without an
    // extra one for the current month.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM PERIOD")).toInt(), 4);
    QCOMPARE(Scalar(db, QStringLiteral("SELECT NAME FROM PERIOD WHERE REPDATE1 = '2024-02-01'")).toString(),
             QStringLiteral("Февраль 2024 года"));
    // Every tenth row is the sum of the nine before it, in every column.
    const QVariant off = Scalar(db, QStringLiteral(
        "SELECT COUNT(*) FROM REPDATA T JOIN \"ROW\" W ON W.ROW_ID = T.\"ROW\" "
        "WHERE W.SUMMARY = '1' AND ABS(T.COL5 - (SELECT SUM(D.COL5) FROM REPDATA D JOIN \"ROW\" V "
        "ON V.ROW_ID = D.\"ROW\" WHERE D.DATAID = T.DATAID AND V.REPORT = W.REPORT "
        "AND V.ROWNUM BETWEEN W.ROWNUM - 9 AND W.ROWNUM - 1)) > 0.005"));
    QCOMPARE(off.toInt(), 0);
    // 25 rows contain two total rows, 10 and 20, and there is one calculated condition for each.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM REPCONDITION WHERE CALCULATE = '1'")).toInt(), 2);
}

void TestKvConsole::generateAddsToExistingDatabase()
{
    const QString db = Path(QStringLiteral("more.fdb"));
    RUN_OK(Run({QStringLiteral("create"), db, QStringLiteral("--demo")}));
    // Counted beforehand because the demo data has reports of its own, whose number this test does
    // not fix.
    const int before = Scalar(db, QStringLiteral("SELECT COUNT(*) FROM REPORTLIST")).toInt();
    const QVariant owner = Scalar(db, QStringLiteral("SELECT OWNER FROM CONFIG"));
    const Result r = Run({QStringLiteral("generate"), db, QStringLiteral("--branches"), QStringLiteral("2"),
                          QStringLiteral("--periods"), QStringLiteral("2"), QStringLiteral("--rows"),
                          QStringLiteral("3")});
    RUN_OK(r);
    // In an existing database the new branches go under the owner already there; no other one may
    // be set up.
    QCOMPARE(valueOf(r.Out, QStringLiteral("Владелец")), owner.toString());
    // 2 branches by 2 periods add 4 reports and leave the earlier ones in place.
    QCOMPARE(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM REPORTLIST")).toInt(), before + 4);
}

void TestKvConsole::generateRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    // The number of rows has no default, while --columns may be left out, as
    // generateAddsToExistingDatabase does.
    QTest::newRow("no rows") << QStringList{"--branches", "1", "--periods", "1"};
    QTest::newRow("zero branches") << QStringList{"--branches", "0", "--periods", "1", "--rows", "1"};
    QTest::newRow("26 columns") << QStringList{"--branches", "1", "--periods", "1", "--rows", "1", "--columns", "26"};
    QTest::newRow("not a number") << QStringList{"--branches", "many", "--periods", "1", "--rows", "1"};
}

void TestKvConsole::generateRefusals()
{
    QFETCH(QStringList, options);
    const QString db = Path(QStringLiteral("never.fdb"));
    const Result r = Run(QStringList{QStringLiteral("generate"), db} + options);
    QCOMPARE(r.Code, 2);
    // The options have to be checked before the database is created, or a mistyped number would
    // leave a file behind.
    QVERIFY(!QFile::exists(db));
}

// The guiless form runs without a display, as the tests need only a core application. The include
// after it is required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestKvConsole)
#include "tst_kvconsole.moc"
