// The dictionaries program on a server database honours the user's rights: per kind of user
// (administrator, the dictionaries right, set-up, enter, read) which commands of the
// organisations and periods windows and of the frame are enabled, and that a disabled command
// says why. Needs the private test server (KV_TEST_SERVER).

#include "TestDatabase.h"

#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/rDBActions.h"
#include "components/rFormErrorMes.h"
#include "dict/DictForm.h"
#include "dict/DictWindows.h"
#include "dict/FormCompanies.h"
#include "dict/FormPeriods.h"
#include "model/DictDM.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates four server users with different rights in one shared demo database, then logs the
// dictionaries form in as each of them and as SYSDBA, and compares the commands' state and
// tooltips with what that user may do. The database and its alias are made once; the data module,
// windows and form are built by Start in each test and torn down after it. A last test calls the
// data module directly, so the refusal has to come from below the user interface. Without a test
// server the tests skip themselves.
const char *const kPassword = "Kv-dict-r1";

} // namespace

class TestDictRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs this after each test function and each data row, so every user starts from a
    // fresh data module and form.
    void cleanup();

    void commandsPerUser_data();
    void commandsPerUser();
    void serverRefusalIsRussian();

private:
    // Builds the data module and form, logs in as the user and returns whether the database is
    // connected; on failure m_errors holds the error texts shown.
    bool Start(const QString &user);

    QTemporaryDir m_dir;
    QString m_server, m_sysdbaPassword;
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TDictDM> m_dm;
    // Declared after m_dm, whose raw pointer it was given, so implicit destruction also takes the
    // form first.
    std::unique_ptr<TDictForm> m_form;
    QStringList m_errors;
};

void TestDictRights::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    m_sysdbaPassword = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    // Leaving early is not a failure: m_db stays null, and each test checks m_server before it
    // uses the database.
    if (m_server.isEmpty())
        return;
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo, m_server, m_sysdbaPassword);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    // (user, SETUP, DICT, level on the owner with its subtree)
    const QList<std::tuple<QString, QString, QString, int>> users = {
        {QStringLiteral("KVD_DICT"), QStringLiteral("0"), QStringLiteral("1"), 1},
        {QStringLiteral("KVD_SETUP"), QStringLiteral("1"), QStringLiteral("0"), 1},
        {QStringLiteral("KVD_ENTER"), QStringLiteral("0"), QStringLiteral("0"), 2},
        {QStringLiteral("KVD_READ"), QStringLiteral("0"), QStringLiteral("0"), 1},
    };
    for (const auto &[user, setup, dict, level] : users) {
        // Server users live outside the test database and can survive an earlier run; OR ALTER
        // accepts an existing one and sets its password again.
        KV_DB(m_db->Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(user, QLatin1String(kPassword))));
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP, DICT) VALUES (?, ?, ?)"), {user, setup, dict}));
        // The branch comes from CONFIG, so the right is on the owner, and SUBTREE '1' extends it
        // to the organisations below.
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) "
                                        "SELECT ?, OWNER, '1', ? FROM CONFIG"),
                         {user, level}));
    }
    TAliasInfo alias;
    alias.Name = QStringLiteral("Server");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
}

void TestDictRights::cleanupTestCase()
{
    m_db.reset();
}

void TestDictRights::cleanup()
{
    // The order matters: the form and the registered windows were handed the raw m_dm pointer, so
    // both go before the data module does.
    m_form.reset();
    UnregisterDictWindows();
    m_dm.reset();
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
}

bool TestDictRights::Start(const QString &user)
{
    m_errors.clear();
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
    // Error dialogs have their text recorded and every dialog is rejected, so none waits for a
    // person and a failed login ends as an unconnected data module.
    TMessageService::SetDialogAnswerer([this](QDialog &d) {
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d))
            m_errors.append(error->LMessage->text());
        return int(QDialog::Rejected);
    });
    m_dm = std::make_unique<TDictDM>();
    RegisterDictWindows(m_dm.get());
    m_form = std::make_unique<TDictForm>(m_dm.get());
    TDictLogin login;
    login.Alias = QStringLiteral("Server");
    login.User = user;
    // SYSDBA's password comes from the environment; the users made in initTestCase all share
    // kPassword.
    login.Password = user == QLatin1String("SYSDBA") ? m_sysdbaPassword : QLatin1String(kPassword);
    login.HasPassword = true;
    m_form->SetStartLogin(login);
    m_form->onOpenDatabase(nullptr);
    m_form->show();
    return m_dm->Connected();
}

void TestDictRights::commandsPerUser_data()
{
    QTest::addColumn<QString>("user");
    // The expected answer for commands that change organisations and periods. Neither SETUP = '1'
    // (KVD_SETUP) nor level 2 (KVD_ENTER) grants it; among the created users only DICT = '1' does.
    QTest::addColumn<bool>("mayKeep");
    QTest::newRow("administrator") << QStringLiteral("SYSDBA") << true;
    QTest::newRow("dictionaries right") << QStringLiteral("KVD_DICT") << true;
    QTest::newRow("set-up") << QStringLiteral("KVD_SETUP") << false;
    QTest::newRow("enter") << QStringLiteral("KVD_ENTER") << false;
    QTest::newRow("read") << QStringLiteral("KVD_READ") << false;
}

void TestDictRights::commandsPerUser()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QFETCH(QString, user);
    QFETCH(bool, mayKeep);
    QVERIFY2(Start(user), qPrintable(m_errors.join('\n')));
    // Only an administrator keeps users.
    QCOMPARE(m_form->AUsers->isEnabled(), user == QLatin1String("SYSDBA"));
    // Both sides are booleans: the tooltip must name the administrator for everyone except SYSDBA,
    // for whom the word must be absent.
    QVERIFY2(m_form->AUsers->toolTip().contains(QStringLiteral("администратор")) == (user != QLatin1String("SYSDBA")),
             qPrintable(m_form->AUsers->toolTip()));
    const QString reason = QStringLiteral("Нет права ведения справочников");

    m_form->ACompanies->trigger();
    auto *companies = qobject_cast<TFormCompanies *>(m_form->ChildByName(QStringLiteral("FormCompanies")));
    QVERIFY(companies);
    // Runs the event loop briefly so that pending updates of the actions can happen before their
    // state is read.
    QTest::qWait(50);
    // With rows present, an empty table cannot be why a command is disabled.
    QVERIFY(!m_dm->Company->IsEmpty());
    const QList<QAction *> companyCommands = {companies->AMove, companies->AOwner, m_form->AInsert, m_form->AEdit,
                                              m_form->ADelete};
    for (QAction *a : companyCommands) {
        QVERIFY2(a->isEnabled() == mayKeep, qPrintable(a->objectName()));
        // The reason must show exactly when the command is disabled. For KVD_READ mayKeep is
        // false, so the tooltip must contain it; for KVD_DICT mayKeep is true, so it must not.
        QVERIFY2(a->toolTip().contains(reason) != mayKeep, qPrintable(a->objectName() + ": " + a->toolTip()));
    }
    // Dragging in the tree is checked separately because it does not go through the actions above.
    QVERIFY(companies->companiesTree->dragEnabled() == mayKeep);

    m_form->APeriods->trigger();
    auto *periods = qobject_cast<TFormPeriods *>(m_form->ChildByName(QStringLiteral("FormPeriods")));
    QVERIFY(periods);
    QTest::qWait(50);
    QVERIFY(!m_dm->Period->IsEmpty());
    // The frame's insert and edit actions are checked again, now with the periods window open. The
    // casts give the braced list a single element type.
    for (QAction *a : {periods->ACreateYear, periods->AWorkPeriod, static_cast<QAction *>(m_form->AInsert),
                       static_cast<QAction *>(m_form->AEdit)}) {
        QVERIFY2(a->isEnabled() == mayKeep, qPrintable(a->objectName()));
        QVERIFY2(a->toolTip().contains(reason) != mayKeep, qPrintable(a->objectName() + ": " + a->toolTip()));
    }
    // Catches error dialogs that the answerer dismissed while the windows were opening.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void TestDictRights::serverRefusalIsRussian()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    // Past the disabled commands the server itself refuses, in Russian, and nothing changes.
    QVERIFY(Start(QStringLiteral("KVD_ENTER")));
    // Read before the attempt, to be compared with the stored value at the end.
    const QVariant before = m_dm->WorkPeriod;
    m_dm->Period->First();
    m_dm->Period->Next();
    QString why;
    try {
        // Called directly on the data module, bypassing the actions. If nothing is thrown, why
        // stays empty and the next check fails.
        m_dm->SetWorkPeriod(m_dm->Period->FieldByName(QStringLiteral("PERID"))->Value());
    } catch (const std::exception &e) {
        why = TTestDatabase::Describe(e);
    }
    QVERIFY2(why.contains(QStringLiteral("Нет права ведения справочников")), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("KVD_ENTER")), qPrintable(why));
    // Read through the test database's own connection, so it shows what is stored and not what the
    // refused user's data module holds.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT PERIOD FROM MODULE WHERE MODID = 'R'")), before);
}

QTEST_MAIN(TestDictRights)
#include "tst_dictrights.moc"
