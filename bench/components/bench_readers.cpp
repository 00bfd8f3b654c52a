// The readers of outside files at their limits: time and peak memory of each (the memory the
// process grew by while reading, from VmHWM). A refusal counts as an outcome: a hostile file
// must be refused quickly and without taking memory.
//   spreadsheets: a cell in the last column (XFD) on each of R rows (a hostile 0.5 MB file, refused),
//     a cell in the last allowed column on each of R rows (read sparsely), 500 000 cells (the
//     cell limit) as a workbook and as CSV;
//   the settings store: importing K keys, V values in one key, reading the store again;
//   date formats: 40 000 characters of one kind;
//   the exchange file: a file just under its size limit, read as it goes.
// Usage: bench_readers [--rows R] [--keys K] [--values V] [--exchange-mb M]
//   (defaults 100000, 200000, 80000, 60)

#include "../BenchUtil.h"
#include "ExImpFile.h"
#include "components/RegistryStore.h"
#include "components/db/DisplayFormat.h"
#include "reports/SheetReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <functional>

#include <malloc.h>

namespace {

struct TOutcome
{
    double Ms = 0;
    double PeakMb = 0;
    QString Text;
};

TOutcome Measure(const std::function<QString()> &work)
{
    // Memory freed by the cases before goes back to the system first: otherwise a case reuses
    // it without growing, and its peak would not show.
    malloc_trim(0);
    bench::ResetPeakRss();
    const long base = bench::StatusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    TOutcome out;
    try {
        out.Text = work();
    } catch (const Exception &e) {
        out.Text = QStringLiteral("refused: ") + e.Message().simplified().left(110);
    }
    out.Ms = double(t.nsecsElapsed()) / 1e6;
    out.PeakMb = double(std::max(0L, bench::StatusKb("VmHWM") - base)) / 1024.0;
    return out;
}

void Report(const char *op, const QString &size, double units, const char *unit, const TOutcome &o)
{
    std::printf("%-28s %-34s %9.1f ms %8.1f MB  %s\n", op, qPrintable(size), o.Ms, o.PeakMb, qPrintable(o.Text));
    bench::ScaleLine(op, size, o.Ms, 0, 0, units, unit, QStringLiteral("peak %1 MB; %2").arg(o.PeakMb, 0, 'f', 1).arg(o.Text.left(40)));
}

QString WriteWorkbook(const QString &file, const QByteArray &sheetData)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QList<QByteArray> keep;
    auto add = [&](const char *name, const QByteArray &text) {
        keep << text;
        zip_file_add(z, name, zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0), ZIP_FL_OVERWRITE);
    };
    add("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    add("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>");
    zip_close(z);
    return QStringLiteral("%1 KB").arg(QFileInfo(file).size() / 1024);
}

QByteArray OneCellRows(int rows, const QByteArray &column)
{
    QByteArray out;
    for (int r = 1; r <= rows; ++r)
        out += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"" + column + QByteArray::number(r) + "\"><v>1</v></c></row>";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::TArgs args(argc, argv);
    const int rows = args.Int("rows", 100000);
    const int keys = args.Int("keys", 200000);
    const int values = args.Int("values", 80000);
    const int exchangeMb = args.Int("exchange-mb", 60);
    QTemporaryDir dir;
    qputenv("KV_REGISTRY_FILE", dir.filePath(QStringLiteral("registry.reg")).toLocal8Bit());

    // Spreadsheets.
    {
        const QString file = dir.filePath(QStringLiteral("hostile.xlsx"));
        const QString kb = WriteWorkbook(file, OneCellRows(rows, "XFD"));
        Report("xlsx-last-column", QStringLiteral("%1 rows, %2").arg(rows).arg(kb), rows, "row",
               Measure([&] { return QStringLiteral("%1 cells").arg(ReadXlsx(file).CellCount()); }));
    }
    {
        const QString file = dir.filePath(QStringLiteral("sparse.xlsx"));
        const QByteArray column = SheetColumnName(kMaxSheetColumns - 1).toLatin1();
        const QString kb = WriteWorkbook(file, OneCellRows(std::min(rows, kMaxSheetRows), column));
        Report("xlsx-sparse", QStringLiteral("%1 rows in %2, %3").arg(std::min(rows, kMaxSheetRows)).arg(QString::fromLatin1(column), kb),
               rows, "row", Measure([&] { return QStringLiteral("%1 cells").arg(ReadXlsx(file).CellCount()); }));
    }
    {
        const QString file = dir.filePath(QStringLiteral("full.xlsx"));
        QByteArray data;
        QString csv;
        const int width = 100, height = kMaxSheetCells / width;
        for (int r = 1; r <= height; ++r) {
            data += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < width; ++c) {
                data += "<c><v>" + QByteArray::number(r * 0.5 + c) + "</v></c>";
                csv += QString::number(r * 0.5 + c, 'f', 1) + u';';
            }
            data += "</row>";
            csv += u'\n';
        }
        const QString kb = WriteWorkbook(file, data);
        Report("xlsx-cell-limit", QStringLiteral("%1 cells, %2").arg(kMaxSheetCells).arg(kb), kMaxSheetCells, "cell",
               Measure([&] { return QStringLiteral("%1 cells").arg(ReadXlsx(file).CellCount()); }));
        Report("csv-cell-limit", QStringLiteral("%1 cells, %2 KB").arg(kMaxSheetCells).arg(csv.size() / 1024), kMaxSheetCells, "cell",
               Measure([&] { return QStringLiteral("%1 cells").arg(ParseCsv(csv).CellCount()); }));
    }

    // The settings store.
    {
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
        for (int k = 0; k < keys; ++k)
            text += QStringLiteral("[HKEY_CURRENT_USER\\Software\\Bench\\K%1]\n\"v\"=\"%1\"\n").arg(k);
        Report("reg-import-keys", QStringLiteral("%1 keys, %2 KB").arg(keys).arg(text.size() / 1024), keys, "key",
               Measure([&] { TRegistryStore().ImportText(text); return QStringLiteral("imported"); }));
        text = QStringLiteral("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Bench\\Values]\n");
        for (int v = 0; v < values; ++v)
            text += QStringLiteral("\"Value %1\"=\"%1\"\n").arg(v);
        Report("reg-import-values", QStringLiteral("%1 values in a key").arg(values), values, "value",
               Measure([&] { TRegistryStore().ImportText(text); return QStringLiteral("imported"); }));
        Report("reg-read", QStringLiteral("%1 keys, %2 values").arg(keys).arg(values), keys + values, "item", Measure([&] {
                   return TRegistryStore().ReadString(QStringLiteral("Software\\Bench\\Values"), QStringLiteral("value %1").arg(values - 1));
               }));
    }

    // Date formats.
    for (const char c : { ';', 'd', 'x' }) {
        const QString format(40000, QLatin1Char(c));
        const QDateTime when(QDate(2026, 3, 31), QTime(12, 0));
        Report("format-date-run", QStringLiteral("40000 x '%1'").arg(QLatin1Char(c)), 40000, "char",
               Measure([&] { return QStringLiteral("%1 characters").arg(FormatDateTime(format, when).size()); }));
    }

    // The exchange file just under its limit.
    {
        TExImpEntry e;
        e.TemplateCode = QStringLiteral("0710001");
        e.PeriodFirst = QDate(2026, 1, 1);
        e.PeriodLast = QDate(2026, 3, 31);
        e.OrganisationName = QStringLiteral("ООО");
        for (int r = 1; r <= 300; ++r) {
            TExImpRow row;
            row.Num = r;
            for (int c = 1; c <= kExImpMaxColumns; ++c)
                row.Values.insert(c, r * 1000.25 + c);
            e.Rows << row;
        }
        const qint64 one = TExImpFile::Write({ e }).size();
        QList<TExImpEntry> entries;
        for (qint64 size = 0; size + one < qint64(exchangeMb) * 1024 * 1024 && size + one < kExImpMaxFileSize; size += one)
            entries << e;
        const QString file = dir.filePath(QStringLiteral("exchange.xml"));
        TExImpFile::SaveToFile(file, entries);
        entries.clear();
        Report("exchange-read", QStringLiteral("%1 MB").arg(QFileInfo(file).size() / (1024 * 1024)), double(QFileInfo(file).size()) / 1024, "KB",
               Measure([&] { return QStringLiteral("%1 entries").arg(TExImpFile::LoadFromFile(file).size()); }));
    }
    return 0;
}
