// The report as a table for spreadsheets: what a spreadsheet program finds in the XLSX and CSV
// files, from the demo balance sheet and from small tables.

#include "PrintTestFixture.h"
#include "SpreadsheetProbe.h"

#include "print/PrintReport.h"
#include "print/QRPrinter.h"
#include "print/ReportTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The form code serves twice: it picks the register entry to open, and the workbook's sheet is
// expected to carry it as its name.
const QString kBalance = QStringLiteral("0710001");
const QString kUralmash = QStringLiteral("Уралмаш-Сервис");
const QString kQ4 = QStringLiteral("IV квартал 2025 года");

// Takes a row by zero-based position, so index 6 is the spreadsheet's row 7. A position past the
// end gives an undefined JSON value and hence an empty array, which looks the same as a blank row;
// a caller that expects content has to check the cells themselves.
QJsonArray Row(const QJsonObject &sheet, int index)
{
    return sheet.value(QStringLiteral("rows")).toArray().at(index).toArray();
}

// Gives the cell's value as text whether the probe reported a string or a number. A cell that is
// absent or has no value comes back as an empty string and not as an error, so comparing with the
// expected text is what catches it.
QString Text(const QJsonArray &row, int col)
{
    return row.at(col).toObject().value(QStringLiteral("v")).toVariant().toString();
}

// A table of two columns and three rows, one of them a chapter heading.
TReportTable SmallTable()
{
    // Written to a workbook this gives three title lines at rows 0 to 2, a blank row 3, the header
    // at row 4, the chapter at 5, row a at 6 and row b at 7. The tests below address rows by these
    // positions, so a further title line or row here shifts their indexes.
    TReportTable t;
    t.Organisation = QStringLiteral("ООО \"Север\"");
    t.Template = QStringLiteral("Сведения");
    t.Period = QStringLiteral("за 2025 год");
    // The semicolon in the second title forces quoting in CSV, where the semicolon also separates
    // fields. The two formats differ on purpose: the first has optional decimals, the second has
    // three fixed ones.
    t.Columns = { { 1, QStringLiteral("Всего"), QStringLiteral("1. Всего"), QStringLiteral("#,##0.##") },
        { 2, QStringLiteral("Из них; прочие"), QStringLiteral("2. Из них; прочие"), QStringLiteral("0.000") } };
    TReportTableRow chapter;
    chapter.RowKind = TReportTableRow::Chapter;
    chapter.Name = QStringLiteral("Раздел 1");
    // Row a has no row code, so the files show its number padded to three digits, 10 becoming
    // "010". Its name holds both quotation marks and a semicolon, and its second value is an
    // invalid QVariant, which stands for an empty cell and not for zero.
    TReportTableRow a;
    a.RowId = 11;
    a.RowNum = 10;
    a.Name = QStringLiteral("Строка \"А\"; первая");
    a.Values = { 1234567.5, QVariant() };
    a.Computed = { false, false };
    // Row b has a row code, and that is written in place of its number 20. Computed runs parallel
    // to Values, one flag for each column: the -0.25 is a computed figure, the 3.0 is not.
    TReportTableRow b;
    b.RowId = 12;
    b.RowNum = 20;
    b.RowCode = QStringLiteral("2110");
    b.Name = QStringLiteral("Итого");
    b.Values = { -0.25, 3.0 };
    b.Computed = { true, false };
    t.Rows = { chapter, a, b };
    return t;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, calling the test once for each row that slot adds. Tests that need a database open their
// own fixture and files go to a temporary directory, so no test relies on what an earlier one left
// behind. The workbook tests read the file back through SpreadsheetProbe and are skipped where it
// isn't available; the CSV, format and database tests run without it.
class TestReportTable : public QObject
{
    Q_OBJECT

private slots:
    void spreadsheetNumberFormat_data();
    void spreadsheetNumberFormat();
    void balanceSheetAsWorkbook();
    void workbookSaysWhatThePageSays_data();
    void workbookSaysWhatThePageSays();
    void valuesWithoutNoise();
    void wideTableGoesOverPages_data();
    void wideTableGoesOverPages();
    void unsavedEditsGoIntoTheTable();
    void storedEntryTableLeavesNoWorkRows();
    void csvLayout_data();
    void csvLayout();
    void sheetNamesStayUniqueAndValid();
};

void TestReportTable::spreadsheetNumberFormat_data()
{
    QTest::addColumn<QString>("format");
    // Tells whether the value to be shown is a whole number. It matters for optional decimals:
    // "#,##0.##" would show 5 as "5." in a spreadsheet, so the decimals part is dropped for whole
    // values, while fixed decimals such as "0.000" stay.
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped, optional decimals") << "#,##0.##" << false << "#,##0.##";
    QTest::newRow("optional decimals of a whole number") << "#,##0.##" << true << "#,##0";
    QTest::newRow("fixed decimals stay for whole numbers") << "0.000" << true << "0.000";
    QTest::newRow("leading zeros") << "0000000" << false << "0000000";
    QTest::newRow("grouping written in the middle") << "###,0.0" << false << "#,##0.0";
    QTest::newRow("sections") << "#,##0.00;(#,##0.00);\"-\"" << false << "#,##0.00;(#,##0.00);\"-\"";
    QTest::newRow("literal in single quotes") << "0 'руб.'" << true << "0 \"руб.\"";
    QTest::newRow("exponent") << "0.00E+00" << false << "0.00E+00";
    // A bare percent sign makes a spreadsheet multiply the value by 100, so the sign has to be
    // escaped to remain plain text after the number.
    QTest::newRow("percent sign is literal") << "0%" << false << "0\\%";
    QTest::newRow("no format") << "" << false << "General";
}

void TestReportTable::spreadsheetNumberFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, whole);
    QFETCH(QString, expected);
    QCOMPARE(SpreadsheetNumberFormat(format, whole), expected);
}

void TestReportTable::balanceSheetAsWorkbook()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // The same entry number is needed twice: to open the figures now, and further down to read one
    // of them straight from the database as the value to expect.
    const int entry = f.Entry(kBalance, kUralmash, kQ4);
    KV_DB(f.OpenFigures(entry));
    TReportTable table;
    KV_DB(table = ReportTableOfWorkTable(f.Dm.get(), f.Dm->RepBuffer));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("balance.xlsx"));
    KV_DB(WriteReportTableXlsx({ table }, file));
    QString error;
    const QJsonArray book = SpreadsheetProbe::Read(file, &error);
    QVERIFY2(book.size() == 1, qPrintable(error));
    const QJsonObject sheet = book.at(0).toObject();
    QCOMPARE(sheet.value(QStringLiteral("name")).toString(), kBalance);

    // The title block, a blank line, the header row: as the form heads its page.
    QCOMPARE(Text(Row(sheet, 0), 0), f.Dm->GetObjectName(f.Db.Scalar(
        QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = ?"), { kUralmash })));
    // The title line joins the template's name with its form code, and the next one gives the
    // period as a closing date, although the entry was looked up as "IV квартал 2025 года".
    QCOMPARE(Text(Row(sheet, 1), 0), QStringLiteral("Бухгалтерский баланс (форма 0710001)"));
    QCOMPARE(Text(Row(sheet, 2), 0), QStringLiteral("на 31 декабря 2025 г."));
    QCOMPARE(Text(Row(sheet, 3), 0), QStringLiteral("Единица измерения: тыс. руб."));
    // The title block takes four lines here, rows 0 to 3, so the blank line is row 4, the header
    // row 5 and the rows of the table start at 6. All later indexes in this test follow from that.
    QVERIFY(Row(sheet, 4).isEmpty());
    const QJsonArray header = Row(sheet, 5);
    QStringList heads;
    for (int c = 0; c < header.size(); ++c)
        heads << Text(header, c);
    // This form has a notes column in front, so three columns precede the figures: notes, name and
    // code. Hence the name is cell 1, the code cell 2 and the first figure cell 3 in the checks
    // that follow.
    QCOMPARE(heads, (QStringList { "Пояснения", "Наименование показателя", "Код", "На 31 декабря 2025 г.",
                        "На 31 декабря 2024 г.", "На 31 декабря 2023 г." }));
    // The header stays in view and on every printed page, as high as its wrapped titles;
    // A4, one page wide.
    QCOMPARE(sheet.value(QStringLiteral("freeze")).toString(), QStringLiteral("D7"));
    // Index 5 counted from zero is row 6 in the spreadsheet, and that is the row repeated in
    // print. The freeze at D7 agrees with it: rows 1 to 6 and columns A to C stay in view.
    QCOMPARE(sheet.value(QStringLiteral("repeat")).toString(), QStringLiteral("$6:$6"));
    QCOMPARE(sheet.value(QStringLiteral("paper")).toVariant().toInt(), 9);
    QCOMPARE(sheet.value(QStringLiteral("fitWidth")).toVariant().toInt(), 1);
    QVERIFY2(sheet.value(QStringLiteral("heights")).toObject().value(QStringLiteral("6")).toDouble() >= 30,
        "the header row has no height for its wrapped titles");

    // The side, then the first section: headings in bold in the name column, then the rows
    // with the form's codes as texts and the figures as numbers; the section total in bold.
    QCOMPARE(Text(Row(sheet, 6), 1), QStringLiteral("АКТИВ"));
    const QJsonArray chapter = Row(sheet, 7);
    // A heading row ends at the name column: an empty notes cell and the name, two cells in all.
    // The loop over all rows below tells headings from rows of figures by this size.
    QCOMPARE(chapter.size(), 2);
    QCOMPARE(Text(chapter, 1), QStringLiteral("I. ВНЕОБОРОТНЫЕ АКТИВЫ"));
    QVERIFY(chapter.at(1).toObject().value(QStringLiteral("bold")).toBool());
    const QJsonArray intangible = Row(sheet, 8);
    QCOMPARE(Text(intangible, 1), QStringLiteral("Нематериальные активы"));
    // The code must be a text cell although it consists of digits; as a number, a code with
    // leading zeros would lose them.
    QCOMPARE(intangible.at(2).toObject().value(QStringLiteral("t")).toString(), QStringLiteral("s"));
    QCOMPARE(Text(intangible, 2), QStringLiteral("1110"));
    const QJsonObject value = intangible.at(3).toObject();
    QCOMPARE(value.value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    // The expected figure comes from the database by a query of its own, so the comparison doesn't
    // depend on the code that builds the table.
    const double stored = f.Db.Scalar(
        QStringLiteral("SELECT D.COL1 FROM REPDATA D JOIN \"ROW\" R ON R.ROW_ID = D.\"ROW\" "
                       "WHERE D.DATAID = ? AND R.ROWCODE = '1110'"), { entry }).toDouble();
    QCOMPARE(value.value(QStringLiteral("v")).toDouble(), stored);
    // Negative figures have a format section of their own, in parentheses. Only the beginning is
    // compared, which leaves the sections after it open.
    QVERIFY(value.value(QStringLiteral("fmt")).toString().startsWith(QStringLiteral("#,##0;(#,##0)")));
    QVERIFY(!value.value(QStringLiteral("bold")).toBool());
    const QJsonArray total = Row(sheet, 17);
    QCOMPARE(Text(total, 2), QStringLiteral("1100"));
    QVERIFY(total.at(3).toObject().value(QStringLiteral("bold")).toBool());
    // Row 9 is an ordinary line of the same section. It shows that bold marks the total and isn't
    // simply applied to the whole column.
    QVERIFY(!Row(sheet, 9).at(3).toObject().value(QStringLiteral("bold")).toBool());

    // Every row of the template once, every section heading and both sides once.
    QStringList codes, headings;
    const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
    // Sorts the rows into headings and codes by the number of cells. The lists are then compared
    // in order and in number, so a heading or row that is lost or written twice shows up, which
    // spot checks of single rows would miss.
    for (int i = 6; i < rows.size(); ++i) {
        const QJsonArray r = rows.at(i).toArray();
        if (r.size() == 2)
            headings << Text(r, 1);
        else
            codes << Text(r, 2);
    }
    QCOMPARE(headings, (QStringList { "АКТИВ", "I. ВНЕОБОРОТНЫЕ АКТИВЫ", "II. ОБОРОТНЫЕ АКТИВЫ", "ПАССИВ",
                           "III. КАПИТАЛ И РЕЗЕРВЫ", "IV. ДОЛГОСРОЧНЫЕ ОБЯЗАТЕЛЬСТВА",
                           "V. КРАТКОСРОЧНЫЕ ОБЯЗАТЕЛЬСТВА" }));
    // The count comes from the template's definition, not from the stored figures, so rows for
    // which the entry has no data must be in the workbook too.
    QCOMPARE(codes.size(), f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"ROW\" R JOIN REPORT T "
                                                      "ON T.REPID = R.REPORT WHERE T.REPCODE = ?"),
                               { kBalance }).toInt());
    QCOMPARE(codes.first(), QStringLiteral("1110"));
    QCOMPARE(codes.last(), QStringLiteral("1700"));
}

void TestReportTable::workbookSaysWhatThePageSays_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("period");
    QTest::addColumn<bool>("values"); // the page holds every column (no continuation sheet)
    QTest::newRow("balance sheet, first quarter") << kBalance << kUralmash << "I квартал 2026 года" << true;
    QTest::newRow("profit and loss, a year") << "0710002" << kUralmash << "2025 год" << true;
    // Here the figures are not compared, because part of the columns isn't on this page. The
    // names, codes and headings still are.
    QTest::newRow("fifteen columns on the generic sheet") << "ОС-15" << kUralmash << "2025 год" << false;
}

void TestReportTable::workbookSaysWhatThePageSays()
{
    // The workbook the preview exports beside the printed page: the same heads, the same
    // heading rows in the same order, each row's name followed by its code, and each figure
    // the number the page prints, in parentheses exactly where the page has them.
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    QFETCH(QString, report);
    QFETCH(QString, company);
    QFETCH(QString, period);
    QFETCH(bool, values);
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(report, company, period)));
    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    // The table must hang on the main sheet itself: the file is written from that same object, so
    // page and workbook are compared for one build of the report.
    QVERIFY(sheets.Main && sheets.Main->Table);
    TQRPrinter *pages = nullptr;
    KV_DB(pages = sheets.Main->generate());
    // Texts of all pages go into one list in the order they were printed. The checks below rely on
    // that order: a row's name is followed by its code and then by its figures.
    QStringList texts;
    for (const TQRPage &p : pages->pages())
        texts << p.texts();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    KV_DB(WriteReportTableXlsx({ *sheets.Main->Table }, file));
    QString error;
    const QJsonArray book = SpreadsheetProbe::Read(file, &error);
    QVERIFY2(book.size() == 1, qPrintable(error));
    const QJsonObject sheet = book.at(0).toObject();
    const TReportTable &table = *sheets.Main->Table;
    // Index of the first column of figures. The code is the cell before it and the name the one
    // before that, which holds with a notes column (3, 2, 1) and without one (2, 1, 0).
    const int first = table.FirstValueColumn();

    const QJsonArray header = Row(sheet, int(table.TitleBlock().size()) + 1);
    for (int c = 0; c < header.size(); ++c) {
        QString head = Text(header, c);
        // Without a notes column the titles carry the column number: "1. Всего" becomes "Всего".
        // section() keeps everything after the first ". ", so a title that has the same characters
        // further on stays whole.
        if (c >= first && table.NotesHeading.isEmpty())
            head = head.section(QStringLiteral(". "), 1); // the page prints the number apart
        if (c < first || values)
            QVERIFY2(texts.contains(head), qPrintable(head + QStringLiteral(" not on the page")));
    }
    QStringList sheetHeadings, pageHeadings;
    const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
    int checked = 0;
    qsizetype from = 0; // rows come in the page's order
    for (int i = int(table.TitleBlock().size()) + 2; i < rows.size(); ++i) {
        const QJsonArray r = rows.at(i).toArray();
        const QString name = Text(r, first - 2);
        // A row that ends at the name has no code and no figures, so it is a heading. It is set
        // aside and compared as a list after the loop.
        if (r.size() <= first - 1) {
            sheetHeadings << name;
            continue;
        }
        const QString code = Text(r, first - 1);
        // The search starts after the previous match, because different rows can share a name.
        // Starting from the top again would find the first of them and compare it with the wrong
        // code.
        const qsizetype at = texts.indexOf(name, from);
        QVERIFY2(at >= 0, qPrintable(name + QStringLiteral(" not on the page")));
        QCOMPARE(texts.value(at + 1), code);
        from = at + 1;
        if (!values)
            continue;
        // The name is at position at and the code at at + 1, so the figures start at at + 2. The
        // index moves on for numeric cells alone: an empty cell leaves no text on the page, and
        // counting it would pair the figures after it with the wrong texts.
        qsizetype next = at + 2;
        for (int c = first; c < r.size(); ++c) {
            const QJsonObject cell = r.at(c).toObject();
            if (cell.isEmpty() || cell.value(QStringLiteral("v")).isNull()
                || cell.value(QStringLiteral("t")).toString() != QLatin1String("n"))
                continue;
            const double v = cell.value(QStringLiteral("v")).toDouble();
            const QStringList sections = cell.value(QStringLiteral("fmt")).toString().split(QLatin1Char(';'));
            // A spreadsheet uses the second section of a format for negative values and the first
            // when there is just one. With "#,##0;(#,##0)" a value of -5 takes "(#,##0)", so the
            // page must have its parentheses too; 5 takes the first section and must have none.
            const QString section = v < 0 && sections.size() > 1 ? sections.at(1) : sections.at(0);
            QString printed = texts.value(next++);
            const bool bracketed = printed.startsWith(QLatin1Char('('));
            QCOMPARE(bracketed, section.startsWith(QLatin1Char('(')));
            printed.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(' '))
                .remove(QChar(0x00A0)).remove(QChar(0x202F)).replace(QLatin1Char(','), QLatin1Char('.'));
            bool number = false;
            const double shown = printed.toDouble(&number);
            QVERIFY2(number, qPrintable(printed));
            // Signs are left out because parentheses replace the minus and were compared above.
            // The page may show a figure rounded to a whole number, so up to half a unit is
            // allowed: 1234.4 printed as 1234 differs by 0.4. The tiny addition keeps an exact
            // half from failing on binary rounding.
            QVERIFY2(std::fabs(std::fabs(shown) - std::fabs(v)) <= 0.5 + 1e-9, qPrintable(name + ": " + printed + " against " + QString::number(v) + " in column " + QString::number(c)));
            ++checked;
        }
    }
    // Collects from the page every text that equals one of the workbook's headings. Since the
    // lists are compared whole, a heading printed twice or in another order fails as well as a
    // missing one.
    for (const QString &t : texts)
        if (sheetHeadings.contains(t))
            pageHeadings << t;
    QCOMPARE(pageHeadings, sheetHeadings);
    // Guards against passing with nothing compared: if no cell were numeric, the loop would skip
    // them all and report no difference.
    QVERIFY(!values || checked > 20);
}

void TestReportTable::valuesWithoutNoise()
{
    // Binary noise of the arithmetic goes; decimals a figure really has stay; a format's
    // decimals decide.
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    TReportTable t = SmallTable();
    // The first column now has no decimals while the second keeps "0.000", so the same test shows
    // noise removed under both formats and 0.125 kept under the second.
    t.Columns[0].Format = QStringLiteral("#,##0");
    t.Rows[1].Values = { 880.0000000000001, 5258.000000000001 };
    // The first value is negative and next to zero. It must come out as plain 0; the CSV check
    // below looks for ";0;", which "-0" would not match.
    t.Rows[2].Values = { -0.0000000000001, 0.125 };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    WriteReportTableXlsx({ t }, file);
    const QJsonArray book = SpreadsheetProbe::Read(file);
    QVERIFY(book.size() == 1);
    const QJsonObject sheet = book.at(0).toObject();
    QCOMPARE(Row(sheet, 6).at(2).toObject().value(QStringLiteral("v")).toVariant(), QVariant(880));
    QCOMPARE(Row(sheet, 6).at(3).toObject().value(QStringLiteral("v")).toVariant(), QVariant(5258));
    QCOMPARE(Row(sheet, 7).at(2).toObject().value(QStringLiteral("v")).toVariant(), QVariant(0));
    QCOMPARE(Row(sheet, 7).at(3).toObject().value(QStringLiteral("v")).toDouble(), 0.125);
    const QString csv = dir.filePath(QStringLiteral("t.csv"));
    // The last argument is the decimal mark, not the field separator: fields are still parted by
    // semicolons, and 0.125 is written as "0,125".
    WriteReportTableCsv(t, csv, QLatin1Char(','));
    QFile in(csv);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    QVERIFY2(text.contains(QStringLiteral(";010;880;5258\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(";2110;0;0,125\r\n")), qPrintable(text));
}

void TestReportTable::wideTableGoesOverPages_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("two columns fit a portrait page") << 2 << true;
    QTest::newRow("six columns fit a landscape page") << 6 << true;
    QTest::newRow("seventeen columns go across pages") << 17 << false;
}

void TestReportTable::wideTableGoesOverPages()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    QFETCH(int, columns);
    QFETCH(bool, fitted);
    // The small table lends its rows and titles. Its columns are replaced, and the values and
    // flags of each row have to be cleared along with them, since both lists must match the
    // columns in length.
    TReportTable t = SmallTable();
    t.Columns.clear();
    for (TReportTableRow &r : t.Rows) {
        r.Values.clear();
        r.Computed.clear();
    }
    for (int c = 1; c <= columns; ++c) {
        t.Columns << TReportTableColumn { c, QStringLiteral("Остаточная стоимость на конец периода"),
            QStringLiteral("%1. Остаточная стоимость на конец периода").arg(c), QStringLiteral("#,##0") };
        for (TReportTableRow &r : t.Rows) {
            // Long figures under a long title keep the columns from becoming narrow, so the number
            // of columns decides whether the table fits.
            r.Values << 123456789.0 * c;
            r.Computed << false;
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.xlsx"));
    WriteReportTableXlsx({ t }, file);
    const QJsonArray book = SpreadsheetProbe::Read(file);
    QVERIFY(book.size() == 1);
    const QJsonObject sheet = book.at(0).toObject();
    // A width of 0 pages means that the spreadsheet may use as many across as it needs; 1 shrinks
    // the table to one page. Seventeen columns on one page would be too small to read.
    QCOMPARE(sheet.value(QStringLiteral("fitWidth")).toVariant().toInt(), fitted ? 1 : 0);
    // Pages across repeat the name and the code.
    QCOMPARE(sheet.value(QStringLiteral("repeatCols")).toString(), fitted ? QString() : QStringLiteral("$A:$B"));
    // Of the three cases two columns stay upright, while six and seventeen turn the page.
    // Orientation is thus separate from fitting: the widest table is landscape and still goes over
    // several pages.
    QCOMPARE(sheet.value(QStringLiteral("landscape")).toBool(), columns > 4);
}

void TestReportTable::unsavedEditsGoIntoTheTable()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(kBalance, kUralmash, kQ4)));
    f.Dm->RepBuffer->First();
    // The change is posted to the work table and not saved to the register, so the value can reach
    // the report from the buffer alone.
    KV_DB(f.Dm->RepBuffer->Edit());
    f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->SetAsFloat(777.5);
    KV_DB(f.Dm->RepBuffer->Post());
    // Moves off the edited row to a known position. Building the table has to walk the whole
    // buffer, and the last check shows that it returns to record 3 and not to the first or last
    // one.
    f.Dm->RepBuffer->SetRecNo(3);
    TReportTable table;
    KV_DB(table = ReportTableOfWorkTable(f.Dm.get(), f.Dm->RepBuffer));
    // The first row of figures, after the side and the first section's headings.
    const auto firstRow = std::find_if(table.Rows.cbegin(), table.Rows.cend(),
        [](const TReportTableRow &r) { return r.RowKind == TReportTableRow::Data; });
    QVERIFY(firstRow != table.Rows.cend());
    // Values count from 0 while the fields count from 1, so COL2 is at index 1.
    QCOMPARE(firstRow->Values.at(1).toDouble(), 777.5);
    // The data window's row stays where it was.
    QCOMPARE(f.Dm->RepBuffer->RecNo(), 3);
}

void TestReportTable::storedEntryTableLeavesNoWorkRows()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kBalance, kUralmash, kQ4);
    KV_DB(f.OpenFigures(entry));
    TReportTable shown;
    KV_DB(shown = ReportTableOfWorkTable(f.Dm.get(), f.Dm->RepBuffer));
    // The console's way, on a connection of its own: the same table.
    TDatabase db;
    // Opens the same database file as the fixture, whose connection stays open, so the two tables
    // come from the same stored figures.
    db.SetParamValue(QStringLiteral("SERVER NAME"), f.Db.Path());
    db.SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(db.Open());
    TReportTable stored;
    KV_DB(stored = ReadReportTable(&db, entry));
    QCOMPARE(stored.HeaderRow(), shown.HeaderRow());
    QCOMPARE(stored.TitleBlock(), shown.TitleBlock());
    // The sizes are compared first because a failed QCOMPARE leaves the test. Otherwise the loop
    // could reach past the end of the shorter list.
    QCOMPARE(stored.Rows.size(), shown.Rows.size());
    for (int i = 0; i < stored.Rows.size(); ++i) {
        QCOMPARE(stored.Rows.at(i).Name, shown.Rows.at(i).Name);
        QCOMPARE(stored.Rows.at(i).Values, shown.Rows.at(i).Values);
        QCOMPARE(stored.Rows.at(i).Computed, shown.Rows.at(i).Computed);
    }
    TQuery left;
    left.SetDatabase(&db);
    // Counts over the second connection, the one that read the entry. Rows left in the work table
    // by that reading would make the count greater than zero.
    left.SetSQLText(QStringLiteral("SELECT COUNT(*) AS N FROM REPBUFFER"));
    KV_DB(left.Open());
    QCOMPARE(left.FieldByName(QStringLiteral("N"))->AsInteger(), 0);
    left.Close();
    // An entry that is not in the register is an error, not an empty table.
    QVERIFY_THROWS_EXCEPTION(std::exception, ReadReportTable(&db, 987654));
}

void TestReportTable::csvLayout_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    // Four fields a line throughout: the chapter has just its name and three empty fields, and row
    // a ends with an empty field for its missing value. Fields with a semicolon or a quotation
    // mark are quoted, with inner marks doubled. Figures have no grouping and no padding:
    // 1234567.5 becomes "1234567,5", and 3.0 is "3" in spite of its "0.000" format.
    QTest::newRow("decimal comma")
        << "," << "Наименование;Код;1. Всего;\"2. Из них; прочие\"\r\nРаздел 1;;;\r\n"
                  "\"Строка \"\"А\"\"; первая\";010;1234567,5;\r\nИтого;2110;-0,25;3\r\n";
    QTest::newRow("decimal point")
        << "." << "Наименование;Код;1. Всего;\"2. Из них; прочие\"\r\nРаздел 1;;;\r\n"
                  "\"Строка \"\"А\"\"; первая\";010;1234567.5;\r\nИтого;2110;-0.25;3\r\n";
}

void TestReportTable::csvLayout()
{
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.csv"));
    WriteReportTableCsv(SmallTable(), file, separator.at(0));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray data = in.readAll();
    // The file starts with the UTF-8 byte order mark, by which spreadsheet programs tell the
    // encoding; without it Cyrillic text may be read in a local code page. The three bytes are cut
    // off before the comparison.
    QVERIFY(data.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(data.mid(3)), expected);
}

void TestReportTable::sheetNamesStayUniqueAndValid()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    TReportTable a = SmallTable();
    // Holds characters a sheet name may not have: the slash and both brackets. Each becomes an
    // underscore, and since b is a copy of a, the same name turns up twice and the second gets "
    // (2)".
    a.TemplateCode = QStringLiteral("Ф-1/2 [кв]");
    TReportTable b = a;
    TReportTable c = a;
    // With no code the sheet takes the template's name, which here is longer than the 31
    // characters a sheet name may have and is cut to exactly that length.
    c.TemplateCode.clear();
    c.Template = QStringLiteral("Очень длинное название отчета, длиннее тридцати одного знака");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("three.xlsx"));
    WriteReportTableXlsx({ a, b, c }, file);
    QString error;
    const QJsonArray book = SpreadsheetProbe::Read(file, &error);
    QVERIFY2(book.size() == 3, qPrintable(error));
    QCOMPARE(book.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Ф-1_2 _кв_"));
    QCOMPARE(book.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Ф-1_2 _кв_ (2)"));
    QCOMPARE(book.at(2).toObject().value(QStringLiteral("name")).toString().size(), 31);
    // A whole number in a format with optional decimals shows no bare decimal point; a row
    // without values of its own keeps its empty cell.
    const QJsonArray total = Row(book.at(0).toObject(), 7);
    // Row b, column by column: 3.0 is whole but keeps its fixed decimals, and -0.25 has a
    // fraction, so its optional decimals stay. The -0.25 is bold as a computed figure.
    QCOMPARE(total.at(3).toObject().value(QStringLiteral("fmt")).toString(), QStringLiteral("0.000"));
    QCOMPARE(total.at(2).toObject().value(QStringLiteral("fmt")).toString(), QStringLiteral("#,##0.##"));
    QVERIFY(total.at(2).toObject().value(QStringLiteral("bold")).toBool());
    const QJsonArray first = Row(book.at(0).toObject(), 6);
    // Name, code and the first figure: the second value is empty, so the row ends after three
    // cells.
    QCOMPARE(first.size(), 3);
}

// Supplies main() and runs the slots of the class. The class is declared in a source file and uses
// Q_OBJECT, so the generated moc code has to be included after it.
QTEST_MAIN(TestReportTable)
#include "tst_reporttable.moc"
