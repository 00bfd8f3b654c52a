// The users window of the dictionaries program on a server database: an administrator adds a
// user with a password, gives it a right on a branch with its subtree, and that user then sees
// exactly that subtree's entries in the register; removing the last listed user asks first, and
// the login stays on the server until it is removed separately. Needs the private test server.

#include "TestDatabase.h"

#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/rFormErrorMes.h"
#include "dict/DictForm.h"
#include "dict/DictWindows.h"
#include "dict/FormUsers.h"
#include "model/DM1.h"
#include "model/DictDM.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// Kept in upper case because the add dialog is given "kvu_branch" and the users list is expected
// to show "KVU_BRANCH". DROP USER takes the name unquoted, which Firebird also folds to upper
// case.
const QString kLogin = QStringLiteral("KVU_BRANCH");
const QString kPassword = QStringLiteral("Kv-users-3");

} // namespace

// The answerers installed by initTestCase capture this object and share its state: m_dialog
// scripts the reply to the next dialog, while m_errors and m_messages collect what the program
// reported. A test must set m_dialog before it triggers a command that opens a dialog.
class TestFormUsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void addGrantAndTheRegisterShowsTheSubtree();

private:
    // DATAID -> BRANCH of the register's rows as the reporting data module shows them to `user`.
    QMap<int, int> Register(const QString &user, const QString &password, bool *mayClose = nullptr);
    QStringList Users(TFormUsers *window) const;
    QVariant CompanyId(const QString &name) const;

    QTemporaryDir m_dir;
    // An empty m_server means no test server; the test then skips itself and m_db stays null.
    QString m_server, m_sysdbaPassword;
    std::unique_ptr<TTestDatabase> m_db;
    QStringList m_errors;
    QList<TMessageRequest> m_messages;
    std::function<int(QDialog &)> m_dialog;
};

void TestFormUsers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both variables point into the temporary directory and are set before RegisterAlias below.
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    m_sysdbaPassword = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    if (m_server.isEmpty())
        return;
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo, m_server, m_sysdbaPassword);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    // A login left over from an earlier run that stopped half-way.
    try {
        // A login belongs to the server and not to the test database, so a new database does not
        // get rid of it. DROP USER fails when there is no such login, which is the usual case
        // here, hence the ignored exception.
        m_db->Exec(QStringLiteral("DROP USER %1").arg(kLogin));
    } catch (const std::exception &) {
    }
    // The test logs in through this alias by the name "Server", so the two strings must stay
    // equal.
    TAliasInfo alias;
    alias.Name = QStringLiteral("Server");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    // Questions that offer Yes are confirmed and the rest get OK. The removal of the user later in
    // the test goes through because of this.
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_messages.append(r);
        return r.Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    // The error dialog is picked out first and its text stored, so a failed command shows up in
    // the m_errors checks instead of blocking the run. Other dialogs go to m_dialog, and with none
    // set they are rejected.
    TMessageService::SetDialogAnswerer([this](QDialog &d) {
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d)) {
            m_errors.append(error->LMessage->text());
            return int(QDialog::Accepted);
        }
        return m_dialog ? m_dialog(d) : int(QDialog::Rejected);
    });
}

void TestFormUsers::cleanupTestCase()
{
    // The login has to be dropped while m_db still holds its connection, so this comes before the
    // reset. m_db is null when the run had no server.
    if (m_db) {
        try {
            m_db->Exec(QStringLiteral("DROP USER %1").arg(kLogin));
        } catch (const std::exception &) {
        }
    }
    m_db.reset();
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
}

QMap<int, int> TestFormUsers::Register(const QString &user, const QString &password, bool *mayClose)
{
    // A fresh data module for each call means a new login, so the result reflects the rights
    // stored at that moment and not those of an earlier connection. A failed login or query leaves
    // as an exception.
    TDM1 dm;
    dm.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), m_db->Path());
    dm.Vesk->SetParamValue(QStringLiteral("USER NAME"), user);
    dm.Vesk->SetParamValue(QStringLiteral("PASSWORD"), password);
    dm.Vesk->Open();
    dm.OpenTables();
    // Read after OpenTables and before the database is closed; callers that pass no pointer skip
    // it.
    if (mayClose)
        *mayClose = dm.Rights.MayClosePeriods();
    QMap<int, int> shown;
    TDataSet *list = dm.ReportList;
    const TField *key = list->FieldByName(QStringLiteral("DATAID"));
    const TField *branch = list->FieldByName(QStringLiteral("BRANCH"));
    // FetchedCount counts just the rows already fetched, so without FetchAll the map could miss
    // the end of the register.
    list->FetchAll();
    for (int r = 0; r < list->FetchedCount(); ++r)
        shown.insert(list->ValueAt(r, key).toInt(), list->ValueAt(r, branch).toInt());
    dm.CloseDatabase();
    return shown;
}

QStringList TestFormUsers::Users(TFormUsers *window) const
{
    QStringList users;
    for (int r = 0; r < window->GridUsers->rowCount(); ++r)
        users << window->GridUsers->item(r, 0)->text();
    return users;
}

QVariant TestFormUsers::CompanyId(const QString &name) const
{
    // The name is bound as a parameter; the id found is the root of the subtree query in the test.
    return m_db->Scalar(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = ?"), {name});
}

void TestFormUsers::addGrantAndTheRegisterShowsTheSubtree()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    QMap<int, int> all;
    try {
        // The administrator's view is taken before any user is added. It is the full set from
        // which the expected subtree is cut, and which must come back once the user is removed.
        all = Register(QStringLiteral("SYSDBA"), m_sysdbaPassword);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
    QVERIFY(!all.isEmpty());

    TDictDM dm;
    RegisterDictWindows(&dm);
    auto form = std::make_unique<TDictForm>(&dm);
    TDictLogin login;
    login.Alias = QStringLiteral("Server");
    login.User = QStringLiteral("SYSDBA");
    login.Password = m_sysdbaPassword;
    login.HasPassword = true;
    // The login is handed over before the database is opened. m_dialog is still empty here, so a
    // login dialog, if one appeared, would be rejected.
    form->SetStartLogin(login);
    form->onOpenDatabase(nullptr);
    QVERIFY(dm.Connected());
    form->show();
    QVERIFY2(form->AUsers->isEnabled(), qPrintable(form->AUsers->toolTip()));
    form->AUsers->trigger();
    auto *window = qobject_cast<TFormUsers *>(form->ChildByName(QStringLiteral("FormUsers")));
    QVERIFY(window);
    QCOMPARE(Users(window), QStringList{QStringLiteral("SYSDBA (администратор)")});

    // A new user with a password.
    m_dialog = [](QDialog &d) {
        // Returning result() passes on whatever accept() decided, so input refused by the dialog
        // is not reported as accepted.
        auto *add = qobject_cast<TFormAddUser *>(&d);
        if (!add)
            return int(QDialog::Rejected);
        add->EditLogin->setText(QStringLiteral("kvu_branch"));
        add->EditPassword->setText(kPassword);
        add->EditRepeat->setText(kPassword);
        add->accept();
        return add->result();
    };
    window->AAddUser->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(Users(window), (QStringList{QStringLiteral("SYSDBA (администратор)"), kLogin}));
    // The new user must be the chosen one, since the grant and the period right below are meant
    // for it.
    QCOMPARE(window->ChosenLogin(), kLogin);
    // Being listed without any right gives an empty register, not an error.
    QVERIFY(Register(kLogin, kPassword).isEmpty());

    // Read on the first branch with the organisations below it.
    const QString branchName = QStringLiteral("Уралмаш-Сервис");
    m_dialog = [&](QDialog &d) {
        auto *grant = qobject_cast<TFormGrantRight *>(&d);
        if (!grant)
            return int(QDialog::Rejected);
        // The search is recursive because the branch may sit below other companies in the tree,
        // and it matches on the start of the item's text.
        const QList<QTreeWidgetItem *> found
            = grant->TreeCompanies->findItems(branchName, Qt::MatchStartsWith | Qt::MatchRecursive);
        if (found.isEmpty())
            return int(QDialog::Rejected);
        grant->TreeCompanies->setCurrentItem(found.first());
        grant->CheckSubtree->setChecked(true);
        // The level is found by its data value 1 and not by its position in the list; the grid
        // later shows it as "чтение".
        grant->ComboLevel->setCurrentIndex(grant->ComboLevel->findData(1));
        grant->accept();
        return grant->result();
    };
    window->AGrant->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(window->GridRights->rowCount(), 1);
    QCOMPARE(window->GridRights->item(0, 1)->text(), branchName);
    QCOMPARE(window->GridRights->item(0, 2)->text(), QStringLiteral("да"));
    QCOMPARE(window->GridRights->item(0, 3)->text(), QStringLiteral("чтение"));

    // The expected subtree is worked out in SQL, independently of the program's own rights code.
    // The query starts with the branch and keeps adding companies whose HIGHER is already in S:
    // with 5 as the branch, 8 under 5 and 9 under 8, it yields 5, 8 and 9. HIGHER must not form a
    // cycle.
    const QList<QVariantList> subtreeRows = m_db->Rows(
        QStringLiteral("WITH RECURSIVE S (ID) AS (SELECT COMPID FROM COMPANY WHERE COMPID = ? "
                       "UNION ALL SELECT C.COMPID FROM COMPANY C JOIN S ON C.HIGHER = S.ID) SELECT ID FROM S"),
        {CompanyId(branchName)});
    QSet<int> subtree;
    for (const QVariantList &r : subtreeRows)
        subtree.insert(r.value(0).toInt());
    // With a single company the check could not tell a grant with the subtree from one on the
    // branch alone.
    QVERIFY(subtree.size() > 1);
    QMap<int, int> expected;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        if (subtree.contains(it.value()))
            expected.insert(it.key(), it.value());
    QVERIFY(!expected.isEmpty());
    // Expected rows must be some but not all of the register, otherwise an ignored right would
    // pass the comparison.
    QVERIFY(expected.size() < all.size());
    QCOMPARE(Register(kLogin, kPassword), expected);

    // The right to close periods, given and taken back with the window's check command; the
    // reporting program reads it as the server gives it.
    bool mayClose = true;
    // mayClose starts as true, so the false checked next must have come from the data module.
    Register(kLogin, kPassword, &mayClose);
    QVERIFY(!mayClose);
    QVERIFY(window->AClosePeriods->isEnabled());
    QVERIFY(!window->AClosePeriods->isChecked());
    window->AClosePeriods->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY(window->AClosePeriods->isChecked());
    QCOMPARE(window->GridUsers->item(window->GridUsers->currentRow(), 3)->text(), QStringLiteral("да"));
    // The grid could show a value that was not saved, so the stored column is read as well, and
    // the next Register call checks it through a new login.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT CLOSEPERIODS FROM R_USERS WHERE USERNAME = ?"), {kLogin}).toString(),
             QStringLiteral("1"));
    Register(kLogin, kPassword, &mayClose);
    QVERIFY(mayClose);
    window->AClosePeriods->trigger();
    QVERIFY(!window->AClosePeriods->isChecked());
    Register(kLogin, kPassword, &mayClose);
    QVERIFY(!mayClose);

    // The only listed user: removing it asks, saying that everything opens, and keeps the login.
    m_messages.clear();
    // The list of messages was emptied just before, so the count of one belongs to this command.
    // The answerer replies Yes if it is offered.
    window->ARemove->trigger();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().Text.contains(QStringLiteral("каждый, кто может войти на сервер")),
             qPrintable(m_messages.first().Text));
    QCOMPARE(Users(window), QStringList{QStringLiteral("SYSDBA (администратор)")});
    // With nobody listed the rights no longer restrict anything: the same login that saw one
    // subtree now sees the whole register.
    QCOMPARE(Register(kLogin, kPassword), all);
    // SEC$USERS lists the server's logins. The remaining one is dropped in cleanupTestCase.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {kLogin}).toInt(), 1);

    // The form uses dm and the registered windows, so it goes before both.
    form.reset();
    UnregisterDictWindows();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

QTEST_MAIN(TestFormUsers)
#include "tst_formusers.moc"
