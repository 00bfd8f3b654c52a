// The database properties window: what it shows of the connected database, an unknown version
// when it cannot read one, and the update by the console tool with the password passed in the
// environment.

#include "TestDatabase.h"
#include "components/Launcher.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/db/Database.h"
#include "frame/DBVersion.h"
#include "frame/FormDBInfo.h"
#include "model/DbSchema.h"

#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Drives the database properties window over a local test database, over a database object that is
// never opened and, when one is configured, over a server database. A test that connects registers
// an alias for its database, opens a TDatabase by that alias, builds the window on it and compares
// the label texts. The environment variables that place the alias and registry files in the
// temporary directory are set before the first test runs. The alias file is removed after every
// test, so each connecting test has to register its own alias.
class tst_FormDBInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void shows_data();
    void shows();
    void unknownVersionWhenUnreadable();
    void consoleCommandLineHasNoPassword();
    void updateRunsConsoleOnServerDatabase();
    void updateOfLocalDatabaseExplains();

private:
    QTemporaryDir m_dir;
};

void tst_FormDBInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    // The console tool is expected beside the resource library: both directories come from
    // KV_BIN_DIR, which must be set before the program starts.
    qputenv("KV_TOOLS_DIR", qgetenv("KV_BIN_DIR"));
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
}

void tst_FormDBInfo::cleanup()
{
    // The answerer outlives the test that set it and holds references to that test's local
    // variables, so it is dropped here.
    TMessageService::SetDialogAnswerer({});
    QFile::remove(m_dir.filePath(QStringLiteral("aliases.conf")));
}

void tst_FormDBInfo::shows_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("version");

    QTest::newRow("counter 0 shows the bare version") << 0 << "1.1.15";
    // COUNTER = 3 gives 1.1.15 followed by the transition text and the count in brackets; with 0
    // the whole suffix is left out, not shown as a zero.
    QTest::newRow("pending commands are counted")
        << 3 << "1.1.15, переход на след. версию [3 команд(ы)]";
}

void tst_FormDBInfo::shows()
{
    QFETCH(int, counter);
    QFETCH(QString, version);

    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // Written before the window exists, because the window already reads the version while it is
    // being constructed: the comparison below comes before the call to Refresh.
    KV_DB(db.Exec(QStringLiteral("UPDATE R_VERSION SET COUNTER = ?"), { counter }));
    // Ends the test's own connection, so that the one opened through the alias has the file to
    // itself.
    db.Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Info");
    alias.ServerName = db.Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);

    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.SetAliasName(QStringLiteral("Info"));
    vesk.SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    vesk.Open();
    TFormDBInfo window(&vesk);
    QCOMPARE(window.windowTitle(), QStringLiteral("Свойства базы данных"));
    QCOMPARE(window.DBName()->text(), QStringLiteral("Info"));
    QCOMPARE(window.DBType()->text(), QStringLiteral("INTRBASE, vesk"));
    QCOMPARE(window.DBPath()->text(), db.Path());
    QCOMPARE(window.DBUser()->text(), QStringLiteral("SYSDBA"));
    QCOMPARE(window.DBVer()->text(), version);
    // A second refresh keeps one type suffix.
    window.Refresh();
    // A refresh that appended to the label's current text would give "INTRBASE, vesk, vesk" here.
    QCOMPARE(window.DBType()->text(), QStringLiteral("INTRBASE, vesk"));
    vesk.Close();
}

void tst_FormDBInfo::unknownVersionWhenUnreadable()
{
    // Neither an alias nor a call to Open: the window must cope with a database that has no
    // connection, show the fallback text and keep the update button disabled.
    TDatabase vesk(QStringLiteral("Vesk"));
    TFormDBInfo window(&vesk);
    window.Refresh();
    QCOMPARE(window.DBVer()->text(), QStringLiteral("Неизвестна"));
    QVERIFY(!window.DBUpdate()->isEnabled());
}

void tst_FormDBInfo::consoleCommandLineHasNoPassword()
{
    // The path has a blank in it, so the quotes matter: without them the tool would get /tmp/my
    // and script.rsql as two arguments.
    const QString parameters = TFormDBInfo::ConsoleParameters(
        QStringLiteral("/tmp/my script.rsql"), QStringLiteral("Demo"), QStringLiteral("SYSDBA"));
    QCOMPARE(parameters,
        QStringLiteral("r \"/tmp/my script.rsql\" -alias \"Demo\" -user \"SYSDBA\" -v"));
    QVERIFY(!parameters.contains(QStringLiteral("-pass")));
}

void tst_FormDBInfo::updateRunsConsoleOnServerDatabase()
{
    // The embedded engine opens a file for one process only, so the console tool can update the
    // database the program holds only through a server.
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    if (!QFileInfo::exists(TFormDBInfo::ConsoleProgram()))
        QSKIP("the console tool is not built");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fb::ConnectParams params;
    // Firebird takes a remote database as server:file. The server process creates the file itself,
    // so it needs access to this temporary directory.
    params.database = server + QLatin1Char(':') + dir.filePath(QStringLiteral("update.fdb"));
    params.user = QStringLiteral("SYSDBA");
    params.password = password;
    try {
        TDbSchema().Create(params, false)->detach();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
    TAliasInfo alias;
    alias.Name = QStringLiteral("ServerInfo");
    alias.ServerName = params.database;
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);

    const QString script = dir.filePath(QStringLiteral("update.rsql"));
    {
        // The inner block closes the file when it ends, so the statement is on disk before the
        // console tool reads it.
        QFile out(script);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("UPDATE R_VERSION SET COUNTER = 2;\n");
    }

    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.SetAliasName(alias.Name);
    vesk.SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    vesk.SetParamValue(QStringLiteral("PASSWORD"), password);
    vesk.Open();
    TFormDBInfo window(&vesk);
    QCOMPARE(window.DBVer()->text(), QStringLiteral("1.1.15"));
    window.Launcher()->TimerInterval = 100;
    bool closed = false;
    // Nothing in the test accepts the window, so closed turns true only when the window does so
    // itself after the update.
    connect(&window, &QDialog::accepted, this, [&] { closed = true; });
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *files = qobject_cast<QFileDialog *>(&d);
        if (!files)
            return int(QDialog::Rejected);
        files->selectFile(script);
        // QFileDialog::accept is protected, so it is called by name through the meta-object; a
        // direct connection makes result() valid on the next line.
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        return files->result();
    });
    window.DBUpdate()->click();
    QVERIFY(!window.Launcher()->Parameters.contains(password));
    QVERIFY(window.Launcher()->Environment.contains(QStringLiteral("ISC_PASSWORD=") + password));
    // The tool is a process of its own; the macro keeps the event loop running while it waits, up
    // to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
    // The script set COUNTER to 2, so the changed label proves both that the tool ran and that the
    // window read the version again.
    QCOMPARE(
        window.DBVer()->text(), QStringLiteral("1.1.15, переход на след. версию [2 команд(ы)]"));
    vesk.Close();
}

void tst_FormDBInfo::updateOfLocalDatabaseExplains()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    db.Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Local");
    alias.ServerName = db.Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.SetAliasName(alias.Name);
    vesk.Open();
    TFormDBInfo window(&vesk);

    QList<TMessageRequest> messages;
    // Message boxes and other dialogs have separate answerers. This one collects the explanation,
    // the next one plays the user choosing a file.
    TMessageService::SetAnswerer([&](const TMessageRequest &r) {
        messages.append(r);
        return QMessageBox::Ok;
    });
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *files = qobject_cast<QFileDialog *>(&d);
        if (!files)
            return int(QDialog::Rejected);
        // Any existing file will do as the script, because the update stops at the message before
        // a program is started.
        files->selectFile(db.Path());
        QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        return files->result();
    });
    window.DBUpdate()->click();
    // Reset by hand, since cleanup clears only the dialog answerer and this one refers to the
    // local message list.
    TMessageService::SetAnswerer({});
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().Text.startsWith(
        QStringLiteral("Локальная база данных открыта программой")));
    QVERIFY(messages.first().Text.contains(QStringLiteral("-alias \"Local\"")));
    QVERIFY(window.Launcher()->ProgramName.isEmpty()); // nothing was started
    // Explaining must not cost the program its connection.
    QVERIFY(vesk.Connected());
    vesk.Close();
}

QTEST_MAIN(tst_FormDBInfo)
#include "tst_formdbinfo.moc"
