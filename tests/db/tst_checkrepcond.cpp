// CheckRepCond, SAVEREPCOND and the state of entries when conditions change.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

// Checks how stored conditions are evaluated, how elements are added to them and how changing them
// affects entries already checked. The tests build templates and conditions through TTestData,
// fill entries for the month made by init(), and read the failed cells that CHECKREPCOND returns
// or the CONDREP rows that SAVEREPCOND stores. CHECKREPCOND also sets the entry's state: "E" when
// a cell fails, "1" when none does. Conditions are created before the entries they are tested on,
// because a change to a condition moves a checked entry to "C".
class TestCheckRepCond : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void relations_data();
    void relations();
    void failedCellsOfOneConditionComeTogether();
    void formulaTexts_data();
    void formulaTexts();
    void disabledAndInvalidConditionsAreNotChecked();
    void conditionChangesMarkCheckedEntries_data();
    void conditionChangesMarkCheckedEntries();

    void saveRepCondRowRange();
    void saveRepCondColumnRangeCanBeEditedAgain();
    void saveRepCondCells();
    void saveRepCondRefusesOnlyItself();
    void saveRepCondOverEveryCell_data();
    void saveRepCondOverEveryCell();

private:
    // Replaced for each data row, so conditions and states left by one row cannot reach the next.
    std::unique_ptr<TTestDatabase> m_db;
    // Organisation that owns the entries; the test of the states adds further organisations of its
    // own.
    int m_branch = 0;
    // September 2025, shared by the entries of a test. One test relies on it lying before a
    // condition dated 1 October.
    int m_period = 0;
};

// Leaves templates to the tests, since their rows, columns and codes differ from test to test; the
// organisation and the month are the common part.
void TestCheckRepCond::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_branch = d.Company(QStringLiteral("Филиал")));
    KV_DB(m_period = d.Month(2025, 9));
}

// Drops the database even when the row has failed, before init() creates another.
void TestCheckRepCond::cleanup()
{
    m_db.reset();
}

// The case of the letter matters: "E" is = and "e" is ≠, "G" is ≥ and "g" is >, "L" is ≤ and "l"
// is <. The cells lie on both sides of the tolerance: a difference of 0.004 still counts as equal,
// 0.006 no longer does.
void TestCheckRepCond::relations_data()
{
    // Condition [030] <relation> [010] + [020]; 010 + 020 = 10.
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<bool>("fails");
    QTest::newRow("= equal") << "E" << QVariant(10.0) << false;
    QTest::newRow("= within tolerance above") << "E" << QVariant(10.004) << false;
    QTest::newRow("= within tolerance below") << "E" << QVariant(9.996) << false;
    QTest::newRow("= beyond tolerance") << "E" << QVariant(10.006) << true;
    // An empty cell takes part as 0, so this is 0 = 10 and fails; the cell is not left out of the
    // check.
    QTest::newRow("= empty cell is 0") << "E" << QVariant() << true;
    // The tolerance works against this relation: 10.003 counts as equal to 10, so ≠ fails.
    QTest::newRow("≠ equal fails") << "e" << QVariant(10.003) << true;
    QTest::newRow("≠ different") << "e" << QVariant(10.01) << false;
    QTest::newRow("≥ greater") << "G" << QVariant(11.0) << false;
    // 9.996 is below 10 but within the tolerance, so ≥ holds; 9.99 in the next row differs by 0.01
    // and fails.
    QTest::newRow("≥ equal within tolerance") << "G" << QVariant(9.996) << false;
    QTest::newRow("≥ smaller") << "G" << QVariant(9.99) << true;
    QTest::newRow("> greater") << "g" << QVariant(10.01) << false;
    // 10.004 is greater than 10, yet only within the tolerance, so the strict relation fails. The
    // last row shows the same for < with 9.996.
    QTest::newRow("> equal within tolerance fails") << "g" << QVariant(10.004) << true;
    QTest::newRow("≤ smaller") << "L" << QVariant(9.0) << false;
    QTest::newRow("≤ equal within tolerance") << "L" << QVariant(10.004) << false;
    QTest::newRow("≤ greater") << "L" << QVariant(10.01) << true;
    QTest::newRow("< smaller") << "l" << QVariant(9.99) << false;
    QTest::newRow("< equal within tolerance fails") << "l" << QVariant(9.996) << true;
}

// Keeps the right side at 4 + 6 = 10 and varies just the relation and the cell in row 030. Besides
// the number of failed cells it checks both reported sums and the state that the check leaves.
void TestCheckRepCond::relations()
{
    QFETCH(QString, relation);
    QFETCH(QVariant, cell);
    QFETCH(bool, fails);
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), relation, false,
                      {{t.RowIds[0], QVariant(), 1}, {t.RowIds[1], QVariant(), 1}}));
    int dataId = 0;
    // Starting from "N" makes either outcome visible as a change of state.
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period, QStringLiteral("N")));
    KV_DB(d.Figures(dataId, t.RowIds[0], {4}));
    KV_DB(d.Figures(dataId, t.RowIds[1], {6}));
    KV_DB(d.Figures(dataId, t.RowIds[2], {cell}));
    QList<QVariantList> rows;
    // The procedure is read like a table but also updates the entry, so its rows are fetched
    // before the state is looked at.
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT SUM1, SUM2 FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(rows.size(), fails ? 1 : 0);
    if (fails) {
        // SUM1 is the checked cell and SUM2 the total of the elements; an empty cell is reported
        // as 0, not as null.
        QCOMPARE(rows[0][0].toDouble(), cell.isValid() ? cell.toDouble() : 0.0);
        QCOMPARE(rows[0][1].toDouble(), 10.0);
    }
    QCOMPARE(proc::Status(*m_db, dataId), fails ? QStringLiteral("E") : QStringLiteral("1"));
}

void TestCheckRepCond::failedCellsOfOneConditionComeTogether()
{
    // Two row conditions over three columns, both failing in columns 1 and 3; their rows come
    // grouped by condition with the condition's text and recommendations, cells in column
    // order, ROW and COLUMN as keys of the template (as the error list joins them).
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    def.Columns = 3;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    int c1 = 0, c2 = 0;
    // The condition on row 040 is created first and its failures are expected first, ahead of
    // those on row 030, so sorting by row number would not satisfy the checks below.
    KV_DB(c2 = d.Condition(t.RepId, r[3], QVariant(), QStringLiteral("E"), false,
                           {{r[0], QVariant(), 1}, {r[1], QVariant(), 1}, {r[2], QVariant(), -1}},
                           QStringLiteral("Проверьте итог")));
    KV_DB(c1 = d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("G"), false, {{r[0], QVariant(), 1}}));
    Q_UNUSED(c1);
    Q_UNUSED(c2);
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    // In column 1 the first condition compares 0 with 5 + 1 - 1 = 5 and the second asks for 1 ≥ 5,
    // so both fail; column 3 holds the same figures. In column 2 every figure is 1, and both 1 = 1
    // + 1 - 1 and 1 ≥ 1 hold.
    KV_DB(d.Figures(dataId, r[0], {5, 1, 5}));
    KV_DB(d.Figures(dataId, r[1], {1, 1, 1}));
    KV_DB(d.Figures(dataId, r[2], {1, 1, 1}));
    KV_DB(d.Figures(dataId, r[3], {0, 1, 0}));
    QList<QVariantList> rows;
    // The query has no ORDER BY: the order checked below is the one in which the rows come from
    // the procedure through the join.
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT A.FORMULA, A.DESCRIPT, R.ROWNUM, C.COLNUM, A.SUM1, A.SUM2 "
        "FROM CHECKREPCOND(?) A, \"ROW\" R, \"COLUMN\" C "
        "WHERE R.ROW_ID = A.\"ROW\" AND C.COLID = A.\"COLUMN\""), {dataId}));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0][0].toString(), QStringLiteral("[040] = [010] + [020] - [030]"));
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Проверьте итог"));
    QCOMPARE(rows[0][2].toInt(), 40);
    QCOMPARE(rows[0][3].toInt(), 1);
    QCOMPARE(rows[0][4].toDouble(), 0.0);
    QCOMPARE(rows[0][5].toDouble(), 5.0);
    QCOMPARE(rows[1][0].toString(), rows[0][0].toString());
    QCOMPARE(rows[1][3].toInt(), 3);
    QCOMPARE(rows[2][0].toString(), QStringLiteral("[030] ≥ [010]"));
    // This condition was created without recommendations; null and an empty text are both
    // accepted.
    QVERIFY(rows[2][1].isNull() || rows[2][1].toString().isEmpty());
    QCOMPARE(rows[2][3].toInt(), 1);
    QCOMPARE(rows[3][0].toString(), rows[2][0].toString());
    QCOMPARE(rows[3][3].toInt(), 3);
}

void TestCheckRepCond::formulaTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // Factor 1 is not written, -2 becomes a minus and "2*", and 0.5 is shown as it is. Column 1
    // occurs twice and stays two terms instead of being summed up to 1.5.
    QTest::newRow("column with factors") << "column" << "[гр.3] = [гр.1] - 2*[гр.2] + 0.5*[гр.1]";
    // An element from another template is preceded by that template's code, while the checked cell
    // on the left goes without one.
    QTest::newRow("cell of another template") << "cell" << "[010, гр.2] < [Ф2: 020, гр.1]";
    // A condition without elements compares its cells with 0.
    QTest::newRow("no elements") << "empty" << "[020] ≠ 0";
    // Rows with a form's line code show it beside their number, as the printed form does.
    QTest::newRow("line codes beside the numbers") << "codes" << "[010 (1600)] = [020 (1700)]";
    QTest::newRow("line codes of a cell of another template") << "cell codes"
                                                              << "[010 (1600), гр.2] < [Ф2: 020 (2110), гр.1]";
}

// Builds the condition named by "kind", gives the entry figures that break it, because the text
// comes only with a failed cell, and compares the text returned.
void TestCheckRepCond::formulaTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 3;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    TTemplateDef s2;
    s2.Code = QStringLiteral("Ф2");
    TTestTemplate t2;
    KV_DB(t2 = d.Template(s2));
    const auto &r = t.RowIds;
    const auto &c = t.ColIds;
    // Row 0 in the elements of a column condition stands for the row being checked.
    if (kind == QLatin1String("column"))
        KV_DB(d.Condition(t.RepId, QVariant(), c[2], QStringLiteral("E"), false,
                          {{0, c[0], 1}, {0, c[1], -2}, {0, c[0], 0.5}}));
    else if (kind == QLatin1String("cell") || kind == QLatin1String("cell codes"))
        KV_DB(d.Condition(t.RepId, r[0], c[1], QStringLiteral("l"), false, {{t2.RowIds[1], t2.ColIds[0], 1}}));
    else if (kind == QLatin1String("codes"))
        KV_DB(d.Condition(t.RepId, r[0], QVariant(), QStringLiteral("E"), false, {{r[1], QVariant(), 1}}));
    else
        KV_DB(d.Condition(t.RepId, r[1], QVariant(), QStringLiteral("e"), false, {}));
    // Matches both "codes" and "cell codes". The line codes are set after the condition is stored,
    // so a text fixed at the time of saving would lack them.
    if (kind.endsWith(QLatin1String("codes"))) {
        KV_DB(m_db->Exec(QStringLiteral("UPDATE \"ROW\" SET ROWCODE = '1600' WHERE ROW_ID = ?"), {r[0]}));
        KV_DB(m_db->Exec(QStringLiteral("UPDATE \"ROW\" SET ROWCODE = '1700' WHERE ROW_ID = ?"), {r[1]}));
        KV_DB(m_db->Exec(QStringLiteral("UPDATE \"ROW\" SET ROWCODE = '2110' WHERE ROW_ID = ?"), {t2.RowIds[1]}));
    }
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    // The other kinds fail as well: the cell condition becomes 0 < 0, since the template Ф2 has no
    // entry, and the one without elements becomes 0 ≠ 0 on the empty row 020.
    KV_DB(d.Figures(dataId, r[0], {0, 0, 1})); // makes the column condition fail
    if (kind == QLatin1String("codes"))
        KV_DB(d.Figures(dataId, r[1], {5}));
    QVariant formula;
    // A condition may fail in several cells with the same text, so the first row is enough.
    KV_DB(formula = m_db->Scalar(QStringLiteral("SELECT FIRST 1 FORMULA FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(formula.toString(), expected);
}

// Both conditions demand [030] = [010], which the filled entry breaks with 21 against 1. An empty
// result therefore means that neither of them was applied.
void TestCheckRepCond::disabledAndInvalidConditionsAreNotChecked()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int disabled = 0;
    KV_DB(disabled = d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), false,
                                 {{t.RowIds[0], QVariant(), 1}}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = ?"), {disabled}));
    // Dated 1 October 2025, this condition does not apply to the September entry, although it is
    // enabled.
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), false,
                      {{t.RowIds[0], QVariant(), 1}}, QString(), QDate(2025, 10, 1)));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT * FROM CHECKREPCOND(?)"), {dataId}));
    QCOMPARE(rows.size(), 0);
    // With no condition left to apply, the entry counts as passed and not as unchecked.
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("1"));
}

// Conditions and their elements lie in two tables, REPCONDITION and CONDREP, so inserting,
// updating and deleting are tried on each of them.
void TestCheckRepCond::conditionChangesMarkCheckedEntries_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("condition inserted") << "insert condition";
    QTest::newRow("condition updated") << "update condition";
    QTest::newRow("condition deleted") << "delete condition";
    QTest::newRow("element inserted") << "insert element";
    QTest::newRow("element updated") << "update element";
    QTest::newRow("element deleted") << "delete element";
}

// Creates an entry in each state, makes one change to the condition and compares all the states
// afterwards, together with that of an entry of another template.
void TestCheckRepCond::conditionChangesMarkCheckedEntries()
{
    QFETCH(QString, change);
    TTestData d(*m_db);
    TTestTemplate t, other;
    KV_DB(t = d.Template(TTemplateDef()));
    TTemplateDef so;
    so.Code = QStringLiteral("O");
    KV_DB(other = d.Template(so));
    int cond = 0;
    // Created before the entries, so that its own insertion cannot alter the states under test.
    KV_DB(cond = d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), false,
                             {{t.RowIds[0], QVariant(), 1}}));
    const QStringList states = {"0", "N", "U", "C", "E", "1"};
    QList<int> entries;
    // The entries share the template and the period, so each state gets an organisation of its
    // own.
    for (int i = 0; i < states.size(); ++i) {
        int company = 0;
        KV_DB(company = d.Company(QStringLiteral("Орг %1").arg(i)));
        KV_DB(entries.append(d.Entry(company, t.RepId, m_period, states[i])));
    }
    // A checked entry of another template has to stay "1": the change may reach only entries of
    // the condition's own template.
    int otherEntry = 0;
    KV_DB(otherEntry = d.Entry(m_branch, other.RepId, m_period, QStringLiteral("1")));

    if (change == QLatin1String("insert condition"))
        KV_DB(d.Condition(t.RepId, t.RowIds[1], QVariant(), QStringLiteral("E"), false, {}));
    else if (change == QLatin1String("update condition"))
        KV_DB(m_db->Exec(QStringLiteral("UPDATE REPCONDITION SET CONDITION = 'G' WHERE RCONDID = ?"), {cond}));
    else if (change == QLatin1String("delete condition"))
        KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPCONDITION WHERE RCONDID = ?"), {cond}));
    else if (change == QLatin1String("insert element"))
        KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, NULL, NULL, 1)"), {cond, t.RowIds[1]}));
    else if (change == QLatin1String("update element"))
        KV_DB(m_db->Exec(QStringLiteral("UPDATE CONDREP SET FACTOR = 3 WHERE REPCOND = ?"), {cond}));
    else
        KV_DB(m_db->Exec(QStringLiteral("DELETE FROM CONDREP WHERE REPCOND = ?"), {cond}));

    // Only the results of a check are withdrawn: "E" and "1" become "C". The states "0", "N", "U"
    // and "C" stay as they are.
    const QStringList expected = {"0", "N", "U", "C", "C", "C"};
    for (int i = 0; i < states.size(); ++i)
        QCOMPARE(proc::Status(*m_db, entries[i]), expected[i]);
    QCOMPARE(proc::Status(*m_db, otherEntry), QStringLiteral("1"));
}

void TestCheckRepCond::saveRepCondRowRange()
{
    // Rows 020..050 as elements of the condition on row 040: 040 itself is skipped; a
    // second save of an overlapping range adds only the new rows.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 6;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, r[3], QVariant(), QStringLiteral("E"), true, {}));
    // The arguments are the condition, the two ends of the range, the column and the factor. Of
    // the rows 020 to 050 three are stored, each with the factor -1.5.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, ?)"), {cond, r[1], r[4], -1.5}));
    // Row 050 is an element already, so this call adds just 060, which makes 3 + 1 = 4 elements.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"), {cond, r[4], r[5]}));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT SECONDROW, SECONDCOL, FACTOR FROM CONDREP WHERE REPCOND = ? ORDER BY CONDREPID"), {cond}));
    QCOMPARE(rows.size(), 4);
    // The step from r[2] to r[4] is the skipped row 040, on which the condition itself stands.
    QCOMPARE(rows[0][0].toInt(), r[1]);
    QCOMPARE(rows[1][0].toInt(), r[2]);
    QCOMPARE(rows[2][0].toInt(), r[4]);
    QCOMPARE(rows[3][0].toInt(), r[5]);
    // A row element leaves the column null, whereas a column element stores 0 as its row, as the
    // next test shows.
    QVERIFY(rows[0][1].isNull());
    QCOMPARE(rows[0][2].toDouble(), -1.5);
    QCOMPARE(rows[3][2].toDouble(), 1.0);
}

void TestCheckRepCond::saveRepCondColumnRangeCanBeEditedAgain()
{
    // Column elements store SECONDROW = 0; such an element can be posted again by a data
    // set that writes every required field, and it is evaluated as "the same row".
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 4;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &c = t.ColIds;
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, QVariant(), c[3], QStringLiteral("E"), true, {}));
    // The range is given from its end to its start: it is the same range.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"), {cond, c[2], c[0]}));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT CONDREPID, SECONDROW, SECONDCOL FROM CONDREP WHERE REPCOND = ? ORDER BY SECONDCOL"), {cond}));
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i][1].toInt(), 0);
        QCOMPARE(rows[i][2].toInt(), c[i]);
    }
    // Writes back the values just read, SECONDROW = 0 among them, and changes only the factor of
    // column 3 to -1. The recalculation below depends on this factor.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE CONDREP SET REPCOND = ?, SECONDROW = ?, SECONDCOL = ?, FACTOR = ? "
                                    "WHERE CONDREPID = ?"),
                     {cond, rows[2][1], rows[2][2], -1, rows[2][0]}));
    // A row that does not exist is still refused.
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("UPDATE CONDREP SET SECONDROW = 987654 WHERE CONDREPID = ?"),
                             {rows[0][0]}),
                  QStringLiteral("E_REP_BAD_SECONDROW"));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1)); // row 010: 1 2 3 4
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    // Column 4 was filled with 4 in row 010 and 24 in row 030. Recalculation replaces them with 1
    // + 2 - 3 = 0 and 21 + 22 - 23 = 20, each computed from the figures of its own row.
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 4), 1 + 2 - 3.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 4), 21 + 22 - 23.0);
    // Deleting a row removes the row elements that name it, not the column elements.
    KV_DB(m_db->Exec(QStringLiteral("DELETE FROM \"ROW\" WHERE ROW_ID = ?"), {t.RowIds[0]}));
    // All three elements must be left, since their SECONDROW is 0 and does not name the deleted
    // row.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ?"), {cond}).toInt(), 3);
}

void TestCheckRepCond::saveRepCondCells()
{
    // Cells 010..030 of column 2 of another template for the cell condition 020 / column 1.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 2;
    TTestTemplate t, x;
    KV_DB(t = d.Template(def));
    def.Code = QStringLiteral("X");
    KV_DB(x = d.Template(def));
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, t.RowIds[1], t.ColIds[0], QStringLiteral("E"), true, {}));
    // With a column given, the ends of the range are rows and each element is a cell. Row 020 of X
    // is stored too: it has the same number as the condition's row but belongs to another
    // template.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, ?, 1)"),
                     {cond, x.RowIds[0], x.RowIds[2], x.ColIds[1]}));
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ? AND SECONDCOL = ?"),
                          {cond, x.ColIds[1]}).toInt(), 3);
    // A row of one template with a column of another is refused.
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, NULL, ?, 1)"),
                             {cond, x.RowIds[0], t.ColIds[1]}),
                  QStringLiteral("E_REP_BAD_ELEMENT"));
    int dataX = 0, dataT = 0;
    // X has to be filled for the same organisation and month before the recalculation, which takes
    // the elements' figures from this entry.
    KV_DB(dataX = d.FilledEntry(m_branch, x, m_period, 1)); // column 2: 2, 12, 22
    KV_DB(dataT = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataT}));
    // The sum is 2 + 12 + 22 = 36, stored in an entry that had no figures before.
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataT, t.RowIds[1], 1), 36.0);
    Q_UNUSED(dataX);
}

// The range consists of the condition's own row alone. In a longer range that row is skipped
// silently, but here no element would remain, so the call is refused; the error is recognised by a
// word of its message.
void TestCheckRepCond::saveRepCondRefusesOnlyItself()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int cond = 0;
    KV_DB(cond = d.Condition(t.RepId, t.RowIds[1], QVariant(), QStringLiteral("E"), true, {}));
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"),
                             {cond, t.RowIds[1], t.RowIds[1]}),
                  QStringLiteral("собственную"));
    // No condition in this database has had elements, so the whole table can be counted: the
    // refused call must leave nothing behind.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM CONDREP")).toInt(), 0);
}

// Both forms of element are tried, because a cell element also carries a column that could be
// mistaken for the checked one.
void TestCheckRepCond::saveRepCondOverEveryCell_data()
{
    QTest::addColumn<bool>("cellElements");
    QTest::newRow("rows as elements") << false;
    QTest::newRow("cells of one column as elements") << true;
}

void TestCheckRepCond::saveRepCondOverEveryCell()
{
    // A condition over every row and every column: rows 020..030 (of column 1 for cell
    // elements) are all stored; none of them is the checked element itself.
    QFETCH(bool, cellElements);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int cond = 0;
    // With neither a row nor a column the condition covers every cell, so it has no row of its own
    // that the range would have to leave out.
    KV_DB(cond = d.Condition(t.RepId, QVariant(), QVariant(), QStringLiteral("G"), false, {}));
    // The same variant serves as the argument and as the expected SECONDCOL: empty for row
    // elements, the key of column 1 for cell elements.
    const QVariant column = cellElements ? QVariant(t.ColIds[0]) : QVariant();
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, ?, 1)"),
                     {cond, t.RowIds[1], t.RowIds[2], column}));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT SECONDROW, SECONDCOL FROM CONDREP WHERE REPCOND = ? ORDER BY SECONDROW"), {cond}));
    // Both ends of the range are kept. A result of fewer than two rows would mean that one of them
    // was taken for the condition's own element.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0].toInt(), t.RowIds[1]);
    QCOMPARE(rows[1][0].toInt(), t.RowIds[2]);
    QCOMPARE(rows[0][1], column);
}

// A console main() is enough, as the tests use the database and no widgets. The .moc include has
// to stay after the class definition, because the generated code refers to the class.
QTEST_GUILESS_MAIN(TestCheckRepCond)
#include "tst_checkrepcond.moc"
