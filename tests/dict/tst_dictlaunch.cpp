// The reporting program's "Справочники": it starts the dictionaries program on the database the
// user works in (alias and user on its command line, the password only in its environment),
// hands an embedded database over while it runs, and afterwards shows the organisations,
// periods and units the dictionaries program added. The dictionaries program is stood in for by
// a script that records how it was started and changes the database through the console tool,
// which, like the real program, can open an embedded database only once the reporting program
// has let go of it.

#include "TestDatabase.h"

#include "app/MainForm.h"
#include "app/Startup.h"
#include "components/Launcher.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/db/AliasFile.h"
#include "components/rFormErrorMes.h"
#include "frame/AppSettings.h"
#include "frame/ChildWindows.h"
#include "frame/rPasswordDlg.h"
#include "model/DM1.h"
#include "model/DbSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <csignal>

class TestDictLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void embeddedDatabaseIsHandedOverAndLookupsRefreshed();
    void serverDatabaseStaysOpenAndLookupsRefreshed();
    void realProgramLogsInAsTheSameServerUser();
    void settingNamesAnotherProgram();
    void refusedWhileFiguresAreEdited();

private:
    // A stand-in program that writes its arguments (and "password" when it got one) into
    // args.txt and runs `script` through the console tool on the alias it was given.
    QString WriteProgram(const QString &name, const QString &script);
    void WriteScript(const QString &sql);
    QStringList Arguments() const;
    // What the console tool said (for failure messages).
    QString ConsoleOutput() const;
    // Starts the reporting program logged in on the alias.
    bool Start(const QString &alias, const QString &password);
    void WaitForTheEnd();
    static bool HasCompany(const QString &name);

    QTemporaryDir m_dir;
    std::unique_ptr<TTestDatabase> m_db;
    QStringList m_errors;
    int m_logins = 0;
};

void TestDictLaunch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    // The programs the main window starts are looked for here.
    qputenv("KV_TOOLS_DIR", m_dir.path().toUtf8());
    WriteProgram(QStringLiteral("kvdict"), m_dir.filePath(QStringLiteral("dict.sql")));
    WriteScript(QStringLiteral(
        "INSERT INTO COMPANY (COMPID, FORM, NAME, HIGHER) VALUES (1, 'ООО', 'Новый филиал', "
        "(SELECT FIRST 1 OWNER FROM CONFIG));\n"
        "INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) VALUES (1, '0', "
        "'2027 год', 'за 2027 год', '2027-01-01', '2027-12-31');\n"
        "INSERT INTO UNIT (UNITID, SOEI, SHORTNAME, FULLNAME) VALUES (1, 163, 'г', 'Грамм');\n"
        "COMMIT;\n"));
}

void TestDictLaunch::init()
{
    m_errors.clear();
    m_logins = 0;
    QFile::remove(m_dir.filePath(QStringLiteral("args.txt")));
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
}

void TestDictLaunch::cleanup()
{
    FinishProgram();
    m_db.reset();
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
    QFile::remove(m_dir.filePath(QStringLiteral("aliases.conf")));
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
}

QString TestDictLaunch::WriteProgram(const QString &name, const QString &script)
{
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(QStringLiteral(
        "#!/bin/sh\n"
        "args='%1'\n"
        ": > \"$args\"\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$args\"; done\n"
        "[ -n \"$ISC_PASSWORD\" ] && echo password >> \"$args\"\n"
        "[ \"$1\" = -alias ] || exit 0\n"
        "exec '%2/kvconsole' r '%3' -alias \"$2\" -user \"$4\" > '%4' 2>&1\n")
                  .arg(m_dir.filePath(QStringLiteral("args.txt")), qEnvironmentVariable("KV_BIN_DIR"),
                      script, m_dir.filePath(QStringLiteral("console.txt")))
                  .toUtf8());
    out.close();
    out.setPermissions(out.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

void TestDictLaunch::WriteScript(const QString &sql)
{
    QFile out(m_dir.filePath(QStringLiteral("dict.sql")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(sql.toUtf8());
}

QStringList TestDictLaunch::Arguments() const
{
    QFile in(m_dir.filePath(QStringLiteral("args.txt")));
    if (!in.open(QIODevice::ReadOnly))
        return { QStringLiteral("<not started>") };
    return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TestDictLaunch::ConsoleOutput() const
{
    QFile in(m_dir.filePath(QStringLiteral("console.txt")));
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<no console output>");
}

bool TestDictLaunch::Start(const QString &alias, const QString &password)
{
    TMessageService::SetDialogAnswerer([this, alias, password](QDialog &d) {
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d)) {
            m_errors.append(error->LMessage->text());
            return int(QDialog::Accepted);
        }
        auto *login = qobject_cast<TrPasswordDlg *>(&d);
        if (!login)
            return int(QDialog::Rejected);
        ++m_logins;
        bool accepted = false;
        QObject::connect(login, &QDialog::accepted, login, [&] { accepted = true; });
        login->SelectAlias(alias);
        login->EditPassword()->setText(password);
        login->OKBtn()->click();
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    const int code = StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    return code == -1 && DM1 && DM1->Connected();
}

void TestDictLaunch::WaitForTheEnd()
{
    MainForm->launcher()->TimerInterval = 50;
    QToolButton *button = MainForm->ToolButton(QStringLiteral("SBDict"));
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
}

bool TestDictLaunch::HasCompany(const QString &name)
{
    // The organisation lists name an organisation with its legal form.
    return DM1->Branch->Locate(QStringLiteral("NAME"), name)
        && DM1->Objects->Locate(QStringLiteral("NAME"), name + QStringLiteral(" (ООО)"));
}

void TestDictLaunch::embeddedDatabaseIsHandedOverAndLookupsRefreshed()
{
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    m_db->Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Test");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    QVERIFY(Start(alias.Name, QStringLiteral("masterkey")));
    QVERIFY(!HasCompany(QStringLiteral("Новый филиал")));
    const int units = DM1->Units->RecordCount();

    QVERIFY(MainForm->ADict->isEnabled());
    MainForm->ADict->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // The embedded engine lets one program at a time open the file: the reporting program has
    // let go of it while the dictionaries program runs.
    QVERIFY(!DM1->Connected());
    QVERIFY(!MainForm->ToolButton(QStringLiteral("SBDict"))->isEnabled());
    // The action carries the state: Qt gives the button its action's state whenever the action
    // changes, and the button must not come back before the program has ended.
    const QString hint = MainForm->ADict->toolTip();
    MainForm->ADict->setToolTip(hint + QStringLiteral(" "));
    MainForm->ADict->setToolTip(hint);
    MainForm->UpdateActions();
    QVERIFY(!MainForm->ToolButton(QStringLiteral("SBDict"))->isEnabled());
    WaitForTheEnd();

    QCOMPARE(Arguments(),
        (QStringList { QStringLiteral("-alias"), QStringLiteral("Test"), QStringLiteral("-user"),
            QStringLiteral("SYSDBA"), QStringLiteral("password") }));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Back on the same database without another login, with the new data in the lookups.
    QVERIFY(DM1->Connected());
    QCOMPARE(m_logins, 1);
    QVERIFY(MainForm->windowTitle().endsWith(QStringLiteral(" - Test")));
    QVERIFY2(HasCompany(QStringLiteral("Новый филиал")), qPrintable(ConsoleOutput()));
    QCOMPARE(DM1->Units->RecordCount(), units + 1);
    QVERIFY(DM1->Period->Locate(QStringLiteral("NAME"), QStringLiteral("2027 год")));
    QVERIFY(MainForm->ADict->isEnabled());
}

void TestDictLaunch::serverDatabaseStaysOpenAndLookupsRefreshed()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fb::ConnectParams params;
    params.database = server + QLatin1Char(':') + dir.filePath(QStringLiteral("dict.fdb"));
    params.user = QStringLiteral("SYSDBA");
    params.password = password;
    try {
        TDbSchema().Create(params, true)->detach();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
    TAliasInfo alias;
    alias.Name = QStringLiteral("Server");
    alias.ServerName = params.database;
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    QVERIFY(Start(alias.Name, password));

    // The register stays open while the dictionaries program runs.
    MainForm->ADict->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY(DM1->Connected());
    WaitForTheEnd();
    QVERIFY2(Arguments().endsWith(QStringLiteral("password")), qPrintable(Arguments().join(' ')));
    QVERIFY(DM1->Connected());
    QVERIFY2(HasCompany(QStringLiteral("Новый филиал")), qPrintable(ConsoleOutput()));
    QVERIFY(DM1->Period->Locate(QStringLiteral("NAME"), QStringLiteral("2027 год")));
    QVERIFY(DM1->ValidPeriod->Locate(QStringLiteral("NAME1"), QStringLiteral("за 2027 год")));
}

void TestDictLaunch::realProgramLogsInAsTheSameServerUser()
{
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // A user bound by rights logs into the reporting program; the dictionaries program itself
    // (not a stand-in) must attach to the server as the same user without asking.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    fb::ConnectParams params;
    params.database = server + QLatin1Char(':') + dir.filePath(QStringLiteral("bound.fdb"));
    params.user = QStringLiteral("SYSDBA");
    params.password = password;
    const QString login = QStringLiteral("KVD_CLERK");
    const QString clerkPassword = QStringLiteral("Kv-dict-5");
    std::shared_ptr<fb::Attachment> admin;
    const auto sysdba = [&](const QString &sql) {
        fb::Transaction tr(admin);
        fb::Statement st(tr, sql);
        st.execute();
        QList<QVariantList> rows;
        if (st.kind() == fb::Statement::Kind::Select)
            while (st.fetch()) {
                const QVector<QVariant> r = st.row();
                rows.append(QVariantList(r.begin(), r.end()));
            }
        st.close();
        tr.commit();
        return rows;
    };
    try {
        admin = TDbSchema().Create(params, true);
        sysdba(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(login, clerkPassword));
        sysdba(QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES ('%1')").arg(login));
        sysdba(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) "
                              "SELECT '%1', OWNER, '1', 1 FROM CONFIG").arg(login));
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
    TAliasInfo alias;
    alias.Name = QStringLiteral("Bound");
    alias.ServerName = params.database;
    alias.UserName = login;
    RegisterAlias(alias);
    QVERIFY(Start(alias.Name, clerkPassword));
    QCOMPARE(DM1->Rights.Bound(), true);

    const QByteArray tools = qgetenv("KV_TOOLS_DIR");
    qputenv("KV_TOOLS_DIR", qgetenv("KV_BIN_DIR"));
    MainForm->ADict->trigger();
    qputenv("KV_TOOLS_DIR", tools);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));

    // The dictionaries program's attachment, as the server lists it.
    qint64 pid = 0;
    QElapsedTimer waited;
    waited.start();
    while (pid == 0 && waited.elapsed() < 30000) {
        QList<QVariantList> rows;
        try {
            rows = sysdba(QStringLiteral("SELECT MON$REMOTE_PID FROM MON$ATTACHMENTS WHERE MON$USER = '%1' "
                                         "AND MON$REMOTE_PROCESS CONTAINING 'kvdict'").arg(login));
        } catch (const std::exception &e) {
            QFAIL(qPrintable(TTestDatabase::Describe(e)));
        }
        if (!rows.isEmpty())
            pid = rows.first().value(0).toLongLong();
        else
            QTest::qWait(200);
    }
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    QVERIFY2(pid > 0, "the dictionaries program did not attach as the reporting program's user");
    WaitForTheEnd();
    admin->detach();
    try {
        fb::Attachment::connect(params)->detach();
    } catch (...) {
    }
}

void TestDictLaunch::settingNamesAnotherProgram()
{
    // The suite's setting still names the dictionaries program when it is set: that program
    // gets neither the login nor the password.
    const QString other = WriteProgram(QStringLiteral("other dict"), m_dir.filePath(QStringLiteral("dict.sql")));
    TRegistry registry;
    QVERIFY(registry.OpenKey(AppSettings::SuiteKey(), true));
    registry.WriteString(QStringLiteral("Dictionary"), QLatin1Char('"') + other + QLatin1Char('"'));
    registry.CloseKey();

    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    m_db->Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Test");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    QVERIFY(Start(alias.Name, QStringLiteral("masterkey")));
    MainForm->ADict->trigger();
    WaitForTheEnd();
    QCOMPARE(Arguments(), QStringList());
    QVERIFY(DM1->Connected());
    QCOMPARE(m_logins, 1);
}

void TestDictLaunch::refusedWhileFiguresAreEdited()
{
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    m_db->Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Test");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    QVERIFY(Start(alias.Name, QStringLiteral("masterkey")));
    // An open data window that holds typed figures refuses (its own rule says so): the database
    // is not handed over and the dictionaries program does not start.
    int asked = 0;
    TChildWindows::RegisterRule(QStringLiteral("CanOpenRepData"), [&](TMainFormMDI *) {
        ++asked;
        return false;
    });
    MainForm->ADict->trigger();
    TChildWindows::Unregister(QStringLiteral("CanOpenRepData"));
    QCOMPARE(asked, 1);
    QVERIFY(DM1->Connected());
    QCOMPARE(Arguments(), QStringList { QStringLiteral("<not started>") });
    QVERIFY(MainForm->ToolButton(QStringLiteral("SBDict"))->isEnabled());
}

QTEST_MAIN(TestDictLaunch)
#include "tst_dictlaunch.moc"
