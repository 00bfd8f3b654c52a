/*
 * Builds a sample report in memory, turns it into pages once and checks what the export filters,
 * the PDF printer, the page file and the painter make of those pages. initTestCase generates the
 * shared pages in m_pages, and most of the tests then write them to a file in m_dir and read the
 * result back, where possible with a program that has no part in writing it. The expected strings
 * and numbers come from the rows and labels set up in SampleReport, so a change there must be
 * carried into the assertions. Order matters too: the page file saved by the round trip test is
 * the raw material for the bad input tests. The last test lays out a report of its own and
 * inspects its drawing commands.
 */
#include "print/CSVFilter.h"
#include "print/ExcelFilter.h"
#include "print/ExportFilter.h"
#include "print/HTMLFilter.h"
#include "print/MemoryDataSource.h"
#include "print/PDFFilter.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRExpr.h"
#include "print/QRLabel.h"
#include "print/QRPageFile.h"
#include "print/QRSysData.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"
#include "print/RTFFilter.h"
#include "print/ReportError.h"
#include "print/SVGFilter.h"
#include "print/TextFilter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A two-page report: a Cyrillic title, 70 rows of names and amounts, a total.
struct SampleReport
{
    TQuickRep rep;
    TMemoryDataSource data{{QStringLiteral("NAME"), QStringLiteral("ROWNUM"), QStringLiteral("COL1"), QStringLiteral("COL2")}};

    SampleReport()
    {
        // Row i holds i * 10 padded to three digits, i * 1000.5 and -2 * i. Row 2 is thus 020,
        // 2001 and -4, and row 3 is 030, 3001.5 and a null amount, which lets the tests follow an
        // empty cell. At 6 mm a row, 70 rows need 420 mm and so run on to a second page.
        for (int i = 1; i <= 70; ++i)
            data.appendRecord({QStringLiteral("Строка отчета %1").arg(i), QStringLiteral("%1").arg(i * 10, 3, 10, QLatin1Char('0')),
                               i * 1000.5, i == 3 ? QVariant() : QVariant(-i * 2.0)});
        // Decimals are optional in this mask: the CSV test expects 2001 without a fraction and
        // 3001.5 with one digit after the comma.
        data.setDisplayFormat(QStringLiteral("COL1"), QStringLiteral("#,##0.##"));
        data.setDisplayFormat(QStringLiteral("COL2"), QStringLiteral("#,##0.##"));
        rep.setDataSource(&data);
        // This is the title that pageFileRoundTrip expects back from the saved file; the label
        // below repeats the same text on the page itself.
        rep.ReportTitle = QStringLiteral("Бухгалтерский баланс");
        // The 20 mm margin keeps the strip that renderSamplePng requires to be blank, the leftmost
        // 15 mm, free of ink.
        rep.Page.LeftMargin = 20;
        TQRBand *title = rep.addBand(rbTitle);
        title->Height = 16;
        auto *name = new TQRLabel(title, QStringLiteral("Бухгалтерский баланс"));
        QFont big(QStringLiteral("Arial"));
        big.setPointSizeF(14);
        big.setBold(true);
        name->setFont(big);
        name->Alignment = Qt::AlignHCenter;
        name->AlignToBand = true;
        // The label starts 2 mm down its band and is 8 mm high; renderSamplePng looks for its ink
        // 12 to 20 mm from the top of the page.
        name->setGeometry(0, 2, 180, 8);
        TQRBand *header = rep.addBand(rbColumnHeader);
        header->Height = 7;
        const QStringList titles{QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("На начало"), QStringLiteral("На конец")};
        // Left edges and widths are in millimetres and must add up, as in 80 + 20 = 100 and 100 +
        // 40 = 140. The header and the detail band share both arrays, so titles and values stay in
        // the same columns.
        const double lefts[] = {0, 80, 100, 140};
        const double widths[] = {80, 20, 40, 40};
        for (int i = 0; i < 4; ++i) {
            auto *l = new TQRLabel(header, titles.at(i));
            l->setGeometry(lefts[i], 0, widths[i], 7);
            l->Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
            l->Frame.setAll(true);
        }
        TQRBand *detail = rep.addBand(rbDetail);
        detail->Height = 6;
        const QStringList fields{QStringLiteral("NAME"), QStringLiteral("ROWNUM"), QStringLiteral("COL1"), QStringLiteral("COL2")};
        for (int i = 0; i < 4; ++i) {
            auto *t = new TQRDBText(detail, fields.at(i));
            // Each value sits 1 mm inside its column on both sides: the code column from 80 to 100
            // holds text from 81 to 99.
            t->setGeometry(lefts[i] + 1, 0.5, widths[i] - 2, 5);
            t->Alignment = i == 0 ? Qt::AlignLeft : (i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
            QFont serif(QStringLiteral("Times New Roman"));
            serif.setPointSizeF(10);
            t->setFont(serif);
        }
        // The caption added to this band contains a comma and double quotes, the two characters
        // that make a CSV writer quote a field and double the quotes inside it.
        TQRBand *summary = rep.addBand(rbSummary);
        summary->Height = 8;
        (new TQRLabel(summary, QStringLiteral("Итого, \"руб.\"")))->setGeometry(1, 1, 60, 5);
        auto *total = new TQRExpr(summary, QStringLiteral("SUM(COL1)"));
        total->Mask = QStringLiteral("#,##0.00");
        total->Alignment = Qt::AlignRight;
        // The right edge, 100 + 39 = 139, equals that of the COL1 values above, 101 + 38, so the
        // total lines up with the amounts it sums.
        total->setGeometry(100, 1, 39, 5);
        // The page number in the footer gives each page a text of its own, by which the tests
        // recognise page 2.
        TQRBand *footer = rep.addBand(rbPageFooter);
        footer->Height = 6;
        (new TQRExpr(footer, QStringLiteral("'Страница ' + PAGENUMBER")))->setGeometry(150, 1, 30, 5);
    }
};

// Searches the PATH for the program. Tests that depend on an external reader skip when it is
// absent instead of failing.
bool haveTool(const QString &tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Runs a reader over the file; its standard output, or fails the test on a non-zero exit.
QString runReader(const QString &program, const QStringList &args, bool *ok)
{
    // The output is returned whatever happened, so a caller has to check *ok before relying on the
    // text.
    QProcess p;
    // A program that does not start, runs longer than 60 seconds, crashes or exits with a non-zero
    // code leaves *ok false.
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Keeps a stack of open tags, leaving out those that have no end tag, and prints the non-blank
// text. An end tag must match the top of the stack: <b><i></b> stops with "unbalanced b".
// SystemExit with a string prints it to standard error and exits with code 1, which runReader
// reports as a failure.
const char *kHtmlScript =
    "import sys, html.parser\n"
    "class P(html.parser.HTMLParser):\n"
    "    def __init__(s):\n"
    "        super().__init__(); s.out=[]; s.stack=[]\n"
    "    def handle_starttag(s, t, a):\n"
    "        if t not in ('meta', 'br', 'link', 'img', 'hr'): s.stack.append(t)\n"
    "    def handle_endtag(s, t):\n"
    "        if not s.stack or s.stack[-1] != t: raise SystemExit('unbalanced ' + t)\n"
    "        s.stack.pop()\n"
    "    def handle_data(s, d): s.out.append(d)\n"
    "p=P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()\n"
    "if p.stack: raise SystemExit('unclosed')\n"
    "print('\\n'.join(x for x in p.out if x.strip()))\n";

// Prints the number of rows, then each row with its fields joined by tabs, so a comma inside a
// quoted field can't be taken for a separator. Opening with newline='' leaves line endings to the
// csv module, as it requires.
const char *kCsvScript =
    "import sys, csv\n"
    "rows=list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))\n"
    "print(len(rows))\n"
    "for r in rows: print('\\t'.join(r))\n";

// Parsing raises an exception on malformed XML, which ends Python with a non-zero code. The text
// is printed in document order, one trimmed piece per line.
const char *kSvgScript =
    "import sys, xml.etree.ElementTree as ET\n"
    "root=ET.parse(sys.argv[1]).getroot()\n"
    "print('\\n'.join(t.strip() for t in root.itertext() if t.strip()))\n";

} // namespace

// Qt Test calls the private slots in the order of declaration, and a slot ending in _data fills
// the table for the test of the same name. If initTestCase fails, the tests after it are not run,
// so they may use m_pages without checking it.
class TestQRExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exportIsReadBack_data();
    void exportIsReadBack();
    void tableFiltersRefuseReportsWithoutTable();
    void csvQuotesAndFields();
    void spreadsheetStoresNumbers();
    void printingToPdfPrinter();
    void pageFileRoundTrip();
    void pageFileRejectsBadInput_data();
    void pageFileRejectsBadInput();
    void unwritableTargetFails();
    void renderSamplePng();
    void renderColumnSheetPng();

private:
    // The directory and the files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    SampleReport *m_sample = nullptr;
    // Comes from the report inside m_sample, which is kept for the whole run. The tests share
    // these pages and do not generate them again.
    TQRPrinter *m_pages = nullptr;
};

void TestQRExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = new SampleReport;
    m_pages = m_sample->rep.generate();
    // The page count is fixed here because later checks build on it, such as the numbers of form
    // feeds in the text and PDF output.
    QCOMPARE(m_pages->pageCount(), 2);
}

void TestQRExport::exportIsReadBack_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("extension");
    const auto filters = TQRExportFilter::standardFilters();
    // A row stores the filter's index, and the test looks it up in a second call of
    // standardFilters(), so both calls must list the filters in the same order. Filters that don't
    // export pages are left to tableFiltersRefuseReportsWithoutTable.
    for (int i = 0; i < int(filters.size()); ++i)
        if (filters.at(size_t(i))->exportsPages())
            QTest::newRow(qPrintable(filters.at(size_t(i))->extension())) << i << filters.at(size_t(i))->extension();
}

void TestQRExport::tableFiltersRefuseReportsWithoutTable()
{
    // A report of other records than a template's rows (an error list, a grid) has no table.
    const auto filters = TQRExportFilter::standardFilters();
    // Counting the filters met keeps the test from passing when the loop finds none to try.
    int tables = 0;
    for (const auto &filter : filters) {
        if (filter->exportsPages())
            continue;
        ++tables;
        const QString file = m_dir.filePath(QStringLiteral("table.") + filter->extension().toLower());
        QVERIFY_THROWS_EXCEPTION(EReportError, filter->exportReport(*m_pages, file));
        // A refusal must not leave an empty or partial file behind.
        QVERIFY(!QFile::exists(file));
    }
    QCOMPARE(tables, 2);
}

void TestQRExport::exportIsReadBack()
{
    QFETCH(int, filter);
    QFETCH(QString, extension);
    const auto filters = TQRExportFilter::standardFilters();
    const QString file = m_dir.filePath(QStringLiteral("report.") + extension.toLower());
    filters.at(size_t(filter))->exportReport(*m_pages, file);
    QVERIFY(QFile::exists(file));
    QString text;
    // Stays false if no branch below knows the extension, so a new page filter fails this test
    // until a reader is added for it.
    bool ok = false;
    if (extension == QLatin1String("TXT")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(f.readAll());
        // The form feed stands between pages in the text export, so two pages have one.
        QCOMPARE(text.count(QLatin1Char('\f')), 1);
        ok = true;
    } else if (extension == QLatin1String("CSV")) {
        if (!haveTool(QStringLiteral("python3")))
            QSKIP("python3 is not installed");
        text = runReader(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kCsvScript), file}, &ok);
    } else if (extension == QLatin1String("SVG")) {
        // Qt's own renderer must accept the file first; the script then needs the strings to be
        // present as XML text and not as drawn outlines.
        QSvgRenderer renderer(file);
        QVERIFY(renderer.isValid());
        if (!haveTool(QStringLiteral("python3")))
            QSKIP("python3 is not installed");
        text = runReader(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kSvgScript), file}, &ok);
    } else if (extension == QLatin1String("HTML")) {
        if (!haveTool(QStringLiteral("python3")))
            QSKIP("python3 is not installed");
        text = runReader(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kHtmlScript), file}, &ok);
    } else if (extension == QLatin1String("XLSX")) {
        if (!haveTool(QStringLiteral("xlsx2csv")))
            QSKIP("xlsx2csv is not installed");
        text = runReader(QStringLiteral("xlsx2csv"), {file}, &ok);
    } else if (extension == QLatin1String("RTF")) {
        if (!haveTool(QStringLiteral("unrtf")))
            QSKIP("unrtf is not installed");
        text = runReader(QStringLiteral("unrtf"), {QStringLiteral("--html"), file}, &ok);
        // unrtf writes characters outside Latin-1 as numeric references.
        QString decoded;
        // Turns decimal references back into characters. For "&#1057;" the digits between "&#" and
        // ";" give 1057, which is the Cyrillic capital Es; i then moves to the semicolon and the
        // loop's own step passes it. A reference without a semicolon or with other than decimal
        // digits is copied as it stands.
        for (int i = 0; i < text.size(); ++i) {
            if (text.mid(i, 2) == QLatin1String("&#")) {
                const int end = int(text.indexOf(QLatin1Char(';'), i));
                bool numOk = false;
                const uint code = text.mid(i + 2, end - i - 2).toUInt(&numOk);
                if (end > i && numOk) {
                    decoded += QChar(char16_t(code));
                    i = end;
                    continue;
                }
            }
            decoded += text.at(i);
        }
        // Its paragraph marks (alignment, fonts) come as tags in the middle of the text.
        text = decoded.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    } else if (extension == QLatin1String("PDF")) {
        if (!haveTool(QStringLiteral("pdftotext")))
            QSKIP("pdftotext is not installed");
        // The lone dash sends the text to standard output, where runReader collects it.
        text = runReader(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, &ok);
        // pdftotext ends each page with a form feed, the last one included, so two pages give two
        // where the text filter gives one.
        QCOMPARE(text.count(QLatin1Char('\f')), 2);
    }
    QVERIFY2(ok, "the reader refused the file");
    // The strings come from the title, the column header, the first and last rows and the second
    // page's footer, so an export that drops a band or stops after page 1 is caught.
    for (const QString &want : {QStringLiteral("Бухгалтерский баланс"), QStringLiteral("Наименование"),
                                QStringLiteral("Строка отчета 1"), QStringLiteral("Строка отчета 70"),
                                QStringLiteral("Страница 2")})
        QVERIFY2(text.contains(want), qPrintable(extension + QStringLiteral(": ") + want + QStringLiteral(" missing in\n") + text.left(3000)));
}

void TestQRExport::csvQuotesAndFields()
{
    if (!haveTool(QStringLiteral("python3")))
        QSKIP("python3 is not installed");
    const QString file = m_dir.filePath(QStringLiteral("fields.csv"));
    // The filter is used directly here, since this test is about the exact fields and not only the
    // presence of texts.
    TQRCSVFilter().exportReport(*m_pages, file);
    bool ok = false;
    const QString out = runReader(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kCsvScript), file}, &ok);
    QVERIFY(ok);
    const QStringList lines = out.split(QLatin1Char('\n'));
    // A row's texts are its fields in order; the grouped amount with its decimal comma and
    // the quoted summary caption come back whole.
    QVERIFY2(lines.contains(QString(QStringLiteral("Строка отчета 2\t020\t2 001\t-4"))), qPrintable(out.left(800)));
    // The whole line must match, so the null COL2 of row 3 adds no fourth field and no trailing
    // tab.
    QVERIFY(lines.contains(QStringLiteral("Строка отчета 3\t030\t3 001,5")));
    // The tab after the caption shows that the total follows as a separate field, and the quotes
    // are back to single ones after parsing.
    QVERIFY(out.contains(QStringLiteral("Итого, \"руб.\"\t")));
}

void TestQRExport::spreadsheetStoresNumbers()
{
    if (!haveTool(QStringLiteral("xlsx2csv")))
        QSKIP("xlsx2csv is not installed");
    const QString file = m_dir.filePath(QStringLiteral("numbers.xlsx"));
    // The pages are the same as in the CSV test, but amounts are expected as plain values: 3001.5
    // here against the grouped text with a decimal comma there.
    TQRExcelFilter().exportReport(*m_pages, file);
    bool ok = false;
    const QString out = runReader(QStringLiteral("xlsx2csv"), {file}, &ok);
    QVERIFY(ok);
    // Amounts arrive as numbers, names as text in their own column, codes with leading
    // zeros as the text they are; an empty cell stays empty.
    QVERIFY2(out.contains(QStringLiteral("Строка отчета 3,030,3001.5,,")), qPrintable(out.left(1500)));
    QVERIFY(out.contains(QStringLiteral("Строка отчета 2,020,2001,-4,")));
    // Row 70 gives 70 * 1000.5 = 70035 and -2 * 70 = -140.
    QVERIFY(out.contains(QStringLiteral("Строка отчета 70,700,70035,-140,")));
}

void TestQRExport::printingToPdfPrinter()
{
    if (!haveTool(QStringLiteral("pdftotext")))
        QSKIP("pdftotext is not installed");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(file);
    // Prints page 2 alone. The checks below rest on that: its footer is there, the title that
    // belongs to page 1 is not, and pdftotext ends the single page with one form feed.
    m_pages->print(&printer, 2, 2);
    bool ok = false;
    const QString text = runReader(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &ok);
    QVERIFY(ok);
    QVERIFY(text.contains(QStringLiteral("Страница 2")));
    QVERIFY(!text.contains(QStringLiteral("Бухгалтерский баланс")));
    QCOMPARE(text.count(QLatin1Char('\f')), 1);
}

void TestQRExport::pageFileRoundTrip()
{
    const QString file = m_dir.filePath(QStringLiteral("saved.qrp"));
    // The file is left in place on purpose: pageFileRejectsBadInput_data cuts it in half for its
    // truncated row.
    m_pages->saveToFile(file);
    TQRPrinter loaded;
    loaded.loadFromFile(file);
    // Compared before the loop, which runs over the loaded pages only and would not notice a
    // missing one. Pages are numbered from 1.
    QCOMPARE(loaded.pageCount(), m_pages->pageCount());
    for (int n = 1; n <= loaded.pageCount(); ++n)
        QVERIFY2(loaded.page(n) == m_pages->page(n), qPrintable(QStringLiteral("page %1 differs").arg(n)));
    QCOMPARE(loaded.state(), TQRPrinter::Ready);
    QString title;
    TQRPageFile::load(file, &title);
    QCOMPARE(title, QStringLiteral("Бухгалтерский баланс"));
}

// Each row pairs the bytes of a file with a piece of the error message expected for it, so the
// test tells the reasons for refusal apart. pageFileRoundTrip has to run first, because the last
// row is made from the file it saves.
void TestQRExport::pageFileRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a page file") << QByteArray("hello, world") << QStringLiteral("не является");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("не является");
    QByteArray future;
    {
        QDataStream s(&future, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        // The right magic number gets the content past the first check, so it is version 99 that
        // must be refused, with a message of its own.
        s << TQRPageFile::kMagic << quint32(99);
    }
    QTest::newRow("newer version") << future << QStringLiteral("версии");
    QFile good(m_dir.filePath(QStringLiteral("saved.qrp")));
    good.open(QIODevice::ReadOnly);
    const QByteArray whole = good.readAll();
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << QStringLiteral("поврежден");
}

void TestQRExport::pageFileRejectsBadInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString file = m_dir.filePath(QStringLiteral("bad.qrp"));
    {
        // The inner block closes the file, and so flushes it, before the printer opens it for
        // reading.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    TQRPrinter target;
    // One page is put in beforehand to see that a failed load leaves the printer's contents alone;
    // the page count is checked again at the end.
    target.appendPage(TQRPage(QSizeF(210, 297)));
    bool thrown = false;
    // The exception is caught by hand because its message has to be examined as well as its type.
    try {
        target.loadFromFile(file);
    } catch (const EReportError &e) {
        thrown = true;
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QVERIFY(thrown);
    QCOMPARE(target.pageCount(), 1);  // nothing lost
}

void TestQRExport::unwritableTargetFails()
{
    // The parent folders are never created, so the file can't be opened for writing. One name
    // serves for all filters, and each has to report the failure as EReportError.
    const QString file = m_dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
    for (const auto &f : TQRExportFilter::standardFilters()) {
        bool thrown = false;
        try {
            f->exportReport(*m_pages, file);
        } catch (const EReportError &) {
            thrown = true;
        }
        QVERIFY2(thrown, qPrintable(f->extension()));
    }
}

void TestQRExport::renderSamplePng()
{
    // KV_PRINT_SAMPLE names a PNG to look at; without it the page is still painted and checked.
    const double pxPerMm = 150 / 25.4;
    const TQRPage page = m_pages->page(1);
    // At 150 dots per inch a millimetre is about 5.9 pixels, so a page of 210 by 297 mm becomes
    // 1240 by 1753 pixels.
    QImage img(int(page.sizeMm().width() * pxPerMm), int(page.sizeMm().height() * pxPerMm), QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the fill the ink counts below would mean nothing.
    img.fill(Qt::white);
    QPainter p(&img);
    page.paint(&p, pxPerMm);
    p.end();
    // Ink under the title's place (centre, 12..20 mm from the top), none in the side margin.
    int inkTitle = 0, inkMargin = 0;
    // The area covers 48 pixel rows, 70 to 117, and 295 columns, 472 to 766. Pixels darker than
    // mid-grey count as ink here, while the margin count below uses a limit of 250 to catch even
    // faint marks.
    for (int y = int(12 * pxPerMm); y < int(20 * pxPerMm); ++y)
        for (int x = int(80 * pxPerMm); x < int(130 * pxPerMm); ++x)
            inkTitle += qGray(img.pixel(x, y)) < 128;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < int(15 * pxPerMm); ++x)
            inkMargin += qGray(img.pixel(x, y)) < 250;
    QVERIFY(inkTitle > 100);
    QCOMPARE(inkMargin, 0);
    const QByteArray target = qgetenv("KV_PRINT_SAMPLE");
    if (!target.isEmpty())
        QVERIFY(img.save(QString::fromLocal8Bit(target)));
}

void TestQRExport::renderColumnSheetPng()
{
    // A sheet laid out like the two-column form: rotated mark, framed titles, multi-line row
    // names whose column rules run through, signatures. KV_PRINT_SHEET_SAMPLE names a PNG.
    TQuickRep rep;
    TMemoryDataSource data({QStringLiteral("NAME"), QStringLiteral("ROWNUM"), QStringLiteral("COL1"), QStringLiteral("COL2")});
    data.appendRecord({QStringLiteral("Нематериальные активы"), QStringLiteral("110"), 1500.0, 1750.25});
    // This name is too long for its column on one line, which makes the row grow; the two short
    // names keep their rows at normal height.
    data.appendRecord({QStringLiteral("Основные средства, включая здания, сооружения, машины и оборудование, транспортные средства"), QStringLiteral("120"), 2000000.0, 2100000.0});
    data.appendRecord({QStringLiteral("Итого по разделу I"), QStringLiteral("190"), 2001500.0, 2101750.25});
    data.setDisplayFormat(QStringLiteral("COL1"), QStringLiteral("#,##0.##"));
    data.setDisplayFormat(QStringLiteral("COL2"), QStringLiteral("#,##0.##"));
    rep.setDataSource(&data);
    rep.Page.LeftMargin = 20;
    TQRBand *title = rep.addBand(rbTitle, QStringLiteral("TitleBand"));
    title->Height = 22;
    auto *mark = new TQRLabel(title, QStringLiteral("Сводный"));
    mark->setGeometry(0, 0, 20, 12);
    mark->Angle = 45;
    QFont f8(QStringLiteral("Arial"));
    f8.setPointSizeF(8);
    mark->setFont(f8);
    auto *name = new TQRLabel(title, QStringLiteral("Бухгалтерский баланс"));
    QFont f14(QStringLiteral("Arial"));
    f14.setPointSizeF(14);
    f14.setBold(true);
    name->setFont(f14);
    name->AlignToBand = true;
    name->Alignment = Qt::AlignHCenter;
    name->setGeometry(0, 8, 180, 8);
    TQRBand *child = rep.addChildBand(title, QStringLiteral("ColumnTitlesBand"));
    child->Height = 12;
    // No bottom edge is drawn here: the band of column numbers that follows has a full frame and
    // supplies the line between them.
    child->Frame.DrawTop = child->Frame.DrawLeft = child->Frame.DrawRight = true;
    const QStringList titles{QStringLiteral("Актив"), QStringLiteral("Код"), QStringLiteral("На начало отчетного года"), QStringLiteral("На конец отчетного периода")};
    // Each left edge is the previous one plus its width: 89.2 + 12.4 = 101.6, then 101.6 + 36.8 =
    // 138.4. Titles, numbers, values and column rules all take their positions from these arrays.
    const double lefts[] = {0, 89.2, 101.6, 138.4};
    const double widths[] = {89.2, 12.4, 36.8, 36.8};
    QFont serif(QStringLiteral("Times New Roman"));
    serif.setPointSizeF(10);
    for (int i = 0; i < 4; ++i) {
        auto *l = new TQRLabel(child, titles.at(i));
        l->setGeometry(lefts[i], 0.5, widths[i], 11);
        l->Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        l->WordWrap = true;
        l->setFont(serif);
        // Only the lines between columns belong to the labels; the outer left edge comes from the
        // band's frame.
        l->Frame.DrawLeft = i > 0;
    }
    TQRBand *numbers = rep.addBand(rbColumnHeader, QStringLiteral("ColumnHeaderBand"));
    numbers->Height = 5;
    numbers->Frame.setAll(true);
    TQRBand *detail = rep.addBand(rbDetail, QStringLiteral("DetailBand"));
    detail->Height = 5;
    // The top edge is left out because the frame of the band above already closes with a line
    // there.
    detail->Frame.DrawLeft = detail->Frame.DrawRight = detail->Frame.DrawBottom = true;
    const QStringList fields{QStringLiteral("NAME"), QStringLiteral("ROWNUM"), QStringLiteral("COL1"), QStringLiteral("COL2")};
    for (int i = 0; i < 4; ++i) {
        auto *n = new TQRLabel(numbers, QString::number(i + 1));
        n->setGeometry(lefts[i], 0.3, widths[i], 4.5);
        n->Alignment = Qt::AlignHCenter;
        n->Frame.DrawLeft = i > 0;
        auto *t = new TQRDBText(detail, fields.at(i));
        // The 0.3 mm offset from the band's top is subtracted again in the rule check below; the
        // two must change together.
        t->setGeometry(lefts[i] + 1, 0.3, widths[i] - 2, 4.5);
        t->setFont(serif);
        t->Alignment = i == 0 ? Qt::AlignLeft : (i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        // Only the name may grow in height, and the band grows with it.
        t->AutoStretch = i == 0;
    }
    // An empty label 0.1 mm wide with just its left frame serves as a column rule. Its own height
    // is 5 mm, so in a taller row the line would stop short if FrameToBandBottom did not extend
    // it.
    for (int i = 1; i < 4; ++i) {
        auto *rule = new TQRLabel(detail, QString());
        rule->setGeometry(lefts[i], 0, 0.1, 5);
        rule->Frame.DrawLeft = true;
        rule->FrameToBandBottom = true;
    }
    TQRBand *summary = rep.addBand(rbSummary, QStringLiteral("SummaryBand"));
    summary->Height = 20;
    (new TQRLabel(summary, QStringLiteral("Руководитель")))->setGeometry(10, 8, 40, 5);
    (new TQRLabel(summary, QStringLiteral("Иванов И. И.")))->setGeometry(60, 8, 40, 5);
    TQRBand *footer = rep.addBand(rbPageFooter, QStringLiteral("PageFooterBand"));
    footer->Height = 6;
    footer->setFont(f8);
    auto *date = new TQRSysData(footer, TQRSysData::qrsDateTime);
    date->Alignment = Qt::AlignRight;
    date->setGeometry(100, 1, 80, 4);

    const TQRPage page = rep.generate()->page(1);
    // The second row grew to two lines: the rules of its columns reach its bottom.
    const QString longName = data.fieldValue(QStringLiteral("NAME")).toString();
    Q_UNUSED(longName);
    // The row codes 120 and 190 mark two neighbouring rows, so the distance between their tops is
    // the height of the first. That is 5 mm for a single line, and more than 8 mm shows that the
    // row has grown.
    double top120 = 0, top190 = 0;
    for (const TQRDrawCommand &c : page.commands()) {
        if (c.kind == TQRDrawCommand::Text && c.text == QLatin1String("120")) top120 = c.rect.top();
        if (c.kind == TQRDrawCommand::Text && c.text == QLatin1String("190")) top190 = c.rect.top();
    }
    QVERIFY(top190 - top120 > 8);
    // Counts vertical lines that run from the top of row 120 to the top of row 190, which is also
    // the bottom of row 120. Taking 0.3 off the text positions gives the band edges, and the 0.01
    // tolerance absorbs rounding.
    int longRules = 0;
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Line && std::abs(c.rect.top() - (top120 - 0.3)) < 0.01
            && std::abs(c.rect.bottom() - (top190 - 0.3)) < 0.01 && c.rect.left() == c.rect.right())
            ++longRules;
    QCOMPARE(longRules, 3 + 2);  // three column rules and the band's two sides
    const double pxPerMm = 150 / 25.4;
    QImage img(int(210 * pxPerMm), int(297 * pxPerMm), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    page.paint(&p, pxPerMm);
    p.end();
    const QByteArray target = qgetenv("KV_PRINT_SHEET_SAMPLE");
    if (!target.isEmpty())
        QVERIFY(img.save(QString::fromLocal8Bit(target)));
}

// QTEST_MAIN creates the application object that fonts and painting need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestQRExport)
#include "tst_qrexport.moc"
