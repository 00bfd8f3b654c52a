// An entry of a template without fixed rows printed as its row editor prints its grid, on the
// demo's debtors list ДЗ-1 (a name, a taxpayer number and three figure columns, wider than an
// A4 page), written to PDF and read back with the words' positions: every column and every
// value on some page, none beyond the page's margins. And the PDF files the preview writes (its
// PDF export, and its print on a PDF printer) hold the page the preview paints: its paper, its
// texts where the page puts them, in the fonts the preview paints them with.

#include "PdfProbe.h"
#include "PrintTestFixture.h"

#include "print/FloatRowPrint.h"
#include "print/PDFFilter.h"
#include "print/PrintReport.h"

#include <QFontInfo>
#include <QPrinter>
#include <QProcess>
#include <QSet>

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kUralmash = QStringLiteral("Уралмаш-Сервис");
const QString kQuarter = QStringLiteral("I квартал 2026 года");

QStringList Words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The output of a poppler tool, or empty when it cannot run.
QString ToolOutput(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestFloatRowPrint : public QObject
{
    Q_OBJECT

private slots:
    void everyColumnAndValueOnSomePage()
    {
        TPrintFixture f;
        QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
        const int entry = f.Entry(QStringLiteral("ДЗ-1"), kUralmash, kQuarter);
        QVERIFY(entry > 0);
        QString title;
        QList<TQRPage> pages;
        KV_DB(pages = PrintFloatRowEntry(*f.Dm, entry, &title));
        QVERIFY2(title.contains(QStringLiteral("Расшифровка дебиторской задолженности")) && title.contains(kUralmash),
            qPrintable(title));
        RenderPages(QStringLiteral("ДЗ-1"), pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("debtors.pdf"));
        KV_DB(TQRPDFFilter().exportPages(pages, title, pdf));
        QString error;
        const QList<TPdfWord> words = PdfWords(pdf, &error);
        if (words.isEmpty() && error.contains(QStringLiteral("not installed")))
            QSKIP("pdftotext is not installed");
        QVERIFY2(!words.isEmpty(), qPrintable(error));

        // A4 portrait, 10 mm margins: nothing beyond them.
        for (const TPdfWord &w : words)
            QVERIFY2(w.Left >= MmToPt(10) - 1 && w.Right <= MmToPt(200) + 1,
                qPrintable(QStringLiteral("page %1: %2 at %3-%4 pt").arg(w.Page).arg(w.Text).arg(w.Left).arg(w.Right)));
        auto pagesOf = [&words](const QString &text) {
            QList<int> out;
            for (const TPdfWord &w : words)
                if (w.Text == text && !out.contains(w.Page))
                    out << w.Page;
            return out;
        };
        // Every column's title, whole; the last of them on a further page.
        for (const QString &heading : { QStringLiteral("Дебитор"), QStringLiteral("ИНН"),
                 QStringLiteral("Сумма задолженности"), QStringLiteral("В том числе просроченная"),
                 QStringLiteral("Срок просрочки, дней") })
            for (const QString &word : Words(heading))
                QVERIFY2(!pagesOf(word).isEmpty(), qPrintable(heading));
        const QList<int> lastColumn = pagesOf(QStringLiteral("просрочки,"));
        QCOMPARE(lastColumn.size(), 1);
        QVERIFY(lastColumn.first() > 1);
        QCOMPARE(pagesOf(QStringLiteral("Сумма")), QList<int> { 1 });

        // Every row's name on every page (it names the row there too), its taxpayer number and
        // figures whole on some page, each on the line of its row's name.
        const QList<QVariantList> rows = f.Db.Rows(QStringLiteral(
            "SELECT NAME, ROWCODE, COL1, COL2, COL3 FROM REPFLOATROWDATA WHERE DATAID = ? ORDER BY ROWNUM"), { entry });
        QVERIFY(rows.size() >= 4);
        const QLocale ru(QLocale::Russian);
        int pageCount = 0;
        for (const TPdfWord &w : words)
            pageCount = std::max(pageCount, w.Page);
        for (const QVariantList &r : rows) {
            const QString name = r.at(0).toString();
            const QString last = Words(name).last();
            // The line of the row on each page: the top of the name's last word.
            QHash<int, double> lineOn;
            for (const TPdfWord &w : words)
                if (w.Text == last && !lineOn.contains(w.Page))
                    lineOn.insert(w.Page, w.Top);
            QCOMPARE(lineOn.size(), pageCount);
            QStringList values { r.at(1).toString() };
            for (int c = 2; c <= 3; ++c)
                values << ru.toString(r.at(c).toDouble(), 'f', 2);
            values << QString::number(r.at(4).toInt());
            for (const QString &value : std::as_const(values)) {
                const QStringList parts = Words(QString(value).replace(QChar(0xA0), QLatin1Char(' ')));
                bool found = false;
                for (const TPdfWord &w : words)
                    if (w.Text == parts.last() && lineOn.contains(w.Page) && qAbs(w.Top - lineOn.value(w.Page)) < 2)
                        found = true;
                QVERIFY2(found, qPrintable(name + QStringLiteral(": ") + value));
            }
        }
    }

    void pdfHoldsThePreviewsPage_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("throughPrinter"); // the print on a PDF printer, or the export
        for (const bool printer : { false, true }) {
            const char *way = printer ? "printed to PDF" : "PDF export";
            QTest::newRow(qPrintable(QStringLiteral("floating-rows list, %1").arg(QLatin1String(way)))) << "ДЗ-1" << printer;
            QTest::newRow(qPrintable(QStringLiteral("balance sheet, %1").arg(QLatin1String(way)))) << "0710001" << printer;
        }
    }

    void pdfHoldsThePreviewsPage()
    {
        QFETCH(QString, what);
        QFETCH(bool, throughPrinter);
        if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
            QSKIP("poppler-utils are not installed");
        TPrintFixture f;
        QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
        QList<TQRPage> pages;
        QString title;
        TReportSheets sheets;
        if (what == QStringLiteral("ДЗ-1")) {
            KV_DB(pages = PrintFloatRowEntry(*f.Dm, f.Entry(what, kUralmash, kQuarter), &title));
        } else {
            KV_DB(f.OpenFigures(f.Entry(what, kUralmash, QStringLiteral("IV квартал 2025 года"))));
            KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
            KV_DB(pages = sheets.Main->generate()->pages());
            title = sheets.Main->ReportTitle;
        }
        QVERIFY(!pages.isEmpty());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        if (throughPrinter) {
            // The preview's print without a printer: a PDF printer, whose page the print sets.
            TQRPrinter report;
            report.setTitle(title);
            report.setPages(pages);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                QMarginsF(15, 20, 15, 20), QPageLayout::Millimeter));
            KV_DB(report.print(&printer, 1, 1));
            // The printer stays on the paper's whole page, so a printer's smallest margins
            // move nothing.
            QVERIFY(printer.fullPage());
            QCOMPARE(printer.pageLayout().mode(), QPageLayout::FullPageMode);
        } else {
            KV_DB(TQRPDFFilter().exportPages(pages.mid(0, 1), title, pdf));
        }
        const TQRPage page = pages.first();

        // The paper.
        const QString info = ToolOutput(QStringLiteral("pdfinfo"), { pdf });
        const QRegularExpressionMatch size
            = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        QVERIFY(qAbs(size.captured(1).toDouble() - MmToPt(page.sizeMm().width())) < 1);
        QVERIFY(qAbs(size.captured(2).toDouble() - MmToPt(page.sizeMm().height())) < 1);

        // Every left-aligned one-word text where the page puts it, to a fraction of a point.
        const QList<TPdfWord> words = PdfWords(pdf);
        int compared = 0;
        for (const TQRDrawCommand &c : page.commands()) {
            if (c.kind != TQRDrawCommand::Text || c.text.contains(QLatin1Char(' ')) || c.text.isEmpty() || c.angle != 0
                || (c.alignment & Qt::AlignHorizontal_Mask) != Qt::AlignLeft || c.wordWrap)
                continue;
            bool found = false;
            for (const TPdfWord &w : words)
                found = found || (w.Page == 1 && w.Text == c.text && qAbs(w.Left - MmToPt(c.rect.left())) < 0.6);
            QVERIFY2(found, qPrintable(QStringLiteral("%1 at %2 mm").arg(c.text).arg(c.rect.left())));
            ++compared;
        }
        QVERIFY(compared >= 3);

        // The fonts the preview paints the page's texts with, and no other.
        QSet<QString> painted;
        for (const TQRDrawCommand &c : page.commands())
            if (c.kind == TQRDrawCommand::Text && !c.text.trimmed().isEmpty())
                painted << QFontInfo(TQRPage::layoutFont(c.fontFamily, c.pointSize, c.bold, c.italic, false, false))
                               .family().remove(QLatin1Char(' '));
        QSet<QString> embedded;
        const QStringList lines = ToolOutput(QStringLiteral("pdffonts"), { pdf }).split(QLatin1Char('\n'));
        for (const QString &line : lines.mid(2))
            if (!line.trimmed().isEmpty())
                embedded << line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1).section(QLatin1Char('-'), 0, 0);
        QCOMPARE(embedded, painted);
    }
};

QTEST_MAIN(TestFloatRowPrint)
#include "tst_floatrowprint.moc"
