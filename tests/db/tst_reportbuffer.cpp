// The work table procedures: RepToBuffer, RepFromBuffer, ERASEBUFFER; the SUMMARY strings,
// entry states after writing, and the privacy of each connection's rows.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

class TestReportBuffer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copiesValidRowsWithFigures();
    void summaryMarksComputedCells();
    void summaryOfRowsWithSeveralConditions();
    void repToBufferReplacesEarlierRows();
    void repFromBufferWritesBack();
    void everyValidColumnGoesOutAndBack_data();
    void everyValidColumnGoesOutAndBack();
    void figuresOutsideThePeriodSurviveARoundTrip_data();
    void figuresOutsideThePeriodSurviveARoundTrip();
    void figureOfAColumnClosedMeanwhileIsWritten();
    void rowsPutInByOtherMeansAreWrittenWhole();
    void repFromBufferState_data();
    void repFromBufferState();
    void repFromBufferWithoutRowsWritesNothing();
    void repFromBufferWritesEveryColumn_data();
    void repFromBufferWritesEveryColumn();
    void repFromBufferRewritesOnlyChangedRows();
    void eraseBufferRemovesOnlyItsRows();
    void connectionsDoNotSeeEachOthersRows();

private:
    // A template of three rows with columns of the given numbers, valid from the start of 2025.
    TTestTemplate TemplateWithColumns(const QList<int> &colNums);

    std::unique_ptr<TTestDatabase> m_db;
    // Keys of the branch and the month that init creates. They are valid only in the current m_db
    // and are set anew with it.
    int m_branch = 0;
    int m_period = 0;
};

// Qt Test calls this before each test function and before each data row, so the six rows of
// repFromBufferState run on six databases. If a check here fails, the test function itself is not
// run.
void TestReportBuffer::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_branch = d.Company(QStringLiteral("Филиал")));
    // Validity dates in the tests are chosen around this month, March 2025.
    KV_DB(m_period = d.Month(2025, 3));
}

void TestReportBuffer::cleanup()
{
    // Destroys the database before the next init makes another, so nothing carries over between
    // tests.
    m_db.reset();
}

TTestTemplate TestReportBuffer::TemplateWithColumns(const QList<int> &colNums)
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 0;
    TTestTemplate t = d.Template(def);
    for (int n : colNums)
        t.ColIds << d.Column(t.RepId, n);
    return t;
}

void TestReportBuffer::copiesValidRowsWithFigures()
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 3;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    // A row closed before March and one that starts after it are not part of the report.
    int closed = 0, later = 0;
    // Ends on 28 February, the day before the report month begins. Both inserts pass 1 as ROW_ID,
    // so the test relies on the key that RETURNING gives back, not on the literal.
    KV_DB(closed = m_db->InsertKey(QStringLiteral(
        "INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, DATE1, DATE2) "
        "VALUES (1, ?, 40, 'закрыта', '2025-01-01', '2025-02-28') RETURNING ROW_ID"), {t.RepId}));
    // Starts on 1 April, the day after the report month ends, and has no DATE2.
    KV_DB(later = m_db->InsertKey(QStringLiteral(
        "INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, DATE1) "
        "VALUES (1, ?, 50, 'новая', '2025-04-01') RETURNING ROW_ID"), {t.RepId}));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    // Only the first and third rows get figures. The second stays without any, to show that a
    // template row is copied even when nothing is stored for it.
    KV_DB(d.Figures(dataId, t.RowIds[0], {1.5, 2.5}));
    KV_DB(d.Figures(dataId, t.RowIds[2], {QVariant(), 7}));

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));

    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT \"ROW\", NAME, ROWNUM, COL1, COL2 FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"),
        {dataId}));
    // Three, not two or five: the row without figures is in, the closed and the later row are out.
    // The size must be checked before the loop indexes the rows.
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i][0].toInt(), t.RowIds[i]);
        QCOMPARE(rows[i][2].toInt(), t.RowNums[i]);
    }
    QVERIFY(!rows[0][1].toString().isEmpty());
    PROC_COMPARE_FIGURE(rows[0][3], 1.5);
    PROC_COMPARE_FIGURE(rows[0][4], 2.5);
    // NaN as the expected figure stands for an empty cell, both for a row with nothing stored and
    // for the null given to column 1 of the third row.
    PROC_COMPARE_FIGURE(rows[1][3], std::nan(""));
    PROC_COMPARE_FIGURE(rows[2][3], std::nan(""));
    PROC_COMPARE_FIGURE(rows[2][4], 7.0);
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE \"ROW\" IN (?, ?)"),
                          {closed, later}).toInt(), 0);
}

void TestReportBuffer::summaryMarksComputedCells()
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 5;
    def.Columns = 4;
    def.SummaryRows = {1};    // row 020 computed
    def.SummaryColumns = {3}; // column 4 computed
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    // Calculating conditions mark their main elements: column 2 (column kind), row 030
    // (row kind), the cell 040 / column 1 (cell kind). A condition that is not applied in
    // calculation, one that is disabled and one out of validity mark nothing.
    KV_DB(d.Condition(t.RepId, QVariant(), t.ColIds[1], QStringLiteral("E"), true,
                      {{0, t.ColIds[0], 1}}));
    // A null main column makes this a row condition, so it marks all four columns of the third
    // row: 1111.
    KV_DB(d.Condition(t.RepId, t.RowIds[2], QVariant(), QStringLiteral("E"), true,
                      {{t.RowIds[0], QVariant(), 1}}));
    KV_DB(d.Condition(t.RepId, t.RowIds[3], t.ColIds[0], QStringLiteral("E"), true,
                      {{t.RowIds[0], t.ColIds[0], 1}}));
    // The false argument keeps this condition out of calculation. If it counted, the fifth row
    // would read 1111 instead of 0101.
    KV_DB(d.Condition(t.RepId, t.RowIds[4], QVariant(), QStringLiteral("E"), false,
                      {{t.RowIds[0], QVariant(), 1}}));
    int disabled = 0;
    // The main cell is the fifth row, column 3. The key is kept because the condition is switched
    // off by the update below; left on, it would turn 0101 into 0111.
    KV_DB(disabled = d.Condition(t.RepId, t.RowIds[4], t.ColIds[2], QStringLiteral("E"), true,
                                 {{t.RowIds[0], t.ColIds[0], 1}}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPCONDITION SET ENABLED = '0' WHERE RCONDID = ?"), {disabled}));
    // Dated 2026 while the report is for March 2025. If it counted, column 3 of the first row
    // would be marked and 0101 would become 0111.
    KV_DB(d.Condition(t.RepId, t.RowIds[0], t.ColIds[2], QStringLiteral("E"), true,
                      {{t.RowIds[1], t.ColIds[0], 1}}, QString(), QDate(2026, 1, 1)));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));

    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT SUMMARY FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"), {dataId}));
    QCOMPARE(rows.size(), 5);
    // SUMMARY holds 25 digits, one for each column position. The template has four columns, so the
    // other 21 positions stay 0.
    const QString rest = QString(21, QLatin1Char('0'));
    QCOMPARE(rows[0][0].toString(), QStringLiteral("0101") + rest); // columns 2 and 4
    QCOMPARE(rows[1][0].toString(), QStringLiteral("1111") + rest); // computed row
    QCOMPARE(rows[2][0].toString(), QStringLiteral("1111") + rest); // row condition
    // Column 1 comes from the cell condition, columns 2 and 4 from the marks that apply to every
    // row, which leaves only column 3 at 0.
    QCOMPARE(rows[3][0].toString(), QStringLiteral("1101") + rest); // cell condition
    QCOMPARE(rows[4][0].toString(), QStringLiteral("0101") + rest);
}

// A row's own string gathers every condition on it; a computed row keeps every column marked
// whatever its conditions; the last row of the template with conditions is written too.
void TestReportBuffer::summaryOfRowsWithSeveralConditions()
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 4;
    def.Columns = 4;
    def.SummaryRows = {1};    // row 020 computed
    def.SummaryColumns = {3}; // column 4 computed
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    auto cell = [&](int row, int col) {
        KV_DB(d.Condition(t.RepId, t.RowIds[row], t.ColIds[col], QStringLiteral("E"), true,
                          {{t.RowIds[2], t.ColIds[1], 1}}));
    };
    cell(0, 0);
    cell(0, 2);
    cell(1, 0);
    cell(3, 1);
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT SUMMARY FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"), {dataId}));
    QCOMPARE(rows.size(), 4);
    const QString rest = QString(21, QLatin1Char('0'));
    QCOMPARE(rows[0][0].toString(), QStringLiteral("1011") + rest); // two cells and column 4
    QCOMPARE(rows[1][0].toString(), QStringLiteral("1111") + rest); // computed row
    QCOMPARE(rows[2][0].toString(), QStringLiteral("0001") + rest);
    QCOMPARE(rows[3][0].toString(), QStringLiteral("0101") + rest); // the last row with a condition
}

void TestReportBuffer::repToBufferReplacesEarlierRows()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    // Spoils the copy so that the second call has something to replace. Afterwards the count must
    // be 3, not 6, and the second row must hold its stored 11 again, not 99.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL1 = 99 WHERE DATAID = ?"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    QCOMPARE(proc::BufferCount(*m_db, dataId), 3);
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, dataId, t.RowIds[1], 1), 11.0);
}

void TestReportBuffer::repFromBufferWritesBack()
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(d.Figures(dataId, t.RowIds[0], {1, 2}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    // An edited stored row, a row that had no stored figures, a value cleared.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL1 = 5, COL2 = NULL WHERE \"ROW\" = ?"), {t.RowIds[0]}));
    // Nothing is stored for this row yet, so saving has to create its figures, not just update
    // them.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL2 = 8 WHERE \"ROW\" = ?"), {t.RowIds[2]}));

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));

    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 5.0);
    // Column 2 held 2 before. An emptied cell must be saved as empty, not passed over as if it
    // were unchanged.
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 2), std::nan(""));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[2], 2), 8.0);
    // The work table keeps its rows (the data window stays open after saving).
    QCOMPARE(proc::BufferCount(*m_db, dataId), 3);
}

// Every column of the period goes into the work table and comes back, however many columns
// the template has and wherever they stand among the 25; the others keep their stored figures.
void TestReportBuffer::everyValidColumnGoesOutAndBack_data()
{
    QTest::addColumn<QList<int>>("colNums");
    auto upTo = [](int n) {
        QList<int> l;
        for (int c = 1; c <= n; ++c)
            l << c;
        return l;
    };
    QTest::newRow("one column") << upTo(1);
    QTest::newRow("4 columns") << upTo(4);
    QTest::newRow("5 columns") << upTo(5);
    QTest::newRow("8 columns") << upTo(8);
    QTest::newRow("9 columns") << upTo(9);
    QTest::newRow("12 columns") << upTo(12);
    QTest::newRow("13 columns") << upTo(13);
    QTest::newRow("all 25") << upTo(25);
    QTest::newRow("column 25 beside column 2") << QList<int>{2, 25};
    QTest::newRow("columns 9 and 10 only") << QList<int>{9, 10};
    QTest::newRow("column 5 alone") << QList<int>{5};
    QTest::newRow("column 13 alone") << QList<int>{13};
}

void TestReportBuffer::everyValidColumnGoesOutAndBack()
{
    QFETCH(QList<int>, colNums);
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = TemplateWithColumns(colNums));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    // Row r, column c holds 100 r + c in all 25 columns.
    for (int r = 0; r < 3; ++r) {
        QVariantList values;
        for (int c = 1; c <= 25; ++c)
            values << 100.0 * r + c;
        KV_DB(d.Figures(dataId, t.RowIds[r], values));
    }
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    for (int r = 0; r < 3; ++r) {
        for (int c : colNums)
            PROC_COMPARE_FIGURE(proc::Buffered(*m_db, dataId, t.RowIds[r], c), 100.0 * r + c);
    }
    // Every cell of the report edited in the work table, then saved.
    for (int c : colNums)
        KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL%1 = -COL%1 WHERE DATAID = ?").arg(c), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c <= 25; ++c) {
            const double stored = 100.0 * r + c;
            PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[r], c), colNums.contains(c) ? -stored : stored);
        }
    }
}

// A stored figure in a column that is not part of the report in the entry's period (closed
// before it, starting after it, no column at all, or a column opened while the report was
// open) is kept when the report is saved.
void TestReportBuffer::figuresOutsideThePeriodSurviveARoundTrip_data()
{
    QTest::addColumn<int>("columns");  // columns 1..columns valid in the period
    QTest::addColumn<int>("other");    // the column number of the figure outside the period
    QTest::addColumn<QDate>("date1");  // the other column's validity; null: no such column
    QTest::addColumn<QDate>("date2");
    QTest::addColumn<bool>("meanwhile"); // the other column is made after the copy
    QTest::newRow("closed before the period, next to the report's columns")
        << 2 << 3 << QDate(2024, 1, 1) << QDate(2025, 2, 28) << false;
    QTest::newRow("closed before the period, far beyond them")
        << 2 << 20 << QDate(2024, 1, 1) << QDate(2025, 2, 28) << false;
    QTest::newRow("starting after the period") << 12 << 13 << QDate(2025, 4, 1) << QDate() << false;
    QTest::newRow("no such column") << 8 << 25 << QDate() << QDate() << false;
    QTest::newRow("opened while the report is open") << 2 << 14 << QDate(2025, 1, 1) << QDate() << true;
}

void TestReportBuffer::figuresOutsideThePeriodSurviveARoundTrip()
{
    QFETCH(int, columns);
    QFETCH(int, other);
    QFETCH(QDate, date1);
    QFETCH(QDate, date2);
    QFETCH(bool, meanwhile);
    TTestData d(*m_db);
    QList<int> colNums;
    for (int c = 1; c <= columns; ++c)
        colNums << c;
    TTestTemplate t;
    KV_DB(t = TemplateWithColumns(colNums));
    auto addOther = [&] {
        if (date1.isValid())
            d.Column(t.RepId, other, date1, date2.isValid() ? QVariant(date2) : QVariant());
    };
    if (!meanwhile)
        KV_DB(addOther());
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    QVariantList values;
    for (int c = 1; c <= 25; ++c)
        values << (c == other ? QVariant(777.0) : c <= columns ? QVariant(double(c)) : QVariant());
    // Row 0 is edited, row 1 (the same figures) is left alone.
    KV_DB(d.Figures(dataId, t.RowIds[0], values));
    KV_DB(d.Figures(dataId, t.RowIds[1], values));
    const QString version = QStringLiteral("SELECT RDB$RECORD_VERSION FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?");
    QVariant before;
    KV_DB(before = m_db->Scalar(version, {dataId, t.RowIds[1]}));

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    if (meanwhile)
        KV_DB(addOther());
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL1 = 50 WHERE \"ROW\" = ?"), {t.RowIds[0]}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));

    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 50.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], other), 777.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], columns), double(columns));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[1], other), 777.0);
    // The figure outside the copied columns does not make the row look changed.
    QCOMPARE(m_db->Scalar(version, {dataId, t.RowIds[1]}), before);
}

// A figure typed into a column of the report is saved even when the column was closed for
// the period while the report was open.
void TestReportBuffer::figureOfAColumnClosedMeanwhileIsWritten()
{
    TTestData d(*m_db);
    QList<int> colNums;
    for (int c = 1; c <= 13; ++c)
        colNums << c;
    TTestTemplate t;
    KV_DB(t = TemplateWithColumns(colNums));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL13 = 99 WHERE \"ROW\" = ?"), {t.RowIds[1]}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET DATE2 = '2025-02-28' WHERE COLID = ?"), {t.ColIds[12]}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[1], 13), 99.0);
}

// Rows that came into the work table some other way than RepToBuffer (after ERASEBUFFER
// removed the copied ones) are written back with all 25 columns.
void TestReportBuffer::rowsPutInByOtherMeansAreWrittenWhole()
{
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", ROWNUM, SUMMARY, COL1, COL20) "
                                    "VALUES (?, ?, 10, '0', 4, 20)"), {dataId, t.RowIds[0]}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 4.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 20), 20.0);
}

void TestReportBuffer::repFromBufferState_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The rule behind the table: an entry in state 0 or N is N after saving, and the other four
    // states end as U.
    QTest::newRow("empty becomes new") << "0" << "N";
    QTest::newRow("new stays new") << "N" << "N";
    QTest::newRow("changed stays changed") << "U" << "U";
    QTest::newRow("checked becomes changed") << "1" << "U";
    QTest::newRow("errors becomes changed") << "E" << "U";
    QTest::newRow("conditions changed becomes changed") << "C" << "U";
}

void TestReportBuffer::repFromBufferState()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period, before));
    // Confirms that the entry really starts in the state under test; otherwise the comparison
    // after saving would prove nothing.
    QCOMPARE(proc::Status(*m_db, dataId), before);
    // Needed before the save, which leaves the state alone when the work table is empty. The entry
    // has no figures, but its template rows are copied all the same.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    QCOMPARE(proc::Status(*m_db, dataId), before); // reading changes nothing
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    QCOMPARE(proc::Status(*m_db, dataId), after);
}

void TestReportBuffer::repFromBufferWithoutRowsWritesNothing()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int dataId = 0;
    // State 1 is chosen because a save that went ahead would turn it into U. The figure of 1 in
    // the first row shows in the same way that stored data is not cleared.
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1, QStringLiteral("1")));
    // The work table was emptied while the window was open: saving writes nothing back.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("1"));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 1.0);
}

void TestReportBuffer::repFromBufferWritesEveryColumn_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("typed");
    QTest::newRow("changed") << QVariant(1.5) << QVariant(2.5);
    QTest::newRow("typed into an empty cell") << QVariant() << QVariant(3.0);
    QTest::newRow("cleared") << QVariant(4.0) << QVariant();
}

// A save writes a row only when one of its figures changed: whichever of the 25 columns the
// user changed, the figure is written and nothing else of the row moves.
void TestReportBuffer::repFromBufferWritesEveryColumn()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, typed);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 25;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int dataId = 0;
    KV_DB(dataId = d.Entry(m_branch, t.RepId, m_period));
    for (int c = 1; c <= 25; ++c) {
        QVariantList row;
        for (int k = 1; k <= 25; ++k)
            row << (k == c ? stored : QVariant(100.0 + k));
        KV_DB(m_db->Exec(QStringLiteral("DELETE FROM REPDATA WHERE DATAID = ?"), {dataId}));
        KV_DB(d.Figures(dataId, t.RowIds[0], row));
        KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
        KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL%1 = ? WHERE DATAID = ? AND \"ROW\" = ?").arg(c),
                         {typed, dataId, t.RowIds[0]}));
        KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
        for (int k = 1; k <= 25; ++k) {
            const QVariant v = proc::Stored(*m_db, dataId, t.RowIds[0], k);
            const QVariant want = k == c ? typed : QVariant(100.0 + k);
            QVERIFY2(v.isNull() == want.isNull() && (v.isNull() || v.toDouble() == want.toDouble()),
                     qPrintable(QStringLiteral("column %1 typed, column %2 holds %3").arg(c).arg(k).arg(v.toString())));
        }
    }
}

void TestReportBuffer::repFromBufferRewritesOnlyChangedRows()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1, QStringLiteral("1")));
    const QString versions = QStringLiteral("SELECT \"ROW\", RDB$RECORD_VERSION FROM REPDATA WHERE DATAID = ? "
                                            "ORDER BY \"ROW\"");
    QList<QVariantList> before, after;
    KV_DB(before = m_db->Rows(versions, {dataId}));
    QCOMPARE(before.size(), 3);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPBUFFER SET COL1 = COL1 + 1 WHERE DATAID = ? AND \"ROW\" = ?"),
                     {dataId, t.RowIds[1]}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    KV_DB(after = m_db->Rows(versions, {dataId}));
    QCOMPARE(after.size(), 3);
    QCOMPARE(after[0], before[0]);
    QVERIFY(after[1] != before[1]);
    QCOMPARE(after[2], before[2]);
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("U"));
    // Unchanged figures still make a save: the entry is marked written.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {dataId}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId}));
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("U"));
}

void TestReportBuffer::eraseBufferRemovesOnlyItsRows()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int a = 0, b = 0;
    KV_DB(a = d.FilledEntry(m_branch, t, m_period));
    int other = 0;
    KV_DB(other = d.Company(QStringLiteral("Другой")));
    // Same template and month but another organisation, which gives a second entry whose rows lie
    // beside those of the first in the same work table.
    KV_DB(b = d.FilledEntry(other, t, m_period));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {a}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {b}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {a}));
    QCOMPARE(proc::BufferCount(*m_db, a), 0);
    QCOMPARE(proc::BufferCount(*m_db, b), 3);
    // The explicit buffer type "R" is the same; erasing a key without rows is harmless.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?, 'R')"), {b}));
    // By now the rows of b are gone, so this call is the one that meets a key without rows.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {b}));
    QCOMPARE(proc::BufferCount(*m_db, b), 0);
}

void TestReportBuffer::connectionsDoNotSeeEachOthersRows()
{
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    int dataId = 0;
    KV_DB(dataId = d.FilledEntry(m_branch, t, m_period, 1));
    std::shared_ptr<fb::Attachment> second;
    KV_DB(second = m_db->Connect());

    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    QList<QVariantList> seen;
    // Counts without a DATAID filter, so a row of the first connection under any key would show
    // up.
    KV_DB(seen = proc::RowsOn(second, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER")));
    QCOMPARE(seen[0][0].toInt(), 0);

    // Both users open the same report under the same key; each edits only its own copy.
    KV_DB(proc::RowsOn(second, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    KV_DB(proc::RowsOn(second, QStringLiteral("UPDATE REPBUFFER SET COL1 = 500 WHERE DATAID = ?"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Buffered(*m_db, dataId, t.RowIds[0], 1), 1.0);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {dataId}));
    // The first connection has just erased its rows under the same key. Three rows with a minimum
    // of 500 mean that none was lost here and that none fell back to a lower stored figure.
    KV_DB(seen = proc::RowsOn(second, QStringLiteral("SELECT COUNT(*), MIN(COL1) FROM REPBUFFER WHERE DATAID = ?"),
                              {dataId}));
    QCOMPARE(seen[0][0].toInt(), 3);
    QCOMPARE(seen[0][1].toDouble(), 500.0);

    // Rows of a connection vanish when it disconnects.
    second->detach();
    // Fills the work table again after the erase, so that there are rows to lose when the
    // connection is reopened.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId}));
    m_db->Reconnect();
    QCOMPARE(proc::BufferCount(*m_db, dataId), 0);
}

// Supplies main() with a QCoreApplication and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReportBuffer)
#include "tst_reportbuffer.moc"
