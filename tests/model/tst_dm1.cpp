// The data module on a throwaway database: opening, defaults of new records, numbering,
// display texts, range and required checks, the register rules, conditions, organisations.

#include "TestData.h"
#include "TestDatabase.h"

#include "components/MessageService.h"
#include "components/db/DBUtils.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"
#include "model/rPeriod.h"

#include <QTest>

#include <memory>

namespace {

// Only connects. OpenTables() is left to the caller, so a test can change the database first,
// attach a handler such as OnWorkPeriodLocated, or catch what the opening throws. The database
// behind db must outlive the returned module.
std::unique_ptr<TDM1> connectModule(const TTestDatabase &db)
{
    auto dm = std::make_unique<TDM1>();
    dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), db.Path());
    dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    dm->Vesk->Open();
    return dm;
}

// Runs fn and turns its outcome into text that can be compared: an empty string when nothing was
// thrown, "<abort>" for a silent abort, otherwise the exception's message. Range and required
// checks use isEmpty() on the result to tell acceptance from refusal. Exceptions of other types
// pass through to the caller.
QString errorText(const std::function<void()> &fn)
{
    try {
        // The handler for EAbort has to stay ahead of the one for Exception: handlers are tried in
        // order, and a general handler placed first would also take any type derived from it, so
        // "<abort>" could no longer be told from a real error.
        fn();
    } catch (const EAbort &) {
        return QStringLiteral("<abort>");
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// One demo database serves the whole run, while each test function, and each row of its data
// table, gets a freshly opened module. Changes written to the database therefore outlive a test,
// which is why the tests delete or restore what they add and take many expected counts from a
// query instead of a constant.
class TestDM1 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three slots itself: initTestCase() once before everything, init() and
    // cleanup() around every test function and every data row. The remaining slots run in the
    // order of declaration, and a slot ending in _data supplies rows to the slot of the same name
    // without that ending.
    void initTestCase();
    void init();
    void cleanup();

    void openDemo();
    void openFailures_data();
    void openFailures();
    void openWithoutWorkPeriod();
    void openSchemaOnly();
    void getObjectName();

    void reportDefaults();
    void numbering_data();
    void numbering();
    void numberBeyondRangeLeftEmpty();
    void numberAtRangeEdge_data();
    void numberAtRangeEdge();
    void rangeChecks_data();
    void rangeChecks();
    void requiredOnPost();
    void rowCodeDisplay();
    void derivedTexts();
    void columnBlankFormat();
    void recordDialogs();

    void periodNames_data();
    void periodNames();
    void periodOnDay();
    void periodDeleteReopensValidPeriods();

    void statusTexts();
    void registerDefaults();
    void registerDefaultsWithSearch();
    void registerDefaultsOfferOnlyOpenTemplates_data();
    void registerDefaultsOfferOnlyOpenTemplates();
    void registerDialogOpensFigures();
    void deletionGuard();
    void repBufferRefusesInsert();
    void bufferProcedures();

    void conditionDefaults();
    void conditionWithoutTypes();
    void secondElementNames();

    void organisationTexts();
    void analysisNames();

private:
    // Declared ahead of m_dm so that it is destroyed after it: members go in reverse order, and
    // the module holds a connection to this database.
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<TDM1> m_dm;
    // Both ids are read once in initTestCase() straight from the tables, so they are an
    // independent yardstick for what the module finds on opening. Zero means not read, and
    // initTestCase() refuses it.
    int m_workPeriod = 0;
    int m_owner = 0;
};

// A failure here stops the whole run, since Qt Test skips the test functions when initTestCase()
// fails. The two checks for positive ids matter because a null result converts to 0, which later
// comparisons would otherwise carry on with.
void TestDM1::initTestCase()
{
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    KV_DB(m_workPeriod = m_db->Scalar("SELECT PERIOD FROM MODULE WHERE MODID = 'R'").toInt());
    KV_DB(m_owner = m_db->Scalar("SELECT FIRST 1 OWNER FROM CONFIG").toInt());
    QVERIFY(m_workPeriod > 0);
    QVERIFY(m_owner > 0);
}

void TestDM1::init()
{
    // Openers and the message answerer are global, not part of the module, so they are reset
    // before the tables open as well as after each test. Handlers registered by tests capture
    // local variables by reference and must not remain once the test has returned.
    TDialogOpeners::Clear();
    TMessageService::SetAnswerer({});
    KV_DB(m_dm = connectModule(*m_db));
    KV_DB(m_dm->OpenTables());
}

void TestDM1::cleanup()
{
    m_dm.reset();
    TDialogOpeners::Clear();
    TMessageService::SetAnswerer({});
}

// Checks the state after OpenTables() in three steps: the module's own values and the list of open
// data sets, the record counts against direct queries, and finally a close and reopen on the same
// module.
void TestDM1::openDemo()
{
    TDM1 &dm = *m_dm;
    QCOMPARE(dm.WorkPeriod.toInt(), m_workPeriod);
    QCOMPARE(dm.OwnerID.toInt(), m_owner);
    QCOMPARE(dm.OwnerName, QString("АО \"Уральская промышленная группа\""));
    QCOMPARE(dm.ReportListFilter, QString());
    QCOMPARE(dm.ReportList->Filter(), QString());
    QCOMPARE(dm.Period->FieldByName("PERID")->AsInteger(), m_workPeriod);
    QCOMPARE(dm.PeriodNAME->AsString(), QString("I квартал 2026 года"));

    for (TDataSet *ds : QList<TDataSet *>{dm.Period, dm.ValidPeriod, dm.Objects, dm.Branch, dm.Units, dm.Report,
                                          dm.ReportClone, dm.Chapter, dm.Row, dm.RowClone, dm.Column,
                                          dm.ColumnClone, dm.ReportList, dm.RepBuffer})
        QVERIFY2(ds->Active(), qPrintable(ds->Name()));
    // Config is the exception among the data sets: the owner has been read from it by now, and it
    // is not left open.
    QVERIFY(!dm.Config->Active());
    QVERIFY(dm.Branch->ReadOnly());
    QCOMPARE(dm.ColumnCOLNUM->MaxValue().toInt(), 25);

    // The clones opened before the master links: they hold every template's rows and columns,
    // while Row and Column follow the current template.
    int allRows = 0, allColumns = 0, templateRows = 0;
    KV_DB(allRows = m_db->Scalar("SELECT COUNT(*) FROM \"ROW\"").toInt());
    KV_DB(allColumns = m_db->Scalar("SELECT COUNT(*) FROM \"COLUMN\"").toInt());
    KV_DB(templateRows = m_db->Scalar("SELECT COUNT(*) FROM \"ROW\" WHERE REPORT = ?",
                                      {dm.ReportREPID->Value()}).toInt());
    QCOMPARE(dm.RowClone->RecordCount(), allRows);
    QCOMPARE(dm.ColumnClone->RecordCount(), allColumns);
    QCOMPARE(dm.Row->RecordCount(), templateRows);
    // Without this the comparison above would prove little: if the first template owned every row,
    // an unlinked Row would show the same count as a linked one.
    QVERIFY(templateRows < allRows);

    // Periods offered for new entries end on or after the working period's start.
    int valid = 0;
    // The test is on the end of a period, not its start. With a working period that starts on 1
    // January 2026, a period ending 31 December 2025 is left out, while one that began in December
    // and ends on 15 January 2026 is counted.
    KV_DB(valid = m_db->Scalar("SELECT COUNT(*) FROM PERIOD WHERE REPDATE2 >= "
                               "(SELECT REPDATE1 FROM PERIOD WHERE PERID = ?)", {m_workPeriod}).toInt());
    QCOMPARE(dm.ValidPeriod->RecordCount(), valid);

    // A second opening on the same module reads everything again, clones included.
    KV_DB(dm.Vesk->Close());
    KV_DB(dm.Vesk->Open());
    KV_DB(dm.OpenTables());
    QCOMPARE(dm.RowClone->RecordCount(), allRows);
}

void TestDM1::openFailures_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");

    // Each statement spoils one thing and leaves the other table alone, so the message identifies
    // the missing part. The second row keeps a MODULE record but under a lower-case id, which
    // shows that the lookup of 'R' distinguishes case.
    QTest::newRow("module row missing") << "DELETE FROM MODULE" << "Программный модуль ОТЧЕТНОСТЬ не сконфигурирован";
    QTest::newRow("other module only") << "UPDATE MODULE SET MODID = 'r'" << "Программный модуль ОТЧЕТНОСТЬ не сконфигурирован";
    QTest::newRow("configuration missing") << "DELETE FROM CONFIG" << "Конфигурация базы данных не найдена";
}

// Uses a database of its own for every row, because the statements remove configuration that the
// shared database needs. Connecting still succeeds; the error comes from OpenTables(), which must
// also leave the module disconnected with the register closed.
void TestDM1::openFailures()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    TTestDatabase db(TTestDatabase::SchemaOnly);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    KV_DB(db.Exec(sql));
    std::unique_ptr<TDM1> dm;
    KV_DB(dm = connectModule(db));
    // Stays empty if OpenTables() does not throw, so a missing exception shows up as a failed
    // comparison with the expected text.
    QString seen;
    try {
        dm->OpenTables();
    } catch (const EDatabaseError &e) {
        seen = e.Message();
    }
    QCOMPARE(seen, error);
    QVERIFY(!dm->Vesk->Connected());
    QVERIFY(!dm->ReportList->Active());
}

void TestDM1::openWithoutWorkPeriod()
{
    // A working period that no longer exists: the period list stays on its latest period,
    // whose name is reported and whose start bounds the valid periods.
    TTestDatabase db(TTestDatabase::SchemaOnly);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData data(db);
    int gone = 0;
    // January to April 2026 are created and April becomes the working period, only to be removed
    // below. March is then the latest one left. It starts on 1 March, so January and February end
    // too early and the list of valid periods holds March alone, which is the count of 1 checked
    // at the end.
    KV_DB(data.Month(2026, 1));
    KV_DB(data.Month(2026, 2));
    KV_DB(data.Month(2026, 3));
    KV_DB(gone = data.Month(2026, 4));
    KV_DB(data.SetWorkPeriod(gone));
    KV_DB(db.Exec("UPDATE PERIOD SET REPDATE1 = '2026-03-31', REPDATE2 = '2026-03-31' WHERE PERID = ?", {gone}));
    // The module's reference is cleared before the period is deleted, so nothing points at the
    // record when it goes. A null reference is also what the module then reports as WorkPeriod.
    KV_DB(db.Exec("UPDATE MODULE SET PERIOD = NULL"));
    KV_DB(db.Exec("DELETE FROM PERIOD WHERE PERID = ?", {gone}));

    std::unique_ptr<TDM1> dm;
    KV_DB(dm = connectModule(db));
    QString located;
    // Has to be attached between connecting and OpenTables(), since the name is reported while the
    // tables are being opened.
    dm->OnWorkPeriodLocated = [&](const QString &name) { located = name; };
    KV_DB(dm->OpenTables());
    QVERIFY(dm->WorkPeriod.isNull());
    QCOMPARE(located, QString("Март 2026 года"));
    QCOMPARE(dm->ValidPeriod->RecordCount(), 1);
    QVERIFY(dm->ReportList->Active());
}

// Empty tables are a legal state, unlike a missing MODULE or CONFIG record in openFailures(): the
// owner id is null, its name is an empty string, and the opening still runs through to the buffer
// table.
void TestDM1::openSchemaOnly()
{
    // A new database: no periods, no owner. It opens with an empty owner name.
    TTestDatabase db(TTestDatabase::SchemaOnly);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    std::unique_ptr<TDM1> dm;
    KV_DB(dm = connectModule(db));
    KV_DB(dm->OpenTables());
    QVERIFY(dm->OwnerID.isNull());
    QCOMPARE(dm->OwnerName, QString());
    QVERIFY(dm->Report->IsEmpty());
    QVERIFY(dm->RepBuffer->Active());
}

void TestDM1::getObjectName()
{
    int company = 0;
    KV_DB(company = TTestData(*m_db).Company("Тестовая", QVariant(), "ООО"));
    // The legal form comes first here, "ООО Тестовая", whereas the ForLookup text in
    // organisationTexts() puts it last in brackets. An unknown id and a null id both give an empty
    // string and no error.
    QCOMPARE(m_dm->GetObjectName(company), QString("ООО Тестовая"));
    QCOMPARE(m_dm->GetObjectName(m_owner), QString("АО \"Уральская промышленная группа\""));
    QCOMPARE(m_dm->GetObjectName(987654), QString());
    QCOMPARE(m_dm->GetObjectName(QVariant()), QString());
    KV_DB(m_db->Exec("DELETE FROM COMPANY WHERE COMPID = ?", {company}));
}

void TestDM1::reportDefaults()
{
    TTable *report = m_dm->Report;
    // No opener is registered, so Insert() returns with the record still in insert state and its
    // defaults can be read before anything is posted.
    KV_DB(report->Insert());
    QCOMPARE(report->State(), dsInsert);
    // Values are compared as text, so the 3 for ROWNUMSIZE is matched as "3" and the flags as the
    // characters "0" and "1". DATE1 is checked separately below because a template starts with no
    // date, while its rows, columns and chapters inherit theirs from it.
    const QList<QPair<QString, QVariant>> expected = {
        {"REPCODE", QString()},          {"ONDAY", "0"},          {"INCREASING", "0"},
        {"ROWNUMSIZE", 3},               {"ISPARENT", "0"},       {"SHOWROWNUM", "1"},
        {"SHOWROWCODE", "0"},            {"SHOWCOLNUM", "1"},     {"SHOWCOLCODE", "0"},
        {"READONLY", "0"},               {"FLOATNUMROWS", "0"},   {"ONEPERIOD", "1"},
        {"NAMEROWNAME", "Показатели"},   {"NAMEROWNUM", "№ строки"}, {"NAMEROWCODE", "Код"},
    };
    for (const auto &[name, value] : expected)
        QCOMPARE(report->FieldByName(name)->AsString(), value.toString());
    QVERIFY(report->FieldByName("DATE1")->IsNull());

    // The dialog would post; here the record is posted by hand and gets its server key.
    report->FieldByName("NAME")->SetValue(QString("Новая форма"));
    report->FieldByName("REPCODE")->SetValue(QString("99"));
    report->FieldByName("DATE1")->SetValue(QDate(2026, 1, 1));
    // The combined name follows the two fields while the record is still unposted: code 99 and the
    // name give "Форма № 99. Новая форма".
    QCOMPARE(m_dm->ReportCodeName->AsString(), QString("Форма № 99. Новая форма"));
    KV_DB(report->Post());
    // Read after Post(), when the record carries the key it was stored under. The query below uses
    // that key to show that a default, not only a typed value, reached the database.
    const int repId = m_dm->ReportREPID->AsInteger();
    QVERIFY(repId > 1);
    QCOMPARE(m_db->Scalar("SELECT ONEPERIOD FROM REPORT WHERE REPID = ?", {repId}).toString(), QString("1"));
    KV_DB(report->Delete());
}

void TestDM1::numbering_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("expected");

    // The proposal is the largest existing number plus one, or 1 for an empty template. Gaps are
    // not filled: 1, 2, 10 gives 11 and columns 1, 3 give 4. The chapters are listed as 2, 1 to
    // show that the order of insertion does not matter.
    QTest::newRow("first row") << "ROW" << QList<int>{} << 1;
    QTest::newRow("rows 1, 2, 10") << "ROW" << QList<int>{1, 2, 10} << 11;
    QTest::newRow("first column") << "COLUMN" << QList<int>{} << 1;
    QTest::newRow("columns 1, 3") << "COLUMN" << QList<int>{1, 3} << 4;
    QTest::newRow("first chapter") << "CHAPTER" << QList<int>{} << 1;
    QTest::newRow("chapters 1, 2") << "CHAPTER" << QList<int>{2, 1} << 3;
}

void TestDM1::numbering()
{
    QFETCH(QString, table);
    QFETCH(QList<int>, existing);
    QFETCH(int, expected);

    TTestData data(*m_db);
    // A template with no rows or columns of its own, so the numbers inserted below are the only
    // ones that count. Its start date lies in the past on purpose, to be distinguishable from
    // today's date when the new record's DATE1 is checked.
    TTemplateDef def;
    def.Code = "N1";
    def.Rows = 0;
    def.Columns = 0;
    def.Date1 = QDate(2024, 7, 1);
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    // The largest number counts even when its record is no longer valid.
    for (int i = 0; i < existing.size(); ++i) {
        // Only the last number in the list gets an end date. For rows 1, 2, 10 that is 10 and for
        // columns 1, 3 it is 3, the largest in both cases, so skipping expired records would
        // propose 3 and 2 instead of 11 and 4. In the chapter list 2, 1 it is chapter 1 that
        // expires.
        const QVariant date2 = i == existing.size() - 1 ? QVariant(QDate(2024, 12, 31)) : QVariant();
        if (table == "ROW")
            KV_DB(m_db->Exec("INSERT INTO \"ROW\" (ROW_ID, REPORT, SUMMARY, ROWNUM, NAME, DATE1, DATE2) "
                             "VALUES (1, ?, '0', ?, 'r', '2024-07-01', ?)", {t.RepId, existing[i], date2}));
        else if (table == "COLUMN")
            KV_DB(m_db->Exec("INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, DATE1, DATE2) "
                             "VALUES (1, ?, '0', ?, '2024-07-01', ?)", {t.RepId, existing[i], date2}));
        else
            KV_DB(m_db->Exec("INSERT INTO CHAPTER (CHAPTERID, REPORT, CHAPTERNUM, NAME, DATE1, DATE2) "
                             "VALUES (1, ?, ?, 'c', '2024-07-01', ?)", {t.RepId, existing[i], date2}));
    }
    // The template was written through another path than the module, so Report is read again
    // first. Making it the current record then moves Row, Column and Chapter to it, and that link
    // is where the new record's REPORT comes from.
    KV_DB(m_dm->Report->Refresh());
    QVERIFY(m_dm->Report->Locate("REPID", t.RepId));

    TTable *detail = table == "ROW" ? m_dm->Row : table == "COLUMN" ? m_dm->Column : m_dm->Chapter;
    const QString numberField = table == "ROW" ? "ROWNUM" : table == "COLUMN" ? "COLNUM" : "CHAPTERNUM";
    KV_DB(detail->Insert());
    QCOMPARE(detail->FieldByName(numberField)->Value().toInt(), expected);
    QCOMPARE(detail->FieldByName("REPORT")->AsInteger(), t.RepId);
    // Inherited from the template, not today's date.
    QCOMPARE(detail->FieldByName("DATE1")->AsDate(), QDate(2024, 7, 1));
    if (table != "CHAPTER")
        QCOMPARE(detail->FieldByName("SUMMARY")->AsString(), QString("0"));
    if (table == "COLUMN")
        QCOMPARE(detail->FieldByName("COPYMODE")->AsString(), QString("0"));
    detail->Cancel();
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

// Follows a full set of 25 columns through to the post. numberAtRangeEdge() covers the proposals
// alone, here the record without a number is also tried.
void TestDM1::numberBeyondRangeLeftEmpty()
{
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "N25";
    def.Rows = 1;
    def.Columns = 25;
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    KV_DB(m_dm->Report->Refresh());
    QVERIFY(m_dm->Report->Locate("REPID", t.RepId));
    KV_DB(m_dm->Column->Insert());
    // Column 26 cannot exist: the number stays empty and posting refuses the record.
    QVERIFY(m_dm->ColumnCOLNUM->IsNull());
    // A title is given so that an empty title cannot be what the post is refused for. After the
    // refusal the record is still being inserted, and the user could correct it; Cancel() is
    // needed to leave that state.
    m_dm->Column->FieldByName("TITLE")->SetValue(QString("Лишний"));
    QVERIFY(!errorText([&] { m_dm->Column->Post(); }).isEmpty());
    QCOMPARE(m_dm->Column->State(), dsInsert);
    m_dm->Column->Cancel();
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

void TestDM1::numberAtRangeEdge_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rowNumSize");
    QTest::addColumn<int>("largest");
    QTest::addColumn<QVariant>("proposed"); // null: no number proposed

    // The limit for columns is fixed at 25. For rows it follows the template's code length and is
    // the largest number with that many digits: length 3 allows 999, length 4 allows 9999. So
    // after 999 nothing is proposed with length 3, but 1000 is proposed with length 4.
    QTest::newRow("column 25 is the last allowed") << "COLUMN" << 3 << 24 << QVariant(25);
    QTest::newRow("no column after 25") << "COLUMN" << 3 << 25 << QVariant();
    QTest::newRow("row 999 with three-digit codes") << "ROW" << 3 << 998 << QVariant(999);
    QTest::newRow("no row after 999 with three-digit codes") << "ROW" << 3 << 999 << QVariant();
    QTest::newRow("row 1000 with four-digit codes") << "ROW" << 4 << 999 << QVariant(1000);
    QTest::newRow("row 9999 with four-digit codes") << "ROW" << 4 << 9998 << QVariant(9999);
    QTest::newRow("no row after 9999 with four-digit codes") << "ROW" << 4 << 9999 << QVariant();
}

void TestDM1::numberAtRangeEdge()
{
    QFETCH(QString, table);
    QFETCH(int, rowNumSize);
    QFETCH(int, largest);
    QFETCH(QVariant, proposed);

    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "NE";
    def.Rows = 0;
    def.Columns = 0;
    def.RowNumSize = rowNumSize;
    def.Date1 = QDate(2024, 7, 1);
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    // One record with the largest number is enough, because the proposal depends on the maximum
    // and not on how many records there are. Row 9998 can thus be tested without creating the ones
    // before it.
    if (table == "ROW")
        KV_DB(m_db->Exec("INSERT INTO \"ROW\" (ROW_ID, REPORT, SUMMARY, ROWNUM, NAME, DATE1) "
                         "VALUES (1, ?, '0', ?, 'r', '2024-07-01')", {t.RepId, largest}));
    else
        KV_DB(m_db->Exec("INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, DATE1) "
                         "VALUES (1, ?, '0', ?, '2024-07-01')", {t.RepId, largest}));
    KV_DB(m_dm->Report->Refresh());
    QVERIFY(m_dm->Report->Locate("REPID", t.RepId));
    TTable *detail = table == "ROW" ? m_dm->Row : m_dm->Column;
    TField *number = detail->FieldByName(table == "ROW" ? "ROWNUM" : "COLNUM");
    KV_DB(detail->Insert());
    // Compares emptiness first, so a wrongly proposed number fails here instead of being skipped
    // by the condition below.
    QCOMPARE(number->IsNull(), proposed.isNull());
    if (!proposed.isNull())
        QCOMPARE(number->AsInteger(), proposed.toInt());
    detail->Cancel();
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

void TestDM1::rangeChecks_data()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("COLNUM 0") << "Column" << "COLNUM" << QVariant(0) << false;
    QTest::newRow("COLNUM 1") << "Column" << "COLNUM" << QVariant(1) << true;
    QTest::newRow("COLNUM 25") << "Column" << "COLNUM" << QVariant(25) << true;
    QTest::newRow("COLNUM 26") << "Column" << "COLNUM" << QVariant(26) << false;
    QTest::newRow("ROWNUMSIZE 0") << "Report" << "ROWNUMSIZE" << QVariant(0) << false;
    QTest::newRow("ROWNUMSIZE 9") << "Report" << "ROWNUMSIZE" << QVariant(9) << true;
    QTest::newRow("ROWNUMSIZE 10") << "Report" << "ROWNUMSIZE" << QVariant(10) << false;
}

// The range is enforced on assignment, before any post. A refused value must leave the field as it
// was, an accepted one must be readable at once, and Cancel() then drops the change, so the demo
// records are never altered.
void TestDM1::rangeChecks()
{
    QFETCH(QString, dataSet);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);

    TDataSet *ds = dataSet == "Column" ? static_cast<TDataSet *>(m_dm->Column) : m_dm->Report;
    // Edit() and the value kept in before need a current record; the demo template and its columns
    // provide one.
    QVERIFY(!ds->IsEmpty());
    KV_DB(ds->Edit());
    const QVariant before = ds->FieldByName(field)->Value();
    const QString error = errorText([&] { ds->FieldByName(field)->SetValue(value); });
    QCOMPARE(error.isEmpty(), accepted);
    QCOMPARE(ds->FieldByName(field)->Value(), accepted ? value : before);
    ds->Cancel();
}

void TestDM1::requiredOnPost()
{
    TDM1 &dm = *m_dm;
    KV_DB(dm.Row->Insert());
    // NAME left empty: the post is refused and the record stays in insert state.
    QVERIFY(!errorText([&] { dm.Row->Post(); }).isEmpty());
    QCOMPARE(dm.Row->State(), dsInsert);
    dm.Row->Cancel();

    KV_DB(dm.ReportList->Insert());
    // Cleared by hand because a new register entry is given the organisation of the current one.
    // Left as proposed, the field would be filled and the required check would not be reached.
    dm.ReportList->FieldByName("BRANCH")->Clear();
    QVERIFY(!errorText([&] { dm.ReportList->Post(); }).isEmpty());
    dm.ReportList->Cancel();
}

// The code length of the template governs three properties of ROWNUM at once: the leading zeros,
// the largest number and the display width. The test changes the length from 3 to 4 and checks
// that the open Row table follows without being reopened.
void TestDM1::rowCodeDisplay()
{
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "RC";
    def.Rows = 2;
    // Numbers go up in steps of 7, so the first row is 7. It is shown as "007" at length 3 and as
    // "0007" at length 4, while the stored value stays 7.
    def.RowStep = 7;
    def.RowNumSize = 3;
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    TDM1 &dm = *m_dm;
    KV_DB(dm.Report->Refresh());
    QVERIFY(dm.Report->Locate("REPID", t.RepId));
    dm.Row->First();
    QCOMPARE(dm.RowROWNUM->AsInteger(), 7);
    QCOMPARE(dm.RowROWNUM->DisplayText(), QString("007"));
    QVERIFY(dm.RowNumName->AsString().startsWith("007. "));
    QCOMPARE(dm.RowROWNUM->MaxValue().toInt(), 999);
    QCOMPARE(dm.RowROWNUM->DisplayWidth(), 3);

    KV_DB(dm.Row->Edit());
    // 1000 is above 999, the limit at length 3. The same assignment is accepted further down, once
    // the length is 4 and the limit 9999.
    QVERIFY(!errorText([&] { dm.RowROWNUM->SetValue(1000); }).isEmpty());
    dm.Row->Cancel();

    // A longer code length takes effect as soon as the field changes.
    KV_DB(dm.Report->Edit());
    dm.ReportROWNUMSIZE->SetValue(4);
    KV_DB(dm.Report->Post());
    QCOMPARE(dm.RowROWNUM->MaxValue().toInt(), 9999);
    QCOMPARE(dm.RowROWNUM->DisplayText(), QString("0007"));
    KV_DB(dm.Row->Edit());
    KV_DB(dm.RowROWNUM->SetValue(1000));
    KV_DB(dm.Row->Post());
    // Read from the database by key, to show that the four-digit number was stored and not merely
    // accepted by the field.
    QCOMPARE(m_db->Scalar("SELECT ROWNUM FROM \"ROW\" WHERE ROW_ID = ?", {dm.Row->FieldByName("ROW_ID")->Value()}).toInt(), 1000);
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

void TestDM1::derivedTexts()
{
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "12";
    def.Name = "Баланс";
    def.Rows = 1;
    def.Columns = 1;
    TTestTemplate t;
    int chapter = 0;
    KV_DB(t = data.Template(def));
    KV_DB(chapter = data.Chapter(t.RepId, 2, "Активы"));
    // The template is given recognisable names directly in the database while the module is
    // already open. Report is therefore closed and opened again below before any text is checked.
    KV_DB(m_db->Exec("UPDATE \"ROW\" SET NAME = 'Выручка', CHAPTER = ? WHERE ROW_ID = ?", {chapter, t.RowIds[0]}));
    KV_DB(m_db->Exec("UPDATE \"COLUMN\" SET TITLE = 'На начало' WHERE COLID = ?", {t.ColIds[0]}));
    TDM1 &dm = *m_dm;
    KV_DB(dm.Report->Close());
    KV_DB(dm.Report->Open());
    QVERIFY(dm.Report->Locate("REPID", t.RepId));
    QCOMPARE(dm.ReportCodeName->AsString(), QString("Форма № 12. Баланс"));
    // Composed from the padded number and the name: row 10 at code length 3 gives "010. Выручка".
    // Column and chapter numbers are not padded, hence "1. На начало" and "2. Активы".
    QCOMPARE(dm.RowNumName->AsString(), QString("010. Выручка"));
    QCOMPARE(dm.Row->FieldByName("ChapterNum")->AsInteger(), 2);
    QCOMPARE(dm.Row->FieldByName("ChapterName")->AsString(), QString("2. Активы"));
    QCOMPARE(dm.ColumnNumName->AsString(), QString("1. На начало"));
    QCOMPARE(dm.Chapter->FieldByName("NumName")->AsString(), QString("2. Активы"));
    // ReportClone was first read before this template existed, yet after Report has been reopened
    // it finds the template too.
    QCOMPARE(dm.ReportClone->Lookup("REPID", t.RepId, "CodeName").toString(), QString("Форма № 12. Баланс"));

    // A blank code shows the name alone; a column without a title has no NumName.
    KV_DB(dm.Report->Edit());
    // Two spaces count as no code, so the prefix "Форма №" disappears together with the number.
    // The missing column title behaves differently: NumName becomes null and does not fall back to
    // the number alone.
    dm.ReportREPCODE->SetValue(QString("  "));
    QCOMPARE(dm.ReportCodeName->AsString(), QString("Баланс"));
    dm.Report->Cancel();
    KV_DB(dm.Column->Edit());
    dm.Column->FieldByName("TITLE")->Clear();
    QVERIFY(dm.ColumnNumName->IsNull());
    dm.Column->Cancel();
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

void TestDM1::columnBlankFormat()
{
    TDM1 &dm = *m_dm;
    // This test posts changes to a column of the demo template. Key and original format are kept
    // here so that the last statement can put the format back, null included.
    const QVariant colId = dm.Column->FieldByName("COLID")->Value();
    const QVariant format = dm.ColumnFORMAT->Value();
    KV_DB(dm.Column->Edit());
    // Only spaces are stored as null, checked both in the field and in the database. Spaces around
    // a real format are kept: " 0.0 " comes back unchanged, so the value is not trimmed on the
    // way.
    dm.ColumnFORMAT->SetValue(QString("   "));
    KV_DB(dm.Column->Post());
    QVERIFY(dm.ColumnFORMAT->IsNull());
    QVERIFY(m_db->Scalar("SELECT FORMAT FROM \"COLUMN\" WHERE COLID = ?", {colId}).isNull());
    KV_DB(dm.Column->Edit());
    dm.ColumnFORMAT->SetValue(QString(" 0.0 "));
    KV_DB(dm.Column->Post());
    QCOMPARE(m_db->Scalar("SELECT FORMAT FROM \"COLUMN\" WHERE COLID = ?", {colId}).toString(), QString(" 0.0 "));
    KV_DB(m_db->Exec("UPDATE \"COLUMN\" SET FORMAT = ? WHERE COLID = ?", {format, colId}));
}

// Starting an insert or edit calls the opener registered under the data set's name, and the call
// returns only when the opener has finished. The opener here plays the dialog: it notes the call
// and cancels the record.
void TestDM1::recordDialogs()
{
    TDM1 &dm = *m_dm;
    // Without openers editing does nothing beyond the state change.
    KV_DB(dm.Chapter->Insert());
    QCOMPARE(dm.Chapter->State(), dsInsert);
    dm.Chapter->Cancel();

    QList<QPair<QString, int>> calls;
    for (const char *name : {"Report", "Row", "Column", "Chapter"})
        TDialogOpeners::Register(name, [&calls, name](const TDialogRequest &r) -> int {
            calls.append({QString::fromLatin1(name), r.NewWordForm});
            // A request without a data set, or with one that is not being edited, leaves nothing
            // to cancel.
            if (!r.DataSet || r.DataSet->State() == dsBrowse)
                return int(mrNone);
            r.DataSet->Cancel();
            return int(mrCancel);
        });
    KV_DB(dm.Report->Edit());
    KV_DB(dm.Row->Edit());
    KV_DB(dm.Column->Insert());
    KV_DB(dm.Chapter->Insert());
    // Editing a row passes 2 in NewWordForm, the other three calls pass 1. The order of the list
    // is also the order of the calls, so a missing or repeated opener call is noticed.
    const QList<QPair<QString, int>> expected = {{"Report", 1}, {"Row", 2}, {"Column", 1}, {"Chapter", 1}};
    QCOMPARE(calls, expected);
    // Insert() was called on Column, but the opener cancelled it, so the table is already browsing
    // when Insert() returns.
    QCOMPARE(dm.Column->State(), dsBrowse);
}

void TestDM1::periodNames_data()
{
    QTest::addColumn<QDate>("date1");
    QTest::addColumn<QDate>("date2");
    QTest::addColumn<QString>("onDay");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("name1");

    // A span that matches a calendar quarter or month is named after it, anything else is written
    // as two dates. In the last row the end date of 1 May is deliberately wrong for a single date:
    // it must give way to the start, 31 March.
    QTest::newRow("quarter") << QDate(2026, 1, 1) << QDate(2026, 3, 31) << "0" << "I квартал 2026 года" << "за I квартал 2026 года";
    QTest::newRow("month") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << "0" << "Февраль 2026 года" << "за Февраль 2026 года";
    QTest::newRow("interval") << QDate(2025, 12, 15) << QDate(2026, 1, 15) << "0" << "15.12.2025 - 15.01.2026" << "с 15.12.2025 по 15.01.2026";
    QTest::newRow("on a date") << QDate(2026, 3, 31) << QDate(2026, 5, 1) << "1" << "31 марта 2026 г." << "на 31 марта 2026 г.";
}

void TestDM1::periodNames()
{
    QFETCH(QDate, date1);
    QFETCH(QDate, date2);
    QFETCH(QString, onDay);
    QFETCH(QString, name);
    QFETCH(QString, name1);

    // The program lists periods read-only; the rules apply to any period edited through the
    // module, here through a live copy of the list.
    TDM1 &dm = *m_dm;
    // The list is opened read-only. It has to be closed before it can be requested as editable,
    // and opened again for that to take effect. The final Cancel() keeps the demo period as it
    // was.
    dm.Period->Close();
    dm.Period->SetRequestLive(true);
    KV_DB(dm.Period->Open());
    KV_DB(dm.Period->Edit());
    dm.PeriodONDAY->SetValue(onDay);
    // The dates are assigned after the type, so in the single-date case the end has been
    // overwritten with 1 May by this point. Assigning the type once more, below, pulls the end
    // back to the start date.
    dm.PeriodREPDATE2->SetValue(date2);
    dm.PeriodREPDATE1->SetValue(date1);
    if (onDay == "1")
        dm.PeriodONDAY->SetValue(onDay); // the type rule makes it a single date
    QCOMPARE(dm.PeriodNAME->AsString(), name);
    QCOMPARE(dm.PeriodNAME1->AsString(), name1);
    if (onDay == "1")
        QCOMPARE(dm.PeriodREPDATE2->AsDate(), date1);
    dm.Period->Cancel();
}

void TestDM1::periodOnDay()
{
    TDM1 &dm = *m_dm;
    dm.Period->Close();
    dm.Period->SetRequestLive(true);
    KV_DB(dm.Period->Open());
    KV_DB(dm.Period->Insert());
    TrPeriod month;
    // Works out the current calendar month independently, as the expected default for a new
    // period: type "0", first and last day, and the name built from them.
    month.SetPeriod(TrPeriod::pkMonth, 0, QDate::currentDate());
    QCOMPARE(dm.PeriodONDAY->AsString(), QString("0"));
    QCOMPARE(dm.PeriodREPDATE1->AsDate(), month.Date1);
    QCOMPARE(dm.PeriodREPDATE2->AsDate(), month.Date2);
    QCOMPARE(dm.PeriodNAME->AsString(), month.PeriodName(false));
    QCOMPARE(dm.PeriodONDAY->DisplayText(), QString("Период"));
    dm.PeriodONDAY->SetValue(QString("1"));
    QCOMPARE(dm.PeriodONDAY->DisplayText(), QString("Дата"));
    // DisplayText() gives the word shown to the user, Text() the stored code. Switching the type
    // to "1" also moves the end date onto the start, so the month shrinks to its first day.
    QCOMPARE(dm.PeriodONDAY->Text(), QString("1"));
    QCOMPARE(dm.PeriodREPDATE2->AsDate(), month.Date1);
    dm.Period->Cancel();
}

void TestDM1::periodDeleteReopensValidPeriods()
{
    TDM1 &dm = *m_dm;
    int extra = 0;
    // A month in 2040 ends after the working period starts, so it belongs to the valid periods,
    // and deleting it must shorten that list by exactly one.
    KV_DB(extra = TTestData(*m_db).Month(2040, 1));
    dm.Period->Close();
    dm.Period->SetRequestLive(true);
    KV_DB(dm.Period->Open());
    // The extra month was added after the module opened, so the list is read again before
    // counting. Otherwise before would be one too small and the comparison after the deletion
    // would fail.
    KV_DB(dm.ValidPeriod->Close());
    KV_DB(dm.ValidPeriod->Open());
    const int before = dm.ValidPeriod->RecordCount();
    QVERIFY(dm.ValidPeriod->Locate("PERID", m_workPeriod));

    QVERIFY(dm.Period->Locate("PERID", extra));
    KV_DB(dm.Period->Delete());
    QCOMPARE(dm.ValidPeriod->RecordCount(), before - 1);
    // Reading the list again must not lose its place: the working period was current before the
    // deletion and has to be current afterwards.
    QCOMPARE(dm.ValidPeriod->FieldByName("PERID")->AsInteger(), m_workPeriod);
    QVERIFY(!dm.ValidPeriod->Locate("PERID", extra));
}

void TestDM1::statusTexts()
{
    TDM1 &dm = *m_dm;
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "ST";
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    // The last code, X, is not a known status and stands for anything unexpected: it is shown as
    // "?" without an error. Text() still returns the raw code in every case.
    const QList<QPair<QString, QString>> states = {{"0", "Пустая"}, {"N", "Новая"},   {"U", "Изменена"},
                                                   {"C", "Изм.усл."}, {"E", "Ошибки"}, {"1", "OK"},
                                                   {"X", "?"}};
    QList<int> periods;
    // Each entry gets a month of its own, so organisation, template and period never repeat as a
    // combination. The months run from 1 to the number of states, 7 here, so the list can hold at
    // most 12 with a single year.
    for (int m = 1; m <= states.size(); ++m)
        KV_DB(periods << data.Month(2030, m));
    QList<int> entries;
    for (int i = 0; i < states.size(); ++i)
        KV_DB(entries << data.Entry(m_owner, t.RepId, periods[i], states[i].first));
    KV_DB(dm.ReportList->Refresh());
    for (int i = 0; i < states.size(); ++i) {
        QVERIFY(dm.ReportList->Locate("DATAID", entries[i]));
        QCOMPARE(dm.ReportListSTATUS->DisplayText(), states[i].second);
        QCOMPARE(dm.ReportListSTATUS->Text(), states[i].first);
    }
    // The entries refer to the template and are removed before it.
    KV_DB(m_db->Exec("DELETE FROM REPORTLIST WHERE REPORT = ?", {t.RepId}));
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

void TestDM1::registerDefaults()
{
    TDM1 &dm = *m_dm;
    // An empty register: the working period, no organisation, no template.
    dm.ReportList->SetFilter("DATAID < 0");
    QVERIFY(dm.ReportList->IsEmpty());
    KV_DB(dm.ReportList->Insert());
    QVERIFY(dm.ReportList->FieldByName("BRANCH")->IsNull());
    QVERIFY(dm.ReportList->FieldByName("REPORT")->IsNull());
    QCOMPARE(dm.ReportList->FieldByName("PERIOD")->AsInteger(), m_workPeriod);
    QCOMPARE(dm.ReportList->FieldByName("STATUS")->AsString(), QString("0"));
    QVERIFY(dm.ReportList->FieldByName("UNIT")->IsNull());
    dm.ReportList->Cancel();

    // With a current entry its organisation, template and period are proposed, the unit comes
    // from the template.
    dm.ReportList->SetFilter(QString());
    dm.ReportList->Last();
    const QVariant branch = dm.ReportList->FieldByName("BRANCH")->Value();
    const QVariant report = dm.ReportList->FieldByName("REPORT")->Value();
    const QVariant period = dm.ReportList->FieldByName("PERIOD")->Value();
    QVariant unit;
    KV_DB(unit = m_db->Scalar("SELECT UNIT FROM REPORT WHERE REPID = ?", {report}));
    // The organisation, template and period were read above, before Insert(), because afterwards
    // the fields belong to the new record. LastBranch must hold the organisation the new entry was
    // given.
    KV_DB(dm.ReportList->Insert());
    QCOMPARE(dm.LastBranch, branch);
    QCOMPARE(dm.ReportList->FieldByName("BRANCH")->Value(), branch);
    QCOMPARE(dm.ReportList->FieldByName("REPORT")->Value(), report);
    QCOMPARE(dm.ReportList->FieldByName("PERIOD")->Value(), period);
    // Compared as integers so that a template without a unit also passes: null on both sides
    // becomes 0.
    QCOMPARE(dm.ReportList->FieldByName("UNIT")->Value().toInt(), unit.toInt());
    QCOMPARE(dm.ReportList->FieldByName("StrPeriod")->AsString(),
             m_db->Scalar("SELECT NAME1 FROM PERIOD WHERE PERID = ?", {period}).toString());
    QCOMPARE(dm.ReportList->FieldByName("StrBranch")->AsString(),
             dm.Branch->Lookup("COMPID", branch, "ForLookup").toString());
    // The comparison above would also hold if both sides were empty. A closing bracket shows that
    // a real name with its legal form was found; the check on "Форма № " does the same for the
    // template.
    QVERIFY(dm.ReportList->FieldByName("StrBranch")->AsString().endsWith(")"));
    QCOMPARE(dm.ReportList->FieldByName("StrReport")->AsString(),
             dm.Report->Lookup("REPID", report, "CodeName").toString());
    QVERIFY(dm.ReportList->FieldByName("StrReport")->AsString().startsWith("Форма № "));
    dm.ReportList->Cancel();
}

// With a search active each proposal is settled separately. An organisation left open in the
// search is still taken from the current entry, a chosen template is taken from the search, but an
// open period falls back to the working period and not to the current entry's.
void TestDM1::registerDefaultsWithSearch()
{
    TDM1 &dm = *m_dm;
    dm.ReportList->First();
    const QVariant branch = dm.ReportList->FieldByName("BRANCH")->Value();
    const QVariant report = dm.ReportList->FieldByName("REPORT")->Value();
    dm.RegisterSearch.Active = true;
    dm.RegisterSearch.Period = QVariant();
    dm.RegisterSearch.Branch = QVariant();
    dm.RegisterSearch.Report = report;
    KV_DB(dm.ReportList->Insert());
    QCOMPARE(dm.ReportList->FieldByName("BRANCH")->Value(), branch);
    QCOMPARE(dm.ReportList->FieldByName("REPORT")->Value(), report);
    // No period chosen in the search: the working period, not the current entry's.
    QCOMPARE(dm.ReportList->FieldByName("PERIOD")->AsInteger(), m_workPeriod);
    dm.ReportList->Cancel();
}

void TestDM1::registerDefaultsOfferOnlyOpenTemplates_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("fromSearch");
    QTest::newRow("read-only template of the current entry") << "READONLY" << false;
    QTest::newRow("consolidating template of the current entry") << "ISPARENT" << false;
    QTest::newRow("read-only template chosen in the search") << "READONLY" << true;
}

void TestDM1::registerDefaultsOfferOnlyOpenTemplates()
{
    // A new entry is given only a template the entry dialog offers: not read-only, not
    // consolidating; the organisation is still proposed.
    QFETCH(QString, flag);
    QFETCH(bool, fromSearch);
    TDM1 &dm = *m_dm;
    dm.ReportList->First();
    const QVariant branch = dm.ReportList->FieldByName("BRANCH")->Value();
    const QVariant report = dm.ReportList->FieldByName("REPORT")->Value();
    // The flag is set on a template that demo entries use. Report is refreshed after it, so the
    // module sees the template as closed for new entries before Insert() looks for one.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORT SET %1 = '1' WHERE REPID = ?").arg(flag), {report}));
    // Puts the flag back in a destructor because a failed QCOMPARE or QVERIFY returns from the
    // function at once. A statement at the end would then be skipped and later tests would find
    // the template still closed.
    struct Restore
    {
        const TTestDatabase &db;
        QString flag;
        QVariant report;
        ~Restore() { db.Exec(QStringLiteral("UPDATE REPORT SET %1 = '0' WHERE REPID = ?").arg(flag), {report}); }
    } restore{*m_db, flag, report};
    KV_DB(dm.Report->Refresh());
    if (fromSearch) {
        dm.RegisterSearch.Active = true;
        dm.RegisterSearch.Report = report;
        dm.ReportList->Last(); // another entry is current: the search's template would be taken
    }
    KV_DB(dm.ReportList->Insert());
    // After a search the last entry is current, so the organisation read from the first one is no
    // longer the expected value and is not compared.
    if (!fromSearch)
        QCOMPARE(dm.ReportList->FieldByName("BRANCH")->Value(), branch);
    QVERIFY(dm.ReportList->FieldByName("REPORT")->IsNull());
    // The unit is taken from the template, so when no template is proposed it has to stay empty as
    // well.
    QVERIFY(dm.ReportList->FieldByName("UNIT")->IsNull());
    dm.ReportList->Cancel();
    dm.RegisterSearch = TRegisterSearch();
}

// Two openers record what happens: the entry dialog first and, if it is answered with Yes, the
// figures. The mode passed on tells how the dialog was reached: 0 after an insert, 1 after an
// edit, 2 for viewing.
void TestDM1::registerDialogOpensFigures()
{
    TDM1 &dm = *m_dm;
    QList<int> modes;
    int answer = mrYes;
    QList<TDataSet *> related;
    QList<int> forms;
    TDialogOpeners::Register("ReportList", [&](const TDialogRequest &r) -> int {
        related = r.Related;
        forms << r.NewWordForm;
        // The view action calls the dialog on an entry that is merely browsed, where there is
        // nothing to cancel.
        if (r.DataSet->State() != dsBrowse)
            r.DataSet->Cancel();
        return answer;
    });
    TDialogOpeners::Register("OpenFromRegister", [&](const TDialogRequest &r) {
        modes << r.Mode;
        return int(mrNone);
    });
    KV_DB(dm.ReportList->Insert());
    KV_DB(dm.ReportList->Edit());
    KV_DB(dm.ReportListAfterEdit(dm.ReportList)); // the view action on a browsed entry
    // The opener captured answer by reference, so this changes its next reply. The fourth dialog
    // is still shown, which makes four entries in forms, but the figures are not opened and modes
    // stays at three.
    answer = mrCancel;
    KV_DB(dm.ReportList->Edit());
    QCOMPARE(modes, (QList<int>{0, 1, 2}));
    QCOMPARE(forms, (QList<int>{1, 1, 1, 1}));
    // The dialog receives these data sets as a list, so their order is part of the agreement and
    // the comparison checks it too.
    QCOMPARE(related, (QList<TDataSet *>{dm.Report, dm.ValidPeriod, dm.Period, dm.Objects, dm.Units}));
}

// Whether a question is asked depends on the status of the entry. "E" requires confirmation, and
// No must stop the deletion with an abort; "0" is deleted without asking. The size of asked shows
// how many questions there have been.
void TestDM1::deletionGuard()
{
    TDM1 &dm = *m_dm;
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "DG";
    TTestTemplate t;
    int p1 = 0, p2 = 0, empty = 0, checked = 0;
    KV_DB(t = data.Template(def));
    KV_DB(p1 = data.Month(2031, 1));
    KV_DB(p2 = data.Month(2031, 2));
    KV_DB(empty = data.Entry(m_owner, t.RepId, p1, "0"));
    KV_DB(checked = data.Entry(m_owner, t.RepId, p2, "E"));
    KV_DB(dm.ReportList->Refresh());

    QList<TMessageRequest> asked;
    QMessageBox::StandardButton reply = QMessageBox::No;
    // Stands in for the message box. reply is captured by reference, so the test switches from No
    // to Yes without registering a new answerer.
    TMessageService::SetAnswerer([&](const TMessageRequest &r) {
        asked << r;
        return reply;
    });

    // Made current before each attempt, because Delete() acts on the current record.
    QVERIFY(dm.ReportList->Locate("DATAID", checked));
    QCOMPARE(errorText([&] { dm.ReportList->Delete(); }), QString("<abort>"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].Text, QString("Будут удалены все данные по отчету. Продолжить?"));
    QCOMPARE(asked[0].Icon, QMessageBox::Warning);
    QCOMPARE(asked[0].DefaultButton, QMessageBox::No);
    QCOMPARE(m_db->Scalar("SELECT COUNT(*) FROM REPORTLIST WHERE DATAID = ?", {checked}).toInt(), 1);

    reply = QMessageBox::Yes;
    QVERIFY(dm.ReportList->Locate("DATAID", checked));
    KV_DB(dm.ReportList->Delete());
    QCOMPARE(asked.size(), 2);
    QCOMPARE(m_db->Scalar("SELECT COUNT(*) FROM REPORTLIST WHERE DATAID = ?", {checked}).toInt(), 0);

    QVERIFY(dm.ReportList->Locate("DATAID", empty));
    KV_DB(dm.ReportList->Delete());
    // Still 2, one question for each attempt on the checked entry: deleting the empty one added
    // none.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(m_db->Scalar("SELECT COUNT(*) FROM REPORTLIST WHERE DATAID = ?", {empty}).toInt(), 0);
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

// The insert is stopped by a silent abort, not by an error with a message, and the table must be
// back to browsing and not left half way into an insert.
void TestDM1::repBufferRefusesInsert()
{
    TDM1 &dm = *m_dm;
    QCOMPARE(errorText([&] { dm.RepBuffer->Insert(); }), QString("<abort>"));
    QCOMPARE(dm.RepBuffer->State(), dsBrowse);
}

// ExecProcInTransaction() works in two ways. With no transaction open it starts and commits its
// own; with one open it takes part in that one and leaves its end to the caller. Filling the
// buffer shows the first, erasing inside an explicit transaction the second.
void TestDM1::bufferProcedures()
{
    TDM1 &dm = *m_dm;
    QVariant dataId;
    // Picks the oldest entry with status N whose template does not have FLOATNUMROWS set. The
    // check below stops the test if the demo data contain none, since without an entry there would
    // be nothing to copy.
    KV_DB(dataId = m_db->Scalar("SELECT FIRST 1 L.DATAID FROM REPORTLIST L JOIN REPORT R ON R.REPID = L.REPORT "
                                "WHERE L.STATUS = 'N' AND R.FLOATNUMROWS = '0' ORDER BY L.DATAID"));
    QVERIFY(!dataId.isNull());
    const QString filter = QStringLiteral("DATAID=%1").arg(dataId.toInt());

    // In a transaction of its own: the rows are there after it committed.
    dm.SetBufferProc("RepToBuffer", dataId);
    KV_DB(dm.ExecProcInTransaction(dm.BufferProc));
    QVERIFY(!dm.Vesk->InTransaction());
    KV_DB(dm.RepBuffer->Refresh());
    // The buffer can hold rows of other entries, so the counts below are limited to this one. An
    // empty expression, used at the end, switches filtering off altogether.
    KV_DB(SetDataSetFilter(dm.RepBuffer, filter));
    QVERIFY(dm.RepBuffer->Filtered());
    const int rows = dm.RepBuffer->RecordCount();
    QVERIFY(rows > 0);
    dm.RepBuffer->First();
    QCOMPARE(dm.RepBuffer->FieldByName("DATAID")->Value(), dataId);
    QCOMPARE(dm.RepBuffer->FieldByName("SUMMARY")->AsString().size(), 25);

    // Joining an open transaction: rolling it back takes the erasure back too.
    dm.EraseBuffer->ParamByName("DATAID")->SetValue(dataId);
    KV_DB(dm.Vesk->StartTransaction());
    KV_DB(dm.ExecProcInTransaction(dm.EraseBuffer));
    QVERIFY(dm.Vesk->InTransaction());
    KV_DB(dm.Vesk->Rollback());
    KV_DB(dm.RepBuffer->Refresh());
    QCOMPARE(dm.RepBuffer->RecordCount(), rows);

    KV_DB(dm.ExecProcInTransaction(dm.EraseBuffer));
    KV_DB(dm.RepBuffer->Refresh());
    QCOMPARE(dm.RepBuffer->RecordCount(), 0);
    KV_DB(SetDataSetFilter(dm.RepBuffer, QString()));
    QVERIFY(!dm.RepBuffer->Filtered());
}

void TestDM1::conditionDefaults()
{
    TDM1 &dm = *m_dm;
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = "CD";
    def.Rows = 0;
    def.Date1 = QDate(2025, 4, 1);
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    KV_DB(dm.Report->Refresh());
    QVERIFY(dm.Report->Locate("REPID", t.RepId));
    QVERIFY(dm.Row->IsEmpty());
    // The three tables are not among those OpenTables() opens. RCType must be open and on a record
    // before a condition is inserted, because the default for CONDITION is the code of its current
    // record.
    KV_DB(dm.RCType->Open());
    KV_DB(dm.RepCond->Open());
    KV_DB(dm.CondRep->Open());
    dm.RCType->First();

    KV_DB(dm.RepCond->Insert());
    TDataSet *c = dm.RepCond;
    QCOMPARE(c->FieldByName("REPORT")->AsInteger(), t.RepId);
    // A template without rows has no row to offer, so the condition applies to all of them: the
    // stored value is null and the name field shows "(Все)". The start date comes from the
    // template, as it does for rows and columns.
    QVERIFY(c->FieldByName("MAINROW")->IsNull());
    QVERIFY(c->FieldByName("MAINCOL")->IsNull());
    QCOMPARE(c->FieldByName("CONDITION")->AsString(), dm.RCType->FieldByName("CODE")->AsString());
    QCOMPARE(c->FieldByName("CALCULATE")->AsString(), QString("0"));
    QCOMPARE(c->FieldByName("ENABLED")->AsString(), QString("1"));
    QCOMPARE(c->FieldByName("DATE1")->AsDate(), QDate(2025, 4, 1));
    QCOMPARE(c->FieldByName("RowName")->DisplayText(), QString("(Все)"));
    QCOMPARE(c->FieldByName("ColName")->Text(), QString("(Все)"));
    // The condition has to be posted before an element is added, since the element's REPCOND takes
    // the key the condition was stored under.
    KV_DB(c->Post());
    const int condId = c->FieldByName("RCONDID")->AsInteger();
    QVERIFY(condId > 1);

    KV_DB(dm.CondRep->Insert());
    QCOMPARE(dm.CondRep->FieldByName("REPCOND")->AsInteger(), condId);
    QCOMPARE(dm.CondRep->FieldByName("FACTOR")->AsFloat(), 1.0);
    dm.CondRep->Cancel();
    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID = ?", {t.RepId}));
}

// The opposite of conditionDefaults(): with RCType closed there is no type to propose. The insert
// fails with an error that names RCType, and RepCond must return to browsing instead of keeping an
// unfinished record.
void TestDM1::conditionWithoutTypes()
{
    TDM1 &dm = *m_dm;
    KV_DB(dm.RepCond->Open());
    QVERIFY(!dm.RCType->Active());
    QVERIFY(errorText([&] { dm.RepCond->Insert(); }).contains("RCType"));
    QCOMPARE(dm.RepCond->State(), dsBrowse);
}

void TestDM1::secondElementNames()
{
    TDM1 &dm = *m_dm;
    TTestData data(*m_db);
    // Two templates are needed to tell where an element's template comes from. B gets two columns,
    // so that its second one, ColIds[1], exists and can be used in an element of a condition
    // belonging to A.
    TTemplateDef a;
    a.Code = "A";
    a.Name = "Первая";
    TTemplateDef b;
    b.Code = "B";
    b.Name = "Вторая";
    b.Columns = 2;
    TTestTemplate ta, tb;
    int cond = 0;
    KV_DB(ta = data.Template(a));
    KV_DB(tb = data.Template(b));
    // Row of A with column of B: the element's template is B's.
    KV_DB(cond = data.Condition(ta.RepId, ta.RowIds[0], QVariant(), "E", false,
                                {TTestElement{ta.RowIds[1], tb.ColIds[1], 2.0}, TTestElement{ta.RowIds[2], QVariant(), 1.0}}));
    // The clones were read at opening; read them again with the new templates.
    KV_DB(dm.Vesk->Close());
    KV_DB(dm.Vesk->Open());
    KV_DB(dm.OpenTables());
    QVERIFY(dm.Report->Locate("REPID", ta.RepId));
    KV_DB(dm.RCType->Open());
    KV_DB(dm.RepCond->Open());
    KV_DB(dm.CondRep->Open());
    QVERIFY(dm.RepCond->Locate("RCONDID", cond));
    QCOMPARE(dm.RepCond->FieldByName("RowName")->AsString(), QString("010. Строка 10"));
    QCOMPARE(dm.RepCond->FieldByName("ColName")->DisplayText(), QString("(Все)"));
    QCOMPARE(dm.RepCond->FieldByName("CondSymbol")->AsString(), QString("="));
    QCOMPARE(dm.CondRep->RecordCount(), 2);

    // Row 20 belongs to A and column 2 to B, and the column decides: the report shown is "Форма №
    // B. Вторая". The name of B's column can be found although A is current, because the clones
    // hold the rows and columns of all templates.
    QVERIFY(dm.CondRep->Locate("SECONDROW", ta.RowIds[1]));
    QCOMPARE(dm.CondRep->FieldByName("RowName")->AsString(), QString("020. Строка 20"));
    QCOMPARE(dm.CondRep->FieldByName("ColName")->AsString(), QString("2. Графа 2"));
    QCOMPARE(dm.CondRep->FieldByName("Report")->AsInteger(), tb.RepId);
    QCOMPARE(dm.CondRep->FieldByName("ReportName")->AsString(), QString("Форма № B. Вторая"));

    // This element has no column, so the column reads "(Все)" and the template is taken from the
    // row, which belongs to A.
    QVERIFY(dm.CondRep->Locate("SECONDROW", ta.RowIds[2]));
    QCOMPARE(dm.CondRep->FieldByName("ColName")->DisplayText(), QString("(Все)"));
    QCOMPARE(dm.CondRep->FieldByName("ReportName")->AsString(), QString("Форма № A. Первая"));

    KV_DB(m_db->Exec("DELETE FROM REPORT WHERE REPID IN (?, ?)", {ta.RepId, tb.RepId}));
}

void TestDM1::organisationTexts()
{
    TDM1 &dm = *m_dm;
    TTestData data(*m_db);
    int withForm = 0, bare = 0;
    KV_DB(withForm = data.Company("Север", QVariant(), "ООО"));
    KV_DB(bare = data.Company("Юг", QVariant(), QString()));
    // Sets the legal form to null explicitly, so the test does not depend on how an empty string
    // was stored. Such a company is listed as "Юг" alone, without empty brackets.
    KV_DB(m_db->Exec("UPDATE COMPANY SET FORM = NULL WHERE COMPID = ?", {bare}));
    KV_DB(dm.Branch->Refresh());
    QCOMPARE(dm.Branch->Lookup("COMPID", withForm, "ForLookup").toString(), QString("Север (ООО)"));
    QCOMPARE(dm.Branch->Lookup("COMPID", bare, "ForLookup").toString(), QString("Юг"));
    KV_DB(m_db->Exec("DELETE FROM COMPANY WHERE COMPID IN (?, ?)", {withForm, bare}));
}

// RepID and Name are not typed in but found by matching CODE with a template's code. A code that
// matches none leaves both null, and the record itself can still be located.
void TestDM1::analysisNames()
{
    TDM1 &dm = *m_dm;
    dm.ReportClone->First();
    const QVariant repId = dm.ReportClone->FieldByName("REPID")->Value();
    const QVariant code = dm.ReportClone->FieldByName("REPCODE")->Value();
    const QVariant name = dm.ReportClone->FieldByName("NAME")->Value();
    // An empty code would make the lookup below meaningless, so the test insists on a real one.
    QVERIFY(!code.toString().isEmpty());
    KV_DB(m_db->Exec("INSERT INTO ANALYSIS (CODE) VALUES (?)", {code}));
    KV_DB(m_db->Exec("INSERT INTO ANALYSIS (CODE) VALUES ('нет такой')"));
    KV_DB(dm.Analysis->Open());
    QVERIFY(dm.Analysis->Locate("CODE", code));
    QCOMPARE(dm.Analysis->FieldByName("RepID")->Value().toInt(), repId.toInt());
    QCOMPARE(dm.Analysis->FieldByName("Name")->Value(), name);
    QVERIFY(dm.Analysis->Locate("CODE", QString("нет такой")));
    QVERIFY(dm.Analysis->FieldByName("RepID")->IsNull());
    QVERIFY(dm.Analysis->FieldByName("Name")->IsNull());
    dm.Analysis->Close();
    // Clears the whole table, not only the two rows added above. Demo data needed by other tests
    // must therefore not be kept in ANALYSIS.
    KV_DB(m_db->Exec("DELETE FROM ANALYSIS"));
}

// Supplies main() for this test program. The class with Q_OBJECT is declared in a .cpp file, so
// the generated moc file has to be included after it, or the slots and signals code would be
// missing at link time.
QTEST_MAIN(TestDM1)
#include "tst_dm1.moc"
