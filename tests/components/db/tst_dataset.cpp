// Data sets on a real embedded database: states and events, field checks, posting, master and
// detail, lookup and calculated fields, filters, clones, cached updates, refresh, data sources.

#include "DbFixture.h"

#include "components/db/CloneTable.h"
#include "components/db/DBUtils.h"
#include "components/db/DataLink.h"
#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"
#include "components/db/Query.h"
#include "components/db/Table.h"

#include <QAbstractItemModelTester>
#include <QTest>

// Exercises data sets, fields, data sources and an item model against a real database, comparing
// what the objects report with what plain SQL reads back through the fixture. QtTest runs the
// private slots in declaration order, and a slot ending in _data supplies the rows its partner is
// then run with, one at a time. The fixture is shared, so it is reset before each run; the
// expected values, such as four master records with IDs 10 to 40, depend on that fresh state. The
// usual course is to build a table closed, set handlers and options, open it, act, then check
// state, position and stored rows.
class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void defaultFieldsFollowColumns();
    void eventOrder_data();
    void eventOrder();
    void requiredFieldRefusesPost();
    void assignmentChecks_data();
    void numberBounds_data();
    void numberBounds();
    void assignmentChecks();
    void failedPostStaysInEdit();
    void insertReadsServerKeyBack();
    void updateModes_data();
    void updateModes();
    void detailFollowsMaster();
    void lookupAndCalculatedFields();
    void filters_data();
    void filters();
    void malformedFilters_data();
    void malformedFilters();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
    void longFlatFilterWorks();
    void setDataSetFilterRule();
    void recordFilterHandler();
    void cloneKeepsOwnPositionOrderAndFilter();
    void cloneErrorsAndLostSource();
    void cachedUpdatesApplyAndCancel();
    void cachedUpdatesFailedApplyKeepsCache();
    void cachedUpdateSequences_data();
    void cachedUpdateSequences();
    void updateWhereChangedAgainstSecondConnection_data();
    void updateWhereChangedAgainstSecondConnection();
    void databaseLevelApply();
    void refreshKeepsPosition();
    void locateAndBookmarks();
    void dataSourceAndLinks();
    void modelOverDataSource();
    void fetchOnDemand();
    void closingDatabaseClosesDataSets();
    void fieldTextsAndHandlers();
    void blankTextIsNull_data();
    void blankTextIsNull();
    void cachedLookupSeesFilteredRecords();
    void destroyedPartnersAreForgotten();

private:
    std::unique_ptr<TTable> masterTable(const QString &order = QStringLiteral("ID"));
    std::unique_ptr<TTable> cachedBuffer(int dataId);
    static void runCachedOps(TTable &buf, const QString &ops);
    static QString bufferRows(TDataSet *ds);
    QString storedBufferRows();
    QList<int> ids(TDataSet *ds, const QString &field = QStringLiteral("ID"));
    DbFixture m_fx;
};

// QtTest calls this once before the tests. If the check fails, QtTest runs none of the test
// functions, so they need not test for a missing database themselves.
void TestDataSet::initTestCase()
{
    QVERIFY(m_fx.create());
}

// QtTest calls this before each test function and again before each data row, so rows of one table
// cannot see each other's changes. A test that needs fresh records halfway through has to call
// reset itself, as cachedUpdateSequences does.
void TestDataSet::init()
{
    m_fx.reset();
}

void TestDataSet::cleanupTestCase()
{
    m_fx.drop();
}

// Returns the table still closed, so that callers can set handlers, a filter, the update mode or
// cached updates before the first record is read. The caller owns the table, while the database
// stays with the fixture. The table name is kept in the case written here, which the clone test
// compares as "master".
std::unique_ptr<TTable> TestDataSet::masterTable(const QString &order)
{
    auto t = std::make_unique<TTable>(QStringLiteral("Master"));
    t->SetDatabase(m_fx.db.get());
    t->SetTableName(QStringLiteral("master"));
    t->SetIndexFieldNames(order);
    return t;
}

// Collects one integer field in the data set's current order, through its filter, and so shows
// both at once. The walk moves the cursor, hence the bookmark: tests call this in the middle of a
// scenario and then go on from the same record.
QList<int> TestDataSet::ids(TDataSet *ds, const QString &field)
{
    QList<int> out;
    const TBookmark keep = ds->Bookmark();
    // Linked controls and detail sets would otherwise be told of every step of the walk. The
    // matching EnableControls comes after the return to the old record, so they see the final
    // position.
    ds->DisableControls();
    ds->First();
    while (!ds->Eof()) {
        out << ds->FieldByName(field)->AsInteger();
        ds->Next();
    }
    // An empty set gives no bookmark to return to, and a filter set since the last move may have
    // hidden the record. In both cases the cursor stays at the end of the walk.
    if (keep != NoBookmark && ds->BookmarkValid(keep))
        ds->GotoBookmark(keep);
    ds->EnableControls();
    return out;
}

// With no field added by hand, opening the table creates one field per column and takes name,
// type, size and the required flag from the column. The test reads them from the first record, ID
// 10.
void TestDataSet::defaultFieldsFollowColumns()
{
    auto t = masterTable();
    t->Open();
    QCOMPARE(t->FieldNames(), QStringList({"ID", "NAME", "CODE", "FLAG", "RANK"}));
    // The column is reported as "ID", yet "id" finds it: field names are matched without regard to
    // case.
    QCOMPARE(t->FieldByName("id")->DataType(), ftInteger);
    QCOMPARE(t->FieldByName("NAME")->DataType(), ftString);
    QCOMPARE(t->FieldByName("NAME")->Size(), 40);
    QCOMPARE(t->FieldByName("RANK")->DataType(), ftSmallint);
    QVERIFY(t->FieldByName("NAME")->Required());
    QVERIFY(!t->FieldByName("CODE")->Required());
    QCOMPARE(t->RecordCount(), 4);
    QCOMPARE(t->FieldByName("NAME")->AsString(), QStringLiteral("Альфа"));
    // The two searches differ on a missing name: FindField answers with a null pointer,
    // FieldByName throws. Code that does not test the result should use the second.
    QVERIFY(t->FindField("nosuch") == nullptr);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->FieldByName("nosuch"));
    t->Close();
    QCOMPARE(t->FieldCount(), 0); // default fields go with the data set's closing
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->Next());
}

// Each row names one operation and the events it must raise, separated by single spaces in the
// order of firing. The order is part of the contract: on an insert, OnNewRecord comes before
// AfterInsert, so AfterInsert already sees the default values.
void TestDataSet::eventOrder_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("open") << "open" << "BeforeOpen AfterOpen AfterScroll";
    QTest::newRow("next") << "next" << "BeforeScroll AfterScroll";
    QTest::newRow("insert and post") << "insert-post"
                                     << "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost";
    QTest::newRow("edit and cancel") << "edit-cancel" << "BeforeEdit AfterEdit BeforeCancel AfterCancel";
    QTest::newRow("edit, then scroll posts") << "edit-next" << "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll";
    // The scroll events sit inside the delete: BeforeScroll follows BeforeDelete, and AfterScroll
    // comes last because another record has become the current one.
    QTest::newRow("delete") << "delete" << "BeforeDelete BeforeScroll AfterDelete AfterScroll";
    QTest::newRow("close") << "close" << "BeforeClose AfterClose";
    QTest::newRow("refresh") << "refresh" << "BeforeRefresh AfterRefresh";
    QTest::newRow("before-insert refusal") << "refuse-insert" << "BeforeInsert";
    QTest::newRow("before-insert refusal of an append") << "refuse-append" << "BeforeInsert";
}

// Hooks a recorder to the events, performs the operation named by the data row and compares the
// joined log. Besides the order, the branches check the result of the operation, since a right
// sequence of events could still go with a wrong state.
void TestDataSet::eventOrder()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    auto t = masterTable();
    QStringList log;
    bool refuse = false;
    // Makes a handler that appends its own name. The pointer to the name is copied into the inner
    // lambda, as the parameter is gone by the time the event fires; the log is captured by
    // reference so that the handlers share one list.
    auto rec = [&](const char *name) { return [&log, name](TDataSet *) { log << QString::fromLatin1(name); }; };
    t->BeforeOpen = rec("BeforeOpen");
    t->AfterOpen = rec("AfterOpen");
    t->BeforeClose = rec("BeforeClose");
    t->AfterClose = rec("AfterClose");
    // Logs first and refuses second, so a refused insert still leaves "BeforeInsert" in the log.
    // Abort() reaches the caller of Insert or Append as EAbort, the exception of a silent stop.
    t->BeforeInsert = [&](TDataSet *) {
        log << "BeforeInsert";
        if (refuse)
            Abort();
    };
    t->AfterInsert = rec("AfterInsert");
    // Fills the new record while it is already in dsInsert. NAME is required, so without a value
    // here the Post of the insert row would be refused. A failed QCOMPARE in a lambda leaves just
    // the lambda: the test is marked as failed but runs on.
    t->OnNewRecord = [&](TDataSet *ds) {
        log << "OnNewRecord";
        QCOMPARE(ds->State(), dsInsert);
        ds->FieldByName("ID")->SetAsInteger(1);
        ds->FieldByName("NAME")->SetAsString(QStringLiteral("Новая"));
    };
    t->BeforeEdit = rec("BeforeEdit");
    t->AfterEdit = rec("AfterEdit");
    t->BeforePost = rec("BeforePost");
    t->AfterPost = rec("AfterPost");
    t->BeforeCancel = rec("BeforeCancel");
    t->AfterCancel = rec("AfterCancel");
    t->BeforeDelete = rec("BeforeDelete");
    t->AfterDelete = rec("AfterDelete");
    t->BeforeScroll = rec("BeforeScroll");
    t->AfterScroll = rec("AfterScroll");
    t->BeforeRefresh = rec("BeforeRefresh");
    t->AfterRefresh = rec("AfterRefresh");

    // For the other operations the table has to be open first; clearing the log then drops the
    // three events of opening, so that the expected text holds the operation alone.
    if (operation != QLatin1String("open")) {
        t->Open();
        log.clear();
    }
    if (operation == QLatin1String("open")) {
        t->Open();
    } else if (operation == QLatin1String("next")) {
        t->Next();
    } else if (operation == QLatin1String("insert-post")) {
        t->Insert();
        t->Post();
        QCOMPARE(t->State(), dsBrowse);
    } else if (operation == QLatin1String("edit-cancel")) {
        t->Edit();
        QCOMPARE(t->State(), dsEdit);
        t->FieldByName("CODE")->SetAsString("ZZ");
        t->Cancel();
        // Cancel brings back the value from before the edit, "A1", without asking the server.
        QCOMPARE(t->FieldByName("CODE")->AsString(), QStringLiteral("A1"));
    } else if (operation == QLatin1String("edit-next")) {
        t->Edit();
        t->FieldByName("CODE")->SetAsString("ZZ");
        // Moving off a record under edit posts it first. The stored value is read by SQL, because
        // the field itself now shows the next record.
        t->Next();
        QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("ZZ"));
    } else if (operation == QLatin1String("delete")) {
        t->Delete();
        QCOMPARE(t->RecordCount(), 3);
    } else if (operation == QLatin1String("close")) {
        t->Close();
    } else if (operation == QLatin1String("refresh")) {
        t->Refresh();
    } else if (operation.startsWith(QLatin1String("refuse-"))) {
        // Set after the table is open, just before the call that has to be refused.
        refuse = true;
        if (operation == QLatin1String("refuse-insert"))
            QVERIFY_THROWS_EXCEPTION(EAbort, t->Insert());
        else
            QVERIFY_THROWS_EXCEPTION(EAbort, t->Append());
        // A refused insert must leave no trace: the state is browse again, the first record is
        // still current and no empty record has been added to the four.
        QCOMPARE(t->State(), dsBrowse);
        QCOMPARE(t->RecNo(), 1);
        QCOMPARE(t->FieldByName("ID")->AsInteger(), 10);
        QCOMPARE(t->RecordCount(), 4);
    }
    QCOMPARE(log.join(' '), expected);
}

// A required field left null stops Post on the client, before anything is sent. The fields are
// added by hand so that the message can be checked with the display label in it, not the column
// name.
void TestDataSet::requiredFieldRefusesPost()
{
    TTable t(QStringLiteral("Master"));
    t.SetDatabase(m_fx.db.get());
    t.SetTableName("MASTER");
    t.AddField<TIntegerField>("ID");
    TStringField *name = t.AddField<TStringField>("NAME", 40);
    name->SetDisplayLabel(QStringLiteral("Наименование"));
    name->SetRequired(true);
    t.Open();
    t.Insert();
    t.FieldByName("ID")->SetAsInteger(1);
    try {
        t.Post();
        // QFAIL does not raise an EDatabaseError, so the handler below cannot swallow it and an
        // unexpected success is reported.
        QFAIL("posting without a required value succeeded");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Поле 'Наименование' должно иметь значение."));
    }
    // The refusal leaves the record in insert state with ID still filled in. That is why setting
    // NAME alone is enough for the second Post, which raises the stored count from 4 to 5.
    QCOMPARE(t.State(), dsInsert);
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM MASTER").toInt(), 4);
    name->SetAsString(QStringLiteral("Дельта"));
    t.Post();
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM MASTER").toInt(), 5);
}

// An empty error text means that the value is taken. The other texts are whole messages, with the
// display label where one is set ("Номер", "Код") and the column name where none is ("FLAG").
void TestDataSet::assignmentChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("in range") << "RANK" << QVariant(25) << "";
    QTest::newRow("below range") << "RANK" << QVariant(0) << "Значение поля 'Номер' должно быть от 1 до 25.";
    QTest::newRow("above range") << "RANK" << QVariant(26) << "Значение поля 'Номер' должно быть от 1 до 25.";
    // Text is converted before the range check, so "30" gives the range message and not the one
    // for an invalid value; "abc" below fails at the conversion itself.
    QTest::newRow("range from text") << "RANK" << QVariant(QStringLiteral("30")) << "Значение поля 'Номер' должно быть от 1 до 25.";
    QTest::newRow("not a number") << "RANK" << QVariant(QStringLiteral("abc")) << "'abc' — недопустимое значение для поля 'Номер'.";
    // A fraction is neither rounded nor cut: 2.5 would fit the range as 2 or 3, yet it is refused.
    QTest::newRow("fraction into integer") << "RANK" << QVariant(2.5) << "'2.5' — недопустимое значение для поля 'Номер'.";
    QTest::newRow("string fits") << "CODE" << QVariant(QStringLiteral("12345")) << "";
    QTest::newRow("string too long") << "CODE" << QVariant(QStringLiteral("123456")) << "Значение поля 'Код' не должно быть длиннее 5 симв.";
    QTest::newRow("read-only field") << "FLAG" << QVariant(QStringLiteral("1")) << "Поле 'FLAG' нельзя изменить.";
    // The range from 1 to 25 does not apply to null. Whether a field may be left empty is a
    // question for its required flag at Post.
    QTest::newRow("null is always allowed") << "RANK" << QVariant() << "";
}

// The error column holds just the changing part of the message; numberBounds wraps it in the
// common sentence. Its form depends on which bounds are known: both give a range, a single one
// gives "не меньше" or "не больше".
void TestDataSet::numberBounds_data()
{
    // A bound left null is open; a column's own type bounds a number whatever else is set.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("min");
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error"); // empty: taken
    const QVariant open;
    // The value is 9007199254740993. As a double it would round to 9007199254740992, so a check
    // made through floating point would at least print a wrong bound. The two largeint rows
    // therefore need 64-bit integer arithmetic from end to end.
    const qint64 big = (qint64(1) << 53) + 1; // no longer exact as a double
    QTest::newRow("integer on its upper bound") << "integer" << QVariant(1) << QVariant(25) << QVariant(25) << "";
    QTest::newRow("integer below both") << "integer" << QVariant(1) << QVariant(25) << QVariant(0) << "от 1 до 25";
    QTest::newRow("integer below a lower bound") << "integer" << QVariant(1) << open << QVariant(0) << "не меньше 1";
    QTest::newRow("integer above an upper bound") << "integer" << open << QVariant(10) << QVariant(11) << "не больше 10";
    QTest::newRow("integer unbounded") << "integer" << open << open << QVariant(2147483647) << "";
    QTest::newRow("smallint beyond its type") << "smallint" << open << open << QVariant(32768) << "от -32768 до 32767";
    QTest::newRow("smallint within its type") << "smallint" << open << open << QVariant(-32768) << "";
    // The missing upper bound is taken from the type: 1 is set, 32767 comes from smallint, and
    // 40000 is refused with "от 1 до 32767". The next row does the same at the lower end, with
    // -32768 from the type and 100 as set.
    QTest::newRow("smallint with a lower bound, beyond its type") << "smallint" << QVariant(1) << open << QVariant(40000) << "от 1 до 32767";
    QTest::newRow("smallint with an upper bound, below its type") << "smallint" << open << QVariant(100) << QVariant(-40000) << "от -32768 до 100";
    QTest::newRow("largeint one above a large bound") << "largeint" << open << QVariant(big) << QVariant(big + 1) << QStringLiteral("не больше %1").arg(big);
    QTest::newRow("largeint on a large bound") << "largeint" << QVariant(big) << open << QVariant(big) << "";
    QTest::newRow("float above both") << "float" << QVariant(0) << QVariant(1) << QVariant(1.5) << "от 0 до 1";
    QTest::newRow("float on a bound") << "float" << QVariant(0) << QVariant(1) << QVariant(1.0) << "";
    // Numbers in the message use the decimal comma, hence "0,5" for the bound 0.5.
    QTest::newRow("float below a lower bound") << "float" << QVariant(0.5) << open << QVariant(0.25) << "не меньше 0,5";
    QTest::newRow("float above an upper bound") << "float" << open << QVariant(-1) << QVariant(0.0) << "не больше -1";
    QTest::newRow("float from text") << "float" << open << QVariant(100) << QVariant(QStringLiteral("100,01")) << "не больше 100";
}

// Checks bare fields, created without a data set, by calling CheckedValue directly. No table has
// to be open and no record in edit, so the bounds are tested apart from the rest of an assignment.
void TestDataSet::numberBounds()
{
    QFETCH(QString, type);
    QFETCH(QVariant, min);
    QFETCH(QVariant, max);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    std::unique_ptr<TField> field;
    const QString name = QStringLiteral("N");
    if (type == QLatin1String("integer"))
        field = std::make_unique<TIntegerField>(nullptr, name);
    else if (type == QLatin1String("smallint"))
        field = std::make_unique<TSmallintField>(nullptr, name);
    else if (type == QLatin1String("largeint"))
        field = std::make_unique<TLargeintField>(nullptr, name);
    else
        field = std::make_unique<TFloatField>(nullptr, name);
    field->SetDisplayLabel(QStringLiteral("Число"));
    // A null QVariant from the data row is passed on as it is and means that this side is open.
    field->SetMinValue(min);
    field->SetMaxValue(max);
    QString got;
    try {
        field->CheckedValue(value);
    } catch (const EDatabaseError &e) {
        got = e.Message();
    }
    // Acceptance leaves the text empty, so one comparison covers both outcomes, including a
    // refusal that was not expected.
    QCOMPARE(got, error.isEmpty() ? QString() : QStringLiteral("Значение поля 'Число' должно быть %1.").arg(error));
}

// Assigns one value to one field of a record in edit and compares the message. The limits are
// those the data rows count on: RANK from 1 to 25, CODE of at most 5 characters, FLAG read-only.
void TestDataSet::assignmentChecks()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    TTable t(QStringLiteral("Master"));
    t.SetDatabase(m_fx.db.get());
    t.SetTableName("MASTER");
    t.SetIndexFieldNames("ID");
    t.AddField<TIntegerField>("ID");
    t.AddField<TStringField>("NAME", 40);
    t.AddField<TStringField>("CODE", 5)->SetDisplayLabel(QStringLiteral("Код"));
    t.AddField<TStringField>("FLAG", 1)->SetReadOnly(true);
    TSmallintField *rank = t.AddField<TSmallintField>("RANK");
    rank->SetDisplayLabel(QStringLiteral("Номер"));
    rank->SetMinValue(1);
    rank->SetMaxValue(25);
    t.Open();
    // Runs for every data row, also those with a permitted value: outside an edit no assignment is
    // accepted, whatever the value is.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t.FieldByName(field)->SetValue(value)); // not editing
    t.Edit();
    const QVariant before = t.FieldByName(field)->Value();
    QString got;
    try {
        t.FieldByName(field)->SetValue(value);
    } catch (const EDatabaseError &e) {
        got = e.Message();
    }
    QCOMPARE(got, error);
    if (!error.isEmpty())
        QCOMPARE(t.FieldByName(field)->Value(), before); // a refused value leaves the old one
    // A refused assignment does not end the edit, so the user can type another value.
    QCOMPARE(t.State(), dsEdit);
}

// Follows one edit of record 10 through several refused posts. Each failure has to keep the typed
// values, the edit state and the stored record as they were, and the last Post finally writes what
// was entered at the start.
void TestDataSet::failedPostStaysInEdit()
{
    auto t = masterTable();
    t->Open();
    t->Edit();
    // The default field has taken the required flag from the column. Left on, the flag would stop
    // Post on the client with another error, and the server's refusal, an EDBEngineError, would
    // not be reached.
    t->FieldByName("NAME")->SetRequired(false); // let the server refuse the null
    t->FieldByName("NAME")->Clear();
    t->FieldByName("CODE")->SetAsString("QQ");
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, t->Post());
    QCOMPARE(t->State(), dsEdit);
    QCOMPARE(t->FieldByName("CODE")->AsString(), QStringLiteral("QQ")); // the edits are still there
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("A1"));
    QCOMPARE(m_fx.scalar("SELECT NAME FROM MASTER WHERE ID = 10").toString(), QStringLiteral("Альфа"));
    // The same failure inside an open transaction undoes only the post.
    m_fx.db->StartTransaction();
    m_fx.db->ExecSQLDirect("UPDATE MASTER SET CODE = 'TX' WHERE ID = 20");
    // The update of record 20 was made in the same transaction before this failure. If the failed
    // Post rolled back the transaction as a whole, "TX" would be lost and InTransaction would be
    // false.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, t->Post());
    QVERIFY(m_fx.db->InTransaction());
    m_fx.db->Commit();
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 20").toString(), QStringLiteral("TX"));
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("A1"));
    // A post-error handler may turn the failure into a silent stop, or fix the record and retry.
    int calls = 0;
    // The handler answers through the action argument. The first call chooses daAbort, so Post
    // throws EAbort in place of the server's error. The second puts a name into the record and
    // chooses daRetry, so the same Post is tried again and succeeds.
    t->OnPostError = [&](TDataSet *ds, EDatabaseError &, TDataAction &action) {
        if (++calls == 1) {
            action = daAbort;
            return;
        }
        ds->FieldByName("NAME")->SetAsString(QStringLiteral("Альфа-2"));
        action = daRetry;
    };
    QVERIFY_THROWS_EXCEPTION(EAbort, t->Post());
    QCOMPARE(t->State(), dsEdit);
    t->Post();
    // The first Post brings one call and the second another, as its retry no longer fails. "QQ",
    // typed before the first failure, reaches the server together with the new name.
    QCOMPARE(calls, 2);
    QCOMPARE(t->State(), dsBrowse);
    QCOMPARE(m_fx.scalar("SELECT NAME FROM MASTER WHERE ID = 10").toString(), QStringLiteral("Альфа-2"));
    QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("QQ"));
}

// The server may change a record while storing it. After Post the data set has to show the values
// that were really stored, since later updates and deletes find the record by its key.
void TestDataSet::insertReadsServerKeyBack()
{
    auto t = masterTable();
    t->Open();
    t->Insert();
    t->FieldByName("ID")->SetAsInteger(1); // placeholder, the trigger assigns the key
    t->FieldByName("NAME")->SetAsString(QStringLiteral("Новая"));
    t->Post();
    const int id = t->FieldByName("ID")->AsInteger();
    // The placeholder was 1 and keys given by the server lie above 1000, so a larger value shows
    // that the key was read back and not merely kept.
    QVERIFY2(id > 1000, qPrintable(QString::number(id)));
    QCOMPARE(t->FieldByName("FLAG")->AsString(), QStringLiteral("0")); // the server's default
    QCOMPARE(m_fx.scalar(QStringLiteral("SELECT NAME FROM MASTER WHERE ID = %1").arg(id)).toString(), QStringLiteral("Новая"));
    // The new record can be changed and deleted at once through its real key.
    t->Edit();
    t->FieldByName("CODE")->SetAsString("N1");
    t->Post();
    QCOMPARE(m_fx.scalar(QStringLiteral("SELECT CODE FROM MASTER WHERE ID = %1").arg(id)).toString(), QStringLiteral("N1"));
    t->Delete();
    QCOMPARE(m_fx.scalar(QStringLiteral("SELECT COUNT(*) FROM MASTER WHERE ID = %1").arg(id)).toInt(), 0);
}

// The update mode decides which old values the UPDATE looks for besides the key. Here CODE goes
// from "A1" to "MY": by changed fields the record must still hold "A1", by key nothing else
// counts, and by all fields the other user's change of RANK from 3 to 9 is enough to refuse the
// post.
void TestDataSet::updateModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("otherChange");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("by changed fields, other field changed") << int(upWhereChanged) << "RANK = 9" << true;
    QTest::newRow("by changed fields, same field changed") << int(upWhereChanged) << "CODE = 'XX'" << false;
    QTest::newRow("by key, same field changed") << int(upWhereKeyOnly) << "CODE = 'XX'" << true;
    QTest::newRow("by all fields, other field changed") << int(upWhereAll) << "RANK = 9" << false;
}

// Plays a second user by changing the stored record behind the table's back, then posts an edit
// and checks whether it is written or refused.
void TestDataSet::updateModes()
{
    QFETCH(int, mode);
    QFETCH(QString, otherChange);
    QFETCH(bool, succeeds);
    auto t = masterTable();
    // The mode travels through the data table as an int, a type QFETCH handles without
    // registration, and is turned back into the enum here.
    t->SetUpdateMode(TUpdateMode(mode));
    t->Open();
    // The order matters: the change comes after Open, so the table still holds the old values, and
    // the post below compares the server with those. Before Open it would simply be loaded and no
    // conflict could arise.
    m_fx.db->ExecSQLDirect(QStringLiteral("UPDATE MASTER SET %1 WHERE ID = 10").arg(otherChange));
    t->Edit();
    t->FieldByName("CODE")->SetAsString("MY");
    if (succeeds) {
        t->Post();
        QCOMPARE(m_fx.scalar("SELECT CODE FROM MASTER WHERE ID = 10").toString(), QStringLiteral("MY"));
    } else {
        try {
            t->Post();
            QFAIL("the post overwrote another user's change");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("другим пользователем")), qPrintable(e.Message()));
        }
        // The refused change stays in the record, ready to be corrected or cancelled.
        QCOMPARE(t->State(), dsEdit);
    }
}

// The detail shows the records whose first index field, MASTER, equals the master's ID, and
// changes with every move of the master. The fixture gives records 101 and 102 to master 10, 103
// to 20, 104 to 106 to 30 and none to 40.
void TestDataSet::detailFollowsMaster()
{
    auto master = masterTable();
    TDataSource ds(master.get());
    TTable detail(QStringLiteral("Detail"));
    detail.SetDatabase(m_fx.db.get());
    detail.SetTableName("DETAIL");
    // MASTER comes first because the values of SetMasterFields are matched with the leading index
    // fields; NUM then orders the records within one master.
    detail.SetIndexFieldNames("MASTER;NUM");
    detail.SetMasterSource(&ds);
    detail.SetMasterFields("ID");
    master->Open();
    detail.Open();
    QCOMPARE(ids(&detail, "DID"), QList<int>({101, 102}));
    master->Next();
    QCOMPARE(ids(&detail, "DID"), QList<int>({103}));
    master->Locate("ID", 30);
    QCOMPARE(ids(&detail, "DID"), QList<int>({104, 105, 106}));
    master->Last();
    QVERIFY(detail.IsEmpty());
    // A new detail record belongs to the master's current record.
    master->Locate("ID", 20);
    detail.Insert();
    // The link field is filled by Insert itself, so the test sets just DID and NUM. Without this
    // the new record would not belong to the detail it was entered in.
    QCOMPARE(detail.FieldByName("MASTER")->AsInteger(), 20);
    detail.FieldByName("DID")->SetAsInteger(1);
    detail.FieldByName("NUM")->SetAsInteger(2);
    detail.Post();
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM DETAIL WHERE MASTER = 20").toInt(), 2);
    // Moves away and back, so that the detail is read for master 20 again. It now counts 103 and
    // the new record.
    master->First();
    master->Locate("ID", 20);
    QCOMPARE(detail.RecordCount(), 2);
}

// Follows a lookup field, which shows a name found by key in another data set, and a calculated
// field built on top of it. Both must keep in step when the key is edited, when the edit is
// cancelled and when the lookup set is read again.
void TestDataSet::lookupAndCalculatedFields()
{
    auto master = masterTable();
    master->Open();
    TTable detail(QStringLiteral("Detail"));
    detail.SetDatabase(m_fx.db.get());
    detail.SetTableName("DETAIL");
    detail.SetIndexFieldNames("DID");
    detail.AddField<TIntegerField>("DID");
    detail.AddField<TIntegerField>("MASTER");
    detail.AddField<TIntegerField>("NUM");
    detail.AddField<TFloatField>("AMOUNT")->SetDisplayFormat("#,##0.00");
    // MasterName takes the detail's MASTER, finds the record with that ID in the master set and
    // shows its NAME. The master set is opened before the detail so that the first record can
    // already be named.
    TStringField *name = detail.AddLookupField<TStringField>("MasterName", "MASTER", master.get(), "ID", "NAME", 40);
    name->SetLookupCache(true);
    TStringField *label = detail.AddCalcField<TStringField>("Label", 60);
    int calcRuns = 0;
    // Runs in the state dsCalcFields, in which calculated fields may be written. It reads
    // MasterName, so lookup values have to be worked out before the handler is called.
    detail.OnCalcFields = [&](TDataSet *ds) {
        ++calcRuns;
        QCOMPARE(ds->State(), dsCalcFields);
        ds->FieldByName("Label")->SetAsString(ds->FieldByName("NUM")->AsString() + ". " + ds->FieldByName("MasterName")->AsString());
    };
    detail.Open();
    QCOMPARE(detail.FieldByName("MasterName")->AsString(), QStringLiteral("Альфа"));
    QCOMPARE(label->AsString(), QStringLiteral("1. Альфа"));
    QCOMPARE(detail.FieldByName("AMOUNT")->DisplayText(), QStringLiteral("100,50"));
    // The row number counts from 0 here while RecNo counts from 1: row 3 is DID 104, whose master
    // 30 is named "Гамма". Values of another row are worked out without making that record
    // current.
    QCOMPARE(detail.DisplayTextAt(3, label), QStringLiteral("1. Гамма")); // another row, no move
    QCOMPARE(detail.RecNo(), 1);
    // Changing the key in an edit shows the new lookup and calculation at once.
    detail.Edit();
    // Setting the key is enough: the looked-up name and the label built from it follow before any
    // Post.
    detail.FieldByName("MASTER")->SetAsInteger(40);
    QCOMPARE(name->AsString(), QStringLiteral("O'Брайен"));
    QCOMPARE(label->AsString(), QStringLiteral("1. O'Брайен"));
    detail.Cancel();
    QCOMPARE(label->AsString(), QStringLiteral("1. Альфа"));
    // Choosing a looked-up text sets the key.
    detail.Edit();
    // A lookup field can be written, in reverse: the text is searched among the names and the key
    // found goes into MASTER, here 20 for "Бета". A calculated field has no such way back and
    // refuses the assignment.
    name->SetAsString(QStringLiteral("Бета"));
    QCOMPARE(detail.FieldByName("MASTER")->AsInteger(), 20);
    detail.Cancel();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, label->SetAsString("x")); // calculated fields are not written
    // The cache holds the old name until the lookup list is reloaded.
    m_fx.db->ExecSQLDirect(QString::fromUtf8("UPDATE MASTER SET NAME = 'Альфа-новая' WHERE ID = 10"));
    master->Refresh();
    QCOMPARE(name->AsString(), QStringLiteral("Альфа-новая")); // refreshing the lookup set drops the cache
    m_fx.db->ExecSQLDirect(QString::fromUtf8("UPDATE MASTER SET NAME = 'Альфа-3' WHERE ID = 10"));
    // The name has changed on the server, but neither set has been read again, so the value from
    // the last refresh is still shown.
    QCOMPARE(name->AsString(), QStringLiteral("Альфа-новая"));
    master->Refresh();
    detail.RefreshLookupLists();
    QCOMPARE(name->AsString(), QStringLiteral("Альфа-3"));
    QVERIFY(calcRuns > 0);
}

// The results rest on four fixture records: 10 has RANK 3 and FLAG 1; 20 has RANK 1 and FLAG 0; 30
// has RANK 2, FLAG 1 and no CODE; 40 has FLAG 0, CODE "OB" and no RANK.
void TestDataSet::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("equal number") << "ID=10" << QList<int>{10};
    // Record 40 is missing from the result although its RANK is not 2: it is null, and a null does
    // not satisfy "<>" with a number.
    QTest::newRow("register search form") << "(ID>=20)AND(RANK<>2)" << QList<int>{20};
    QTest::newRow("not equal") << "ID<>10" << QList<int>{20, 30, 40};
    QTest::newRow("range with and") << "ID > 10 and ID < 40" << QList<int>{20, 30};
    QTest::newRow("or, any case") << "id <= 10 Or CODE = 'OB'" << QList<int>{10, 40};
    QTest::newRow("not") << "NOT (FLAG = '1')" << QList<int>{20, 40};
    // FLAG holds text, yet it can be compared with a bare number; "1" in the column equals 1 in
    // the filter.
    QTest::newRow("string flag against number") << "FLAG=1" << QList<int>{10, 30};
    QTest::newRow("string flag not number") << "FLAG<>1" << QList<int>{20, 40};
    QTest::newRow("quote escape") << "NAME='O''Брайен'" << QList<int>{40};
    QTest::newRow("is null") << "CODE IS NULL" << QList<int>{30};
    QTest::newRow("is not null") << "CODE IS NOT NULL" << QList<int>{10, 20, 40};
    // Other than in SQL, "= NULL" finds the records without a value, just as IS NULL does.
    QTest::newRow("equals null") << "RANK = NULL" << QList<int>{40};
    QTest::newRow("null never compares") << "RANK < 3" << QList<int>{20, 30};
    QTest::newRow("bracketed name") << "[name] = 'Бета'" << QList<int>{20};
    QTest::newRow("decimal literal") << "ID = 10.0" << QList<int>{10};
    // A comma between digits is a decimal sign: 1,5 lets RANK 3 and 2 through and leaves out 1.
    QTest::newRow("decimal comma") << "RANK >= 1,5" << QList<int>{10, 30};
    QTest::newRow("negative number") << "ID > -1 AND ID < 15" << QList<int>{10};
    // Case counts unless foCaseInsensitive is set, so "альфа" does not find "Альфа".
    // recordFilterHandler shows the other setting.
    QTest::newRow("strings compare exactly") << "NAME = 'альфа'" << QList<int>{};
    QTest::newRow("nested parentheses") << "((ID=10) OR ((ID=20) AND (FLAG='0')))" << QList<int>{10, 20};
    QTest::newRow("and binds tighter than or") << "ID=10 OR ID=20 AND FLAG='1'" << QList<int>{10};
    QTest::newRow("blank text shows all") << "   " << QList<int>{10, 20, 30, 40};
}

// Applies the same text in both possible orders, to an open table and before opening. Filtering on
// open follows another path, since the first current record must already be one that passes.
void TestDataSet::filters()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, expected);
    auto t = masterTable();
    t->Open();
    t->SetFilter(filter);
    t->SetFiltered(true);
    QCOMPARE(ids(t.get()), expected);
    // RecordCount counts the records that pass the filter, not those loaded.
    QCOMPARE(t->RecordCount(), int(expected.size()));
    // A filter set before opening applies from the first record on.
    auto u = masterTable();
    u->SetFilter(filter);
    u->SetFiltered(true);
    u->Open();
    QCOMPARE(ids(u.get()), expected);
}

// Every text here must be refused as a whole. A parser that stopped at the first complete
// condition would take "ID=10)" or "ID=10; DROP TABLE MASTER" for a plain ID=10.
void TestDataSet::malformedFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("value missing") << "ID=";
    QTest::newRow("double equals") << "ID=='1'";
    QTest::newRow("unclosed parenthesis") << "(ID=10";
    QTest::newRow("stray parenthesis") << "ID=10)";
    QTest::newRow("unclosed quote") << "NAME='abc";
    QTest::newRow("unknown field") << "NOSUCH=1";
    QTest::newRow("no operator") << "ID 10";
    QTest::newRow("leading and") << "AND ID=10";
    QTest::newRow("trailing and") << "ID=10 AND";
    QTest::newRow("bare field") << "ID";
    QTest::newRow("bad character") << "ID=10; DROP TABLE MASTER";
    QTest::newRow("is without null") << "CODE IS 5";
    // With null just "=" among the comparison signs has been given a meaning; an order relative to
    // null has none.
    QTest::newRow("null with less") << "CODE < NULL";
}

// Starts from a working filter, so that it can be seen to survive: a text is parsed completely
// before it replaces the old one, and a refusal changes neither the text nor the records shown.
void TestDataSet::malformedFilters()
{
    QFETCH(QString, filter);
    auto t = masterTable();
    t->Open();
    t->SetFilter("ID>=20");
    t->SetFiltered(true);
    try {
        t->SetFilter(filter);
        QFAIL("a malformed filter was accepted");
    } catch (const EDatabaseError &e) {
        // The message quotes the text, so that the user can see which filter was meant.
        QVERIFY2(e.Message().contains(filter), qPrintable(e.Message()));
        QVERIFY2(e.Message().startsWith(QStringLiteral("Ошибка в условии фильтра")), qPrintable(e.Message()));
    }
    QCOMPARE(t->Filter(), QStringLiteral("ID>=20")); // nothing lost
    QCOMPARE(ids(t.get()), QList<int>({20, 30, 40}));
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM MASTER").toInt(), 4);
    // The same text set while filtering is off is refused as well.
    t->SetFiltered(false);
    // With filtering off the text is still checked when it is set, not when the filter is next
    // switched on. The switch itself must not be turned on for a refused text.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, SetDataSetFilter(t.get(), filter));
    QVERIFY(!t->Filtered());
}

// The rows enclose the depth limit without naming it: groups 90 deep pass and 101 levels are
// refused. The texts of 10,000 levels show that the refusal comes early, before a recursive parser
// could run out of stack.
void TestDataSet::deepNestingIsRefused_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("refused");
    // Wraps one comparison in the given number of brackets: depth 2 gives ((ID=10)).
    auto brackets = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QStringLiteral("ID=10")
            + QString(depth, QLatin1Char(')'));
    };
    auto nots = [](int depth) {
        QString s;
        for (int i = 0; i < depth; ++i)
            s += QStringLiteral("NOT ");
        return s + QStringLiteral("ID=10");
    };
    QTest::newRow("50 brackets pass") << brackets(50) << false;
    QTest::newRow("10000 brackets refused") << brackets(10000) << true;
    // Brackets that are never closed are a syntax error as well, but the test expects the message
    // about nesting, so the depth has to be counted while descending.
    QTest::newRow("10000 unclosed brackets refused") << QString(10000, QLatin1Char('(')) << true;
    QTest::newRow("50 NOTs pass") << nots(50) << false;
    QTest::newRow("10000 NOTs refused") << nots(10000) << true;
    // The depth is that of one group: groups side by side do not add up, a deeper one inside
    // a chain is still refused.
    auto groups = [&](int count, int depth, const QString &joint) {
        QStringList parts { brackets(depth) };
        for (int i = 1; i < count; ++i)
            parts << QString(depth, QLatin1Char('(')) + QStringLiteral("ID=%1").arg(9000 + i) + QString(depth, QLatin1Char(')'));
        return parts.join(joint);
    };
    QTest::newRow("300 bracketed groups joined by OR pass") << groups(300, 1, QStringLiteral(" OR ")) << false;
    QTest::newRow("50 groups 90 deep joined by OR pass") << groups(50, 90, QStringLiteral(" OR ")) << false;
    // The joint puts two NOTs before each group but the first. They cancel out, and they must not
    // add up along the chain, which would make some 400 levels.
    QTest::newRow("NOT groups joined by OR pass") << groups(200, 1, QStringLiteral(" OR NOT NOT ")) << false;
    QTest::newRow("one group too deep among many refused")
        << groups(50, 1, QStringLiteral(" OR ")) + QStringLiteral(" OR ") + brackets(101) << true;
    // Depth adds up from the outside in: 60 outer brackets and 41 around each inner group make
    // 101, though neither number is over the limit by itself.
    QTest::newRow("groups in a group beyond the limit refused")
        << QString(60, QLatin1Char('(')) + groups(3, 41, QStringLiteral(" OR ")) + QString(60, QLatin1Char(')')) << true;
}

// Filtering is on when the new text is set, so an accepted filter takes effect at once and a
// refused one must leave the earlier text and records in place.
void TestDataSet::deepNestingIsRefused()
{
    QFETCH(QString, filter);
    QFETCH(bool, refused);
    auto t = masterTable();
    t->Open();
    t->SetFilter("ID>=20");
    t->SetFiltered(true);
    if (!refused) {
        t->SetFilter(filter);
        // An even number of NOTs keeps the comparison; brackets change nothing.
        QCOMPARE(ids(t.get()), QList<int>({ 10 }));
        return;
    }
    try {
        t->SetFilter(filter);
        QFAIL("a filter nested beyond the limit was accepted");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("вложен")), qPrintable(e.Message().left(300)));
        // The message stays readable: the text is not repeated whole.
        QVERIFY2(e.Message().size() < 1000, qPrintable(QString::number(e.Message().size())));
    }
    QCOMPARE(t->Filter(), QStringLiteral("ID>=20"));
    QCOMPARE(ids(t.get()), QList<int>({ 20, 30, 40 }));
}

// The first chain excludes IDs from 1000 to 10999 and is true for the fixture's records, as is the
// second, where one differing ID is enough. ID<30 alone decides, leaving 10 and 20. Evaluation by
// one call per term would go thousands of calls deep.
void TestDataSet::longFlatFilterWorks()
{
    // A long chain is not nesting: 20,000 terms joined by AND and OR are evaluated without
    // running out of stack.
    QStringList terms;
    for (int i = 0; i < 10000; ++i)
        terms << QStringLiteral("ID<>%1").arg(1000 + i);
    const QString filter = QStringLiteral("(") + terms.join(QStringLiteral(" AND "))
        + QStringLiteral(") AND (") + terms.join(QStringLiteral(" OR "))
        + QStringLiteral(") AND ID<30");
    auto t = masterTable();
    t->Open();
    t->SetFilter(filter);
    t->SetFiltered(true);
    QCOMPARE(ids(t.get()), QList<int>({ 10, 20 }));
}

// SetDataSetFilter sets the text and the switch together. A text equal to the present one is
// ignored, a blank one turns filtering off, and a blank one with an OnFilterRecord handler present
// turns it on for the handler's sake.
void TestDataSet::setDataSetFilterRule()
{
    auto t = masterTable();
    t->Open();
    // Counts AfterScroll, as filtering anew would move to a record and raise it. An unchanged
    // count shows that the second call did nothing.
    int scrolls = 0;
    t->AfterScroll = [&](TDataSet *) { ++scrolls; };
    SetDataSetFilter(t.get(), "ID=20");
    QVERIFY(t->Filtered());
    QCOMPARE(t->RecordCount(), 1);
    const int after = scrolls;
    SetDataSetFilter(t.get(), "ID=20"); // the same text: nothing happens
    QCOMPARE(scrolls, after);
    SetDataSetFilter(t.get(), "  ");
    QVERIFY(!t->Filtered());
    QCOMPARE(t->RecordCount(), 4);
    t->OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName("ID")->AsInteger() != 30; };
    SetDataSetFilter(t.get(), "  ");
    QVERIFY(!t->Filtered()); // the text did not change
    // The texts are compared as they are, without trimming: the empty text differs from the two
    // spaces set before, so the rule is applied again and now finds the handler.
    SetDataSetFilter(t.get(), "");
    QVERIFY(t->Filtered()); // blank text, but a record filter is set
    QCOMPARE(ids(t.get()), QList<int>({10, 20, 40}));
}

// A record must pass the filter text and the handler. The handler sees the record under test as
// the current one, in the state dsFilter, and answers through accept.
void TestDataSet::recordFilterHandler()
{
    auto t = masterTable();
    t->OnFilterRecord = [](TDataSet *ds, bool &accept) {
        QCOMPARE(ds->State(), dsFilter);
        accept = ds->FieldByName("NAME")->AsString().contains(QStringLiteral("а"));
    };
    t->SetFilter("ID<40");
    t->SetFiltered(true);
    t->Open();
    QCOMPARE(ids(t.get()), QList<int>({10, 20, 30})); // text and handler both apply
    // The option can be changed while the table is open; with it, "бета" finds "Бета".
    t->SetFilterOptions(foCaseInsensitive);
    t->SetFilter("NAME='бета'");
    QCOMPARE(ids(t.get()), QList<int>({20}));
}

// A clone shares the records of its source but has its own fields, order, filter and position. The
// test moves and filters one of the two and checks the other.
void TestDataSet::cloneKeepsOwnPositionOrderAndFilter()
{
    auto source = masterTable();
    source->Open();
    TrCloneTable clone(QStringLiteral("MasterClone"));
    clone.SetSourceTable(source.get());
    clone.SetIndexFieldNames("RANK");
    int calcRuns = 0;
    clone.AddField<TIntegerField>("ID");
    clone.AddField<TStringField>("NAME", 40);
    clone.AddField<TSmallintField>("RANK");
    // The source has no such field: calculated fields belong to the clone, although the stored
    // values come from the shared records.
    clone.AddCalcField<TStringField>("Upper", 40);
    clone.OnCalcFields = [&](TDataSet *ds) {
        ++calcRuns;
        ds->FieldByName("Upper")->SetAsString(ds->FieldByName("NAME")->AsString().toUpper());
    };
    clone.Open();
    QCOMPARE(clone.TableName(), QStringLiteral("master"));
    QCOMPARE(clone.Database(), m_fx.db.get());
    // By RANK the order is 40 with null, 20 with 1, 30 with 2 and 10 with 3, while the source
    // stays ordered by ID.
    QCOMPARE(ids(&clone), QList<int>({40, 20, 30, 10})); // its own order, nulls first
    source->Locate("ID", 30);
    clone.Locate("ID", 20);
    QCOMPARE(source->FieldByName("ID")->AsInteger(), 30);
    QCOMPARE(clone.FieldByName("Upper")->AsString(), QStringLiteral("БЕТА"));
    clone.SetFilter("RANK>=2");
    clone.SetFiltered(true);
    QCOMPARE(ids(&clone), QList<int>({30, 10}));
    QCOMPARE(source->RecordCount(), 4);
    // A post through the source shows in the clone, which reads the same records.
    source->Edit();
    source->FieldByName("NAME")->SetAsString(QStringLiteral("Гамма-2"));
    source->Post();
    clone.Locate("ID", 30);
    QCOMPARE(clone.FieldByName("Upper")->AsString(), QStringLiteral("ГАММА-2"));
    // Refreshing the clone reads the records again for both, each keeping its place.
    m_fx.db->ExecSQLDirect("UPDATE MASTER SET RANK = 5 WHERE ID = 20");
    clone.Refresh();
    // Record 20 now has RANK 5, so it passes the filter RANK>=2 and moves to the end, after 30
    // with 2 and 10 with 3.
    QCOMPARE(ids(&clone), QList<int>({30, 10, 20}));
    QCOMPARE(clone.FieldByName("ID")->AsInteger(), 30);
    QCOMPARE(source->FieldByName("ID")->AsInteger(), 30);
    QVERIFY(calcRuns > 0);
}

// Covers the limits of cloning: the source must be open when the clone opens, its read-only
// setting passes to the clone, and an open clone outlives its source.
void TestDataSet::cloneErrorsAndLostSource()
{
    auto source = masterTable();
    // The error message quotes the table name as it was set, so the name is written here in the
    // case the message is compared with.
    source->SetTableName("MASTER");
    TrCloneTable clone(QStringLiteral("MasterClone"));
    clone.SetSourceTable(source.get());
    try {
        clone.Open();
        QFAIL("a clone of a closed table opened");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Для успешного клонирования таблица \"MASTER\" должна быть открыта."));
    }
    QVERIFY(!clone.Active());
    source->SetReadOnly(true);
    source->Open();
    clone.Open();
    QVERIFY(clone.ReadOnly());
    QVERIFY(!clone.CanModify());
    // The same record is found through a bookmark of the other.
    source->Locate("ID", 30);
    // Bookmarks can be exchanged because both sets work on the same records.
    clone.GotoBookmark(source->Bookmark());
    QCOMPARE(clone.FieldByName("NAME")->AsString(), QStringLiteral("Гамма"));
    // An open clone keeps its records when the source goes away.
    source.reset();
    QVERIFY(clone.SourceTable() == nullptr);
    QCOMPARE(clone.RecordCount(), 4);
    clone.Last();
    QCOMPARE(clone.FieldByName("ID")->AsInteger(), 40);
    clone.Close();
    QVERIFY(clone.SourceTable() == nullptr);
    // Without a source it is a plain table again.
    clone.SetReadOnly(false);
    clone.SetIndexFieldNames("ID");
    clone.Open();
    QCOMPARE(clone.RecordCount(), 4);
    // The read-only state had come from the source. With the source gone and the setting switched
    // off, the clone opens its table itself and can be changed.
    QVERIFY(clone.CanModify());
}

// With cached updates Post stores a change in the table's memory, and ApplyUpdates or
// CancelUpdates settles the changes together. The buffer starts with COL1 at 1.5 and 2.5, so the
// stored sum of 4.0 shows that nothing has been written yet.
void TestDataSet::cachedUpdatesApplyAndCancel()
{
    m_fx.db->ExecSQLDirect("EXECUTE PROCEDURE FILLBUF(7)");
    TTable buf(QStringLiteral("RepBuffer"));
    buf.SetDatabase(m_fx.db.get());
    buf.SetTableName("BUF");
    buf.SetIndexFieldNames("DATAID;ROWNUM");
    buf.SetCachedUpdates(true);
    buf.SetUpdateMode(upWhereChanged);
    buf.Open();
    // One field object serves for all records: it gives the value of the current one, so the
    // pointer stays usable after Next and First.
    TField *col1 = buf.FieldByName("COL1");
    QVERIFY(!buf.UpdatesPending());
    buf.Edit();
    col1->SetAsFloat(11);
    buf.Post();
    buf.Next();
    buf.Edit();
    col1->SetAsString("22,5");
    buf.Post();
    QVERIFY(buf.UpdatesPending());
    QCOMPARE(col1->OldValue().toDouble(), 2.5); // marks an edited cell
    QCOMPARE(col1->AsFloat(), 22.5);
    QCOMPARE(m_fx.scalar("SELECT SUM(COL1) FROM BUF").toDouble(), 4.0); // nothing written yet
    buf.ApplyUpdates();
    QVERIFY(!buf.UpdatesPending());
    // 11 and 22.5 make 33.5, so both edits were written.
    QCOMPARE(m_fx.scalar("SELECT SUM(COL1) FROM BUF").toDouble(), 33.5);
    // After the apply the written value becomes the old value. Otherwise the next change would
    // look for 2.5 on the server and be taken for a conflict.
    QCOMPARE(col1->OldValue(), col1->Value());
    // Cancelling drops the edits and shows the stored values again.
    buf.First();
    buf.Edit();
    col1->SetAsFloat(99);
    buf.Post();
    buf.Next();
    buf.Delete();
    QCOMPARE(buf.RecordCount(), 1);
    buf.CancelUpdates();
    QVERIFY(!buf.UpdatesPending());
    QCOMPARE(buf.RecordCount(), 2);
    buf.First();
    // Cancelling goes back to the last applied state, so the value is 11 and not the 1.5 loaded
    // first; the deleted second record returns too.
    QCOMPARE(col1->AsFloat(), 11.0);
    QCOMPARE(m_fx.scalar("SELECT SUM(COL1) FROM BUF").toDouble(), 33.5);
    // A cached delete is written by the next apply.
    buf.Last();
    buf.Delete();
    buf.ApplyUpdates();
    QCOMPARE(m_fx.scalar("SELECT COUNT(*) FROM BUF").toInt(), 1);
}

// An apply is all or nothing: when one record is refused, those written before it are taken back
// and the whole cache is kept for another try.
void TestDataSet::cachedUpdatesFailedApplyKeepsCache()
{
    m_fx.db->ExecSQLDirect("EXECUTE PROCEDURE FILLBUF(8)");
    TTable buf(QStringLiteral("RepBuffer"));
    buf.SetDatabase(m_fx.db.get());
    buf.SetTableName("BUF");
    buf.SetIndexFieldNames("DATAID;ROWNUM");
    buf.SetCachedUpdates(true);
    buf.SetUpdateMode(upWhereChanged);
    buf.Open();
    buf.Edit();
    buf.FieldByName("COL1")->SetAsFloat(5);
    buf.Post();
    buf.Next();
    buf.Edit();
    buf.FieldByName("COL1")->SetAsFloat(6);
    buf.Post();
    // Another user changed the second row's value meanwhile: the whole apply is refused.
    m_fx.db->ExecSQLDirect("UPDATE BUF SET COL1 = 100 WHERE \"ROW\" = 2");
    // The second record is looked for with its loaded COL1 of 2.5, but the server now holds 100,
    // so no record matches. The first record had already been accepted, and the check below for
    // 1.5 shows that it was undone.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, buf.ApplyUpdates());
    QVERIFY(buf.UpdatesPending());
    QCOMPARE(m_fx.scalar("SELECT COL1 FROM BUF WHERE \"ROW\" = 1").toDouble(), 1.5); // first row not written
    buf.First();
    QCOMPARE(buf.FieldByName("COL1")->AsFloat(), 5.0);
    // Once the conflict is gone the same cache applies.
    m_fx.db->ExecSQLDirect("UPDATE BUF SET COL1 = 2.5 WHERE \"ROW\" = 2");
    // The other value is back at 2.5, so both updates find their records and the sum becomes 5 + 6
    // = 11.
    buf.ApplyUpdates();
    QCOMPARE(m_fx.scalar("SELECT SUM(COL1) FROM BUF").toDouble(), 11.0);
    // Refreshing would drop pending edits: it is refused while there are any.
    buf.Edit();
    buf.FieldByName("COL1")->SetAsFloat(1);
    buf.Post();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, buf.Refresh());
    QVERIFY(buf.UpdatesPending());
    QCOMPARE(buf.FieldByName("COL1")->AsFloat(), 1.0);
}

// Fills the buffer and returns an open table with cached updates. The procedure runs before Open,
// so its two rows are what the table loads and takes as old values.
std::unique_ptr<TTable> TestDataSet::cachedBuffer(int dataId)
{
    m_fx.db->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE FILLBUF(%1)").arg(dataId));
    auto buf = std::make_unique<TTable>(QStringLiteral("RepBuffer"));
    buf->SetDatabase(m_fx.db.get());
    buf->SetTableName("BUF");
    buf->SetIndexFieldNames("DATAID;ROWNUM");
    buf->SetCachedUpdates(true);
    buf->SetUpdateMode(upWhereChanged);
    buf->Open();
    return buf;
}

// Runs a script of cached changes on BUF: "e1:COL1=5" edits row 1, "i3:COL1=9" inserts row 3,
// "d2" deletes row 2; each change is posted before the next.
void TestDataSet::runCachedOps(TTable &buf, const QString &ops)
{
    for (const QString &op : ops.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QChar kind = op.at(0);
        const int colon = op.indexOf(QLatin1Char(':'));
        // Takes the digits between the letter and the colon: in "e1:COL1=5" the colon is at 2, so
        // one character is read. Without a colon the length is -1 and the rest is taken, as in
        // "d2".
        const int row = op.mid(1, colon < 0 ? -1 : colon - 1).toInt();
        if (kind == QLatin1Char('i')) {
            buf.Append();
            // The number matches cachedBuffer(7), which both callers use. ROWNUM is ten times the
            // row, 30 for row 3, which places the new record after the loaded ones.
            buf.FieldByName("DATAID")->SetAsInteger(7);
            buf.FieldByName("ROW")->SetAsInteger(row);
            buf.FieldByName("ROWNUM")->SetAsInteger(row * 10);
            buf.FieldByName("NAME")->SetAsString(QStringLiteral("Новая"));
        } else {
            // A failed check returns from this helper alone. The calling test is marked as failed
            // but goes on, so its later comparisons may fail as well.
            QVERIFY2(buf.Locate("ROW", row), qPrintable(op));
            if (kind == QLatin1Char('d')) {
                buf.Delete();
                continue;
            }
            buf.Edit();
        }
        const QStringList assignment = op.mid(colon + 1).split(QLatin1Char('='));
        // The value is assigned as text, so "1,5" has a decimal comma and the nothing after
        // "COL1=" makes the cell null. A value cannot contain a space, as the script is split at
        // spaces.
        buf.FieldByName(assignment.at(0))->SetAsString(assignment.at(1));
        buf.Post();
    }
}

// "ROW:COL1/COL2" per record in ROW order, "-" for null.
QString TestDataSet::bufferRows(TDataSet *ds)
{
    // The map sorts by ROW, so the cached table, ordered by ROWNUM, and the query give texts that
    // can be compared directly. The walk leaves the data set at its end.
    QMap<int, QString> rows;
    ds->First();
    while (!ds->Eof()) {
        auto text = [ds](const char *name) {
            TField *f = ds->FieldByName(QString::fromLatin1(name));
            return f->IsNull() ? QStringLiteral("-") : QString::number(f->AsFloat());
        };
        rows.insert(ds->FieldByName("ROW")->AsInteger(), text("COL1") + QLatin1Char('/') + text("COL2"));
        ds->Next();
    }
    QStringList out;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        out << QString::number(it.key()) + QLatin1Char(':') + it.value();
    return out.join(QLatin1Char(';'));
}

// Reads through a query of its own, so the result is what the server holds and not what the cached
// table shows.
QString TestDataSet::storedBufferRows()
{
    TQuery q(QStringLiteral("Stored"));
    q.SetDatabase(m_fx.db.get());
    q.SetSQL({QStringLiteral("SELECT \"ROW\", COL1, COL2 FROM BUF ORDER BY \"ROW\"")});
    q.Open();
    const QString rows = bufferRows(&q);
    q.Close();
    return rows;
}

// The middle column is the old value of COL1 in row 1 after the script, before any apply. It stays
// at the loaded 1.5 throughout, since the server still holds that value and the update has to look
// for it.
void TestDataSet::cachedUpdateSequences_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("oldValueOfRow1");
    QTest::addColumn<QString>("applied");

    const QString loaded = QStringLiteral("1:1.5/-;2:2.5/-");
    QTest::newRow("one edit") << "e1:COL1=5" << "1.5" << "1:5/-;2:2.5/-";
    QTest::newRow("edited and posted twice keeps the loaded old value")
        << "e1:COL1=5 e1:COL1=6" << "1.5" << "1:6/-;2:2.5/-";
    // Changed columns add up over several posts. If just the last post counted, COL2 would be
    // written and COL1 would stay at 1.5.
    QTest::newRow("two columns edited in two posts are both written")
        << "e1:COL1=5 e1:COL2=7" << "1.5" << "1:5/7;2:2.5/-";
    QTest::newRow("edit back to the loaded value writes nothing") << "e1:COL1=5 e1:COL1=1,5" << "1.5" << loaded;
    // The later edit must change the pending insert. Sent as an update it would look for a record
    // the server does not have yet.
    QTest::newRow("inserted record edited again is inserted once")
        << "i3:COL1=9 e3:COL1=10" << "1.5" << "1:1.5/-;2:2.5/-;3:10/-";
    QTest::newRow("inserted then deleted writes nothing") << "i3:COL1=9 d3" << "1.5" << loaded;
    QTest::newRow("edited then deleted is deleted") << "e2:COL1=8 d2" << "1.5" << "1:1.5/-";
    QTest::newRow("emptied cell is written as null") << "e1:COL1=" << "1.5" << "1:-/-;2:2.5/-";
}

// Runs each script twice, once applied and once cancelled, and compares the table's own records as
// well as the stored ones.
void TestDataSet::cachedUpdateSequences()
{
    QFETCH(QString, ops);
    QFETCH(QString, oldValueOfRow1);
    QFETCH(QString, applied);
    const QString loaded = QStringLiteral("1:1.5/-;2:2.5/-");

    // Applied: the server holds exactly the last state of every record.
    {
        auto buf = cachedBuffer(7);
        runCachedOps(*buf, ops);
        // None of the scripts deletes row 1, so its old value can be read in each case.
        QVERIFY(buf->Locate("ROW", 1));
        QCOMPARE(buf->FieldByName("COL1")->OldValue().isNull() ? QStringLiteral("-")
                                                               : QString::number(buf->FieldByName("COL1")->OldValue().toDouble()),
                 oldValueOfRow1);
        QCOMPARE(storedBufferRows(), loaded); // nothing written before the apply
        buf->ApplyUpdates();
        QVERIFY(!buf->UpdatesPending());
        QCOMPARE(storedBufferRows(), applied);
        QCOMPARE(bufferRows(buf.get()), applied);
    }
    // Cancelled: the records show what was loaded and the server is untouched.
    m_fx.reset();
    {
        auto buf = cachedBuffer(7);
        runCachedOps(*buf, ops);
        buf->CancelUpdates();
        QVERIFY(!buf->UpdatesPending());
        QCOMPARE(bufferRows(buf.get()), loaded);
        QCOMPARE(storedBufferRows(), loaded);
        // A cancelled cache applies nothing afterwards.
        buf->ApplyUpdates();
        QCOMPARE(storedBufferRows(), loaded);
    }
}

// The last column is the stored state after the attempt. In the first row COL1 becomes 5 while the
// other user's COL2 stays at 40, as the update writes and compares changed columns only.
void TestDataSet::updateWhereChangedAgainstSecondConnection_data()
{
    QTest::addColumn<QString>("otherUser");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("stored");

    QTest::newRow("other column changed: both changes kept")
        << "UPDATE BUF SET COL2 = 40 WHERE \"ROW\" = 1" << true << "1:5/40;2:2.5/-";
    QTest::newRow("same column changed: refused, other's value kept")
        << "UPDATE BUF SET COL1 = 40 WHERE \"ROW\" = 1" << false << "1:40/-;2:2.5/-";
    QTest::newRow("another record changed: both kept")
        << "UPDATE BUF SET COL1 = 40 WHERE \"ROW\" = 2" << true << "1:5/-;2:40/-";
    // A deleted record is treated like a changed one: the update finds nothing to change, and that
    // must not pass for success.
    QTest::newRow("record deleted: refused") << "DELETE FROM BUF WHERE \"ROW\" = 1" << false << "2:2.5/-";
}

// The table holds a cached edit of row 1 while another connection changes the stored rows; then
// the apply meets the result.
void TestDataSet::updateWhereChangedAgainstSecondConnection()
{
    QFETCH(QString, otherUser);
    QFETCH(bool, succeeds);
    QFETCH(QString, stored);

    auto buf = cachedBuffer(7);
    runCachedOps(*buf, QStringLiteral("e1:COL1=5"));
    // A second user on a connection of their own commits a change meanwhile.
    TDatabase other(QStringLiteral("Other"));
    other.Params() << QStringLiteral("SERVER NAME=") + m_fx.path() << QStringLiteral("USER NAME=SYSDBA");
    other.SetLockTimeout(1);
    // The second connection opens while the first has a cached edit pending. Such an edit lives in
    // memory, so it holds no lock that would stop the other user.
    other.Open();
    other.ExecSQLDirect(otherUser);
    other.Close();
    if (succeeds) {
        buf->ApplyUpdates();
        QVERIFY(!buf->UpdatesPending());
    } else {
        try {
            buf->ApplyUpdates();
            QFAIL("the apply overwrote another user's change");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("другим пользователем")), qPrintable(e.Message()));
        }
        QVERIFY(buf->UpdatesPending());
        QVERIFY(buf->Locate("ROW", 1));
        QCOMPARE(buf->FieldByName("COL1")->AsFloat(), 5.0); // the user's figure is still there
    }
    QCOMPARE(storedBufferRows(), stored);
}

// Applies the caches of two tables in one call of the database, in the order of the list. The
// second one fails, which must also undo the first.
void TestDataSet::databaseLevelApply()
{
    m_fx.db->ExecSQLDirect("EXECUTE PROCEDURE FILLBUF(3)");
    TTable buf(QStringLiteral("RepBuffer"));
    buf.SetDatabase(m_fx.db.get());
    buf.SetTableName("BUF");
    buf.SetIndexFieldNames("DATAID;ROWNUM");
    buf.SetCachedUpdates(true);
    buf.SetUpdateMode(upWhereChanged);
    auto master = masterTable();
    master->SetCachedUpdates(true);
    buf.Open();
    master->Open();
    buf.Edit();
    // No Post follows this assignment. The value 30 expected at the end is written only if the
    // apply posts an edit that is still open.
    buf.FieldByName("COL1")->SetAsFloat(30);
    master->Edit();
    master->FieldByName("NAME")->Clear(); // the server refuses this one
    // The required flag is checked at Post and not by Clear, so it is early enough to lift it
    // here. The null then gets into the cache and is refused by the server at the apply.
    master->FieldByName("NAME")->SetRequired(false);
    master->Post();
    // Two data sets in one transaction: the second fails, so the first is not written either.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, m_fx.db->ApplyUpdates({&buf, master.get()}));
    QVERIFY(!m_fx.db->InTransaction());
    QVERIFY(buf.UpdatesPending());
    QVERIFY(master->UpdatesPending());
    QCOMPARE(m_fx.scalar("SELECT COL1 FROM BUF WHERE \"ROW\" = 1").toDouble(), 1.5);
    master->CancelUpdates();
    // The master's cache is now empty and adds nothing, so the change in buf goes through with the
    // same call.
    m_fx.db->ApplyUpdates({&buf, master.get()});
    QVERIFY(!buf.UpdatesPending());
    QCOMPARE(m_fx.scalar("SELECT COL1 FROM BUF WHERE \"ROW\" = 1").toDouble(), 30.0);
}

// Refresh keeps the current record by its key and not by its number, as rows may have been added
// before it.
void TestDataSet::refreshKeepsPosition()
{
    auto t = masterTable();
    t->Open();
    t->Locate("ID", 30);
    m_fx.db->ExecSQLDirect(QString::fromUtf8("INSERT INTO MASTER (ID, NAME) VALUES (15, 'Новая')"));
    m_fx.db->ExecSQLDirect(QString::fromUtf8("UPDATE MASTER SET NAME = 'Гамма-обн' WHERE ID = 30"));
    t->Refresh();
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 30);
    QCOMPARE(t->FieldByName("NAME")->AsString(), QStringLiteral("Гамма-обн"));
    // The new record 15 sorts before 30 and moves it from third to fourth place.
    QCOMPARE(t->RecNo(), 4);
    // A new order keeps the current record.
    t->SetIndexFieldNames("NAME");
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 30);
    QCOMPARE(ids(t.get()), QList<int>({40, 10, 20, 30, 15})); // the server's collation: Latin before Cyrillic
    // A refused order leaves the old order and the current record untouched, so the new one has to
    // be tried before it replaces the old.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->SetIndexFieldNames("NOSUCH"));
    QCOMPARE(t->IndexFieldNames(), QStringLiteral("NAME"));
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 30);
    t->SetIndexFieldNames("ID");
    // The current record is gone: the position stays where it was.
    m_fx.db->ExecSQLDirect("DELETE FROM MASTER WHERE ID = 30");
    t->Refresh();
    // The order by ID is now 10, 15, 20, 40. Position 4, where record 30 stood, is taken by 40.
    QCOMPARE(t->RecNo(), 4);
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 40);
}

// Locate moves to a match or stays where it is; Lookup returns a value without moving; bookmarks
// lead back to a record. The steps build on one another, so the current record matters throughout.
void TestDataSet::locateAndBookmarks()
{
    auto t = masterTable();
    t->Open();
    QVERIFY(t->Locate("NAME", QStringLiteral("гам"), loCaseInsensitive | loPartialKey));
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 30);
    QVERIFY(!t->Locate("NAME", QStringLiteral("гам"), 0));
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 30); // no move when nothing matches
    // Several fields take a list of values in the same order, and all must match. Record 40 also
    // has FLAG 0, but its RANK is null, so 20 is found.
    QVERIFY(t->Locate("FLAG;RANK", QVariantList{QStringLiteral("0"), 1}));
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 20);
    // A null value searches for records without one, here 40.
    QVERIFY(t->Locate("RANK", QVariant()));
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 40);
    QCOMPARE(t->Lookup("ID", 10, "NAME").toString(), QStringLiteral("Альфа"));
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 40);
    const TBookmark b = t->Bookmark();
    t->First();
    QVERIFY(t->Bof());
    t->Prior();
    QVERIFY(t->Bof());
    QCOMPARE(t->RecNo(), 1);
    t->GotoBookmark(b);
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 40);
    t->Next();
    QVERIFY(t->Eof());
    // Next on the last record raises the end flag but does not leave the record, so its number
    // remains 4. Prior at the start behaves the same way with Bof.
    QCOMPARE(t->RecNo(), 4);
    // A bookmark finds its record again after the data set was closed and opened.
    t->First();
    const TBookmark reopen = t->Bookmark();
    t->Close();
    t->Open();
    t->Last();
    QVERIFY(t->BookmarkValid(reopen));
    t->GotoBookmark(reopen);
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 10);
    // This bookmark was taken before the closing too, and the deletion below is what finally makes
    // it invalid.
    t->GotoBookmark(b);
    QCOMPARE(t->FieldByName("ID")->AsInteger(), 40);
    t->Delete();
    QVERIFY(!t->BookmarkValid(b));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, t->GotoBookmark(b));
    // Deleting the last of four records leaves the third as the current one. MoveBy returns the
    // steps really made, so asking for ten back gives -2.
    QCOMPARE(t->MoveBy(-10), -2);
    QVERIFY(t->Bof());
}

// Writes each notification of a data link into a list as a short word, so that a test can compare
// both the kind and the order of the messages. Where a notification has more to tell, the word
// shows it: the active or editing state, or the name of the changed field.
class RecordingLink : public TDataLink
{
public:
    QStringList log;

protected:
    void ActiveChanged() override { log << (Active() ? "active" : "inactive"); }
    void EditingChanged() override { log << (Editing() ? "editing" : "browsing"); }
    void DataSetChanged() override { log << "changed"; }
    void DataSetScrolled(int) override { log << "scrolled"; }
    void RecordChanged(TField *f) override { log << (f ? "field " + f->FieldName() : QStringLiteral("record")); }
    void UpdateData() override { log << "update"; }
};

// Compares what a data link and the handlers of its data source hear during scrolling, editing,
// frozen controls and closing. The link is attached before the table opens, so that the opening
// itself is reported.
void TestDataSet::dataSourceAndLinks()
{
    auto t = masterTable();
    TDataSource ds(t.get());
    ds.SetAutoEdit(false);
    RecordingLink link;
    link.SetDataSource(&ds);
    QStringList sourceLog;
    ds.OnStateChange = [&](TDataSource *s) { sourceLog << QStringLiteral("state %1").arg(int(s->State())); };
    ds.OnUpdateData = [&](TDataSource *) { sourceLog << "updatedata"; };
    ds.OnDataChange = [&](TDataSource *, TField *f) { sourceLog << (f ? "data " + f->FieldName() : QStringLiteral("data")); };
    t->Open();
    QCOMPARE(link.log.first(), QStringLiteral("active"));
    link.log.clear();
    sourceLog.clear();
    t->Next();
    QCOMPARE(link.log, QStringList({"scrolled"}));
    // With AutoEdit off a control's wish to edit is answered with false and the table stays in
    // browse; once AutoEdit is on, the same call starts the edit.
    QVERIFY(!link.Edit()); // no automatic edit
    QCOMPARE(t->State(), dsBrowse);
    ds.SetAutoEdit(true);
    link.log.clear();
    sourceLog.clear();
    QVERIFY(link.Edit());
    t->FieldByName("CODE")->SetAsString("C");
    t->Post();
    // Edit brings "editing" and "record", the assignment "field CODE". On Post, "update" comes
    // first, so that a control can still hand over its text before the record is stored, and only
    // then the return to browsing.
    QCOMPARE(link.log, QStringList({"editing", "record", "field CODE", "update", "browsing", "changed"}));
    // The source's handlers fire in step with the link. The states are logged as numbers: 2 is the
    // one during the edit, 1 the one after Post.
    QCOMPARE(sourceLog, QStringList({"state 2", "data", "data CODE", "updatedata", "state 1", "data"}));
    // Frozen controls hear nothing until they are released, then one change.
    link.log.clear();
    t->DisableControls();
    t->First();
    t->Next();
    t->Next();
    QVERIFY(link.log.isEmpty());
    t->EnableControls();
    QCOMPARE(link.log, QStringList({"changed"}));
    link.log.clear();
    t->Close();
    QCOMPARE(link.log, QStringList({"inactive"}));
    QCOMPARE(ds.State(), dsInactive);
    t.reset();
    // The source does not own the table, so it has to drop its pointer when the table is
    // destroyed.
    QVERIFY(ds.DataSet() == nullptr);
}

// Shows a table through an item model, as a view would use it. Model columns are the visible
// fields in the order they were added: NAME, CODE and RANK, with ID and FLAG hidden.
void TestDataSet::modelOverDataSource()
{
    TTable t(QStringLiteral("Master"));
    t.SetDatabase(m_fx.db.get());
    t.SetTableName("MASTER");
    t.SetIndexFieldNames("ID");
    t.AddField<TIntegerField>("ID")->SetVisible(false);
    t.AddField<TStringField>("NAME", 40)->SetDisplayLabel(QStringLiteral("Наименование"));
    t.AddField<TStringField>("CODE", 5);
    TField *rank = t.AddField<TSmallintField>("RANK");
    rank->SetDisplayFormat("000");
    t.AddField<TStringField>("FLAG", 1)->SetVisible(false);
    // Post then keeps the change in the cache, with the loaded value as the old one. That
    // difference is what the CellFont handler below looks for.
    t.SetCachedUpdates(true);
    TDataSource ds(&t);
    TDataSetModel model(&ds);
    // The tester listens to the model's signals and checks its answers for consistency; in this
    // mode a violation fails the test. It is created before the table opens, so it also watches
    // the rows appear and vanish.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The return type is written out because the two returns, a colour and nullopt, have different
    // types. An empty result leaves the cell to the view's default.
    model.CellBackground = [](int, TField *f) -> std::optional<QColor> {
        if (f->FieldName() == QLatin1String("CODE") && f->IsNull())
            return QColor(Qt::lightGray);
        return std::nullopt;
    };
    model.CellFont = [](int, TField *f, const QFont &base) -> std::optional<QFont> {
        if (SameFieldValue(f->OldValue(), f->Value()))
            return std::nullopt;
        QFont bold = base;
        bold.setBold(true);
        return bold;
    };
    t.Open();
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("003"));
    // Row 2 is record 30, the one without a CODE; row 0 has one and gets no colour.
    QCOMPARE(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
    QVERIFY(!model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // Editing a cell edits that record; a refused value is reported, not stored.
    QVERIFY(model.setData(model.index(1, 1), QStringLiteral("XY")));
    QCOMPARE(t.RecNo(), 2);
    QCOMPARE(t.State(), dsEdit);
    t.Post();
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("XY"));
    QVERIFY(model.data(model.index(1, 1), Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.data(model.index(0, 1), Qt::FontRole).isValid());
    std::exception_ptr refused;
    model.OnError = [&](std::exception_ptr e) { refused = e; };
    // Seven characters do not fit the five of CODE. A view cannot catch an exception from setData,
    // so the model returns false and passes the error on through OnError.
    QVERIFY(!model.setData(model.index(1, 1), QStringLiteral("TOOLONG")));
    QVERIFY(refused);
    t.Cancel();
    rank->SetVisible(false);
    QCOMPARE(model.columnCount(), 2);
    t.Close();
    QCOMPARE(model.rowCount(), 0);
}

// A large result is read in portions as it is needed. The test checks that asking for a row or for
// the count reads as far as necessary, and that the model keeps up with the number of rows read.
void TestDataSet::fetchOnDemand()
{
    m_fx.db->ExecSQLDirect(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN"
        " INSERT INTO BUF (DATAID, \"ROW\", NAME, ROWNUM, SUMMARY, COL1) VALUES (1, :I, 'r', :I, '0', :I); I = I + 1; END END");
    TTable buf(QStringLiteral("Buf"));
    buf.SetDatabase(m_fx.db.get());
    buf.SetTableName("BUF");
    buf.SetIndexFieldNames("DATAID;ROWNUM");
    TDataSource ds(&buf);
    TDataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    buf.Open();
    // Opening reads a part of the rows only, and the model offers more through canFetchMore as
    // long as some are left.
    QVERIFY(buf.FetchedCount() < 3000);
    QVERIFY(model.canFetchMore(QModelIndex()));
    const int shown = model.rowCount();
    model.fetchMore(QModelIndex());
    QVERIFY(model.rowCount() > shown);
    buf.SetRecNo(2500);
    // Record numbers begin at 1 and ROWNUM was filled from 0, so record 2500 holds 2499. Jumping
    // there reads the rows in between.
    QCOMPARE(buf.FieldByName("ROWNUM")->AsInteger(), 2499);
    QCOMPARE(model.rowCount(), buf.FetchedCount());
    // Asking for the count reads the remaining rows, which is why FetchComplete is true and the
    // model shows 3000 right after it. The order of these checks matters.
    QCOMPARE(buf.RecordCount(), 3000);
    QVERIFY(buf.FetchComplete());
    QCOMPARE(model.rowCount(), 3000);
    QVERIFY(!m_fx.db->InTransaction());
    buf.Close();
    // A record written while rows are still to come is not brought a second time (the key's
    // index gives the order, so the cursor walks the index and would meet the row again).
    buf.SetIndexFieldNames("DATAID;ROW");
    buf.Open();
    QVERIFY(!buf.FetchComplete());
    buf.Edit();
    buf.FieldByName("ROW")->SetAsInteger(5000); // sorts after every row not read yet
    buf.Post();
    // The changed record moved from the front of the index to its end. Reading on meets it there
    // again, and a second copy would make the count 3001.
    QCOMPARE(buf.RecordCount(), 3000);
    buf.Insert();
    buf.FieldByName("DATAID")->SetAsInteger(1);
    buf.FieldByName("ROW")->SetAsInteger(9999);
    buf.FieldByName("ROWNUM")->SetAsInteger(9999);
    buf.FieldByName("SUMMARY")->SetAsString("0");
    buf.Post();
    QCOMPARE(buf.RecordCount(), 3001);
}

// Closing the database closes its open data sets. They do not open again with it: the test calls
// Open once more on the same table, which has kept its settings.
void TestDataSet::closingDatabaseClosesDataSets()
{
    auto t = masterTable();
    t->Open();
    m_fx.db->Close();
    QVERIFY(!t->Active());
    m_fx.db->Open();
    t->Open();
    QCOMPARE(t->RecordCount(), 4);
}

// Shows the way of a value to the screen and back: display format, OnGetText, the raw text for
// editing, and typed text turned into numbers and dates. The first half reads record 101, the
// second edits 102.
void TestDataSet::fieldTextsAndHandlers()
{
    TTable t(QStringLiteral("Period"));
    t.SetDatabase(m_fx.db.get());
    t.SetTableName("DETAIL");
    t.SetIndexFieldNames("DID");
    t.AddField<TIntegerField>("DID");
    TIntegerField *num = t.AddField<TIntegerField>("NUM");
    num->SetDisplayFormat("000");
    TFloatField *amount = t.AddField<TFloatField>("AMOUNT");
    amount->SetDisplayFormat("#,##0.##");
    TDateField *d1 = t.AddField<TDateField>("D1");
    TStringField *row = t.AddField<TStringField>("ROW", 10); // an integer column shown as text
    QStringList changes;
    // The text arrives already formatted, so leaving it alone keeps "002" for the value 2. The
    // display flag separates showing from editing: without the test of it, the editor would offer
    // "Первый" in place of 1.
    num->OnGetText = [](TField *f, QString &text, bool display) {
        if (display && f->AsInteger() == 1)
            text = QStringLiteral("Первый");
    };
    amount->OnChange = [&](TField *f) { changes << f->AsString(); };
    t.Open();
    QCOMPARE(num->DisplayText(), QStringLiteral("Первый"));
    QCOMPARE(num->Text(), QStringLiteral("1")); // editing shows the raw value
    t.Next();
    QCOMPARE(num->DisplayText(), QStringLiteral("002"));
    QCOMPARE(amount->DisplayText(), QStringLiteral("200"));
    QCOMPARE(num->Alignment(), Qt::Alignment(Qt::AlignRight));
    // Alignment follows the field's class and not the column's type: ROW is an integer column, but
    // as a string field it is set to the left.
    QCOMPARE(row->Alignment(), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(row->DisplayWidth(), 10);
    QCOMPARE(row->AsString(), QStringLiteral("6"));
    t.Edit();
    amount->SetText(QStringLiteral("1 234,5"));
    // Typed numbers may have a space between thousands and a decimal comma.
    QCOMPARE(amount->AsFloat(), 1234.5);
    d1->SetText(QStringLiteral("05.03.2024"));
    QCOMPARE(d1->AsDateTime().date(), QDate(2024, 3, 5));
    QCOMPARE(d1->DisplayText(), QStringLiteral("05.03.2024"));
    // The day does not exist. The refused text leaves the earlier date in the field, which is what
    // Post stores below.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, d1->SetText(QStringLiteral("31.02.2024")));
    amount->SetText(QString()); // an empty text clears
    QVERIFY(amount->IsNull());
    t.Post();
    // OnChange ran once for the number and once for the clearing, which is logged as an empty
    // text.
    QCOMPARE(changes, QStringList({QStringLiteral("1234,5"), QString()}));
    QCOMPARE(m_fx.scalar("SELECT D1 FROM DETAIL WHERE DID = 102").toDate(), QDate(2024, 3, 5));
    QVERIFY(m_fx.scalar("SELECT AMOUNT FROM DETAIL WHERE DID = 102").isNull());
}

// Blank means empty or made of spaces and tabs, and gives null for numbers, integers and dates.
// Padding around a real value is dropped, and a zero remains a value.
void TestDataSet::blankTextIsNull_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored"); // null: the server holds NULL

    QTest::newRow("number, empty") << "AMOUNT" << "" << QVariant();
    QTest::newRow("number, spaces") << "AMOUNT" << "   " << QVariant();
    QTest::newRow("number, tab") << "AMOUNT" << "\t" << QVariant();
    QTest::newRow("number, spaces and tab") << "AMOUNT" << " \t " << QVariant();
    QTest::newRow("number, padded value") << "AMOUNT" << " 12,5\t" << QVariant(12.5);
    QTest::newRow("number, zero is not null") << "AMOUNT" << "0" << QVariant(0.0);
    QTest::newRow("integer, empty") << "ROW" << "" << QVariant();
    QTest::newRow("integer, spaces") << "ROW" << "  " << QVariant();
    QTest::newRow("integer, tab") << "ROW" << "\t" << QVariant();
    QTest::newRow("date, empty") << "D1" << "" << QVariant();
    QTest::newRow("date, spaces") << "D1" << "  " << QVariant();
    QTest::newRow("date, tab") << "D1" << "\t" << QVariant();
    QTest::newRow("date, padded value") << "D1" << " 01.02.2026 " << QVariant(QDate(2026, 2, 1));
}

// Enters the text once as a control would and once as code would, posts it and compares the stored
// column, since a null in the field alone would not prove a NULL on the server.
void TestDataSet::blankTextIsNull()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    m_fx.db->ExecSQLDirect("UPDATE DETAIL SET D1 = '2025-05-05' WHERE DID = 101");
    TTable t(QStringLiteral("Detail"));
    t.SetDatabase(m_fx.db.get());
    t.SetTableName("DETAIL");
    t.SetIndexFieldNames("DID");
    t.Open();
    QVERIFY(t.Locate("DID", 101));
    TField *f = t.FieldByName(field);
    // The field must hold a value at the start, which is why D1 was filled above. Otherwise a
    // blank text that did nothing would look like one that cleared the field.
    QVERIFY(!f->IsNull());
    // Typed into a cell (SetText) and assigned in code (SetAsString) alike.
    for (int pass = 0; pass < 2; ++pass) {
        t.Edit();
        if (pass == 0)
            f->SetText(text);
        else
            f->SetAsString(text);
        QCOMPARE(f->IsNull(), stored.isNull());
        t.Post();
        // The column name comes from the data row and may be ROW, which other statements here also
        // write in quotes.
        const QVariant v = m_fx.scalar(QStringLiteral("SELECT %1 FROM DETAIL WHERE DID = 101").arg(QuoteIdentifier(field)));
        QCOMPARE(v.isNull(), stored.isNull());
        if (!stored.isNull()) {
            if (stored.typeId() == QMetaType::QDate)
                QCOMPARE(v.toDate(), stored.toDate());
            else
                QCOMPARE(v.toDouble(), stored.toDouble());
        }
        // Restores the record for the second pass, so that SetAsString too begins with a filled
        // field. The table holds the posted values until Refresh reads these.
        m_fx.db->ExecSQLDirect("UPDATE DETAIL SET AMOUNT = 100.5, \"ROW\" = 5, D1 = '2025-05-05' WHERE DID = 101");
        t.Refresh();
        QVERIFY(t.Locate("DID", 101));
    }
}

// A lookup with a cache searches the whole lookup set, not just the records its filter shows.
// Detail 101 belongs to master 10, which the filter ID=20 hides, and still gets its name.
void TestDataSet::cachedLookupSeesFilteredRecords()
{
    auto master = masterTable();
    master->SetFilter("ID=20");
    master->SetFiltered(true);
    master->Open();
    TTable detail(QStringLiteral("Detail"));
    detail.SetDatabase(m_fx.db.get());
    detail.SetTableName("DETAIL");
    detail.SetIndexFieldNames("DID");
    detail.AddField<TIntegerField>("DID");
    detail.AddField<TIntegerField>("MASTER");
    TField *name = detail.AddLookupField<TStringField>("MasterName", "MASTER", master.get(), "ID", "NAME", 40);
    name->SetLookupCache(true);
    detail.Open();
    QCOMPARE(name->AsString(), QStringLiteral("Альфа")); // hidden by the lookup set's filter, still named
    // A record posted in the lookup set is named without a refresh.
    master->SetFiltered(false);
    master->Append();
    master->FieldByName("ID")->SetAsInteger(1);
    master->FieldByName("NAME")->SetAsString(QStringLiteral("Дельта"));
    master->Post();
    // The server replaces the placeholder key, so the real one is read from the table after Post.
    const int id = master->FieldByName("ID")->AsInteger();
    detail.Edit();
    detail.FieldByName("MASTER")->SetAsInteger(id);
    // The cache was filled before this record existed. The Post in the lookup set must therefore
    // reach the cache, as nothing is refreshed here.
    QCOMPARE(name->AsString(), QStringLiteral("Дельта"));
    detail.Cancel();
}

// A detail table points to a data source and a database it does not own. When one of them is
// destroyed first, the table has to clear its pointer, and losing the database also closes it.
void TestDataSet::destroyedPartnersAreForgotten()
{
    auto master = masterTable();
    auto source = std::make_unique<TDataSource>(master.get());
    // A connection of its own, so that it can be destroyed here while the fixture's database goes
    // on serving the other tests.
    auto db = std::make_unique<TDatabase>(QStringLiteral("Second"));
    db->Params() << QStringLiteral("SERVER NAME=") + m_fx.path();
    db->Open();
    TTable detail(QStringLiteral("Detail"));
    detail.SetDatabase(db.get());
    detail.SetTableName("DETAIL");
    detail.SetIndexFieldNames("MASTER;NUM");
    detail.SetMasterSource(source.get());
    detail.SetMasterFields("ID");
    master->Open();
    detail.Open();
    QCOMPARE(detail.RecordCount(), 2);
    source.reset();
    QVERIFY(detail.MasterSource() == nullptr);
    // Without its master source the table must still be able to read its records again.
    detail.Refresh();
    db.reset();
    QVERIFY(!detail.Active());
    QVERIFY(detail.Database() == nullptr);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, detail.Open());
}

// Supplies main(), which creates the application object and runs the slots. The moc file has to be
// included after it because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
