// Server procedures against the plain SQL that does the same work, in one run:
//   RepToBuffer      vs one INSERT ... SELECT of the report's rows into the work table;
//   SUMREPTOBUFFER   vs one GROUP BY insert over the branches;
//   RECALCREPORT     vs one set-based UPDATE computing the same cells;
//   CheckRepCond     vs one query that evaluates the same conditions set-based;
//   deleting the R rows of a template that one condition totals (R elements) vs deleting
//   as many rows that no condition names.
// Each pair runs alternately several times on an embedded database generated here; the
// medians are shown.
//
// Usage: bench_procedures [--rows R] [--columns C] [--branches B] [--conditions N]
//                         [--reps K] [--only tobuffer,sum,recalc,check,deleterows]
// (defaults 300 rows, 12 columns, 200 branches, as many conditions as the totals need,
// 21 repetitions); KV_BENCH_DB=path keeps the database.

#include "../BenchUtil.h"
#include "components/db/FbClient.h"
#include "model/DbSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Generates a report database and times four server procedures against plain SQL written for the
// same work. The main function sets the counts below from the options before anything else,
// because Generate and the helpers that build SQL text read them. Generate returns the keys that
// the timed statements need as parameters. Three procedures go through Compare, which alternates
// them with their floor and prepares the data before each run; the check has a loop of its own
// because its rows must be fetched. A failure reported by an exception ends the run with code 1.
int kRows = 300;     // rows of the template
int kColumns = 12;   // the last column = the columns before it; every 10th row = the 9 rows above
int kBranches = 200; // branches of the owner, each with a filled entry
int kConditions = 0; // conditions of the template; beyond the calculating ones, check-only ones

using Att = std::shared_ptr<fb::Attachment>;

// Runs one statement in a transaction of its own and commits it, so the next call sees its result.
// Parameters go by position, the first "?" being index 0. If the statement throws, the commit is
// not reached.
void Exec(const Att &att, const QString &sql, const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    tr.commit();
}

// Returns the first column of the first row, or an invalid QVariant when there is none, which
// toInt() turns into 0. Further rows are not fetched, so a query whose whole work is to be timed
// must gather it into one row, as COUNT(*) does.
QVariant Scalar(const Att &att, const QString &sql, const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QVariant v;
    // A select has to be fetched and its cursor closed before the commit. INSERT ... RETURNING and
    // EXECUTE PROCEDURE have their single row ready after execute, so the other branch reads it
    // directly.
    if (st.kind() == fb::Statement::Kind::Select) {
        if (st.fetch())
            v = st.value(0);
        st.close();
    } else if (st.columnCount() > 0) {
        v = st.value(0);
    }
    tr.commit();
    return v;
}

// Repeats the pattern for each column of the template; arg() replaces each %1 in it. With three
// columns "V.COL%1" becomes "V.COL1, V.COL2, V.COL3".
QString ColumnList(const QString &pattern, const QString &sep = QStringLiteral(", "))
{
    QStringList parts;
    for (int c = 1; c <= kColumns; ++c)
        parts << pattern.arg(c);
    return parts.join(sep);
}

// Keys and counts of the generated data. The inserts pass 1 as the key for every record, so the
// keys really stored are read back from the database and kept here.
struct TData
{
    int Owner = 0;
    int Report = 0;
    int Period = 0;
    int DataId = 0;   // the owner's entry, recalculated and copied
    int FirstRow = 0; // ROW_IDs are FirstRow .. FirstRow + kRows - 1
    int Conditions = 0;
};

// Builds the data in order of dependence: the owner and its branches, the period, the report with
// its rows and columns, the conditions, and last the entries with their figures. Every value is
// computed from counters and keys, not drawn at random, so runs with the same options are
// comparable.
TData Generate(const Att &att)
{
    TData d;
    d.Owner = Scalar(att, QStringLiteral("INSERT INTO COMPANY (COMPID, NAME) VALUES (1, 'Головная') RETURNING COMPID")).toInt();
    Exec(att, QStringLiteral("UPDATE CONFIG SET OWNER = ?"), {d.Owner});
    Exec(att, QStringLiteral(
        "EXECUTE BLOCK (OWNER INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= N) DO BEGIN "
        "INSERT INTO COMPANY (COMPID, NAME, HIGHER) VALUES (1, 'Филиал ' || :I, :OWNER); I = I + 1; END END"),
        {d.Owner, kBranches});
    d.Period = Scalar(att, QStringLiteral("INSERT INTO PERIOD (PERID, NAME, NAME1, REPDATE1, REPDATE2) "
                                          "VALUES (1, 'март 2025', 'за март 2025 года', '2025-03-01', '2025-03-31') "
                                          "RETURNING PERID")).toInt();
    d.Report = Scalar(att, QStringLiteral("INSERT INTO REPORT (REPID, REPCODE, NAME, DATE1) "
                                          "VALUES (1, 'Б1', 'Бенчмарк', '2020-01-01') RETURNING REPID")).toInt();
    // Every tenth row is marked as a total, matching the conditions made below. In the column
    // block that follows, only the last column is marked.
    Exec(att, QStringLiteral(
        "EXECUTE BLOCK (T INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= N) DO BEGIN "
        "INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, SUMMARY, DATE1) VALUES "
        "(1, :T, :I, 'Строка ' || :I, IIF(MOD(:I, 10) = 0, '1', '0'), '2020-01-01'); I = I + 1; END END"),
        {d.Report, kRows});
    Exec(att, QStringLiteral(
        "EXECUTE BLOCK (T INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= N) DO BEGIN "
        "INSERT INTO \"COLUMN\" (COLID, REPORT, COLNUM, TITLE, SUMMARY, COPYMODE, DATE1) VALUES "
        "(1, :T, :I, 'Графа ' || :I, IIF(:I = :N, '1', '0'), '0', '2020-01-01'); I = I + 1; END END"),
        {d.Report, kColumns});
    // Later code finds template row i at FirstRow + i - 1, which relies on the rows having got
    // consecutive keys.
    d.FirstRow = Scalar(att, QStringLiteral("SELECT MIN(ROW_ID) FROM \"ROW\" WHERE REPORT = ?"), {d.Report}).toInt();

    // Conditions: the last column = the columns before it; row 10k = rows 10k-9 .. 10k-1;
    // then check-only conditions up to the asked number: row i against row i + 1 (neither a
    // total), with every relation in turn, spread over the report. One transaction for all.
    const int calculating = kRows / 10 + 1;
    // With 300 rows there are 300 / 10 + 1 = 31 calculating conditions, so asking for 100 adds 69
    // check-only ones. Asking for fewer than 31 adds none and still leaves all 31.
    const int extra = std::max(0, kConditions - calculating);
    {
        fb::Transaction tr(att);
        fb::Statement insert(tr, QStringLiteral(
            "INSERT INTO REPCONDITION (RCONDID, MAINROW, MAINCOL, CONDITION, CALCULATE, ENABLED, REPORT, DATE1, DESCRIPT) "
            "VALUES (1, ?, ?, ?, ?, '1', ?, '2020-01-01', ?) RETURNING RCONDID"));
        fb::Statement save(tr, QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"));
        // Inserts one condition and then its terms, the range of rows or columns from first to
        // last. The order matters, as SAVEREPCOND needs the key that the insert returns. A null
        // mainRow makes it a condition on a column, a null mainCol one on a row. Both statements
        // are prepared once and reused for all conditions.
        auto add = [&](const QVariant &mainRow, const QVariant &mainCol, const char *relation, bool calc,
                       const QVariant &descript, const QVariant &first, const QVariant &last) {
            const QVariantList values{mainRow, mainCol, QString::fromLatin1(relation),
                                      QString::fromLatin1(calc ? "1" : "0"), d.Report, descript};
            for (int i = 0; i < values.size(); ++i)
                insert.setParam(i, values.at(i));
            insert.execute();
            const int cond = insert.value(0).toInt();
            save.setParam(0, cond);
            save.setParam(1, first);
            save.setParam(2, last);
            save.execute();
        };
        const int firstCol = Scalar(att, QStringLiteral("SELECT MIN(COLID) FROM \"COLUMN\" WHERE REPORT = ?"), {d.Report}).toInt();
        // With 12 columns this makes column firstCol + 11 the sum of firstCol to firstCol + 10.
        // Like the rows, the columns are expected to have consecutive keys.
        add(QVariant(), firstCol + kColumns - 1, "E", true, QVariant(), firstCol, firstCol + kColumns - 2);
        for (int total = 10; total <= kRows; total += 10) {
            // For total = 10 this is FirstRow + 9, and its terms are the nine rows from FirstRow
            // to FirstRow + 8.
            const int rowId = d.FirstRow + total - 1;
            add(rowId, QVariant(), "E", true, QVariant(), rowId - 9, rowId - 1);
        }
        std::vector<int> candidates;
        for (int i = 1; i < kRows; ++i) {
            // Of each ten rows the first eight remain, since the ninth would be compared with the
            // total after it. 300 rows give 240 candidates.
            if (i % 10 != 0 && (i + 1) % 10 != 0)
                candidates.push_back(i);
        }
        const char *relations[] = {"G", "L", "E", "g", "l", "e"};
        for (int k = 0; k < extra && !candidates.empty(); ++k) {
            // Spaces the conditions evenly over the candidates. With 240 candidates and 60
            // conditions, k = 1 takes index 4, which is row 5. With more conditions than
            // candidates rows repeat, but k stays below extra, so the index stays in range. The
            // product is formed in size_t to keep large counts from overflowing an int.
            const int position = candidates[size_t(k) * candidates.size() / size_t(extra)];
            const int rowId = d.FirstRow + position - 1;
            add(rowId, QVariant(), relations[k % 6], false, QStringLiteral("Проверьте строку"), rowId + 1, rowId + 1);
        }
        tr.commit();
    }
    d.Conditions = calculating + extra;

    // Entries of the owner and every branch, every row filled.
    Exec(att, QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) "
                             "SELECT 1, 'N', COMPID, ?, ? FROM COMPANY"), {d.Period, d.Report});
    // Gives every entry a figure in each cell, between 0.25 and 96.25; DATAID 1, ROW_ID 2 and
    // column 3 give MOD(7 + 6, 97) + 0.25 = 13.25. Total cells are filled by the same formula and
    // not with sums, so they do not start out as computed values.
    Exec(att, QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", %1) "
                             "SELECT L.DATAID, R.ROW_ID, %2 FROM REPORTLIST L CROSS JOIN \"ROW\" R "
                             "WHERE L.REPORT = ? AND R.REPORT = ?")
                  .arg(ColumnList(QStringLiteral("COL%1")),
                       ColumnList(QStringLiteral("MOD(L.DATAID * 7 + R.ROW_ID * %1, 97) + 0.25"))),
         {d.Report, d.Report});
    d.DataId = Scalar(att, QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ?"), {d.Owner}).toInt();
    // Recomputes the index's selectivity after the mass insert, so that the optimizer plans with
    // the real distribution instead of that of an empty table.
    Exec(att, QStringLiteral("SET STATISTICS INDEX PK_REPDATA"));
    return d;
}

struct TPair
{
    double Proc = 0;  // median, ms
    double Floor = 0; // median, ms
    // Medians of the calling thread's processor time, ms: the embedded engine runs a statement
    // on the thread that executes it, so these hardly move when other programs load the machine.
    double ProcCpu = 0;
    double FloorCpu = 0;
    QString CpuNote() const
    {
        return QStringLiteral("cpu %1 / %2 ms = %3").arg(ProcCpu, 0, 'f', 1).arg(FloorCpu, 0, 'f', 1).arg(FloorCpu > 0 ? ProcCpu / FloorCpu : 0, 0, 'f', 2);
    }
};

double Timed(const Att &att, const QString &sql, const QVariantList &params, double *cpu = nullptr)
{
    QElapsedTimer timer;
    const double c0 = bench::ThreadCpuMs();
    timer.start();
    Exec(att, sql, params);
    if (cpu)
        *cpu = bench::ThreadCpuMs() - c0;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Needs at least one value, which holds because each comparison runs three times or more. Of an
// even number it takes the upper middle one, index 2 of four. The vector is a copy, so the
// caller's order is kept.
double MedianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the procedure and its floor alternately, each in a transaction of its own, `reps`
// times (with `prepare` before each run, not timed), so that a busy machine slows both alike;
// returns the medians in milliseconds.
TPair Compare(const Att &att, int reps, const QString &procSql, const QVariantList &procParams,
              const QString &floorSql, const QVariantList &floorParams, const std::function<void()> &prepare)
{
    std::vector<double> procTimes, floorTimes, procCpu, floorCpu;
    for (int i = 0; i < reps; ++i) {
        double cpu = 0;
        if (prepare)
            prepare();
        procTimes.push_back(Timed(att, procSql, procParams, &cpu));
        procCpu.push_back(cpu);
        if (prepare)
            prepare();
        floorTimes.push_back(Timed(att, floorSql, floorParams, &cpu));
        floorCpu.push_back(cpu);
    }
    return {MedianOf(procTimes), MedianOf(floorTimes), MedianOf(procCpu), MedianOf(floorCpu)};
}

// Prints a row of the table for reading; ScaleLine prints the same result for the script. A
// procedure of 4.5 ms against a floor of 3.0 ms has the ratio 1.50 and just meets an aim of 1.5.
void Report(const char *what, double proc, double floor, double aim)
{
    const double ratio = proc / floor;
    std::printf("%-16s %10.3f %10.3f %8.2f %8.1f  %s\n", what, proc, floor, ratio, aim,
                ratio <= aim ? "ok" : "OVER AIM");
}

// SUM(...) of pattern %1 for columns 1..count, joined by sep.
QString Terms(const QString &pattern, int count, const QString &sep)
{
    // Unlike ColumnList this takes the count, so that a sum can stop at kColumns - 1 and leave out
    // the last column, which holds the result.
    QStringList p;
    for (int c = 1; c <= count; ++c)
        p << pattern.arg(c);
    return p.join(sep);
}

// The value of column number `num` of row alias `a`, for a column number known only at run time.
QString ColumnByNumber(const QString &num, const QString &a)
{
    // With two columns and the number MK.COLNUM this gives "CASE MK.COLNUM WHEN 1 THEN V.COL1 WHEN
    // 2 THEN V.COL2 END". A number outside the template yields NULL.
    QString s = QStringLiteral("CASE %1").arg(num);
    for (int c = 1; c <= kColumns; ++c)
        s += QStringLiteral(" WHEN %1 THEN %2.COL%1").arg(c).arg(a);
    return s + QStringLiteral(" END");
}

// Whether stored value M violates relation R against the computed S, as the check decides it.
QString Violated(const QString &m, const QString &sv)
{
    // Works on the difference M - S, with NULL counted as 0 and 0.005 as the tolerance. Capital
    // letters accept equal values and small ones refuse them: for M = S = 10 the result is 0 for
    // E, G and L, and 1 for e, g and l. The text names C.CONDITION, so the query around it must
    // have REPCONDITION under the alias C.
    const QString d = QStringLiteral("(COALESCE(%1, 0) - COALESCE(%2, 0))").arg(m, sv);
    return QStringLiteral("CASE C.CONDITION WHEN 'E' THEN IIF(ABS(%1) > 0.005, 1, 0) "
                          "WHEN 'e' THEN IIF(ABS(%1) <= 0.005, 1, 0) WHEN 'G' THEN IIF(%1 < -0.005, 1, 0) "
                          "WHEN 'g' THEN IIF(%1 <= 0.005, 1, 0) WHEN 'L' THEN IIF(%1 > 0.005, 1, 0) "
                          "WHEN 'l' THEN IIF(%1 >= -0.005, 1, 0) ELSE 0 END").arg(d);
}

// The check's floor: the violated cells of every row and column condition of the template,
// counted by one query over the stored figures (no formula texts, no validity dates).
QString CheckFloorSql()
{
    QStringList rowCells;
    for (int c = 1; c <= kColumns; ++c)
        rowCells << Violated(QStringLiteral("M.COL%1").arg(c), QStringLiteral("G.S%1").arg(c));
    // Adds two counts. The first sums the terms of each row condition for all columns at once, as
    // S1, S2 and so on, and compares them with the main row's cells. The second handles column
    // conditions, grouped by condition and data row; MAX only satisfies the grouping there, as the
    // main cell is the same for every term. RDB$DATABASE has one row, so there is one result, and
    // SUSPEND hands it out as a row that Scalar can fetch.
    return QStringLiteral(
               "EXECUTE BLOCK (D INTEGER = ?, T INTEGER = ?) RETURNS (N INTEGER) AS BEGIN "
               "SELECT (SELECT SUM(%1) FROM ("
               "   SELECT C.RCONDID, C.CONDITION, C.MAINROW, %2 FROM REPCONDITION C "
               "   JOIN CONDREP E ON E.REPCOND = C.RCONDID "
               "   JOIN REPDATA S ON S.DATAID = :D AND S.\"ROW\" = E.SECONDROW "
               "   WHERE C.REPORT = :T AND C.ENABLED = '1' AND C.MAINROW IS NOT NULL AND C.MAINCOL IS NULL "
               "   GROUP BY C.RCONDID, C.CONDITION, C.MAINROW) G "
               " JOIN REPCONDITION C ON C.RCONDID = G.RCONDID "
               " JOIN REPDATA M ON M.DATAID = :D AND M.\"ROW\" = G.MAINROW) "
               "+ (SELECT COUNT(*) FROM ("
               "   SELECT C.RCONDID, V.\"ROW\" RID, MAX(%3) SUM1, SUM(E.FACTOR * %4) SUM2 "
               "   FROM REPCONDITION C JOIN \"COLUMN\" MK ON MK.COLID = C.MAINCOL "
               "   JOIN CONDREP E ON E.REPCOND = C.RCONDID JOIN \"COLUMN\" SK ON SK.COLID = E.SECONDCOL "
               "   CROSS JOIN REPDATA V "
               "   WHERE C.REPORT = :T AND C.ENABLED = '1' AND C.MAINROW IS NULL AND V.DATAID = :D "
               "   GROUP BY C.RCONDID, V.\"ROW\") G JOIN REPCONDITION C ON C.RCONDID = G.RCONDID "
               " WHERE %5 = 1) FROM RDB$DATABASE INTO :N; SUSPEND; END")
        .arg(rowCells.join(QStringLiteral(" + ")),
             Terms(QStringLiteral("SUM(E.FACTOR * S.COL%1) S%1"), kColumns, QStringLiteral(", ")),
             ColumnByNumber(QStringLiteral("MK.COLNUM"), QStringLiteral("V")),
             ColumnByNumber(QStringLiteral("SK.COLNUM"), QStringLiteral("V")),
             Violated(QStringLiteral("G.SUM1"), QStringLiteral("G.SUM2")));
}

} // namespace


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    const int reps = args.Int("reps", 21, 3, 0);
    kRows = std::max(10, args.Int("rows", 300) / 10 * 10);
    kColumns = std::min(25, args.Int("columns", 12, 2));
    kBranches = args.Int("branches", 200, 0);
    kConditions = args.Int("conditions", 0, 0);
    const QStringList only = args.Text("only").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto wanted = [&only](const char *what) { return only.isEmpty() || only.contains(QLatin1String(what)); };
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    try {
        fb::ConnectParams params;
        // KV_BENCH_DB keeps the generated database at that path for a closer look.
        params.database = qEnvironmentVariableIsSet("KV_BENCH_DB") ? qEnvironmentVariable("KV_BENCH_DB")
                                                                    : dir.filePath(QStringLiteral("bench.fdb"));
        params.user = QStringLiteral("SYSDBA");
        Att att = TDbSchema().Create(params, false);
        std::printf("generating: %d rows x %d columns, owner + %d branches, %d conditions asked ...\n", kRows,
                    kColumns, kBranches, kConditions);
        QElapsedTimer generation;
        generation.start();
        const TData d = Generate(att);
        // Measured on a connection of its own, as every run of the program has. On the connection
        // that created the database the procedures ran up to a third slower than on a new one
        // (RepToBuffer at 3,000 rows: 1.47 against 1.15 times its floor), most likely because
        // that connection keeps the procedures as it compiled them at creation, with plans for
        // empty tables; no run of the program uses those.
        att->detach();
        att = fb::Attachment::connect(params);
        std::printf("generated in %.1f s: %d conditions, %lld source rows\n", generation.nsecsElapsed() / 1e9,
                    d.Conditions, qint64(kBranches) * kRows);

        const QString columns = ColumnList(QStringLiteral("COL%1"));
        const QString summary = QString(25, QLatin1Char('0'));
        auto erase = [&](int key) {
            return [&att, key] {
                Exec(att, QStringLiteral("DELETE FROM REPBUFFER WHERE DATAID = ?"), {key});
                // Reading the key again collects the deleted rows, so no timed run pays for that.
                Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = ?"), {key});
            };
        };
        const QString size = QStringLiteral("%1 rows x %2 cols").arg(kRows).arg(kColumns);

        std::printf("\n%-16s %10s %10s %8s %8s\n", "procedure", "proc, ms", "floor, ms", "ratio", "aim");

        if (wanted("tobuffer")) {
            Exec(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {d.DataId});
            const QString toBufferFloorSql =
                QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", NAME, ROWNUM, ROWCODE, SUMMARY, %1) "
                               "SELECT ?, R.ROW_ID, R.NAME, R.ROWNUM, R.ROWCODE, '%2', %3 FROM \"ROW\" R "
                               "LEFT JOIN REPDATA V ON V.DATAID = ? AND V.\"ROW\" = R.ROW_ID "
                               "WHERE R.REPORT = ? AND R.DATE1 <= ? AND (R.DATE2 IS NULL OR R.DATE2 >= ?)")
                    .arg(columns, summary, ColumnList(QStringLiteral("V.COL%1")));
            const TPair toBuffer = Compare(att, reps, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {d.DataId},
                                           toBufferFloorSql,
                                           {d.DataId, d.DataId, d.Report, QDate(2025, 3, 31), QDate(2025, 3, 1)},
                                           erase(d.DataId));
            Report("RepToBuffer", toBuffer.Proc, toBuffer.Floor, 1.3);
            std::printf("  (%s)\n", qPrintable(toBuffer.CpuNote()));
            bench::ScaleLine("RepToBuffer", size, toBuffer.Proc, toBuffer.Floor, 1.3, double(kRows) * kColumns, "cell",
                             toBuffer.CpuNote());
            erase(d.DataId)();
        }

        if (wanted("sum") && kBranches > 0) {
            Exec(att, QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"), {d.Owner, d.Report, d.Period});
            const QString sumFloorSql =
                QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", NAME, ROWNUM, ROWCODE, SUMMARY, %1) "
                               "SELECT ?, R.ROW_ID, R.NAME, R.ROWNUM, R.ROWCODE, '%2', %3 "
                               "FROM (SELECT V.\"ROW\" RID, %4 FROM REPORTLIST L "
                               "  JOIN REPDATA V ON V.DATAID = L.DATAID "
                               "  WHERE L.REPORT = ? AND L.PERIOD = ? AND L.BRANCH <> ? GROUP BY V.\"ROW\") S "
                               "JOIN \"ROW\" R ON R.ROW_ID = S.RID WHERE R.REPORT = ?")
                    .arg(columns, summary, ColumnList(QStringLiteral("S.S%1")),
                         ColumnList(QStringLiteral("SUM(V.COL%1) S%1")));
            const TPair sum = Compare(att, std::max(3, reps / (1 + kBranches / 500)),
                                      QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"),
                                      {d.Owner, d.Report, d.Period}, sumFloorSql,
                                      {-d.Report, d.Report, d.Period, d.Owner, d.Report}, erase(-d.Report));
            Report("SUMREPTOBUFFER", sum.Proc, sum.Floor, 1.3);
            std::printf("  (%s)\n", qPrintable(sum.CpuNote()));
            bench::ScaleLine("SUMREPTOBUFFER", QStringLiteral("%1 branches x %2 rows").arg(kBranches).arg(kRows),
                             sum.Proc, sum.Floor, 1.3, double(kBranches) * kRows, "source row", sum.CpuNote());
            erase(-d.Report)();
        }

        if (wanted("recalc")) {
            Exec(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {d.DataId});
            // Before each run (not timed) the entered figures change, so every run writes new values.
            auto touch = [&att, &d] {
                Exec(att, QStringLiteral("UPDATE REPDATA SET COL1 = COL1 + 1 WHERE DATAID = ?"), {d.DataId});
                Scalar(att, QStringLiteral("SELECT SUM(COL1) FROM REPDATA WHERE DATAID = ?"), {d.DataId});
            };
            QStringList sets;
            const QString isTotal = QStringLiteral("MOD(D.\"ROW\" - %1, 10) = 9").arg(d.FirstRow);
            const QString group = QStringLiteral("FROM REPDATA S WHERE S.DATAID = D.DATAID "
                                                 "AND S.\"ROW\" BETWEEN D.\"ROW\" - 9 AND D.\"ROW\" - 1");
            for (int c = 1; c < kColumns; ++c)
                sets << QStringLiteral("COL%1 = IIF(%2, (SELECT SUM(S.COL%1) %3), D.COL%1)").arg(c).arg(isTotal, group);
            sets << QStringLiteral("COL%1 = IIF(%2, (SELECT SUM(%3) %4), %5)")
                        .arg(kColumns)
                        .arg(isTotal, Terms(QStringLiteral("S.COL%1"), kColumns - 1, QStringLiteral(" + ")), group,
                             Terms(QStringLiteral("D.COL%1"), kColumns - 1, QStringLiteral(" + ")));
            const QString recalcFloorSql =
                QStringLiteral("UPDATE REPDATA D SET %1 WHERE D.DATAID = ?").arg(sets.join(QStringLiteral(", ")));
            const TPair recalc = Compare(att, reps, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {d.DataId},
                                         recalcFloorSql, {d.DataId}, touch);
            Report("RECALCREPORT", recalc.Proc, recalc.Floor, 2.0);
            std::printf("  (%s)\n", qPrintable(recalc.CpuNote()));
            // Computed cells: every cell of a total row, the last column of the other rows.
            const double cells = double(kRows / 10) * kColumns + double(kRows - kRows / 10);
            bench::ScaleLine("RECALCREPORT", size, recalc.Proc, recalc.Floor, 2.0, cells, "computed cell", recalc.CpuNote());
        }

        if (wanted("check")) {
            const QString procSql = QStringLiteral("SELECT COUNT(*) FROM CHECKREPCOND(?)");
            const QString floorSql = CheckFloorSql();
            const int failures = Scalar(att, procSql, {d.DataId}).toInt();
            const int floorFailures = Scalar(att, floorSql, {d.DataId, d.Report}).toInt();
            if (failures != floorFailures)
                std::printf("(the check found %d failed cells, its floor %d)\n", failures, floorFailures);
            std::vector<double> procTimes, floorTimes, procCpu, floorCpu;
            for (int i = 0; i < std::max(3, reps / 3); ++i) {
                QElapsedTimer t;
                double c0 = bench::ThreadCpuMs();
                t.start();
                Scalar(att, procSql, {d.DataId});
                procTimes.push_back(t.nsecsElapsed() / 1e6);
                procCpu.push_back(bench::ThreadCpuMs() - c0);
                c0 = bench::ThreadCpuMs();
                t.restart();
                Scalar(att, floorSql, {d.DataId, d.Report});
                floorTimes.push_back(t.nsecsElapsed() / 1e6);
                floorCpu.push_back(bench::ThreadCpuMs() - c0);
            }
            const double proc = bench::Median(procTimes);
            const double floor = bench::Median(floorTimes);
            TPair cpu;
            cpu.ProcCpu = bench::Median(procCpu);
            cpu.FloorCpu = bench::Median(floorCpu);
            Report("CheckRepCond", proc, floor, 2.0);
            std::printf("  (%d conditions, %d failed cells; %s)\n", d.Conditions, failures, qPrintable(cpu.CpuNote()));
            bench::ScaleLine("CheckRepCond", QStringLiteral("%1 conds, %2").arg(d.Conditions).arg(size), proc, floor,
                             2.0, double(d.Conditions), "condition",
                             QStringLiteral("%1 failed cells; %2").arg(failures).arg(cpu.CpuNote()));
        }

        if (wanted("deleterows")) {
            // Two templates of kRows rows; a one-row template whose condition totals every row
            // of the first. Deleting the rows deletes the condition's elements one by one.
            auto templateOf = [&att](const char *code, int rows) {
                const int repId = Scalar(att, QStringLiteral("INSERT INTO REPORT (REPID, REPCODE, NAME, DATE1) "
                                                             "VALUES (1, ?, 'Удаляемый', '2020-01-01') RETURNING REPID"),
                                         {QString::fromUtf8(code)}).toInt();
                Exec(att, QStringLiteral(
                    "EXECUTE BLOCK (T INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                    "WHILE (I <= N) DO BEGIN "
                    "INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, SUMMARY, DATE1) VALUES "
                    "(1, :T, :I, 'Строка ' || :I, '0', '2020-01-01'); I = I + 1; END END"),
                    {repId, rows});
                Exec(att, QStringLiteral("INSERT INTO \"COLUMN\" (COLID, REPORT, COLNUM, TITLE, SUMMARY, COPYMODE, DATE1) "
                                         "VALUES (1, ?, 1, 'Графа 1', '0', '0', '2020-01-01')"),
                     {repId});
                return repId;
            };
            const int named = templateOf("Д1", kRows);
            const int unnamed = templateOf("Д2", kRows);
            const int totals = templateOf("Д3", 1);
            const int cond = Scalar(att, QStringLiteral(
                "INSERT INTO REPCONDITION (RCONDID, MAINROW, CONDITION, CALCULATE, ENABLED, REPORT, DATE1) "
                "VALUES (1, (SELECT ROW_ID FROM \"ROW\" WHERE REPORT = ?), 'E', '0', '1', ?, '2020-01-01') "
                "RETURNING RCONDID"), {totals, totals}).toInt();
            Exec(att, QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, (SELECT MIN(ROW_ID) FROM \"ROW\" WHERE REPORT = ?), "
                                     "(SELECT MAX(ROW_ID) FROM \"ROW\" WHERE REPORT = ?), NULL, 1)"),
                 {cond, named, named});
            const int elements = Scalar(att, QStringLiteral("SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ?"), {cond}).toInt();
            auto timed = [&att](int repId, double &cpu) {
                QElapsedTimer t;
                const double c0 = bench::ThreadCpuMs();
                t.start();
                Exec(att, QStringLiteral("DELETE FROM \"ROW\" WHERE REPORT = ?"), {repId});
                cpu = bench::ThreadCpuMs() - c0;
                return t.nsecsElapsed() / 1e6;
            };
            TPair del;
            del.Proc = timed(named, del.ProcCpu);
            del.Floor = timed(unnamed, del.FloorCpu);
            std::printf("%-16s %10.1f %10.1f %8.2f\n", "rows deleted", del.Proc, del.Floor, del.Proc / del.Floor);
            std::printf("  (%d rows, %d elements of one condition; once each; %s)\n", kRows, elements,
                        qPrintable(del.CpuNote()));
            QVariant text;
            text = Scalar(att, QStringLiteral("SELECT FIRST 1 FORMULA FROM RP_PLANTEXT WHERE RCONDID = ?"), {cond});
            std::printf("  (the condition's text after: %s)\n", qPrintable(text.isNull() ? QStringLiteral("<none>") : text.toString()));
        }

        if (only.isEmpty()) {
            // For information: the evaluation of one cell, without a floor.
            Exec(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {d.DataId});
            QElapsedTimer timer;
            timer.start();
            Scalar(att, QStringLiteral("EXECUTE PROCEDURE SUMREPCOND(?, ?, ?)"), {d.DataId, d.FirstRow + kRows - 1, kColumns});
            std::printf("\nSUMREPCOND       %10.3f ms\n", double(timer.nsecsElapsed()) / 1e6);
        }
        att->detach();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
