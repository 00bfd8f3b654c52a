// The head office's views on a generated database: the filing matrix of a period for about
// 2,000 organisations and 20 templates (aim: under 500 ms), and one row's dynamics over 36
// months of a consolidation of 200 branches (aim: under 300 ms), each beside a floor measured
// in the same run on the same data: the plain SQL that reads the same facts (the register's
// entries of the period with the organisations; the row's sums per period over the branches).
//
// Run: QT_QPA_PLATFORM=offscreen KV_SOURCE_DIR=<checkout> build/bin/bench_headoffice
//      [--branches B] [--templates T] [--months M] [--rounds K]
//      (defaults: 180 branches with 9 below each plus a branch of 200, 20 templates, 36 months,
//      7 rounds)

#include "../BenchUtil.h"
#include "components/db/Database.h"
#include "components/db/FbClient.h"
#include "model/DM1.h"
#include "model/FigureDynamics.h"
#include "model/FilingMatrix.h"

#include "TestData.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs fn once and returns the wall-clock time in milliseconds. The nanosecond reading is divided
// as a double, so 2,500,000 ns gives 2.5 and short runs keep their fraction. An exception from fn
// passes straight through to the try block in main.
double TimeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// Calls fn the given number of times in a row and returns the middle of the measured times, so
// that one round slowed by something else on the machine does not move the result as it would move
// a mean.
double MedianOf(int rounds, const std::function<void()> &fn)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(TimeMs(fn));
    return bench::Median(times);
}

// Executes a statement whose parameters are already bound and turns each of its rows into
// variants, so that a floor pays for fetching and converting the data as well as for running the
// query. The returned count is ignored by the callers here.
int FetchAll(fb::Statement &st)
{
    st.execute();
    int n = 0;
    while (st.fetch()) {
        const QVector<QVariant> row = st.row();
        n += int(row.size() > 0);
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    // With the defaults the bulk inserts make 180 branches with 9 below each, which is 1,800, plus
    // the division's 200: 2,000 organisations besides the head and the division themselves.
    const int branches = args.Int("branches", 180);
    const int templates = args.Int("templates", 20);
    const int months = args.Int("months", 36);
    const int rounds = args.Int("rounds", 7);
    const int consolidated = 200;

    TTestDatabase db;
    if (!db.IsValid()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.ErrorText()));
        return 1;
    }
    int owner = 0, dyn = 0, lastMonth = 0, firstRep = 0;
    int rowId = 0;
    try {
        TTestData d(db);
        owner = d.Owner(QStringLiteral("Головная"));
        dyn = d.Company(QStringLiteral("Дивизион"), owner);
        // The organisations in bulk: the division's 200 branches, then the other branches with
        // nine below each.
        db.Exec(QStringLiteral("EXECUTE BLOCK (P INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN "
                               "WHILE (I < N) DO BEGIN INSERT INTO COMPANY (COMPID, NAME, HIGHER) "
                               "VALUES (1, 'Филиал дивизиона ' || :I, :P); I = I + 1; END END"),
                {dyn, consolidated});
        // RETURNING brings the stored key of each new branch into B, and the inner loop uses it as
        // HIGHER for the nine organisations below that branch.
        db.Exec(QStringLiteral(
                    "EXECUTE BLOCK (P INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 0; DECLARE J INTEGER; "
                    "DECLARE B INTEGER; BEGIN WHILE (I < N) DO BEGIN "
                    "INSERT INTO COMPANY (COMPID, NAME, HIGHER) VALUES (1, 'Филиал ' || :I, :P) RETURNING COMPID INTO :B; "
                    "J = 0; WHILE (J < 9) DO BEGIN INSERT INTO COMPANY (COMPID, NAME, HIGHER) "
                    "VALUES (1, 'Участок ' || :I || '-' || :J, :B); J = J + 1; END I = I + 1; END END"),
                {owner, branches});
        for (int m = 0; m < months; ++m) {
            // Whole calendar months counted from January 2024: m = 1 gives 1 to 29 February 2024.
            // The loop leaves lastMonth at the key of the latest one, which is the period of the
            // matrix and the end of the dynamics.
            const QDate first = QDate(2024, 1, 1).addMonths(m);
            lastMonth = d.Period(first, first.addMonths(1).addDays(-1));
        }
        d.SetWorkPeriod(lastMonth);
        for (int t = 0; t < templates; ++t) {
            TTemplateDef def;
            def.Code = QStringLiteral("F%1").arg(t, 2, 10, QLatin1Char('0'));
            // The first template carries the dynamics, so it gets 20 rows and 5 columns. The
            // others are kept small because they only add columns to the matrix.
            def.Rows = t == 0 ? 20 : 3;
            def.Columns = t == 0 ? 5 : 1;
            def.Date1 = QDate(2024, 1, 1);
            const TTestTemplate tt = d.Template(def);
            if (t == 0) {
                firstRep = tt.RepId;
                // The fifth row of the first template is the one whose dynamics are measured; any
                // row would do, since all of them are filled below.
                rowId = tt.RowIds.at(4);
            }
        }
        // The matrix's period: about seven of ten cells filed, in every state.
        db.Exec(QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) "
                               "SELECT 1, SUBSTRING('0NUCE1' FROM MOD(C.COMPID, 6) + 1 FOR 1), C.COMPID, ?, R.REPID "
                               "FROM COMPANY C CROSS JOIN REPORT R WHERE MOD(C.COMPID * 7 + R.REPID * 3, 10) < 7 "
                               "AND NOT (R.REPID = ? AND C.HIGHER = ?)"),
                {lastMonth, firstRep, dyn});
        // The dynamics: the first template for every month and every branch of the division,
        // all rows filled.
        db.Exec(QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) "
                               "SELECT 1, 'N', C.COMPID, P.PERID, ? FROM COMPANY C CROSS JOIN PERIOD P "
                               "WHERE C.HIGHER = ?"),
                {firstRep, dyn});
        // One stored row for each register entry and template row: by default 200 branches x 36
        // months x 20 rows = 144,000. COL1 differs by branch and row (branch 300, row number 5
        // gives 305). These branches get their entries for the first template only from the insert
        // just above; the matrix's insert leaves them out, or the last month would hold two
        // entries for the same branch and template.
        db.Exec(QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", COL1, COL2, COL3, COL4, COL5) "
                               "SELECT L.DATAID, R.ROW_ID, L.BRANCH + R.ROWNUM, L.PERIOD, 1, 2, 3 "
                               "FROM REPORTLIST L JOIN \"ROW\" R ON R.REPORT = L.REPORT WHERE L.REPORT = ? "
                               "AND L.BRANCH IN (SELECT COMPID FROM COMPANY WHERE HIGHER = ?)"),
                {firstRep, dyn});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }
    // Counted in the database rather than worked out from the arguments, so the report shows what
    // was really there. The entries are those of the last month only, the period the matrix shows.
    const int organisations = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY")).toInt();
    const int entries = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE PERIOD = ?"), {lastMonth}).toInt();

    // The views run on the data module's own connection to the test database. Its parameters have
    // to be set before Open, and the floors below borrow the same attachment, so both sides of
    // each ratio use one connection.
    TDM1 dm;
    dm.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), db.Path());
    dm.Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    double matrixMs = 0, matrixFloor = 0, dynMs = 0, dynFloor = 0, procMs = 0;
    int cells = 0;
    try {
        dm.Vesk->Open();
        dm.OpenTables();
        const auto att = dm.Vesk->Attachment();
        // Warm both paths once.
        cells = int(ReadFilingMatrix(att, {lastMonth, {}, {}}).Cells.size());
        // The matrix is dropped in each round; the number of cells was taken from the warming
        // call, so counting them is not part of the time.
        matrixMs = MedianOf(rounds, [&] { ReadFilingMatrix(att, {lastMonth, {}, {}}); });
        // The floor reads the same facts with three plain queries in one snapshot. The transaction
        // and the statements are made inside the timed function, so every round pays for them too.
        matrixFloor = MedianOf(rounds, [&] {
            fb::Transaction tr(att, {fb::Isolation::Snapshot, true});
            fb::Statement orgs(tr, QStringLiteral("SELECT COMPID, HIGHER, NAME, FORM FROM COMPANY"));
            FetchAll(orgs);
            fb::Statement reps(tr, QStringLiteral("SELECT REPID, REPCODE, NAME FROM REPORT"));
            FetchAll(reps);
            fb::Statement list(tr, QStringLiteral("SELECT DATAID, BRANCH, REPORT, STATUS FROM REPORTLIST WHERE PERIOD = ?"));
            list.setParam(0, lastMonth);
            FetchAll(list);
            tr.commit();
        });

        // Asks for column 1 of the chosen row, summed over the division's subtree, for as many
        // periods as were created, so each point is expected to have a value.
        TDynamicsRequest r;
        r.Report = firstRep;
        r.Row = rowId;
        r.Column = 1;
        r.Scope = TDynamicsScope::Subtree;
        r.Branch = dyn;
        r.LastPeriod = lastMonth;
        r.Count = months;
        // This untimed call warms the path, and its points are used again below: their period keys
        // drive the procedure's loop and their values are checked for gaps.
        const TDynamicsSeries check = ReadFigureDynamics(dm, r);
        dynMs = MedianOf(rounds, [&] { ReadFigureDynamics(dm, r); });
        // The subquery takes the division and the organisations directly below it, which is its
        // whole subtree in this data. The division has no stored figures of its own, so the sums
        // are those of the 200 branches.
        dynFloor = MedianOf(rounds, [&] {
            fb::Transaction tr(att, {fb::Isolation::Snapshot, true});
            fb::Statement st(tr, QStringLiteral(
                "SELECT L.PERIOD, SUM(D.COL1) FROM REPORTLIST L JOIN REPDATA D ON D.DATAID = L.DATAID AND D.\"ROW\" = ? "
                "WHERE L.REPORT = ? AND L.BRANCH IN (SELECT COMPID FROM COMPANY WHERE COMPID = ? OR HIGHER = ?) "
                "GROUP BY L.PERIOD"));
            st.setParam(0, rowId);
            st.setParam(1, firstRep);
            st.setParam(2, dyn);
            st.setParam(3, dyn);
            FetchAll(st);
            tr.commit();
        });
        // Where the time goes: the server's consolidation procedure alone, once per period.
        procMs = MedianOf(rounds, [&] {
            fb::Transaction tr(att, {fb::Isolation::Snapshot, true});
            fb::Statement st(tr, QStringLiteral("EXECUTE PROCEDURE PARENTREPTOBUFFER(?, ?, ?)"));
            // One statement is executed again for each period, 36 times by default; only the third
            // parameter differs between the calls.
            for (const TDynamicsPoint &p : check.Points) {
                st.setParam(0, dyn);
                st.setParam(1, firstRep);
                st.setParam(2, p.PerId);
                st.execute();
            }
            // Rolled back, not committed, so that a round leaves nothing behind in the database
            // for the next one.
            tr.rollback();
        });
        int points = 0;
        for (const TDynamicsPoint &p : check.Points)
            points += !p.Value.isNull();
        // A gap means that the measured work was smaller than intended. It is only reported on
        // stderr; the times are still printed and the exit code stays 0.
        if (points != months)
            std::fprintf(stderr, "dynamics: %d of %d periods have a value\n", points, months);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }
    std::printf("Head office views, median of %d rounds\n", rounds);
    std::printf("  filing matrix: %d organisations x %d templates (%d cells, %d entries)\n", organisations, templates,
                cells, entries);
    std::printf("    floor (organisations, templates, entries of the period): %8.2f ms\n", matrixFloor);
    // The ratio is the view's time over its floor, so 120 ms over 40 ms prints 3.00. A floor of
    // zero prints 0 instead of dividing by it.
    std::printf("    matrix (tree, rights, cells, in one snapshot):           %8.2f ms   ratio %.2f (aim < 500 ms)\n",
                matrixMs, matrixFloor > 0 ? matrixMs / matrixFloor : 0);
    std::printf("  dynamics: one row over %d months of a consolidation of %d branches\n", months, consolidated);
    std::printf("    floor (one GROUP BY over the stored row):                %8.2f ms\n", dynFloor);
    std::printf("    the consolidation procedure alone, once per period:      %8.2f ms\n", procMs);
    std::printf("    dynamics (the consolidation's sums, every period at once):%8.2f ms   ratio %.2f (aim < 300 ms)\n",
                dynMs, dynFloor > 0 ? dynMs / dynFloor : 0);
    const QString size = QStringLiteral("%1x%2").arg(organisations).arg(templates);
    bench::ScaleLine("filing matrix", size, matrixMs, matrixFloor, 0, double(cells), "cell");
    // The amount of work here is the number of branch entries summed, 200 x 36 = 7,200 by default.
    // The first factor is made a double, so the product is not an int multiplication.
    bench::ScaleLine("dynamics of a consolidation", QStringLiteral("%1x%2").arg(consolidated).arg(months), dynMs,
                     dynFloor, 0, double(consolidated) * months, "entry");
    return 0;
}
