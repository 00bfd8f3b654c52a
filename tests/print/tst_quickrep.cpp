/*
 * Generates small reports in memory and checks the commands recorded on their pages: where bands
 * land in millimetres, when pages and columns break, which bands repeat, and what expressions,
 * masks and system fields print. Most tests take the layout of Fixture, change a property or add a
 * band, call generate() and look texts up with textsOf() or textOf(). The changes have to come
 * before generate(), since the printer it returns is read as a finished result. The expected
 * positions are sums of margins, band heights and label offsets, so changing a measure in Fixture
 * moves them in many tests at once.
 */
#include "print/MemoryDataSource.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRExpr.h"
#include "print/QRLabel.h"
#include "print/QRPrinter.h"
#include "print/QRSysData.h"
#include "print/QuickRep.h"
#include "print/ReportError.h"

#include <QFontDatabase>
#include <QTest>

namespace {

// The text commands of a page with the given text.
QList<TQRDrawCommand> textsOf(const TQRPage &page, const QString &text)
{
    // The match is on the whole string, so a search for "Row 2" does not pick up "Row 25". The
    // hits keep the order in which the page recorded them.
    QList<TQRDrawCommand> out;
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Text && c.text == text)
            out.append(c);
    return out;
}

TQRDrawCommand textOf(const TQRPage &page, const QString &text)
{
    // first() on an empty list is not allowed, so a missing text yields a default-constructed
    // command instead. A position check then fails on that command's rectangle rather than
    // stopping the whole run.
    const auto all = textsOf(page, text);
    return all.isEmpty() ? TQRDrawCommand() : all.first();
}

bool near(double a, double b) { return std::abs(a - b) < 0.01; }

// Records "Row 1".."Row n" with values n*10 and n.
std::unique_ptr<TMemoryDataSource> rows(int n)
{
    // Values are matched to these fields by position, so the order here and in appendRecord() must
    // agree. Row 3 holds 30 in SUM1 and 3 in SUM2, and the SUM1 total of n rows is 5 * n * (n +
    // 1).
    auto d = std::make_unique<TMemoryDataSource>(QStringList{QStringLiteral("NAME"), QStringLiteral("SUM1"), QStringLiteral("SUM2")});
    for (int i = 1; i <= n; ++i)
        d->appendRecord({QStringLiteral("Row %1").arg(i), i * 10.0, double(i)});
    return d;
}

// The common layout, with band heights of 8 (page header), 20 (title), 6 (column header), 10
// (detail) and 7 (page footer). The report gets a bare pointer to the records, so the fixture has
// to stay alive while a test generates. The page header's callback captures this; the QObject
// member rules out copying or moving a Fixture, which keeps that pointer valid.
struct Fixture
{
    TQuickRep rep;
    std::unique_ptr<TMemoryDataSource> data;
    TQRBand *title = nullptr;
    TQRBand *header = nullptr;
    TQRBand *colHeader = nullptr;
    TQRBand *detail = nullptr;
    TQRBand *footer = nullptr;

    explicit Fixture(int records)
    {
        data = rows(records);
        rep.setDataSource(data.get());
        rep.ReportTitle = QStringLiteral("Отчет");
        // On A4 these margins leave 210 - 20 - 10 = 180 mm of width. Bands start at y = 10, and
        // the page footer ends at 287, so it starts at 280, which is the limit for the other
        // bands.
        rep.Page.TopMargin = 10;
        rep.Page.BottomMargin = 10;
        rep.Page.LeftMargin = 20;
        rep.Page.RightMargin = 10;
        header = rep.addBand(rbPageHeader, QStringLiteral("PageHeaderBand"));
        header->Height = 8;
        auto *pageNum = new TQRLabel(header, QStringLiteral("Стр."));
        pageNum->setObjectName(QStringLiteral("LPageNum"));
        pageNum->setGeometry(150, 1, 30, 5);
        // The caption is written each time the band is about to print, because the page number is
        // known only then. On page 2 it reads "Стр. 2".
        header->BeforePrint = [this, pageNum](TQRBand *, bool &) {
            pageNum->Caption = QStringLiteral("Стр. %1").arg(rep.pageNumber());
        };
        title = rep.addBand(rbTitle, QStringLiteral("TitleBand"));
        title->Height = 20;
        auto *name = new TQRLabel(title, QStringLiteral("Заголовок"));
        name->setGeometry(5, 3, 100, 6);
        colHeader = rep.addBand(rbColumnHeader, QStringLiteral("ColumnHeaderBand"));
        colHeader->Height = 6;
        (new TQRLabel(colHeader, QStringLiteral("Графа 1")))->setGeometry(0, 0, 40, 6);
        detail = rep.addBand(rbDetail, QStringLiteral("DetailBand"));
        detail->Height = 10;
        auto *v = new TQRDBText(detail, QStringLiteral("NAME"));
        // stretchedTextPushesTheBand() finds the control through the report by this name, so the
        // two strings must stay the same.
        v->setObjectName(QStringLiteral("LValueName"));
        v->setGeometry(2, 1, 40, 5);
        footer = rep.addBand(rbPageFooter, QStringLiteral("PageFooterBand"));
        footer->Height = 7;
        auto *sys = new TQRSysData(footer, TQRSysData::qrsPageNumber);
        // Text goes before the system value, which gives "Страница 1" on page 1.
        sys->Text = QStringLiteral("Страница ");
        sys->setGeometry(0, 1, 40, 5);
    }
};

} // namespace

// The tests share nothing but the font substitutions installed by initTestCase(); each one builds
// its own report, so they can be run singly or in another order.
class TestQuickRep : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bandAtItsMillimetrePosition();
    void stretchedTextPushesTheBand();
    void pageBreaksWhereBandsNoLongerFit();
    void summaryKeepsTheLastRecord_data();
    void summaryKeepsTheLastRecord();
    void pageHeaderFirstPage_data();
    void pageHeaderFirstPage();
    void lastPageFooter_data();
    void lastPageFooter();
    void printIfEmpty_data();
    void printIfEmpty();
    void beforePrintLeavesBandOutOnce();
    void childBandsFollowEvenWhenParentIsDisabled();
    void groupsAndTotals();
    void landscapePaperAndRotatedLabel();
    void columnsFlowSideBySide();
    void reportBeforePrintCancels();
    void badExpressionFailsClearly();
    void systemData();
    void groupFootersWithSubtotals();
    void displayFormats_data();
    void displayFormats();
    void partsPrintEveryRecordAgain();
};

void TestQuickRep::initTestCase()
{
    // Text has to be measured with the substitute font from the first report on, because line
    // heights decide how far a stretched band grows. A failure in initTestCase() makes Qt Test
    // leave out the other tests, so a missing font is reported once.
    TQuickRep::installFontSubstitutions();
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")), "fonts-liberation2 missing");
}

void TestQuickRep::bandAtItsMillimetrePosition()
{
    Fixture f(3);
    // Without the page header on page 1 the title starts right at the top margin. With it, every
    // position below would be 8 mm lower.
    f.rep.FirstPageHeader = false;
    TQRPrinter *p = f.rep.generate();
    QCOMPARE(p->pageCount(), 1);
    const TQRPage page = p->page(1);
    QVERIFY(near(page.sizeMm().width(), 210) && near(page.sizeMm().height(), 297));
    // Title at the top margin, its label 5 mm in and 3 mm down.
    const TQRDrawCommand t = textOf(page, QStringLiteral("Заголовок"));
    QVERIFY(near(t.rect.left(), 25) && near(t.rect.top(), 13));
    // The column header follows the 20 mm title, then the details of 10 mm each.
    QVERIFY(near(textOf(page, QStringLiteral("Графа 1")).rect.top(), 30));
    // Title and column header end at 10 + 20 + 6 = 36, and the field sits 1 mm down in its band,
    // hence 37. The next row is one band height of 10 mm lower.
    QVERIFY(near(textOf(page, QStringLiteral("Row 1")).rect.top(), 37));
    QVERIFY(near(textOf(page, QStringLiteral("Row 2")).rect.top(), 47));
    QVERIFY(near(textOf(page, QStringLiteral("Row 3")).rect.left(), 22));
    // The footer sits on the bottom margin.
    const TQRDrawCommand foot = textOf(page, QStringLiteral("Страница 1"));
    QVERIFY2(near(foot.rect.top(), 297 - 10 - 7 + 1), qPrintable(QString::number(foot.rect.top())));
    // The command keeps the font name that was asked for. The substitution happens when Qt
    // resolves the font, so the replacement's name must not show up here.
    QCOMPARE(foot.fontFamily, QStringLiteral("Arial"));
}

void TestQuickRep::stretchedTextPushesTheBand()
{
    Fixture f(3);
    f.rep.FirstPageHeader = false;
    auto *name = f.rep.findChild<TQRDBText *>(QStringLiteral("LValueName"));
    // The stretching field decides the height of its band. The second field stays one line high,
    // and only its rule has to follow the band down to the new bottom.
    name->AutoStretch = true;
    name->Frame.DrawLeft = true;
    name->FrameToBandBottom = true;
    auto *value = new TQRDBText(f.detail, QStringLiteral("SUM1"));
    value->setGeometry(50, 1, 20, 5);
    value->Frame.DrawRight = true;
    value->FrameToBandBottom = true;
    f.data->clear();
    f.data->appendRecord({QStringLiteral("Short"), 1.0, 1.0});
    f.data->appendRecord({QStringLiteral("A long row name that needs several lines in a forty millimetre column of text"), 2.0, 2.0});
    f.data->appendRecord({QStringLiteral("After"), 3.0, 3.0});
    const TQRPage page = f.rep.generate()->page(1);
    const TQRDrawCommand longText = textsOf(page, f.data->fieldValue(QStringLiteral("NAME")).toString()).value(0);
    QVERIFY(page.texts().contains(QStringLiteral("After")));
    // The "2" is the SUM1 value in the long row. It has the same 1 mm offset as the name fields,
    // so the distance to "After" is exactly the height of the grown band.
    const double y2 = textOf(page, QStringLiteral("2")).rect.top();
    const double y3 = textOf(page, QStringLiteral("After")).rect.top();
    const double grown = y3 - y2;
    QVERIFY2(grown > 10.5, qPrintable(QString::number(grown)));
    Q_UNUSED(longText);
    // The rules of both columns run down to the bottom of the grown band.
    int rulesToBottom = 0;
    // A rule starts at its control's top, y2, which is 1 mm below the top of the band. The band
    // therefore ends at y2 - 1 + grown: with y2 = 47 and a band of 15 mm that is 61.
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Line && near(c.rect.top(), y2) && near(c.rect.bottom(), y2 - 1 + grown))
            ++rulesToBottom;
    // One is the left rule of the name field and the other the right rule of the value field.
    QCOMPARE(rulesToBottom, 2);
}

void TestQuickRep::pageBreaksWhereBandsNoLongerFit()
{
    Fixture f(60);
    f.rep.FirstPageHeader = false;
    // Page 1: 297 - 10 - 7 (footer) = 280 limit; title 20 + column header 6 from 10 → 36;
    // (280 - 36) / 10 = 24 rows. Later pages: header 8 + column header 6 from 10 → 24; 25 rows.
    TQRPrinter *p = f.rep.generate();
    // 60 rows split into 24 on page 1, 25 on page 2 and the remaining 11 on page 3.
    QCOMPARE(p->pageCount(), 3);
    QVERIFY(p->page(1).texts().contains(QStringLiteral("Row 24")));
    QVERIFY(!p->page(1).texts().contains(QStringLiteral("Row 25")));
    QVERIFY(near(textOf(p->page(2), QStringLiteral("Row 25")).rect.top(), 10 + 8 + 6 + 1));
    QVERIFY(p->page(3).texts().contains(QStringLiteral("Row 60")));
    // Column headers repeat on every page, the title only on the first.
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(textsOf(p->page(n), QStringLiteral("Графа 1")).size(), 1);
    QVERIFY(!p->page(2).texts().contains(QStringLiteral("Заголовок")));
}

void TestQuickRep::summaryKeepsTheLastRecord_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("lastPage");  // the rows and the summary on the last page
    // 24 rows fill page 1 and 25 page 2: with 49 the summary finds no room on page 2.
    QTest::newRow("full page: the last row comes along") << 49 << true << 3 << QStringList { "Row 49", "Подписи" };
    // The 25 rows of page 2 end at 24 + 250 = 274, which leaves 6 mm above the footer for a
    // summary of 30 mm.
    QTest::newRow("without keeping, the summary stands alone") << 49 << false << 3 << QStringList { "Подписи" };
    // Page 2 holds 21 rows, which end at 24 + 210 = 234. The summary ends at 264 and stays under
    // the limit of 280.
    QTest::newRow("room left: nothing moves") << 45 << true << 2 << QStringList { "Row 25", "Row 45", "Подписи" };
    // Row 25 alone on page 2 ends at 34, and the summary fits below it up to 64.
    QTest::newRow("one row on the page: no page of its own") << 25 << true << 2 << QStringList { "Row 25", "Подписи" };
}

void TestQuickRep::summaryKeepsTheLastRecord()
{
    QFETCH(int, records);
    QFETCH(bool, keep);
    QFETCH(int, pages);
    QFETCH(QStringList, lastPage);
    Fixture f(records);
    f.rep.FirstPageHeader = false;
    TQRBand *summary = f.rep.addBand(rbSummary, QStringLiteral("SummaryBand"));
    summary->Height = 30;
    summary->KeepWithPrevious = keep;
    (new TQRLabel(summary, QStringLiteral("Подписи")))->setGeometry(0, 5, 60, 5);
    TQRPrinter *p = f.rep.generate();
    QCOMPARE(p->pageCount(), pages);
    const QStringList texts = p->page(pages).texts();
    // The expected texts that are present are collected in their own order, so a failed comparison
    // shows which of them are missing.
    QStringList found;
    for (const QString &t : lastPage)
        if (texts.contains(t))
            found << t;
    QCOMPARE(found, lastPage);
    if (records == 49) {
        // A row prints once; on its new page under the column header, the summary under it.
        int printed = 0;
        for (int n = 1; n <= pages; ++n)
            printed += int(textsOf(p->page(n), QStringLiteral("Row 49")).size());
        QCOMPARE(printed, 1);
        QCOMPARE(texts.contains(QStringLiteral("Row 48")), false);
        if (keep) {
            // Page 3 starts with the page header and column header, so the moved row's text is at
            // 25. The summary band starts at 34 and its label is 5 mm further down, at 39.
            QVERIFY(near(textOf(p->page(3), QStringLiteral("Row 49")).rect.top(), 10 + 8 + 6 + 1));
            QVERIFY(near(textOf(p->page(3), QStringLiteral("Подписи")).rect.top(), 10 + 8 + 6 + 10 + 5));
        }
    }
}

void TestQuickRep::pageHeaderFirstPage_data()
{
    QTest::addColumn<bool>("firstPageHeader");
    QTest::newRow("header from page 2") << false;
    QTest::newRow("header on every page") << true;
}

void TestQuickRep::pageHeaderFirstPage()
{
    QFETCH(bool, firstPageHeader);
    // 40 rows need two pages in both cases. With the page header on page 1 the rows start at 44
    // and 23 of them fit, without it 24; page 2 has room for 25.
    Fixture f(40);
    f.rep.FirstPageHeader = firstPageHeader;
    TQRPrinter *p = f.rep.generate();
    QCOMPARE(p->pageCount(), 2);
    // Comparing with the flag checks both directions: the header text must be there when it is
    // switched on and must be absent when it is off.
    QCOMPARE(p->page(1).texts().contains(QStringLiteral("Стр. 1")), firstPageHeader);
    QVERIFY(p->page(2).texts().contains(QStringLiteral("Стр. 2")));
    QVERIFY(near(textOf(p->page(2), QStringLiteral("Стр. 2")).rect.top(), 11));
}

void TestQuickRep::lastPageFooter_data()
{
    QTest::addColumn<bool>("lastPageFooter");
    QTest::newRow("footer on the last page") << true;
    QTest::newRow("no footer on the last page") << false;
}

void TestQuickRep::lastPageFooter()
{
    QFETCH(bool, lastPageFooter);
    Fixture f(40);
    f.rep.LastPageFooter = lastPageFooter;
    TQRPrinter *p = f.rep.generate();
    QCOMPARE(p->pageCount(), 2);
    QVERIFY(p->page(1).texts().contains(QStringLiteral("Страница 1")));
    QCOMPARE(p->page(2).texts().contains(QStringLiteral("Страница 2")), lastPageFooter);
}

void TestQuickRep::printIfEmpty_data()
{
    QTest::addColumn<bool>("printIfEmpty");
    QTest::addColumn<int>("pages");
    QTest::newRow("empty report prints nothing") << false << 0;
    QTest::newRow("empty report prints its title") << true << 1;
}

void TestQuickRep::printIfEmpty()
{
    QFETCH(bool, printIfEmpty);
    QFETCH(int, pages);
    Fixture f(0);
    f.rep.PrintIfEmpty = printIfEmpty;
    TQRPrinter *p = f.rep.generate();
    QCOMPARE(p->pageCount(), pages);
    // Having nothing to print is a normal end, so the state is the same with no pages as with one.
    QCOMPARE(p->state(), TQRPrinter::Ready);
    if (pages)
        QVERIFY(p->page(1).texts().contains(QStringLiteral("Заголовок")));
}

void TestQuickRep::beforePrintLeavesBandOutOnce()
{
    Fixture f(4);
    f.rep.FirstPageHeader = false;
    // The callback runs while the record to be printed is the current one, so the field value read
    // here belongs to the row being decided on.
    f.detail->BeforePrint = [&f](TQRBand *, bool &printBand) {
        printBand = f.data->fieldValue(QStringLiteral("SUM2")).toInt() != 2;
    };
    auto *total = new TQRExpr(f.rep.addBand(rbSummary), QStringLiteral("COUNT"));
    total->setGeometry(0, 0, 30, 5);
    const TQRPage page = f.rep.generate()->page(1);
    QVERIFY(!page.texts().contains(QStringLiteral("Row 2")));
    QVERIFY(page.texts().contains(QStringLiteral("Row 3")));
    // The row left out takes no space and is not counted.
    QVERIFY(near(textOf(page, QStringLiteral("Row 3")).rect.top(), 47));
    // COUNT gives 3 for four records. The search is for the whole text, so "Row 3" cannot satisfy
    // it.
    QVERIFY(page.texts().contains(QStringLiteral("3")));
}

void TestQuickRep::childBandsFollowEvenWhenParentIsDisabled()
{
    Fixture f(1);
    f.rep.FirstPageHeader = false;
    // The chain is title, child, grandchild. The disabled child takes none of its 5 mm, so the
    // grandchild starts where the title ends, at 10 + 20 = 30, and its own 9 mm put the column
    // header at 39.
    TQRBand *child = f.rep.addChildBand(f.title, QStringLiteral("TitleChildBand"));
    child->Height = 5;
    child->Enabled = false;
    (new TQRLabel(child, QStringLiteral("Период")))->setGeometry(0, 0, 40, 5);
    TQRBand *grandChild = f.rep.addChildBand(child, QStringLiteral("NameTitleBand"));
    grandChild->Height = 9;
    (new TQRLabel(grandChild, QStringLiteral("Наименование")))->setGeometry(0, 0, 40, 5);
    const TQRPage page = f.rep.generate()->page(1);
    QVERIFY(!page.texts().contains(QStringLiteral("Период")));
    QVERIFY(near(textOf(page, QStringLiteral("Наименование")).rect.top(), 30));
    QVERIFY(near(textOf(page, QStringLiteral("Графа 1")).rect.top(), 39));
}

void TestQuickRep::groupsAndTotals()
{
    TQuickRep rep;
    TMemoryDataSource data({QStringLiteral("FORMULA"), QStringLiteral("DESCRIPT"), QStringLiteral("SUM1"), QStringLiteral("SUM2")});
    data.appendRecord({QStringLiteral("[010] = [020]"), QStringLiteral("Проверьте строку 020"), 5.0, 7.25});
    data.appendRecord({QStringLiteral("[010] = [020]"), QStringLiteral("Проверьте строку 020"), 1.0, 1.5});
    data.appendRecord({QStringLiteral("[030] = [040]"), QString(), 1000.0, 10.0});
    rep.setDataSource(&data);
    TQRBand *group = rep.addBand(rbGroupHeader, QStringLiteral("FormulaBand"));
    // The header prints when the expression's value differs from that of the record before. Three
    // records with two equal formulas in a row therefore give two headers; equal values standing
    // apart would start separate groups.
    group->setExpression(QStringLiteral("FORMULA"));
    group->Height = 6;
    (new TQRLabel(group, QStringLiteral("Формула:")))->setGeometry(0, 0, 20, 5);
    (new TQRDBText(group, QStringLiteral("FORMULA")))->setGeometry(22, 0, 60, 5);
    TQRBand *recommend = rep.addChildBand(group, QStringLiteral("RecommendationsBand"));
    recommend->Height = 6;
    (new TQRLabel(recommend, QStringLiteral("Рекомендации:")))->setGeometry(0, 0, 30, 5);
    recommend->BeforePrint = [&data](TQRBand *, bool &printBand) {
        // QString compares null and empty strings as equal, so a record with either kind of
        // description goes without this band.
        printBand = data.fieldValue(QStringLiteral("DESCRIPT")).toString() != QString();
    };
    TQRBand *detail = rep.addBand(rbDetail);
    detail->Height = 5;
    // Worked per record, this gives 5 - 7.25 = -2.25, then 1 - 1.5 = -0.5 and 1000 - 10 = 990. The
    // mask fixes two decimals, so the second prints as "-0,50".
    auto *diff = new TQRExpr(detail, QStringLiteral("SUM1-SUM2"));
    diff->Mask = QStringLiteral("#,##0.00");
    diff->Alignment = Qt::AlignRight;
    diff->setGeometry(100, 0, 30, 5);
    TQRBand *summary = rep.addBand(rbSummary);
    summary->Height = 6;
    (new TQRLabel(summary, QStringLiteral("Всего ошибок:")))->setGeometry(0, 0, 30, 5);
    (new TQRExpr(summary, QStringLiteral("COUNT")))->setGeometry(32, 0, 20, 5);
    auto *sum = new TQRExpr(summary, QStringLiteral("SUM(SUM1)"));
    sum->Mask = QStringLiteral("#,##0.##");
    sum->setGeometry(60, 0, 30, 5);
    TQRPrinter *p = rep.generate();
    const QStringList texts = p->page(1).texts();
    QCOMPARE(texts.count(QStringLiteral("Формула:")), 2);
    QCOMPARE(texts.count(QStringLiteral("Рекомендации:")), 1);
    QVERIFY2(texts.contains(QStringLiteral("-2,25")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(texts.contains(QStringLiteral("990,00")));
    QVERIFY(texts.contains(QStringLiteral("3")));
    QVERIFY2(texts.contains(QString::fromUtf8("1\u00A0006")) || texts.contains(QString::fromUtf8("1 006")),
             qPrintable(texts.join(QLatin1Char('|'))));
    // The group header of the second formula comes after the first group's two rows.
    const TQRPage page = p->page(1);
    QVERIFY(textsOf(page, QStringLiteral("[030] = [040]")).value(0).rect.top()
            > textOf(page, QStringLiteral("-0,50")).rect.top());
}

void TestQuickRep::landscapePaperAndRotatedLabel()
{
    TQuickRep rep;
    rep.Page.Orientation = QPageLayout::Landscape;
    TQRBand *title = rep.addBand(rbTitle);
    auto *mark = new TQRLabel(title, QStringLiteral("Сводный"));
    mark->Angle = 45;
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8);
    mark->setFont(small);
    // There is no data source here; the title band alone is enough to produce the one page.
    TQRPrinter *p = rep.generate();
    QCOMPARE(p->pageCount(), 1);
    QVERIFY(near(p->page(1).sizeMm().width(), 297));
    const TQRDrawCommand c = textOf(p->page(1), QStringLiteral("Сводный"));
    QCOMPARE(c.angle, 45.0);
    QCOMPARE(c.pointSize, 8.0);
}

void TestQuickRep::columnsFlowSideBySide()
{
    Fixture f(60);
    f.rep.FirstPageHeader = false;
    f.rep.Page.Columns = 2;
    f.rep.Page.ColumnSpace = 10;
    TQRPrinter *p = f.rep.generate();
    QCOMPARE(p->pageCount(), 2);
    // Column width (180 - 10) / 2 = 85: the second column starts 95 mm to the right.
    QVERIFY(near(textOf(p->page(1), QStringLiteral("Row 25")).rect.left(), 22 + 95));
    // Each column of page 1 takes 24 rows, so Row 25 opens the second one at the height of Row 1,
    // below the title and its own copy of the column header. Two columns hold 48 rows, and the
    // other 12 go to page 2.
    QVERIFY(near(textOf(p->page(1), QStringLiteral("Row 25")).rect.top(), 37));
    QCOMPARE(textsOf(p->page(1), QStringLiteral("Графа 1")).size(), 2);
}

void TestQuickRep::reportBeforePrintCancels()
{
    Fixture f(3);
    int calls = 0;
    f.rep.BeforePrint = [&calls](TQuickRep *, bool &printReport) {
        ++calls;
        printReport = false;
    };
    QCOMPARE(f.rep.generate()->pageCount(), 0);
    QCOMPARE(calls, 1);
}

void TestQuickRep::badExpressionFailsClearly()
{
    Fixture f(3);
    new TQRExpr(f.detail, QStringLiteral("NOSUCHFIELD*2"));
    bool thrown = false;
    // The flag ends up true only if the exception is thrown and its message names the unknown
    // field, so a silent success and a vague message both fail the test.
    try {
        f.rep.generate();
    } catch (const EReportError &e) {
        thrown = e.message().contains(QStringLiteral("NOSUCHFIELD"));
    }
    QVERIFY(thrown);
    // generate() returned nothing because of the exception, so the printer is reached through the
    // report.
    QCOMPARE(f.rep.qrPrinter()->state(), TQRPrinter::Failed);
}

void TestQuickRep::displayFormats_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    const QString nb = QString(QChar(0x00A0));
    QTest::newRow("grouped two optional decimals") << "#,##0.##" << 1234567.5 << QString(QStringLiteral("1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,5"));
    // 2.25 is exact in binary, so this row really tests the rounding of a half: it goes up to 2,3,
    // where rounding to even would give 2,2.
    QTest::newRow("one fixed decimal") << "0.0" << 2.25 << QStringLiteral("2,3");
    QTest::newRow("zero stays") << "#,##0.##" << 0.0 << QStringLiteral("0");
    QTest::newRow("negative") << "#,##0.00" << -12.5 << QStringLiteral("-12,50");
}

void TestQuickRep::displayFormats()
{
    QFETCH(QString, mask);
    QFETCH(double, value);
    QFETCH(QString, expected);
    TQuickRep rep;
    TMemoryDataSource data({QStringLiteral("V")});
    data.appendRecord({value});
    rep.setDataSource(&data);
    TQRBand *detail = rep.addBand(rbDetail);
    auto *t = new TQRDBText(detail, QStringLiteral("V"));
    t->Mask = mask;
    QString printed = rep.generate()->page(1).texts().value(0);
    // The kind of space used as thousands separator is not part of this check, so both sides are
    // brought to the no-break space before they are compared.
    printed.replace(QLatin1Char(' '), QChar(0x00A0));
    QString want = expected;
    want.replace(QLatin1Char(' '), QChar(0x00A0));
    QCOMPARE(printed, want);
}

void TestQuickRep::systemData()
{
    TQuickRep rep;
    TQRBand *footer = rep.addBand(rbPageFooter);
    auto *when = new TQRSysData(footer, TQRSysData::qrsDateTime);
    auto *title = new TQRSysData(footer, TQRSysData::qrsReportTitle);
    title->Text = QStringLiteral("Отчет: ");
    title->setGeometry(0, 6, 60, 5);
    rep.ReportTitle = QStringLiteral("Баланс");
    TQRPrinter *p = rep.generate();
    // The report's own time is used for the expected text. Formatting the clock again could give
    // the next second and fail at random; the clock only has to be within a minute of it.
    const QDateTime at = rep.printDateTime();
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTime())) < 60);
    const QStringList texts = p->page(1).texts();
    QVERIFY2(texts.contains(at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(texts.contains(QStringLiteral("Отчет: Баланс")));
    Q_UNUSED(when);
}

void TestQuickRep::groupFootersWithSubtotals()
{
    TQuickRep rep;
    TMemoryDataSource data({QStringLiteral("BRANCH"), QStringLiteral("V")});
    // Only the first element names std::pair. The element type is deduced from it, and the other
    // braces are converted to that type.
    for (const auto &[branch, v] : {std::pair{"Север", 1.0}, {"Север", 2.0}, {"Юг", 10.0}, {"Юг", 20.0}, {"Юг", 30.0}})
        data.appendRecord({QString::fromUtf8(branch), v});
    rep.setDataSource(&data);
    TQRBand *group = rep.addBand(rbGroupHeader);
    group->setExpression(QStringLiteral("BRANCH"));
    group->Height = 5;
    (new TQRDBText(group, QStringLiteral("BRANCH")))->setGeometry(0, 0, 40, 5);
    TQRBand *foot = rep.addBand(rbGroupFooter);
    foot->Height = 5;
    // This ties the footer to the group, so it prints when the branch changes and once more after
    // the last record.
    group->FooterBand = foot;
    auto *sub = new TQRExpr(foot, QStringLiteral("'Итого ' + SUM(V)"));
    // The subtotal starts from zero again after each footer, so the second group gives 10 + 20 +
    // 30 = 60 and not 63. The summary's expression keeps its own running sum without a reset and
    // arrives at 63.
    sub->ResetAfterPrint = true;
    sub->setGeometry(0, 0, 60, 5);
    TQRBand *detail = rep.addBand(rbDetail);
    detail->Height = 5;
    (new TQRDBText(detail, QStringLiteral("V")))->setGeometry(50, 0, 20, 5);
    TQRBand *summary = rep.addBand(rbSummary);
    (new TQRExpr(summary, QStringLiteral("'Всего ' + SUM(V)")))->setGeometry(0, 0, 60, 5);
    const QStringList texts = rep.generate()->page(1).texts();
    // Comparing the complete list also fixes the order: a group's footer comes before the next
    // group's header, and the last footer before the summary.
    QCOMPARE(texts, (QStringList{QStringLiteral("Север"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Итого 3"),
                                 QStringLiteral("Юг"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                 QStringLiteral("Итого 60"), QStringLiteral("Всего 63")}));
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// here. A member function may still be defined below it, as both lines need only the class
// declaration.
QTEST_MAIN(TestQuickRep)
#include "tst_quickrep.moc"

void TestQuickRep::partsPrintEveryRecordAgain()
{
    // 30 records take two pages per part; the names print in both parts, the figures and their
    // title only in the second, which starts on a page of its own.
    Fixture f(30);
    f.rep.FirstPageHeader = false;
    f.rep.Parts = 2;
    auto *title2 = new TQRLabel(f.colHeader, QStringLiteral("Графа 2"));
    title2->setGeometry(50, 0, 40, 6);
    // Parts count from 0, so this control belongs to the second part. Controls of the detail band
    // left without a part number print in both.
    title2->Part = 1;
    auto *sum = new TQRDBText(f.detail, QStringLiteral("SUM1"));
    sum->setGeometry(50, 1, 40, 5);
    sum->Part = 1;
    auto *number = new TQRSysData(f.detail, TQRSysData::qrsDetailNo);
    number->setGeometry(100, 1, 20, 5);
    number->Text = QStringLiteral("N ");
    TQRBand *summary = f.rep.addBand(rbSummary);
    summary->Height = 6;
    auto *count = new TQRExpr(summary, QStringLiteral("COUNT"));
    count->setGeometry(0, 0, 20, 5);
    auto *total = new TQRExpr(summary, QStringLiteral("SUM(SUM1)"));
    total->setGeometry(30, 0, 30, 5);
    TQRPrinter *p = f.rep.generate();
    // Part one puts 24 rows on page 1 and 6 on page 2. Part two has no title above it, so page 3
    // takes 25 rows and page 4 the last 5 and the summary.
    QCOMPARE(p->pageCount(), 4);
    auto pageOf = [p](const QString &text) {
        QList<int> pages;
        for (int n = 1; n <= p->pageCount(); ++n)
            if (p->page(n).texts().contains(text))
                pages << n;
        return pages;
    };
    QCOMPARE(pageOf(QStringLiteral("Row 1")), QList<int>({ 1, 3 }));
    QCOMPARE(pageOf(QStringLiteral("Row 30")), QList<int>({ 2, 4 }));
    // "10" is the SUM1 value of Row 1, and "300" below is that of Row 30. Each is found on one
    // page, as the figures belong to the second part alone.
    QCOMPARE(pageOf(QStringLiteral("10")), QList<int>({ 3 }));
    QCOMPARE(pageOf(QStringLiteral("300")), QList<int>({ 4 }));
    QCOMPARE(pageOf(QStringLiteral("Графа 1")), QList<int>({ 1, 2, 3, 4 }));
    QCOMPARE(pageOf(QStringLiteral("Графа 2")), QList<int>({ 3, 4 }));
    QCOMPARE(pageOf(QStringLiteral("Заголовок")), QList<int>({ 1 }));
    QCOMPARE(pageOf(QStringLiteral("Страница 4")), QList<int>({ 4 }));
    // The second part starts at the top of its page, numbering its records from 1 again; the
    // summary follows the last part only, counting each record once.
    QVERIFY(near(textOf(p->page(3), QStringLiteral("Row 1")).rect.top(), 10 + 8 + 6 + 1));
    QCOMPARE(pageOf(QStringLiteral("N 1")), QList<int>({ 1, 3 }));
    QCOMPARE(pageOf(QStringLiteral("N 30")), QList<int>({ 2, 4 }));
    const QStringList last = p->page(4).texts();
    // The sum is 10 * (1 + ... + 30) = 4650. Adding the records up in both parts would give 9300,
    // and COUNT would give 60.
    QVERIFY2(last.contains(QStringLiteral("4650")), qPrintable(last.join(QLatin1Char('|'))));
    // The count was added to the summary before the sum, so its text is recorded just before it.
    QCOMPARE(last.at(last.indexOf(QStringLiteral("4650")) - 1), QStringLiteral("30"));
}
