// Opening a 200,000-entry register table through TTable with three cached lookup fields, against
// a raw fetch of the same rows through the client alone; then filtering it by search texts.
// Builds its own throwaway database. Prints the peak resident memory of the load beside the
// bytes fetched. Usage: bench_dataaccess [--entries N] [--reps K]  (or: [rows] [repetitions])

#include "../BenchUtil.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"
#include "components/db/FbClient.h"
#include "components/db/Table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

// Freed heap pages go back to the system first, so that a load reusing what an earlier run
// freed still shows in the resident size it adds.
long settledRssKb()
{
    malloc_trim(0);
    return bench::StatusKb("VmRSS");
}

// Bytes the allocator has handed out and not had back.
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Times a register table loaded through TTable, data source and model against the same rows
// fetched by the client alone, and then the setting and removing of filters. The main function
// fills a new database over one fb::Attachment and opens a TDatabase on the same file; both
// connections stay open until the end. Each repetition runs the raw fetch first and then a new
// Register, keeping the lowest time and the highest memory growth of each. The filters run on one
// further Register, loaded in full beforehand.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Fills the tables with blocks that loop inside the server, so a large register needs no round
// trip per row. The lookup tables get 200 companies, 100 reports and 100 periods, the same ranges
// the register's MOD expressions run through, so each lookup key has its row.
void buildDatabase(fb::Attachment &att, int rows)
{
    // The last three literals have no comma between them and join into one CREATE TABLE, so the
    // array holds four statements.
    const char *ddl[] = {
        "CREATE TABLE COMPANY (COMPID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(80), FORM VARCHAR(80))",
        "CREATE TABLE REPORT (REPID INTEGER NOT NULL PRIMARY KEY, REPCODE VARCHAR(20), NAME VARCHAR(120))",
        "CREATE TABLE PERIOD (PERID INTEGER NOT NULL PRIMARY KEY, NAME1 VARCHAR(80))",
        "CREATE TABLE REPORTLIST (DATAID INTEGER NOT NULL PRIMARY KEY, STATUS VARCHAR(1) DEFAULT '0',"
        " BRANCH INTEGER NOT NULL, PERIOD INTEGER NOT NULL, REPORT INTEGER NOT NULL, UNIT INTEGER,"
        " CONSTRAINT UQ_ENTRY UNIQUE (BRANCH, REPORT, PERIOD))",
    };
    for (const char *s : ddl)
        att.executeImmediate(QString::fromUtf8(s));
    att.executeImmediate(QString::fromUtf8(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN"
        " WHILE (I <= 200) DO BEGIN INSERT INTO COMPANY VALUES (:I, 'Организация № ' || :I, 'ООО'); I = I + 1; END"
        " I = 1; WHILE (I <= 100) DO BEGIN INSERT INTO REPORT VALUES (:I, 'Ф' || :I, 'Форма отчета ' || :I); I = I + 1; END"
        " I = 1; WHILE (I <= 100) DO BEGIN INSERT INTO PERIOD VALUES (:I, 'Период ' || :I); I = I + 1; END END"));
    att.executeImmediate(QString::fromUtf8(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN"
        " INSERT INTO REPORTLIST (DATAID, STATUS, BRANCH, PERIOD, REPORT, UNIT) VALUES"
        " (:I + 1, SUBSTRING('0NUCE1' FROM MOD(:I, 6) + 1 FOR 1), MOD(:I, 200) + 1, MOD(:I / 20000, 100) + 1,"
        " MOD(:I / 200, 100) + 1, 1); I = I + 1; END END").arg(rows));
}

// The floor: every row and column read through the client into a row vector. `bytes` gets the
// size of the values as the client delivers them (4 per integer, a string's bytes plus 2).
double rawFetch(const std::shared_ptr<fb::Attachment> &att, int &count, qint64 &bytes, bool keep = true)
{
    QElapsedTimer t;
    t.start();
    fb::TransactionOptions o;
    o.readOnly = true;
    fb::Transaction tr(att, o);
    fb::Statement st(tr, QStringLiteral("SELECT \"DATAID\", \"STATUS\", \"BRANCH\", \"PERIOD\", \"REPORT\", \"UNIT\""
                                        " FROM \"REPORTLIST\" ORDER BY \"BRANCH\", \"REPORT\", \"PERIOD\""));
    st.execute();
    std::vector<QVector<QVariant>> rows;
    count = 0;
    bytes = 0;
    const int n = st.columnCount();
    while (st.fetch()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) {
            row[i] = st.value(i);
            bytes += row[i].typeId() == QMetaType::QString ? row[i].toString().toUtf8().size() + 2 : 4;
        }
        if (keep)
            rows.push_back(std::move(row));
        ++count;
    }
    tr.commit();
    return ms(t);
}

// The register with its three lookup tables. The list is declared last and so destroyed first,
// while the tables its lookup fields were given pointers to still exist. The constructor leaves
// the list closed, so that the caller can time its opening.
struct Register
{
    TTable branch{QStringLiteral("Branch")};
    TTable report{QStringLiteral("Report")};
    TTable period{QStringLiteral("Period")};
    TTable list{QStringLiteral("ReportList")};

    explicit Register(TDatabase *db)
    {
        for (TTable *t : {&branch, &report, &period, &list})
            t->SetDatabase(db);
        branch.SetTableName("COMPANY");
        branch.SetIndexFieldNames("NAME");
        report.SetTableName("REPORT");
        report.SetIndexFieldNames("REPCODE;NAME");
        period.SetTableName("PERIOD");
        list.SetTableName("REPORTLIST");
        list.SetIndexFieldNames("BRANCH;REPORT;PERIOD");
        list.SetUpdateMode(upWhereChanged);
        list.AddCalcField<TStringField>("Status_", 2);
        list.AddField<TIntegerField>("DATAID")->SetVisible(false);
        list.AddField<TStringField>("STATUS", 1);
        list.AddField<TIntegerField>("BRANCH")->SetVisible(false);
        list.AddField<TIntegerField>("PERIOD")->SetVisible(false);
        list.AddField<TIntegerField>("REPORT")->SetVisible(false);
        // Finds the COMPANY row whose COMPID equals the entry's BRANCH and shows its NAME. The two
        // fields below work alike, except that PERIOD keeps its text in NAME1.
        list.AddLookupField<TStringField>("StrBranch", "BRANCH", &branch, "COMPID", "NAME", 80)->SetLookupCache(true);
        list.AddLookupField<TStringField>("StrReport", "REPORT", &report, "REPID", "NAME", 80)->SetLookupCache(true);
        list.AddLookupField<TStringField>("StrPeriod", "PERIOD", &period, "PERID", "NAME1", 80)->SetLookupCache(true);
        list.AddField<TIntegerField>("UNIT")->SetVisible(false);
        // Opening the lookup tables here keeps it out of the load time, as the caller starts its
        // clock after construction.
        branch.Open();
        report.Open();
        period.Open();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    const int rows = args.Int("entries", 200000, 1000, 0);
    const int reps = args.Int("reps", 3, 1, 1);
    QTemporaryDir dir;
    fb::ConnectParams p;
    p.database = dir.filePath(QStringLiteral("bench.fdb"));
    std::printf("Building a register of %d entries...\n", rows);
    auto att = fb::Attachment::create(p, QStringLiteral("DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL"));
    buildDatabase(*att, rows);

    TDatabase db(QStringLiteral("Bench"));
    db.Params() << QStringLiteral("SERVER NAME=") + p.database;
    db.Open();

    double raw = 1e300, firstScreen = 1e300, full = 1e300, allLookups = 1e300;
    int rawCount = 0;
    qint64 fetchedBytes = 0;
    long peakKb = 0, rawPeakKb = 0;
    qint64 heldBytes = 0; // heap the loaded register holds
    std::vector<double> peaks; // peak resident growth of each load, KB
    long transientKb = 0; // peak of a fetch that keeps no row
    int loaded = 0;
    for (int r = 0; r < reps; ++r) {
        {
            const long before = settledRssKb();
            bench::ResetPeakRss();
            raw = std::min(raw, rawFetch(att, rawCount, fetchedBytes));
            rawPeakKb = std::max(rawPeakKb, bench::StatusKb("VmHWM") - before);
        }

        {
            // What the same fetch costs when it keeps nothing: the engine's and the client's own
            // working memory (the embedded engine runs in this process), which is not the data's.
            const long before = settledRssKb();
            bench::ResetPeakRss();
            int n = 0;
            qint64 b = 0;
            rawFetch(att, n, b, false);
            transientKb = std::max(transientKb, bench::StatusKb("VmHWM") - before);
        }
        const long before = settledRssKb();
        const qint64 heapBefore = heapInUse();
        bench::ResetPeakRss();
        Register reg(&db);
        TDataSource source(&reg.list);
        TDataSetModel model(&source);
        QElapsedTimer t;
        t.start();
        reg.list.Open();
        // The first screen: 40 rows of every visible column, lookups included, as a grid reads them.
        QString sink;
        for (int row = 0; row < std::min(40, model.rowCount()); ++row) {
            for (int c = 0; c < model.columnCount(); ++c)
                sink += model.data(model.index(row, c)).toString();
        }
        firstScreen = std::min(firstScreen, ms(t));
        reg.list.FetchAll();
        full = std::min(full, ms(t));
        // The first load of a process also fills the layer's and the engine's caches of the
        // tables' structure, once: the figure is the median of the loads, the first shown apart.
        peaks.push_back(double(bench::StatusKb("VmHWM") - before));
        heldBytes = std::max(heldBytes, heapInUse() - heapBefore);
        loaded = reg.list.FetchedCount();
        QElapsedTimer l;
        l.start();
        TField *fields[] = {reg.list.FieldByName("StrBranch"), reg.list.FieldByName("StrReport"),
                            reg.list.FieldByName("StrPeriod")};
        qint64 chars = 0;
        for (int row = 0; row < loaded; ++row) {
            for (TField *f : fields)
                chars += reg.list.ValueAt(row, f).toString().size();
        }
        allLookups = std::min(allLookups, ms(l));
        if (sink.isEmpty() || chars == 0)
            std::printf("(no text read)\n");
    }
    peakKb = long(bench::Median(peaks));
    const long firstPeakKb = peaks.empty() ? 0 : long(peaks.front());
    std::printf("\nrows: raw %d, TTable %d\n", rawCount, loaded);
    std::printf("raw client fetch:                    %9.1f ms\n", raw);
    std::printf("TTable open, first screen (40 rows): %9.1f ms\n", firstScreen);
    std::printf("TTable full load (open + fetch all): %9.1f ms   ratio %.2f (aim <= 1.50)\n", full, full / raw);
    std::printf("three lookups for every row:         %9.1f ms\n", allLookups);
    std::printf("fetched: %.1f MB; peak memory of the load %.1f MB (%.2f x fetched), of a fetch keeping no row "
                "%.1f MB, so the data set's own %.1f MB (%.2f x, aim <= 2); held after the load %.1f MB (%.2f x); "
                "of the raw fetch into QVariant rows %.1f MB; the first load of the process %.1f MB\n",
                bench::Mb(fetchedBytes), peakKb / 1024.0, peakKb * 1024.0 / double(fetchedBytes), transientKb / 1024.0,
                (peakKb - transientKb) / 1024.0, (peakKb - transientKb) * 1024.0 / double(fetchedBytes),
                bench::Mb(double(heldBytes)), double(heldBytes) / double(fetchedBytes), rawPeakKb / 1024.0,
                firstPeakKb / 1024.0);
    const QString size = QStringLiteral("%1 entries").arg(rows);
    bench::ScaleLine("register full load", size, full, raw, 1.2, rows, "entry",
                     QStringLiteral("own peak %1 MB = %2 x %3 MB fetched (aim 2; %7 MB with the fetch's own), held %4 MB = %5 x; raw fetch peak %6 MB")
                         .arg((peakKb - transientKb) / 1024.0, 0, 'f', 1)
                         .arg((peakKb - transientKb) * 1024.0 / double(fetchedBytes), 0, 'f', 2)
                         .arg(bench::Mb(fetchedBytes), 0, 'f', 1)
                         .arg(bench::Mb(double(heldBytes)), 0, 'f', 1)
                         .arg(double(heldBytes) / double(fetchedBytes), 0, 'f', 2)
                         .arg(rawPeakKb / 1024.0, 0, 'f', 1)
                         .arg(peakKb / 1024.0, 0, 'f', 1));
    bench::ScaleLine("register first screen", size, firstScreen, 0, 0, 40, "screen row",
                     QStringLiteral("aim < 50 ms: %1").arg(firstScreen < 50 ? "ok" : "OVER"));

    // Filtering the loaded register by search texts as the search dialog builds them.
    Register reg(&db);
    reg.list.Open();
    reg.list.FetchAll();
    const char *texts[] = {"(BRANCH=5)", "(BRANCH=5)AND(PERIOD=3)", "(REPORT=7)AND(STATUS<>'1')",
                           "(BRANCH=17)AND(REPORT=42)AND(PERIOD=9)AND(STATUS<>'1')"};
    std::printf("\nfiltering %d loaded entries:\n", reg.list.FetchedCount());
    for (const char *text : texts) {
        double best = 1e300;
        int found = 0;
        for (int r = 0; r < reps; ++r) {
            SetDataSetFilter(&reg.list, QString());
            QElapsedTimer t;
            t.start();
            SetDataSetFilter(&reg.list, QString::fromUtf8(text));
            found = reg.list.RecordCount();
            best = std::min(best, ms(t));
        }
        std::printf("  %-56s %7d rows %8.1f ms\n", text, found, best);
    }
    {
        double best = 1e300;
        int found = 0;
        for (int r = 0; r < reps; ++r) {
            SetDataSetFilter(&reg.list, QStringLiteral("(BRANCH=5)"));
            QElapsedTimer t;
            t.start();
            SetDataSetFilter(&reg.list, QString());
            found = reg.list.RecordCount();
            best = std::min(best, ms(t));
        }
        std::printf("  %-56s %7d rows %8.1f ms\n", "removing the filter", found, best);
    }
    reg.list.Close();
    db.Close();
    att->dropDatabase();
    return 0;
}
