// An entry of a template without fixed rows printed as its row editor prints its grid, on the
// demo's debtors list ДЗ-1 (a name, a taxpayer number and three figure columns, wider than an
// A4 page), written to PDF and read back with the words' positions: every column and every
// value on some page, none beyond the page's margins.

#include "PdfProbe.h"
#include "PrintTestFixture.h"

#include "print/FloatRowPrint.h"
#include "print/PDFFilter.h"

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
};

QTEST_MAIN(TestFloatRowPrint)
#include "tst_floatrowprint.moc"
