// GETREALREPORT and COPYREPDATA: the earlier entry of each period kind and the carry-over
// of figures by the columns' settings.

#include "ProcTestUtil.h"

#include <QTest>

#include <memory>

namespace {

// Checks, on a test database, which earlier entry GETREALREPORT finds and which figures
// COPYREPDATA carries from one entry to another. The data functions list periods as texts, Span()
// turns them into pairs of dates, and the tests create periods and entries through TTestData, run
// the procedure and read figures and states back with the proc helpers. Expected sources are given
// as indexes into the listed periods, because keys are known only after the rows are inserted.
// init() makes the database and two organisations anew before each data row, so no row depends on
// what another one left.
struct TSpan
{
    // Both days belong to the period: February 2025 is 2025-02-01 to 2025-02-28, and a single day
    // has the same date twice.
    QDate First, Last;
};

// "2025-03-01/2025-03-31"
TSpan Span(const QString &text)
{
    // value() returns an empty string for a missing part, so a text without a slash gives an
    // invalid QDate instead of an index out of range. A mistyped date is not reported here either.
    const QStringList parts = text.split(QLatin1Char('/'));
    return {QDate::fromString(parts.value(0), Qt::ISODate), QDate::fromString(parts.value(1), Qt::ISODate)};
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// _data. init() and cleanup() are called around every data row, not once per test function, so the
// fields hold keys of the current database alone.
class TestCarryOver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getRealReport_data();
    void getRealReport();
    void copyModes_data();
    void copyModes();
    void sourceColumnAndRowsByNumber();
    void copyFromGivenEntry();
    void floatingRows();
    void carryingOverHeldFiguresKeepsState_data();
    void carryingOverHeldFiguresKeepsState();

private:
    // Owned here and replaced for each data row. TTestData objects are built from it inside the
    // functions and are not kept as fields.
    std::unique_ptr<TTestDatabase> m_db;
    // Organisation for which the procedures are called; the key is valid just for the database in
    // m_db.
    int m_branch = 0;
    // Organisation whose entries must not be picked as a source.
    int m_other = 0;
};

// The validity check comes before the first insert, so a database that could not be prepared ends
// the setup with its own error text rather than with a failing statement.
void TestCarryOver::init()
{
    m_db = std::make_unique<TTestDatabase>();
    QVERIFY2(m_db->IsValid(), qPrintable(m_db->ErrorText()));
    TTestData d(*m_db);
    KV_DB(m_branch = d.Company(QStringLiteral("Филиал")));
    KV_DB(m_other = d.Company(QStringLiteral("Другой")));
}

// Qt Test calls this after a failed row as well. Without it the assignment in init() would build
// the new database while the old one still existed.
void TestCarryOver::cleanup()
{
    m_db.reset();
}

void TestCarryOver::getRealReport_data()
{
    // Periods with an entry of the organisation ("mine"), with an entry of another
    // organisation only ("theirs"), and without entries ("bare"); the expected one is the
    // index into "mine" (-1: null).
    QTest::addColumn<QString>("target");
    // Steps from the target period: -1 goes to the previous one, -2 to the one before it, 1 to the
    // next.
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QStringList>("bare");
    QTest::addColumn<int>("expected");
    // January is listed first and February second, so the expected index 1 shows that the nearest
    // month wins and not the first entry created.
    QTest::newRow("month: previous") << "2025-03-01/2025-03-31" << -1
        << QStringList{"2025-01-01/2025-01-31", "2025-02-01/2025-02-28"} << QStringList{} << QStringList{} << 1;
    QTest::newRow("month: across the year end") << "2025-01-01/2025-01-31" << -1
        << QStringList{"2024-12-01/2024-12-31"} << QStringList{} << QStringList{} << 0;
    QTest::newRow("month: two back") << "2025-03-01/2025-03-31" << -2
        << QStringList{"2025-01-01/2025-01-31", "2025-02-01/2025-02-28"} << QStringList{} << QStringList{} << 0;
    QTest::newRow("month: next") << "2025-03-01/2025-03-31" << 1
        << QStringList{"2025-04-01/2025-04-30"} << QStringList{} << QStringList{} << 0;
    // February exists as a period, but its entry belongs to m_other, so the answer has to be null
    // and not that entry's key.
    QTest::newRow("month: only another organisation's") << "2025-03-01/2025-03-31" << -1
        << QStringList{} << QStringList{"2025-02-01/2025-02-28"} << QStringList{} << -1;
    // Months are counted by the calendar: the step back from March stops at February, which has no
    // entry, and does not go on to January.
    QTest::newRow("month: previous has no entry") << "2025-03-01/2025-03-31" << -1
        << QStringList{"2025-01-01/2025-01-31"} << QStringList{} << QStringList{"2025-02-01/2025-02-28"} << -1;
    // Both candidates end on 31 December, so the end date cannot tell them apart; the quarter has
    // to be preferred to the month by its kind of period.
    QTest::newRow("quarter") << "2025-01-01/2025-03-31" << -1
        << QStringList{"2024-10-01/2024-12-31", "2024-12-01/2024-12-31"} << QStringList{} << QStringList{} << 0;
    QTest::newRow("half-year") << "2025-01-01/2025-06-30" << -1
        << QStringList{"2024-07-01/2024-12-31"} << QStringList{} << QStringList{} << 0;
    QTest::newRow("year") << "2025-01-01/2025-12-31" << -1
        << QStringList{"2024-01-01/2024-12-31"} << QStringList{} << QStringList{} << 0;
    QTest::newRow("week") << "2025-03-10/2025-03-16" << -1
        << QStringList{"2025-03-03/2025-03-09"} << QStringList{} << QStringList{} << 0;
    // For days the step counts entries of the organisation and not dates: 9 March has only another
    // organisation's entry and 8 March has none, so -1 leads from 10 March to 7 March, index 1.
    QTest::newRow("day: nearest earlier with an entry") << "2025-03-10/2025-03-10" << -1
        << QStringList{"2025-03-06/2025-03-06", "2025-03-07/2025-03-07"} << QStringList{"2025-03-09/2025-03-09"}
        << QStringList{"2025-03-08/2025-03-08"} << 1;
    QTest::newRow("day: second nearest") << "2025-03-10/2025-03-10" << -2
        << QStringList{"2025-03-06/2025-03-06", "2025-03-07/2025-03-07"} << QStringList{} << QStringList{} << 0;
    // The whole month of March overlaps the target and is a period of another kind, and 3 to 9
    // January lies further back, so 10 to 25 February is the expected interval.
    QTest::newRow("interval: nearest earlier interval") << "2025-03-05/2025-03-20" << -1
        << QStringList{"2025-02-10/2025-02-25", "2025-01-03/2025-01-09", "2025-03-01/2025-03-31"}
        << QStringList{} << QStringList{} << 0;
    // The other entry lies after the target, and a step back must not turn to it.
    QTest::newRow("nothing earlier") << "2025-03-01/2025-03-31" << -1
        << QStringList{"2025-04-01/2025-04-30"} << QStringList{} << QStringList{} << -1;
}

// Creates the listed periods and entries, asks GETREALREPORT for the entry at the given offset and
// turns the expected index into the key of the matching entry. A null answer means that there is
// no such entry.
void TestCarryOver::getRealReport()
{
    QFETCH(QString, target);
    QFETCH(int, offset);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, bare);
    QFETCH(int, expected);
    TTestData d(*m_db);
    TTestTemplate t;
    KV_DB(t = d.Template(TTemplateDef()));
    const TSpan ts = Span(target);
    int targetPeriod = 0;
    KV_DB(targetPeriod = d.Period(ts.First, ts.Last));
    // The target has an entry of its own, so an answer that is the target itself shows up as a
    // wrong key, or as a value where null is expected.
    KV_DB(d.Entry(m_branch, t.RepId, targetPeriod));
    // Keys in the order of "mine"; the expected index relies on this order.
    QList<int> mineIds;
    for (const QString &p : mine) {
        const TSpan s = Span(p);
        int per = 0, id = 0;
        KV_DB(per = d.Period(s.First, s.Last));
        KV_DB(id = d.Entry(m_branch, t.RepId, per));
        mineIds.append(id);
    }
    for (const QString &p : theirs) {
        const TSpan s = Span(p);
        int per = 0;
        KV_DB(per = d.Period(s.First, s.Last));
        KV_DB(d.Entry(m_other, t.RepId, per));
    }
    // These periods get no entry, which shows that the existence of a period alone does not make
    // it a source.
    for (const QString &p : bare) {
        const TSpan s = Span(p);
        KV_DB(d.Period(s.First, s.Last));
    }
    QVariant got;
    KV_DB(got = m_db->Scalar(QStringLiteral("EXECUTE PROCEDURE GETREALREPORT(?, ?, ?, ?)"),
                             {m_branch, t.RepId, targetPeriod, offset}));
    // The list is indexed only after the negative case is ruled out, since -1 would lie outside
    // it.
    if (expected < 0)
        QVERIFY2(got.isNull(), qPrintable(got.toString()));
    else
        QCOMPARE(got.toInt(), mineIds[expected]);
    if (offset == -1) {
        // -1 is the default of OFFSET.
        QVariant byDefault;
        KV_DB(byDefault = m_db->Scalar(QStringLiteral("EXECUTE PROCEDURE GETREALREPORT(?, ?, ?)"),
                                       {m_branch, t.RepId, targetPeriod}));
        QCOMPARE(byDefault, got);
    }
}

void TestCarryOver::copyModes_data()
{
    // Column 1 carries with the mode, column 2 never ("3"). Candidate periods hold entries
    // with bases 100, 200, 300 ...; the expected source is an index into them (-1: none).
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<int>("expected");
    // For a target of May 2025 these are the month a year earlier, the beginning of the year and
    // the previous month. Modes "2", "1" and "0" therefore each find a different base: 100, 200
    // and 300.
    const QStringList months = {"2024-05-01/2024-05-31", "2025-01-01/2025-01-31", "2025-04-01/2025-04-30"};
    // The same arrangement for the third quarter of 2025: a year earlier, the first quarter and
    // the second quarter.
    const QStringList quarters = {"2024-07-01/2024-09-30", "2025-01-01/2025-03-31", "2025-04-01/2025-06-30"};
    // For a year, the previous period and the one a year earlier coincide, so modes "0", "2" and
    // "4" lead to this one entry. Mode "1" finds nothing, because the target itself begins the
    // year.
    const QStringList years = {"2024-01-01/2024-12-31"};
    QTest::newRow("month, previous period") << "2025-05-01/2025-05-31" << "0" << months << 2;
    QTest::newRow("month, beginning of the year") << "2025-05-01/2025-05-31" << "1" << months << 1;
    QTest::newRow("month, a year earlier") << "2025-05-01/2025-05-31" << "2" << months << 0;
    QTest::newRow("month, no carry-over") << "2025-05-01/2025-05-31" << "3" << months << -1;
    // December is offered to catch a fallback to the previous period: the source of mode "1" would
    // be January itself, so nothing may be carried.
    QTest::newRow("January is its own beginning") << "2025-01-01/2025-01-31" << "1"
                                                  << QStringList{"2024-12-01/2024-12-31"} << -1;
    QTest::newRow("quarter, previous period") << "2025-07-01/2025-09-30" << "0" << quarters << 2;
    QTest::newRow("quarter, beginning of the year") << "2025-07-01/2025-09-30" << "1" << quarters << 1;
    QTest::newRow("quarter, a year earlier") << "2025-07-01/2025-09-30" << "2" << quarters << 0;
    QTest::newRow("year, previous period") << "2025-01-01/2025-12-31" << "0" << years << 0;
    QTest::newRow("year, beginning of the year") << "2025-01-01/2025-12-31" << "1" << years << -1;
    QTest::newRow("year, a year earlier") << "2025-01-01/2025-12-31" << "2" << years << 0;
    // The closing entry of the previous year: the balance's "На 31 декабря" column.
    const QStringList yearEnds = {"2024-07-01/2024-09-30", "2024-10-01/2024-12-31", "2025-01-01/2025-03-31"};
    // Mode "4" takes the period of the target's own kind that closes the previous year. For the
    // second quarter of 2025 this is the fourth quarter of 2024, index 1, and not the adjacent
    // first quarter.
    QTest::newRow("quarter, end of the previous year") << "2025-04-01/2025-06-30" << "4" << yearEnds << 1;
    QTest::newRow("first quarter, end of the previous year") << "2025-01-01/2025-03-31" << "4" << yearEnds << 1;
    // For a month the closing period is December, index 1; November and the adjacent April are
    // there as wrong answers.
    QTest::newRow("month, end of the previous year")
        << "2025-05-01/2025-05-31" << "4"
        << QStringList{"2024-11-01/2024-11-30", "2024-12-01/2024-12-31", "2025-04-01/2025-04-30"} << 1;
    QTest::newRow("year, end of the previous year") << "2025-01-01/2025-12-31" << "4" << years << 0;
    // With no fourth quarter of 2024 the mode has no source, and neither the third quarter of 2024
    // nor the first of 2025 may stand in for it.
    QTest::newRow("no closing entry of the previous year")
        << "2025-04-01/2025-06-30" << "4" << QStringList{"2024-07-01/2024-09-30", "2025-01-01/2025-03-31"} << -1;
}

// Fills each candidate with figures derived from its index, runs the carry-over and recognises the
// chosen source by the figures that arrived. FilledEntry gives the base plus 10 per row and 1 per
// column, so index 2 shows as 300, 310 and 320 in column 1.
void TestCarryOver::copyModes()
{
    QFETCH(QString, target);
    QFETCH(QString, mode);
    QFETCH(QStringList, candidates);
    QFETCH(int, expected);
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = ? WHERE COLID = ?"), {mode, t.ColIds[0]}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '3' WHERE COLID = ?"), {t.ColIds[1]}));
    for (int i = 0; i < candidates.size(); ++i) {
        const TSpan s = Span(candidates[i]);
        int per = 0;
        KV_DB(per = d.Period(s.First, s.Last));
        KV_DB(d.FilledEntry(m_branch, t, per, 100.0 * (i + 1)));
        // Another organisation's entry in the same period must not be the source.
        KV_DB(d.FilledEntry(m_other, t, per, 9000));
    }
    const TSpan ts = Span(target);
    int targetPeriod = 0, dataId = 0;
    KV_DB(targetPeriod = d.Period(ts.First, ts.Last));
    KV_DB(dataId = d.Entry(m_branch, t.RepId, targetPeriod));
    // Only row 010 holds figures beforehand. The checks can then tell apart overwriting a stored
    // cell (the 5), keeping one (the 6) and creating figures in rows that had none.
    KV_DB(d.Figures(dataId, t.RowIds[0], {5, 6}));

    // With the target entry alone given, the procedure has to find the source itself by the
    // COPYMODE of the columns.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(NULL, NULL, NULL, ?, NULL, NULL)"), {dataId}));

    // Without a source the old 5 stays, row 020 stays empty rather than becoming 0, and the state
    // is left alone.
    if (expected < 0) {
        PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 5.0);
        PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[1], 1), std::nan(""));
        QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("0"));
        return;
    }
    const double base = 100.0 * (expected + 1);
    for (int r = 0; r < 3; ++r)
        PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[r], 1), base + 10 * r);
    // Column 2 keeps its 6. In row 020, which column 1 has just filled, it must still be null and
    // not 0.
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 2), 6.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[1], 2), std::nan(""));
    QCOMPARE(proc::Status(*m_db, dataId), QStringLiteral("N"));
}

// Combines two redirections: SOURCECOL, which takes figures from another column, and the match of
// rows by number when a row has a new version. April has base 100, so its column 2 holds 101 in
// row 010 and 111 in row 020; both carried columns of May must show these values.
void TestCarryOver::sourceColumnAndRowsByNumber()
{
    // Column 1 takes column 2 of the previous month; column 2 carries itself; column 3 has
    // no carry-over setting. Row 020 was replaced by a new version from May on: the figures
    // of the old version arrive in the new one by its number.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 3;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '0', SOURCECOL = ? WHERE COLID = ?"),
                     {t.ColIds[1], t.ColIds[0]}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '0' WHERE COLID = ?"), {t.ColIds[1]}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = NULL WHERE COLID = ?"), {t.ColIds[2]}));
    // The old version ends on the day before the new one begins, so in April and in May just one
    // row with the number 20 is in force.
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"ROW\" SET DATE2 = '2025-04-30' WHERE ROW_ID = ?"), {t.RowIds[1]}));
    int newRow = 0;
    // Later steps use the key that RETURNING gives, not the literal 1 from VALUES.
    KV_DB(newRow = m_db->InsertKey(QStringLiteral(
        "INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, DATE1) VALUES (1, ?, 20, 'новая', '2025-05-01') "
        "RETURNING ROW_ID"), {t.RepId}));
    int april = 0, may = 0, dataId = 0;
    KV_DB(april = d.Month(2025, 4));
    KV_DB(may = d.Month(2025, 5));
    KV_DB(d.FilledEntry(m_branch, t, april, 100)); // 020 (old version): 110 111 112
    KV_DB(dataId = d.Entry(m_branch, t.RepId, may));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(NULL, NULL, NULL, ?, NULL, NULL)"), {dataId}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 1), 101.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 2), 101.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, t.RowIds[0], 3), std::nan(""));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, newRow, 1), 111.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, dataId, newRow, 2), 111.0);
    // The figures must not be stored under the old version's key as well, since that row is no
    // longer in force in May.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?"),
                          {dataId, t.RowIds[1]}).toInt(), 0);
}

void TestCarryOver::copyFromGivenEntry()
{
    // An explicit source: one cell (row 030, column 2) into (row 010, column 1); a whole
    // entry; and parameters that do not belong together are refused.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Columns = 2;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int p1 = 0, p2 = 0, from = 0, to = 0;
    KV_DB(p1 = d.Month(2025, 1));
    KV_DB(p2 = d.Month(2025, 2));
    KV_DB(from = d.FilledEntry(m_branch, t, p1, 100));
    KV_DB(to = d.Entry(m_branch, t.RepId, p2));
    // The parameters are the source entry, row and column, then the target entry, row and column.
    // The source cell holds 100 + 20 + 1 = 121.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(?, ?, ?, ?, ?, ?)"),
                     {from, t.RowIds[2], t.ColIds[1], to, t.RowIds[0], t.ColIds[0]}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, to, t.RowIds[0], 1), 121.0);
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, to, t.RowIds[0], 2), std::nan(""));
    // A single stored row shows that copying one cell does not create the other rows of the
    // target.
    QCOMPARE(m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ?"), {to}).toInt(), 1);
    // With rows and columns null the whole entry is copied. Row 030 had no figures after the first
    // call, so the 121 found there comes from this one.
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(?, NULL, NULL, ?, NULL, NULL)"), {from, to}));
    PROC_COMPARE_FIGURE(proc::Stored(*m_db, to, t.RowIds[2], 2), 121.0);
    // A source row without a source column is refused, here with a source entry and in the next
    // call without one.
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(?, ?, NULL, ?, NULL, NULL)"),
                             {from, t.RowIds[0], to}),
                  QStringLiteral("E_REP_BAD_COPY"));
    KV_DB_REFUSED(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(NULL, ?, NULL, ?, NULL, NULL)"),
                             {t.RowIds[0], to}),
                  QStringLiteral("E_REP_BAD_COPY"));
}

void TestCarryOver::floatingRows()
{
    // A template with a floating number of rows carries its rows by number, with names.
    TTestData d(*m_db);
    TTemplateDef def;
    def.Rows = 0;
    def.Columns = 2;
    def.Floating = true;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '0' WHERE COLID = ?"), {t.ColIds[0]}));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '3' WHERE COLID = ?"), {t.ColIds[1]}));
    int p1 = 0, p2 = 0, from = 0, to = 0;
    KV_DB(p1 = d.Month(2025, 1));
    KV_DB(p2 = d.Month(2025, 2));
    KV_DB(from = d.Entry(m_branch, t.RepId, p1));
    KV_DB(d.FloatRow(from, QStringLiteral("Первая"), {1, 2}));
    KV_DB(d.FloatRow(from, QStringLiteral("Вторая"), {3, 4}));
    KV_DB(to = d.Entry(m_branch, t.RepId, p2));
    // This row has the same number as "Первая" in the source: it keeps its own name and the 20 in
    // column 2, and takes the 1 into column 1.
    KV_DB(d.FloatRow(to, QStringLiteral("Своя"), {10, 20}));
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(NULL, NULL, NULL, ?, NULL, NULL)"), {to}));
    QList<QVariantList> rows;
    KV_DB(rows = m_db->Rows(QStringLiteral(
        "SELECT ROWNUM, NAME, COL1, COL2 FROM REPFLOATROWDATA WHERE DATAID = ? ORDER BY ROWNUM"), {to}));
    // The second number is missing in the target, so that row is created with the source's name.
    // Its column 2 stays null, because mode "3" does not carry into a new row either.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Своя"));
    PROC_COMPARE_FIGURE(rows[0][2], 1.0);
    PROC_COMPARE_FIGURE(rows[0][3], 20.0);
    QCOMPARE(rows[1][1].toString(), QStringLiteral("Вторая"));
    PROC_COMPARE_FIGURE(rows[1][2], 3.0);
    PROC_COMPARE_FIGURE(rows[1][3], std::nan(""));
    QCOMPARE(proc::Status(*m_db, to), QStringLiteral("N"));
}

void TestCarryOver::carryingOverHeldFiguresKeepsState_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("fixed rows") << false;
    QTest::newRow("floating rows") << true;
}

void TestCarryOver::carryingOverHeldFiguresKeepsState()
{
    // An approved entry already holds the previous month's figures: carrying them over again
    // changes no figure, so the entry stays approved and nothing is written.
    QFETCH(bool, floating);
    TTestData d(*m_db);
    TTemplateDef def;
    // A floating template is created without rows; each entry then gets its own through
    // FloatRow().
    def.Floating = floating;
    if (floating)
        def.Rows = 0;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    KV_DB(m_db->Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '0' WHERE COLID = ?"), {t.ColIds[0]}));
    int p1 = 0, p2 = 0, from = 0, to = 0;
    KV_DB(p1 = d.Month(2025, 1));
    KV_DB(p2 = d.Month(2025, 2));
    if (floating) {
        KV_DB(from = d.Entry(m_branch, t.RepId, p1));
        KV_DB(d.FloatRow(from, QStringLiteral("Первая"), {1.5}));
        KV_DB(to = d.Entry(m_branch, t.RepId, p2, QStringLiteral("1")));
        KV_DB(d.FloatRow(to, QStringLiteral("Первая"), {1.5}));
    } else {
        // Base 7 on both sides gives 7, 17 and 27 in column 1 of either entry, and the target
        // starts in state "1".
        KV_DB(from = d.FilledEntry(m_branch, t, p1, 7));
        KV_DB(to = d.FilledEntry(m_branch, t, p2, 7, QStringLiteral("1")));
    }
    // Taken after the whole setup, so that any difference can come only from the call that
    // follows.
    const QString before = proc::Snapshot(*m_db);
    KV_DB(m_db->Exec(QStringLiteral("EXECUTE PROCEDURE COPYREPDATA(NULL, NULL, NULL, ?, NULL, NULL)"), {to}));
    QCOMPARE(proc::Snapshot(*m_db), before);
    // The snapshots would also be equal if the setup had left another state, so the expected "1"
    // is checked by itself.
    QCOMPARE(proc::Status(*m_db, to), QStringLiteral("1"));
}

// Generates main() with a QCoreApplication, so the tests need no display. The .moc file is
// included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCarryOver)
#include "tst_carryover.moc"
