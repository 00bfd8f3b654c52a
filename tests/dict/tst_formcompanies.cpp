// The dictionaries program offscreen on the demo database: its login as the reporting program
// starts it, and the organisations window driven through the frame's commands, the window's
// own commands and the dialogs' buttons: a branch under a branch, moves in the tree and the
// refusals the user sees.

#include "TestDatabase.h"
#include "BoundKeys.h"

#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/rDBActions.h"
#include "components/rFormErrorMes.h"
#include "components/widgets/DBComboBox.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBMemo.h"
#include "dict/DictForm.h"
#include "dict/DictWindows.h"
#include "dict/FormCompanies.h"
#include "dict/FormCompany.h"
#include "dict/FormMoveCompany.h"
#include "frame/rPasswordDlg.h"
#include "model/DictDM.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTest>

#include <functional>

namespace {

// Does for a line edit what a keystroke would: setText alone leaves the edit unmodified and emits
// textChanged but not textEdited, so a slot waiting for the user's own change would not run.
void Type(QLineEdit *edit, const QString &text)
{
    // As typed by the user (keyClicks cannot type Cyrillic).
    edit->setFocus();
    // setText clears the modified flag, so the flag is set after it, and textEdited goes out last,
    // when a listener can already read both the new text and the flag.
    edit->setText(text);
    edit->setModified(true);
    emit edit->textEdited(text);
}

} // namespace

// Each test works on its own demo database, data module and frame, built in init() and dropped in
// cleanup(); the directory and the two environment variables last for the whole run. No dialog has
// to wait for a user: the message service hands it to a handler, which presses the buttons and
// returns the result.
class TestFormCompanies : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, but init and cleanup around every test and every data row,
    // so both rows of startsOnTheGivenLogin get a new database and a new frame.
    void initTestCase();
    void init();
    void cleanup();

    // The _data suffix makes this slot the source of the rows for the test of the same name; it is
    // not run as a test itself.
    void startsOnTheGivenLogin_data();
    void startsOnTheGivenLogin();
    void branchUnderBranch();
    void moveRefusesCircleAndMovesBranch();
    void deleteRefusalIsShown();
    void ownerIsChosen();
    void noKeyBoundTwice();
    void typedAddressIsNotDroppedWithoutAsking();
    void notesAreTypedAndSaved();
    void auditorIsTypedAndChecked();
    void windowReopensWhereItWasLeft();

private:
    // Starts the program on the demo database, logged in without a dialog.
    void Start();
    QVariant CompanyId(const QString &name) const;
    QTreeWidgetItem *TreeItem(const QString &text) const;
    TFormCompanies *OpenCompanies();
    // Answers dialogs: the error window is recorded, every other dialog goes to `handler`.
    void AnswerDialogs(std::function<int(QDialog &)> handler);

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // These three are declared in order of dependence: the alias leads to the database, the data
    // module connects to it and the frame works on the data module. Taking them down has to go the
    // other way round.
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TDictDM> m_dm;
    std::unique_ptr<TDictForm> m_form;
    // Texts of the error windows in the order shown. A test that expects a refusal checks both the
    // count and the text, so a second, unexpected error fails it too.
    QStringList m_errors;
    QList<TMessageRequest> m_messages;
    // Counts the dialogs passed to the handler since init(); error windows are left out.
    int m_dialogs = 0;
};

void TestFormCompanies::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both paths reach the program through the environment and lie in the test's own directory.
    // cleanup() deletes the files, so an alias or a stored setting does not pass from one test to
    // the next.
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    // The path is built from KV_BIN_DIR, so whoever runs the test has to set it.
    TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
}

// Builds the parts in the order they need each other: the answerers first, so that a message or
// dialog finds an answer, then the database, its alias, the data module, the windows and the
// frame. It does not log in; Start() does, or the test itself.
void TestFormCompanies::init()
{
    // One object serves all the tests, so what the previous test recorded has to be cleared by
    // hand.
    m_errors.clear();
    m_messages.clear();
    m_dialogs = 0;
    // Agrees to whatever is asked: Yes where that button is offered, Ok otherwise. A test that
    // needs another answer, such as Cancel, installs its own answerer.
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_messages.append(r);
        return r.Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    // Until a test installs its own handler, an unexpected dialog is rejected instead of being
    // left open.
    AnswerDialogs([](QDialog &) { return int(QDialog::Rejected); });
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    // Ties the alias name "Test" to this test's database file. The logins below give only that
    // name, so it has to be registered before the frame opens a database.
    TAliasInfo alias;
    alias.Name = QStringLiteral("Test");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    m_dm = std::make_unique<TDictDM>();
    RegisterDictWindows(m_dm.get());
    m_form = std::make_unique<TDictForm>(m_dm.get());
}

void TestFormCompanies::cleanup()
{
    // The frame goes first because it was given a bare pointer to the data module, as the window
    // registration was; the data module goes before the database it is connected to.
    m_form.reset();
    UnregisterDictWindows();
    m_dm.reset();
    m_db.reset();
    // Emptied only after the frame is gone, so a message raised while it is destroyed still gets
    // an answer. The lambdas hold this test object's pointer and must not outlive it.
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
    QFile::remove(m_dir.filePath(QStringLiteral("aliases.conf")));
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
}

// A later call replaces the earlier handler. The handler is copied into the service's lambda, but
// locals it captured by reference are not, so they must live as long as dialogs can still appear.
void TestFormCompanies::AnswerDialogs(std::function<int(QDialog &)> handler)
{
    TMessageService::SetDialogAnswerer([this, handler](QDialog &d) {
        // The error window arrives by the same route as the other dialogs, so it is picked out
        // first. Recording it here lets the handlers of the tests deal only with the dialog they
        // expect.
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d)) {
            m_errors.append(error->LMessage->text());
            return int(QDialog::Accepted);
        }
        ++m_dialogs;
        return handler(d);
    });
}

void TestFormCompanies::Start()
{
    TDictLogin login;
    login.Alias = QStringLiteral("Test");
    login.User = QStringLiteral("SYSDBA");
    login.Password = QStringLiteral("masterkey");
    // Tells the frame that the password is already known; without it the password dialog comes up,
    // as the second row of startsOnTheGivenLogin shows.
    login.HasPassword = true;
    // The login must be set before onOpenDatabase, which takes it from the frame.
    m_form->SetStartLogin(login);
    m_form->onOpenDatabase(nullptr);
    QVERIFY(m_dm->Connected());
    m_form->show();
}

// Asks the test database and not the program's data module, so the checks compare with what is
// stored, not with what the program holds in memory. The name must match exactly;
// branchUnderBranch uses isValid() on the result to see that its row exists.
QVariant TestFormCompanies::CompanyId(const QString &name) const
{
    return m_db->Scalar(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = ?"), { name });
}

// Searches all levels, since without MatchRecursive only the top level is looked at, and compares
// the beginning of the text, because an item may show more than the name. Returns null when the
// window is not open or nothing matches, and the first item when several do.
QTreeWidgetItem *TestFormCompanies::TreeItem(const QString &text) const
{
    auto *window = qobject_cast<TFormCompanies *>(m_form->ChildByName(QStringLiteral("FormCompanies")));
    if (!window)
        return nullptr;
    const QList<QTreeWidgetItem *> found
        = window->companiesTree->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

TFormCompanies *TestFormCompanies::OpenCompanies()
{
    // Triggering a disabled action does nothing, so a command that is wrongly switched off shows
    // up here as a null window, which the callers check.
    m_form->ACompanies->trigger();
    auto *window = qobject_cast<TFormCompanies *>(m_form->ChildByName(QStringLiteral("FormCompanies")));
    if (window)
        QTest::qWait(50); // activation hands the window's grid to the frame
    return window;
}

void TestFormCompanies::startsOnTheGivenLogin_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::newRow("the reporting program's login: no question") << true;
    QTest::newRow("no password given: the dialog, alias and user chosen") << false;
}

// The login comes from the command line in both rows. Without a password the dialog has to appear
// once with alias and user filled in; with ISC_PASSWORD set it must not appear at all.
void TestFormCompanies::startsOnTheGivenLogin()
{
    QFETCH(bool, withPassword);
    QString shownAlias, shownUser;
    AnswerDialogs([&](QDialog &d) {
        auto *login = qobject_cast<TrPasswordDlg *>(&d);
        if (!login)
            return int(QDialog::Rejected);
        shownAlias = login->CBAlias()->currentText();
        shownUser = login->EditUser()->text();
        bool accepted = false;
        // The click may be refused by the dialog, so success is not assumed: click() runs the
        // slots before it returns, and the accepted signal sets the flag only if the dialog really
        // let the login through.
        QObject::connect(login, &QDialog::accepted, login, [&] { accepted = true; });
        login->EditPassword()->setText(QStringLiteral("masterkey"));
        login->OKBtn()->click();
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    TDictLogin login = TDictLogin::FromCommandLine(
        { QStringLiteral("kvdict"), QStringLiteral("-alias"), QStringLiteral("Test"),
            QStringLiteral("-user"), QStringLiteral("sysdba") });
    QVERIFY(!login.HasPassword);
    if (withPassword) {
        // The password travels in the environment, not among the arguments, and FromCommandLine
        // picks it up while parsing, so the login has to be parsed again after the variable is
        // set.
        qputenv("ISC_PASSWORD", "masterkey");
        login = TDictLogin::FromCommandLine({ QStringLiteral("kvdict"), QStringLiteral("-alias"),
            QStringLiteral("Test"), QStringLiteral("-user"), QStringLiteral("sysdba") });
        QVERIFY(login.HasPassword);
        // The password does not stay in the environment of the program.
        QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));
    }
    m_form->SetStartLogin(login);
    m_form->onOpenDatabase(nullptr);
    QVERIFY(m_dm->Connected());
    QCOMPARE(m_dm->Vesk->AliasName(), QStringLiteral("Test"));
    // The error window is not in this count, which is why m_errors is checked separately below.
    QCOMPARE(m_dialogs, withPassword ? 0 : 1);
    if (!withPassword) {
        QCOMPARE(shownAlias, QStringLiteral("Test"));
        // The user name has to arrive just as it was given, in lower case.
        QCOMPARE(shownUser, QStringLiteral("sysdba"));
    }
    QVERIFY(m_errors.isEmpty());
    QVERIFY(m_form->windowTitle().endsWith(QStringLiteral(" - Test")));
    QVERIFY(m_form->ACompanies->isEnabled());
    // The tables are open: the owner read from the configuration.
    QCOMPARE(m_dm->OwnerID, CompanyId(QStringLiteral("Уральская промышленная группа")));
}

// The handler runs inside trigger(), so when trigger() returns the dialog has been filled in and
// answered, and the database, the tree and the grid can be checked at once.
void TestFormCompanies::branchUnderBranch()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    QTreeWidgetItem *branch = TreeItem(QStringLiteral("Сервисный центр Нижний Тагил"));
    QVERIFY(branch);
    // The current item of the tree decides which organisation the new one is put under.
    window->companiesTree->setCurrentItem(branch);

    AnswerDialogs([](QDialog &d) {
        auto *dialog = qobject_cast<TFormCompany *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Type(dialog->EditName, QStringLiteral("Участок ремонта"));
        // List 0 holds the fields of the address stored through COMPANY.ADDRESS, and its item 3 is
        // the city, as the query below confirms; list 1 belongs to REALADDRESS.
        dialog->AddressEdits[0].at(3)->setText(QStringLiteral("Нижний Тагил"));
        dialog->acceptButton()->click();
        // The result of a dialog that has not closed is 0, the same as Rejected, so a refused save
        // is reported as a rejection and not as success.
        return dialog->result();
    });
    // Checked first because trigger() on a disabled action passes in silence and the failure would
    // only show up later.
    QVERIFY(m_form->AInsert->isEnabled());
    m_form->AInsert->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(m_dialogs, 1);

    const QVariant id = CompanyId(QStringLiteral("Участок ремонта"));
    QVERIFY(id.isValid());
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT HIGHER FROM COMPANY WHERE COMPID = ?"), { id }),
        CompanyId(QStringLiteral("Сервисный центр Нижний Тагил")));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT A.CITY FROM COMPANY C JOIN ADDRESS A ON A.ADDID = C.ADDRESS "
                                         "WHERE C.COMPID = ?"),
                 { id })
                 .toString(),
        QStringLiteral("Нижний Тагил"));
    // The tree shows it under its branch at once, the grid among that branch's branches.
    QTreeWidgetItem *added = TreeItem(QStringLiteral("Участок ремонта"));
    QVERIFY(added);
    QVERIFY(added->parent());
    QVERIFY(added->parent()->text(0).startsWith(QStringLiteral("Сервисный центр Нижний Тагил")));
    // The grid's dataset holds the branches of the chosen organisation, and this one had none
    // before, so the new record is the only one.
    QCOMPARE(m_dm->Company->RecordCount(), 1);
}

// Tries three moves: from the dialog, where the owner finds no place to go; by a drop in the tree,
// which is refused; and a permitted one. The whole tree is compared before and after the first
// two.
void TestFormCompanies::moveRefusesCircleAndMovesBranch()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    // The top level: the owner is the current organisation of the grid.
    window->companiesTree->setCurrentItem(window->companiesTree->topLevelItem(0));
    QCOMPARE(m_dm->Company->FieldByName(QStringLiteral("NAME"))->AsString(),
        QStringLiteral("Уральская промышленная группа"));
    // The handler captures this by reference and reads it when a dialog opens, so assigning a new
    // name later redirects the next move without a new handler.
    QString target = QStringLiteral("Сервисный центр Нижний Тагил");
    QStringList offered;
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormMoveCompany *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        // Emptied for each dialog, so after a move the list shows what that dialog offered.
        offered.clear();
        for (int i = 0; i < dialog->CBHigher->count(); ++i)
            offered << dialog->CBHigher->itemText(i);
        // Items are indented by their level, so the name is looked for inside the text. When it is
        // missing, findText gives -1 and the dialog is rejected; that is how the owner's first
        // move ends without a change.
        const int index = dialog->CBHigher->findText(target, Qt::MatchContains);
        if (index < 0)
            return int(QDialog::Rejected);
        dialog->CBHigher->setCurrentIndex(index);
        return int(QDialog::Accepted);
    });
    // Every pair of organisation and higher organisation is kept, so the later comparison notices
    // a change to any of them, not just to the two named in the move.
    const QList<QVariantList> before = m_db->Rows(QStringLiteral("SELECT COMPID, HIGHER FROM COMPANY ORDER BY COMPID"));
    // The owner's own branches are not offered as its higher organisation.
    window->AMove->trigger();
    // The demo's other organisations lie below the owner, so only the entry for the top level
    // remains.
    QCOMPARE(offered, QStringList{QStringLiteral("(верхний уровень)")});
    QCOMPARE(m_errors.size(), 0);
    // Dropped on its own branch in the tree it is refused.
    emit window->companiesTree->MoveRequested(CompanyId(QStringLiteral("Уральская промышленная группа")),
                                          CompanyId(target));
    // A drop goes past the dialog and its shortened list, so the move itself has to detect the
    // circle. The signal carries the organisation being moved first and its new higher one second.
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("круг")), qPrintable(m_errors.first()));
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT COMPID, HIGHER FROM COMPANY ORDER BY COMPID")), before);

    // A branch of the first branch moves under the third one.
    window->companiesTree->setCurrentItem(TreeItem(QStringLiteral("Уралмаш-Сервис")));
    // The tree item chosen above fills the grid with its branches, and Locate then makes one of
    // them current. The order matters: AMove works on the grid's current record, which has to be
    // among those loaded.
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Сервисный центр Нижний Тагил")));
    target = QStringLiteral("Пермская торговая компания");
    window->AMove->trigger();
    // Still the one error from the refused drop; the permitted move adds none.
    QCOMPARE(m_errors.size(), 1);
    // Branches are offered under their own higher organisations, the moved one left out.
    const int perm = offered.indexOf(QRegularExpression(QStringLiteral("    Пермская торговая компания.*")));
    // The expression has to match the whole item, so its four spaces also check the level. Index 0
    // is the top level entry and -1 means not found, hence the test for more than 0.
    QVERIFY2(perm > 0, qPrintable(offered.join('|')));
    QVERIFY2(!offered.join('|').contains(QStringLiteral("Сервисный центр Нижний Тагил")), qPrintable(offered.join('|')));
    const QVariant moved = CompanyId(QStringLiteral("Сервисный центр Нижний Тагил"));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT HIGHER FROM COMPANY WHERE COMPID = ?"), { moved }),
        CompanyId(QStringLiteral("Пермская торговая компания")));
    QTreeWidgetItem *item = TreeItem(QStringLiteral("Сервисный центр Нижний Тагил"));
    QVERIFY(item && item->parent());
    QVERIFY(item->parent()->text(0).startsWith(QStringLiteral("Пермская торговая компания")));
}

// The question is answered Yes by the answerer from init(), so the refusal tested here comes from
// the deletion itself.
void TestFormCompanies::deleteRefusalIsShown()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    window->companiesTree->setCurrentItem(TreeItem(QStringLiteral("Уральская промышленная группа")));
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Уралмаш-Сервис")));
    const int count = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt();
    QVERIFY(m_form->ADelete->isEnabled());
    // Cleared so that first() below is the question about deleting and not an earlier message.
    m_messages.clear();
    m_form->ADelete->trigger();
    // The question names the organisation.
    QVERIFY(!m_messages.isEmpty());
    QCOMPARE(m_messages.first().Text, QStringLiteral("Удалить организацию «Уралмаш-Сервис (ООО)»?"));
    QCOMPARE(m_errors.size(), 1);
    // The organisation has two branches in the demo; the error has to give that number, and the
    // unchanged count shows that neither it nor they were removed.
    QVERIFY2(m_errors.first().contains(QStringLiteral("2 филиала")), qPrintable(m_errors.first()));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt(), count);
    QVERIFY(TreeItem(QStringLiteral("Уралмаш-Сервис")));
}

void TestFormCompanies::ownerIsChosen()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    window->companiesTree->setCurrentItem(TreeItem(QStringLiteral("Уральская промышленная группа")));
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Пермская торговая компания")));
    // Acts on the grid's current record, set by Locate, and not on the item chosen in the tree,
    // which is still the old owner.
    window->AOwner->trigger();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT OWNER FROM CONFIG")),
        CompanyId(QStringLiteral("Пермская торговая компания")));
    QVERIFY(window->LabelOwner->text().contains(QStringLiteral("Пермская торговая компания")));
    // Bold marks the owner in the tree. Both items are checked, because the old mark has to be
    // taken off as well as the new one put on.
    QVERIFY(TreeItem(QStringLiteral("Пермская торговая компания"))->font(0).bold());
    QVERIFY(!TreeItem(QStringLiteral("Уральская промышленная группа"))->font(0).bold());
}

void TestFormCompanies::typedAddressIsNotDroppedWithoutAsking()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    window->companiesTree->setCurrentItem(TreeItem(QStringLiteral("Уральская промышленная группа")));
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Уралмаш-Сервис")));
    bool stayedOpen = false; // the record still being edited after the refused closing
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormCompany *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        // A street longer than 25 characters is kept whole.
        Type(dialog->AddressEdits[1].at(4), QStringLiteral("ул. Героев Великой Отечественной войны"));
        // Leaves only what is asked from here on, so the count of 1 below means that closing asked
        // once and saving did not ask.
        m_messages.clear();
        // Esc asks; the answer Cancel keeps the dialog and what was typed.
        TMessageService::SetAnswerer([this](const TMessageRequest &r) {
            m_messages.append(r);
            return QMessageBox::Cancel;
        });
        dialog->reject();
        // Read between the refused closing and the save: dsEdit shows that the record was neither
        // posted nor cancelled by reject().
        stayedOpen = dialog->DataSet()->State() == dsEdit;
        // The save follows in the same dialog, so the street that reaches the database is the one
        // typed before Esc.
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AEdit->trigger();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().Caption, QStringLiteral("Отмена изменений"));
    QVERIFY(stayedOpen);
    // The street has 38 characters; cut at 25 it would end at "Отечес" and the comparison would
    // fail.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT A.STREET FROM COMPANY C JOIN ADDRESS A ON A.ADDID = C.REALADDRESS "
                                         "WHERE C.NAME = 'Уралмаш-Сервис'"))
                 .toString(),
        QStringLiteral("ул. Героев Великой Отечественной войны"));
}

void TestFormCompanies::notesAreTypedAndSaved()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    window->companiesTree->setCurrentItem(TreeItem(QStringLiteral("Уральская промышленная группа")));
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Уралмаш-Сервис")));
    bool editable = false;
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormCompany *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        // The memo is found by its object name. If it is missing, the dialog is rejected and
        // editable stays false, so the test fails on that check.
        auto *memo = dialog->findChild<TrDBMemo *>(QStringLiteral("MemoDescript"));
        if (!memo)
            return int(QDialog::Rejected);
        editable = !memo->isReadOnly();
        memo->setFocus();
        // Latin text can go in as real key presses, which pass through the memo's own key
        // handling; a read-only memo would ignore them.
        QTest::keyClicks(memo, QStringLiteral("Notes 2027"));
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AEdit->trigger();
    QVERIFY(editable);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Looks for the typed words inside the note, so text already in it does not disturb the check.
    QVERIFY2(m_db->Scalar(QStringLiteral("SELECT DESCRIPT FROM COMPANY WHERE NAME = 'Уралмаш-Сервис'"))
                 .toString()
                 .contains(QStringLiteral("Notes 2027")),
             qPrintable(m_db->Scalar(QStringLiteral("SELECT DESCRIPT FROM COMPANY WHERE NAME = 'Уралмаш-Сервис'"))
                            .toString()));
}

void TestFormCompanies::auditorIsTypedAndChecked()
{
    // The card's page "Аудит": an ОГРНИП beside an organisation's ИНН is refused in Russian and
    // the dialog keeps what was typed; the corrected number is saved with the rest.
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    window->companiesTree->setCurrentItem(TreeItem(QStringLiteral("Уральская промышленная группа")));
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Уралмаш-Сервис")));
    bool keptAfterRefusal = false;
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormCompany *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        auto *audited = dialog->findChild<TrDBComboBox *>(QStringLiteral("ComboAudited"));
        auto *name = dialog->findChild<TrDBEdit *>(QStringLiteral("EditAuditorName"));
        auto *inn = dialog->findChild<TrDBEdit *>(QStringLiteral("EditAuditorINN"));
        auto *ogrn = dialog->findChild<TrDBEdit *>(QStringLiteral("EditAuditorOGRN"));
        if (!audited || !name || !inn || !ogrn)
            return int(QDialog::Rejected);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand. The first item is stored as "1", as the rows below show.
        audited->setCurrentIndex(0);
        emit audited->activated(0);
        Type(name, QStringLiteral("ООО \"Аудит-Урал\""));
        Type(inn, QStringLiteral("7707083893"));
        // Both numbers used here end in a correct check digit: 30450020000000 mod 13 is 3 and
        // 102770013219 mod 11 is 5. What is wrong with this one is its kind: 15 digits beside a
        // ten-digit ИНН, where an organisation's number has 13.
        Type(ogrn, QStringLiteral("304500200000003"));
        dialog->acceptButton()->click();
        // Taken between the two clicks, while the dialog is still open: the record must still be
        // in edit and both texts untouched.
        keptAfterRefusal = dialog->DataSet()->State() == dsEdit && ogrn->text() == QLatin1String("304500200000003")
            && name->text() == QStringLiteral("ООО \"Аудит-Урал\"");
        Type(ogrn, QStringLiteral("1027700132195"));
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AEdit->trigger();
    // One error for two clicks: the second save, with the corrected number, must raise none.
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("У аудиторской организации ОГРН из 13 цифр")),
        qPrintable(m_errors.first()));
    QVERIFY(keptAfterRefusal);
    const QList<QVariantList> rows = m_db->Rows(QStringLiteral(
        "SELECT AUDITED, AUDITORNAME, AUDITORINN, AUDITOROGRN FROM COMPANY WHERE NAME = 'Уралмаш-Сервис'"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0), (QVariantList { QStringLiteral("1"), QStringLiteral("ООО \"Аудит-Урал\""),
                             QStringLiteral("7707083893"), QStringLiteral("1027700132195") }));
}

// One key, one action in kvdict's main window with its dictionaries open.
void TestFormCompanies::noKeyBoundTwice()
{
    Start();
    QVERIFY(OpenCompanies());
    // More dictionary windows are opened beside the organisations, so that a clash between the
    // keys of different windows can come to light.
    m_form->APeriods->trigger();
    m_form->AUnits->trigger();
    m_form->UpdateActions();
    const QStringList found = BoundKeys::BoundTwice(m_form.get());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// Supplies main() with a QApplication and runs the slots. It needs only the class declaration, so
// a test may be defined after it; the .moc file has to be included after the class because
// Q_OBJECT stands in a .cpp file.
QTEST_MAIN(TestFormCompanies)
// The organisations window comes back where the user left it when the program starts again,
// with both of its splits.
void TestFormCompanies::windowReopensWhereItWasLeft()
{
    Start();
    TFormCompanies *window = OpenCompanies();
    QVERIFY(window);
    // The position belongs to the MDI sub-window that wraps the window, not to the window itself.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    QVERIFY(sub);
    // A maximised sub-window has to be back to normal before it is given a size of its own.
    sub->showNormal();
    sub->setGeometry(37, 23, 610, 330);
    // Lets the resize reach the layouts, so that the splitter sizes read next fit the new window.
    QCoreApplication::processEvents();
    auto *splitter = window->findChild<QSplitter *>(QStringLiteral("splitter"));
    QVERIFY(splitter);
    // The sum of both panes is kept when they are set: with a total of 600 they become 150 and
    // 450, and the splitter has no reason to scale them.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({150, total - 150});
    // The branches above, the accounts below: the user gives the accounts the most room.
    auto *accounts = window->findChild<QSplitter *>(QStringLiteral("accountsSplitter"));
    QVERIFY(accounts);
    const int height = accounts->sizes().value(0) + accounts->sizes().value(1);
    // Integer division rounds down and the lower pane takes the remainder: a height of 203 gives
    // 50 and 153.
    accounts->setSizes({height / 4, height - height / 4});
    QCoreApplication::processEvents();
    // Read back, not assumed, because a splitter may change the requested sizes to respect the
    // minimum sizes of its panes.
    const QList<int> sizes = splitter->sizes();
    const QList<int> accountSizes = accounts->sizes();
    QVERIFY(accountSizes.value(0) < accountSizes.value(1));
    const QRect left = sub->geometry();
    // Closed first, as the user would do it, and then destroyed, so what is restored below cannot
    // come from the old window objects.
    m_form->close();
    m_form.reset();
    QCoreApplication::processEvents();

    // The new frame stands on the same data module but knows no login, so Start() gives it one
    // again. The window, sub-window and splitter pointers from before died with the old frame and
    // are all fetched anew.
    m_form = std::make_unique<TDictForm>(m_dm.get());
    Start();
    window = OpenCompanies();
    QVERIFY(window);
    sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    QVERIFY(sub);
    QCOMPARE(sub->geometry(), left);
    splitter = window->findChild<QSplitter *>(QStringLiteral("splitter"));
    QVERIFY(splitter);
    QCOMPARE(splitter->sizes(), sizes);
    accounts = window->findChild<QSplitter *>(QStringLiteral("accountsSplitter"));
    QVERIFY(accounts);
    QCOMPARE(accounts->sizes(), accountSizes);
}

#include "tst_formcompanies.moc"
