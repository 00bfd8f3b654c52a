// The demo data: what a new user finds, period names as the program makes them, and figures
// that agree with the templates' formulas and control conditions. The formulas are evaluated
// here independently of the server procedures, by the calculation model's rules.

#include "TestDatabase.h"

#include "model/DictRules.h"
#include "model/rPeriod.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

using Value = std::optional<double>;

// A row of REPCONDITION with its CONDREP elements. A null MainRow or MainCol means the condition
// is not tied to one row or column, so the two stay QVariant: an int would turn null into 0 and
// kind() could no longer tell the cases apart.
struct Condition
{
    int Id = 0;
    int Report = 0;
    QVariant MainRow;
    QVariant MainCol;
    QString Relation;
    bool Calculate = false;
    QString Descript;
    // Row is read with toInt(), so a null SECONDROW becomes 0; a column condition ignores it and
    // takes the row of the target cell instead. Col keeps its null and is ignored by a row
    // condition in the same way.
    struct Element { int Row; QVariant Col; double Factor; };
    QList<Element> Elements;

    enum Kind { RowKind, ColumnKind, CellKind, Unsettled };
    Kind kind() const
    {
        // The kind follows from which main key is null. MAINROW = 7 with a null MAINCOL gives
        // RowKind, the reverse gives ColumnKind, both set give CellKind, and both null give
        // Unsettled, for which formula() finds no value.
        if (MainCol.isNull())
            return MainRow.isNull() ? Unsettled : RowKind;
        return MainRow.isNull() ? ColumnKind : CellKind;
    }
};

// The figures of the database, read once.
class Model
{
public:
    // Everything is read in the constructor and nothing is refreshed later, so a Model is a
    // snapshot. The test of the server procedures depends on this: it builds a second Model after
    // recalculating and compares it with the first.
    explicit Model(const TTestDatabase &db)
    {
        for (const QVariantList &r : db.Rows(QStringLiteral("SELECT ROW_ID, REPORT FROM \"ROW\"")))
            rowReport[r.at(0).toInt()] = r.at(1).toInt();
        for (const QVariantList &r : db.Rows(QStringLiteral("SELECT COLID, REPORT, COLNUM FROM \"COLUMN\""))) {
            colReport[r.at(0).toInt()] = r.at(1).toInt();
            colNum[r.at(0).toInt()] = r.at(2).toInt();
        }
        for (const QVariantList &r : db.Rows(QStringLiteral("SELECT DATAID, BRANCH, REPORT, PERIOD, STATUS FROM REPORTLIST"))) {
            Entry e{r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt(), r.at(4).toString()};
            entries.append(e);
        }
        QStringList cols;
        for (int i = 1; i <= 25; ++i)
            cols << QStringLiteral("COL%1").arg(i);
        // ROW is a reserved word in Firebird and has to be quoted. DATAID and the row key take
        // positions 0 and 1 of the result, so COL1 is read from r.at(2) and COL25 from r.at(26).
        for (const QVariantList &r : db.Rows(QStringLiteral("SELECT DATAID, \"ROW\", %1 FROM REPDATA").arg(cols.join(',')))) {
            QList<Value> v;
            for (int i = 0; i < 25; ++i)
                v << (r.at(2 + i).isNull() ? Value() : Value(r.at(2 + i).toDouble()));
            figures[r.at(0).toInt()][r.at(1).toInt()] = v;
        }
        // The order by RCONDID carries meaning: where two formulas of one kind cover the same
        // cell, the first in this list governs it. Disabled conditions are left out here, so no
        // test sees them.
        for (const QVariantList &r : db.Rows(QStringLiteral(
                 "SELECT RCONDID, REPORT, MAINROW, MAINCOL, CONDITION, CALCULATE, DESCRIPT FROM REPCONDITION "
                 "WHERE ENABLED = '1' ORDER BY RCONDID"))) {
            Condition c;
            c.Id = r.at(0).toInt();
            c.Report = r.at(1).toInt();
            c.MainRow = r.at(2);
            c.MainCol = r.at(3);
            c.Relation = r.at(4).toString();
            c.Calculate = r.at(5).toString() == QLatin1String("1");
            c.Descript = r.at(6).toString();
            for (const QVariantList &e : db.Rows(QStringLiteral("SELECT SECONDROW, SECONDCOL, FACTOR FROM CONDREP "
                                                               "WHERE REPCOND = ? ORDER BY CONDREPID"),
                                                {c.Id}))
                c.Elements.append({e.at(0).toInt(), e.at(1), e.at(2).toDouble()});
            conditions.append(c);
        }
    }

    struct Entry { int DataId, Branch, Report, Period; QString Status; };

    // Gives an empty value in three cases: the entry has no figures, the row has none, or the cell
    // is null. The column number counts from 1 and must lie within 1 to 25 once the row is found,
    // since at() does not accept an index outside the list.
    Value cell(int dataId, int row, int colnum) const
    {
        const auto e = figures.constFind(dataId);
        if (e == figures.constEnd())
            return {};
        const auto r = e->constFind(row);
        if (r == e->constEnd())
            return {};
        return r->at(colnum - 1);
    }

    // The entry of another template for the same organisation and period, 0 when none.
    int sibling(const Entry &of, int report) const
    {
        // The zero returned when nothing matches goes straight into cell() as the key of an entry.
        // As long as no entry has that key, the element counts as empty instead of stopping the
        // calculation.
        for (const Entry &e : entries)
            if (e.Report == report && e.Branch == of.Branch && e.Period == of.Period)
                return e.DataId;
        return 0;
    }

    // Sums factor times value over the elements that have a value. With factors 1 and -1, the
    // figures 100 and 30 give 70, 100 and null give 100, and two nulls give null, not 0. The row
    // and column passed in are those of the target cell.
    Value formula(const Condition &c, const Entry &entry, int row, int colnum) const
    {
        double sum = 0;
        bool any = false;
        for (const Condition::Element &el : c.Elements) {
            Value v;
            // A row condition fixes the source rows and reads them in the target's column; a
            // column condition fixes the source columns and reads them in the target's row. A cell
            // condition fixes both, so the target's position plays no part in it.
            switch (c.kind()) {
            case Condition::RowKind: v = cell(entry.DataId, el.Row, colnum); break;
            case Condition::ColumnKind: v = cell(entry.DataId, row, colNum.value(el.Col.toInt())); break;
            case Condition::CellKind: {
                // The template that owns the source row decides which entry is read. A row of the
                // entry's own template is taken from the entry itself, a row of another template
                // from that template's entry for the same branch and period.
                const int report = rowReport.value(el.Row);
                const int dataId = report == entry.Report ? entry.DataId : sibling(entry, report);
                v = cell(dataId, el.Row, colNum.value(el.Col.toInt()));
                break;
            }
            case Condition::Unsettled: break;
            }
            if (v) {
                sum += el.Factor * *v;
                any = true;
            }
        }
        return any ? Value(sum) : Value();
    }

    // The cells (row, column number) a condition's main element covers in an entry.
    QList<QPair<int, int>> cells(const Condition &c, const Entry &entry) const
    {
        // Starts from the full set of the template's rows and columns and narrows it by the main
        // keys: a row condition in a template of 15 columns covers 15 cells. The condition must
        // belong to the entry's template, which both callers check first. The cells come in hash
        // order, so nothing may depend on their sequence.
        QList<int> rows, colnums;
        for (auto it = rowReport.constBegin(); it != rowReport.constEnd(); ++it)
            if (it.value() == entry.Report)
                rows << it.key();
        for (auto it = colReport.constBegin(); it != colReport.constEnd(); ++it)
            if (it.value() == entry.Report)
                colnums << colNum.value(it.key());
        if (!c.MainRow.isNull())
            rows = {c.MainRow.toInt()};
        if (!c.MainCol.isNull())
            colnums = {colNum.value(c.MainCol.toInt())};
        QList<QPair<int, int>> result;
        for (int r : rows)
            for (int n : colnums)
                result.append({r, n});
        return result;
    }

    // Each capital letter has its exact opposite: E and e, G and l, L and g. Half a hundredth is
    // allowed for rounding, so G holds for 99.996 against 100, while g fails for 100.004 against
    // 100 because it needs at least 100.005. An unknown letter gives false and so counts as a
    // violation.
    static bool holds(const QString &relation, double a, double b)
    {
        const double tol = 0.005;
        if (relation == QLatin1String("E")) return std::fabs(a - b) < tol;
        if (relation == QLatin1String("e")) return std::fabs(a - b) >= tol;
        if (relation == QLatin1String("G")) return a > b - tol;
        if (relation == QLatin1String("g")) return a >= b + tol;
        if (relation == QLatin1String("L")) return a < b + tol;
        if (relation == QLatin1String("l")) return a <= b - tol;
        return false;
    }

    // The first two map a row or column key to its template; colNum maps a column key to its
    // number within the template, which is what cell() expects. Passing a column key to cell()
    // directly would read the wrong figure or go outside the list.
    QHash<int, int> rowReport, colReport, colNum;
    QList<Entry> entries;
    // Keyed by entry, then by row, with 25 values per row. An entry without rows in REPDATA has no
    // key here at all, and the tests use contains() to recognise it.
    QHash<int, QHash<int, QList<Value>>> figures;
    QList<Condition> conditions;
};

// Four decimals are enough to show a difference near the 0.005 tolerance in a failure message;
// with two, the figures could look equal.
QString text(const Value &v)
{
    return v ? QString::number(*v, 'f', 4) : QStringLiteral("null");
}

} // namespace

// The tests share one database and one Model, both made in initTestCase(). Qt Test runs the slots
// in the order of declaration, so the test that recalculates entries on the server comes after the
// other checks of figures, and m_model still holds what was read before it.
class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readyToOpen();
    void groupInTwoLevels();
    void innsPassTheProgramsCheck();
    void periodNames();
    void templatesOfEveryKind_data();
    void templatesOfEveryKind();
    void conditionsOfEveryRelation();
    void emptyEntriesHaveNoFigures();
    void computedCellsFollowTheirFormulas();
    void controlConditionsMatchStates();
    void serverAgreesWhenItCanCalculate();
    void yearEndColumnsMatchTheClosingEntry();

private:
    std::unique_ptr<TTestDatabase> m_db;
    std::unique_ptr<Model> m_model;
};

void TestDemoData::initTestCase()
{
    // The database must be checked before the Model is built from it, otherwise a failed creation
    // would show up as a failed query instead of its own error text.
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    KV_DB(m_model = std::make_unique<Model>(*m_db));
}

void TestDemoData::readyToOpen()
{
    QList<QVariantList> rows;
    // The inner join drops the module's row when its period is null or unknown, so a single result
    // row already proves that a working period is set.
    KV_DB(rows = m_db->Rows(QStringLiteral(
              "SELECT P.NAME FROM MODULE M JOIN PERIOD P ON P.PERID = M.PERIOD WHERE M.MODID = 'R'")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("I квартал 2026 года"));
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT C.NAME, C.CHIEF, C.MAINACC FROM CONFIG G "
                                           "JOIN COMPANY C ON C.COMPID = G.OWNER")));
    QCOMPARE(rows.size(), 1);
    QVERIFY(!rows.at(0).at(1).toString().isEmpty());
    QVERIFY(!rows.at(0).at(2).toString().isEmpty());
    QVariant units;
    KV_DB(units = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM UNIT WHERE SHORTNAME IN ('тыс. руб.', 'руб.')")));
    QCOMPARE(units.toInt(), 2);
}

void TestDemoData::groupInTwoLevels()
{
    QVariant first, second;
    // The first count takes organisations directly under the owner; the second goes one step
    // further up and takes those whose parent lies directly under the owner. An organisation
    // therefore counts in one level and not in both.
    KV_DB(first = m_db->Scalar(QStringLiteral(
              "SELECT COUNT(*) FROM COMPANY C JOIN CONFIG G ON C.HIGHER = G.OWNER")));
    KV_DB(second = m_db->Scalar(QStringLiteral(
              "SELECT COUNT(*) FROM COMPANY C JOIN COMPANY H ON H.COMPID = C.HIGHER "
              "JOIN CONFIG G ON H.HIGHER = G.OWNER")));
    QVERIFY(first.toInt() >= 2);
    QVERIFY(second.toInt() >= 2);
}

void TestDemoData::innsPassTheProgramsCheck()
{
    // A demo INN typed into another organisation must be accepted like any real one.
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT NAME, INN FROM COMPANY WHERE INN IS NOT NULL")));
    QVERIFY(rows.size() >= 7);
    for (const QVariantList &r : rows) {
        // InnError() judges text, so the stored value first goes through InnText(). An empty
        // answer means that the number is accepted.
        const QString digits = InnText(r.value(1));
        QVERIFY2(InnError(digits).isEmpty(), qPrintable(r.value(0).toString() + ": " + digits + ": " + InnError(digits)));
    }
}

void TestDemoData::periodNames()
{
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral("SELECT NAME, NAME1, REPDATE1, REPDATE2, ONDAY FROM PERIOD")));
    QSet<int> kinds;
    for (const QVariantList &r : rows) {
        // The expected names are worked out from the stored dates alone, so a name that does not
        // fit its dates fails here. NAME takes the form PeriodName(false), NAME1 the form
        // PeriodName(true).
        const TrPeriod p(r.at(2).toDate(), r.at(3).toDate());
        QCOMPARE(r.at(0).toString(), p.PeriodName(false));
        QCOMPARE(r.at(1).toString(), p.PeriodName(true));
        QCOMPARE(r.at(4).toString(), QStringLiteral("0"));
        kinds << p.PeriodKind();
        QVERIFY(r.at(2).toDate().year() == 2025 || r.at(2).toDate().year() == 2026);
    }
    // One year, four quarters and twelve months make 17 periods, and two years make 34. The
    // comparison of kinds below also refuses a period of some other kind that happened to keep the
    // total.
    QCOMPARE(rows.size(), 2 * (1 + 4 + 12));
    QCOMPARE(kinds, (QSet<int>{TrPeriod::pkYear, TrPeriod::pkQuarter, TrPeriod::pkMonth}));
}

void TestDemoData::templatesOfEveryKind_data()
{
    // Each value is the tail of a WHERE clause, appended as it stands to a count over REPORT T.
    // The inner queries refer to the template as T.REPID, so the alias in the test function and
    // here must stay the same.
    QTest::addColumn<QString>("where");
    QTest::newRow("balance on F1 with chapters")
        << "REPORT = 'F1' AND EXISTS (SELECT 1 FROM CHAPTER C WHERE C.REPORT = T.REPID)";
    QTest::newRow("profit and loss on the current form F2N") << "REPORT = 'F2N'";
    QTest::newRow("year-end columns carried over from the previous year's close")
        << "EXISTS (SELECT 1 FROM \"COLUMN\" C WHERE C.REPORT = T.REPID AND C.COPYMODE = '4')";
    QTest::newRow("15 columns on sheet 12")
        << "REPORT = '12' AND (SELECT COUNT(*) FROM \"COLUMN\" C WHERE C.REPORT = T.REPID) = 15";
    QTest::newRow("floating rows with rows entered")
        << "FLOATNUMROWS = '1' AND EXISTS (SELECT 1 FROM REPORTLIST L JOIN REPFLOATROWDATA F "
           "ON F.DATAID = L.DATAID WHERE L.REPORT = T.REPID)";
    // An element's template is found through its row: the condition draws on another template when
    // the row it names belongs to a REPORT other than that of the condition.
    QTest::newRow("consolidating, drawing on other templates")
        << "ISPARENT = '1' AND EXISTS (SELECT 1 FROM REPCONDITION C JOIN CONDREP E ON E.REPCOND = C.RCONDID "
           "JOIN \"ROW\" W ON W.ROW_ID = E.SECONDROW WHERE C.REPORT = T.REPID AND W.REPORT <> T.REPID)";
    QTest::newRow("computed rows by calculating conditions")
        << "EXISTS (SELECT 1 FROM REPCONDITION C WHERE C.REPORT = T.REPID AND C.CALCULATE = '1' "
           "AND C.MAINCOL IS NULL)";
    QTest::newRow("computed columns by calculating conditions")
        << "EXISTS (SELECT 1 FROM REPCONDITION C WHERE C.REPORT = T.REPID AND C.CALCULATE = '1' "
           "AND C.MAINROW IS NULL)";
}

void TestDemoData::templatesOfEveryKind()
{
    QFETCH(QString, where);
    QVariant n;
    KV_DB(n = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT T WHERE ") + where));
    QVERIFY(n.toInt() >= 1);
}

void TestDemoData::conditionsOfEveryRelation()
{
    // Relations are collected from control conditions alone, since a calculating condition would
    // hide that a letter has no control example. Comparing whole sets also fails on a letter
    // outside the six that holds() knows.
    QSet<QString> relations;
    for (const Condition &c : m_model->conditions) {
        if (!c.Calculate) {
            relations << c.Relation;
            QVERIFY2(!c.Descript.isEmpty(), "a control condition without recommendations");
        }
        QVERIFY(!c.Elements.isEmpty());
    }
    QCOMPARE(relations, (QSet<QString>{"E", "e", "G", "g", "L", "l"}));
}

void TestDemoData::emptyEntriesHaveNoFigures()
{
    QSet<QString> states;
    for (const Model::Entry &e : m_model->entries) {
        states << e.Status;
        const bool has = m_model->figures.contains(e.DataId);
        QVariant floating;
        // Rows of floating templates are not part of the Model, so they are counted separately. An
        // entry may have its figures in either place, and state "0" must go with neither.
        KV_DB(floating = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPFLOATROWDATA WHERE DATAID = ?"),
                                      {e.DataId}));
        QCOMPARE(has || floating.toInt() > 0, e.Status != QLatin1String("0"));
    }
    QCOMPARE(states, (QSet<QString>{"0", "N", "U", "C", "E", "1"}));
}

void TestDemoData::computedCellsFollowTheirFormulas()
{
    int checked = 0;
    for (const Model::Entry &entry : m_model->entries) {
        if (!m_model->figures.contains(entry.DataId))
            continue;
        // The governing formula of each cell: cell before row before column, lowest key first.
        QHash<QPair<int, int>, const Condition *> governing;
        // Three passes give the precedence, because a cell once taken is not replaced. If a row
        // condition and a column condition meet in row 5, column 3, the row condition is inserted
        // in the second pass and the column condition finds the cell taken in the third.
        for (int pass = 0; pass < 3; ++pass) {
            const Condition::Kind kind = pass == 0 ? Condition::CellKind
                                         : pass == 1 ? Condition::RowKind
                                                     : Condition::ColumnKind;
            for (const Condition &c : m_model->conditions) {
                if (c.Report != entry.Report || !c.Calculate || c.kind() != kind)
                    continue;
                for (const auto &cell : m_model->cells(c, entry))
                    if (!governing.contains(cell))
                        governing.insert(cell, &c);
            }
        }
        for (auto it = governing.constBegin(); it != governing.constEnd(); ++it) {
            const Value stored = m_model->cell(entry.DataId, it.key().first, it.key().second);
            // The formula reads the stored figures, including those that are computed themselves.
            // A total of subtotals is thus checked against the subtotals as stored, and the order
            // in which the cells are visited does not matter.
            const Value expected = m_model->formula(*it.value(), entry, it.key().first, it.key().second);
            QVERIFY2(stored.has_value() == expected.has_value()
                         && (!stored || std::fabs(*stored - *expected) < 0.005),
                     qPrintable(QStringLiteral("entry %1, row %2, column %3: stored %4, formula %5")
                                    .arg(entry.DataId)
                                    .arg(it.key().first)
                                    .arg(it.key().second)
                                    .arg(text(stored), text(expected))));
            ++checked;
        }
    }
    // Without a lower bound the test would also pass when no condition or no entry was found and
    // the loops had nothing to compare.
    QVERIFY(checked > 100);
}

void TestDemoData::controlConditionsMatchStates()
{
    int ok = 0, failing = 0;
    for (const Model::Entry &entry : m_model->entries) {
        if (entry.Status != QLatin1String("1") && entry.Status != QLatin1String("E"))
            continue;
        QStringList violated;
        for (const Condition &c : m_model->conditions) {
            if (c.Report != entry.Report)
                continue;
            for (const auto &cell : m_model->cells(c, entry)) {
                // Empty cells and empty formulas count as 0 here, unlike in the check of computed
                // cells. Two empties satisfy E, G and L but violate e, g and l. Calculating
                // conditions are not skipped either, so their relation must hold as well.
                const double a = m_model->cell(entry.DataId, cell.first, cell.second).value_or(0);
                const double b = m_model->formula(c, entry, cell.first, cell.second).value_or(0);
                if (!Model::holds(c.Relation, a, b))
                    violated << QStringLiteral("condition %1 at row %2, column %3: %4 %5 %6")
                                    .arg(c.Id).arg(cell.first).arg(cell.second)
                                    .arg(a).arg(c.Relation).arg(b);
            }
        }
        if (entry.Status == QLatin1String("1")) {
            QVERIFY2(violated.isEmpty(), qPrintable(QStringLiteral("checked entry %1 fails: %2")
                                                       .arg(entry.DataId).arg(violated.join("; "))));
            ++ok;
        } else {
            // The opposite expectation: an entry in state E needs at least one violated condition,
            // otherwise its state would contradict its figures.
            QVERIFY2(!violated.isEmpty(), qPrintable(QStringLiteral("entry %1 in state E passes").arg(entry.DataId)));
            ++failing;
        }
    }
    QVERIFY(ok >= 3);
    QVERIFY(failing >= 2);
}

void TestDemoData::serverAgreesWhenItCanCalculate()
{
    // Where the server's calculation exists, recalculating a checked entry changes no figure
    // and checking it finds nothing, while an entry in state E has failed conditions.
    QVariant has;
    KV_DB(has = m_db->Scalar(QStringLiteral(
              "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('RECALCREPORT', 'CHECKREPCOND')")));
    // Both procedures are needed, as one checks and the other recalculates. With one of them
    // absent the test is skipped, not failed.
    if (has.toInt() < 2)
        QSKIP("the server procedures are not in db/ yet");
    for (const Model::Entry &entry : m_model->entries) {
        if (entry.Status != QLatin1String("1") && entry.Status != QLatin1String("E"))
            continue;
        if (!m_model->figures.contains(entry.DataId))
            continue;
        QList<QVariantList> errors;
        KV_DB(errors = m_db->Rows(QStringLiteral("SELECT * FROM CheckRepCond(?)"), {entry.DataId}));
        // An empty result means no failed condition, which is expected for state "1" and must not
        // happen for "E". Entries in state E go no further, so their figures are not recalculated.
        QCOMPARE(errors.isEmpty(), entry.Status == QLatin1String("1"));
        if (entry.Status != QLatin1String("1"))
            continue;
        KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {entry.DataId}));
        const Model after(*m_db);
        const auto before = m_model->figures.value(entry.DataId);
        const auto now = after.figures.value(entry.DataId);
        // The loop below walks the rows known before, so it would miss a row that the
        // recalculation added; the equal count catches that. A row that vanished gives empty
        // values through value() and fails against its former figures.
        QCOMPARE(now.keys().size(), before.keys().size());
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            for (int n = 0; n < 25; ++n) {
                const Value a = it.value().at(n);
                const Value b = now.value(it.key()).value(n);
                QVERIFY2(a.has_value() == b.has_value() && (!a || std::fabs(*a - *b) < 0.005),
                         qPrintable(QStringLiteral("entry %1, row %2, column %3: %4 became %5")
                                        .arg(entry.DataId).arg(it.key()).arg(n + 1).arg(text(a), text(b))));
            }
        }
    }
}

void TestDemoData::yearEndColumnsMatchTheClosingEntry()
{
    // An entry whose template carries columns over from the previous year's closing entry
    // (mode "4") holds in them what that entry holds, as if the carry-over had filled them:
    // the balance of the first quarter of 2026 shows the fourth quarter of 2025.
    QList<QVariantList> pairs;
    // For an entry starting on 2026-01-01 the closing period must end on 2025-12-31 and begin
    // three months before 2026-01-01, on 2025-10-01. The last condition keeps L to periods of
    // three months: 2026-01-01 plus three months less a day is 2026-03-31. SOURCECOL names the
    // column of the closing entry to compare with.
    KV_DB(pairs = m_db->Rows(QStringLiteral(
        "SELECT L.DATAID, S.DATAID, C.COLNUM, SC.COLNUM FROM REPORTLIST L "
        "JOIN PERIOD P ON P.PERID = L.PERIOD "
        "JOIN \"COLUMN\" C ON C.REPORT = L.REPORT AND C.COPYMODE = '4' "
        "JOIN \"COLUMN\" SC ON SC.COLID = C.SOURCECOL "
        "JOIN REPORTLIST S ON S.BRANCH = L.BRANCH AND S.REPORT = L.REPORT "
        "JOIN PERIOD SP ON SP.PERID = S.PERIOD "
        "WHERE L.STATUS <> '0' AND SP.REPDATE2 = DATEADD(-1 DAY TO CAST(EXTRACT(YEAR FROM P.REPDATE1) || '-01-01' AS DATE)) "
        "AND SP.REPDATE1 = DATEADD(-3 MONTH TO DATEADD(1 DAY TO SP.REPDATE2)) "
        "AND P.REPDATE2 = DATEADD(-1 DAY TO DATEADD(3 MONTH TO P.REPDATE1))")));
    QVERIFY(pairs.size() >= 4); // two entries, two columns each
    for (const QVariantList &p : pairs) {
        const int entry = p.at(0).toInt(), source = p.at(1).toInt();
        const int col = p.at(2).toInt() - 1, sourceCol = p.at(3).toInt() - 1;
        const auto &rows = m_model->figures.value(entry);
        const auto &sourceRows = m_model->figures.value(source);
        // An entry without figures would leave the loop below with nothing to compare, so both
        // sides must have rows. Row keys can be matched directly because the two entries belong to
        // one template.
        QVERIFY(!rows.isEmpty() && !sourceRows.isEmpty());
        for (auto it = sourceRows.cbegin(); it != sourceRows.cend(); ++it) {
            const Value want = it.value().at(sourceCol);
            const Value got = rows.value(it.key()).value(col);
            QVERIFY2(want.has_value() == got.has_value() && (!want || std::fabs(*want - *got) < 0.005),
                qPrintable(QStringLiteral("entry %1, row %2, column %3: %4, closing entry %5 has %6")
                               .arg(entry).arg(it.key()).arg(col + 1).arg(text(got)).arg(source).arg(text(want))));
        }
    }
}

// Starts the tests with a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
