// Server procedures against the plain SQL that does the same work, in one run:
//   RepToBuffer      vs one INSERT ... SELECT of the report's rows into the work table;
//   SUMREPTOBUFFER   vs one GROUP BY insert over 200 branches;
//   RECALCREPORT     vs one set-based UPDATE computing the same cells of a 300-row report.
// Each pair runs alternately several times on an embedded database generated here; the
// medians are shown.
//
// Usage: bench_procedures [repetitions]   (default 21); KV_BENCH_DB=path keeps the database.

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

constexpr int kRows = 300;     // rows of the template
constexpr int kColumns = 12;   // column 12 = columns 1..11; every 10th row = the 9 rows above
constexpr int kBranches = 200; // branches of the owner, each with a filled entry

using Att = std::shared_ptr<fb::Attachment>;

void Exec(const Att &att, const QString &sql, const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    tr.commit();
}

QVariant Scalar(const Att &att, const QString &sql, const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QVariant v;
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

QString ColumnList(const QString &pattern, const QString &sep = QStringLiteral(", "))
{
    QStringList parts;
    for (int c = 1; c <= kColumns; ++c)
        parts << pattern.arg(c);
    return parts.join(sep);
}

struct TData
{
    int Owner = 0;
    int Report = 0;
    int Period = 0;
    int DataId = 0;   // the owner's entry, recalculated and copied
    int FirstRow = 0; // ROW_IDs are FirstRow .. FirstRow + kRows - 1
};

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
    d.FirstRow = Scalar(att, QStringLiteral("SELECT MIN(ROW_ID) FROM \"ROW\" WHERE REPORT = ?"), {d.Report}).toInt();

    // Conditions: column 12 = columns 1..11; row 10k = rows 10k-9 .. 10k-1.
    const int colCond = Scalar(att, QStringLiteral(
        "INSERT INTO REPCONDITION (RCONDID, MAINCOL, CONDITION, CALCULATE, ENABLED, REPORT, DATE1) "
        "VALUES (1, (SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = ?), 'E', '1', '1', ?, '2020-01-01') "
        "RETURNING RCONDID"), {d.Report, kColumns, d.Report}).toInt();
    Exec(att, QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, (SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 1), "
                             "(SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = ?), NULL, 1)"),
         {colCond, d.Report, d.Report, kColumns - 1});
    for (int total = 10; total <= kRows; total += 10) {
        const int rowId = d.FirstRow + total - 1;
        const int cond = Scalar(att, QStringLiteral(
            "INSERT INTO REPCONDITION (RCONDID, MAINROW, CONDITION, CALCULATE, ENABLED, REPORT, DATE1) "
            "VALUES (1, ?, 'E', '1', '1', ?, '2020-01-01') RETURNING RCONDID"), {rowId, d.Report}).toInt();
        Exec(att, QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"), {cond, rowId - 9, rowId - 1});
    }

    // Entries of the owner and every branch, every row filled.
    Exec(att, QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) "
                             "SELECT 1, 'N', COMPID, ?, ? FROM COMPANY"), {d.Period, d.Report});
    Exec(att, QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", %1) "
                             "SELECT L.DATAID, R.ROW_ID, %2 FROM REPORTLIST L CROSS JOIN \"ROW\" R "
                             "WHERE L.REPORT = ? AND R.REPORT = ?")
                  .arg(ColumnList(QStringLiteral("COL%1")),
                       ColumnList(QStringLiteral("MOD(L.DATAID * 7 + R.ROW_ID * %1, 97) + 0.25"))),
         {d.Report, d.Report});
    d.DataId = Scalar(att, QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ?"), {d.Owner}).toInt();
    Exec(att, QStringLiteral("SET STATISTICS INDEX PK_REPDATA"));
    return d;
}

struct TPair
{
    double Proc = 0;  // median, ms
    double Floor = 0; // median, ms
};

double Timed(const Att &att, const QString &sql, const QVariantList &params)
{
    QElapsedTimer timer;
    timer.start();
    Exec(att, sql, params);
    return double(timer.nsecsElapsed()) / 1e6;
}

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
    std::vector<double> procTimes, floorTimes;
    for (int i = 0; i < reps; ++i) {
        if (prepare)
            prepare();
        procTimes.push_back(Timed(att, procSql, procParams));
        if (prepare)
            prepare();
        floorTimes.push_back(Timed(att, floorSql, floorParams));
    }
    return {MedianOf(procTimes), MedianOf(floorTimes)};
}

void Report(const char *what, double proc, double floor, double aim)
{
    const double ratio = proc / floor;
    std::printf("%-16s %10.3f %10.3f %8.2f %8.1f  %s\n", what, proc, floor, ratio, aim,
                ratio <= aim ? "ok" : "OVER AIM");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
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
        std::printf("generating: %d rows x %d columns, owner + %d branches ...\n", kRows, kColumns, kBranches);
        const TData d = Generate(att);

        const QString columns = ColumnList(QStringLiteral("COL%1"));
        const QString summary = QString(25, QLatin1Char('0'));
        auto erase = [&](int key) {
            return [&att, key] {
                Exec(att, QStringLiteral("DELETE FROM REPBUFFER WHERE DATAID = ?"), {key});
                // Reading the key again collects the deleted rows, so no timed run pays for that.
                Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPBUFFER WHERE DATAID = ?"), {key});
            };
        };

        // Warm-up of every statement.
        Exec(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {d.DataId});
        Exec(att, QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"), {d.Owner, d.Report, d.Period});
        Exec(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {d.DataId});

        std::printf("\n%-16s %10s %10s %8s %8s\n", "procedure", "proc, ms", "floor, ms", "ratio", "aim");

        // RepToBuffer.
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
        Report("RepToBuffer", toBuffer.Proc, toBuffer.Floor, 1.5);

        // SUMREPTOBUFFER over the owner's 200 branches.
        const QString sumFloorSql =
            QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", NAME, ROWNUM, ROWCODE, SUMMARY, %1) "
                           "SELECT ?, R.ROW_ID, R.NAME, R.ROWNUM, R.ROWCODE, '%2', %3 "
                           "FROM (SELECT V.\"ROW\" RID, %4 FROM REPORTLIST L "
                           "  JOIN REPDATA V ON V.DATAID = L.DATAID "
                           "  WHERE L.REPORT = ? AND L.PERIOD = ? AND L.BRANCH <> ? GROUP BY V.\"ROW\") S "
                           "JOIN \"ROW\" R ON R.ROW_ID = S.RID WHERE R.REPORT = ?")
                .arg(columns, summary, ColumnList(QStringLiteral("S.S%1")),
                     ColumnList(QStringLiteral("SUM(V.COL%1) S%1")));
        const TPair sum = Compare(att, reps, QStringLiteral("EXECUTE PROCEDURE SUMREPTOBUFFER(-2, ?, ?, ?)"),
                                  {d.Owner, d.Report, d.Period}, sumFloorSql,
                                  {-d.Report, d.Report, d.Period, d.Owner, d.Report}, erase(-d.Report));
        Report("SUMREPTOBUFFER", sum.Proc, sum.Floor, 2.0);

        // RECALCREPORT of the owner's 300-row entry.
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
                    .arg(isTotal,
                         [] { QStringList p; for (int c = 1; c < kColumns; ++c) p << QStringLiteral("S.COL%1").arg(c); return p.join(QStringLiteral(" + ")); }(),
                         group,
                         [] { QStringList p; for (int c = 1; c < kColumns; ++c) p << QStringLiteral("D.COL%1").arg(c); return p.join(QStringLiteral(" + ")); }());
        const QString recalcFloorSql =
            QStringLiteral("UPDATE REPDATA D SET %1 WHERE D.DATAID = ?").arg(sets.join(QStringLiteral(", ")));
        const TPair recalc = Compare(att, reps, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {d.DataId},
                                     recalcFloorSql, {d.DataId}, touch);
        Report("RECALCREPORT", recalc.Proc, recalc.Floor, 5.0);

        // For information: the check and the evaluation of one cell, without a floor.
        QElapsedTimer timer;
        timer.start();
        const int failures = Scalar(att, QStringLiteral("SELECT COUNT(*) FROM CHECKREPCOND(?)"), {d.DataId}).toInt();
        std::printf("\nCheckRepCond     %10.3f ms (%d failed cells)\n", double(timer.nsecsElapsed()) / 1e6, failures);
        Exec(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {d.DataId});
        timer.restart();
        Scalar(att, QStringLiteral("EXECUTE PROCEDURE SUMREPCOND(?, ?, ?)"), {d.DataId, d.FirstRow + kRows - 1, kColumns});
        std::printf("SUMREPCOND       %10.3f ms\n", double(timer.nsecsElapsed()) / 1e6);
        att->detach();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
