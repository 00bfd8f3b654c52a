// The dictionaries program's data module on a throwaway database: the organisation tree and
// its refusals, the checks of INN, BIK and account numbers, addresses written with their
// organisation, the periods of a year, the period checks, units, the owner and the working
// period. Refusals are checked by what they leave behind: the database as it was.

#include "TestData.h"
#include "TestDatabase.h"

#include "components/MessageService.h"
#include "components/db/DBErrors.h"
#include "model/DictDM.h"

#include <QTest>

#include <memory>

namespace {

// Turns the outcome of an action into text: empty when it finished, the message when it was
// refused, and a marker for EAbort. The marker lets a test tell a user's "no" from a refusal with
// words of its own. Exceptions of other types pass through.
QString errorText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EAbort &) {
        return QStringLiteral("<abort>");
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so every
// case starts from a new database with the same small tree and may change it freely.
class TestDictDM : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void branchUnderBranch();
    void cycleIsRefusedAndChangesNothing_data();
    void cycleIsRefusedAndChangesNothing();
    void moveAcrossTheTree();
    void deleteRefusals_data();
    void deleteRefusals();
    void innChecks_data();
    void innChecks();
    void unchangedOldInnDoesNotBlockEditing();
    void formCodesKeptAndChecked_data();
    void formCodesKeptAndChecked();
    void auditorKeptAndChecked_data();
    void auditorKeptAndChecked();
    void addressesGoWithTheirOrganisation();
    void refusedOrganisationLeavesNoAddress();
    void yearPeriods();
    void yearPeriodsSkipExisting();
    void periodRefusals_data();
    void periodRefusals();
    void periodDatesRenameIt();
    void periodKindChangeWithEntriesAsks_data();
    void periodKindChangeWithEntriesAsks();
    void bankAndAccountChecks();
    void unitChecks();
    void ownerAndWorkPeriod();

private:
    // Asks the database and not the module's data set, so a test sees what was really stored and
    // not what the record on screen claims.
    QVariant Higher(int compId) const
    {
        return m_db->Scalar(QStringLiteral("SELECT HIGHER FROM COMPANY WHERE COMPID = ?"), { compId });
    }

    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TTestData> m_data;
    std::unique_ptr<TDictDM> m_dm;
    // The tree after init(): m_b1 and m_b2 lie under m_owner, and m_b11 lies under m_b1.
    int m_owner = 0, m_b1 = 0, m_b11 = 0, m_b2 = 0;
    // Questions the module put to the user during the current test, in order. Tests check both
    // their number and their text; m_answer is what the user is taken to reply.
    QList<TMessageRequest> m_questions;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TestDictDM::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    // The organisations are written before the module opens its tables, so they are there when it
    // first reads them. Rows that a test adds later need a Refresh() or another OpenTables()
    // before the module is asked about them.
    m_data = std::make_unique<TTestData>(*m_db);
    // The owner with two branches; the first branch has a branch of its own.
    KV_DB(m_owner = m_data->Owner(QStringLiteral("Холдинг")));
    KV_DB(m_b1 = m_data->Company(QStringLiteral("Филиал 1"), m_owner));
    KV_DB(m_b11 = m_data->Company(QStringLiteral("Филиал 1.1"), m_b1));
    KV_DB(m_b2 = m_data->Company(QStringLiteral("Филиал 2"), m_owner));
    // One test object serves all the tests, so questions and the answer left by the previous one
    // have to be reset here.
    m_questions.clear();
    m_answer = QMessageBox::Yes;
    // Stands in for the message box, which would have nobody to answer it in an unattended run.
    // The answer is read at the moment of the question, so a test may change m_answer after
    // init().
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_questions.append(r);
        return m_answer;
    });
    m_dm = std::make_unique<TDictDM>();
    m_dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), m_db->Path());
    m_dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(m_dm->Vesk->Open());
    KV_DB(m_dm->OpenTables());
}

void TestDictDM::cleanup()
{
    // The module goes first because it holds a connection to the database file, then the test
    // data, which was built on *m_db, and the database itself last.
    m_dm.reset();
    m_data.reset();
    m_db.reset();
    // The installed function captures this object, so it is taken away and does not outlive the
    // test it belongs to.
    TMessageService::SetAnswerer({});
}

void TestDictDM::branchUnderBranch()
{
    // The parent is given through NewHigher before Insert(); the test does not set HIGHER itself,
    // so the value checked below can come from there alone.
    m_dm->NewHigher = m_b11;
    KV_DB({
        m_dm->Company->Insert();
        m_dm->Company->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("Цех"));
        m_dm->Company->Post();
    });
    const QVariant id = m_db->Scalar(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = 'Цех'"));
    QVERIFY(id.isValid());
    QCOMPARE(Higher(id.toInt()).toInt(), m_b11);
    // The flags and quotes every organisation carries.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT INNONE || OKPOONE || BIKONE FROM COMPANY WHERE COMPID = ?"), { id })
                 .toString(),
        QStringLiteral("111"));
    // The key the server gave comes back to the record.
    QCOMPARE(m_dm->Company->FieldByName(QStringLiteral("COMPID"))->AsInteger(), id.toInt());
}

// The three cases grow in distance: an organisation under itself, under its child, and under its
// grandchild. The last needs a walk up more than one level, from b11 through b1 to the owner,
// before the circle is seen.
void TestDictDM::cycleIsRefusedAndChangesNothing_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("under");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("under itself") << "b1" << "b1" << "сама для себя";
    QTest::newRow("under its own branch") << "b1" << "b11" << "круг";
    QTest::newRow("the owner under a branch of a branch") << "owner" << "b11" << "круг";
}

void TestDictDM::cycleIsRefusedAndChangesNothing()
{
    QFETCH(QString, moved);
    QFETCH(QString, under);
    QFETCH(QString, fragment);
    // Data rows carry names instead of keys because Qt Test calls the data function before init(),
    // when the organisations do not exist yet.
    const QHash<QString, int> ids { { "owner", m_owner }, { "b1", m_b1 }, { "b11", m_b11 } };
    // The whole tree is kept for comparison, so a change to some organisation other than the moved
    // one would be noticed too.
    const QList<QVariantList> before = m_db->Rows(QStringLiteral("SELECT COMPID, HIGHER FROM COMPANY ORDER BY COMPID"));
    const QString error = errorText([&] { m_dm->MoveCompany(ids.value(moved), ids.value(under)); });
    QVERIFY2(error.contains(fragment), qPrintable(error));
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT COMPID, HIGHER FROM COMPANY ORDER BY COMPID")), before);
    // After the refusal the data set must be out of editing, and its record must show the parent
    // that the database still has. A leftover edit could be posted later with the refused parent
    // in it.
    QCOMPARE(m_dm->Company->State(), dsBrowse);
    QVERIFY(SameFieldValue(m_dm->Company->FieldByName(QStringLiteral("HIGHER"))->Value(), Higher(ids.value(moved))));
}

void TestDictDM::moveAcrossTheTree()
{
    // The grid shows the owner's branches; the moved organisation lies elsewhere.
    m_dm->ShowBranchesOf(m_owner);
    KV_DB(m_dm->MoveCompany(m_b11, m_b2));
    QCOMPARE(Higher(m_b11).toInt(), m_b2);
    // An empty QVariant as the new parent puts the organisation at the top of the tree, stored as
    // a null HIGHER.
    KV_DB(m_dm->MoveCompany(m_b1, QVariant()));
    QVERIFY(Higher(m_b1).isNull());
    // The view still shows the owner's branches: now only the second one.
    QCOMPARE(m_dm->Company->RecordCount(), 1);
    QCOMPARE(m_dm->Company->FieldByName(QStringLiteral("COMPID"))->AsInteger(), m_b2);
}

// The fragments include the number of dependent records, so a refusal is checked for the right
// count and word form as well as for happening at all.
void TestDictDM::deleteRefusals_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("with branches") << "owner" << "2 филиала";
    QTest::newRow("with register entries") << "b2" << "2 отчета";
    QTest::newRow("the owner") << "lone owner" << "владелец";
    QTest::newRow("with bank accounts") << "b11" << "1 банковский счет";
}

void TestDictDM::deleteRefusals()
{
    QFETCH(QString, which);
    QFETCH(QString, fragment);
    int target = 0;
    if (which == QLatin1String("owner"))
        target = m_owner;
    // The entries and the account are created for every data row, but b2 alone gets the entries
    // and b11 alone the account. The owner is refused for its two branches, b1 and b2.
    KV_DB({
        const TTestTemplate t = m_data->Template(TTemplateDef());
        m_data->Entry(m_b2, t.RepId, m_data->Month(2027, 1));
        m_data->Entry(m_b2, t.RepId, m_data->Month(2027, 2));
        const int bank = m_db->InsertKey(QStringLiteral(
            "INSERT INTO BANK (COMPID, NAME, BIK) VALUES (1, 'Банк', 44525225) RETURNING COMPID"));
        m_db->Exec(QStringLiteral("INSERT INTO BANKACCOUNT (BANKACCID, OBJECT, BANKACCOUNT, BANK, "
                                  "OPENDATE) VALUES (1, ?, '40702810938000000001', ?, '2020-01-01')"),
            { m_b11, bank });
    });
    if (which == QLatin1String("b2"))
        target = m_b2;
    if (which == QLatin1String("b11"))
        target = m_b11;
    if (which == QLatin1String("lone owner")) {
        // A fresh organisation without branches, entries or accounts, so that being the owner is
        // the one reason left to refuse its deletion. It was made after the module opened, hence
        // OwnerID is set by hand.
        KV_DB(target = m_data->Owner(QStringLiteral("Одиночка")));
        m_dm->OwnerID = target;
    }
    // The rows above were written past the module, so the data set is read again before the target
    // is looked up in it.
    KV_DB(m_dm->Company->Refresh());
    QVERIFY(m_dm->Company->Locate(QStringLiteral("COMPID"), target));
    const int count = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt();
    const QString error = errorText([&] { m_dm->Company->Delete(); });
    QVERIFY2(error.contains(fragment), qPrintable(error));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt(), count);
}

void TestDictDM::innChecks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fragment");
    // The weighted sum of the first nine digits of 770708389 is 267, which leaves 3 when divided
    // by 11. The number must therefore end in 3, and one ending in 4 is refused.
    QTest::newRow("check digit wrong") << "7707083894" << "контрольные цифры";
    QTest::newRow("eleven digits") << "77070838931" << "10 цифр";
    QTest::newRow("the owner's INN") << "7707083893" << "«Холдинг»";
    QTest::newRow("valid and new") << "0274062111" << "";
}

void TestDictDM::innChecks()
{
    QFETCH(QString, typed);
    QFETCH(QString, fragment);
    // The owner gets its number directly in the database, so the row that types the same number
    // again must be refused with the owner's name in the message.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE COMPANY SET INN = 7707083893 WHERE COMPID = ?"), { m_owner }));
    const int count = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt();
    m_dm->NewHigher = m_owner;
    const QString error = errorText([&] {
        m_dm->Company->Insert();
        m_dm->Company->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("Новый"));
        // SetText() passes the number as typed text, which the cases with a wrong length and a
        // leading zero depend on.
        m_dm->Company->FieldByName(QStringLiteral("INN"))->SetText(typed);
        m_dm->Company->Post();
    });
    if (fragment.isEmpty()) {
        QCOMPARE(error, QString());
        // The column is numeric, so "0274062111" is stored as 274062111. The next line makes sure
        // that the field shows the lost zero again, giving back the ten digits that were typed.
        QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE INN = 274062111")).toInt(), 1);
        QCOMPARE(m_dm->Company->FieldByName(QStringLiteral("INN"))->Text(), typed);
        return;
    }
    QVERIFY2(error.contains(fragment), qPrintable(error));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt(), count);
    // The refused record stays for correction.
    QCOMPARE(m_dm->Company->State(), dsInsert);
    // Drops the refused record, so that the module is not taken down in cleanup() with an insert
    // still pending.
    m_dm->Company->Cancel();
}

void TestDictDM::unchangedOldInnDoesNotBlockEditing()
{
    // Numbers entered before the checks existed stay as they are until someone changes them.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE COMPANY SET INN = 1234567890 WHERE COMPID = ?"), { m_b2 }));
    // The number 1234567890 does not pass the check: its weighted sum is 279, which leaves 4,
    // while the last digit is 0. It was written past the module, so the record has to be read
    // again before it is edited.
    KV_DB(m_dm->Company->Refresh());
    QVERIFY(m_dm->Company->Locate(QStringLiteral("COMPID"), m_b2));
    KV_DB({
        m_dm->Company->Edit();
        m_dm->Company->FieldByName(QStringLiteral("CHIEF"))->SetValue(QStringLiteral("Новый руководитель"));
        m_dm->Company->Post();
    });
    // The post goes through although the stored number is wrong, because this edit touched CHIEF
    // and left INN alone.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT CHIEF FROM COMPANY WHERE COMPID = ?"), { m_b2 }).toString(),
        QStringLiteral("Новый руководитель"));
}

void TestDictDM::formCodesKeptAndChecked_data()
{
    QTest::addColumn<QString>("okved");
    QTest::addColumn<QString>("okopf");
    QTest::addColumn<QString>("okfs");
    QTest::addColumn<QString>("stored"); // OKVED2|OKOPF|OKFS as stored, or the refusal's words
    QTest::newRow("all three, blanks trimmed") << " 25.11 " << "12267" << "16" << "25.11|12267|16";
    QTest::newRow("none") << "" << "" << "" << "||";
    QTest::newRow("ОКВЭД 2 with a comma") << "25,11" << "12267" << "16" << "ОКВЭД 2 \"25,11\"";
    QTest::newRow("ОКОПФ of four digits") << "25.11" << "1226" << "16" << "ОКОПФ должен состоять из 5 цифр";
    // The second character is the letter O, not a zero, so the length is right and the refusal
    // must come from looking at the characters.
    QTest::newRow("ОКФС with a letter") << "25.11" << "12267" << "1O" << "ОКФС должен состоять из 2 цифр";
}

void TestDictDM::formCodesKeptAndChecked()
{
    QFETCH(QString, okved);
    QFETCH(QString, okopf);
    QFETCH(QString, okfs);
    QFETCH(QString, stored);
    KV_DB(m_dm->Company->Refresh());
    QVERIFY(m_dm->Company->Locate(QStringLiteral("COMPID"), m_b2));
    const QString error = errorText([&] {
        m_dm->Company->Edit();
        m_dm->Company->FieldByName(QStringLiteral("OKVED2"))->SetText(okved);
        m_dm->Company->FieldByName(QStringLiteral("OKOPF"))->SetText(okopf);
        m_dm->Company->FieldByName(QStringLiteral("OKFS"))->SetText(okfs);
        m_dm->Company->Post();
    });
    const QList<QVariantList> rows = m_db->Rows(
        QStringLiteral("SELECT OKVED2, OKOPF, OKFS FROM COMPANY WHERE COMPID = ?"), { m_b2 });
    QCOMPARE(rows.size(), 1);
    const QVariantList &r = rows.at(0);
    // The separator decides how the expected text is read: with a bar it lists stored values,
    // without one it is part of a refusal. A refusal expected in the data rows must therefore not
    // contain a bar.
    if (stored.contains(QLatin1Char('|'))) {
        QCOMPARE(error, QString());
        QCOMPARE(r.at(0).toString() + u'|' + r.at(1).toString() + u'|' + r.at(2).toString(), stored);
        // A null and an empty string both turn into "" in the joined text, so the nulls need a
        // check of their own.
        if (stored == QLatin1String("||"))
            QVERIFY(r.at(0).isNull() && r.at(1).isNull() && r.at(2).isNull());
        return;
    }
    QVERIFY2(error.contains(stored), qPrintable(error));
    // Codes that were correct must not be stored either: with a bad ОКВЭД 2 the other two stay
    // null, as the record is refused as a whole.
    QVERIFY(r.at(0).isNull() && r.at(1).isNull() && r.at(2).isNull());
    QCOMPARE(m_dm->Company->State(), dsEdit); // kept for correction
    m_dm->Company->Cancel();
}

void TestDictDM::auditorKeptAndChecked_data()
{
    QTest::addColumn<QString>("audited");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("ogrn");
    QTest::addColumn<QString>("stored"); // the four fields as stored, or the refusal's words
    QTest::newRow("an audit organisation, blanks trimmed")
        << "1" << " ООО \"Аудит-Урал\" " << " 7707083893" << "1027700132195 "
        << "1|ООО \"Аудит-Урал\"|7707083893|1027700132195";
    QTest::newRow("not audited, no auditor") << "0" << "" << "" << "" << "0|||";
    QTest::newRow("not stated") << "" << " " << "" << "" << "|||";
    QTest::newRow("ИНН of 11 digits") << "1" << "Аудитор" << "77070838931" << "" << "ИНН аудитора";
    // The first twelve digits, 102770013219, leave 5 when divided by 11, so the number must end in
    // 5. The first data row has that ending; this one has 6 and fails on the control digit alone.
    QTest::newRow("ОГРН with a wrong control digit")
        << "1" << "Аудитор" << "7707083893" << "1027700132196" << "не сходится контрольная цифра";
    // This number of 15 digits has a correct control digit of its own: 30450020000000 leaves 3
    // when divided by 13. It is refused because a ten-digit ИНН belongs to an organisation, whose
    // ОГРН has 13 digits.
    QTest::newRow("ОГРНИП beside an organisation's ИНН")
        << "1" << "Аудитор" << "7707083893" << "304500200000003" << "У аудиторской организации ОГРН из 13 цифр";
}

void TestDictDM::auditorKeptAndChecked()
{
    QFETCH(QString, audited);
    QFETCH(QString, name);
    QFETCH(QString, inn);
    QFETCH(QString, ogrn);
    QFETCH(QString, stored);
    KV_DB(m_dm->Company->Refresh());
    QVERIFY(m_dm->Company->Locate(QStringLiteral("COMPID"), m_b2));
    const QString error = errorText([&] {
        m_dm->Company->Edit();
        m_dm->Company->FieldByName(QStringLiteral("AUDITED"))->SetText(audited);
        m_dm->Company->FieldByName(QStringLiteral("AUDITORNAME"))->SetText(name);
        m_dm->Company->FieldByName(QStringLiteral("AUDITORINN"))->SetText(inn);
        m_dm->Company->FieldByName(QStringLiteral("AUDITOROGRN"))->SetText(ogrn);
        m_dm->Company->Post();
    });
    const QList<QVariantList> rows = m_db->Rows(
        QStringLiteral("SELECT AUDITED, AUDITORNAME, AUDITORINN, AUDITOROGRN FROM COMPANY WHERE COMPID = ?"), { m_b2 });
    QCOMPARE(rows.size(), 1);
    const QVariantList &r = rows.at(0);
    // As with the form codes, a bar marks a list of stored values. The list is also split again
    // below, so that each part can be compared with the null state of its own field.
    if (stored.contains(QLatin1Char('|'))) {
        QCOMPARE(error, QString());
        QStringList fields;
        for (const QVariant &v : r)
            fields << v.toString();
        QCOMPARE(fields.join(u'|'), stored);
        // An empty text stores null, not blanks.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r.at(i).isNull(), stored.split(u'|').at(i).isEmpty());
        return;
    }
    QVERIFY2(error.contains(stored), qPrintable(error));
    // The organisation had no auditor before the edit, so nulls in all four fields show that
    // nothing of the refused record was written.
    for (const QVariant &v : r)
        QVERIFY(v.isNull());
    QCOMPARE(m_dm->Company->State(), dsEdit); // kept for correction
    m_dm->Company->Cancel();
}

void TestDictDM::addressesGoWithTheirOrganisation()
{
    TAddressParts legal;
    legal.City = QStringLiteral("Екатеринбург");
    legal.Street = QStringLiteral("ул. Ленина");
    legal.House = 5;
    legal.PostIndex = 620014;
    // Both the parent and the addresses are handed to the module apart from the record: NewHigher
    // before Insert(), the addresses between Insert() and Post(). Posting then writes the address
    // row and links it through ADDRESS.
    m_dm->NewHigher = m_owner;
    KV_DB({
        m_dm->Company->Insert();
        m_dm->Company->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("С адресом"));
        m_dm->SetPendingAddresses(legal, TAddressParts());
        m_dm->Company->Post();
    });
    const QVariant addId = m_db->Scalar(QStringLiteral("SELECT ADDRESS FROM COMPANY WHERE NAME = 'С адресом'"));
    QVERIFY(addId.isValid() && !addId.isNull());
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT CITY, STREET, HOUSE, POSTINDEX FROM ADDRESS WHERE ADDID = ?"), { addId }),
        (QList<QVariantList> { { QStringLiteral("Екатеринбург"), QStringLiteral("ул. Ленина"), 5, 620014 } }));
    // The second argument was left empty, and empty parts must create no row: REALADDRESS stays
    // null instead of pointing at a blank address.
    QVERIFY(m_db->Scalar(QStringLiteral("SELECT REALADDRESS FROM COMPANY WHERE NAME = 'С адресом'")).isNull());

    // Editing the address changes the same row.
    legal.House = 7;
    KV_DB({
        m_dm->Company->Edit();
        m_dm->SetPendingAddresses(legal, TAddressParts());
        m_dm->Company->Post();
    });
    // A single row means that the edit updated the address already linked. A new row for each edit
    // would leave the former one behind with nothing pointing to it.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDRESS")).toInt(), 1);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT HOUSE FROM ADDRESS WHERE ADDID = ?"), { addId }).toInt(), 7);
    // Address and organisation are written together, so the transaction that joins them has to be
    // closed once the post is done.
    QVERIFY(!m_dm->Vesk->InTransaction());
}

void TestDictDM::refusedOrganisationLeavesNoAddress()
{
    TAddressParts legal;
    legal.City = QStringLiteral("Пермь");
    m_dm->NewHigher = 999999; // no such organisation: the server refuses the row
    const QString error = errorText([&] {
        m_dm->Company->Insert();
        m_dm->Company->FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("Сирота"));
        m_dm->SetPendingAddresses(legal, legal);
        m_dm->Company->Post();
    });
    // The refusal comes from the server's foreign key, so it arrives while the record is being
    // written. That makes this the case where addresses could be left over, unlike a check made
    // beforehand.
    QVERIFY2(error.contains(QStringLiteral("FK_COMPANY_HIGHER")), qPrintable(error));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDRESS")).toInt(), 0);
    QVERIFY(!m_dm->Vesk->InTransaction());
    QCOMPARE(m_dm->Company->State(), dsInsert);
    // The field must not keep the key of an address that no longer exists, or the corrected record
    // would be posted with a dangling reference.
    QVERIFY(m_dm->Company->FieldByName(QStringLiteral("ADDRESS"))->IsNull());
    // Corrected, the same record posts with its addresses.
    m_dm->Company->FieldByName(QStringLiteral("HIGHER"))->SetValue(m_owner);
    // The addresses are given again before the second Post(). Two rows are expected from equal
    // parts, since the legal and the real address each get their own.
    m_dm->SetPendingAddresses(legal, legal);
    KV_DB(m_dm->Company->Post());
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDRESS")).toInt(), 2);
}

void TestDictDM::yearPeriods()
{
    // Starts at -1 so that the 0 expected below proves the call has filled it in.
    int skipped = -1;
    int created = 0;
    KV_DB(created = m_dm->CreateYearPeriods(2027, {}, &skipped));
    QCOMPARE(created, 19);
    QCOMPARE(skipped, 0);
    // The quarter is looked up by its dates, so this checks the dates and both names together: 1
    // April to 30 June must be called the second quarter.
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT NAME, NAME1 FROM PERIOD WHERE REPDATE1 = '2027-04-01' "
                                       "AND REPDATE2 = '2027-06-30'")),
        (QList<QVariantList> { { QStringLiteral("II квартал 2027 года"), QStringLiteral("за II квартал 2027 года") } }));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT NAME FROM PERIOD WHERE REPDATE1 = '2027-01-01' AND "
                                         "REPDATE2 = '2027-12-31'")).toString(),
        QStringLiteral("2027 год"));
    // The period list shows them at once.
    QCOMPARE(m_dm->Period->RecordCount(), 19);

    // A second run finds every period and creates nothing.
    KV_DB(created = m_dm->CreateYearPeriods(2027, {}, &skipped));
    // The count of skipped periods equals the count created before, and the table still holds 19
    // rows, so a repeated run is harmless to existing periods.
    QCOMPARE(created, 0);
    QCOMPARE(skipped, 19);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM PERIOD")).toInt(), 19);
}

void TestDictDM::yearPeriodsSkipExisting()
{
    KV_DB(m_data->Month(2027, 3));
    // A period "on a date" with the dates of a day is not the day period itself.
    KV_DB(m_db->Exec(QStringLiteral("INSERT INTO PERIOD (PERID, ONDAY, NAME, NAME1, REPDATE1, REPDATE2) "
                                    "VALUES (1, '1', 'x', 'x', '2027-01-05', '2027-01-05')")));
    // March exists already and must be skipped. The ONDAY period of 5 January must not be taken
    // for the day itself, so it does not add to the skipped ones.
    int skipped = 0;
    int created = 0;
    KV_DB(created = m_dm->CreateYearPeriods(2027, { true, true }, &skipped));
    QCOMPARE(skipped, 1);
    // With both options on, 52 and 365 more periods are expected on top of the 19 of a plain run,
    // less the existing March: 435 in all.
    QCOMPARE(created, 19 + 52 + 365 - 1);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM PERIOD WHERE REPDATE1 = '2027-03-01' AND "
                                         "REPDATE2 = '2027-03-31'")).toInt(),
        1);
    // Two periods with the same dates are right here: the one "on a date" inserted above and the
    // ordinary day made by the run.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM PERIOD WHERE REPDATE1 = '2027-01-05' AND "
                                         "REPDATE2 = '2027-01-05'")).toInt(),
        2);
}

void TestDictDM::periodRefusals_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("ends before it begins") << "backwards" << "раньше";
    QTest::newRow("dates of another period") << "twin" << "уже есть";
    QTest::newRow("on a date over two days") << "onday" << "одним днем";
    QTest::newRow("delete with register entries") << "delete entries" << "1 отчет";
    QTest::newRow("delete the working period") << "delete work" << "рабочий период";
}

void TestDictDM::periodRefusals()
{
    QFETCH(QString, action);
    QFETCH(QString, fragment);
    int jan = 0, feb = 0;
    KV_DB({
        jan = m_data->Month(2027, 1);
        feb = m_data->Month(2027, 2);
        const TTestTemplate t = m_data->Template(TTemplateDef());
        m_data->Entry(m_b1, t.RepId, jan);
        m_data->SetWorkPeriod(feb);
    });
    // The periods, the entry and the working period were written past the module, so it opens its
    // tables again to learn of them.
    KV_DB(m_dm->OpenTables());
    const QList<QVariantList> before = m_db->Rows(QStringLiteral("SELECT * FROM PERIOD ORDER BY PERID"));
    TDataSet *period = m_dm->Period;
    const QString error = errorText([&] {
        if (action.startsWith(QLatin1String("delete"))) {
            // January has the register entry and February is the working period, so each deletion
            // has a single reason to be refused.
            period->Locate(QStringLiteral("PERID"), action == QLatin1String("delete entries") ? jan : feb);
            period->Delete();
            return;
        }
        period->Locate(QStringLiteral("PERID"), jan);
        period->Edit();
        if (action == QLatin1String("backwards"))
            period->FieldByName(QStringLiteral("REPDATE2"))->SetValue(QDate(2026, 12, 31));
        // Gives January the exact dates of February, both ends, because the refusal is about a
        // period with the same dates and not about an overlap.
        if (action == QLatin1String("twin")) {
            period->FieldByName(QStringLiteral("REPDATE1"))->SetValue(QDate(2027, 2, 1));
            period->FieldByName(QStringLiteral("REPDATE2"))->SetValue(QDate(2027, 2, 28));
        }
        // From 1 to 2 January is two days, while a period "on a date" must begin and end on the
        // same one.
        if (action == QLatin1String("onday")) {
            period->FieldByName(QStringLiteral("ONDAY"))->SetValue(QStringLiteral("1"));
            period->FieldByName(QStringLiteral("REPDATE2"))->SetValue(QDate(2027, 1, 2));
        }
        period->Post();
    });
    QVERIFY2(error.contains(fragment), qPrintable(error));
    // A refused post leaves the record in editing, a refused deletion does not, so Cancel() is
    // called just where there is something to drop.
    if (period->State() != dsBrowse)
        period->Cancel();
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT * FROM PERIOD ORDER BY PERID")), before);
}

void TestDictDM::periodDatesRenameIt()
{
    int jan = 0;
    KV_DB(jan = m_data->Month(2027, 1));
    KV_DB(m_dm->Period->Refresh());
    QVERIFY(m_dm->Period->Locate(QStringLiteral("PERID"), jan));
    // Only the end date is changed, to 31 March. January to March is a quarter, so both names and
    // the kind shown must follow from the new dates without being typed.
    KV_DB({
        m_dm->Period->Edit();
        m_dm->Period->FieldByName(QStringLiteral("REPDATE2"))->SetValue(QDate(2027, 3, 31));
        m_dm->Period->Post();
    });
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT NAME, NAME1 FROM PERIOD WHERE PERID = ?"), { jan }),
        (QList<QVariantList> { { QStringLiteral("I квартал 2027 года"), QStringLiteral("за I квартал 2027 года") } }));
    QCOMPARE(m_dm->Period->FieldByName(QStringLiteral("KindName"))->AsString(), QStringLiteral("Квартал"));
    // Without register entries the change of kind needs no question.
    QCOMPARE(m_questions.size(), 0);
}

void TestDictDM::periodKindChangeWithEntriesAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("the user keeps the change") << true;
    QTest::newRow("the user declines") << false;
}

void TestDictDM::periodKindChangeWithEntriesAsks()
{
    QFETCH(bool, yes);
    int jan = 0;
    KV_DB({
        jan = m_data->Month(2027, 1);
        const TTestTemplate t = m_data->Template(TTemplateDef());
        m_data->Entry(m_b1, t.RepId, jan);
    });
    KV_DB(m_dm->Period->Refresh());
    QVERIFY(m_dm->Period->Locate(QStringLiteral("PERID"), jan));
    // Set before the post, because that is when the module asks and the answerer reads it.
    m_answer = yes ? QMessageBox::Yes : QMessageBox::No;
    const QString error = errorText([&] {
        m_dm->Period->Edit();
        // From 1 to 20 January is no calendar month, so the kind changes from month to interval.
        // With a register entry on the period, that is what calls for the question.
        m_dm->Period->FieldByName(QStringLiteral("REPDATE2"))->SetValue(QDate(2027, 1, 20));
        m_dm->Period->Post();
    });
    QCOMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.at(0).Text.contains(QStringLiteral("«Месяц»")) && m_questions.at(0).Text.contains(QStringLiteral("«Интервал»")),
        qPrintable(m_questions.at(0).Text));
    const QString stored = m_db->Scalar(QStringLiteral("SELECT NAME FROM PERIOD WHERE PERID = ?"), { jan }).toString();
    if (yes) {
        QCOMPARE(error, QString());
        QCOMPARE(stored, QStringLiteral("01.01.2027 - 20.01.2027"));
    } else {
        // Declining is not an error with a message but an abort, which errorText() reports by its
        // marker. The name in the database stays, and the record remains in editing so that the
        // dates can be corrected.
        QCOMPARE(error, QStringLiteral("<abort>"));
        QCOMPARE(stored, QStringLiteral("Январь 2027 года"));
        QCOMPARE(m_dm->Period->State(), dsEdit);
    }
}

void TestDictDM::bankAndAccountChecks()
{
    TDataSet *bank = m_dm->Bank;
    // Returns the refusal, or an empty string when the bank was posted. After a refusal the record
    // is still being inserted, so the caller has to cancel it before trying the next one.
    auto newBank = [&](const QString &name, const QString &bik) {
        return errorText([&] {
            bank->Insert();
            bank->FieldByName(QStringLiteral("NAME"))->SetValue(name);
            bank->FieldByName(QStringLiteral("BIK"))->SetText(bik);
            bank->Post();
        });
    };
    QVERIFY(newBank(QStringLiteral("Не банк"), QStringLiteral("144525225")).contains(QStringLiteral("04")));
    bank->Cancel();
    QCOMPARE(newBank(QStringLiteral("Банк"), QStringLiteral("044525225")), QString());
    // The same BIK under another name must be refused with the name of the bank that has it
    // already.
    QVERIFY(newBank(QStringLiteral("Двойник"), QStringLiteral("044525225")).contains(QStringLiteral("«Банк»")));
    bank->Cancel();
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM BANK")).toInt(), 1);
    // New accounts below are given neither a bank nor an organisation, so the current records of
    // Bank and Company have to stand on the right ones. The refused duplicate was cancelled, and
    // the position is set anew here.
    QVERIFY(bank->Locate(QStringLiteral("NAME"), QStringLiteral("Банк")));

    QVERIFY(m_dm->Company->Locate(QStringLiteral("COMPID"), m_b1));
    TDataSet *account = m_dm->BankAccount;
    auto newAccount = [&](const QString &number) {
        return errorText([&] {
            account->Insert();
            account->FieldByName(QStringLiteral("BANKACCOUNT"))->SetValue(number);
            account->Post();
        });
    };
    // The key depends on the bank's BIK as well as on the account number. With the BIK ending in
    // 225, the digits weighted by 7, 1 and 3 add up to 50 for the number ending in 01 and to 51
    // for the one ending in 02; a multiple of ten is required.
    QVERIFY(newAccount(QStringLiteral("40702810938000000002")).contains(QStringLiteral("контрольный ключ")));
    account->Cancel();
    QCOMPARE(newAccount(QStringLiteral("40702810938000000001")), QString());
    QCOMPARE(m_db->Rows(QStringLiteral("SELECT OBJECT, BANKACCOUNT FROM BANKACCOUNT")),
        (QList<QVariantList> { { m_b1, QStringLiteral("40702810938000000001") } }));

    // The account just posted belongs to this bank, which the count in the message confirms, so
    // the bank must survive the attempt.
    const QString error = errorText([&] { bank->Delete(); });
    QVERIFY2(error.contains(QStringLiteral("1 счет")), qPrintable(error));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM BANK")).toInt(), 1);
}

void TestDictDM::unitChecks()
{
    TDataSet *units = m_dm->Units;
    KV_DB({
        units->Insert();
        units->FieldByName(QStringLiteral("SHORTNAME"))->SetValue(QStringLiteral("тыс. руб."));
        units->FieldByName(QStringLiteral("FULLNAME"))->SetValue(QStringLiteral("Тысяча рублей"));
        units->FieldByName(QStringLiteral("SOEI"))->SetValue(384);
        units->Post();
    });
    // The key is read from the record after the post and used twice below: for the template that
    // uses the unit, and for finding the unit again.
    const QVariant unit = units->FieldByName(QStringLiteral("UNITID"))->Value();
    // Both names differ from those of the first unit and just the code 384 is the same, so the
    // refusal can come from the code alone. The message has to name the unit that holds it.
    QString error = errorText([&] {
        units->Insert();
        units->FieldByName(QStringLiteral("SHORTNAME"))->SetValue(QStringLiteral("т.р."));
        units->FieldByName(QStringLiteral("FULLNAME"))->SetValue(QStringLiteral("Тыс. рублей"));
        units->FieldByName(QStringLiteral("SOEI"))->SetValue(384);
        units->Post();
    });
    QVERIFY2(error.contains(QStringLiteral("«Тысяча рублей»")), qPrintable(error));
    units->Cancel();

    // A template measured in the unit makes it one in use, so its deletion must be refused with
    // the number of such forms.
    TTemplateDef def;
    def.Unit = unit;
    KV_DB(m_data->Template(def));
    QVERIFY(units->Locate(QStringLiteral("UNITID"), unit));
    error = errorText([&] { units->Delete(); });
    QVERIFY2(error.contains(QStringLiteral("1 форма")), qPrintable(error));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM UNIT")).toInt(), 1);
}

void TestDictDM::ownerAndWorkPeriod()
{
    int jan = 0;
    KV_DB(jan = m_data->Month(2027, 1));
    // The choice has to reach two places: CONFIG, where it lasts, and OwnerID, which the running
    // module goes by.
    KV_DB(m_dm->SetOwner(m_b1));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT OWNER FROM CONFIG")).toInt(), m_b1);
    QCOMPARE(m_dm->OwnerID.toInt(), m_b1);
    KV_DB(m_dm->SetWorkPeriod(jan));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT PERIOD FROM MODULE WHERE MODID = 'R'")).toInt(), jan);
    // A new module opens on what was chosen.
    TDictDM other;
    // The second module has its own connection, so it can know the owner and the working period
    // only from the database. This proves that both were stored and committed, not just kept in
    // the first module.
    other.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), m_db->Path());
    other.Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(other.Vesk->Open());
    KV_DB(other.OpenTables());
    QCOMPARE(other.OwnerID.toInt(), m_b1);
    QCOMPARE(other.WorkPeriod.toInt(), jan);
}

// No window system is needed: questions that would open a message box are answered by the function
// installed in init().
QTEST_GUILESS_MAIN(TestDictDM)
#include "tst_dictdm.moc"
