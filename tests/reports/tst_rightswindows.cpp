// The program's windows for a user bound by rights on a Firebird server: the register shows
// only the entries the user may read, the figures commands are disabled with the reason, the
// entry dialog offers only organisations the user may enter for, and a consolidation says what
// it left out. Needs the private test server (KV_TEST_SERVER).

#include "reports/FormRepEdit.h"
#include "reports/FormRepData.h"
#include "reports/FormRepSum.h"
#include "reports/FormRowDet.h"
#include "reports/PrintWindows.h"

#include "app/MainForm.h"
#include "catalogue/CatalogueWindows.h"
#include "catalogue/FormRepList.h"
#include "catalogue/SetupWindows.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/rDBActions.h"
#include "components/widgets/DBLookupCombo.h"
#include "model/DM1.h"
#include "reports/RepDataCommands.h"

#include "../print/PrintTestFixture.h"
#include "TestData.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Shared by the accounts the cases log in with: initTestCase puts it into CREATE OR ALTER USER and
// Open passes it on login, so both must use the same value. It is pasted between single quotes in
// the SQL text, so it must not contain a quote.
const char *const kPassword = "Kv-windows-1";

} // namespace

// The database, its entries and the three accounts are set up once in initTestCase and shared by
// the cases, which therefore must leave the stored data as they found it. The data module and the
// main window live for one case: the case calls Open with an account name, and cleanup takes both
// down again. Messages and errors raised meanwhile are collected in m_messages and m_errors, which
// init empties, so a case can compare the whole list of what its user was told.
class TestRightsWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registerShowsReadableEntries_data();
    void registerShowsReadableEntries();
    void figuresCommands_data();
    void figuresCommands();
    void newEntryOffersEnterableOrganisations();
    void setupCommandsNeedTheSetupRight();
    void consolidationSaysWhatItLeftOut();
    void rowDetailSaysWhatItLeftOut();

private:
    // Opens the data module as `user` and the main window with the register on it.
    bool Open(const QString &user);
    // Returns the DATAID keys in ascending order, so a comparison does not depend on how the
    // register sorts its rows.
    QList<int> Shown() const;

    // Owner H with branches A and B; template T; January entries of H, A, B (new) and a
    // February entry of A checked without errors. KVW_BRA enters A; KVW_HEAD reads H with
    // its subtree; KVW_APPR approves A.
    std::unique_ptr<TTestDatabase> m_db;
    // Empty when KV_TEST_SERVER is unset; initTestCase then creates nothing and init skips the
    // cases.
    QString m_server;
    int m_h = 0, m_a = 0, m_b = 0, m_jan = 0, m_feb = 0;
    TTestTemplate m_t;
    // DATAID by a label such as "A jan". The data tables name entries by label because the keys
    // are known only once the database is filled; value() gives 0 for a label that is not there.
    QHash<QString, int> m_entry;

    // Declared before m_main, so the window is destroyed first should cleanup not have run; the
    // window works on this data module.
    std::unique_ptr<TDM1> m_dm;
    std::unique_ptr<TMainForm> m_main;
    QList<TMessageRequest> m_messages;
    // Filled from two sides: the exception sink set in init, and the catch blocks of Open and of
    // the cases.
    QStringList m_errors;
};

void TestRightsWindows::initTestCase()
{
    m_server = qEnvironmentVariable("KV_TEST_SERVER");
    // Just returns, leaving m_db null; the skip itself is reported by init.
    if (m_server.isEmpty())
        return;
    // A resource library that cannot be loaded does not stop the run; the exception is swallowed
    // and the cases go on without it.
    try {
        TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    } catch (const std::exception &) {
    }
    RegisterReportWindows();
    RegisterCatalogueWindows();
    RegisterPrintWindows();
    RegisterSetupWindows();
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::SchemaOnly, m_server,
                                           qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"));
    // A failed check here ends initTestCase, and Qt Test then runs none of the cases.
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_h = d.Owner(QStringLiteral("Головная")));
    // Both branches are created under the head office; the subtree right given to KVW_HEAD below
    // reaches them through this parent.
    KV_DB(m_a = d.Company(QStringLiteral("Филиал А"), m_h));
    KV_DB(m_b = d.Company(QStringLiteral("Филиал Б"), m_h));
    KV_DB(m_jan = d.Month(2026, 1));
    KV_DB(m_feb = d.Month(2026, 2));
    KV_DB(d.SetWorkPeriod(m_jan));
    TTemplateDef def;
    def.Rows = 2;
    KV_DB(m_t = d.Template(def));
    KV_DB(m_entry[QStringLiteral("H jan")] = d.FilledEntry(m_h, m_t, m_jan, 1000));
    KV_DB(m_entry[QStringLiteral("A jan")] = d.FilledEntry(m_a, m_t, m_jan, 100));
    KV_DB(m_entry[QStringLiteral("B jan")] = d.FilledEntry(m_b, m_t, m_jan, 1));
    // The one entry with the extra status argument "1". Since it is already checked, the level 2
    // account KVW_BRA may not change it while the level 3 account KVW_APPR may, which
    // figuresCommands relies on.
    KV_DB(m_entry[QStringLiteral("A feb")] = d.FilledEntry(m_a, m_t, m_feb, 10, QStringLiteral("1")));
    // Account, organisation, whether the right covers the subtree, and the level: 1 reads, 2
    // enters, 3 approves.
    const QList<std::tuple<QString, int, bool, int>> rights = {
        {QStringLiteral("KVW_BRA"), m_a, false, 2},
        {QStringLiteral("KVW_HEAD"), m_h, true, 1},
        {QStringLiteral("KVW_APPR"), m_a, false, 3},
    };
    for (const auto &[user, org, subtree, level] : rights) {
        // Firebird accounts belong to the server and outlive the test database, so a second run
        // meets them again; OR ALTER accepts that and sets the password anew. A user name and
        // password cannot be bound as parameters in this statement, hence the text substitution.
        KV_DB(m_db->Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(user, QLatin1String(kPassword))));
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES (?)"), {user}));
        KV_DB(m_db->Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, ?, ?)"),
                         {user, org, subtree ? QStringLiteral("1") : QStringLiteral("0"), level}));
    }
}

void TestRightsWindows::cleanupTestCase()
{
    // Does nothing when no server was given and m_db was never created. Otherwise the data module
    // that was connected to it has already gone in cleanup.
    m_db.reset();
}

void TestRightsWindows::init()
{
    if (m_server.isEmpty())
        QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
    m_messages.clear();
    m_errors.clear();
    // No user is there to close a message box, so each request is recorded and answered with its
    // default button, or with Ok when it names none.
    TMessageService::SetAnswerer([this](const TMessageRequest &request) {
        m_messages << request;
        return request.DefaultButton != QMessageBox::NoButton ? request.DefaultButton : QMessageBox::Ok;
    });
    // The sink gets the error as an exception_ptr, whose text can be had only by throwing it again
    // and catching it by type.
    SetExceptionSink([this](QObject *, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            m_errors << TTestDatabase::Describe(e);
        }
    });
}

void TestRightsWindows::cleanup()
{
    // Questions asked while the windows close are answered No, and they no longer go into
    // m_messages.
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::No; });
    TMessageService::SetDialogAnswerer({});
    // The window is missing when Open failed before creating it or did not run at all.
    if (m_main) {
        // The child windows are closed and their pending events handled while the data module
        // still exists; only then do the main window and, after it, the data module go.
        m_main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        m_main.reset();
    }
    QApplication::processEvents();
    m_dm.reset();
    // The global pointer referred to the object just destroyed; Open sets it again for the next
    // case.
    DM1 = nullptr;
    SetExceptionSink({});
}

// An exception at any step is added to m_errors and gives false, so callers print m_errors on
// failure. The result is also false, with no error text of its own, when everything ran but the
// register window did not appear.
bool TestRightsWindows::Open(const QString &user)
{
    try {
        m_dm = std::make_unique<TDM1>();
        DM1 = m_dm.get();
        // The connection takes its server, user and password from these parameters, so they are
        // set before Open; the rights under test follow from the user name given here.
        m_dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), m_db->Path());
        m_dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), user);
        m_dm->Vesk->SetParamValue(QStringLiteral("PASSWORD"), QLatin1String(kPassword));
        m_dm->Vesk->Open();
        m_dm->OpenTables();
        m_main = std::make_unique<TMainForm>();
        m_main->SetDataModule(m_dm.get());
        m_main->resize(1000, 700);
        m_main->show();
        m_main->UpdateActions();
        m_main->AListRep->trigger();
        QApplication::processEvents();
    } catch (const std::exception &e) {
        m_errors << TTestDatabase::Describe(e);
        return false;
    }
    return qobject_cast<TFormRepList *>(m_main->ChildByName(QStringLiteral("FormRepList"))) != nullptr;
}

QList<int> TestRightsWindows::Shown() const
{
    QList<int> keys;
    TDataSet *list = m_dm->ReportList;
    const TField *key = list->FieldByName(QStringLiteral("DATAID"));
    // FetchedCount covers only the rows read so far, so the rest is fetched before counting.
    list->FetchAll();
    for (int r = 0; r < list->FetchedCount(); ++r)
        keys << list->ValueAt(r, key).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
}

void TestRightsWindows::registerShowsReadableEntries_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("branch A") << QStringLiteral("KVW_BRA") << QStringList{"A jan", "A feb"};
    // The right on the head office includes its subtree, which adds the entries of both branches.
    // In either row the February entry is expected too, although the work period was set to
    // January.
    QTest::newRow("head office") << QStringLiteral("KVW_HEAD") << QStringList{"H jan", "A jan", "B jan", "A feb"};
}

void TestRightsWindows::registerShowsReadableEntries()
{
    QFETCH(QString, user);
    QFETCH(QStringList, entries);
    QVERIFY2(Open(user), qPrintable(m_errors.join('\n')));
    QList<int> expected;
    for (const QString &e : entries)
        expected << m_entry.value(e);
    // Shown returns its keys sorted, so the expected ones are sorted alike.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(Shown(), expected);
}

// "edit" is the expectation for four commands at once: AEditRep, ACalcRep, AEdit and ADelete.
// "insert" stands apart because it depends on the user having some organisation to enter for, not
// on the current entry: KVW_BRA on "A feb" may not edit but may insert.
void TestRightsWindows::figuresCommands_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("editTip");
    QTest::addColumn<bool>("insert");

    QTest::newRow("enter, new entry") << QStringLiteral("KVW_BRA") << QStringLiteral("A jan") << true << true << true
                                      << QStringLiteral("Изменить данные") << true;
    QTest::newRow("enter, checked entry")
        << QStringLiteral("KVW_BRA") << QStringLiteral("A feb") << false << true << true
        << QStringLiteral("Изменить данные: Отчет проверен без ошибок: изменить его можно только с правом \"утверждение\"")
        << true;
    QTest::newRow("approve, checked entry") << QStringLiteral("KVW_APPR") << QStringLiteral("A feb") << true << true
                                            << true << QStringLiteral("Изменить данные") << true;
    // The read level leaves viewing only: checking is refused as well, unlike for KVW_BRA on a
    // checked entry.
    QTest::newRow("read only") << QStringLiteral("KVW_HEAD") << QStringLiteral("B jan") << false << true << false
                               << QStringLiteral("Изменить данные: Нет права \"ввод\" на организацию этого отчета")
                               << false;
}

void TestRightsWindows::figuresCommands()
{
    QFETCH(QString, user);
    QFETCH(QString, entry);
    QFETCH(bool, edit);
    QFETCH(bool, view);
    QFETCH(bool, check);
    QFETCH(QString, editTip);
    QFETCH(bool, insert);
    QVERIFY2(Open(user), qPrintable(m_errors.join('\n')));
    // Makes the entry the register's current row; the state of the commands is worked out for that
    // row.
    QVERIFY(m_dm->ReportList->Locate(QStringLiteral("DATAID"), m_entry.value(entry)));
    QApplication::processEvents();
    // Recomputes the states now instead of waiting for the application to do it when idle.
    for (TrDBActions *a : {m_main->AEditRep, m_main->AViewRep, m_main->ACalcRep, m_main->ACheckRep,
                           m_main->AInsert, m_main->AEdit, m_main->ADelete})
        a->UpdateTarget();
    // The frame's record commands act on the register: changing or deleting an entry needs
    // what changing its figures needs, a new entry an organisation with enter.
    QCOMPARE(m_main->AInsert->DataSource(), m_main->AEditRep->DataSource());
    QCOMPARE(m_main->AEdit->isEnabled(), edit);
    QCOMPARE(m_main->ADelete->isEnabled(), edit);
    QCOMPARE(m_main->AInsert->isEnabled(), insert);
    // The reason follows the command's own caption in the hint, so only the end is compared.
    if (!insert)
        QVERIFY2(m_main->AInsert->toolTip().endsWith(QStringLiteral("Нет организаций, для которых у вас есть право \"ввод\"")),
                 qPrintable(m_main->AInsert->toolTip()));
    QCOMPARE(m_main->AEditRep->isEnabled(), edit);
    QCOMPARE(m_main->ACalcRep->isEnabled(), edit);
    QCOMPARE(m_main->AViewRep->isEnabled(), view);
    QCOMPARE(m_main->ACheckRep->isEnabled(), check);
    // Compared whole: the bare caption when enabled, the caption with a colon and the reason when
    // not.
    QCOMPARE(m_main->AEditRep->toolTip(), editTip);
}

void TestRightsWindows::newEntryOffersEnterableOrganisations()
{
    QVERIFY2(Open(QStringLiteral("KVW_BRA")), qPrintable(m_errors.join('\n')));
    QList<QVariant> offered;
    // Stands in for the user: it reads what the organisation list offers and then rejects the
    // dialog, so no entry is created. Any other dialog is rejected unread.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *edit = qobject_cast<TFormRepEdit *>(&d);
        if (!edit)
            return int(QDialog::Rejected);
        edit->show();
        edit->branchCombo->ReloadList();
        // Items without a key are not organisations and are left out of the comparison.
        for (int i = 0; i < edit->branchCombo->count(); ++i)
            if (!edit->branchCombo->itemData(i).isNull())
                offered << edit->branchCombo->itemData(i);
        return int(QDialog::Rejected);
    });
    try {
        m_dm->ReportList->Insert();
    } catch (const std::exception &e) {
        m_errors << TTestDatabase::Describe(e);
    }
    TMessageService::SetDialogAnswerer({});
    // Rejecting the dialog may leave the register in insert state; the half-made record is dropped
    // before the checks, which can leave the function early.
    if (m_dm->ReportList->State() == dsInsert)
        m_dm->ReportList->Cancel();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(offered, (QList<QVariant>{m_a}));
    // Afterwards the list holds every organisation again (the search dialog reads it).
    m_dm->Objects->FetchAll();
    // H, A and B, so the narrowing to organisations with enter ended with the dialog.
    QCOMPARE(m_dm->Objects->FetchedCount(), 3);
}

void TestRightsWindows::setupCommandsNeedTheSetupRight()
{
    QVERIFY2(Open(QStringLiteral("KVW_BRA")), qPrintable(m_errors.join('\n')));
    m_main->UpdateActions();
    // Opening the setup window is allowed to this user; what needs the right is changing records
    // in it.
    m_main->ASetupRep->trigger();
    QApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QWidget *setup = m_main->ChildByName(QStringLiteral("FormRep"));
    QVERIFY(setup);
    // The record commands act on the active window's data, so the setup window is activated first;
    // the check of DataSet below proves that they have moved from the register to the templates.
    m_main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(setup->parentWidget()));
    QApplication::processEvents();
    QVERIFY(m_main->AInsert->DataSource());
    QCOMPARE(m_main->AInsert->DataSource()->DataSet(), static_cast<TDataSet *>(m_dm->Report));
    for (TrDBActions *a : {m_main->AInsert, m_main->AEdit, m_main->ADelete}) {
        a->UpdateTarget();
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY2(a->toolTip().endsWith(QStringLiteral(": Нет права настройки шаблонов и условий отчетов")),
                 qPrintable(a->toolTip()));
    }
}

void TestRightsWindows::consolidationSaysWhatItLeftOut()
{
    QVERIFY2(Open(QStringLiteral("KVW_BRA")), qPrintable(m_errors.join('\n')));
    TFormRepSum dialog;
    dialog.SetBranchIndex(2);
    dialog.Report->SetKeyValue(m_t.RepId);
    dialog.Period->SetKeyValue(m_jan);
    dialog.acceptButton()->click();
    QApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QStringList texts;
    for (const TMessageRequest &m : m_messages)
        texts << m.Text;
    // KVW_BRA has a right on A alone, so of H, A and B two are left out. Comparing the whole list
    // also proves that no other message came up.
    QCOMPARE(texts, QStringList{QStringLiteral("В свод не вошли данные организаций, на которые у вас нет права чтения: 2.")});
    // The consolidated window itself says that its figures are partial, for as long as it is open.
    auto *window = qobject_cast<TFormRepData *>(m_main->ChildByName(QStringLiteral("FormRepData")));
    QVERIFY(window);
    QVERIFY2(window->windowTitle().contains(QStringLiteral("не вошли организации: 2")), qPrintable(window->windowTitle()));
    QVERIFY(window->windowTitle().endsWith(QStringLiteral("[Просмотр]")));
    // isHidden asks about the label itself, whereas isVisible would also depend on its parent
    // windows being shown.
    QVERIFY(window->LabelLeftOut && !window->LabelLeftOut->isHidden());
    QCOMPARE(window->LabelLeftOut->text(),
             QStringLiteral("В свод не вошли данные организаций, на которые у вас нет права чтения: 2."));
}

void TestRightsWindows::rowDetailSaysWhatItLeftOut()
{
    QVERIFY2(Open(QStringLiteral("KVW_BRA")), qPrintable(m_errors.join('\n')));
    TCapturePreview preview;
    // The report goes to this local object instead of a preview window, and its texts can be read
    // back below.
    TQuickRep::setPreviewInterface(&preview);
    TFormRowDet dialog;
    try {
        dialog.Report->SetKeyValue(m_t.RepId);
        dialog.ReportClick();
        dialog.Period->SetKeyValue(m_jan);
        dialog.Row->SetKeyValue(m_t.RowIds.value(0));
        // The row and column are set twice over: as the key in the dialog's list and as the
        // current record of the data set behind it.
        m_dm->Row->Locate(QStringLiteral("ROW_ID"), m_t.RowIds.value(0));
        dialog.Column->SetKeyValue(m_t.ColIds.value(0));
        m_dm->Column->Locate(QStringLiteral("COLID"), m_t.ColIds.value(0));
        dialog.onAcceptClicked();
    } catch (const std::exception &e) {
        m_errors << TTestDatabase::Describe(e);
    }
    // Reset after the catch, so it happens on an exception too, and before the checks, since a
    // failing check returns and the pointer would outlive the local preview.
    TQuickRep::setPreviewInterface(nullptr);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QStringList texts;
    for (const TMessageRequest &m : m_messages)
        texts << m.Text;
    // Again H and B. The printed texts below then confirm that A's name is there and B's is not.
    QCOMPARE(texts, QStringList{QStringLiteral("В расшифровку не вошли данные организаций, на которые у вас нет права чтения: 2.")});
    QCOMPARE(preview.Reports.size(), 1);
    const QStringList printed = preview.Texts();
    QVERIFY2(printed.filter(QStringLiteral("Филиал А")).size() > 0, qPrintable(printed.join(QStringLiteral(" | "))));
    QVERIFY2(printed.filter(QStringLiteral("Филиал Б")).isEmpty(), qPrintable(printed.join(QStringLiteral(" | "))));
}

// Supplies main with a QApplication, which the widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRightsWindows)
#include "tst_rightswindows.moc"
