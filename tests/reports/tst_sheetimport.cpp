// Figures in from a spreadsheet: reading workbooks and CSV texts, matching their rows and
// columns to a report, and the command that writes them into a register entry or the open
// data window.

#include "RepTestFixture.h"
#include "../print/SpreadsheetProbe.h"

#include "reports/FormRepData.h"
#include "reports/FormSheetImport.h"
#include "reports/SheetImport.h"
#include "reports/SheetReader.h"

#include "components/Errors.h"
#include "components/rFormErrorMes.h"
#include "components/db/Table.h"
#include "frame/ChildWindows.h"
#include "print/PrintServices.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

namespace {

// A workbook of one worksheet whose part is 'sheetData' (the rows), written as the spreadsheet
// programs do; for files no exporter writes.
QString WriteWorkbook(const QTemporaryDir &dir, const QByteArray &sheetData, const QByteArray &sharedStrings = QByteArray())
{
    // The name is fixed, so a second workbook in the same directory replaces the first.
    const QString file = dir.filePath(QStringLiteral("crafted.xlsx"));
    QFile::remove(file);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return QString();
    // libzip does not copy the buffers it is given here; it reads them in zip_close. The list
    // keeps the bytes alive until then, and as QByteArray holds its data on the heap, growing the
    // list does not move them.
    QList<QByteArray> keep;
    auto add = [&](const char *name, const QByteArray &text) {
        keep << text;
        zip_source_t *src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
    };
    // The Id must equal the r:id in workbook.xml below: that pair leads a reader from the sheet's
    // name to its worksheet part.
    add("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\"/>"
        "</Relationships>");
    add("xl/workbook.xml",
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // Without shared strings the part is left out altogether, so a cell of type "s" then refers to
    // nothing; one of the refusal cases depends on that.
    if (!sharedStrings.isEmpty())
        add("xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            + sharedStrings + "</sst>");
    // sheetData goes in as it stands, which lets a case write row numbers and references that are
    // malformed or out of range.
    add("xl/worksheets/sheet1.xml",
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        + sheetData + "</sheetData></worksheet>");
    // The archive is written only here, so an error in any part shows up as a non-zero result and
    // an empty file name.
    return zip_close(z) == 0 ? file : QString();
}

// Rows of one cell each, at 'column', from row 1.
QByteArray OneCellRows(int rows, const char *column)
{
    // The value equals the row number: two rows at "ALL" give ALL1 = 1 and ALL2 = 2.
    QByteArray out;
    for (int r = 1; r <= rows; ++r)
        out += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"" + column + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    return out;
}

// Rows 010 (code 2110), 020 (no code), 030 (computed in column 1), two columns.
TReportTable SmallTable()
{
    // The row keys 101 to 103 differ from the row numbers 10 to 30, so a mix-up of the two shows
    // in the expected texts.
    TReportTable t;
    t.Columns = { { 1, QStringLiteral("Графа 1"), QStringLiteral("1. Графа 1"), QStringLiteral("#,##0.##") },
        { 2, QStringLiteral("Графа 2"), QStringLiteral("2. Графа 2"), QStringLiteral("#,##0.##") } };
    auto row = [](int id, int num, const QString &code, QList<bool> computed) {
        TReportTableRow r;
        r.RowId = id;
        r.RowNum = num;
        r.RowCode = code;
        r.Name = QStringLiteral("Строка %1").arg(num);
        r.Values = { QVariant(), QVariant() };
        r.Computed = computed;
        return r;
    };
    // A heading without key or figures, at index 0; the data rows therefore start at t.Rows[1].
    TReportTableRow chapter;
    chapter.RowKind = TReportTableRow::Chapter;
    chapter.Name = QStringLiteral("Раздел");
    t.Rows = { chapter, row(101, 10, QStringLiteral("2110"), { false, false }),
        row(102, 20, QString(), { false, false }), row(103, 30, QString(), { true, false }) };
    return t;
}

// Writes the plan as text in its own order, row key/column=value: "101/1=5 102/2=6". One string
// comparison thus covers keys, columns, values, order and number of cells.
QString Cells(const TSheetImportPlan &plan)
{
    QStringList out;
    for (const TSheetImportCell &c : plan.Cells)
        out << QStringLiteral("%1/%2=%3").arg(c.RowId.toString()).arg(c.ColNum).arg(c.Value);
    return out.join(QLatin1Char(' '));
}

// Joins the places the problems name, such as "Ячейка C2", so a case can check where they lie
// without repeating the whole messages.
QString Places(const QList<TSheetImportProblem> &problems)
{
    QStringList out;
    for (const TSheetImportProblem &p : problems)
        out << p.Place();
    return out.join(QLatin1Char(' '));
}

} // namespace

// The cases follow a figure along its way: ParseCsv, ReadXlsx or ReadSheetFile turn a file into
// TSheetCells, AutoMapping or the dialog says which sheet columns hold codes and figures,
// PlanSheetImport makes the list of cells to write and of problems, and ApplyToEntry or
// ApplyToWorkTable writes it. The cases up to userMappingForAnotherLayout work on plain values and
// need no database; the later ones build a fixture of their own and run against an entry or an
// open data window.
class TestSheetImport : public QObject
{
    Q_OBJECT

private slots:
    void csvParsing_data();
    void csvParsing();
    void workbookWrittenByTheTableExportReadsBack();
    void brokenFilesAreRefused_data();
    void brokenFilesAreRefused();
    void hostileWorkbooksAreRefused_data();
    void hostileWorkbooksAreRefused();
    void sparseSheetReadsOnlyItsCells();
    void csvBeyondTheLimitsIsRefused();
    void numbersNoFigureCanHoldAreListed_data();
    void numbersNoFigureCanHoldAreListed();
    void matching_data();
    void matching();
    void userMappingForAnotherLayout();
    void blankTemplateFilledInASpreadsheetComesBackIntoAnEntry();
    void problemsAreShownAndCancelWritesNothing();
    void failedWriteLeavesTheEntryAsItWas();
    void dataWindowTakesTheFiguresAsEdits();
    void failedWriteLeavesTheDataWindowAsItWas();
    void hostileWorkbookLeavesTheDataWindowAsItWas();
};

void TestSheetImport::csvParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // rows by '|', cells by '/', empty as '_'
    // With semicolons in the text a comma does not separate, so "1,5" stays one field and can be
    // read as a decimal figure.
    QTest::newRow("semicolons") << "a;b;1,5\r\nc;;2\r\n" << "a/b/1,5|c/_/2";
    QTest::newRow("quoted separator and quote") << "\"x;y\";\"say \"\"hi\"\"\"\n" << "x;y/say \"hi\"";
    QTest::newRow("line break inside quotes") << "\"two\nlines\";3\n" << "two\nlines/3";
    QTest::newRow("commas without semicolons") << "a,b\n1,2\n" << "a/b|1/2";
    QTest::newRow("tabs") << "a\tb\n" << "a/b";
    QTest::newRow("no final line break") << "a;b" << "a/b";
    // The two empty fields at the end leave no cells behind, whereas the empty one between filled
    // fields in the first row is kept as a gap.
    QTest::newRow("trailing empty fields dropped") << "a;;\n" << "a";
}

void TestSheetImport::csvParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TSheetCells cells = ParseCsv(text);
    QStringList rows;
    for (int r = 0; r < cells.RowCount(); ++r) {
        QStringList c;
        // Cells are stored sparsely, so the row is walked from 0 to its last filled column and
        // gaps are written as "_": "c;;2" has cells 0 and 2 and gives "c/_/2". For a row without
        // cells, -1 makes the loop run zero times and the row comes out empty.
        const int last = cells.RowCells(r).isEmpty() ? -1 : cells.RowCells(r).lastKey();
        for (int col = 0; col <= last; ++col)
            c << (cells.Cell(r, col).isNull() ? QStringLiteral("_") : cells.Cell(r, col).toString());
        rows << c.join(QLatin1Char('/'));
    }
    QCOMPARE(rows.join(QLatin1Char('|')), expected);
}

void TestSheetImport::workbookWrittenByTheTableExportReadsBack()
{
    TReportTable t = SmallTable();
    // The template code becomes the name of the worksheet, by which the sheet is picked again
    // below.
    t.TemplateCode = QStringLiteral("Ф-1");
    t.Organisation = QStringLiteral("ООО \"Север\"");
    t.Rows[1].Values = { 1234.5, QVariant() };
    t.Rows[2].Values = { -7.0, 0.125 };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    // Two sheets, of which only the second has the figures, so reading the wrong one would fail
    // the checks.
    WriteReportTableXlsx({ SmallTable(), t }, file);
    // The second sheet by its name.
    const TSheetCells cells = ReadXlsx(file, QStringLiteral("ф-1"));
    QCOMPARE(cells.SheetName, QStringLiteral("Ф-1"));
    QCOMPARE(cells.SheetNames.size(), 2);
    QCOMPARE(cells.Cell(0, 0).toString(), QStringLiteral("ООО \"Север\""));
    const TSheetMapping m = AutoMapping(cells, t);
    QVERIFY(m.IsUsable());
    // Sheet columns count from 0: names in 0, codes in 1, then the figures, so report columns 1
    // and 2 land in 2 and 3.
    QCOMPARE(m.CodeColumn, 1);
    QCOMPARE(m.Columns.value(1), 2);
    QCOMPARE(m.Columns.value(2), 3);
    QCOMPARE(cells.Cell(m.HeaderRow, 0).toString(), QStringLiteral("Наименование"));
    // Codes come back as texts with their leading zeros, figures as numbers.
    const int first = m.FirstDataRow;
    QCOMPARE(cells.Cell(first, 0).toString(), QStringLiteral("Раздел"));
    QCOMPARE(cells.Cell(first + 1, 1), QVariant(QStringLiteral("2110")));
    QCOMPARE(cells.Cell(first + 1, 2), QVariant(1234.5));
    QVERIFY(cells.Cell(first + 1, 3).isNull());
    // This row has no form code, so the export wrote its number 20, padded to three digits. Read
    // as a number it would have come back as 20.
    QCOMPARE(cells.Cell(first + 2, 1), QVariant(QStringLiteral("020")));
    QCOMPARE(cells.Cell(first + 2, 3), QVariant(0.125));
    // The same table as CSV.
    const QString csv = dir.filePath(QStringLiteral("t.csv"));
    // A comma as separator, so the reader must tell it from the default by itself. The CSV starts
    // with the header row, without the organisation's line that opens the worksheet.
    WriteReportTableCsv(t, csv, QLatin1Char(','));
    const TSheetCells fromCsv = ReadCsv(csv);
    QCOMPARE(fromCsv.Cell(0, 0).toString(), QStringLiteral("Наименование"));
    // Row 103 is missing because it has no figures, and so is the empty second cell of row 101.
    QCOMPARE(Cells(PlanSheetImport(fromCsv, AutoMapping(fromCsv, t), t)), QStringLiteral("101/1=1234.5 102/1=-7 102/2=0.125"));
}

void TestSheetImport::brokenFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a workbook") << QByteArray("just text") << "xlsx" << "это не книга Excel";
    // Begins with the signature of a zip entry but ends inside its header. The length is given
    // because the bytes contain zeros, at which a plain C string would end.
    QTest::newRow("cut short") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << "xlsx" << "это не книга Excel";
    // The byte 0xCD opens a two-byte UTF-8 sequence, but 0xE0 cannot continue one.
    QTest::newRow("not UTF-8") << QByteArray("\xcd\xe0\xe8\xec;1\n") << "csv" << "UTF-8";
    QTest::newRow("other format") << QByteArray("x") << "ods" << "читаются только";
}

void TestSheetImport::brokenFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, extension);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.") + extension);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closed before reading, so the bytes are on disk and not still in the buffer.
    f.close();
    try {
        ReadSheetFile(file);
        // Reached when nothing was thrown. QFAIL records the failure and returns, so the catch
        // block is not entered.
        QFAIL("no error");
    } catch (const EAnyError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        // The message must name the file as well as the reason.
        QVERIFY(e.Message().contains(file));
    }
}

void TestSheetImport::hostileWorkbooksAreRefused_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QString>("reason");
    // Every row would otherwise be filled with empty cells up to its last column.
    QTest::newRow("a cell in the last column of each row") << OneCellRows(300, "XFD") << "дальше 1000-й (ALL, ячейка XFD1)";
    QTest::newRow("a row past the rows a report has")
        << QByteArray("<row r=\"100001\"><c r=\"A100001\"><v>1</v></c></row>") << "больше 100000 строк (ячейка A100001)";
    // The largest 32-bit signed integer: the number itself can be read, but adding one to it would
    // overflow.
    QTest::newRow("a row numbered past the sheet")
        << QByteArray("<row r=\"2147483647\"><c><v>1</v></c></row>") << "строка 2147483647 лежит за пределами листа";
    // Does not fit a 32-bit integer, so the message has to quote the text from the file.
    QTest::newRow("a row number no integer holds")
        << QByteArray("<row r=\"99999999999\"><c><v>1</v></c></row>") << "строка 99999999999 лежит за пределами листа";
    QTest::newRow("a row number that is no number")
        << QByteArray("<row r=\"x1\"><c><v>1</v></c></row>") << "строка \"x1\" листа названа неверно";
    // One column past XFD. The row and the rest of the cell are in order, so it is the column
    // alone that is refused.
    QTest::newRow("a cell past the last column")
        << QByteArray("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << "ячейка XFE1 лежит за пределами листа";
    QTest::newRow("a cell reference past the last row")
        << QByteArray("<row r=\"1\"><c r=\"A99999999999\"><v>1</v></c></row>") << "\"A99999999999\" листа названа неверно";
    // The workbook is written without shared strings, so index 7 has nothing to point to.
    QTest::newRow("an unknown shared string")
        << QByteArray("<row r=\"3\"><c r=\"B3\" t=\"s\"><v>7</v></c></row>") << "ячейка B3 ссылается на отсутствующую строку";
}

void TestSheetImport::hostileWorkbooksAreRefused()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = WriteWorkbook(dir, sheetData);
    QVERIFY(!file.isEmpty());
    try {
        ReadXlsx(file);
        QFAIL("no error");
    } catch (const EAnyError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        QVERIFY(e.Message().contains(file));
    }
}

void TestSheetImport::sparseSheetReadsOnlyItsCells()
{
    // Cells in the last column allowed, rows and cells without their numbers after the ones before.
    QTemporaryDir dir;
    // The row without a number comes after row 2000 and so becomes 2001. Its first two cells take
    // columns A and B, the third names E2001, and the last follows it into F. In row 2005 the
    // unnumbered cell after B2005 becomes C2005.
    const QByteArray rows = OneCellRows(2000, "ALL")
        + "<row><c><v>5</v></c><c t=\"s\"><v>0</v></c><c r=\"E2001\" t=\"inlineStr\"><is><t>x</t></is></c><c><v>6</v></c></row>"
          "<row r=\"2005\"><c r=\"B2005\"><v>7</v></c><c><v>8</v></c></row>";
    const QString file = WriteWorkbook(dir, rows, "<si><t>текст</t></si>");
    const TSheetCells cells = ReadXlsx(file);
    // The highest row used, not the number of rows in the file: rows 2002 to 2004 do not occur in
    // it.
    QCOMPARE(cells.RowCount(), 2005);
    QCOMPARE(cells.ColumnCount(), kMaxSheetColumns);
    // One cell in each of the first 2000 rows, four in row 2001 and two in row 2005; gaps are not
    // counted.
    QCOMPARE(cells.CellCount(), 2000 + 4 + 2);
    QCOMPARE(cells.Cell(1999, 999), QVariant(2000.0));
    QVERIFY(cells.Cell(1999, 998).isNull());
    QCOMPARE(cells.RowCells(1999).size(), 1);
    QCOMPARE(cells.Cell(2000, 0), QVariant(5.0));
    QCOMPARE(cells.Cell(2000, 1), QVariant(QStringLiteral("текст")));
    QCOMPARE(cells.Cell(2000, 4), QVariant(QStringLiteral("x")));
    QCOMPARE(cells.Cell(2000, 5), QVariant(6.0));
    QCOMPARE(cells.Cell(2004, 1), QVariant(7.0));
    QCOMPARE(cells.Cell(2004, 2), QVariant(8.0));
    QVERIFY(cells.RowCells(2002).isEmpty());
}

void TestSheetImport::csvBeyondTheLimitsIsRefused()
{
    // The loop runs to the limit inclusive, giving 1001 filled fields, and column 1001 is ALM.
    QString wide;
    for (int c = 0; c <= kMaxSheetColumns; ++c)
        wide += QStringLiteral("1;");
    QString many;
    // Each field takes two characters, "1;", so this cuts the text to exactly 1000 fields and the
    // column limit is not the one that trips.
    const QString row = wide.left(kMaxSheetColumns * 2) + QLatin1Char('\n');
    // 500000 / 1000 = 500, and the loop runs 501 times: 501000 cells, one row too many.
    for (int r = 0; r <= kMaxSheetCells / kMaxSheetColumns; ++r)
        many += row;
    const QList<QPair<QString, QString>> cases {
        { wide, QStringLiteral("дальше 1000-й (ALL, ячейка ALM1)") },
        { QString(kMaxSheetRows, QLatin1Char('\n')) + QStringLiteral("1"), QStringLiteral("больше 100000 строк (ячейка A100001)") },
        { many, QStringLiteral("больше 500000 заполненных ячеек") },
    };
    for (const auto &c : cases) {
        try {
            ParseCsv(c.first, QStringLiteral("t.csv"));
            QFAIL(qPrintable(c.second));
        } catch (const EAnyError &e) {
            QVERIFY2(e.Message().contains(c.second), qPrintable(e.Message()));
        }
    }
    // Right at the limits it is read.
    QCOMPARE(ParseCsv(QString(kMaxSheetRows - 1, QLatin1Char('\n')) + QStringLiteral("1")).RowCount(), kMaxSheetRows);
    QCOMPARE(ParseCsv(wide.left(kMaxSheetColumns * 2)).ColumnCount(), kMaxSheetColumns);
}

void TestSheetImport::numbersNoFigureCanHoldAreListed_data()
{
    QTest::addColumn<QByteArray>("values");  // the cells C2 and D2
    QTest::newRow("NaN and infinity") << QByteArray("<c r=\"C2\"><v>NaN</v></c><c r=\"D2\"><v>inf</v></c>");
    // The largest double is about 1.8e308, so 1e309 has no finite value.
    QTest::newRow("minus infinity and beyond a double") << QByteArray("<c r=\"C2\"><v>-inf</v></c><c r=\"D2\"><v>1e309</v></c>");
    QTest::newRow("as texts") << QByteArray("<c r=\"C2\" t=\"str\"><v>nan</v></c><c r=\"D2\" t=\"inlineStr\"><is><t>-1e400</t></is></c>");
}

void TestSheetImport::numbersNoFigureCanHoldAreListed()
{
    QFETCH(QByteArray, values);
    QTemporaryDir dir;
    const QByteArray head = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                            "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>";
    // B2 refers to string 4, the code 2110, so the row is matched and only the two values
    // themselves can be the reason for a problem.
    const QString file = WriteWorkbook(dir, head + "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>4</v></c>" + values + "</row>",
        "<si><t>Наименование</t></si><si><t>Код</t></si><si><t>1. Графа 1</t></si><si><t>2. Графа 2</t></si><si><t>2110</t></si>");
    const TReportTable t = SmallTable();
    const TSheetCells cells = ReadXlsx(file);
    const TSheetImportPlan plan = PlanSheetImport(cells, AutoMapping(cells, t), t);
    // Neither value reaches the plan, and both are listed with their cells, so the user can find
    // them in the file.
    QCOMPARE(Cells(plan), QString());
    QCOMPARE(Places(plan.NotNumbers), QStringLiteral("Ячейка C2 Ячейка D2"));
    QVERIFY(plan.HasProblems());
}

void TestSheetImport::matching_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("unmatched");
    QTest::addColumn<QString>("notNumbers");
    QTest::addColumn<int>("computed");
    const QString head = QStringLiteral("Наименование;Код;1. Графа 1;2. Графа 2\n");
    // 2110 is found as the form code of row 101. No form code equals 020, so it is tried as a row
    // number and finds row 102.
    QTest::newRow("form code first, then the row number")
        << head + "a;2110;1;2\nb;020;3;4\n" << "101/1=1 101/2=2 102/1=3 102/2=4" << "" << "" << 0;
    QTest::newRow("row number written without zeros") << head + "b;20;5\n" << "102/1=5" << "" << "" << 0;
    QTest::newRow("unknown code listed, not written")
        << head + "x;9999;1\nb;020;2\n" << "102/1=2" << "Строка 2" << "" << 0;
    // A figure with no code to place it by is a problem; without the figure the same line would
    // pass as a heading, as a case below shows.
    QTest::newRow("row without code but with a figure")
        << head + "x;;1\n" << "" << "Строка 2" << "" << 0;
    // One bad cell does not hold back its neighbour: "1 234,5", with a space between thousands and
    // a decimal comma, is read as 1234.5.
    QTest::newRow("text that is no number listed")
        << head + "a;2110;12а;1 234,5\n" << "101/2=1234.5" << "" << "Ячейка C2" << 0;
    // Column 1 of row 030 is computed, so the 100 is counted as skipped and only the 200 goes into
    // the plan.
    QTest::newRow("computed cell left to the calculation")
        << head + "c;030;100;200\n" << "103/2=200" << "" << "" << 1;
    QTest::newRow("headings and blank rows pass quietly")
        << head + "Раздел\n;;\na;2110;;7\n" << "101/2=7" << "" << "" << 0;
    // The titles lack the numbers "1." and "2.", and the columns are swapped: the figure 2 under
    // "Графа 2" must go to column 2 although it stands first.
    QTest::newRow("columns by title in another order")
        << "Наименование;Код;Графа 2;Графа 1\na;2110;2;1\n" << "101/1=1 101/2=2" << "" << "" << 0;
    // The plan holds one cell for the place, not two writes after each other.
    QTest::newRow("a row twice: the later wins") << head + "a;2110;1\na;2110;9\n" << "101/1=9" << "" << "" << 0;
}

void TestSheetImport::matching()
{
    QFETCH(QString, csv);
    QFETCH(QString, cells);
    QFETCH(QString, unmatched);
    QFETCH(QString, notNumbers);
    QFETCH(int, computed);
    const TReportTable t = SmallTable();
    const TSheetCells sheet = ParseCsv(csv);
    const TSheetImportPlan plan = PlanSheetImport(sheet, AutoMapping(sheet, t), t);
    QCOMPARE(Cells(plan), cells);
    QCOMPARE(Places(plan.Unmatched), unmatched);
    QCOMPARE(Places(plan.NotNumbers), notNumbers);
    QCOMPARE(plan.SkippedComputed, computed);
    // Skipped computed cells do not count as problems; only unmatched rows and values that are no
    // numbers do.
    QCOMPARE(plan.HasProblems(), !unmatched.isEmpty() || !notNumbers.isEmpty());
}

void TestSheetImport::userMappingForAnotherLayout()
{
    // A branch's own sheet: codes in column C, the second value column in A, no header.
    const TReportTable t = SmallTable();
    const TSheetCells sheet = ParseCsv(QStringLiteral("Отчет филиала\n5;x;2110\n6;y;020\n"));
    QVERIFY(!AutoMapping(sheet, t).IsUsable());
    TFormSheetImport dialog(sheet, t, QStringLiteral("тест"));
    // The dialog starts from the same unusable mapping, so it cannot be accepted until the user
    // has named the columns.
    QVERIFY(!dialog.OkButton()->isEnabled());
    // The items carry the sheet column, counted from 0, as their data; the position in the list is
    // looked up by it and not assumed to be equal. Code column C is therefore 2 and value column A
    // is 0.
    dialog.CodeColumn()->setCurrentIndex(dialog.CodeColumn()->findData(2));
    dialog.ValueColumn(2)->setCurrentIndex(dialog.ValueColumn(2)->findData(0));
    // Rows count from 1 here: row 1 is the sheet's title line and the data begin in row 2.
    dialog.FirstRow()->setValue(2);
    QVERIFY2(dialog.OkButton()->isEnabled(), qPrintable(dialog.Preview()->toPlainText()));
    // Column 1 of the report was left without a sheet column, so only column 2 gets figures: 5 by
    // the code 2110 and 6 by the row number 020.
    QCOMPARE(Cells(dialog.Plan()), QStringLiteral("101/2=5 102/2=6"));
    QVERIFY2(dialog.Preview()->toPlainText().contains(QStringLiteral("значений к загрузке: 2")),
             qPrintable(dialog.Preview()->toPlainText()));
}

void TestSheetImport::blankTemplateFilledInASpreadsheetComesBackIntoAnEntry()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    KV_FIXTURE(f);
    TTestData data(f.Db);
    const int entry = data.Entry(f.Branch2, f.T.RepId, f.Jan);
    // The entry was added past the open register, which has to read it again before it can be
    // located there.
    KV_DB(f.Dm->ReportList->Refresh());
    // The blank template as the console or the preview writes it, filled by a spreadsheet
    // program: row r (0-based), column c gets 100 r + c + 0.5.
    TReportTable blank;
    KV_DB(blank = ReadReportTable(f.Dm->Vesk, entry));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blank.xlsx"));
    KV_DB(WriteReportTableXlsx({ blank }, file));
    const TSheetCells before = ReadXlsx(file);
    // Taken from the mapping, because the exported sheet has lines above its table. It counts from
    // 0, hence the + 1 in the cell name below.
    const int first = AutoMapping(before, blank).FirstDataRow;
    QJsonObject fill;
    for (int r = 0; r < blank.Rows.size(); ++r)
        for (int c = 0; c < blank.Columns.size(); ++c)
            fill.insert(QStringLiteral("Ф-1!%1%2").arg(SheetColumnName(c + 2)).arg(first + r + 1), 100 * r + c + 0.5);
    QString error;
    QVERIFY2(SpreadsheetProbe::Fill(file, fill, &error), qPrintable(error));

    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    f.Main->AListRep->trigger();
    // The register opens as events are processed, so the condition is polled and not checked once.
    QTRY_VERIFY(f.Main->ActiveChild() && f.Main->ActiveChild()->objectName() == QStringLiteral("FormRepList"));
    QVERIFY(f.LocateEntry(entry));
    QString offered;
    // Takes the place of the file dialog: it notes the filter offered and returns the filled
    // workbook.
    TPrintServices::OpenDialogHook = [&](QWidget *, const QString &, const QString &filter, const QString &, int *) {
        offered = filter;
        return file;
    };
    QString preview;
    // Acts as a user who reads the preview and presses OK if that is possible; any other dialog is
    // rejected.
    TMessageService::SetDialogAnswerer([&preview](QDialog &d) {
        auto *form = qobject_cast<TFormSheetImport *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        preview = form->Preview()->toPlainText();
        return form->OkButton()->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    f.Main->UpdateActions();
    QVERIFY(f.Main->ASheetImport->isEnabled());
    f.Main->ASheetImport->trigger();
    // Both hooks hold references to locals of this case, so they are taken away once the command
    // has run.
    TPrintServices::OpenDialogHook = nullptr;
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(f.Errors, QStringList());
    QVERIFY(offered.contains(QStringLiteral("*.xlsx")));
    // Every figure in place but the computed row's, which is the calculation's.
    QVERIFY2(preview.contains(QStringLiteral("Вычисляемых ячеек пропущено: 2")), qPrintable(preview));
    // Three rows by two columns make six figures. Both cells of the third row are computed and
    // must stay empty in the database, which leaves the four named in the status text.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            const QVariant stored = f.Stored(entry, f.T.RowIds.at(r), c + 1);
            if (r == 2)
                QVERIFY2(stored.isNull(), qPrintable(stored.toString()));
            else
                QCOMPARE(stored.toDouble(), 100 * r + c + 0.5);
        }
    // No rows of the entry remain in the work table after the import.
    QCOMPARE(f.BufferRows(entry), 0);
    QVERIFY(f.Main->StatusText().contains(QStringLiteral("Загружено значений: 4")));
}

void TestSheetImport::problemsAreShownAndCancelWritesNothing()
{
    KV_FIXTURE(f);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("Наименование;Код;1. Графа 1;2. Графа 2\nСтрока 10;010;500;abc\nЛишняя;777;1;2\n");
    out.close();
    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    f.Main->AListRep->trigger();
    QTRY_VERIFY(f.Main->ActiveChild() && f.Main->ActiveChild()->objectName() == QStringLiteral("FormRepList"));
    QVERIFY(f.LocateEntry(f.JanEntry));
    const QVariant before = f.Stored(f.JanEntry, f.T.RowIds.at(0), 1);
    QString preview;
    TMessageService::SetDialogAnswerer([&preview](QDialog &d) {
        if (auto *form = qobject_cast<TFormSheetImport *>(&d))
            preview = form->Preview()->toPlainText();
        return int(QDialog::Rejected);
    });
    // The file is passed directly, so no file dialog comes up.
    KV_DB(SheetImportExecute(f.Main.get(), file));
    TMessageService::SetDialogAnswerer({});
    QVERIFY2(preview.contains(QStringLiteral("Строка 3: код \"777\" не найден в отчете")), qPrintable(preview));
    QVERIFY2(preview.contains(QStringLiteral("Ячейка D2: \"abc\"")), qPrintable(preview));
    QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds.at(0), 1), before);
    QCOMPARE(f.Status(f.JanEntry), QStringLiteral("N"));
}

void TestSheetImport::failedWriteLeavesTheEntryAsItWas()
{
    KV_FIXTURE(f);
    TReportTable t;
    KV_DB(t = ReadReportTable(f.Dm->Vesk, f.JanEntry));
    TSheetImportPlan plan;
    // The plan is made by hand, since PlanSheetImport would not put an unknown row into it. The
    // good cell comes first, so it has been written by the time the second one fails and the
    // undoing can be seen.
    plan.Cells << TSheetImportCell { f.T.RowIds.at(0), 1, 555.0 };
    plan.Cells << TSheetImportCell { 987654, 1, 1.0 };  // a row the entry does not have
    const QVariant before = f.Stored(f.JanEntry, f.T.RowIds.at(0), 1);
    QVERIFY_THROWS_EXCEPTION(std::exception, ApplyToEntry(plan, f.Dm->Vesk, f.JanEntry));
    QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds.at(0), 1), before);
    QCOMPARE(f.BufferRows(f.JanEntry), 0);
    // The failure must also end the transaction; one left open would take in whatever is written
    // next.
    QVERIFY(!f.Dm->Vesk->InTransaction());
}

void TestSheetImport::dataWindowTakesTheFiguresAsEdits()
{
    KV_FIXTURE(f);
    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit));
    TFormRepData *window = TFormRepData::Instance();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Starts from the second row, so the import has to find the rows by their keys and not from
    // the current position.
    f.Dm->RepBuffer->SetRecNo(2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fig.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Starts with a UTF-8 byte order mark, as spreadsheet programs write it. The first line leaves
    // column 2 empty and the second leaves column 1 empty.
    out.write("\xEF\xBB\xBFНаименование;Код;1. Графа 1;2. Графа 2\nСтрока 10;010;1 500,25;\nСтрока 20;020;;42\n");
    out.close();
    TMessageService::SetDialogAnswerer([](QDialog &d) {
        return qobject_cast<TFormSheetImport *>(&d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    f.Main->UpdateActions();
    QVERIFY(f.Main->ASheetImport->isEnabled());
    KV_DB(SheetImportExecute(f.Main.get(), file));
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(f.Errors, QStringList());
    // In the grid as typed figures, not yet stored; an empty cell kept the figure.
    QVERIFY(window->Modified);
    QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds.at(0)));
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL1"))->AsFloat(), 1500.25);
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->AsFloat(), 2.0);
    QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds.at(1)));
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->AsFloat(), 42.0);
    QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds.at(0), 1).toDouble(), 1.0);
    // A viewing window takes no figures.
    window->SetMode(TFormRepData::ModeView);
    f.Main->UpdateActions();
    QVERIFY(!f.Main->ASheetImport->isEnabled());
}

void TestSheetImport::failedWriteLeavesTheDataWindowAsItWas()
{
    // A later cell fails: the cells written before it are put back in the open window.
    KV_FIXTURE(f);
    QVERIFY(f.ShowMainForm());
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit));
    TFormRepData *window = TFormRepData::Instance();
    QVERIFY(window);
    TDataSet *rows = f.Dm->RepBuffer;
    // Moves the cursor of the work table as a side effect. A missing row gives a text and not a
    // null value, so it cannot pass for an empty figure.
    auto value = [&](int row, const char *field) {
        return rows->Locate(QStringLiteral("ROW"), f.T.RowIds.at(row)) ? rows->FieldByName(QLatin1String(field))->AsVariant()
                                                                      : QVariant(QStringLiteral("no row"));
    };
    const QVariant first = value(0, "COL1"), second = value(1, "COL2");
    // Set after the two reads above, which move the cursor; from here on, row 2 is the place the
    // failed import has to come back to.
    rows->SetRecNo(2);
    TSheetImportPlan plan;
    // Two good cells in different rows and columns come before the failing one, so more than the
    // last write has to be undone.
    plan.Cells << TSheetImportCell { f.T.RowIds.at(0), 1, 555.0 } << TSheetImportCell { f.T.RowIds.at(1), 2, 666.0 }
               << TSheetImportCell { 987654, 1, 1.0 };  // a row the window does not show
    QVERIFY_THROWS_EXCEPTION(std::exception, ApplyToWorkTable(plan, rows));
    // Checked before the values, because reading them moves the cursor away.
    QCOMPARE(rows->RecNo(), 2);
    QCOMPARE(value(0, "COL1"), first);
    QCOMPARE(value(1, "COL2"), second);
    // A table left in edit state would have an unfinished change that the next move posts.
    QVERIFY(rows->State() != dsEdit);
}

void TestSheetImport::hostileWorkbookLeavesTheDataWindowAsItWas()
{
    // "Загрузить из таблицы..." into an open data window with a 0.5 MB workbook that holds a
    // cell in the last column of each of 100 000 rows: refused at once with the limit named,
    // no import window, the window's figures as they were.
    KV_FIXTURE(f);
    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit));
    TFormRepData *window = TFormRepData::Instance();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds.at(0)));
    const QVariant before = f.Dm->RepBuffer->FieldByName(QStringLiteral("COL1"))->AsVariant();
    QTemporaryDir dir;
    // 100000 rows is exactly what is allowed, so the row limit does not trip and the refusal comes
    // from the column, at the very first cell.
    const QString file = WriteWorkbook(dir, OneCellRows(100000, "XFD"));
    QVERIFY(!file.isEmpty());
    TPrintServices::OpenDialogHook = [&](QWidget *, const QString &, const QString &, const QString &, int *) { return file; };
    bool dialogShown = false;
    QStringList shownErrors;
    // The error box comes through the same hook as the import window, so this one answerer tells
    // the two apart and keeps the text of the error.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        dialogShown = dialogShown || qobject_cast<TFormSheetImport *>(&d);
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d))
            shownErrors << error->LMessage->text();
        return int(QDialog::Rejected);
    });
    f.Main->UpdateActions();
    QVERIFY(f.Main->ASheetImport->isEnabled());
    f.Main->ASheetImport->trigger();
    TPrintServices::OpenDialogHook = nullptr;
    TMessageService::SetDialogAnswerer({});
    QVERIFY(!dialogShown);
    // The refusal is reported once, not once for each of the rows.
    QCOMPARE(shownErrors.size(), 1);
    QVERIFY2(shownErrors.first().contains(QStringLiteral("дальше 1000-й")), qPrintable(shownErrors.first()));
    QVERIFY(!window->Modified);
    // The row is located again before reading, so the comparison does not depend on where the
    // refused import left the cursor.
    QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds.at(0)));
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL1"))->AsVariant(), before);
}

QTEST_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
