// SUMREPTOBUFFER, PARENTREPTOBUFFER, REPROWTOBUFFER and OBJECTNAME: sums over a tree of
// organisations, consolidating templates, row details and full names.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

class TestConsolidation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sumsOverTwoLevelTree_data();
    void sumsOverTwoLevelTree();
    void everyValidRowAppearsWithSummary();
    void sumsTheColumnsOfThePeriod_data();
    void sumsTheColumnsOfThePeriod();
    void earlierRowsOfTheKeyAreReplaced();
    void consolidatingTemplate();
    void consolidatingTemplateWithCycle();
    void rowDetail();
    void serverCallerOfTheDocumentedInterface();
    void objectName_data();
    void objectName();

private:
    // Owner O with branches A (with A1 and A2 below it) and B. Entries of template m_t for
    // m_period: O base 1, A 100, A1 1000, A2 10000, B 100000 (value at row r, column c:
    // base + 10 r + c). Another period holds entries that must never count.
    void buildTree();

    std::unique_ptr<TTestDatabase> m_db;
    int m_period = 0;
    // Holds one entry of A after buildTree(), so a sum that ignored the period would come out
    // different.
    int m_otherPeriod = 0;
    // Set by buildTree() only; a test that does not call it works with keys of its own.
    int m_owner = 0, m_a = 0, m_a1 = 0, m_a2 = 0, m_b = 0;
    TTestTemplate m_t;
};

void TestConsolidation::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_period = d.Month(2025, 12));
    KV_DB(m_otherPeriod = d.Month(2025, 11));
}

void TestConsolidation::cleanup()
{
    m_db.reset();
}

// Needs init() to have set both periods. Each parent is created before its branches because
// Company() takes the parent's key. The bases are different powers of ten, so a sum shows which
// organisations went into it: 11100 can only be A, A1 and A2.
void TestConsolidation::buildTree()
{
    TTestData d(*m_db);
    KV_DB(m_owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(m_a = d.Company(QStringLiteral("Филиал А"), m_owner));
    KV_DB(m_a1 = d.Company(QStringLiteral("Отделение А1"), m_a));
    KV_DB(m_a2 = d.Company(QStringLiteral("Отделение А2"), m_a));
    KV_DB(m_b = d.Company(QStringLiteral("Филиал Б"), m_owner));
    TTemplateDef def;
    def.Columns = 2;
    KV_DB(m_t = d.Template(def));
    KV_DB(d.FilledEntry(m_owner, m_t, m_period, 1));
    KV_DB(d.FilledEntry(m_a, m_t, m_period, 100));
    KV_DB(d.FilledEntry(m_a1, m_t, m_period, 1000));
    KV_DB(d.FilledEntry(m_a2, m_t, m_period, 10000));
    KV_DB(d.FilledEntry(m_b, m_t, m_period, 100000));
    // With base 5 the first cell is 5, which earlierRowsOfTheKeyAreReplaced() looks for when it
    // consolidates this period.
    KV_DB(d.FilledEntry(m_a, m_t, m_otherPeriod, 5));
}

void TestConsolidation::sumsOverTwoLevelTree_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("bases"); // sum of the bases of the organisations counted
    QTest::addColumn<int>("count");    // how many organisations
    // 100 + 1000 + 10000 + 100000 from A, A1, A2 and B; the owner's own 1 is left out.
    QTest::newRow("all branches of the owner") << "sum-2" << 111100.0 << 4;
    QTest::newRow("owner with branches") << "sum-1" << 111101.0 << 5;
    // 100 + 1000 + 10000: the branch itself counts along with the two below it.
    QTest::newRow("branch with its own branches") << "parentA" << 11100.0 << 3;
    QTest::newRow("branch without branches") << "parentB" << 100000.0 << 1;
}

// Each organisation adds its base and its own 10 r + c, so a cell must equal bases + count * (10 r
// + c). For all branches of the owner, the third row's second column is 111100 + 4 * 21 = 111184.
void TestConsolidation::sumsOverTwoLevelTree()
{
    QFETCH(QString, call);
    QFETCH(double, bases);
    QFETCH(int, count);
    buildTree();
    int key = 0;
    if (call.startsWith(QLatin1String("sum"))) {
        // Type -2 sums the branches without the owner, -1 includes the owner.
        const int type = call == QLatin1String("sum-2") ? -2 : -1;
        KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(?, ?, ?, ?)"),
                         {type, m_owner, m_t.RepId, m_period}));
        // The two procedures store under different keys, so the check below has to look under the
        // one that belongs to the call made.
        key = -m_t.RepId;
    } else {
        const int branch = call == QLatin1String("parentA") ? m_a : m_b;
        KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"),
                         {branch, m_t.RepId, m_period}));
        key = -branch;
    }
    QCOMPARE(proc::BufferCount(*m_db, key), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c)
            PROC_COMPARE_FIGURE(proc::Buffered(*m_db, key, m_t.RowIds[r], c + 1), bases + count * (10.0 * r + c));
    }
}

void TestConsolidation::everyValidRowAppearsWithSummary()
{
    // A row no entry filled still appears; rows carry their SUMMARY strings.
    TTestData d(*m_db);
    int owner = 0, branch = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(branch = d.Company(QStringLiteral("Филиал"), owner));
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 2;
    // Indexes here count from 0: this is the second row, and the next line marks the second
    // column.
    def.SummaryRows = {1};
    def.SummaryColumns = {1};
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int dataId = 0;
    KV_DB(dataId = d.Entry(branch, t.RepId, m_period));
    // Only the first row gets figures; the second has none in any entry and must still come out.
    KV_DB(d.Figures(dataId, t.RowIds[0], {3, 4}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"), {owner, t.RepId, m_period}));
    QList<QVariantList> rows;
    // Ordering by ROWNUM makes rows[i] the template's row i, which the checks by index rely on.
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT \"ROW\", SUMMARY, COL1, COL2 FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"), {-t.RepId}));
    QCOMPARE(rows.size(), 2);
    // SUMMARY has 25 characters, one per column; the template uses the first two, so the other 23
    // are zeros.
    const QString rest = QString(23, QLatin1Char('0'));
    // The first row is not a summary row, so only its second column is flagged.
    QCOMPARE(rows[0][1].toString(), QStringLiteral("01") + rest);
    // A summary row has both of its columns flagged, whatever the column's own mark.
    QCOMPARE(rows[1][1].toString(), QStringLiteral("11") + rest);
    PROC_COMPARE_FIGURE(rows[0][2], 3.0);
    // NaN stands for a cell without a figure, which is different from a sum of 0.
    PROC_COMPARE_FIGURE(rows[1][2], std::nan(""));
}

// Every column valid in the period is summed, however many the template has and wherever
// they stand among the 25; a column that is not part of the report in the period (closed
// before it, or no column at all) stays empty, whatever figures are stored in it.
void TestConsolidation::sumsTheColumnsOfThePeriod_data()
{
    QTest::addColumn<QList<int>>("colNums");
    QTest::addColumn<int>("closed"); // a column closed before the period; 0: none
    auto upTo = [](int n) {
        QList<int> l;
        for (int c = 1; c <= n; ++c)
            l << c;
        return l;
    };
    QTest::newRow("4 columns") << upTo(4) << 0;
    QTest::newRow("5 columns") << upTo(5) << 0;
    QTest::newRow("8 columns") << upTo(8) << 0;
    QTest::newRow("9 columns") << upTo(9) << 0;
    QTest::newRow("12 columns") << upTo(12) << 0;
    QTest::newRow("13 columns") << upTo(13) << 0;
    QTest::newRow("all 25") << upTo(25) << 0;
    QTest::newRow("column 25 beside column 2") << QList<int>{2, 25} << 0;
    QTest::newRow("column 13 alone") << QList<int>{13} << 0;
    QTest::newRow("a closed column among them") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("a closed column beyond them") << QList<int>{1, 2} << 20;
}

void TestConsolidation::sumsTheColumnsOfThePeriod()
{
    QFETCH(QList<int>, colNums);
    QFETCH(int, closed);
    TTestData d(*m_db);
    int owner = 0, a = 0, b = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(a = d.Company(QStringLiteral("Филиал А"), owner));
    KV_DB(b = d.Company(QStringLiteral("Филиал Б"), owner));
    TTemplateDef def;
    def.Columns = 0;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    for (int c : colNums)
        KV_DB(d.Column(t.RepId, c));
    if (closed)
        KV_DB(d.Column(t.RepId, closed, QDate(2025, 1, 1), QDate(2025, 6, 30)));
    // Entry of branch A: 100 r + c in all 25 columns; of branch B: 1000 + 100 r + c.
    for (int branch : {a, b}) {
        int dataId = 0;
        KV_DB(dataId = d.Entry(branch, t.RepId, m_period));
        for (int r = 0; r < 3; ++r) {
            QVariantList values;
            for (int c = 1; c <= 25; ++c)
                values << (branch == b ? 1000.0 : 0.0) + 100.0 * r + c;
            KV_DB(d.Figures(dataId, t.RowIds[r], values));
        }
    }
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"), {owner, t.RepId, m_period}));
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c <= 25; ++c) {
            const QVariant sum = proc::Buffered(*m_db, -t.RepId, t.RowIds[r], c);
            if (colNums.contains(c))
                PROC_COMPARE_FIGURE(sum, 1000.0 + 2 * (100.0 * r + c));
            else
                QVERIFY2(sum.isNull(), qPrintable(QStringLiteral("row %1, column %2: %3").arg(r).arg(c).arg(sum.toString())));
        }
    }
}

void TestConsolidation::earlierRowsOfTheKeyAreReplaced()
{
    buildTree();
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"), {m_a, m_t.RepId, m_period}));
    // Spoils the stored figures so that rows left over from the first run can be told from new
    // ones.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL1 = -1 WHERE DATAID = ?"), {-m_a}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"), {m_a, m_t.RepId, m_otherPeriod}));
    // Three rows, not six: the second run replaces the rows of the key and does not append to
    // them.
    QCOMPARE(proc::BufferCount(*m_db, -m_a), 3);
    // Only A has an entry in the other period, so the cell is 5; adding to the spoiled row would
    // give -1 + 5 = 4.
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -m_a, m_t.RowIds[0], 1), 5.0);
}

void TestConsolidation::consolidatingTemplate()
{
    // Consolidating template P (no entries of its own) over template X:
    //   P.010 = 2 * X.010 (row kind, every column), P.020 = P.010 + X.020 / column 1 (cell
    //   kind) in column 1, and P.030 has no formula (stays empty).
    // Evaluated for each organisation of A's subtree and summed; A2 has no entry of X,
    // which counts as 0.
    TTestData d(*m_db);
    int owner = 0, a = 0, a1 = 0, a2 = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(a = d.Company(QStringLiteral("А"), owner));
    KV_DB(a1 = d.Company(QStringLiteral("А1"), a));
    KV_DB(a2 = d.Company(QStringLiteral("А2"), a));
    TTemplateDef sx;
    sx.Code = QStringLiteral("X");
    sx.Rows = 2;
    sx.Columns = 2;
    TTestTemplate x;
    KV_DB(x = d.Template(sx));
    // Copied after sx is filled in, so P keeps X's two columns; only the code, the row count and
    // the Parent flag differ.
    TTemplateDef sp = sx;
    sp.Code = QStringLiteral("P");
    sp.Rows = 3;
    sp.Parent = true;
    TTestTemplate p;
    KV_DB(p = d.Template(sp));
    // The empty QVariant in place of a column applies the formula to every column; the last number
    // of an element is its coefficient.
    KV_DB(d.Condition(p.RepId, p.RowIds[0], QVariant(), QStringLiteral("E"), true, {{x.RowIds[0], QVariant(), 2}}));
    // Refers to P.010, itself a formula, so that row has to be worked out before this one.
    KV_DB(d.Condition(p.RepId, p.RowIds[1], p.ColIds[0], QStringLiteral("E"), true,
                      {{p.RowIds[0], p.ColIds[0], 1}, {x.RowIds[1], x.ColIds[0], 1}}));
    KV_DB(d.FilledEntry(a, x, m_period, 1));   // 010: 1 2; 020: 11 12
    KV_DB(d.FilledEntry(a1, x, m_period, 100)); // 010: 100 101; 020: 110 111
    // The owner is above A, so its 5000 must stay out of the first consolidation and appear only
    // in the last one.
    KV_DB(d.FilledEntry(owner, x, m_period, 5000));
    // A2 matters only by being in the tree without an entry; its key is not needed.
    Q_UNUSED(a2);

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"), {a, p.RepId, m_period}));
    QCOMPARE(proc::BufferCount(*m_db, -a), 3);
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -a, p.RowIds[0], 1), 2 * (1 + 100.0));
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -a, p.RowIds[0], 2), 2 * (2 + 101.0));
    // P.010 gives 2 * 101 = 202 and X.020 gives 11 + 110 = 121, so the cell is 323.
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -a, p.RowIds[1], 1), 2 * (1 + 100.0) + (11 + 110.0));
    // The formula of P.020 covers column 1 alone, so column 2 stays empty.
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -a, p.RowIds[1], 2), std::nan(""));
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -a, p.RowIds[2], 1), std::nan(""));
    QList<QVariantList> masks;
    KV_DB(masks = m_db->Rows(QStringLiteral("SELECT SUMMARY FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"), {-a}));
    // In a consolidating template the flags mark the cells that have a formula: both columns of
    // P.010, the first of P.020, none of P.030. The third character is beyond the two columns.
    QCOMPARE(masks[0][0].toString().left(3), QStringLiteral("110"));
    QCOMPARE(masks[1][0].toString().left(3), QStringLiteral("100"));
    QCOMPARE(masks[2][0].toString().left(3), QStringLiteral("000"));

    // The owner with every branch, through SUMREPTOBUFFER.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-1, ?, ?, ?)"), {owner, p.RepId, m_period}));
    // The owner's entry now counts too: 2 * (1 + 100 + 5000) = 10202.
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -p.RepId, p.RowIds[0], 1), 2 * (1 + 100.0 + 5000));
}

void TestConsolidation::consolidatingTemplateWithCycle()
{
    // P.010 = P.020 and P.020 = P.010: the consolidation is refused and leaves the rows an
    // earlier consolidation of the same key had.
    TTestData d(*m_db);
    int owner = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    TTemplateDef sp;
    sp.Code = QStringLiteral("P");
    sp.Rows = 2;
    sp.Parent = true;
    TTestTemplate p;
    KV_DB(p = d.Template(sp));
    // Runs before the formulas exist, so it succeeds and leaves the two rows that the refused run
    // must not remove.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-1, ?, ?, ?)"), {owner, p.RepId, m_period}));
    QCOMPARE(proc::BufferCount(*m_db, -p.RepId), 2);
    KV_DB(d.Condition(p.RepId, p.RowIds[0], QVariant(), QStringLiteral("E"), true, {{p.RowIds[1], QVariant(), 1}}));
    KV_DB(d.Condition(p.RepId, p.RowIds[1], QVariant(), QStringLiteral("E"), true, {{p.RowIds[0], QVariant(), 1}}));
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-1, ?, ?, ?)"),
                             {owner, p.RepId, m_period}),
                  QStringLiteral("E_REP_FORMULA_CYCLE"));
    QCOMPARE(proc::BufferCount(*m_db, -p.RepId), 2);
}

void TestConsolidation::rowDetail()
{
    buildTree();
    TTestData d(*m_db);
    // An organisation outside the owner's tree with an entry is listed too; one without an
    // entry is not; an entry without figures of the row gives an empty line.
    int outside = 0, none = 0, empty = 0;
    KV_DB(outside = d.Company(QStringLiteral("Посторонняя")));
    KV_DB(none = d.Company(QStringLiteral("Без отчета"), m_owner));
    KV_DB(empty = d.Company(QStringLiteral("Ааа пустая"), m_owner));
    KV_DB(d.FilledEntry(outside, m_t, m_period, 7));
    // An entry with no figures at all, as opposed to the organisation above that has no entry.
    KV_DB(d.Entry(empty, m_t.RepId, m_period));
    Q_UNUSED(none);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"),
                     {m_t.RepId, m_period, m_t.RowIds[1]}));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT \"ROW\", NAME, COL1, COL2 FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"), {-10 * m_t.RepId}));
    // Five organisations of the tree plus the outside one and the one with an empty entry.
    QCOMPARE(rows.size(), 7);
    // For row details the ROW column holds the organisation's key. Lines are ordered by the bare
    // name, not the full one: by full name "АО Головная" would come before "ООО Ааа пустая".
    QCOMPARE(rows[0][0].toInt(), empty);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("ООО Ааа пустая"));
    PROC_COMPARE_FIGURE(rows[0][2], std::nan(""));
    QCOMPARE(rows[1][1].toString(), QStringLiteral("АО Головная"));
    // The second row of the owner's entry: base 1 + 10 * 1 + 0 = 11, and 12 in the next column.
    PROC_COMPARE_FIGURE(rows[1][2], 11.0);
    PROC_COMPARE_FIGURE(rows[1][3], 12.0);
    QCOMPARE(rows[2][0].toInt(), m_a1);
    PROC_COMPARE_FIGURE(rows[2][2], 1010.0);
    QCOMPARE(rows[6][0].toInt(), m_b);
    PROC_COMPARE_FIGURE(rows[6][3], 100011.0);
    // A row of another template is refused.
    TTestTemplate other;
    TTemplateDef so;
    so.Code = QStringLiteral("O");
    KV_DB(other = d.Template(so));
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPROWTOBUFFER(?, ?, ?)"),
                             {m_t.RepId, m_period, other.RowIds[0]}),
                  QStringLiteral("E_REP_NO_ROW"));
}

void TestConsolidation::serverCallerOfTheDocumentedInterface()
{
    // A procedure of the server written to the consolidation procedures' interface (inputs
    // only, no outputs) runs them; the left-out count is asked for apart, here 0: no rights
    // bind on the embedded engine.
    buildTree();
    const QString block = QStringLiteral(
        "EXECUTE BLOCK (O INTEGER = ?, A INTEGER = ?, T INTEGER = ?, P INTEGER = ?, R INTEGER = ?) "
        "RETURNS (S INTEGER, PA INTEGER, RD INTEGER) AS "
        "BEGIN "
        "  EXECUTE PROCEDURE SUMREPTOBUFFER(-1, :O, :T, :P); "
        "  EXECUTE PROCEDURE PARENTREPTOBUFFER(:A, :T, :P); "
        "  EXECUTE PROCEDURE REPROWTOBUFFER(:T, :P, :R); "
        "  SELECT LEFTOUT FROM BUFFERLEFTOUT(-:T) INTO :S; "
        "  SELECT LEFTOUT FROM BUFFERLEFTOUT(-:A) INTO :PA; "
        "  SELECT LEFTOUT FROM BUFFERLEFTOUT(-10 * :T) INTO :RD; "
        "  SUSPEND; "
        "END");
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(block, {m_owner, m_a, m_t.RepId, m_period, m_t.RowIds[0]}));
    QCOMPARE(rows, (QList<QVariantList>{{0, 0, 0}}));
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -m_t.RepId, m_t.RowIds[0], 1), 111101.0);
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, -m_a, m_t.RowIds[0], 1), 11100.0);
    QCOMPARE(proc::BufferCount(*m_db, -10 * m_t.RepId), 5);
    // The procedures name no outputs in the server's catalogue.
    QCOMPARE(m_db->Scalar(QStringLiteral(
                 "SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PARAMETER_TYPE = 1 AND "
                 "RDB$PROCEDURE_NAME IN ('SUMREPTOBUFFER', 'PARENTREPTOBUFFER', 'REPROWTOBUFFER')")).toInt(),
             0);
}

void TestConsolidation::objectName_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("form and quotes") << "ООО" << "\"" << "0" << "ООО \"Ромашка\"";
    QTest::newRow("no form, blank quotes") << "" << " " << "0" << "Ромашка";
    // The lookup form puts the legal form in brackets after the name and drops the quotes.
    QTest::newRow("lookup form") << "ООО" << "\"" << "1" << "Ромашка (ООО)";
    QTest::newRow("lookup without form") << "" << " " << "1" << "Ромашка";
}

void TestConsolidation::objectName()
{
    QFETCH(QString, form);
    QFETCH(QString, quote);
    QFETCH(QString, lookup);
    QFETCH(QString, expected);
    int id = 0;
    // An empty form is stored as NULL, while the quote columns get the blank as it is.
    KV_DB(id = m_db->InsertKey(QStringLiteral(
        "INSERT INTO COMPANY (COMPID, FORM, NAME, BEGINQUOTE, ENDQUOTE) VALUES (1, ?, 'Ромашка', ?, ?) "
        "RETURNING COMPID"), {form.isEmpty() ? QVariant() : QVariant(form), quote, quote}));
    QVariantList row;
    KV_DB(row = proc::ExecRow(m_db->Attachment(), QStringLiteral("EXECUTE PROCEDURE OBJECTNAME(?, ?)"), {id, lookup}));
    QCOMPARE(row.size(), 2);
    QCOMPARE(row[0].toString(), expected);
    QCOMPARE(row[1].toString(), QStringLiteral("C"));
    // An unknown key gives an empty name.
    KV_DB(row = proc::ExecRow(m_db->Attachment(), QStringLiteral("EXECUTE PROCEDURE OBJECTNAME(?)"), {id + 1000}));
    // Holds for NULL as well as for an empty string, since both convert to an empty QString; the
    // kind in the second column has to be NULL.
    QCOMPARE(row[0].toString(), QString());
    QVERIFY(row[1].isNull());
}

QTEST_GUILESS_MAIN(TestConsolidation)
#include "tst_consolidation.moc"
