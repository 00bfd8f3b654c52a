// Generates a landscape report of 2,000 rows (a name, a row number and 12 value columns with a
// display format, rules between the columns) and exports it to PDF; the floor draws the same
// texts at the same places with the same fonts straight onto a QPdfWriter. Prints both times,
// their ratio, the time until the preview shows the first page, and the peak resident memory
// of the generation beside the bytes of the data printed. Usage: bench_print [--rows N]

#include "../BenchUtil.h"
#include "print/MemoryDataSource.h"
#include "print/NewQRPreview.h"
#include "print/PDFFilter.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRPage.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Set once in main before fill runs; fill and floorPdf both loop to it, so a later change would
// make the engine and the floor print different row counts.
int kRows = 2000;
constexpr int kCols = 12;
// Widths and heights are in millimetres. A row takes 53.2 + 7.9 + 12 * 17.2 = 267.5 mm, so from
// the 10 mm left margin it ends at 277.5 mm of A4's 297 mm landscape width.
constexpr double kNameWidth = 53.2;
constexpr double kNumWidth = 7.9;
constexpr double kValueWidth = 17.2;
constexpr double kRowHeight = 5.0;

// Must keep the formula used in fill, with row counted from 0 and col from 1: row 0, col 1 gives
// 1000.25 + 17, printed as "1017.25".
QString valueText(int row, int col)
{
    return QString::number((row + 1) * 1000.25 + col * 17, 'f', 2);
}

// Each record is appended in the order of the field names: name, row number, then the values.
void fill(TMemoryDataSource &data)
{
    QStringList names{QStringLiteral("NAME"), QStringLiteral("ROWNUM")};
    for (int c = 1; c <= kCols; ++c)
        names.append(QStringLiteral("COL%1").arg(c));
    data.setFieldNames(names);
    for (int r = 0; r < kRows; ++r) {
        QVariantList rec{QStringLiteral("Показатель отчета номер %1").arg(r + 1), QString::number(r + 1)};
        // Values are stored as doubles, not text, so the display format set below has numbers to
        // work on.
        for (int c = 1; c <= kCols; ++c)
            rec.append((r + 1) * 1000.25 + c * 17);
        data.appendRecord(rec);
    }
    for (int c = 1; c <= kCols; ++c)
        data.setDisplayFormat(QStringLiteral("COL%1").arg(c), QStringLiteral("#,##0.##"));
}

// Only lays the report out; nothing is generated until generate() or preview(). The margins, row
// height, font size and column widths must match those in floorPdf, or the ratio compares
// different pages.
void build(TQuickRep &rep, TMemoryDataSource &data)
{
    rep.setDataSource(&data);
    rep.ReportTitle = QStringLiteral("Проверка скорости");
    rep.Page.Orientation = QPageLayout::Landscape;
    rep.Page.TopMargin = 20;
    rep.Page.BottomMargin = 10;
    rep.Page.LeftMargin = 10;
    rep.Page.RightMargin = 10;
    TQRBand *detail = rep.addBand(rbDetail, QStringLiteral("DetailBand"));
    detail->Height = kRowHeight;
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(8);
    double x = 0;
    // x is captured by reference and moves on by each width, so the order of the calls sets the
    // columns: ROWNUM starts at 53.2 mm, COL1 at 61.1 mm. Text is inset by 0.5 mm on each side.
    auto add = [&](const QString &field, double width, Qt::Alignment align) {
        auto *t = new TQRDBText(detail, field);
        t->setGeometry(x + 0.5, 0.5, width - 1, kRowHeight - 1);
        t->Alignment = align;
        t->setFont(f);
        t->Frame.DrawLeft = true;
        t->FrameToBandBottom = true;
        x += width;
    };
    add(QStringLiteral("NAME"), kNameWidth, Qt::AlignLeft);
    add(QStringLiteral("ROWNUM"), kNumWidth, Qt::AlignHCenter);
    for (int c = 1; c <= kCols; ++c)
        add(QStringLiteral("COL%1").arg(c), kValueWidth, Qt::AlignRight);
    detail->Frame.DrawBottom = true;
}

// Returns milliseconds, counting the opening of the writer and the finishing of the document.
double floorPdf(const QString &file)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter pdf(file);
    pdf.setResolution(600);
    // With zero margins the origin is the paper's corner, so the margins are added by hand in the
    // coordinates below.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter p(&pdf);
    const double k = pdf.resolution() / 25.4;
    const QFont font = TQRPage::layoutFont(QStringLiteral("Times New Roman"), 8, false, false, false, false);
    // After this scale one millimetre is kUnitsPerMm logical units, so x * u lands x mm from the
    // edge: at 600 dpi, 10 mm is about 236 dots.
    p.scale(k / TQRPage::kUnitsPerMm, k / TQRPage::kUnitsPerMm);
    p.setFont(font);
    const double u = TQRPage::kUnitsPerMm;
    // A4 landscape height less the top and bottom margins: 180 mm, or 36 rows a page, so 2,000
    // rows fill 56 pages.
    const double usable = 210 - 20 - 10;
    const int perPage = int(usable / kRowHeight);
    for (int r = 0; r < kRows; ++r) {
        // The writer starts with a page already open, so row 0 must not ask for one; row 36 begins
        // the second.
        if (r > 0 && r % perPage == 0)
            pdf.newPage();
        const double y = 20 + (r % perPage) * kRowHeight;
        double x = 10;
        auto cell = [&](const QString &text, double width, int align) {
            p.drawText(QRectF((x + 0.5) * u, (y + 0.5) * u, (width - 1) * u, (kRowHeight - 1) * u), align, text);
            p.drawLine(QPointF(x * u, y * u), QPointF(x * u, (y + kRowHeight) * u));
            x += width;
        };
        cell(QStringLiteral("Показатель отчета номер %1").arg(r + 1), kNameWidth, Qt::AlignLeft);
        cell(QString::number(r + 1), kNumWidth, Qt::AlignHCenter);
        for (int c = 1; c <= kCols; ++c)
            cell(valueText(r, c), kValueWidth, Qt::AlignRight);
        // x now stands at the right edge of the last column, so the rule spans the whole row.
        p.drawLine(QPointF(10 * u, (y + kRowHeight) * u), QPointF(x * u, (y + kRowHeight) * u));
    }
    // Ending the painter completes the PDF, so it has to come before the clock is read.
    p.end();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
    // non-empty choice by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kRows = bench::TArgs(argc, argv).Int("rows", 2000, 10);
    TQuickRep::installFontSubstitutions();
    QTemporaryDir dir;
    TMemoryDataSource data;
    fill(data);

    // Warm the font caches once so neither side pays for them.
    floorPdf(dir.filePath(QStringLiteral("warm.pdf")));

    // The data as printed: every text and value of every row.
    qint64 dataBytes = 0;
    for (int r = 0; r < kRows; ++r) {
        // Text counts as UTF-8 and each value as an 8-byte double: the first row is 46 + 1 + 96 =
        // 143 bytes.
        dataBytes += QStringLiteral("Показатель отчета номер %1").arg(r + 1).toUtf8().size() + QString::number(r + 1).size();
        dataBytes += qint64(kCols) * 8;
    }

    double best = 1e18, bestGen = 0, bestExport = 0, bestFloor = 1e18;
    long peakKb = 0;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        bench::ResetPeakRss();
        // Taken after the data source is filled, so its records are not counted in the growth.
        const long before = bench::StatusKb("VmRSS");
        TQuickRep rep;
        build(rep, data);
        QElapsedTimer t;
        t.start();
        TQRPrinter *printer = rep.generate();
        const double gen = t.nsecsElapsed() / 1e6;
        TQRPDFFilter().exportReport(*printer, dir.filePath(QStringLiteral("engine.pdf")));
        const double total = t.nsecsElapsed() / 1e6;
        // Read before floorPdf runs in this pass, so the floor's memory stays out of the peak; the
        // largest of the passes is kept.
        peakKb = std::max(peakKb, bench::StatusKb("VmHWM") - before);
        pages = printer->pageCount();
        // Generation and export times come from the same fastest pass, so they add up to best. The
        // floor keeps its own minimum separately.
        if (total < best) {
            best = total;
            bestGen = gen;
            bestExport = total - gen;
        }
        bestFloor = std::min(bestFloor, floorPdf(dir.filePath(QStringLiteral("floor.pdf"))));
    }

    // The preview: time until the window shows with its first page.
    TQuickRep rep;
    build(rep, data);
    QElapsedTimer t;
    t.start();
    rep.preview();
    const double firstPage = t.nsecsElapsed() / 1e6;
    // Read as soon as preview() returns, to tell how many pages were ready by then.
    const int pagesAtShow = rep.qrPrinter()->pageCount();
    // The preview window goes while the report and the application still exist.
    delete TrNewQRPreview::instance();

    std::printf("rows %d, value columns %d, pages %d\n", kRows, kCols, pages);
    std::printf("engine: generate %.1f ms + PDF %.1f ms = %.1f ms\n", bestGen, bestExport, best);
    std::printf("floor (texts and rules straight onto QPdfWriter): %.1f ms\n", bestFloor);
    std::printf("ratio engine / floor: %.2f (aim: within 3)\n", best / bestFloor);
    std::printf("first page in the preview: %.1f ms with %d page(s) ready (aim: under 500 ms)\n", firstPage, pagesAtShow);
    std::printf("peak memory of generation and export: %.1f MB for %.2f MB of data\n", peakKb / 1024.0,
                bench::Mb(dataBytes));
    // A cell is one printed text: 2,000 rows of 14 columns make 28,000.
    bench::ScaleLine("print to PDF", QStringLiteral("%1 rows x %2 cols, %3 pages").arg(kRows).arg(kCols).arg(pages), best,
                     bestFloor, 3.0, double(kRows) * (kCols + 2), "cell",
                     QStringLiteral("first page %1 ms (aim 500); peak %2 MB for %3 MB of data")
                         .arg(firstPage, 0, 'f', 0)
                         .arg(peakKb / 1024.0, 0, 'f', 1)
                         .arg(bench::Mb(dataBytes), 0, 'f', 2));
    return 0;
}
