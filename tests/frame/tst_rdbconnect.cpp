// The login: the dialog over the alias file, attempts, the credential test before the current
// connection is touched, the version check after connecting, the remembered alias and user.

#include "TestDatabase.h"
#include "components/Errors.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/db/Database.h"
#include "frame/DBVersion.h"
#include "frame/rDBConnect.h"
#include "frame/rPasswordDlg.h"
#include "model/DbSchema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>

namespace {

// Registry path for the remembered login. One test fills it through TRegistry before SetRegKey(),
// another reads it back after Connect().
const QString kRegKey = QStringLiteral("\\Software\\KV\\Vesk\\Kestrum");

// Builds the record in memory only; a test has to pass it to RegisterAlias() before a dialog can
// offer it. An empty user is allowed and means that the alias suggests nobody.
TAliasInfo Alias(
    const QString &name, const QString &driver, const QString &server, const QString &user)
{
    TAliasInfo a;
    a.Name = name;
    a.Driver = driver;
    a.ServerName = server;
    a.UserName = user;
    return a;
}

} // namespace

// Drives TrDBConnect and its password dialog without a person at the screen. Each test registers
// its own aliases, then either builds the dialog directly, calls Connect() with given values, or
// calls Execute() with a dialog answerer that fills fields and clicks in the user's place. The
// alias file, the registry file and the error list are shared, so init() empties them before each
// test. Tests that need a real database make one with TTestDatabase and reach it through an alias
// that holds its path.
class tst_rDBConnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlyAllowedDriversOffered();
    void noAliasesMessage();
    void okEnabling_data();
    void okEnabling();
    void aliasChangeKeepsTypedUser();
    void regKeyReadsRememberedAliasAndUser();
    void executePreselectsRemembered();
    void firstLoginOffersTheOnlyAlias();
    void connectRemembersAliasAndUserNotPassword();
    void versionCheckRefusesOldDatabase();
    void wrongDatabaseTypeRefused();
    void foreignDatabaseRefusedInPlainWords_data();
    void foreignDatabaseRefusedInPlainWords();
    void attemptsRunOutAndDialogCloses();
    void wrongPasswordOnServerKeepsConnection();

private:
    // Holds the alias and registry files for the whole run and is deleted together with the test
    // object.
    QTemporaryDir m_dir;
    // Messages of exceptions that reached the sink instead of a caller. A failed click on OK is
    // counted here, since click() itself throws nothing to the test.
    QList<QString> m_errors;
};

// Runs once, before the first test. The two variables must be set before any alias is registered
// or registry opened, so that the tests work on files in m_dir and not on the user's own.
void tst_rDBConnect::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    // The sink outlives this method and writes to m_errors through the captured pointer.
    SetExceptionSink([this](QObject *, std::exception_ptr error) {
        try {
            // An exception_ptr shows its type only when thrown again. Exception is caught first to
            // keep its text as a QString; other standard exceptions give theirs as UTF-8 bytes.
            std::rethrow_exception(error);
        } catch (const Exception &e) {
            m_errors.append(e.Message());
        } catch (const std::exception &e) {
            m_errors.append(QString::fromUtf8(e.what()));
        }
    });
}

// QtTest calls this before each test and each data row. Without the removal, aliases of an earlier
// row would still be offered and a login remembered by one test would be preselected in the next.
// Removing a file that is not there merely returns false.
void tst_rDBConnect::init()
{
    QFile::remove(m_dir.filePath(QStringLiteral("aliases.conf")));
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
    m_errors.clear();
    // Message boxes are answered with OK at once, so none waits for a click. A test that wants to
    // see the requests sets its own answerer over this one.
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
    TMessageService::SetDialogAnswerer({});
}

// Runs after failed tests too. The answerers set by tests capture local variables by reference, so
// they must not stay installed once the test has returned.
void tst_rDBConnect::cleanup()
{
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
}

void tst_rDBConnect::onlyAllowedDriversOffered()
{
    // The order of registration and the case of the drivers are deliberate: Zeta comes before
    // alpha, and alpha's driver is written in lower case, yet the filter "INTRBASE" has to accept
    // both.
    RegisterAlias(Alias(QStringLiteral("Zeta"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/z.fdb"), QStringLiteral("sysdba")));
    RegisterAlias(Alias(QStringLiteral("Local"), QStringLiteral("STANDARD"),
        QStringLiteral("/tmp/tables"), QString()));
    RegisterAlias(Alias(QStringLiteral("alpha"), QStringLiteral("intrbase"),
        QStringLiteral("/tmp/a.fdb"), QStringLiteral("anna")));

    TrDBConnect connect;
    connect.SetDrivers(QStringLiteral("INTRBASE"));
    TrPasswordDlg dialog(&connect);
    QStringList offered;
    for (int i = 0; i < dialog.CBAlias()->count(); ++i)
        offered << dialog.CBAlias()->itemText(i);
    // Sorted, and the local-table alias is not offered.
    QCOMPARE(offered, QStringList({ QStringLiteral("alpha"), QStringLiteral("Zeta") }));
    // With two aliases on offer and none remembered nothing is selected, and OK needs a selection.
    QCOMPARE(dialog.CBAlias()->currentIndex(), -1);
    QVERIFY(!dialog.OKBtn()->isEnabled());

    // Without SetDrivers() there is no filter, so the STANDARD alias is counted as well: 2 + 1 =
    // 3.
    TrDBConnect all;
    TrPasswordDlg everyAlias(&all);
    QCOMPARE(everyAlias.CBAlias()->count(), 3);
}

// One alias exists, but the driver filter drops it, so the list is empty although the alias file
// is not.
void tst_rDBConnect::noAliasesMessage()
{
    RegisterAlias(Alias(QStringLiteral("Local"), QStringLiteral("STANDARD"),
        QStringLiteral("/tmp/tables"), QString()));
    QList<TMessageRequest> shown;
    // Has to be installed before the dialog is built: the message comes from the constructor, and
    // Execute() is not called here.
    TMessageService::SetAnswerer([&](const TMessageRequest &r) {
        shown.append(r);
        return QMessageBox::Ok;
    });
    TrDBConnect connect;
    connect.SetDrivers(QStringLiteral("INTRBASE"));
    TrPasswordDlg dialog(&connect);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().Text,
        QStringLiteral(
            "Нет зарегистрированных баз данных.\nОбратитесь к администратору базы данных."));
    QCOMPARE(shown.first().Icon, QMessageBox::Critical);
    QCOMPARE(dialog.CBAlias()->count(), 0);
    QVERIFY(!dialog.OKBtn()->isEnabled());
}

// The rows state the rule for OK: a selected alias, a user and a password are all required, except
// that a STANDARD alias is enough by itself. Each refusing row leaves out just one of the three.
void tst_rDBConnect::okEnabling_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("no alias selected") << ""
                                       << "ANNA"
                                       << "secret" << false;
    QTest::newRow("user and password") << "Base"
                                       << "ANNA"
                                       << "secret" << true;
    QTest::newRow("no password") << "Base"
                                 << "ANNA"
                                 << "" << false;
    QTest::newRow("no user") << "Base"
                             << ""
                             << "secret" << false;
    QTest::newRow("local tables need no login") << "Local"
                                                << ""
                                                << "" << true;
}

void tst_rDBConnect::okEnabling()
{
    QFETCH(QString, alias);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, enabled);

    // Base has no user of its own. Otherwise selecting it would fill the empty user field, as
    // aliasChangeKeepsTypedUser() shows.
    RegisterAlias(Alias(QStringLiteral("Base"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/b.fdb"), QString()));
    RegisterAlias(Alias(
        QStringLiteral("Local"), QStringLiteral("STANDARD"), QStringLiteral("/tmp/t"), QString()));
    TrDBConnect connect;
    TrPasswordDlg dialog(&connect);
    // The alias goes first because selecting it may write to the user field; the texts set
    // afterwards are then the ones that count.
    dialog.SelectAlias(alias);
    dialog.EditUser()->setText(user);
    dialog.EditPassword()->setText(password);
    QCOMPARE(dialog.OKBtn()->isEnabled(), enabled);
}

void tst_rDBConnect::aliasChangeKeepsTypedUser()
{
    RegisterAlias(Alias(QStringLiteral("First"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/1.fdb"), QStringLiteral("sysdba")));
    RegisterAlias(Alias(QStringLiteral("Second"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/2.fdb"), QStringLiteral("boris")));
    TrDBConnect connect;
    TrPasswordDlg dialog(&connect);

    // An empty user takes the alias's user in upper case.
    dialog.SelectAlias(QStringLiteral("First"));
    QCOMPARE(dialog.EditUser()->text(), QStringLiteral("SYSDBA"));

    // setText() moves no focus, so the exit handler is called by hand. It trims the blanks but
    // keeps the case: "  anna  " becomes "anna", while a name taken from the alias is put in upper
    // case.
    dialog.EditUser()->setText(QStringLiteral("  anna  "));
    dialog.EditUserExit();
    QCOMPARE(dialog.EditUser()->text(), QStringLiteral("anna"));
    dialog.EditPassword()->setText(QStringLiteral("x"));
    // Second suggests boris, but the user field is no longer empty, so neither the typed name nor
    // the password may change.
    dialog.SelectAlias(QStringLiteral("Second"));
    QCOMPARE(dialog.SelectedAlias(), QStringLiteral("Second"));
    QCOMPARE(dialog.EditUser()->text(), QStringLiteral("anna"));
    QCOMPARE(dialog.EditPassword()->text(), QStringLiteral("x"));
}

void tst_rDBConnect::regKeyReadsRememberedAliasAndUser()
{
    {
        // The block ends this registry object before SetRegKey() reads. init() has removed the
        // file, so OpenKey() is told to create the key.
        TRegistry registry;
        QVERIFY(registry.OpenKey(kRegKey, true));
        registry.WriteString(QStringLiteral("Database"), QStringLiteral("Demo"));
        registry.WriteString(QStringLiteral("User"), QStringLiteral("ANNA"));
    }
    TrDBConnect connect;
    // The values are read as soon as the key is set, without a login or a dialog.
    connect.SetRegKey(kRegKey);
    QCOMPARE(connect.Alias(), QStringLiteral("Demo"));
    QCOMPARE(connect.User(), QStringLiteral("ANNA"));

    // A key that does not exist reads nothing.
    TrDBConnect other;
    // Set before the key, to prove that a missing key leaves the present alias alone and does not
    // blank it.
    other.SetAlias(QStringLiteral("Kept"));
    other.SetRegKey(QStringLiteral("\\Software\\KV\\Nothing"));
    QCOMPARE(other.Alias(), QStringLiteral("Kept"));
}

void tst_rDBConnect::executePreselectsRemembered()
{
    RegisterAlias(Alias(QStringLiteral("Demo"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/d.fdb"), QStringLiteral("sysdba")));
    RegisterAlias(Alias(QStringLiteral("Other"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/o.fdb"), QStringLiteral("sysdba")));
    TrDBConnect connect;
    // Lower case against the registered Demo: the match ignores case, and the dialog then shows
    // the registered spelling. The second alias makes sure that Demo is chosen because it is
    // remembered, not because it is the only one.
    connect.SetAlias(QStringLiteral("demo"));
    connect.SetUser(QStringLiteral("ANNA"));
    QString alias, user;
    bool userFocus = false;
    // Called with the dialog where a user would otherwise work in it. The cast relies on Execute()
    // opening only a TrPasswordDlg here. The returned number serves as the dialog's result, so
    // Rejected makes Execute() return false.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto &dialog = static_cast<TrPasswordDlg &>(d);
        alias = dialog.SelectedAlias();
        user = dialog.EditUser()->text();
        // Records whether the user field is enabled, not whether it has the focus.
        userFocus = dialog.EditUser()->isEnabled();
        return int(QDialog::Rejected);
    });
    QCOMPARE(connect.Execute(), false);
    QCOMPARE(alias, QStringLiteral("Demo"));
    QCOMPARE(user, QStringLiteral("ANNA"));
    QVERIFY(userFocus);
}

// At the first login nothing is remembered: the only alias is chosen, its user filled in, and
// the dialog opens in the password field, so the password and Enter are all there is to type.
void tst_rDBConnect::firstLoginOffersTheOnlyAlias()
{
    RegisterAlias(Alias(QStringLiteral("Demo"), QStringLiteral("INTRBASE"),
        QStringLiteral("/tmp/d.fdb"), QStringLiteral("sysdba")));
    TrDBConnect connect;
    QString alias, user;
    QWidget *focus = nullptr;
    QWidget *password = nullptr;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto &dialog = static_cast<TrPasswordDlg &>(d);
        // The application has a focus widget only while one of its windows is active, so the
        // dialog is really shown. If it does not become active in time, focus stays null and the
        // last comparison fails.
        dialog.show();
        dialog.activateWindow();
        if (QTest::qWaitForWindowActive(&dialog))
            focus = QApplication::focusWidget();
        password = dialog.EditPassword();
        alias = dialog.SelectedAlias();
        user = dialog.EditUser()->text();
        return int(QDialog::Rejected);
    });
    QCOMPARE(connect.Execute(), false);
    QCOMPARE(alias, QStringLiteral("Demo"));
    QCOMPARE(user, QStringLiteral("SYSDBA"));
    QCOMPARE(focus, password);
}

void tst_rDBConnect::connectRemembersAliasAndUserNotPassword()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // The test's own attachment is closed before TDatabase opens the same file through the alias.
    db.Attachment()->detach();
    RegisterAlias(Alias(
        QStringLiteral("Test"), QStringLiteral("INTRBASE"), db.Path(), QStringLiteral("SYSDBA")));

    TDatabase vesk(QStringLiteral("Vesk"));
    // The version check hangs on this handler. DBCodeValue, compared below, shows that it ran for
    // this database.
    vesk.AfterConnect = VeskAfterConnect;
    TrDBConnect connect;
    connect.SetDatabase(&vesk);
    connect.SetRegKey(kRegKey);
    // Goes straight to the connection without a dialog. The database is a local file and opens
    // with this made-up password, which is easy to search for afterwards.
    connect.Connect(
        QStringLiteral("Test"), QStringLiteral("SYSDBA"), QStringLiteral("secret-word"));
    QVERIFY(vesk.Connected());
    QCOMPARE(vesk.AliasName(), QStringLiteral("Test"));
    QCOMPARE(connect.Password(), QStringLiteral("secret-word"));
    QCOMPARE(DBCodeValue, QStringLiteral("vesk"));

    TRegistry registry;
    // Opened without creating it, so success alone proves that Connect() wrote the key.
    QVERIFY(registry.OpenKey(kRegKey, false));
    QCOMPARE(registry.ReadString(QStringLiteral("Database")), QStringLiteral("Test"));
    QCOMPARE(registry.ReadString(QStringLiteral("User")), QStringLiteral("SYSDBA"));
    QFile file(m_dir.filePath(QStringLiteral("registry.reg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw file is searched, so the password would be found under whatever value name it was
    // stored.
    QVERIFY(!file.readAll().contains("secret-word"));
    vesk.Close();
}

void tst_rDBConnect::versionCheckRefusesOldDatabase()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // 1.0.20 is below the required 1.1.15 because the second part decides, 0 against 1. Comparing
    // the last parts, 20 against 15, would wrongly accept it.
    KV_DB(db.Exec(QStringLiteral("UPDATE R_VERSION SET VERSION = '1.0.20'")));
    db.Attachment()->detach();
    RegisterAlias(Alias(
        QStringLiteral("Old"), QStringLiteral("INTRBASE"), db.Path(), QStringLiteral("SYSDBA")));

    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.AfterConnect = VeskAfterConnect;
    TrDBConnect connect;
    connect.SetDatabase(&vesk);
    connect.SetMaxAttempts(3);
    // With auto logon and all three values given, Execute() tries them by itself, and the refusal
    // comes out as an exception to the caller.
    connect.SetAutoLogon(true);
    connect.SetAlias(QStringLiteral("Old"));
    connect.SetUser(QStringLiteral("SYSDBA"));
    connect.SetPassword(QStringLiteral("x"));
    try {
        connect.Execute();
        QFAIL("an old database was accepted");
    } catch (const EAnyError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Требуется база данных версии 1.1.15 или выше."));
    }
    // The check runs when the connection is already open, so a refusal has to close it again. It
    // also costs an attempt: 3 - 1 = 2.
    QVERIFY(!vesk.Connected());
    QCOMPARE(connect.Attempts(), 2);
}

void tst_rDBConnect::wrongDatabaseTypeRefused()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // Only the type code is changed. The version stays acceptable, so the refusal can come from
    // the type alone.
    KV_DB(db.Exec(QStringLiteral("UPDATE R_VERSION SET DBCODE = 'sklad'")));
    db.Attachment()->detach();
    RegisterAlias(Alias(
        QStringLiteral("Sklad"), QStringLiteral("INTRBASE"), db.Path(), QStringLiteral("SYSDBA")));

    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.AfterConnect = VeskAfterConnect;
    TrDBConnect connect;
    connect.SetDatabase(&vesk);
    try {
        connect.Connect(QStringLiteral("Sklad"), QStringLiteral("SYSDBA"), QStringLiteral("x"));
        QFAIL("a database of another type was accepted");
    } catch (const EAnyError &e) {
        QCOMPARE(e.Title(), QStringLiteral("Ошибка проверки версии базы данных:"));
        // Only the beginning is compared, which leaves the rest of the message free to change.
        QVERIFY(e.Message().startsWith(
            QStringLiteral("Программа не может работать с базами данных типа sklad.")));
    }
    QVERIFY(!vesk.Connected());
}

// The first row has no table at all. The second has one of the right name with other columns, so
// the check gets past the table and stops at the missing DBCODE. Its DROP must come before the
// CREATE, which needs the name free.
void tst_rDBConnect::foreignDatabaseRefusedInPlainWords_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("message");
    QTest::newRow("no version table")
        << QStringList { QStringLiteral("DROP TABLE R_VERSION") }
        << "Эта база данных не является базой данных отчетности: в ней нет "
           "таблицы версии R_Version.";
    QTest::newRow("version table of another kind")
        << QStringList { QStringLiteral("DROP TABLE R_VERSION"),
               QStringLiteral("CREATE TABLE R_VERSION (PRODUCT VARCHAR(20), RELEASE_NO INTEGER)") }
        << "Эта база данных не является базой данных отчетности: в ее таблице версии R_Version нет "
           "столбца DBCODE.";
}

void tst_rDBConnect::foreignDatabaseRefusedInPlainWords()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, message);
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // The statements run in the order of the row, on the test's attachment, before it is closed
    // for the login.
    for (const QString &sql : statements)
        KV_DB(db.Attachment()->executeImmediate(sql));
    db.Attachment()->detach();
    RegisterAlias(Alias(QStringLiteral("Foreign"), QStringLiteral("INTRBASE"), db.Path(),
        QStringLiteral("SYSDBA")));
    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.AfterConnect = VeskAfterConnect;
    TrDBConnect connect;
    connect.SetDatabase(&vesk);
    try {
        connect.Connect(QStringLiteral("Foreign"), QStringLiteral("SYSDBA"), QStringLiteral("x"));
        QFAIL("a database of another program was accepted");
    } catch (const EAnyError &e) {
        QCOMPARE(e.Title(), QStringLiteral("Ошибка проверки версии базы данных:"));
        QCOMPARE(e.Message(), message);
    }
    QVERIFY(!vesk.Connected());
}

void tst_rDBConnect::attemptsRunOutAndDialogCloses()
{
    // An alias whose database does not exist fails every connect.
    RegisterAlias(Alias(QStringLiteral("Missing"), QStringLiteral("INTRBASE"),
        m_dir.filePath(QStringLiteral("no-such.fdb")), QStringLiteral("SYSDBA")));
    // No AfterConnect is needed: the database file is missing, so a connection is never made.
    TDatabase vesk(QStringLiteral("Vesk"));
    TrDBConnect connect;
    connect.SetDatabase(&vesk);
    connect.SetAlias(QStringLiteral("Missing"));
    QList<int> attemptsAfterClick;
    bool visibleAfterFailure = true;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto &dialog = static_cast<TrPasswordDlg &>(d);
        bool finished = false;
        // Tells the loop that the dialog closed by itself. The dialog is also the context object,
        // so the handler goes when the dialog does.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&] { finished = true; });
        dialog.EditPassword()->setText(QStringLiteral("pw"));
        // Five is above the three clicks expected, so a dialog that fails to close ends the loop
        // and shows up as extra entries in attemptsAfterClick.
        for (int i = 0; i < 5 && !finished && dialog.OKBtn()->isEnabled(); ++i) {
            dialog.OKBtn()->click();
            attemptsAfterClick << connect.Attempts();
            // Stays true only if OpenPanel is hidden again after each failed click.
            visibleAfterFailure = visibleAfterFailure && !dialog.OpenPanel()->isVisible();
        }
        // Passes on the result the dialog gave itself when it closed, so Execute() returning false
        // is the dialog's doing and not the answerer's.
        return dialog.result();
    });
    QCOMPARE(connect.Execute(), false);
    // SetMaxAttempts() is not called, so the count starts at its default of 3: the clicks leave 2,
    // 1 and 0, and at 0 the dialog closes. Each of the three failures also reaches the sink.
    QCOMPARE(attemptsAfterClick, QList<int>({ 2, 1, 0 }));
    QCOMPARE(m_errors.size(), 3);
    QVERIFY(visibleAfterFailure);
    QVERIFY(!vesk.Connected());
}

void tst_rDBConnect::wrongPasswordOnServerKeepsConnection()
{
    // A server is required because a local file accepts any password, as the logins above rely on.
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    const QString password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir makes a directory for its owner only, while the server may run as another user
    // and has to create the database file in it.
    QFile::setPermissions(dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    fb::ConnectParams params;
    // The form is server:path, and the path is one on the server's machine, so the server must see
    // the same directory as the test.
    params.database = server + QLatin1Char(':') + dir.filePath(QStringLiteral("server.fdb"));
    params.user = QStringLiteral("SYSDBA");
    params.password = password;
    try {
        TDbSchema().Create(params, false)->detach();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
    RegisterAlias(Alias(QStringLiteral("Server"), QStringLiteral("INTRBASE"), params.database,
        QStringLiteral("SYSDBA")));

    TDatabase vesk(QStringLiteral("Vesk"));
    vesk.AfterConnect = VeskAfterConnect;
    TrDBConnect connect;
    connect.SetDatabase(&vesk);
    connect.SetRegKey(kRegKey);
    // The correct login comes first. Its connection and password are what the failed attempt below
    // must leave unchanged.
    connect.Connect(QStringLiteral("Server"), QStringLiteral("SYSDBA"), password);
    QVERIFY(vesk.Connected());

    // Through the dialog: a wrong password is refused, the dialog stays while attempts remain,
    // and the connection made before stays connected all along.
    QList<bool> connectedAfterClick;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto &dialog = static_cast<TrPasswordDlg &>(d);
        bool finished = false;
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&] { finished = true; });
        dialog.EditUser()->setText(QStringLiteral("SYSDBA"));
        // The prefix makes the password differ from the right one, whatever that is.
        dialog.EditPassword()->setText(QStringLiteral("wrong-") + password);
        dialog.OKBtn()->click();
        // Both facts are noted inside the dialog, right after the click: the old connection is
        // still open, and the dialog has not finished. Checking only after Execute() would miss a
        // connection dropped for a while.
        connectedAfterClick << vesk.Connected();
        connectedAfterClick << !finished;
        return int(QDialog::Rejected);
    });
    QCOMPARE(connect.Execute(), false);
    QCOMPARE(connectedAfterClick, QList<bool>({ true, true }));
    QCOMPARE(m_errors.size(), 1);
    // One wrong password costs one of three attempts. The component also keeps the password that
    // worked, not the one just refused.
    QCOMPARE(connect.Attempts(), 2);
    QVERIFY(vesk.Connected());
    QCOMPARE(connect.Password(), password);
    vesk.Close();
}

// Supplies main() with a QApplication, which the dialogs need.
QTEST_MAIN(tst_rDBConnect)
#include "tst_rdbconnect.moc"
