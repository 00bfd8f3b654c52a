// The cost of the history of figures: a save of a large entry and its recalculation, each
// timed with the history triggers active and inactive in the same run, alternately.
//   save (all)   every figure of the entry changed, written back from the work table;
//   save (1 %)   one row in a hundred changed;
//   recalc       every computed cell (the last column, every tenth row) changed.
// The aim: the history adds at most 15 % to each.
//
// Usage: bench_history [--rows R] [--columns C] [--reps K]   (defaults 3000 rows, 12 columns,
// 9 repetitions); KV_BENCH_DB=path keeps the database; KV_BENCH_PREPARE=file runs the
// statements of the file (each ended by a line holding only "^") on the new database before
// the timing, to try another trigger or procedure.

#include "../BenchUtil.h"
#include "components/db/FbClient.h"
#include "model/DbSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Defaults of the three settings; main overwrites them from the command line before anything reads
// them. Columns() reads kColumns each time it builds a text, so the value must not change once the
// template exists.
int kRows = 3000;
int kColumns = 12;
int kReps = 9;
using Att = std::shared_ptr<fb::Attachment>;

// Each call is a transaction of its own: the work is committed before the next call begins. Inside
// a timed section the figure therefore covers preparing, executing and committing the statement.
// Parameters are bound by position, so the list follows the order of the question marks.
void Exec(const Att &att, const QString &sql, const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    tr.commit();
}

// Like Exec, but hands back the first column of the first row. A query that finds no row, or a
// statement that returns no columns, gives an invalid QVariant, which toInt() turns into 0.
QVariant Scalar(const Att &att, const QString &sql, const QVariantList &params = {})
{
    fb::Transaction tr(att);
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QVariant v;
    // A SELECT has a cursor to fetch from and close; INSERT ... RETURNING has its single row ready
    // right after execute(), so the value is read without a fetch.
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

// Repeats the pattern for columns 1 to kColumns, with the number in place of every %1. With 3
// columns, "COL%1" gives "COL1, COL2, COL3".
QString Columns(const QString &pattern)
{
    QStringList parts;
    for (int c = 1; c <= kColumns; ++c)
        parts << pattern.arg(c);
    return parts.join(QStringLiteral(", "));
}

// Trigger names can't be bound as parameters, so they are put into the text. Each ALTER is
// committed by its own Exec, so the new state holds for the statements that follow.
void SetHistory(const Att &att, bool on)
{
    for (const char *t : {"REPDATA_AIUD_HISTORY", "REPFLOATROWDATA_AIUD_HISTORY", "REPORTLIST_AIUD_HISTORY"})
        Exec(att, QStringLiteral("ALTER TRIGGER %1 %2").arg(QLatin1String(t), on ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
}

// Takes its own copy, so the caller's order of runs survives the sort. The vector must not be
// empty. Of 9 values it returns the fifth smallest; of an even number, the upper of the middle
// two.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    kRows = args.Int("rows", kRows);
    // More than 25 columns are cut without a message: --columns 40 runs with 25.
    kColumns = std::min(25, args.Int("columns", kColumns));
    kReps = args.Int("reps", kReps);
    // Declared outside the try block, so the folder is deleted only after the attachment inside
    // the block has gone.
    QTemporaryDir dir;
    const QByteArray keep = qgetenv("KV_BENCH_DB");
    fb::ConnectParams p;
    p.database = keep.isEmpty() ? dir.filePath(QStringLiteral("history.fdb")) : QString::fromLocal8Bit(keep);
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    // The database is always created anew. A file already at the KV_BENCH_DB path is deleted here,
    // including one kept from an earlier run.
    QFile::remove(p.database);
    try {
        Att att = TDbSchema().Create(p, false);
        const int owner = Scalar(att, QStringLiteral("INSERT INTO COMPANY (COMPID, NAME) VALUES (1, 'Головная') RETURNING COMPID")).toInt();
        Exec(att, QStringLiteral("UPDATE CONFIG SET OWNER = ?"), {owner});
        const int period = Scalar(att, QStringLiteral("INSERT INTO PERIOD (PERID, NAME, NAME1, REPDATE1, REPDATE2) VALUES "
                                                      "(1, 'март 2025', 'за март 2025 года', '2025-03-01', '2025-03-31') RETURNING PERID")).toInt();
        const int report = Scalar(att, QStringLiteral("INSERT INTO REPORT (REPID, REPCODE, NAME, DATE1) VALUES "
                                                      "(1, 'Б1', 'Бенчмарк', '2020-01-01') RETURNING REPID")).toInt();
        // The loop runs inside the server, so thousands of rows take one call and one transaction.
        // T and N receive the bound values.
        Exec(att, QStringLiteral("EXECUTE BLOCK (T INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                                 "WHILE (I <= N) DO BEGIN INSERT INTO \"ROW\" (ROW_ID, REPORT, ROWNUM, NAME, DATE1) VALUES "
                                 "(1, :T, :I, 'Строка ' || :I, '2020-01-01'); I = I + 1; END END"), {report, kRows});
        Exec(att, QStringLiteral("EXECUTE BLOCK (T INTEGER = ?, N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                                 "WHILE (I <= N) DO BEGIN INSERT INTO \"COLUMN\" (COLID, REPORT, COLNUM, TITLE, SUMMARY, COPYMODE, DATE1) "
                                 "VALUES (1, :T, :I, 'Графа ' || :I, IIF(:I = :N, '1', '0'), '0', '2020-01-01'); I = I + 1; END END"),
             {report, kColumns});
        // The last column is the sum of the others.
        const int firstCol = Scalar(att, QStringLiteral("SELECT MIN(COLID) FROM \"COLUMN\" WHERE REPORT = ?"), {report}).toInt();
        {
            // Both statements share one transaction, so the procedure can see the condition just
            // inserted before it is committed.
            fb::Transaction tr(att);
            fb::Statement insert(tr, QStringLiteral("INSERT INTO REPCONDITION (RCONDID, MAINCOL, CONDITION, CALCULATE, ENABLED, "
                                                    "REPORT, DATE1) VALUES (1, ?, 'E', '1', '1', ?, '2020-01-01') RETURNING RCONDID"));
            // Counts on the COLIDs being consecutive in the order of insertion. If firstCol is 1
            // and there are 12 columns, the total is column 12 and its elements are 1 to 11.
            insert.setParam(0, firstCol + kColumns - 1);
            insert.setParam(1, report);
            insert.execute();
            fb::Statement save(tr, QStringLiteral("EXECUTE PROCEDURE SAVEREPCOND(?, ?, ?, NULL, 1)"));
            save.setParam(0, insert.value(0));
            save.setParam(1, firstCol);
            save.setParam(2, firstCol + kColumns - 2);
            save.execute();
            tr.commit();
        }
        const int dataId = Scalar(att, QStringLiteral("INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT) "
                                                      "VALUES (1, 'N', ?, ?, ?) RETURNING DATAID"), {owner, period, report}).toInt();
        // The figures are made from the keys, so they differ between cells yet repeat from run to
        // run: ROW_ID 50 in column 4 gives MOD(200, 97) + 0.25 = 6.25.
        Exec(att, QStringLiteral("INSERT INTO REPDATA (DATAID, \"ROW\", %1) SELECT ?, ROW_ID, %2 FROM \"ROW\" WHERE REPORT = ?")
                      .arg(Columns(QStringLiteral("COL%1")), Columns(QStringLiteral("MOD(ROW_ID * %1, 97) + 0.25"))),
             {dataId, report});
        Exec(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId});
        if (!qEnvironmentVariable("KV_BENCH_PREPARE").isEmpty()) {
            QFile f(qEnvironmentVariable("KV_BENCH_PREPARE"));
            f.open(QIODevice::ReadOnly);
            // Each part runs in its own transaction, so a later statement can use what an earlier
            // one defined. The separator is matched with bare \n line ends.
            for (const QString &part : QString::fromUtf8(f.readAll()).split(QStringLiteral("\n^\n")))
                if (!part.trimmed().isEmpty())
                    Exec(att, part);
        }
        std::printf("entry of %d rows, %d columns; %d repetitions\n", kRows, kColumns, kReps);

        // Shared by save and recalc, and only ever grows; save adds it to the figures, so the
        // amount is never zero.
        int round = 0;
        // A save: the entry into the work table, 'every'-th row's figures changed, written back.
        auto save = [&](int every) {
            ++round;
            Exec(att, QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), {dataId});
            // The inner pattern already holds the round, and Columns fills in the number: in round
            // 7, "COL1 = COL1 + 7, COL2 = COL2 + 7" and so on. With every = 1 all rows match; with
            // 100, rows 100, 200 ... 3000, which is 30 of 3000.
            Exec(att, QStringLiteral("UPDATE REPBUFFER SET %1 WHERE DATAID = ? AND MOD(ROWNUM, ?) = 0")
                          .arg(Columns(QStringLiteral("COL%1 = COL%1 + ") + QString::number(round))),
                 {dataId, every});
            // Only the writing back is timed; filling, changing and erasing the work table stay
            // outside the clock.
            QElapsedTimer t;
            t.start();
            Exec(att, QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), {dataId});
            const double ms = t.nsecsElapsed() / 1e6;
            Exec(att, QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), {dataId});
            return ms;
        };
        auto recalc = [&] {
            ++round;
            // Moves one addend in each row, untimed, so the stored totals are out of date and the
            // recalculation has a new value to write in each row.
            Exec(att, QStringLiteral("UPDATE REPDATA SET COL1 = COL1 + 1 WHERE DATAID = ?"), {dataId});
            QElapsedTimer t;
            t.start();
            Exec(att, QStringLiteral("EXECUTE PROCEDURE RECALCREPORT(?)"), {dataId});
            return t.nsecsElapsed() / 1e6;
        };
        struct TCase
        {
            const char *Name;
            std::function<double()> Run;
        };
        const std::vector<TCase> cases = {{"save (all)", [&] { return save(1); }},
                                          {"save (1 %)", [&] { return save(100); }},
                                          {"recalc", recalc}};
        std::printf("%-12s %12s %12s %9s\n", "operation", "history ms", "without ms", "added");
        bool over = false;
        for (const TCase &c : cases) {
            std::vector<double> with, without;
            // Both states are measured in every repetition, so a slow drift of the machine or the
            // growth of the database falls on both medians alike.
            for (int k = 0; k < kReps; ++k) {
                // Each switch changes the triggers, so the server compiles the procedures and
                // triggers again on their next use: a first run, untimed, pays for that.
                SetHistory(att, true);
                c.Run();
                with.push_back(c.Run());
                SetHistory(att, false);
                c.Run();
                without.push_back(c.Run());
            }
            // The loop ends with the triggers inactive; this leaves them active in a database that
            // is kept.
            SetHistory(att, true);
            const double a = Median(with), b = Median(without);
            // The extra time as a percentage of the run without history: 11.2 against 10 ms is 12
            // %, within the aim; 12 against 10 is 20 %, over it. Noise can make it negative.
            const double added = (a - b) / b * 100;
            over = over || added > 15;
            std::printf("%-12s %12.1f %12.1f %8.1f %%  %s\n", c.Name, a, b, added, added <= 15 ? "ok" : "OVER AIM");
        }
        // Counts the rows from the whole run, untimed ones included. Zero would mean the triggers
        // recorded nothing and the comparison says nothing.
        std::printf("history rows written: %s\n", qPrintable(Scalar(att, QStringLiteral("SELECT COUNT(*) FROM REPHISTORY")).toString()));
        att->detach();
        // Exit code for scripts: 0 when every operation met the aim, 1 when at least one was over,
        // 2 when an exception stopped the run.
        return over ? 1 : 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
