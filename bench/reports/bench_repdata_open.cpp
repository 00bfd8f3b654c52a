// Opening the report data window from the register on a 300-row, 25-column report, split into
// its data part (the server's copy into the work table and the fetch into the data set) and its
// window part (the grid built from the template and shown), against the floor: one
// INSERT ... SELECT into the work table and a raw fetch of those rows on the same connection.
//
// Run: QT_QPA_PLATFORM=offscreen KV_SOURCE_DIR=<checkout> build/bin/bench_repdata_open
//      [--rows R] [--columns C] [--rounds K]   (defaults 300 rows, 25 columns, 15 rounds)

#include "../BenchUtil.h"
#include "components/MessageService.h"
#include "components/db/DBUtils.h"
#include "components/db/FbClient.h"
#include "model/DM1.h"
#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"

#include "TestData.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
int Rows = 300;
int Columns = 25;

// Takes a copy, so sorting leaves the caller's samples in their order. Of 15 values it returns the
// one at index 7, of an even count the upper of the two middle ones, and 0 for none.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// An exception from fn passes straight through, so a failed step yields no sample and ends up in
// the handler in main.
double TimeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// With two columns and the prefix "V." the result is "V.COL1, V.COL2". The floor uses it for both
// the target and the source list, which INSERT ... SELECT matches by position.
QString ColumnList(const QString &prefix)
{
    QStringList cols;
    for (int c = 1; c <= Columns; ++c)
        cols << prefix + QStringLiteral("COL%1").arg(c);
    return cols.join(QStringLiteral(", "));
}

// The floor: the same rows copied by one statement and read back raw.
void FloorCopyAndFetch(const std::shared_ptr<fb::Attachment> &attachment, int dataId, int repId)
{
    {
        fb::Transaction tr(attachment);
        // The test on V.DATAID stands in the join and not in WHERE, so template rows without
        // stored figures are still copied, with NULL values. The parameters are, in order, the
        // entry written, the entry read and the report.
        fb::Statement insert(tr, QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", NAME, ROWNUM, ROWCODE, SUMMARY, %1) "
                                                "SELECT ?, R.ROW_ID, R.NAME, R.ROWNUM, R.ROWCODE, "
                                                "'0000000000000000000000000', %2 FROM \"ROW\" R "
                                                "LEFT JOIN REPDATA V ON V.DATAID = ? AND V.\"ROW\" = R.ROW_ID "
                                                "WHERE R.REPORT = ?")
                                     .arg(ColumnList(QString()), ColumnList(QStringLiteral("V."))));
        insert.setParam(0, dataId);
        insert.setParam(1, dataId);
        insert.setParam(2, repId);
        insert.execute();
        // The copy is committed first, so that the separate read-only transaction below can see
        // the rows.
        tr.commit();
    }
    fb::TransactionOptions readOnly;
    readOnly.readOnly = true;
    fb::Transaction tr(attachment, readOnly);
    fb::Statement select(tr, QStringLiteral("SELECT * FROM REPBUFFER WHERE DATAID = ? ORDER BY ROWNUM"));
    select.setParam(0, dataId);
    select.execute();
    int rows = 0;
    while (select.fetch()) {
        // Taking the whole row makes the floor pay for converting each value, not only for moving
        // the cursor.
        const QVector<QVariant> row = select.row();
        rows += row.isEmpty() ? 0 : 1;
    }
    tr.commit();
    // A wrong count is only reported on stderr; the run goes on, so look there before trusting the
    // ratio.
    if (rows != Rows)
        std::fprintf(stderr, "floor fetched %d rows\n", rows);
}

// Runs after the floor and after the data part, outside the timed calls, so that the next copy
// does not meet the rows of the one before and the deletion is not counted.
void FloorCleanup(const std::shared_ptr<fb::Attachment> &attachment, int dataId)
{
    fb::Transaction tr(attachment);
    fb::Statement del(tr, QStringLiteral("DELETE FROM REPBUFFER WHERE DATAID = ?"));
    del.setParam(0, dataId);
    del.execute();
    tr.commit();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    const int rounds = args.Int("rounds", 15, 3, 0);
    Rows = args.Int("rows", 300, 2);
    // At most 25 columns: --columns 40 still measures 25.
    Columns = std::min(25, args.Int("columns", 25, 1));
    // Messages are answered with No by code, so no dialog can stop the run waiting for a user.
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::No; });

    TTestDatabase db(TTestDatabase::SchemaOnly);
    if (!db.IsValid()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.ErrorText()));
        return 1;
    }
    TDM1 dm;
    // The global points to a local of main. The database is declared before dm and so is destroyed
    // after it.
    DM1 = &dm;
    int dataId = 0;
    int repId = 0;
    try {
        TTestData data(db);
        const int owner = data.Owner(QStringLiteral("Головная организация"));
        const int branch = data.Company(QStringLiteral("Филиал"), owner);
        const int period = data.Month(2026, 1);
        data.SetWorkPeriod(period);
        TTemplateDef def;
        def.Code = QStringLiteral("Б-300");
        def.Name = QStringLiteral("Большая форма");
        def.Rows = Rows;
        def.Columns = Columns;
        def.SummaryRows = {Rows - 1};
        const TTestTemplate t = data.Template(def);
        repId = t.RepId;
        dataId = data.FilledEntry(branch, t, period);
        // The connection parameters have to be set before Open, and the tables opened before
        // Locate can find the entry. OpenFromRegister is later given this same ReportList, placed
        // on the entry.
        dm.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), db.Path());
        dm.Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
        dm.Vesk->Open();
        dm.OpenTables();
        if (!dm.ReportList->Locate(QStringLiteral("DATAID"), dataId)) {
            std::fprintf(stderr, "entry not found\n");
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }
    const std::shared_ptr<fb::Attachment> attachment = dm.Vesk->Attachment();

    std::vector<double> floor, dataPart, whole;
    try {
        for (int i = 0; i < rounds; ++i) {
            // Each round takes one sample of all three kinds, so a slow spell of the machine does
            // not fall on one kind alone.
            floor.push_back(TimeMs([&] { FloorCopyAndFetch(attachment, dataId, repId); }));
            FloorCleanup(attachment, dataId);

            // The data part alone: what the opening does before it builds the window.
            dataPart.push_back(TimeMs([&] {
                dm.SetBufferProc(QStringLiteral("RepToBuffer"), dataId);
                // The procedure must have filled the work table before the data set is refreshed.
                // Fetching everything at the end puts the cost of all the rows inside the sample,
                // as in the floor.
                ExecProcInTransaction(dm.BufferProc);
                dm.RepBuffer->Refresh();
                SetDataSetFilter(dm.RepBuffer, QStringLiteral("DATAID=%1").arg(dataId));
                dm.RepBuffer->FetchAll();
            }));
            FloorCleanup(attachment, dataId);

            // The whole opening from the register, until the window is on the screen.
            whole.push_back(TimeMs([&] {
                OpenFromRegister(dm.ReportList, TFormRepData::ModeEdit);
                TFormRepData *w = TFormRepData::Instance();
                // A window that is missing or not exposed before the wait times out ends the whole
                // run with exit code 1, so no half-opened sample enters the median.
                if (!w || !QTest::qWaitForWindowExposed(w))
                    throw std::runtime_error("the window did not open");
                // Unlike update(), repaint() paints at once, so the painting falls inside the
                // measured time.
                w->repaint();
            }));
            if (TFormRepData *w = TFormRepData::Instance())
                w->close();
            // Handles the events left by closing the window outside the timing, before the next
            // round starts.
            QApplication::processEvents();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(TTestDatabase::Describe(e)));
        return 1;
    }

    const double f = Median(floor);
    const double d = Median(dataPart);
    const double w = Median(whole);
    std::printf("Opening the report data window, %d rows x %d columns, median of %d rounds\n", Rows, Columns, rounds);
    std::printf("  floor (INSERT ... SELECT + raw fetch):   %8.2f ms\n", f);
    std::printf("  data part (RepToBuffer + data set):      %8.2f ms   ratio to floor %.2f (aim <= 1.5)\n", d, f > 0 ? d / f : 0);
    // The window part is not measured by itself but is the difference of two medians: 120 ms whole
    // and 45 ms data give 75 ms. Noise could make it negative, which is why the summary line below
    // cuts it off at 0.
    std::printf("  window part (grid built and shown):      %8.2f ms\n", w - d);
    std::printf("  whole opening, first screen shown:       %8.2f ms   (aim < 200 ms)\n", w);
    const QString size = QStringLiteral("%1 rows x %2 cols").arg(Rows).arg(Columns);
    bench::ScaleLine("open report: data part", size, d, f, 1.5, double(Rows) * Columns, "cell");
    // The window has no floor to compare with, so floor and ratio are passed as 0 and the 200 ms
    // aim is judged in the note.
    bench::ScaleLine("open report: first screen", size, w, 0, 0, double(Rows) * Columns, "cell",
                     QStringLiteral("window part %1 ms; aim < 200 ms: %2").arg(std::max(0.0, w - d), 0, 'f', 1).arg(w < 200 ? "ok" : "OVER"));
    DM1 = nullptr;
    return 0;
}
