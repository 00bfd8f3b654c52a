// RECALCREPORT and SUMREPCOND: formulas of computed cells, their order, cycles, elements of
// other templates, the choice of formula, null values, and the entry state.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

class TestRecalcReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void computesInDependencyOrder();
    void cycleIsReportedAndChangesNothing();
    void crossTemplateElements();
    void nullValues();
    void formulaChoice_data();
    void formulaChoice();
    void onlyEnabledValidCalculatingConditions();
    void stateAfterRecalc_data();
    void stateAfterRecalc();
    void unchangedFiguresKeepState_data();
    void unchangedFiguresKeepState();
    void onlyChangedCellsAreWritten();
    void reportWithoutFormulasIsLeftAlone();
    void emptyEntryIsLeftAlone();
    void floatingRowEntryIsRefused();
    void sumRepCondReadsWorkingCopy();
    void sumRepCondOnConsolidation();

private:
    std::unique_ptr<TTestDatabase> m_db;
    int m_branch = 0;
    int m_period = 0;
};

void TestRecalcReport::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_branch = d.Company(QStringLiteral("Филиал")));
    KV_DB(m_period = d.Month(2025, 6));
}

void TestRecalcReport::cleanup()
{
    m_db.reset();
}

void TestRecalcReport::computesInDependencyOrder()
{
    // Columns: 3 = 1 + 2 (column condition). Rows: 040 = 010 + 020 + 030 (row condition,
    // also in column 3, where it reads the computed cells), 050 = 2 * 040, 060 = 050 - 010.
    // The conditions are created from the last to the first, so key order is not
    // dependency order.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 6;
    def.Columns = 3;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    const auto &c = t.ColIds;
    KV_DB(d.Condition(t.RepId, r[5], QVariant(), QStringLiteral("E"), true,
                      {{r[4], QVariant(), 1}, {r[0], QVariant(), -1}}));
    KV_DB(d.Condition(t.RepId, r[4], QVariant(), QStringLiteral("E"), true, {{r[3], QVariant(), 2}}));
    KV_DB(d.Condition(t.RepId, r[3], QVariant(), QStringLiteral("E"), true,
                      {{r[0], QVariant(), 1}, {r[1], QVariant(), 1}, {r[2], QVariant(), 1}}));
    KV_DB(d.Condition(t.RepId, QVariant(), c[2], QStringLiteral("E"), true, {{0, c[0], 1}, {0, c[1], 1}}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    // Stale values in every computed cell.
    KV_DB(d.Figures(dataId, r[0], {1, 2, 999}));
    KV_DB(d.Figures(dataId, r[1], {10, 20, 999}));
    KV_DB(d.Figures(dataId, r[2], {100, 200, 999}));
    KV_DB(d.Figures(dataId, r[3], {999, 999, 999}));
    KV_DB(d.Figures(dataId, r[4], {999, 999, 999}));

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));

    const double expected[6][3] = {
        {1, 2, 3}, {10, 20, 30}, {100, 200, 300}, {111, 222, 333}, {222, 444, 666}, {221, 442, 663}};
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 3; ++col)
            PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, r[row], col + 1), expected[row][col]);
    }
}

void TestRecalcReport::cycleIsReportedAndChangesNothing()
{
    // 020 = 030, 030 = 010 + 020: a cycle; 040 = 010 is fine but must not be written either.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    KV_DB(d.Condition(t.RepId, r[1], QVariant(), QStringLiteral("E"), true, {{r[2], QVariant(), 1}}));
    KV_DB(d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), true,
                      {{r[0], QVariant(), 1}, {r[1], QVariant(), 1}}));
    KV_DB(d.Condition(t.RepId, r[3], QVariant(), QStringLiteral("E"), true, {{r[0], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1, QStringLiteral("1")));
    const QString before = proc::Snapshot(*m_db);

    bool refused = false;
    try {
        m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId});
    } catch (const EDBEngineError &e) {
        refused = true;
        QVERIFY2(e.Message().contains(QStringLiteral("E_REP_FORMULA_CYCLE")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("по кругу")), qPrintable(e.Message()));
        // The cells of the cycle are named, the cell that merely lies outside it is not.
        QVERIFY2(e.Message().contains(QStringLiteral("[020, гр.1], [030, гр.1]")), qPrintable(e.Message()));
        QVERIFY2(!e.Message().contains(QStringLiteral("[040")), qPrintable(e.Message()));
    }
    QVERIFY(refused);
    QCOMPARE(proc::Snapshot(*m_db), before);
}

void TestRecalcReport::crossTemplateElements()
{
    // Template B: row 010 = 2 * A.010 + B.020 (cell kind across templates), row 030 =
    // A.020 in every column (row kind with an element of A). A's entries of another branch
    // and another period do not count; a missing entry of A counts as 0.
    TTestData d(*m_db);
    TTemplateDef sa;
    sa.Code = QStringLiteral("A");
    sa.Rows = 2;
    sa.Columns = 2;
    TTestTemplate a;
    KV_DB(a = d.Template(sa));
    TTemplateDef sb = sa;
    sb.Code = QStringLiteral("B");
    sb.Rows = 3;
    TTestTemplate b;
    KV_DB(b = d.Template(sb));
    KV_DB(d.Condition(b.RepId, b.RowIds[0], b.ColIds[0], QStringLiteral("E"), true,
                      {{a.RowIds[0], a.ColIds[0], 2}, {b.RowIds[1], b.ColIds[0], 1}}));
    KV_DB(d.Condition(b.RepId, b.RowIds[2], QVariant(), QStringLiteral("E"), true, {{a.RowIds[1], QVariant(), 1}}));
    int other = 0, otherPeriod = 0;
    KV_DB(other = d.Company(QStringLiteral("Другой")));
    KV_DB(otherPeriod = d.Month(2025, 5));
    KV_DB(d.FilledEntry(m_branch, a, m_period, 1));   // 010: 1, 2; 020: 11, 12
    KV_DB(d.FilledEntry(other, a, m_period, 1000));
    KV_DB(d.FilledEntry(m_branch, a, otherPeriod, 5000));
    int dataB = 0;
    KV_DB(dataB = d.FilledEntry(m_branch, b, m_period, 100)); // 020: 110, 111

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataB}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataB, b.RowIds[0], 1), 2 * 1 + 110.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataB, b.RowIds[0], 2), 101.0); // not computed
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataB, b.RowIds[2], 1), 11.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataB, b.RowIds[2], 2), 12.0);

    // The other branch has no entry of A: its elements count as 0.
    int dataOther = 0;
    KV_DB(dataOther = d.FilledEntry(other, b, otherPeriod, 100));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataOther}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataOther, b.RowIds[0], 1), 110.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataOther, b.RowIds[2], 1), 0.0);
}

void TestRecalcReport::nullValues()
{
    // 030 = 010 + 020: nulls count as 0, only nulls give null.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 3;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {{t.RowIds[0], QVariant(), 1}, {t.RowIds[1], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(d.Figures(dataId, t.RowIds[0], {5, QVariant(), QVariant()}));
    KV_DB(d.Figures(dataId, t.RowIds[1], {QVariant(), 7, QVariant()}));
    KV_DB(d.Figures(dataId, t.RowIds[2], {1, 1, 1}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 1), 5.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 2), 7.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 3), std::nan(""));
}

void TestRecalcReport::formulaChoice_data()
{
    // Which of several calculating conditions covering cell 030 / column 2 gives its value:
    // a cell condition (010/1: 1), a row condition (row X.010 of another template: 2000 in
    // column 2), a column condition (3 times the same row's column 1), a condition over every
    // cell (X.010/1: 1000); several of a kind: the lowest key (created first).
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<double>("expected");
    QTest::newRow("cell before row") << QStringList{"row", "cell"} << 1.0;
    QTest::newRow("row before column") << QStringList{"column", "row"} << 2000.0;
    QTest::newRow("column before every cell") << QStringList{"all", "column"} << 3000.0;
    QTest::newRow("every cell alone") << QStringList{"all"} << 1000.0;
    QTest::newRow("lowest key among rows") << QStringList{"row", "row2"} << 2000.0;
    QTest::newRow("lowest key among rows, reversed") << QStringList{"row2", "row"} << 4000.0;
}

void TestRecalcReport::formulaChoice()
{
    QFETCH(QStringList, conditions);
    QFETCH(double, expected);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 3;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    TTemplateDef sx;
    sx.Code = QStringLiteral("X");
    sx.Rows = 1;
    sx.Columns = 2;
    TTestTemplate x;
    KV_DB(x = d.Template(sx));
    int dataX = 0;
    KV_DB(dataX = d.Entry(m_branch, x.RepId, m_period));
    KV_DB(d.Figures(dataX, x.RowIds[0], {1000, 2000}));
    const auto &r = t.RowIds;
    const auto &c = t.ColIds;
    for (const QString &kind : conditions) {
        if (kind == QLatin1String("cell"))
            KV_DB(d.Condition(t.RepId, r[2], c[1], QStringLiteral("E"), true, {{r[0], c[0], 1}}));
        else if (kind == QLatin1String("row"))
            KV_DB(d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), true, {{x.RowIds[0], QVariant(), 1}}));
        else if (kind == QLatin1String("row2"))
            KV_DB(d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), true, {{x.RowIds[0], QVariant(), 2}}));
        else if (kind == QLatin1String("column"))
            KV_DB(d.Condition(t.RepId, QVariant(), c[1], QStringLiteral("E"), true, {{0, c[0], 3}}));
        else
            KV_DB(d.Condition(t.RepId, QVariant(), QVariant(), QStringLiteral("E"), true,
                              {{x.RowIds[0], x.ColIds[0], 1}}));
    }
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(d.Figures(dataId, r[0], {1, 10}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, r[2], 2), expected);
}

void TestRecalcReport::onlyEnabledValidCalculatingConditions()
{
    // Each of these conditions would set 030 to 010; none is applied. A computed row
    // without a formula keeps its value.
    TTestData d(*m_db);
    TTemplateDef def;
    def.SummaryRows = {2};
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    const auto &r = t.RowIds;
    KV_DB(d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), false, {{r[0], QVariant(), 1}}));
    int disabled = 0;
    KV_DB(disabled = d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), true, {{r[0], QVariant(), 1}}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = ?"), {disabled}));
    KV_DB(d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), true, {{r[0], QVariant(), 1}},
                      QString(), QDate(2025, 7, 1)));
    int ended = 0;
    KV_DB(ended = d.Condition(t.RepId, r[2], QVariant(), QStringLiteral("E"), true, {{r[0], QVariant(), 1}}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPCONDITION SET DATE2 = '2025-05-31' WHERE RCONDID = ?"), {ended}));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1)); // 030 holds 21
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, r[2], 1), 21.0);
}

void TestRecalcReport::stateAfterRecalc_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("nothing written yet") << "0" << "N";
    QTest::newRow("new") << "N" << "N";
    QTest::newRow("checked") << "1" << "U";
    QTest::newRow("errors") << "E" << "U";
    QTest::newRow("conditions changed") << "C" << "U";
}

void TestRecalcReport::stateAfterRecalc()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true, {{t.RowIds[0], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period, before));
    // A figure to compute from: the total 030 is written.
    KV_DB(d.Figures(dataId, t.RowIds[0], {5.0}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    QCOMPARE(proc::Status(*m_db, dataId), after);
}

void TestRecalcReport::unchangedFiguresKeepState_data()
{
    // 030 = 010 + 020 with 030 already holding the sum: the calculation changes no figure,
    // so a checked or approved entry stays as it was. "noise" stores 0.3 where the sum of
    // 0.1 and 0.2 is 0.30000000000000004: the same figure to the user.
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("v010");
    QTest::addColumn<double>("v020");
    QTest::addColumn<double>("v030");
    QTest::newRow("checked") << "1" << 5.0 << 7.0 << 12.0;
    QTest::newRow("errors") << "E" << 5.0 << 7.0 << 12.0;
    QTest::newRow("conditions changed") << "C" << 5.0 << 7.0 << 12.0;
    QTest::newRow("new") << "N" << 5.0 << 7.0 << 12.0;
    QTest::newRow("noise") << "1" << 0.1 << 0.2 << 0.3;
}

void TestRecalcReport::unchangedFiguresKeepState()
{
    QFETCH(QString, status);
    QFETCH(double, v010);
    QFETCH(double, v020);
    QFETCH(double, v030);
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {TTestElement{t.RowIds[0], QVariant(), 1}, TTestElement{t.RowIds[1], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period, status));
    KV_DB(d.Figures(dataId, t.RowIds[0], {v010}));
    KV_DB(d.Figures(dataId, t.RowIds[1], {v020}));
    KV_DB(d.Figures(dataId, t.RowIds[2], {v030}));
    const QString before = proc::Snapshot(*m_db);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    QCOMPARE(proc::Snapshot(*m_db), before);
    QCOMPARE(proc::Status(*m_db, dataId), status);
}

void TestRecalcReport::onlyChangedCellsAreWritten()
{
    // Two computed rows: 030 = 010 (unchanged, stored as typed) and 040 = 2 * 010 (changed).
    // The changed one is written and the state follows; the unchanged row keeps the very
    // value it had and is not even touched: another user holding it does not block.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {TTestElement{t.RowIds[0], QVariant(), 1}, TTestElement{t.RowIds[1], QVariant(), 1}}));
    KV_DB(d.Condition(t.RepId, t.RowIds[3], QVariant(), QStringLiteral("E"), true,
                      {TTestElement{t.RowIds[0], QVariant(), 2}}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period, QStringLiteral("1")));
    KV_DB(d.Figures(dataId, t.RowIds[0], {0.1}));
    KV_DB(d.Figures(dataId, t.RowIds[1], {0.2}));
    KV_DB(d.Figures(dataId, t.RowIds[2], {0.3}));
    KV_DB(d.Figures(dataId, t.RowIds[3], {1.0}));

    // Another user changes row 030 of the entry (another column) and keeps it uncommitted.
    try {
        auto other = m_db->Connect();
        fb::Transaction otherTr(other);
        fb::Statement hold(otherTr, QStringLiteral("UPDATE REPDATA SET COL2 = 9 WHERE DATAID = ? AND \"ROW\" = ?"));
        hold.setParam(0, dataId);
        hold.setParam(1, t.RowIds[2]);
        hold.execute();
        fb::TransactionOptions noWait;
        noWait.lockTimeout = 0;
        fb::Transaction tr(m_db->Attachment(), noWait);
        fb::Statement recalc(tr, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"));
        recalc.setParam(0, dataId);
        recalc.execute();
        tr.commit();
        otherTr.rollback();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(TTestDatabase::Describe(e)));
    }
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 1), 0.3);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[3], 1), 0.2);
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("U"));
}

void TestRecalcReport::reportWithoutFormulasIsLeftAlone()
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.SummaryRows = {2}; // computed, but no condition gives it a formula
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1, QStringLiteral("1")));
    const QString before = proc::Snapshot(*m_db);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    QCOMPARE(proc::Snapshot(*m_db), before);
}

void TestRecalcReport::emptyEntryIsLeftAlone()
{
    // 030 = 010 + 020, and nothing entered yet: the calculation finds nothing to compute from,
    // writes no rows of empty cells and leaves the new entry new.
    TTestData d(*m_db);
    TTemplateDef def;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {TTestElement{t.RowIds[0], QVariant(), 1}, TTestElement{t.RowIds[1], QVariant(), 1}}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    const QString before = proc::Snapshot(*m_db);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}));
    QCOMPARE(proc::Snapshot(*m_db), before);
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("0"));
}

void TestRecalcReport::floatingRowEntryIsRefused()
{
    // A report with free rows has no server calculation: asking for one is an error that says
    // so, and changes nothing.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 0;
    def.Floating = true;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period, QStringLiteral("1")));
    KV_DB(d.FloatRow(dataId, QStringLiteral("Строка"), {5.0}));
    const QString before = proc::Snapshot(*m_db);
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId}),
                  QStringLiteral("E_REP_FLOATING"));
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("SELECT * FROM CHECKREPCOND(?)"), {dataId}),
                  QStringLiteral("E_REP_FLOATING"));
    QCOMPARE(proc::Snapshot(*m_db), before);
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("1"));
}

void TestRecalcReport::sumRepCondReadsWorkingCopy()
{
    // 030 = 010 + 020 + X.010 (another template, from storage). The working copy in the
    // work table is edited but not saved: SUMREPCOND sees the edit, the stored figures stay.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    TTemplateDef sx;
    sx.Code = QStringLiteral("X");
    sx.Rows = 1;
    TTestTemplate x;
    KV_DB(x = d.Template(sx));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {{t.RowIds[0], QVariant(), 1}, {t.RowIds[1], QVariant(), 1}, {x.RowIds[0], x.ColIds[0], 1}}));
    KV_DB(d.FilledEntry(m_branch, x, m_period, 1000));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1)); // 010: 1, 2; 020: 11, 12
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL1 = 50 WHERE DATAID = ? AND \"ROW\" = ?"),
                     {dataId, t.RowIds[0]}));
    const QString sql = QStringLiteral("EXECUTE PROCEDURE SUMREPCOND(?, ?, ?)");
    QVariant v;
    KV_DB(v = m_db->Scalar(sql, {dataId, t.RowIds[2], 1}));
    PROC_COMPARE_FIGURE(v, 50 + 11 + 1000.0);
    KV_DB(v = m_db->Scalar(sql, {dataId, t.RowIds[2], 2}));
    PROC_COMPARE_FIGURE(v, 2 + 12 + 1000.0);
    // A cell without a formula gives 0.
    KV_DB(v = m_db->Scalar(sql, {dataId, t.RowIds[0], 1}));
    PROC_COMPARE_FIGURE(v, 0.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 1.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 1), 21.0);
}

void TestRecalcReport::sumRepCondOnConsolidation()
{
    // A consolidation in the work table (negative key) can be recomputed cell by cell too.
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {{t.RowIds[0], QVariant(), 1}, {t.RowIds[1], QVariant(), 1}}));
    int owner = 0, b2 = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE COMPANY SET HIGHER = ? WHERE COMPID = ?"), {owner, m_branch}));
    KV_DB(b2 = d.Company(QStringLiteral("Второй"), owner));
    KV_DB(d.FilledEntry(m_branch, t, m_period, 1));
    KV_DB(d.FilledEntry(b2, t, m_period, 2));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"), {owner, t.RepId, m_period}));
    QVariant v;
    KV_DB(v = m_db->Scalar(QStringLiteral("EXECUTE PROCEDURE SUMREPCOND(?, ?, 1)"), {-t.RepId, t.RowIds[2]}));
    PROC_COMPARE_FIGURE(v, (1 + 2) + (11 + 12.0));
    // After the rows are erased the key is unknown again.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {-t.RepId}));
    KV_DB_REFUSED(m_db->Scalar(QStringLiteral("EXECUTE PROCEDURE SUMREPCOND(?, ?, 1)"), {-t.RepId, t.RowIds[2]}),
                  QStringLiteral("E_REP_NO_BUFFER"));
}

QTEST_GUILESS_MAIN(TestRecalcReport)
#include "tst_recalcreport.moc"
