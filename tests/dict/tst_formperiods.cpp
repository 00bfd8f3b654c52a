// The dictionaries program's periods, units and banks windows offscreen on the demo database,
// driven through the frame's commands, the windows' own commands and the dialogs' buttons: the
// year's periods created and skipped, the list of kinds, the working period, a new period named
// by its dates, a unit, a bank and an organisation's account.

#include "TestDatabase.h"

#include "components/DBrBitBtn.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/rDBActions.h"
#include "components/rFormErrorMes.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBLookupCombo.h"
#include "dict/DictForm.h"
#include "dict/DictWindows.h"
#include "dict/FormCompanies.h"
#include "dict/FormPeriod.h"
#include "dict/FormPeriods.h"
#include "dict/FormReference.h"
#include "dict/FormYearPeriods.h"
#include "model/DictDM.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Fills a line edit so that code listening for the user's edits reacts: setText by itself clears
// the modified flag and does not emit textEdited, so both are supplied after it, in that order.
void Type(QLineEdit *edit, const QString &text)
{
    // As typed by the user (keyClicks cannot type Cyrillic).
    edit->setFocus();
    edit->setText(text);
    edit->setModified(true);
    emit edit->textEdited(text);
}

} // namespace

// init() already logs in, so each test starts with a connected frame on a database of its own. A
// test opens a window with Open(), says through AnswerDialogs() how the next dialogs are to be
// filled in, triggers a command and then compares the database with what the window shows.
class TestFormPeriods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createYearPeriods_data();
    void createYearPeriods();
    void kindsGroupTheList_data();
    void kindsGroupTheList();
    void workPeriodIsChosen();
    void newPeriodIsNamedByItsDates();
    void newUnit();
    void bankAndAccount();

private:
    // Returns null when the command opened no window of that name or the window is not a T.
    // QWidget will do for T where a test needs only that the window is there, as with units and
    // banks.
    template <class T>
    T *Open(QAction *action, const char *name)
    {
        action->trigger();
        auto *window = qobject_cast<T *>(m_form->ChildByName(QString::fromLatin1(name)));
        if (window)
            QTest::qWait(50); // activation hands the window's grid to the frame
        return window;
    }
    void AnswerDialogs(std::function<int(QDialog &)> handler);
    // An empty result turns into 0, so a comparison with this count proves something only when the
    // count is known to be above 0.
    int Count(const QString &sql) const { return m_db->Scalar(sql).toInt(); }

    QTemporaryDir m_dir;
    // The frame uses the data module, and the data module the database, so they are released in
    // the opposite order to this one.
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TDictDM> m_dm;
    std::unique_ptr<TDictForm> m_form;
    QStringList m_errors;
    QList<TMessageRequest> m_messages;
};

void TestFormPeriods::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
}

// Ends with the login, which needs everything before it: the alias that names the database file,
// the data module and the frame. Dialogs are rejected by then, so the login has to succeed without
// asking.
void TestFormPeriods::init()
{
    m_errors.clear();
    m_messages.clear();
    // Takes Yes where it is offered and Ok otherwise, and keeps each request so that the tests can
    // check its text.
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_messages.append(r);
        return r.Buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    AnswerDialogs([](QDialog &) { return int(QDialog::Rejected); });
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TAliasInfo alias;
    alias.Name = QStringLiteral("Test");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    m_dm = std::make_unique<TDictDM>();
    RegisterDictWindows(m_dm.get());
    m_form = std::make_unique<TDictForm>(m_dm.get());
    TDictLogin login;
    login.Alias = alias.Name;
    login.User = alias.UserName;
    // Makes the frame log in without the password dialog.
    login.HasPassword = true;
    m_form->SetStartLogin(login);
    m_form->onOpenDatabase(nullptr);
    QVERIFY(m_dm->Connected());
    m_form->show();
}

void TestFormPeriods::cleanup()
{
    // The frame and the registered windows go before the data module they were given a pointer to,
    // and the answerers stay until all of it is gone.
    m_form.reset();
    UnregisterDictWindows();
    m_dm.reset();
    m_db.reset();
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
    QFile::remove(m_dir.filePath(QStringLiteral("aliases.conf")));
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
}

void TestFormPeriods::AnswerDialogs(std::function<int(QDialog &)> handler)
{
    TMessageService::SetDialogAnswerer([this, handler](QDialog &d) {
        // Error windows are recorded and closed here, so a handler sees only the program's other
        // dialogs.
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d)) {
            m_errors.append(error->LMessage->text());
            return int(QDialog::Accepted);
        }
        return handler(d);
    });
}

void TestFormPeriods::createYearPeriods_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("weeks");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("message");
    // 19 is 12 months, 4 quarters, 2 half-years and the year itself. For 2026 the demo already has
    // 12 + 4 + 1 = 17 of them, which leaves the 2 half-years.
    QTest::newRow("a new year") << 2027 << false << 19 << "Создано периодов 2027 года: 19.";
    // The count of weeks depends on the year: by ISO 8601 2027 has 52, but 2026 has 53.
    QTest::newRow("a new year with its weeks") << 2027 << true << 19 + 52 << "Создано периодов 2027 года: 71.";
    // The demo holds the months, quarters and the year of 2026: only the half-years are new.
    QTest::newRow("a year that has most of its periods")
        << 2026 << false << 2 << "Создано периодов 2026 года: 2.\nУже были и пропущены: 17.";
}

void TestFormPeriods::createYearPeriods()
{
    QFETCH(int, year);
    QFETCH(bool, weeks);
    QFETCH(int, added);
    QFETCH(QString, message);
    auto *window = Open<TFormPeriods>(m_form->APeriods, "FormPeriods");
    QVERIFY(window);
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormYearPeriods *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->SpinYear->setValue(year);
        dialog->CheckWeeks->setChecked(weeks);
        return int(QDialog::Accepted);
    });
    // Two counts are taken, of the stored rows and of the records in the window's dataset. Both
    // must grow by the same number, which shows that the list was read again after the periods
    // were created.
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM PERIOD"));
    const int shown = m_dm->Period->RecordCount();
    window->ACreateYear->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM PERIOD")), before + added);
    QCOMPARE(m_dm->Period->RecordCount(), shown + added);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.last().Text, message);

    // Again: nothing new.
    window->ACreateYear->trigger();
    // The second run is answered by the same handler with the same year and weeks, so every period
    // it asks for exists already.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM PERIOD")), before + added);
    QCOMPARE(m_messages.last().Text, QStringLiteral("Все периоды %1 года уже есть, новых не создано.").arg(year));
}

void TestFormPeriods::kindsGroupTheList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sql");
    // The month difference ignores the days: 1 January to 31 March gives 2, a single month 0 and a
    // full year 11. A week from the 5th to the 11th also gives 0, and the condition on the first
    // day keeps it out of the months.
    QTest::newRow("quarters") << "Квартал"
                              << "SELECT COUNT(*) FROM PERIOD WHERE EXTRACT(DAY FROM REPDATE1) = 1 AND "
                                 "DATEDIFF(MONTH FROM REPDATE1 TO REPDATE2) = 2";
    QTest::newRow("months") << "Месяц"
                            << "SELECT COUNT(*) FROM PERIOD WHERE EXTRACT(DAY FROM REPDATE1) = 1 AND "
                               "DATEDIFF(MONTH FROM REPDATE1 TO REPDATE2) = 0";
    QTest::newRow("years") << "Год"
                           << "SELECT COUNT(*) FROM PERIOD WHERE DATEDIFF(MONTH FROM REPDATE1 TO REPDATE2) = 11";
    QTest::newRow("every period") << "Все периоды" << "SELECT COUNT(*) FROM PERIOD";
}

void TestFormPeriods::kindsGroupTheList()
{
    QFETCH(QString, kind);
    QFETCH(QString, sql);
    auto *window = Open<TFormPeriods>(m_form->APeriods, "FormPeriods");
    QVERIFY(window);
    const QList<QListWidgetItem *> items = window->ListKinds->findItems(kind, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    // Choosing a kind narrows the dataset behind the grid, which the count below reads.
    window->ListKinds->setCurrentItem(items.first());
    const int expected = Count(sql);
    // Without this an empty list would agree with an empty query and the test would prove nothing.
    QVERIFY(expected > 0);
    QCOMPARE(m_dm->Period->RecordCount(), expected);
    // The right number of records could still be the wrong records, so each one's kind is
    // compared. The entry for all periods mixes the kinds and is left out.
    if (kind != QStringLiteral("Все периоды"))
        for (m_dm->Period->First(); !m_dm->Period->Eof(); m_dm->Period->Next())
            QCOMPARE(m_dm->Period->FieldByName(QStringLiteral("KindName"))->AsString(), kind);
}

void TestFormPeriods::workPeriodIsChosen()
{
    auto *window = Open<TFormPeriods>(m_form->APeriods, "FormPeriods");
    QVERIFY(window);
    QVERIFY(window->LabelWork->text().endsWith(QStringLiteral("за I квартал 2026 года")));
    // Makes the period current in the dataset, since the command takes the current record as the
    // new working period.
    QVERIFY(m_dm->Period->Locate(QStringLiteral("NAME"), QStringLiteral("Май 2026 года")));
    window->AWorkPeriod->trigger();
    QCOMPARE(m_messages.size(), 1);
    // Follows the stored reference from MODULE to the period, so the choice is checked in the
    // database as well as in the label.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT P.NAME FROM MODULE M JOIN PERIOD P ON P.PERID = M.PERIOD "
                                         "WHERE M.MODID = 'R'"))
                 .toString(),
        QStringLiteral("Май 2026 года"));
    QVERIFY(window->LabelWork->text().endsWith(QStringLiteral("за Май 2026 года")));
}

void TestFormPeriods::newPeriodIsNamedByItsDates()
{
    auto *window = Open<TFormPeriods>(m_form->APeriods, "FormPeriods");
    QVERIFY(window);
    QString shownName, shownKind;
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormPeriod *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->startDateEdit->setDate(QDate(2027, 7, 1));
        dialog->endDateEdit->setDate(QDate(2027, 9, 30));
        // Read after both dates are set and before saving, since the name and the kind follow from
        // the two together: July to September is the third quarter.
        shownName = dialog->EditName->text();
        shownKind = dialog->LabelKind->text();
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AInsert->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(shownName, QStringLiteral("III квартал 2027 года"));
    QCOMPARE(shownKind, QStringLiteral("Квартал"));
    // The row is found by its first day. The handler typed neither name, so both come from the
    // dates, NAME1 with "за" before it.
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT NAME, NAME1, ONDAY FROM PERIOD WHERE REPDATE1 = '2027-07-01'")),
        (QList<QVariantList> { { QStringLiteral("III квартал 2027 года"),
            QStringLiteral("за III квартал 2027 года"), QStringLiteral("0") } }));
}

void TestFormPeriods::newUnit()
{
    QVERIFY(Open<QWidget>(m_form->AUnits, "FormUnits"));
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormUnit *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Type(dialog->EditShortName, QStringLiteral("кг"));
        Type(dialog->EditFullName, QStringLiteral("Килограмм"));
        Type(dialog->EditSOEI, QStringLiteral("166"));
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AInsert->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // The code was typed as text but is stored as a number, hence 166 without quotes.
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT SHORTNAME, SOEI FROM UNIT WHERE FULLNAME = 'Килограмм'")),
        (QList<QVariantList> { { QStringLiteral("кг"), 166 } }));

    // The demo's thousand roubles already have the code 384: refused, nothing stored.
    const int units = Count(QStringLiteral("SELECT COUNT(*) FROM UNIT"));
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormUnit *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Type(dialog->EditShortName, QStringLiteral("т.р."));
        Type(dialog->EditFullName, QStringLiteral("Тысячи рублей"));
        Type(dialog->EditSOEI, QStringLiteral("384"));
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AInsert->trigger();
    QCOMPARE(m_errors.size(), 1);
    // The user typed "Тысячи рублей", so "Тысяча рублей" in the message can only be the name of
    // the unit that already has the code.
    QVERIFY2(m_errors.first().contains(QStringLiteral("Тысяча рублей")), qPrintable(m_errors.first()));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM UNIT")), units);
}

void TestFormPeriods::bankAndAccount()
{
    QVERIFY(Open<QWidget>(m_form->ABanks, "FormBanks"));
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormBank *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Type(dialog->EditName, QStringLiteral("Московский банк"));
        Type(dialog->EditBIK, QStringLiteral("044525225"));
        dialog->acceptButton()->click();
        return dialog->result();
    });
    m_form->AInsert->trigger();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // The code is stored as a number, so 044525225 loses its leading zero and becomes 44525225;
    // only the displayed text has all nine digits.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT BIK FROM BANK WHERE NAME = 'Московский банк'")).toInt(), 44525225);
    // The grid shows the code with its leading zero.
    QCOMPARE(m_dm->Bank->FieldByName(QStringLiteral("BIK"))->DisplayText(), QStringLiteral("044525225"));

    auto *companies = Open<TFormCompanies>(m_form->ACompanies, "FormCompanies");
    QVERIFY(companies);
    // The accounts belong to the current organisation, so this decides whose account is added
    // below.
    QVERIFY(m_dm->Company->Locate(QStringLiteral("NAME"), QStringLiteral("Уральская промышленная группа")));
    // The frame's insert command works on the grid that has the focus. With the focus here it adds
    // an account and not an organisation; the short wait lets the focus change reach the frame,
    // and the next check confirms it.
    companies->accountsGrid->setFocus();
    QTest::qWait(20);
    QCOMPARE(m_form->BoundDataSource(), m_dm->DSBankAccount);
    const int accounts = Count(QStringLiteral("SELECT COUNT(*) FROM BANKACCOUNT"));
    // Captured by reference, so the same handler types the mistyped number first and the right one
    // on the second insert.
    QString account = QStringLiteral("40702810938000000002");
    AnswerDialogs([&](QDialog &d) {
        auto *dialog = qobject_cast<TFormBankAccount *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Type(dialog->EditAccount, account);
        // The list is opened and shut first, so that items filled in on opening are there for
        // findText.
        dialog->ComboBank->showPopup();
        dialog->ComboBank->hidePopup();
        const int index = dialog->ComboBank->findText(QStringLiteral("Московский банк"));
        dialog->ComboBank->setCurrentIndex(index);
        // Setting the index from code does not emit activated, so it is sent by hand, as for a
        // choice made by the user.
        emit dialog->ComboBank->activated(index);
        dialog->acceptButton()->click();
        // After a refused save the dialog is still open with its new record unfinished. Cancel
        // gives that record up, so the second insert starts from a dataset in browse state.
        if (dialog->result() != QDialog::Accepted)
            dialog->cancelButton()->click();
        return dialog->result();
    });
    // A mistyped number does not match the bank's code.
    m_form->AInsert->trigger();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("контрольный ключ")), qPrintable(m_errors.first()));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM BANKACCOUNT")), accounts);

    // The usual key check puts the bank code's last three digits, 225, before the account,
    // multiplies the digits by 7, 1, 3 in turn and adds the last digits of the products. This
    // number gives 50, which ends in 0 and is right; with 2 at its end it gives 51 and is refused.
    account = QStringLiteral("40702810938000000001");
    companies->accountsGrid->setFocus();
    QTest::qWait(20);
    QCOMPARE(m_form->BoundDataSource(), m_dm->DSBankAccount);
    // The refused record was given up with the dialog's Cancel.
    QCOMPARE(m_dm->BankAccount->State(), dsBrowse);
    // Polls instead of checking once, since the frame may need a moment to switch the command on
    // after the focus has moved.
    QTRY_VERIFY(m_form->AInsert->isEnabled());
    m_form->AInsert->trigger();
    // Still the one error from the mistyped number.
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT C.NAME, B.NAME FROM BANKACCOUNT A JOIN COMPANY C ON C.COMPID = "
                                       "A.OBJECT JOIN BANK B ON B.COMPID = A.BANK WHERE A.BANKACCOUNT = ?"),
                 { account }),
        (QList<QVariantList> { { QStringLiteral("Уральская промышленная группа"), QStringLiteral("Московский банк") } }));
}

// Supplies main() with a QApplication; the .moc include after it is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestFormPeriods)
#include "tst_formperiods.moc"
