// Grid printing of the register window on a throwaway demo database: the visible columns in
// their order, widths and titles, every record, page breaks with the titles repeated, rules,
// fonts, selected rows, and the preview leaving the register where it was. Checked on the
// generated page objects.

#include "print/GridReportSource.h"
#include "print/QRBand.h"
#include "print/QRDBGridReport.h"
#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/QRPage.h"
#include "print/QRPreviewInterface.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include "catalogue/FormRepList.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/widgets/DBGrid.h"
#include "model/DM1.h"

#include "TestDatabase.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableWidget>

#include "components/rColors.h"
#include "components/rSetupFields.h"
#include <QTest>

#include <memory>

namespace {

// Brings up a demo database, the data module and the register window, in that order. A test calls
// Open first, since the accessors below go through Window, which is null until then. Db is
// declared first, so it is destroyed last, after whatever still uses its file.
class TGridFixture
{
public:
    TTestDatabase Db { TTestDatabase::WithDemo };
    std::unique_ptr<TDM1> Dm;
    std::unique_ptr<TFormRepList> Window;
    // Collects the reasons for a failed Open and, through the exception sink, errors thrown later
    // inside event handlers. A test that must run without such errors checks that it is empty.
    QStringList Errors;

    TGridFixture()
    {
        // A function-local static, so the library is loaded once per process, by the first fixture
        // made. A failed load is swallowed and the tests go on without it.
        static const bool resources = [] {
            try {
                TResources::LoadResourceLibrary(
                    qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
                return true;
            } catch (const std::exception &) {
                return false;
            }
        }();
        Q_UNUSED(resources);
        // Answers message boxes with Ok in code, so that no test waits for somebody to press a
        // button.
        TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
        // The handler captures this, so it must not outlive the fixture; the destructor replaces
        // it with an empty one. Rethrowing the stored pointer is the way to get back at the typed
        // exception and its text.
        SetExceptionSink([this](QObject *, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                Errors << TTestDatabase::Describe(e);
            }
        });
    }

    ~TGridFixture()
    {
        // Taken down in the reverse order of Open: the window shows the module's data, so it goes
        // first. The global is cleared once the module is gone, or it would dangle into the next
        // test. The sink stays in place until then, so errors raised during the teardown still
        // have somewhere to go.
        Window.reset();
        Dm.reset();
        DM1 = nullptr;
        SetExceptionSink({});
        TMessageService::SetAnswerer({});
    }

    // Returns false instead of throwing, because the test function itself has to report the
    // failure. Exceptions from the database, the module or the window are turned into text in
    // Errors.
    bool Open()
    {
        if (!Db.IsValid()) {
            Errors << Db.ErrorText();
            return false;
        }
        try {
            Dm = std::make_unique<TDM1>();
            // The global is set before the tables are opened and the window is built, so code that
            // reaches for DM1 during those steps finds this module.
            DM1 = Dm.get();
            Dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
            Dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
            Dm->Vesk->Open();
            Dm->OpenTables();
            Window = std::make_unique<TFormRepList>();
            Window->resize(900, 500);
            Window->show();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
            return false;
        }
        // Waits until the window is really on the screen, so that the header has been laid out
        // before a test reads or changes its section sizes.
        return QTest::qWaitForWindowExposed(Window.get());
    }

    TrDBGrid *Grid() const { return Window->mainGrid(); }
    QHeaderView *Header() const { return Grid()->horizontalHeader(); }

    // The grid's visible columns in screen order (logical indexes).
    QList<int> VisibleColumns() const
    {
        QList<int> columns;
        // Walks the visual positions and translates each to its logical index, so a moved column
        // appears where the user sees it. With logical columns 0, 1, 2 and the last one dragged to
        // the front, the result is 2, 0, 1.
        for (int v = 0; v < Header()->count(); ++v) {
            const int c = Header()->logicalIndex(v);
            if (!Header()->isSectionHidden(c))
                columns << c;
        }
        return columns;
    }

    // The visible columns that fit across 'width' mm, in screen order.
    QList<int> FittingColumns(double width) const
    {
        QList<int> columns;
        double left = 0;
        for (int c : VisibleColumns()) {
            // Adds up right edges and stops at the first column that crosses the width, even if a
            // later, narrower one would still fit. For 190 mm and columns of 60, 50, 90 and 20 mm
            // the edges are 60, 110 and 200, so the first two are returned. A first column wider
            // than the page gives an empty list.
            left += TQRDBGridReport::PixelsToMm(Header()->sectionSize(c), Grid()->logicalDpiY());
            if (left > width + 1e-6)
                break;
            columns << c;
        }
        return columns;
    }

    // Takes the model's row and the logical column, so moving or hiding sections does not change
    // which cell is read. A cell without a display value comes back as an empty string.
    QString Cell(int row, int column) const
    {
        const QAbstractItemModel *m = Grid()->model();
        return m->data(m->index(row, column), Qt::DisplayRole).toString();
    }
    QString Title(int column) const
    {
        return Grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
};

// Declares the fixture in the caller's own scope, which is why the body is not wrapped in a block.
// QFAIL returns from the enclosing function, so the macro belongs directly in a test function that
// returns void.
#define KV_GRID_FIXTURE(f)                                                                         \
    TGridFixture f;                                                                                \
    if (!f.Open())                                                                                 \
        QFAIL(qPrintable(f.Errors.join(QLatin1Char('\n'))));

// Returns copies of the line commands, so the result may outlive a temporary page such as the one
// rules() passes in.
QList<TQRDrawCommand> Lines(const TQRPage &page)
{
    QList<TQRDrawCommand> lines;
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Line)
            lines << c;
    return lines;
}

// Compares the whole text, not a part of it, and gives the first match in drawing order or null.
// The result points at a command instead of copying it, so callers keep the page in a local
// variable for as long as they use it.
const TQRDrawCommand *FindText(const TQRPage &page, const QString &text)
{
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Text && c.text == text)
            return &c;
    return nullptr;
}

// A generated page of a grid report read back: the column titles (the texts at the top of the
// column header, after the report's title lines) with their boxes, and the cells' texts in
// reading order, without the footer's page number and date.
struct TPrintedPage
{
    // Titles and TitleBoxes run in parallel: box i belongs to title i.
    QStringList Titles;
    QList<QRectF> TitleBoxes;
    QStringList Cells;
};

// Relies on the order in which texts are drawn: titleLines heading texts, column titles, cells,
// then two footer texts. With 13 texts and titleLines 2, mid(2, 9) leaves 9; if the first 3 of
// them share a top edge, they are the titles and the other 6 are cells.
TPrintedPage ReadPage(const TQRPage &page, int titleLines)
{
    QList<TQRDrawCommand> texts;
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Text)
            texts << c;
    TPrintedPage out;
    texts = texts.mid(titleLines, texts.size() - titleLines - 2);
    if (texts.isEmpty())
        return out;
    // The column titles are recognised by sharing the top edge of the first one. The first text at
    // another height ends them and starts the cells, so the number of columns need not be known
    // beforehand.
    const double top = texts.first().rect.top();
    int i = 0;
    for (; i < texts.size() && qAbs(texts.at(i).rect.top() - top) < 0.01; ++i) {
        out.Titles << texts.at(i).text;
        out.TitleBoxes << texts.at(i).rect;
    }
    for (; i < texts.size(); ++i)
        out.Cells << texts.at(i).text;
    return out;
}

// A preview that takes the pages once they are all made, then closes as the real one does.
class TFakePreview : public TQRPreviewInterface
{
public:
    // Runs while the report counts as being previewed, after the pages are ready and before the
    // form is told that the preview closed.
    std::function<void(TQRPrinter *)> OnShow;
    int Shown = 0;
    void attach(TQRPrinter *) override { }
    // Both ways of showing end in showModal, so Shown counts either of them.
    void show(TQRPrinter *printer) override { showModal(printer); }
    void showModal(TQRPrinter *printer) override
    {
        ++Shown;
        // Keeps processing events while it polls, for up to ten seconds, so the printer can reach
        // Ready meanwhile. On a timeout the macro returns from here, and neither OnShow nor
        // previewClosed is called.
        QTRY_VERIFY_WITH_TIMEOUT(printer->state() == TQRPrinter::Ready, 10000);
        if (OnShow)
            OnShow(printer);
        // Tells the form that the preview is over, which the test has to do itself because there
        // is no window to close. A printer without a report form is skipped.
        if (TQuickRep *form = printer->reportForm())
            form->previewClosed(printer);
    }
};

} // namespace

class TestQRDBGridReport : public QObject
{
    Q_OBJECT

private slots:
    void columnsRecordsAndPages()
    {
        KV_GRID_FIXTURE(f);
        // The user's own arrangement: the last column moved to the front, one column hidden.
        QList<int> columns = f.VisibleColumns();
        QVERIFY(columns.size() >= 4);
        // The list holds logical indexes while moveSection takes visual positions, hence the
        // translation of the source. The hidden column at index 1 is a different one from the
        // moved column, because at least four were visible.
        f.Header()->moveSection(f.Header()->visualIndex(columns.last()), 0);
        f.Header()->setSectionHidden(columns.at(1), true);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        gridReport.ReportTitle = QStringLiteral("Введены данные для отчетов");
        gridReport.PageHeader.Value = { QStringLiteral("REPORTTITLE") };
        gridReport.PageHeader.ValueAsExpr = true;
        // A short page, so the register takes several.
        gridReport.Page.PaperSize = QPageSize::Custom;
        // Turned to landscape, the sheet lies on its long side and is 100 high, which leaves room
        // for few records per page.
        gridReport.Page.CustomSize = QSizeF(100, 210);
        gridReport.Page.Orientation = QPageLayout::Landscape;
        int beforePrint = 0;
        // Runs during Build, when the report object already exists, and not during generate: the
        // count is checked between the two calls.
        gridReport.BeforePrint = [&](TQRDBGridReport *sender) {
            QCOMPARE(sender, &gridReport);
            QVERIFY(sender->Report());
            ++beforePrint;
        };
        QVERIFY(gridReport.Build());
        QCOMPARE(beforePrint, 1);
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        QVERIFY(pages->pageCount() >= 2);

        const double dpi = f.Grid()->logicalDpiY();
        const int rows = f.Dm->ReportList->RecordCount();
        // The model must hold as many rows as the data set has records, so that comparing against
        // the model's rows below covers the whole register.
        QCOMPARE(f.Grid()->model()->rowCount(), rows);
        QVERIFY(rows > 10);
        // The columns print in screen order, as many as fit across a page; those after them
        // print on the pages that follow all the records, with the first column again at the
        // left to name the row.
        const QList<int> visible = f.VisibleColumns();
        QVERIFY(visible.size() >= 4);
        // Lists the texts row by row, and within a row in the part's column order. Empty cells are
        // left out because they leave no text on the page. Two rows with A1 and an empty B1, then
        // A2 and B2, give A1, A2, B2.
        auto expectedCells = [&](const QList<int> &part) {
            QStringList out;
            for (int r = 0; r < rows; ++r)
                for (int c : part)
                    if (!f.Cell(r, c).isEmpty())
                        out << f.Cell(r, c);
            return out;
        };
        QList<int> part;
        QStringList partTitles, cells;
        // Index in visible of the next column not yet printed. It starts at 1 because column 0 is
        // repeated in each part and is counted separately. With 7 visible columns and 4 titles per
        // part, the parts are 0, 1, 2, 3 and 0, 4, 5, 6, and next goes from 1 to 4 to 7.
        int next = 1;
        for (int p = 1; p <= pages->pageCount(); ++p) {
            const TQRPage page = pages->page(p);
            QStringList texts = page.texts();
            // Every page: the title as its header (and the title band on the first), then the
            // column titles at the columns' places, then records, then the page number and date.
            QCOMPARE(texts.first(), gridReport.ReportTitle);
            if (p == 1)
                QCOMPARE(texts.at(1), gridReport.ReportTitle);
            QVERIFY(texts.size() >= 2);
            QVERIFY(!texts.last().isEmpty());
            QCOMPARE(texts.at(texts.size() - 2), QStringLiteral("Страница %1").arg(p));
            // The first page starts with two copies of the title, from the page header and the
            // title band; later pages carry the header's copy alone.
            const TPrintedPage printed = ReadPage(page, p == 1 ? 2 : 1);
            QVERIFY2(!printed.Cells.isEmpty(), "a page without records");
            // Pages of one part repeat the same titles, so a changed list marks the start of the
            // next part. On page 1 both part and cells are still empty, and the comparison holds
            // trivially.
            if (printed.Titles != partTitles) {
                // A new part: the cells of the one before are every record's, in order.
                QCOMPARE(cells, expectedCells(part));
                cells.clear();
                partTitles = printed.Titles;
                QVERIFY(printed.Titles.size() >= 2);
                // Checked before the slice is taken, as mid would quietly return fewer columns and
                // part would no longer match the printed titles.
                QVERIFY(next + printed.Titles.size() - 1 <= visible.size());
                part = QList<int> { visible.first() } + visible.mid(next, printed.Titles.size() - 1);
                next += int(printed.Titles.size()) - 1;
            }
            // The left edge of the current column, advanced by the printed widths and not by those
            // on the screen, since a printed column may be wider.
            double left = gridReport.Page.LeftMargin;
            for (int i = 0; i < part.size(); ++i) {
                const int c = part.at(i);
                QCOMPARE(printed.Titles.at(i), f.Title(c));
                const QRectF box = printed.TitleBoxes.at(i);
                // The text keeps half a millimetre from the column's rules.
                QVERIFY2(qAbs(box.left() - (left + 0.5)) < 0.01, qPrintable(f.Title(c)));
                // As wide as on the screen, or wider where a title's word or a text needs it.
                const double screen = TQRDBGridReport::PixelsToMm(f.Header()->sectionSize(c), dpi);
                // Adds back the half millimetre kept free on either side. A column of 30 mm
                // starting at 10 has a text box from 10.5 to 39.5, which is 29 wide; plus 1 gives
                // 30, and the next column starts at 40.
                const double width = box.width() + 1;
                QVERIFY2(width > screen - 0.01, qPrintable(f.Title(c)));
                left += width;
            }
            // After the loop left is the right edge of the last column, which must stay inside the
            // printable width.
            QVERIFY(left <= gridReport.Page.LeftMargin + gridReport.Page.columnWidth() + 0.01);
            cells << printed.Cells;
        }
        // The last part has no following page with other titles to trigger its check in the loop,
        // so it is compared here.
        QCOMPARE(cells, expectedCells(part));
        // Shows that each visible column was given a place in some part and none after the first
        // was counted twice.
        QCOMPARE(next, visible.size());
        QCOMPARE(gridReport.Records()->recordCount(), rows);

        // Render the first page for a look.
        const QString png = qEnvironmentVariable("KV_GRIDPRINT_PNG");
        // Writes a picture when the variable names a file, at 5 pixels per millimetre both for the
        // image size and for painting. The painter is ended before saving, so that drawing to the
        // image is complete.
        if (!png.isEmpty()) {
            const TQRPage page = pages->page(1);
            QImage image((page.sizeMm() * 5).toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            page.paint(&painter, 5);
            painter.end();
            QVERIFY(image.save(png));
        }
    }

    void windowPrintNamesTheReportOncePerPage()
    {
        // The window's print: the title heads the first page, the page header every later one.
        KV_GRID_FIXTURE(f);
        TQRDBGridReport gridReport;
        SetUpWindowPrint(gridReport, f.Grid(), QStringLiteral("Введены данные для отчетов"));
        gridReport.Page.PaperSize = QPageSize::Custom;
        gridReport.Page.CustomSize = QSizeF(100, 210);
        gridReport.Page.Orientation = QPageLayout::Landscape;
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        QVERIFY(pages->pageCount() >= 2);
        // A count of exactly 1 catches a missing title as well as a doubled one, such as a first
        // page with both the title band and the page header.
        for (int p = 1; p <= pages->pageCount(); ++p)
            QCOMPARE(pages->page(p).texts().count(gridReport.ReportTitle), 1);
    }

    void titlesWrapAndTextsFit()
    {
        // A narrow column keeps its whole title on more lines, and no text is wider than its
        // column: the longest cell text fits between the rules.
        KV_GRID_FIXTURE(f);
        // The first column with texts in every row.
        int narrow = -1;
        for (int c : f.VisibleColumns()) {
            // Starts as false for an empty model, so a column without rows is not taken for a
            // filled one and the check on narrow fails instead.
            bool filled = f.Grid()->model()->rowCount() > 0;
            for (int r = 0; filled && r < f.Grid()->model()->rowCount(); ++r)
                filled = !f.Cell(r, c).isEmpty();
            if (filled) {
                narrow = c;
                break;
            }
        }
        QVERIFY(narrow >= 0);
        // Set before Build, which works from the grid's header. Twenty pixels is about 5 mm at 96
        // dpi, too little for a title on one line.
        f.Header()->resizeSection(narrow, 20);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        const TQRPage page = pages->page(1);
        // Finding the full title as one command shows that it was not cut; wordWrap is what
        // spreads it over several lines inside the narrow box.
        const TQRDrawCommand *title = FindText(page, f.Title(narrow));
        QVERIFY(title);
        QVERIFY(title->wordWrap);
        // Longest by number of characters, with the first one kept on a tie. It stands in for the
        // widest text, which the column has to hold.
        QString longest;
        for (int r = 0; r < f.Grid()->model()->rowCount(); ++r)
            if (f.Cell(r, narrow).size() > longest.size())
                longest = f.Cell(r, narrow);
        QVERIFY(!longest.isEmpty());
        const TQRDrawCommand *cell = FindText(page, longest);
        QVERIFY(cell);
        QFont font(cell->fontFamily);
        font.setPointSizeF(cell->pointSize);
        // Measures the text with the font the page itself uses for layout and converts its units
        // to millimetres, so that the number can be compared with the box. Screen font metrics
        // would give a slightly different width.
        const double textWidth = QFontMetricsF(TQRPage::layoutFont(font)).horizontalAdvance(longest) / TQRPage::kUnitsPerMm;
        QVERIFY2(textWidth <= cell->rect.width() + 0.01,
            qPrintable(QStringLiteral("%1: %2 mm in %3 mm").arg(longest).arg(textWidth).arg(cell->rect.width())));
    }

    void columnsGoOnOverPages_data()
    {
        QTest::addColumn<int>("wideColumn"); // index among the visible columns
        QTest::addColumn<bool>("firstRepeats");
        QTest::newRow("a wide second column: beside the first, the others after it") << 1 << true;
        QTest::newRow("a first column wider than the page: alone, narrowed to the page") << 0 << false;
    }

    void columnsGoOnOverPages()
    {
        // No column is left out: a column that does not fit across the page goes on to the
        // pages after every record, and none is wider than the page.
        QFETCH(int, wideColumn);
        QFETCH(bool, firstRepeats);
        KV_GRID_FIXTURE(f);
        const QList<int> columns = f.VisibleColumns();
        // At 96 dpi, 3000 pixels are 3000 / 96 * 25.4, or about 794 mm, far beyond the page. The
        // column therefore has to be narrowed as well as moved to a page of its own group.
        f.Header()->resizeSection(columns.at(wideColumn), 3000);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        // A part is one group of columns printed over all the records. At least two are needed
        // here, or nothing would have gone on to later pages.
        QVERIFY(gridReport.Report()->Parts >= 2);
        const double right = gridReport.Page.LeftMargin + gridReport.Page.columnWidth() + 0.01;
        QStringList titles, cells;
        QList<QStringList> wideTitles;
        for (int p = 1; p <= pages->pageCount(); ++p) {
            const TQRPage page = pages->page(p);
            // Covers texts, rules and fills alike, so a background or a line running past the
            // margins fails too.
            for (const TQRDrawCommand &c : page.commands()) {
                QVERIFY2(c.rect.left() >= gridReport.Page.LeftMargin - 0.01 && c.rect.right() <= right,
                    qPrintable(QStringLiteral("page %1: %2 at %3-%4 mm").arg(p).arg(c.text).arg(c.rect.left()).arg(c.rect.right())));
            }
            // No report title and no page header are set, so the column titles are the first texts
            // on the page.
            const TPrintedPage printed = ReadPage(page, 0);
            titles << printed.Titles;
            // Gathers the texts of whole pages, titles and footers included. That is enough here,
            // as the check below asks whether a cell's text was printed at all, not where.
            cells << page.texts();
            if (printed.Titles.contains(f.Title(columns.at(wideColumn))))
                wideTitles << printed.Titles;
        }
        for (int c : columns)
            QVERIFY2(titles.contains(f.Title(c)), qPrintable(f.Title(c)));
        for (int r = 0; r < f.Grid()->model()->rowCount(); ++r)
            for (int c : columns)
                QVERIFY2(f.Cell(r, c).isEmpty() || cells.contains(f.Cell(r, c)), qPrintable(f.Cell(r, c)));
        // The wide column's pages: with the first column before it, or alone.
        QVERIFY(!wideTitles.isEmpty());
        // Each page with the wide column must carry exactly these titles. In the second data row
        // this also shows that the oversized first column is not repeated beside the others, since
        // such a page would have more than one title.
        for (const QStringList &t : std::as_const(wideTitles))
            QCOMPARE(t, firstRepeats ? QStringList({ f.Title(columns.at(0)), f.Title(columns.at(1)) })
                                     : QStringList { f.Title(columns.at(0)) });
    }

    void pageSetupSplitsTheColumnsAnew()
    {
        // A page changed in the preview's page setup before the report is made again: the
        // columns are split for that page, wider pages taking more of them into a part.
        KV_GRID_FIXTURE(f);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        QVERIFY(gridReport.Build());
        TQuickRep *report = gridReport.Report();
        TQRPrinter *pages = nullptr;
        KV_DB(pages = report->generate());
        // Copied now, because the next generate works out the parts again and overwrites the
        // count.
        const int portraitParts = report->Parts;
        QVERIFY(portraitParts >= 2);
        const QStringList portrait = ReadPage(pages->page(1), 0).Titles;
        const QStringList portraitTexts = pages->page(1).texts();

        report->Page.Orientation = QPageLayout::Landscape;
        KV_DB(pages = report->generate());
        // May stay equal: more columns per page do not necessarily save a whole part. The number
        // of titles on the first page is what has to grow.
        QVERIFY(report->Parts <= portraitParts);
        const QStringList landscape = ReadPage(pages->page(1), 0).Titles;
        QVERIFY2(landscape.size() > portrait.size(), qPrintable(landscape.join(u'|')));
        // The wider page must extend the first part, not rearrange it: the columns it had before
        // stay at its front in the same order.
        QCOMPARE(landscape.mid(0, portrait.size()), portrait);
        const double right = report->Page.LeftMargin + report->Page.columnWidth() + 0.01;
        for (int p = 1; p <= pages->pageCount(); ++p) {
            const TQRPage page = pages->page(p);
            for (const TQRDrawCommand &c : page.commands())
                QVERIFY2(c.rect.right() <= right, qPrintable(c.text));
        }
        // One title per column, not those of the page before as well.
        int captions = 0;
        // Counts the caption labels left in the band after two runs, without the controls named as
        // title rules. The total equals the visible columns over all parts together, so a second
        // generate replaces the captions and does not add to them, and the repeated first column
        // has no extra one.
        for (TQRControl *c : report->bandOfType(rbColumnHeader)->controls())
            captions += qobject_cast<TQRLabel *>(c) && !c->objectName().startsWith(QStringLiteral("TitleRule"));
        QCOMPARE(captions, f.VisibleColumns().size());

        // And back: the first page as it was.
        report->Page.Orientation = QPageLayout::Portrait;
        KV_DB(pages = report->generate());
        QCOMPARE(report->Parts, portraitParts);
        // Compared without the last text, which holds the printing time and may differ between two
        // runs.
        QStringList again = pages->page(1).texts();
        again.removeLast(); // the time of printing
        QStringList before = portraitTexts;
        before.removeLast();
        QCOMPARE(again, before);
    }

    void rules_data()
    {
        // The enum travels through the data table as an int and is cast back before it is given to
        // the report.
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << int(glNone);
        QTest::newRow("vertical") << int(glVertical);
        QTest::newRow("horizontal") << int(glHorizontal);
        QTest::newRow("both") << int(glBoth);
    }

    void rules()
    {
        QFETCH(int, lines);
        KV_GRID_FIXTURE(f);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        gridReport.PrintGridLines = TrGridLines(lines);
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        const QList<TQRDrawCommand> drawn = Lines(pages->page(1));
        int vertical = 0, horizontal = 0, atLeftMargin = 0;
        for (const TQRDrawCommand &c : drawn) {
            // A line whose left and right edges coincide is vertical; the others are taken as
            // horizontal. Comparing within a tolerance avoids relying on exact equality of
            // computed positions.
            if (qAbs(c.rect.left() - c.rect.right()) < 1e-6) {
                ++vertical;
                atLeftMargin += qAbs(c.rect.left() - gridReport.Page.LeftMargin) < 1e-6;
            } else {
                ++horizontal;
            }
        }
        const bool wantVertical = lines == glVertical || lines == glBoth;
        const bool wantHorizontal = lines == glHorizontal || lines == glBoth;
        // Compares presence and not numbers, as the number of rules depends on how many columns
        // and records fit on the page.
        QCOMPARE(vertical > 0, wantVertical);
        QCOMPARE(horizontal > 0, wantHorizontal);
        // The first column carries a rule on its left, in the header and every detail line.
        QCOMPARE(atLeftMargin > 1, wantVertical);
    }

    void selectedRecordsOnly()
    {
        KV_GRID_FIXTURE(f);
        const QList<int> columns = f.VisibleColumns();
        QItemSelectionModel *selection = f.Grid()->selectionModel();
        // The window may open with a row already selected, and that row would otherwise be printed
        // as a fourth record.
        selection->clearSelection();
        // Selects through one cell; the Rows flag extends it to the entire row. The rows are
        // deliberately not adjacent, so printing the range from 1 to 6 would fail.
        for (int r : { 1, 4, 6 })
            selection->select(f.Grid()->model()->index(r, columns.first()),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        gridReport.SelectedRecordsOnly = true;
        QVERIFY(gridReport.Build());
        QCOMPARE(gridReport.Records()->recordCount(), 3);
        QCOMPARE(gridReport.Records()->rows(), (QList<int> { 1, 4, 6 }));
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        // The three rows take one page in each part.
        QCOMPARE(pages->pageCount(), gridReport.Report()->Parts);
        const TPrintedPage printed = ReadPage(pages->page(1), 0);
        // Page 1 holds the first part, so just the leading columns, as many as there are titles on
        // it, are expected. Rows go on the outside, in the order a page is read.
        QStringList expected;
        for (int r : { 1, 4, 6 })
            for (int c : columns.mid(0, printed.Titles.size()))
                if (!f.Cell(r, c).isEmpty())
                    expected << f.Cell(r, c);
        QCOMPARE(printed.Cells, expected);
    }

    void fonts_data()
    {
        QTest::addColumn<bool>("useGridSettings");
        QTest::newRow("the grid's fonts") << true;
        QTest::newRow("the report's font") << false;
    }

    void fonts()
    {
        QFETCH(bool, useGridSettings);
        KV_GRID_FIXTURE(f);
        // Cells and titles get different families and sizes, so that a mix-up of the two shows.
        // The header's font is set on the header itself, which keeps it apart from the one given
        // to the grid.
        QFont cellFont(QStringLiteral("Liberation Serif"));
        cellFont.setPointSizeF(13);
        f.Grid()->setFont(cellFont);
        QFont titleFont(QStringLiteral("Liberation Mono"));
        titleFont.setPointSizeF(7);
        f.Header()->setFont(titleFont);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        gridReport.UseGridSettings = useGridSettings;
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        // A column with a title and a first cell to find.
        int column = -1;
        // Looks among the columns that fit across the first page, as the commands are searched
        // there. The test on column keeps the first match while the loop runs on.
        for (int c : f.FittingColumns(gridReport.Page.columnWidth()))
            if (column < 0 && !f.Title(c).trimmed().isEmpty() && !f.Cell(0, c).trimmed().isEmpty())
                column = c;
        QVERIFY(column >= 0);
        const TQRPage first = pages->page(1);
        const TQRDrawCommand *title = FindText(first, f.Title(column));
        const TQRDrawCommand *cell = FindText(first, f.Cell(0, column));
        QVERIFY(title && cell);
        // Without the grid's settings, titles and cells both fall back to the report's own font,
        // Arial at 10 points.
        QCOMPARE(title->pointSize, useGridSettings ? 7.0 : 10.0);
        QCOMPARE(cell->pointSize, useGridSettings ? 13.0 : 10.0);
        QCOMPARE(title->fontFamily,
            useGridSettings ? QStringLiteral("Liberation Mono") : QStringLiteral("Arial"));
    }

    void columnFontsAndColours()
    {
        KV_GRID_FIXTURE(f);
        TrSetupFields *setup = TrSetupFields::ForGrid(f.Grid(), QStringLiteral("\\Software\\KV\\Test\\Grids"));
        // Used just to read the default printable width; it is not built.
        TQRDBGridReport probe;
        probe.SetDBGrid(f.Grid());
        const QList<int> fitting = f.FittingColumns(probe.Page.columnWidth());
        int column = -1, other = -1;
        for (int c : fitting) {
            if (f.Cell(0, c).trimmed().isEmpty())
                continue;
            if (column < 0)
                column = c;
            else if (other < 0 && f.Cell(0, c) != f.Cell(0, column))
                other = c;
        }
        QVERIFY(column >= 0 && other >= 0);
        const QString text = f.Cell(0, column);
        const QString otherText = f.Cell(0, other);
        // "Настройка...": the column in bold 12 pt, red on yellow.
        const QString field = f.Grid()->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // Edits a copy of the settings and hands it back through SetColumns. Entries are matched
        // by title, and changed guards against a title that matches none, which would leave
        // nothing to test.
        QList<TColumnSetup> columns = setup->Columns();
        bool changed = false;
        for (TColumnSetup &c : columns)
            if (c.Title == field) {
                c.FontStyle = 1;
                c.FontSize = 12;
                c.FontColor = rColors::FromQColor(Qt::red);
                c.Color = rColors::FromQColor(QColor(255, 255, 0));
                changed = true;
            }
        QVERIFY(changed);
        setup->SetColumns(columns);
        // The new settings must not have changed what this logical column shows, or the search for
        // the text below would look for the wrong cell.
        QCOMPARE(f.Cell(0, column), text);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        const TQRPage first = pages->page(1);
        const TQRDrawCommand *cell = FindText(first, text);
        const TQRDrawCommand *plain = FindText(first, otherText);
        QVERIFY(cell && plain);
        QVERIFY(cell->bold);
        QCOMPARE(cell->pointSize, 12.0);
        QCOMPARE(cell->color, QColor(Qt::red));
        QVERIFY(!plain->bold);
        QCOMPARE(plain->color, QColor(Qt::black));
        // The background is a drawing command of its own, apart from the text. A fill counts when
        // it has the set colour and spans the text's box from left to right, so one narrower than
        // the text would not pass.
        int fills = 0;
        const TQRPage page = pages->page(1);
        for (const TQRDrawCommand &c : page.commands())
            if (c.kind == TQRDrawCommand::FillRect && c.color == QColor(255, 255, 0)
                && c.rect.left() <= cell->rect.left() && c.rect.right() >= cell->rect.right())
                ++fills;
        QVERIFY(fills >= 1);
    }

    void pageHeaderLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("band");
        QTest::newRow("no lines") << QStringList() << false;
        QTest::newRow("only a blank line") << QStringList { QStringLiteral("   ") } << false;
        QTest::newRow("a blank line between two")
            << QStringList { QStringLiteral("A"), QString(), QStringLiteral("B") } << true;
    }

    void pageHeaderLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, band);
        KV_GRID_FIXTURE(f);
        TQRDBGridReport gridReport;
        gridReport.SetDBGrid(f.Grid());
        gridReport.PageHeader.Value = lines;
        QVERIFY(gridReport.Build());
        TQRBand *header = gridReport.Report()->bandOfType(rbPageHeader);
        // The band exists only if at least one line has something to print; a line of spaces
        // counts as blank, like an empty one.
        QCOMPARE(header != nullptr, band);
        if (header) {
            // Blank lines take no space.
            QCOMPARE(int(header->controls().size()), 2);
            // One line takes the font's height plus 1 mm. With a height of 4 mm, A and B need 2 *
            // 5 = 10 mm; a band of 15 mm would mean that the blank line between them still took
            // space.
            const double line = TQRDBGridReport::FontHeightMm(
                                    gridReport.PageHeader.font(), f.Grid()->logicalDpiY())
                + 1;
            QVERIFY(qAbs(header->Height - 2 * line) < 1e-6);
        }
    }

    // Needs no database: a band follows the report's font until it is given its own. Setting one
    // turns parentFont off, so a later SetFont reaches Detail but not Title, and turning
    // parentFont on again drops the band's own font.
    void bandFonts()
    {
        TQRDBGridReport gridReport;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(12);
        gridReport.Title.setFont(font);
        QVERIFY(!gridReport.Title.parentFont());
        QFont base(QStringLiteral("Liberation Serif"));
        base.setPointSizeF(9);
        gridReport.SetFont(base);
        QCOMPARE(gridReport.Title.font(), font);
        QCOMPARE(gridReport.Detail.font(), base);
        gridReport.Title.setParentFont(true);
        QCOMPARE(gridReport.Title.font(), base);
    }

    void previewKeepsTheCurrentRecord()
    {
        KV_GRID_FIXTURE(f);
        TDataSet *list = f.Dm->ReportList;
        // Moves to the sixth record, so that neither a jump to the first record nor the Last made
        // during the preview could pass for a restored position.
        list->First();
        for (int i = 0; i < 5; ++i)
            list->Next();
        const QVariant current = list->FieldByName(QStringLiteral("DATAID"))->Value();
        TFakePreview preview;
        bool disabledWhileShown = false;
        int pageCount = 0;
        // Captures locals by reference, which works because the preview runs inside PrintGrid,
        // while this function is still active. The results are stored and checked afterwards.
        preview.OnShow = [&](TQRPrinter *printer) {
            disabledWhileShown = list->ControlsDisabled();
            pageCount = printer->pageCount();
            list->Last(); // whatever moves the register meanwhile
        };
        TQuickRep::setPreviewInterface(&preview);
        PrintGrid(f.Grid(), QStringLiteral("Введены данные для отчетов"));
        // Reset before the first check: a failing QCOMPARE returns at once, and the static pointer
        // would then still refer to the preview on this stack.
        TQuickRep::setPreviewInterface(nullptr);
        QCOMPARE(preview.Shown, 1);
        QVERIFY(disabledWhileShown);
        QVERIFY(pageCount >= 1);
        // The controls disabled for the preview must be enabled again afterwards, or the window
        // would stop following the data set.
        QVERIFY(!list->ControlsDisabled());
        QCOMPARE(list->FieldByName(QStringLiteral("DATAID"))->Value(), current);
        QVERIFY(f.Errors.isEmpty());
    }

    void plainTableViewPrintsItsTexts()
    {
        // A table widget (no data set): its header and display texts in rows' order, each
        // cell aligned as its item is.
        QTableWidget table(3, 2);
        table.setHorizontalHeaderLabels({QStringLiteral("Строка"), QStringLiteral("Сумма")});
        const QStringList names = {QStringLiteral("Выручка"), QStringLiteral("Расходы"), QStringLiteral("Прибыль")};
        const QStringList sums = {QStringLiteral("1 500"), QStringLiteral("700"), QStringLiteral("800")};
        for (int r = 0; r < 3; ++r) {
            table.setItem(r, 0, new QTableWidgetItem(names.at(r)));
            auto *sum = new QTableWidgetItem(sums.at(r));
            // Set on the amounts alone; the names keep the default, so both alignments can be
            // compared on one page. The table takes ownership of the items.
            sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table.setItem(r, 1, sum);
        }
        TQRDBGridReport gridReport;
        SetUpWindowPrint(gridReport, &table, QStringLiteral("Отчет на момент"));
        QVERIFY(gridReport.Build());
        TQRPrinter *pages = nullptr;
        KV_DB(pages = gridReport.Report()->generate());
        QCOMPARE(pages->pageCount(), 1);
        const TQRPage page = pages->page(1);
        const QStringList texts = page.texts();
        // Nine texts: the title, two headers and three rows of two cells. The rest belongs to the
        // footer and is not compared.
        QCOMPARE(texts.mid(0, 9),
                 (QStringList{QStringLiteral("Отчет на момент"), QStringLiteral("Строка"), QStringLiteral("Сумма"),
                              names.at(0), sums.at(0), names.at(1), sums.at(1), names.at(2), sums.at(2)}));
        const TQRDrawCommand *sum = FindText(page, QStringLiteral("700"));
        const TQRDrawCommand *name = FindText(page, QStringLiteral("Расходы"));
        QVERIFY(sum && name);
        // Masks out the vertical flags, so that just the horizontal alignment is compared.
        QCOMPARE(sum->alignment & int(Qt::AlignHorizontal_Mask), int(Qt::AlignRight));
        QCOMPARE(name->alignment & int(Qt::AlignHorizontal_Mask), int(Qt::AlignLeft));
    }

    // Goes through three states without anything to print: no grid, a grid bound to no data, and a
    // grid already destroyed. Build must refuse the first two, and neither Preview nor PrintGrid
    // may open a preview.
    void nothingWithoutData()
    {
        TFakePreview preview;
        TQuickRep::setPreviewInterface(&preview);
        TQRDBGridReport gridReport;
        QVERIFY(!gridReport.Build());
        gridReport.Preview();
        TrDBGrid unbound;
        gridReport.SetDBGrid(&unbound);
        QVERIFY(!gridReport.Build());
        PrintGrid(&unbound, QStringLiteral("x"));
        {
            // The grid dies at the end of the block while the report still refers to it. DBGrid
            // must then give null and not a dangling pointer, so the report has to notice the
            // destruction by itself.
            auto grid = std::make_unique<TrDBGrid>();
            gridReport.SetDBGrid(grid.get());
        }
        QVERIFY(!gridReport.DBGrid());
        TQuickRep::setPreviewInterface(nullptr);
        QCOMPARE(preview.Shown, 0);
    }
};

// Creates the QApplication that the widgets need before the tests run. The moc output is included
// at the end because the class with Q_OBJECT is defined in this source and must be complete by
// then.
QTEST_MAIN(TestQRDBGridReport)
#include "tst_qrdbgridreport.moc"
