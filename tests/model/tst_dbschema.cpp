// The database creator and the schema it builds: tables, the version row, key triggers,
// constraints, cascades, the work table, and what a failed creation leaves behind.

#include "TestData.h"
#include "TestDatabase.h"

#include "model/DbSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Builds real Firebird databases from the schema scripts and checks them through SQL. Most tests
// share the database in m_db, which initTestCase creates, and leave rows behind in it, so they
// look at keys they have just been given or at tables that other tests do not fill. listObjects
// needs exact totals and opens a database of its own. The tests of the creator, at the end, pass
// their own script lists to TDbSchema and work on files in temporary folders, so they do not
// depend on m_db.
class TestDbSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs a slot ending in _data first and then calls the slot of the same name without
    // the ending once for each row it added.
    void everyTable_data();
    void everyTable();
    void workTableIsTemporary();
    void versionRow();
    void emptyDatabaseCanBeOpened();
    void relationCodes();
    void keysAssignedByTriggers_data();
    void keysAssignedByTriggers();
    void duplicateEntryRefused();
    void requiredFieldRefused_data();
    void requiredFieldRefused();
    void domainChecks_data();
    void domainChecks();
    void templateDeletionCascades();
    void entryDeletionRemovesFigures();
    void usedTemplateCannotBeDeleted();
    void floatingRowsNumbered();
    void workTableRowsBelongToTheirConnection();
    void listObjects();
    void listBankAccounts();

    void scriptsInNumberOrder();
    void failedScriptLeavesNoDatabase();
    void dictionariesRightUpgradeKeepsUsers();
    void longerStreetUpgradeKeepsAddresses();
    void existingFileIsNotTouched();
    void missingFolderRefused();

private:
    // Empty until initTestCase has run. workTableRowsBelongToTheirConnection reconnects it, so an
    // attachment taken from it in one test must not be kept for another.
    std::unique_ptr<TTestDatabase> m_db;
};

// When this fails Qt Test skips the test functions, so they can use m_db without checking it. The
// error text is kept in the object, which is why the object is stored first and asked afterwards.
void TestDbSchema::initTestCase()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
}

void TestDbSchema::cleanupTestCase()
{
    m_db.reset();
}

void TestDbSchema::everyTable_data()
{
    QTest::addColumn<QString>("table");
    // ROW and COLUMN stand here without the double quotes they have in the statements below: they
    // are passed as values to compare with the catalogue, not as identifiers.
    for (const char *t : {"REPORT", "ROW", "COLUMN", "CHAPTER", "PERIOD", "REPORTLIST", "REPBUFFER",
                          "REPCONDITION", "CONDREP", "REPCONDTYPE", "COMPANY", "UNIT", "ANALYSIS",
                          "FRANSHON", "ADDRESS", "BANKACCOUNT", "BANK", "CATEGORY", "OBJCAT", "MODULE",
                          "CONFIG", "R_VERSION", "REPDATA", "REPFLOATROWDATA"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

// RDB$RELATIONS is Firebird's own catalogue and holds one row for each table or view. It pads
// names with blanks, which SQL ignores when it compares, so the plain name matches.
void TestDbSchema::everyTable()
{
    QFETCH(QString, table);
    QVariant n;
    KV_DB(n = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                           {table}));
    QCOMPARE(n.toInt(), 1);
}

// Checks the declaration in the catalogue alone; workTableRowsBelongToTheirConnection shows what
// it means for the rows.
void TestDbSchema::workTableIsTemporary()
{
    QVariant type;
    KV_DB(type = m_db->Scalar(QStringLiteral(
              "SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'REPBUFFER'")));
    QCOMPARE(type.toInt(), 4); // global temporary, rows kept until the connection ends
}

// Reads the version through TDbSchema, as a program would, and then counts the rows of R_VERSION
// directly, because one returned record cannot show that the table holds no second row.
void TestDbSchema::versionRow()
{
    TDbVersion v;
    KV_DB(v = TDbSchema::ReadVersion(m_db->Attachment()));
    QCOMPARE(v.DbCode, QStringLiteral("vesk"));
    QCOMPARE(v.Version, QStringLiteral("1.1.15"));
    QCOMPARE(v.Counter, 0);
    // Has to come before the calls of first(), which require a list that is not empty; QVERIFY
    // leaves the test when it fails.
    QVERIFY(!v.Scripts.isEmpty());
    QCOMPARE(v.Scripts.first().first, 1);
    QCOMPARE(v.Scripts.first().second, QStringLiteral("001_schema.sql"));
    for (const auto &s : v.Scripts)
        QVERIFY2(s.first < TDbSchema::DemoFirstNumber, qPrintable(s.second)); // no demo asked
    QVariant rows;
    KV_DB(rows = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM R_VERSION")));
    QCOMPARE(rows.toInt(), 1);
}

void TestDbSchema::emptyDatabaseCanBeOpened()
{
    // What opening a database reads: the module's row "R" and a configuration row.
    QList<QVariantList> module;
    KV_DB(module = m_db->Rows(QStringLiteral("SELECT MODID, PERIOD FROM MODULE WHERE MODID = 'R'")));
    QCOMPARE(module.size(), 1);
    QVariant config;
    KV_DB(config = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG")));
    QCOMPARE(config.toInt(), 1);
}

void TestDbSchema::relationCodes()
{
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT CODE, NAME FROM REPCONDTYPE ORDER BY NAME, CODE")));
    QStringList got;
    // Code and sign are joined into one string, so code E with the name = becomes "E=". A sign
    // given to the wrong code then fails the comparison just as a missing row does.
    for (const QVariantList &r : rows)
        got << r.at(0).toString() + r.at(1).toString();
    // Both lists are sorted here by QString's own order. The order from the server depends on its
    // collation, which may place E and e differently.
    got.sort();
    QStringList expected{"E=", "e≠", "G≥", "g>", "L≤", "l<"};
    expected.sort();
    QCOMPARE(got, expected);
    // The codes differ only in case and must stay apart.
    QVariant name;
    // If case were ignored, this condition would match the row of 'E' as well, whose sign is = and
    // not ≠.
    KV_DB(name = m_db->Scalar(QStringLiteral("SELECT NAME FROM REPCONDTYPE WHERE CODE = 'e'")));
    QCOMPARE(name.toString(), QStringLiteral("≠"));
}

// Each row gives an INSERT that returns its key, and a statement to run once beforehand, or an
// empty string when the table needs no parent row.
void TestDbSchema::keysAssignedByTriggers_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("prepare");

    // Used in two ways: as the tested insert for REPORT and as the preparation for its child
    // tables. Their subselect MIN(REPID) yields NULL while REPORT is empty, so at least one
    // template has to be there first.
    const QString report = QStringLiteral(
        "INSERT INTO REPORT (REPID, NAME, DATE1) VALUES (1, 'Ключи', '2025-01-01') RETURNING REPID");
    QTest::newRow("REPORT") << report << QString();
    // ROW and COLUMN are keywords of the server, so as table names they have to be written in
    // double quotes and in capitals.
    QTest::newRow("ROW") << "INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, DATE1) VALUES "
                            "(1, (SELECT MIN(REPID) FROM REPORT), 10, 'r', '2025-01-01') RETURNING ROW_ID"
                         << report;
    QTest::newRow("COLUMN") << "INSERT INTO \"COLUMN\" (COLID, REPORT, COLNUM, DATE1) VALUES "
                               "(1, (SELECT MIN(REPID) FROM REPORT), 1, '2025-01-01') RETURNING COLID"
                            << report;
    QTest::newRow("CHAPTER") << "INSERT INTO CHAPTER (CHAPTERID, REPORT, CHAPTERNUM, NAME, DATE1) VALUES "
                                "(1, (SELECT MIN(REPID) FROM REPORT), 1, 'c', '2025-01-01') RETURNING CHAPTERID"
                             << report;
    QTest::newRow("REPCONDITION") << "INSERT INTO REPCONDITION (RCONDID, REPORT, DATE1) VALUES "
                                     "(1, (SELECT MIN(REPID) FROM REPORT), '2025-01-01') RETURNING RCONDID"
                                  << report;
    QTest::newRow("PERIOD") << "INSERT INTO PERIOD (PERID, NAME, NAME1, REPDATE1, REPDATE2) VALUES "
                               "(1, 'p', 'p', '2025-01-01', '2025-01-31') RETURNING PERID"
                            << QString();
    QTest::newRow("COMPANY") << "INSERT INTO COMPANY (COMPID, NAME) VALUES (1, 'Ромашка') RETURNING COMPID"
                             << QString();
    QTest::newRow("UNIT") << "INSERT INTO UNIT (UNITID, SHORTNAME, FULLNAME) VALUES (1, 'руб.', 'рубль') "
                             "RETURNING UNITID"
                          << QString();
    QTest::newRow("ADDRESS") << "INSERT INTO ADDRESS (ADDID, CITY) VALUES (1, 'Москва') RETURNING ADDID"
                             << QString();
    QTest::newRow("CATEGORY") << "INSERT INTO CATEGORY (CATID, NAME) VALUES (1, 'Группа') RETURNING CATID"
                              << QString();
}

void TestDbSchema::keysAssignedByTriggers()
{
    QFETCH(QString, insert);
    QFETCH(QString, prepare);
    if (!prepare.isEmpty())
        KV_DB(m_db->InsertKey(prepare));
    int first = 0;
    int second = 0;
    // Both inserts carry the placeholder 1; the server replaces it each time.
    KV_DB(first = m_db->InsertKey(insert));
    KV_DB(second = m_db->InsertKey(insert));
    QVERIFY(first > 0);
    // Nothing else inserts into the table between the two calls, so the keys must be neighbours,
    // for example 5 and 6. If the given 1 were kept, the second key could not be first + 1.
    QCOMPARE(second, first + 1);
}

// Files the same organisation, template and period twice, then changes the period alone. The
// refusal shows that the three together are unique, the last step that two of them may repeat.
void TestDbSchema::duplicateEntryRefused()
{
    TTestData data(*m_db);
    int branch = 0, period = 0;
    TTestTemplate t;
    KV_DB(branch = data.Company(QStringLiteral("Филиал дубль")));
    KV_DB(period = data.Month(2025, 3));
    KV_DB(t = data.Template(TTemplateDef{}));
    int first = 0;
    KV_DB(first = data.Entry(branch, t.RepId, period));
    // The expected text is the name of the constraint, so that a refusal for some other reason
    // does not pass for this one.
    KV_DB_REFUSED(data.Entry(branch, t.RepId, period), "UQ_REPORTLIST_ENTRY");
    // Another period for the same organisation and template is a separate entry.
    int other = 0;
    KV_DB(other = data.Entry(branch, t.RepId, data.Month(2025, 4)));
    QVERIFY(other != first);
}

// Each statement puts NULL into one required field and fills the others it names. The second
// column is that field as the server's message writes it, table and column each in double quotes,
// which is why the quotes are part of the text.
void TestDbSchema::requiredFieldRefused_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("field");

    QTest::newRow("template name") << "INSERT INTO REPORT (NAME, DATE1) VALUES (NULL, '2025-01-01')"
                                   << "\"REPORT\".\"NAME\"";
    QTest::newRow("template first day") << "INSERT INTO REPORT (NAME, DATE1) VALUES ('x', NULL)"
                                        << "\"REPORT\".\"DATE1\"";
    QTest::newRow("row name") << "INSERT INTO \"ROW\" (REPORT, ROWNUM, NAME, DATE1) VALUES "
                                 "((SELECT MIN(REPID) FROM REPORT), 1, NULL, '2025-01-01')"
                              << "\"ROW\".\"NAME\"";
    QTest::newRow("column number") << "INSERT INTO \"COLUMN\" (REPORT, COLNUM, DATE1) VALUES "
                                      "((SELECT MIN(REPID) FROM REPORT), NULL, '2025-01-01')"
                                   << "\"COLUMN\".\"COLNUM\"";
    QTest::newRow("chapter name") << "INSERT INTO CHAPTER (REPORT, CHAPTERNUM, NAME, DATE1) VALUES "
                                     "((SELECT MIN(REPID) FROM REPORT), 1, NULL, '2025-01-01')"
                                  << "\"CHAPTER\".\"NAME\"";
    QTest::newRow("period heading name")
        << "INSERT INTO PERIOD (NAME, NAME1, REPDATE1, REPDATE2) VALUES ('a', NULL, '2025-01-01', '2025-01-31')"
        << "\"PERIOD\".\"NAME1\"";
    // Period 1 and template 1 need not exist: the refusal expected here is the one for the NULL
    // organisation, not one for a broken reference. The condition and row numbers of the next case
    // are used the same way.
    QTest::newRow("entry organisation") << "INSERT INTO REPORTLIST (BRANCH, PERIOD, REPORT) VALUES (NULL, 1, 1)"
                                        << "\"REPORTLIST\".\"BRANCH\"";
    QTest::newRow("element factor") << "INSERT INTO CONDREP (REPCOND, SECONDROW, FACTOR) VALUES (1, 1, NULL)"
                                    << "\"CONDREP\".\"FACTOR\"";
}

void TestDbSchema::requiredFieldRefused()
{
    QFETCH(QString, insert);
    QFETCH(QString, field);
    TTestData data(*m_db);
    // Gives the subselects MIN(REPID) a template to find. Without one REPORT would be NULL too,
    // and the message could name that field in place of the expected one.
    KV_DB(data.Template(TTemplateDef{}));
    KV_DB_REFUSED(m_db->Exec(insert), field);
}

// Pairs a statement that must fail with the text its refusal must contain, mostly the name of a
// constraint. Numeric limits are tried from both sides: 0 and 26 for a column number, 0 and 10 for
// the length of a row code.
void TestDbSchema::domainChecks_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("constraint");

    const QString column = QStringLiteral("INSERT INTO \"COLUMN\" (REPORT, COLNUM, DATE1) VALUES "
                                          "((SELECT MIN(REPID) FROM REPORT), %1, '2025-01-01')");
    QTest::newRow("column 26") << column.arg(26) << "CK_COLUMN_COLNUM";
    QTest::newRow("column 0") << column.arg(0) << "CK_COLUMN_COLNUM";
    const QString size = QStringLiteral("INSERT INTO REPORT (NAME, ROWNUMSIZE, DATE1) VALUES ('x', %1, '2025-01-01')");
    QTest::newRow("row code length 10") << size.arg(10) << "CK_REPORT_ROWNUMSIZE";
    QTest::newRow("row code length 0") << size.arg(0) << "CK_REPORT_ROWNUMSIZE";
    QTest::newRow("flag 2") << "INSERT INTO REPORT (NAME, ONDAY, DATE1) VALUES ('x', '2', '2025-01-01')"
                            << "CK_REPORT_ONDAY";
    // The updates have no WHERE and so address every row of the table, also those left by other
    // tests. As they are refused, the shared data stays as it was.
    QTest::newRow("row summary Y") << "UPDATE \"ROW\" SET SUMMARY = 'Y'" << "CK_ROW_SUMMARY";
    QTest::newRow("carry-over mode 5") << "UPDATE \"COLUMN\" SET COPYMODE = '5'" << "CK_COLUMN_COPYMODE";
    // This value is held by a foreign key rather than by a check, hence the different prefix of
    // the expected name.
    QTest::newRow("unknown relation") << "UPDATE REPCONDITION SET CONDITION = 'X'" << "FK_REPCONDITION_CONDITION";
    // The length is limited by the type of the field, which has no constraint name, so a piece of
    // the server's own message is expected. The string has 81 characters.
    QTest::newRow("name too long") << "UPDATE PERIOD SET NAME = '" + QString(81, QLatin1Char('x')) + "'"
                                   << "string right truncation";
}

void TestDbSchema::domainChecks()
{
    QFETCH(QString, statement);
    QFETCH(QString, constraint);
    TTestData data(*m_db);
    TTestTemplate t;
    KV_DB(t = data.Template(TTemplateDef{}));
    // The condition, the template's rows and columns and the month below are there for the updates
    // to act on. An UPDATE that finds no row succeeds, and the check it is meant to break would
    // not be tried.
    KV_DB(data.Condition(t.RepId, t.RowIds.at(0), {}, QStringLiteral("E"), false, {{t.RowIds.at(1), {}, 1}}));
    KV_DB(data.Month(2025, 5));
    KV_DB_REFUSED(m_db->Exec(statement), constraint);
}

// Builds a template with rows, columns, a chapter and a condition of two elements, deletes only
// the REPORT row and expects the rest to be gone. No entry uses this template;
// usedTemplateCannotBeDeleted covers the other case.
void TestDbSchema::templateDeletionCascades()
{
    TTestData data(*m_db);
    TTemplateDef def;
    def.Code = QStringLiteral("DEL");
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = data.Template(def));
    KV_DB(data.Chapter(t.RepId, 1, QStringLiteral("Раздел")));
    int cond = 0;
    KV_DB(cond = data.Condition(t.RepId, t.RowIds.at(2), {}, QStringLiteral("E"), true,
                                {{t.RowIds.at(0), {}, 1}, {t.RowIds.at(1), {}, -1}}));
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPORT WHERE REPID = ?"), {t.RepId}));
    // RDB$DATABASE has exactly one row, so the five counts come back as one sum. Counts cannot be
    // negative, so a sum of 0 means that each is 0. Elements in CONDREP refer to the condition and
    // not to the template, so they are looked up by cond and show that the deletion passes through
    // two levels.
    const QString count = QStringLiteral("SELECT (SELECT COUNT(*) FROM \"ROW\" WHERE REPORT = ?) "
                                         "+ (SELECT COUNT(*) FROM \"COLUMN\" WHERE REPORT = ?) "
                                         "+ (SELECT COUNT(*) FROM CHAPTER WHERE REPORT = ?) "
                                         "+ (SELECT COUNT(*) FROM REPCONDITION WHERE REPORT = ?) "
                                         "+ (SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ?) FROM RDB$DATABASE");
    QVariant left;
    // The values follow the order of the question marks: the template four times, then the
    // condition, whose key had to be kept from before the deletion.
    KV_DB(left = m_db->Scalar(count, {t.RepId, t.RepId, t.RepId, t.RepId, cond}));
    QCOMPARE(left.toInt(), 0);
}

void TestDbSchema::entryDeletionRemovesFigures()
{
    TTestData data(*m_db);
    TTestTemplate t;
    int branch = 0, period = 0, dataId = 0;
    KV_DB(branch = data.Company(QStringLiteral("Филиал удаления")));
    KV_DB(period = data.Month(2025, 6));
    KV_DB(t = data.Template(TTemplateDef{}));
    KV_DB(dataId = data.FilledEntry(branch, t, period));
    QVariant n;
    KV_DB(n = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ?"), {dataId}));
    // Makes sure that there was something to remove; without it the 0 after the deletion would
    // also be reached by an entry that was never filled.
    QCOMPARE(n.toInt(), 3);
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPORTLIST WHERE DATAID = ?"), {dataId}));
    KV_DB(n = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ?"), {dataId}));
    QCOMPARE(n.toInt(), 0);
}

void TestDbSchema::usedTemplateCannotBeDeleted()
{
    // Filed reports keep their template, organisation and period.
    TTestData data(*m_db);
    TTestTemplate t;
    int branch = 0, period = 0;
    KV_DB(branch = data.Company(QStringLiteral("Филиал занятый")));
    KV_DB(period = data.Month(2025, 7));
    KV_DB(t = data.Template(TTemplateDef{}));
    KV_DB(data.Entry(branch, t.RepId, period));
    // One entry guards all three. A refused deletion leaves it in place, so the next statement
    // still meets it, and each refusal has to name the foreign key of its own table.
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("DELETE FROM REPORT WHERE REPID = ?"), {t.RepId}),
                  "FK_REPORTLIST_REPORT");
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("DELETE FROM PERIOD WHERE PERID = ?"), {period}),
                  "FK_REPORTLIST_PERIOD");
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("DELETE FROM COMPANY WHERE COMPID = ?"), {branch}),
                  "FK_REPORTLIST_BRANCH");
}

// Checks how a floating row gets its number: counted separately for each entry when none is given,
// and taken as it stands when one is.
void TestDbSchema::floatingRowsNumbered()
{
    TTestData data(*m_db);
    TTemplateDef def;
    def.Floating = true;
    // No fixed rows: the rows of such a template belong to the entries and are added by FloatRow.
    def.Rows = 0;
    def.Columns = 2;
    TTestTemplate t;
    int branch = 0, period = 0, a = 0, b = 0;
    KV_DB(branch = data.Company(QStringLiteral("Филиал строк")));
    KV_DB(period = data.Month(2025, 8));
    KV_DB(t = data.Template(def));
    KV_DB(a = data.Entry(branch, t.RepId, period));
    // The second entry differs in its month, because the same organisation, template and period
    // can be filed only once.
    KV_DB(b = data.Entry(branch, t.RepId, data.Month(2025, 9)));
    int n1 = 0, n2 = 0, n3 = 0, m1 = 0;
    KV_DB(n1 = data.FloatRow(a, QStringLiteral("Первая"), {1.5, 2}));
    KV_DB(n2 = data.FloatRow(a, QStringLiteral("Вторая"), {}));
    // Added between the second and the third row of entry a. It must get 1 while the next row of a
    // still gets 3, which a count over the whole table would not give: there the numbers would be
    // 3 and 4.
    KV_DB(m1 = data.FloatRow(b, QStringLiteral("Другой отчет"), {}));
    // The placeholder 0 is numbered like a missing number; an explicit number is kept.
    KV_DB(n3 = m_db->InsertKey(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME) "
                                              "VALUES (?, 0, 'Третья') RETURNING ROWNUM"),
                               {a}));
    QCOMPARE(n1, 1);
    QCOMPARE(n2, 2);
    QCOMPARE(n3, 3);
    QCOMPARE(m1, 1);
    int kept = 0;
    KV_DB(kept = m_db->InsertKey(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME) "
                                                "VALUES (?, 10, 'Десятая') RETURNING ROWNUM"),
                                 {a}));
    QCOMPARE(kept, 10);
    // Numbers given explicitly are not moved to a free place. A second row 10 in the same entry
    // breaks the primary key instead of quietly becoming row 11.
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("INSERT INTO REPFLOATROWDATA (DATAID, ROWNUM, NAME) "
                                            "VALUES (?, 10, 'Дубль')"),
                             {a}),
                  "PK_REPFLOATROWDATA");
}

void TestDbSchema::workTableRowsBelongToTheirConnection()
{
    // Both connections run this same statement, so the rows they write have identical keys. If the
    // table were shared between connections, the second insert would meet the first row.
    const QString insert = QStringLiteral(
        "INSERT INTO REPBUFFER (DATAID, \"ROW\", ROWNUM, SUMMARY, COL1) VALUES (-5, 1, 10, '0', 42)");
    KV_DB(m_db->Exec(insert));
    std::shared_ptr<fb::Attachment> other;
    KV_DB(other = m_db->Connect());
    {
        // The block ends the statements and the transaction of the second connection before the
        // first one is asked again. The connection itself stays open until the end of the test.
        fb::Transaction tr(other);
        fb::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = -5"));
        st.execute();
        QVERIFY(st.fetch());
        QCOMPARE(st.value(0).toInt(), 0);
        // The same key in another connection does not collide.
        fb::Statement ins(tr, insert);
        KV_DB(ins.execute());
        tr.commit();
    }
    QVariant mine;
    // The second connection has committed its row by now, and this one must still find its own.
    KV_DB(mine = m_db->Scalar(QStringLiteral("SELECT COL1 FROM REPBUFFER WHERE DATAID = -5")));
    QCOMPARE(mine.toDouble(), 42.0);
    // The rows survive the commit and vanish with the connection.
    KV_DB(m_db->Reconnect());
    // Counts without a condition, so that a row from either connection would show. The second
    // connection is still open here and its committed row must stay invisible.
    KV_DB(mine = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPBUFFER")));
    QCOMPARE(mine.toInt(), 0);
}

void TestDbSchema::listObjects()
{
    // A separate database, because the list is compared by its exact size and the shared one holds
    // the companies of other tests.
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData data(db);
    int owner = 0, a = 0, b = 0, group = 0, sub = 0;
    KV_DB(owner = data.Owner(QStringLiteral("Холдинг")));
    KV_DB(a = data.Company(QStringLiteral("Альфа"), owner));
    // The empty last argument leaves this company without a legal form, so its name is listed
    // without the brackets that the other two have.
    KV_DB(b = data.Company(QStringLiteral("Бета"), owner, QString()));
    KV_DB(group = db.InsertKey(QStringLiteral("INSERT INTO CATEGORY (NAME) VALUES ('Группа') RETURNING CATID")));
    KV_DB(sub = db.InsertKey(QStringLiteral("INSERT INTO CATEGORY (NAME, HIGHER) VALUES ('Подгруппа', ?) "
                                            "RETURNING CATID"),
                             {group}));
    // The company is placed in the subgroup only. The query by the upper group further down can
    // find it just by following HIGHER from the group to its subgroups.
    KV_DB(db.Exec(QStringLiteral("INSERT INTO OBJCAT (CATEGORY, OBJECT) VALUES (?, ?)"), {sub, b}));

    QList<QVariantList> all;
    // The NULL in the last place means no restriction by group, so the owner is listed along with
    // its two companies. The collation sorts by the Russian alphabet, which makes the order of the
    // three rows certain: Альфа, Бета, Холдинг.
    KV_DB(all = db.Rows(QStringLiteral("SELECT OBJID, NAME FROM ListObjects(?, ?, ?, ?) "
                                       "ORDER BY Name COLLATE PXW_CYRL"),
                        {"1", "0", "0", QVariant()}));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).at(0).toInt(), a);
    QCOMPARE(all.at(0).at(1).toString(), QStringLiteral("Альфа (ООО)"));
    QCOMPARE(all.at(1).at(1).toString(), QStringLiteral("Бета"));
    QCOMPARE(all.at(2).at(1).toString(), QStringLiteral("Холдинг (АО)"));

    QList<QVariantList> grouped;
    KV_DB(grouped = db.Rows(QStringLiteral("SELECT OBJID FROM ListObjects('1', '0', '0', ?)"), {group}));
    QCOMPARE(grouped.size(), 1);
    QCOMPARE(grouped.at(0).at(0).toInt(), b);

    QList<QVariantList> none;
    // With the second flag set in place of the first, none of the three objects may be returned.
    KV_DB(none = db.Rows(QStringLiteral("SELECT OBJID FROM ListObjects('0', '1', '0', NULL)")));
    QCOMPARE(none.size(), 0);
}

// Gives one owner three accounts with different dates and asks for the list on two days. The query
// is limited to this owner, so accounts from elsewhere in the shared database cannot change the
// counts.
void TestDbSchema::listBankAccounts()
{
    TTestData data(*m_db);
    int owner = 0, bank = 0;
    KV_DB(owner = data.Company(QStringLiteral("Владелец счетов")));
    KV_DB(bank = m_db->InsertKey(QStringLiteral("INSERT INTO BANK (COMPID, FORM, NAME, BIK) "
                                                "VALUES (1, 'ПАО', 'Сбербанк', 44525225) RETURNING COMPID")));
    const QString account = QStringLiteral("INSERT INTO BANKACCOUNT (OBJECT, BANKACCOUNT, BANK, MAIN, OPENDATE, "
                                           "CLOSEDATE) VALUES (?, ?, ?, ?, ?, ?) RETURNING BANKACCID");
    int open = 0, main = 0;
    KV_DB(open = m_db->InsertKey(account, {owner, "40702810000000000002", bank, "0", QDate(2020, 1, 1), QVariant()}));
    // Added after the other open account but expected before it in the list, so the order has to
    // come from the main flag and not from the order of insertion.
    KV_DB(main = m_db->InsertKey(account, {owner, "40702810000000000001", bank, "1", QDate(2021, 1, 1), QVariant()}));
    KV_DB(m_db->InsertKey(account, {owner, "40702810000000000003", bank, "0", QDate(2019, 1, 1), QDate(2022, 12, 31)}));
    QList<QVariantList> rows;
    // On 2026-01-01 the third account, closed on 2022-12-31, drops out and the two open ones
    // remain. On 2020-06-01, asked below, the main account is not yet open, as it starts on
    // 2021-01-01, while the third still is. Both days give two rows, but not the same two.
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT * FROM ListBankAccs(?, ?)"), {owner, QDate(2026, 1, 1)}));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(0).toInt(), main);
    QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("40702810000000000001 в ПАО Сбербанк, БИК 44525225"));
    QCOMPARE(rows.at(1).at(0).toInt(), open);
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT * FROM ListBankAccs(?, ?)"), {owner, QDate(2020, 6, 1)}));
    QCOMPARE(rows.size(), 2); // the second and the closed one
}

// --- the creator itself

namespace {

// Needs KV_SOURCE_DIR to hold the root of the source tree. When it is not set the path becomes
// "/db", and the tests built on these scripts cannot work.
QList<TSchemaScript> checkoutScripts()
{
    return TDbSchema::FolderScripts(qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/db"));
}

} // namespace

void TestDbSchema::scriptsInNumberOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Written out of order on purpose. readme.sql has no number and 01_short.sql has one of two
    // digits, and both must be left out of the list.
    for (const char *name : {"010_b.sql", "002_a.sql", "900_demo.sql", "readme.sql", "01_short.sql"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is closed by its destructor at the end of each pass, so the text is on disk
        // before the folder is read.
        f.write("SELECT 1 FROM RDB$DATABASE;");
    }
    const QList<TSchemaScript> scripts = TDbSchema::FolderScripts(dir.path());
    QStringList names;
    for (const TSchemaScript &s : scripts)
        names << s.FileName;
    // The extra parentheses keep the commas inside the braces from being taken as further
    // arguments of the macro.
    QCOMPARE(names, (QStringList{"002_a.sql", "010_b.sql", "900_demo.sql"}));
    const TDbSchema schema(scripts);
    // 900_demo.sql is counted only when demo data is asked for: two scripts without it, three with
    // it.
    QCOMPARE(schema.ScriptsFor(false).size(), 2);
    QCOMPARE(schema.ScriptsFor(true).size(), 3);

    // A second file numbered 002. Two scripts of one number have no order between them, so the
    // whole folder is refused rather than one of them being picked.
    QFile twin(dir.filePath(QStringLiteral("002_twin.sql")));
    QVERIFY(twin.open(QIODevice::WriteOnly));
    twin.close();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDbSchema::FolderScripts(dir.path()));

    // The compiled-in scripts are those of the checkout.
    QStringList builtIn, checkout;
    // The names are compared in their order, so a script added to the folder but not compiled in
    // fails here, and so does one compiled in under an old name.
    for (const TSchemaScript &s : TDbSchema::BuiltInScripts())
        builtIn << s.FileName;
    for (const TSchemaScript &s : checkoutScripts())
        checkout << s.FileName;
    QCOMPARE(builtIn, checkout);
}

void TestDbSchema::failedScriptLeavesNoDatabase()
{
    QList<TSchemaScript> scripts = checkoutScripts();
    // The number 899 places the script after the real ones and still below the demo scripts, so it
    // runs although no demo data is asked for. It commits a table before it fails: a rollback
    // could not undo that, so the creator has to remove the file itself.
    scripts.append(TSchemaScript{
        899, QStringLiteral("899_bad.sql"),
        QStringLiteral("CREATE TABLE HALF_MADE (A INTEGER);\nCOMMIT;\n\nINSERT INTO NO_SUCH_TABLE VALUES (1);\n")});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fb::ConnectParams p;
    p.database = dir.filePath(QStringLiteral("bad.fdb"));
    p.user = QStringLiteral("SYSDBA");
    try {
        TDbSchema(scripts).Create(p, false);
        QFAIL("a failing script was accepted");
    } catch (const EDBEngineError &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("899_bad.sql, строка 4: ")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(e.Message()));
    }
    QVERIFY(!QFile::exists(p.database));
}

void TestDbSchema::dictionariesRightUpgradeKeepsUsers()
{
    // A database of the structure before the dictionaries right, with users, rights and
    // figures, gets the new structure file and every definition file again.
    QList<TSchemaScript> before, added, definitions;
    // Splits the scripts by number: below 30 the old structure, 30 the step under test, from 500
    // up to the demo scripts the definitions. Numbers 31 to 499 go into none of the lists and are
    // applied from the folder further down.
    for (const TSchemaScript &s : checkoutScripts()) {
        if (s.Number < 30)
            before << s;
        else if (s.Number == 30)
            added << s;
        else if (s.Number >= 500 && s.Number < TDbSchema::DemoFirstNumber)
            definitions << s;
    }
    // added.first() is used below and needs an element; a second script with this number would be
    // left out unnoticed.
    QCOMPARE(added.size(), 1);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fb::ConnectParams p;
    p.database = dir.filePath(QStringLiteral("old.fdb"));
    p.user = QStringLiteral("SYSDBA");
    std::shared_ptr<fb::Attachment> att;
    KV_DB(att = TDbSchema(before).Create(p, false));
    // Runs one statement in a transaction of its own and commits it, so the next step finds the
    // data settled. Rows are copied out before the statement is closed; for anything but a SELECT
    // the list stays empty.
    const auto exec = [&](const QString &sql) {
        fb::Transaction tr(att);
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
    KV_DB(exec(QStringLiteral("INSERT INTO COMPANY (COMPID, NAME) VALUES (7, 'Головная')")));
    KV_DB(exec(QStringLiteral("INSERT INTO PERIOD (PERID, NAME, NAME1, REPDATE1, REPDATE2) "
                              "VALUES (1, 'Январь', 'январь', DATE '2026-01-01', DATE '2026-01-31')")));
    KV_DB(exec(QStringLiteral("INSERT INTO REPORT (REPID, NAME, DATE1) VALUES (1, 'Форма', DATE '2025-01-01')")));
    // The keys are selected from the tables and not written as numbers, since the server may
    // replace the key given in an insert. Each of the three tables holds one row, so their product
    // is a single entry. The right below takes its organisation in the same way.
    KV_DB(exec(QStringLiteral("INSERT INTO REPORTLIST (DATAID, BRANCH, PERIOD, REPORT, STATUS) SELECT 1, C.COMPID, P.PERID, R.REPID, '1' FROM COMPANY C, PERIOD P, REPORT R")));
    KV_DB(exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP) VALUES ('KV_SETUP', '1')")));
    KV_DB(exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP) VALUES ('KV_CLERK', '0')")));
    KV_DB(exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) SELECT 'KV_CLERK', COMPID, '1', 2 FROM COMPANY")));
    QList<QVariantList> reports;
    // Taken before the upgrade, to be compared with the same query after it.
    KV_DB(reports = exec(QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST")));
    KV_DB(TDbSchema().Apply(att, added.first()));
    // The later structure files too, as an upgrade applies them: the definitions use them.
    for (const TSchemaScript &s : checkoutScripts())
        if (s.Number > 30 && s.Number < 500)
            KV_DB(TDbSchema().Apply(att, s));
    // The definitions come last, when the whole structure they refer to is in place.
    for (const TSchemaScript &s : definitions)
        KV_DB(TDbSchema().Apply(att, s));

    QList<QVariantList> users;
    KV_DB(users = exec(QStringLiteral("SELECT USERNAME, SETUP, DICT FROM R_USERS ORDER BY USERNAME")));
    // DICT is '0' for both: the upgrade gives the new right to nobody, not even to the user whose
    // SETUP is '1'.
    QCOMPARE(users, (QList<QVariantList>{{QStringLiteral("KV_CLERK"), QStringLiteral("0"), QStringLiteral("0")},
                                         {QStringLiteral("KV_SETUP"), QStringLiteral("1"), QStringLiteral("0")}}));
    QList<QVariantList> rights;
    KV_DB(rights = exec(QStringLiteral("SELECT R.USERNAME, C.NAME, R.SUBTREE, R.RIGHTLEVEL FROM R_RIGHTS R "
                                       "JOIN COMPANY C ON C.COMPID = R.BRANCH")));
    QCOMPARE(rights, (QList<QVariantList>{{QStringLiteral("KV_CLERK"), QStringLiteral("Головная"), QStringLiteral("1"), 2}}));
    QList<QVariantList> after;
    KV_DB(after = exec(QStringLiteral("SELECT DATAID, STATUS FROM REPORTLIST")));
    QCOMPARE(after, reports);
    // The new field must refuse anything but its allowed values. The table has two users, so the
    // update does have rows to try.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, exec(QStringLiteral("UPDATE R_USERS SET DICT = 'x'")));
    QList<QVariantList> scripts;
    // Applying a script has to leave its number in R_SCRIPT, and exactly once.
    KV_DB(scripts = exec(QStringLiteral("SELECT COUNT(*) FROM R_SCRIPT WHERE FILENUM = 30")));
    QCOMPARE(scripts.value(0).value(0).toInt(), 1);
    // Closes the database before dir deletes its folder at the end of the test.
    att->detach();
}

void TestDbSchema::longerStreetUpgradeKeepsAddresses()
{
    // A database of the structure before the longer street keeps its addresses and then takes
    // a street of 60 characters.
    QList<TSchemaScript> before;
    TSchemaScript added;
    // Scripts above 31 are passed over here and applied after the upgrade step, together with the
    // definitions.
    for (const TSchemaScript &s : checkoutScripts()) {
        if (s.Number < 31)
            before << s;
        else if (s.Number == 31)
            added = s;
    }
    // Stops the test if the folder has no script 31, as added would then hold no script to apply.
    QCOMPARE(added.Number, 31);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    fb::ConnectParams p;
    p.database = dir.filePath(QStringLiteral("street.fdb"));
    p.user = QStringLiteral("SYSDBA");
    std::shared_ptr<fb::Attachment> att;
    KV_DB(att = TDbSchema(before).Create(p, false));
    // Like the helper in the test before, but with parameters, set from index 0 in the order of
    // the question marks.
    const auto exec = [&](const QString &sql, const QVariantList &params = {}) {
        fb::Transaction tr(att);
        fb::Statement st(tr, sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params.at(i));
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
    const QString longStreet = QStringLiteral("улица Героев Великой Отечественной войны, стр. 1");
    // Guards the sample itself: it must be too long for the old field of 25 characters and still
    // fit the new one of 60. It has 48.
    QVERIFY(longStreet.size() > 25 && longStreet.size() <= 60);
    KV_DB(exec(QStringLiteral("INSERT INTO ADDRESS (ADDID, CITY, STREET, HOUSE) VALUES (1, 'Пермь', 'ул. Ленина', 5)")));
    // Shows that the old limit is in force. Without this refusal the same update succeeding after
    // the upgrade would prove nothing.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, exec(QStringLiteral("UPDATE ADDRESS SET STREET = ?"), {longStreet}));
    QList<QVariantList> old;
    // Read after the refused update, so this is also the untouched row as it was inserted, with
    // the key the server gave it.
    KV_DB(old = exec(QStringLiteral("SELECT ADDID, CITY, STREET, HOUSE FROM ADDRESS")));
    KV_DB(TDbSchema().Apply(att, added));
    // Structure scripts first, the definitions in a second pass, each in the order of their
    // numbers, which FolderScripts provides.
    for (const TSchemaScript &s : checkoutScripts())
        if (s.Number > 31 && s.Number < 500)
            KV_DB(TDbSchema().Apply(att, s));
    for (const TSchemaScript &s : checkoutScripts())
        if (s.Number >= 500 && s.Number < TDbSchema::DemoFirstNumber)
            KV_DB(TDbSchema().Apply(att, s));
    QList<QVariantList> kept;
    KV_DB(kept = exec(QStringLiteral("SELECT ADDID, CITY, STREET, HOUSE FROM ADDRESS")));
    QCOMPARE(kept, old);
    // The same statement that was refused before the upgrade; the street is then read back to see
    // that it was stored whole.
    KV_DB(exec(QStringLiteral("UPDATE ADDRESS SET STREET = ?"), {longStreet}));
    QList<QVariantList> changed;
    KV_DB(changed = exec(QStringLiteral("SELECT STREET FROM ADDRESS")));
    QCOMPARE(changed.value(0).value(0).toString(), longStreet);
    att->detach();
}

void TestDbSchema::existingFileIsNotTouched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("keep.fdb"));
    {
        // The inner block closes the file, so that its contents are written before Create meets
        // it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    fb::ConnectParams p;
    p.database = path;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TDbSchema(checkoutScripts()).Create(p, false));
    // A failed creation removes its database file, as failedScriptLeavesNoDatabase expects.
    // Reading the old bytes back shows that this clean-up does not reach a file that was there
    // before.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
}

void TestDbSchema::missingFolderRefused()
{
    fb::ConnectParams p;
    // Neither the folder nor the one above it exists, so creating the file could not succeed
    // without making folders first.
    p.database = QStringLiteral("/nonexistent-kv-folder/sub/x.fdb");
    try {
        TDbSchema(checkoutScripts()).Create(p, false);
        QFAIL("a database in a missing folder was accepted");
    } catch (const EDatabaseError &e) {
        // The message has to name the missing folder, so that the user can see which part of the
        // path is wrong.
        QVERIFY2(e.Message().contains(QStringLiteral("/nonexistent-kv-folder/sub")), qPrintable(e.Message()));
    }
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The class is
// declared in a .cpp file, so the output of moc has to be included after it.
QTEST_GUILESS_MAIN(TestDbSchema)
#include "tst_dbschema.moc"
