// The filing matrix: its cells and totals against plain SQL on the demo and on a generated
// tree, the tree's order and depths, which templates it shows, the problems filter, and a bound
// user's matrix holding only readable organisations (on the test server, KV_TEST_SERVER).

#include "TestData.h"
#include "TestDatabase.h"

#include "model/FilingMatrix.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace {

using CellMap = QHash<QPair<int, int>, QString>; // (COMPID, REPID) -> STATUS, "-" for none

// Rows and columns are turned into database ids, so comparing two maps ignores the order of the
// matrix. Order is checked apart from this, by TreeProblem and by comparing id lists.
CellMap CellsOf(const TFilingMatrix &m)
{
    CellMap cells;
    for (int r = 0; r < m.Organisations.size(); ++r)
        for (int c = 0; c < m.Templates.size(); ++c) {
            const TFilingCell &cell = m.Cell(r, c);
            // A DataId of 0 marks a pair without an entry. Its Status is not read then, and "-"
            // goes in, the same mark the SQL side uses.
            cells.insert({m.Organisations.at(r).CompId, m.Templates.at(c).RepId},
                         cell.DataId == 0 ? QStringLiteral("-") : cell.Status);
        }
    return cells;
}

// The cells the matrix must have, computed by the server alone: the subtree of `root` by
// the given templates, with the state of each organisation's entry or "-".
CellMap CellsBySql(const TTestDatabase &db, int root, int period, const QList<int> &reports)
{
    CellMap cells;
    for (int rep : reports) {
        // The recursion starts at the root and adds each company whose HIGHER is already in T.
        // Report and period are tested in the ON clause: an organisation without an entry then
        // still gives a row, with NULL turned into '-'. In a WHERE clause those rows would be
        // lost, and with them the missing cells. The values are bound in the order of the question
        // marks: root, template, period.
        const auto rows = db.Rows(QStringLiteral(
            "WITH RECURSIVE T (ID) AS (SELECT COMPID FROM COMPANY WHERE COMPID = ? "
            "  UNION ALL SELECT C.COMPID FROM COMPANY C JOIN T ON C.HIGHER = T.ID) "
            "SELECT T.ID, COALESCE(L.STATUS, '-') FROM T "
            "LEFT JOIN REPORTLIST L ON L.BRANCH = T.ID AND L.REPORT = ? AND L.PERIOD = ?"),
                                  {root, rep, period});
        for (const QVariantList &row : rows)
            cells.insert({row.at(0).toInt(), rep}, row.at(1).toString());
    }
    return cells;
}

// The ids keep the column order, so comparing two of these lists checks the order of the templates
// as well as which ones are there.
QList<int> TemplateIds(const TFilingMatrix &m)
{
    QList<int> ids;
    for (const TFilingTemplate &t : m.Templates)
        ids << t.RepId;
    return ids;
}

// The totals of a cell map per state, as the matrix counts them.
TFilingTotals TotalsOf(const CellMap &cells)
{
    // The braces set every count to zero; the loop below only adds.
    TFilingTotals t{};
    // Iterating a QHash gives its values, here the statuses. "-" is not a status the database
    // holds, so it is counted as Missing directly and the others go through FilingStateOfStatus.
    // Cells "-", "E", "E" give Missing 1 and Errors 2.
    for (const QString &status : cells)
        ++t[size_t(status == QLatin1String("-") ? TFilingState::Missing : FilingStateOfStatus(status))];
    return t;
}

// One string with the counts in state order lets a failed QCOMPARE print all of them at once, not
// just the first that differs.
QString TotalsText(const TFilingTotals &t)
{
    QStringList parts;
    for (int v : t)
        parts << QString::number(v);
    return parts.join(QLatin1Char(' '));
}

// Every organisation comes after its higher one, one level deeper.
QString TreeProblem(const TTestDatabase &db, const TFilingMatrix &m)
{
    QHash<int, int> indexOf;
    for (int r = 0; r < m.Organisations.size(); ++r)
        indexOf.insert(m.Organisations.at(r).CompId, r);
    // Row 0 is skipped because it is the root: its higher organisation, if it has one, lies
    // outside the matrix.
    for (int r = 1; r < m.Organisations.size(); ++r) {
        const TFilingOrganisation &o = m.Organisations.at(r);
        // The higher organisation is read from the database, not from the matrix, so the order and
        // depths are checked against an independent source.
        const int higher = db.Scalar(QStringLiteral("SELECT HIGHER FROM COMPANY WHERE COMPID = ?"), {o.CompId}).toInt();
        if (!indexOf.contains(higher))
            return QStringLiteral("%1: higher %2 not shown").arg(o.Name).arg(higher);
        // Equality counts as a problem too: it would mean an organisation that is its own higher
        // one.
        if (indexOf.value(higher) >= r)
            return QStringLiteral("%1 before its higher organisation").arg(o.Name);
        if (m.Organisations.at(indexOf.value(higher)).Depth + 1 != o.Depth)
            return QStringLiteral("%1 at depth %2").arg(o.Name).arg(o.Depth);
        // Between an organisation and its branch only organisations of deeper levels.
        for (int k = indexOf.value(higher) + 1; k < r; ++k)
            if (m.Organisations.at(k).Depth <= m.Organisations.at(indexOf.value(higher)).Depth)
                return QStringLiteral("%1 separated from its higher organisation").arg(o.Name);
    }
    return {};
}

} // namespace

// The class has no fields: each test builds its own TTestDatabase as a local, so the tests do not
// depend on their order. A slot ending in _data supplies the rows for the slot of the same name.
class TestFilingMatrix : public QObject
{
    Q_OBJECT

private slots:
    void demoMatchesSql_data();
    void demoMatchesSql();
    void generatedTreeMatchesSql();
    void subtreeStartsAtTheChosenOrganisation();
    void templatesShown_data();
    void templatesShown();
    void groupFilterMatchesSql_data();
    void groupFilterMatchesSql();
    void problemsOnly_data();
    void problemsOnly();
    void unknownPeriodIsRefused();
    void boundUserSeesOnlyReadable_data();
    void boundUserSeesOnlyReadable();
};

void TestFilingMatrix::demoMatchesSql_data()
{
    QTest::addColumn<QString>("period");
    // The names must match PERIOD.NAME in the demo exactly, as the test finds the period's id by
    // them.
    QTest::newRow("whole group filed") << QStringLiteral("IV квартал 2025 года");
    QTest::newRow("some filed") << QStringLiteral("I квартал 2026 года");
    QTest::newRow("nothing filed") << QStringLiteral("Март 2026 года");
}

void TestFilingMatrix::demoMatchesSql()
{
    QFETCH(QString, period);
    TTestDatabase db(TTestDatabase::WithDemo);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    const int perId = db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), {period}).toInt();
    const int owner = db.Scalar(QStringLiteral("SELECT OWNER FROM CONFIG")).toInt();
    TFilingMatrix m;
    // The two empty members leave the organisation and the group unset. The matrix must then start
    // at the owner from CONFIG and apply no group.
    KV_DB(m = ReadFilingMatrix(db.Attachment(), {perId, {}, {}}));
    QCOMPARE(m.Root, owner);
    QCOMPARE(m.LeftOut, 0);
    // The expected cells are built from the matrix's own templates. Without this check a matrix
    // with no templates would be compared with an empty map and pass.
    QVERIFY(!m.Templates.isEmpty());
    const CellMap expected = CellsBySql(db, owner, perId, TemplateIds(m));
    QCOMPARE(CellsOf(m), expected);
    QCOMPARE(TotalsText(m.Totals()), TotalsText(TotalsOf(expected)));
    // Every entry of the period is somewhere in the matrix.
    const int entries = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE PERIOD = ?"), {perId}).toInt();
    // Cells holds one cell for each pair, so taking off the missing ones leaves those with an
    // entry: 12 cells with 5 missing make 7 entries. This catches a template wrongly left out
    // together with its entries, which the comparison above cannot see because it takes its
    // template list from the matrix.
    QCOMPARE(int(m.Cells.size()) - m.Totals()[size_t(TFilingState::Missing)], entries);
    QCOMPARE(TreeProblem(db, m), QString());
}

void TestFilingMatrix::generatedTreeMatchesSql()
{
    // 1 owner, 6 branches, 3 sub-branches each, 2 below every third of those: 1 + 6 + 18 + 12
    // organisations; three templates; entries in random states or none (fixed seed).
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int period = 0, other = 0, owner = 0;
    QList<int> orgs;
    QList<TTestTemplate> templates;
    KV_DB(period = d.Month(2026, 3));
    KV_DB(other = d.Month(2026, 2));
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    orgs << owner;
    // One counter numbers all levels, which keeps the names distinct and decides where leaves go.
    // The first branch is 1 and its sub-branches are 2, 3 and 6; 3 and 6 divide by three and get
    // leaves 4, 5 and 7, 8. Each later branch has one sub-branch with leaves, so the tree is
    // uneven.
    int counter = 0;
    for (int b = 0; b < 6; ++b) {
        int branch = 0;
        KV_DB(branch = d.Company(QStringLiteral("Филиал %1").arg(++counter), owner));
        orgs << branch;
        for (int s = 0; s < 3; ++s) {
            int sub = 0;
            KV_DB(sub = d.Company(QStringLiteral("Участок %1").arg(++counter), branch));
            orgs << sub;
            if (counter % 3 == 0)
                for (int k = 0; k < 2; ++k) {
                    int leaf = 0;
                    KV_DB(leaf = d.Company(QStringLiteral("Склад %1").arg(++counter), sub));
                    orgs << leaf;
                }
        }
    }
    for (int t = 0; t < 3; ++t) {
        TTemplateDef def;
        def.Code = QStringLiteral("G%1").arg(t);
        TTestTemplate tt;
        KV_DB(tt = d.Template(def));
        templates << tt;
    }
    // The fixed seed makes the same entries on each run, so a failure can be repeated.
    QRandomGenerator random(27);
    const QStringList states = {QStringLiteral("0"), QStringLiteral("N"), QStringLiteral("U"), QStringLiteral("C"),
                                QStringLiteral("E"), QStringLiteral("1")};
    for (int org : orgs)
        for (const TTestTemplate &t : templates) {
            // The pick runs from 0 to 7 and there are six states, so 6 and 7 leave the pair
            // without an entry in the period. Even picks also get an entry in the other month. A
            // pick of 6 therefore has an entry in February only and must still count as missing in
            // March.
            const int pick = int(random.bounded(8));
            if (pick < states.size())
                KV_DB(d.Entry(org, t.RepId, period, states.at(pick)));
            // Another period's entries never show.
            if (pick % 2 == 0)
                KV_DB(d.Entry(org, t.RepId, other, QStringLiteral("1")));
        }
    TFilingMatrix m;
    KV_DB(m = ReadFilingMatrix(db.Attachment(), {period, {}, {}}));
    // The sizes are compared first because a map of cells would hide a row listed twice: both
    // copies would fall on the same key.
    QCOMPARE(m.Organisations.size(), orgs.size());
    QCOMPARE(m.Templates.size(), templates.size());
    const CellMap expected = CellsBySql(db, owner, period, TemplateIds(m));
    QCOMPARE(CellsOf(m), expected);
    QCOMPARE(TreeProblem(db, m), QString());
    // Row and column totals against the same counts made by the server.
    for (int r = 0; r < m.Organisations.size(); ++r) {
        const TFilingTotals row = m.RowTotals(r);
        const int filed = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE BRANCH = ? AND PERIOD = ?"),
                                    {m.Organisations.at(r).CompId, period}).toInt();
        // This needs all the templates to be shown, as checked above, and at most one entry for
        // each pair, as the loop above makes them.
        QCOMPARE(row[size_t(TFilingState::Missing)], int(templates.size()) - filed);
        const int errors = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE BRANCH = ? AND PERIOD = ? "
                                                    "AND STATUS = 'E'"),
                                     {m.Organisations.at(r).CompId, period}).toInt();
        QCOMPARE(row[size_t(TFilingState::Errors)], errors);
    }
    for (int c = 0; c < m.Templates.size(); ++c) {
        const TFilingTotals column = m.ColumnTotals(c);
        for (const QString &status : states) {
            const int n = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE REPORT = ? AND PERIOD = ? "
                                                   "AND STATUS = ?"),
                                    {m.Templates.at(c).RepId, period, status}).toInt();
            // The total of a state is compared with the count of a single status, so each status
            // must lead to a state of its own: two used statuses sharing a state would give a sum
            // larger than either count.
            QCOMPARE(column[size_t(FilingStateOfStatus(status))], n);
        }
    }
}

void TestFilingMatrix::subtreeStartsAtTheChosenOrganisation()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int period = 0, owner = 0, a = 0, a1 = 0, a11 = 0, b = 0;
    KV_DB(period = d.Month(2026, 3));
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(a = d.Company(QStringLiteral("Филиал А"), owner));
    // Филиал Б is made before the units below Филиал А, so the order of creation differs from the
    // tree order expected at the end.
    KV_DB(b = d.Company(QStringLiteral("Филиал Б"), owner));
    KV_DB(a1 = d.Company(QStringLiteral("Участок А1"), a));
    KV_DB(a11 = d.Company(QStringLiteral("Склад А11"), a1));
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef{}));
    // This entry lies outside the chosen subtree, while the one below it is at its deepest level.
    // Only the latter may appear in the first matrix.
    KV_DB(d.Entry(b, t.RepId, period, QStringLiteral("E")));
    KV_DB(d.Entry(a11, t.RepId, period, QStringLiteral("1")));
    TFilingMatrix m;
    KV_DB(m = ReadFilingMatrix(db.Attachment(), {period, a, {}}));
    QCOMPARE(m.Root, a);
    QCOMPARE(m.Organisations.size(), 3);
    QCOMPARE(m.Organisations.at(0).CompId, a);
    // Depth is counted from the chosen organisation, not from the owner: Филиал А is 0 here and 1
    // in the whole tree, and Склад А11 is 2 instead of 3.
    QCOMPARE(m.Organisations.at(0).Depth, 0);
    QCOMPARE(m.Organisations.at(1).CompId, a1);
    QCOMPARE(m.Organisations.at(2).CompId, a11);
    QCOMPARE(m.Organisations.at(2).Depth, 2);
    QCOMPARE(m.Cell(2, 0).Status, QStringLiteral("1"));
    QCOMPARE(m.Cell(0, 0).DataId, 0);
    // The whole tree: branches in name order.
    KV_DB(m = ReadFilingMatrix(db.Attachment(), {period, {}, {}}));
    QList<int> order;
    for (const TFilingOrganisation &o : m.Organisations)
        order << o.CompId;
    // Each branch is followed by everything below it before the next branch starts, so Филиал Б
    // comes last although it is only one level deep.
    QCOMPARE(order, (QList<int>{owner, a, a1, a11, b}));
    // An organisation id that is not in the database must raise an error, not give an empty
    // matrix.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadFilingMatrix(db.Attachment(), {period, 99999, {}}));
}

void TestFilingMatrix::templatesShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<bool>("shown");
    // An empty change means that the test runs no UPDATE and the template stays as it was made.
    const QString none;
    QTest::newRow("valid in the period") << none << false << true;
    // The period is March 2026. This date is the first day after it and the next row's is the last
    // day before it, so both rows test the nearest dates outside.
    QTest::newRow("made after the period") << QStringLiteral("DATE1 = '2026-04-01'") << false << false;
    QTest::newRow("ended before the period") << QStringLiteral("DATE2 = '2026-02-28'") << false << false;
    // Being valid for a part of the period is enough to be shown.
    QTest::newRow("ending within the period") << QStringLiteral("DATE2 = '2026-03-15'") << false << true;
    QTest::newRow("consolidating") << QStringLiteral("ISPARENT = '1'") << false << false;
    QTest::newRow("closed to new entries") << QStringLiteral("READONLY = '1'") << false << false;
    // An entry in the period outweighs the flag that would hide the template, so figures already
    // filed stay visible. The last row shows the same for a template that has ended.
    QTest::newRow("closed, with an entry") << QStringLiteral("READONLY = '1'") << true << true;
    QTest::newRow("made on a date") << QStringLiteral("ONDAY = '1'") << false << false;
    QTest::newRow("ended, with an entry") << QStringLiteral("DATE2 = '2026-02-28'") << true << true;
}

void TestFilingMatrix::templatesShown()
{
    QFETCH(QString, change);
    QFETCH(bool, entry);
    QFETCH(bool, shown);
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int period = 0, owner = 0;
    KV_DB(period = d.Month(2026, 3));
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    // The first template is left unchanged as a control: it must be shown in each case, so a probe
    // that is absent cannot be explained by an empty matrix.
    TTestTemplate always, probe;
    TTemplateDef def;
    def.Code = QStringLiteral("A");
    KV_DB(always = d.Template(def));
    def.Code = QStringLiteral("B");
    KV_DB(probe = d.Template(def));
    // The entry is made before the change, while the template is still open and valid, as when a
    // report is filed and its template is closed later.
    if (entry)
        KV_DB(d.Entry(owner, probe.RepId, period, QStringLiteral("N")));
    // The assignment is pasted into the statement because a column name cannot be a bound
    // parameter. The WHERE clause keeps the change off the control template.
    if (!change.isEmpty())
        KV_DB(db.Exec(QStringLiteral("UPDATE REPORT SET %1 WHERE REPID = ?").arg(change), {probe.RepId}));
    TFilingMatrix m;
    KV_DB(m = ReadFilingMatrix(db.Attachment(), {period, {}, {}}));
    QCOMPARE(TemplateIds(m).contains(always.RepId), true);
    QCOMPARE(TemplateIds(m).contains(probe.RepId), shown);
}

void TestFilingMatrix::groupFilterMatchesSql_data()
{
    QTest::addColumn<QString>("period");
    QTest::newRow("whole group filed") << QStringLiteral("IV квартал 2025 года");
    QTest::newRow("some filed") << QStringLiteral("I квартал 2026 года");
}

// On the demo with two groups: every other template of the period in the first, one in the
// second, the rest in none. A group's matrix holds exactly the templates the whole matrix
// shows that SQL finds in the group, with the same cells and totals; the groups' names are
// read in name order and found whatever the case.
void TestFilingMatrix::groupFilterMatchesSql()
{
    QFETCH(QString, period);
    TTestDatabase db(TTestDatabase::WithDemo);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    const int perId = db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), {period}).toInt();
    const int owner = db.Scalar(QStringLiteral("SELECT OWNER FROM CONFIG")).toInt();
    TFilingMatrix all;
    KV_DB(all = ReadFilingMatrix(db.Attachment(), {perId, {}, {}}));
    // Three is the least that leaves two templates for the first group and one for the second.
    QVERIFY(all.Templates.size() >= 3);
    // The groups are inserted against their name order, so the order checked below cannot come
    // from the order of insertion. Both rows pass 0 as the key; the real ids are read back
    // afterwards.
    KV_DB(db.Exec(QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Квартальные')")));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Годовые')")));
    QList<TTemplateGroup> groups;
    KV_DB(groups = ReadTemplateGroups(db.Attachment()));
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).Name, QStringLiteral("Годовые"));
    // The positions rely on the name order: Годовые was just checked to be first, so Квартальные
    // is second.
    const int quarterly = groups.at(1).GroupId, yearly = groups.at(0).GroupId;
    // With five templates, 0, 2 and 4 go to the quarterly group, 1 goes to the yearly one below,
    // and 3 stays in none.
    for (int c = 0; c < all.Templates.size(); c += 2)
        KV_DB(db.Exec(QStringLiteral("UPDATE REPORT SET REPGROUP = ? WHERE REPID = ?"),
                      {quarterly, all.Templates.at(c).RepId}));
    KV_DB(db.Exec(QStringLiteral("UPDATE REPORT SET REPGROUP = ? WHERE REPID = ?"), {yearly, all.Templates.at(1).RepId}));
    TTemplateGroup found;
    // The spaces around the name and the small first letter must not keep the group from being
    // found.
    KV_DB(found = FindTemplateGroup(db.Attachment(), QStringLiteral("  квартальные ")));
    QCOMPARE(found.GroupId, quarterly);
    for (const int group : {quarterly, yearly}) {
        TFilingRequest request;
        request.Period = perId;
        request.Group = group;
        TFilingMatrix m;
        KV_DB(m = ReadFilingMatrix(db.Attachment(), request));
        QList<int> expected;
        // Going through the whole matrix's templates in their order makes the comparison require
        // that the filter keeps that order.
        for (const int id : TemplateIds(all))
            if (db.Scalar(QStringLiteral("SELECT REPGROUP FROM REPORT WHERE REPID = ?"), {id}).toInt() == group)
                expected << id;
        QCOMPARE(TemplateIds(m), expected);
        QCOMPARE(m.GroupName, group == quarterly ? QStringLiteral("Квартальные") : QStringLiteral("Годовые"));
        // The expected rows are the owner's whole subtree, so an organisation with no entry in the
        // group must still have its row, with missing cells.
        const CellMap cells = CellsBySql(db, owner, perId, expected);
        QCOMPARE(CellsOf(m), cells);
        QCOMPARE(TotalsText(m.Totals()), TotalsText(TotalsOf(cells)));
    }
    // Without a group: every template, in or out of a group.
    TFilingMatrix again;
    KV_DB(again = ReadFilingMatrix(db.Attachment(), {perId, {}, {}}));
    QCOMPARE(TemplateIds(again), TemplateIds(all));
    QVERIFY(again.GroupName.isEmpty());
    // A group that does not exist is refused.
    TFilingRequest unknown;
    // The period is a real one, so that the unknown group is the only ground for an error.
    unknown.Period = perId;
    unknown.Group = 987654;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ReadFilingMatrix(db.Attachment(), unknown));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, FindTemplateGroup(db.Attachment(), QStringLiteral("Месячные")));
}

void TestFilingMatrix::problemsOnly_data()
{
    QTest::addColumn<QString>("status"); // "-": no entry
    QTest::addColumn<bool>("problem");
    QTest::newRow("missing") << QStringLiteral("-") << true;
    QTest::newRow("errors") << QStringLiteral("E") << true;
    QTest::newRow("conditions changed") << QStringLiteral("C") << true;
    QTest::newRow("changed after check") << QStringLiteral("U") << true;
    QTest::newRow("checked") << QStringLiteral("1") << false;
    QTest::newRow("new") << QStringLiteral("N") << false;
    QTest::newRow("empty") << QStringLiteral("0") << false;
}

// The owner's row has no problem in any case, so whether ProblemsOnly keeps a row depends on the
// branch's second cell alone.
void TestFilingMatrix::problemsOnly()
{
    QFETCH(QString, status);
    QFETCH(bool, problem);
    // The owner's two entries are fine; the branch's second template varies.
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int period = 0, owner = 0, branch = 0;
    KV_DB(period = d.Month(2026, 3));
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(branch = d.Company(QStringLiteral("Филиал"), owner));
    TTemplateDef def;
    TTestTemplate t1, t2;
    def.Code = QStringLiteral("A");
    KV_DB(t1 = d.Template(def));
    def.Code = QStringLiteral("B");
    KV_DB(t2 = d.Template(def));
    for (const TTestTemplate &t : {t1, t2})
        KV_DB(d.Entry(owner, t.RepId, period, QStringLiteral("1")));
    KV_DB(d.Entry(branch, t1.RepId, period, QStringLiteral("1")));
    if (status != QLatin1String("-"))
        KV_DB(d.Entry(branch, t2.RepId, period, status));
    TFilingMatrix m;
    KV_DB(m = ReadFilingMatrix(db.Attachment(), {period, {}, {}}));
    QCOMPARE(m.Organisations.size(), 2);
    const TFilingMatrix problems = m.ProblemsOnly();
    // The owner must go even when its branch stays: the filter does not keep higher organisations
    // for the sake of those below them.
    QCOMPARE(problems.Organisations.size(), problem ? 1 : 0);
    // Rows are filtered but columns are not, so one remaining row still has both cells, the
    // checked one included: 1 x 2, or 0 x 2 without a problem.
    QCOMPARE(problems.Cells.size(), problems.Organisations.size() * m.Templates.size());
    if (problem) {
        QCOMPARE(problems.Organisations.first().CompId, branch);
        // The branch moves from row 1 to row 0 when the owner's row goes, so the same cell has two
        // addresses. Column 1 is the template with code B.
        QCOMPARE(problems.Cell(0, 1).State(), m.Cell(1, 1).State());
    }
    QCOMPARE(IsFilingProblem(m.Cell(1, 1).State()), problem);
}

void TestFilingMatrix::unknownPeriodIsRefused()
{
    TTestDatabase db(TTestDatabase::WithDemo);
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    // The exception is caught by hand because its text is checked too: the message must speak of
    // the period, so an error for some other reason does not pass. If nothing is thrown, QFAIL
    // ends the test.
    try {
        ReadFilingMatrix(db.Attachment(), {987654, {}, {}});
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("Период")), qPrintable(e.Message()));
    }
}

void TestFilingMatrix::boundUserSeesOnlyReadable_data()
{
    QTest::addColumn<QString>("right");     // the organisation the user reads with its subtree
    QTest::addColumn<QStringList>("shown"); // in order, with depths after a colon
    QTest::addColumn<int>("leftOut");
    QTest::newRow("the owner's subtree")
        << QStringLiteral("H") << QStringList{"H:0", "A:1", "A1:2", "B:1"} << 0;
    // Of the four organisations the owner and branch B are left out, which makes 2. The branch
    // that can be read becomes the top, at depth 0.
    QTest::newRow("one branch") << QStringLiteral("A") << QStringList{"A:0", "A1:1"} << 2;
    // A1 is shown although neither organisation above it can be read. H, A and B make the 3 left
    // out.
    QTest::newRow("below an unreadable branch") << QStringLiteral("A1") << QStringList{"A1:0"} << 3;
}

void TestFilingMatrix::boundUserSeesOnlyReadable()
{
    QFETCH(QString, right);
    QFETCH(QStringList, shown);
    QFETCH(int, leftOut);
    const QString server = qEnvironmentVariable("KV_TEST_SERVER");
    // Without a server named in the environment the test is skipped, not failed.
    if (server.isEmpty())
        QSKIP("needs the test server (KV_TEST_SERVER)");
    TTestDatabase db(TTestDatabase::SchemaOnly, server, qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"));
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    // Short keys stand for the ids, which are known only once the rows exist. The data rows use
    // the same keys.
    QHash<QString, int> org;
    int period = 0;
    KV_DB(period = d.Month(2026, 3));
    KV_DB(org[QStringLiteral("H")] = d.Owner(QStringLiteral("Головная")));
    KV_DB(org[QStringLiteral("A")] = d.Company(QStringLiteral("Филиал А"), org.value(QStringLiteral("H"))));
    KV_DB(org[QStringLiteral("A1")] = d.Company(QStringLiteral("Участок А1"), org.value(QStringLiteral("A"))));
    KV_DB(org[QStringLiteral("B")] = d.Company(QStringLiteral("Филиал Б"), org.value(QStringLiteral("H"))));
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef{}));
    for (const QString &o : {QStringLiteral("A1"), QStringLiteral("B")})
        KV_DB(d.Entry(org.value(o), t.RepId, period, QStringLiteral("E")));
    const QString user = QStringLiteral("KVF_READER");
    const QString password = QStringLiteral("Kv-filing-1");
    // The user belongs to the server, not to the test database, so one may remain from a run that
    // stopped at a failed check before the DROP at the end. CREATE OR ALTER accepts that user. The
    // name and password are put into the text because this statement takes no parameters.
    KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp").arg(user, password)));
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME, SETUP) VALUES (?, '0')"), {user}));
    // The right is given on one organisation with the subtree flag set, which is why a right on A
    // also shows A1.
    KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) VALUES (?, ?, '1', 1)"),
                  {user, org.value(right)}));
    std::shared_ptr<fb::Attachment> reader;
    KV_DB(reader = db.ConnectAs(user, password));
    TFilingMatrix m;
    // The matrix is read through the bound user's connection. The one that made the data would not
    // put this user's rights to the test.
    KV_DB(m = ReadFilingMatrix(reader, {period, {}, {}}));
    QStringList got;
    // key() turns the id back into its short key. An organisation the test did not make would give
    // an empty key, such as ":0", and fail the comparison.
    for (const TFilingOrganisation &o : m.Organisations)
        got << QStringLiteral("%1:%2").arg(org.key(o.CompId)).arg(o.Depth);
    QCOMPARE(got, shown);
    QCOMPARE(m.LeftOut, leftOut);
    // The text about organisations left out must be empty exactly when there are none.
    QCOMPARE(m.LeftOutText().isEmpty(), leftOut == 0);
    KV_DB(db.Exec(QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(user)));
}

// The tests need no window system, so this main creates a QCoreApplication and runs without a
// display.
QTEST_GUILESS_MAIN(TestFilingMatrix)
#include "tst_filingmatrix.moc"
