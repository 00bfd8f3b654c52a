#include "print/FigureChart.h"

#include "components/db/DisplayFormat.h"
#include "model/ReportOperations.h"
#include "print/ReportError.h"
#include "print/ReportTable.h"
#include "print/XlsxBook.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextDocumentFragment>
#include <QValueAxis>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

QString FigureText(const QString &format, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    return FormatFloat(format, value.toDouble());
}

int FormatDecimals(const QString &format)
{
    const QString positive = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype point = positive.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int n = 0;
    for (qsizetype i = point + 1; i < positive.size(); ++i) {
        const QChar c = positive.at(i);
        if (c != QLatin1Char('0') && c != QLatin1Char('#'))
            break;
        ++n;
    }
    return n;
}

namespace {

const QSizeF kA4Landscape(277, 190); // the printable part of a landscape A4 page, mm


// Russian number texts on the axes and point labels, with the column's decimals.
void Localise(QChart *chart, QValueAxis *axis, const QString &format)
{
    chart->setLocale(DefaultFormatLocale());
    chart->setLocalizeNumbers(true);
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(FormatDecimals(format)));
}

// A category's name is shown whole: the axis would cut it to its category's width ("II кварт...").
// More than three names stand upright, so that long ones neither run into each other nor reach
// past the axis's ends (the chart hides a label that would).
void ShowWholeLabels(QBarCategoryAxis *x)
{
    x->setTruncateLabels(false);
    x->setLabelsAngle(x->count() > 3 ? -90 : 0);
}

// Puts the series on the chart over the category axis `x` and the value axis `y`.
void AddSeries(QChart *chart, QAbstractSeries *series, QBarCategoryAxis *x, QValueAxis *y)
{
    chart->addSeries(series);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The value axis from the lowest value (0 at the most) to the highest with `headroom` above
// it, in round steps; the legend below the chart.
void FinishChart(QChart *chart, QValueAxis *y, double low, double high, double headroom)
{
    y->setRange(low, high > low ? high * headroom : low + 1);
    y->applyNiceNumbers();
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

// A chart's title is rich text: the figure on its first line, whose it is on the second; names
// show as they are written, an ampersand or an angle bracket too.
QString TwoLineTitle(const QString &first, const QString &second)
{
    return first.toHtmlEscaped() + QStringLiteral("<br>") + second.toHtmlEscaped();
}

// The title as plain text, for a file's properties.
QString PlainTitle(const QChart *chart)
{
    return QTextDocumentFragment::fromHtml(chart->title()).toPlainText().replace(QChar(0x2028), u' ');
}

QString DynamicsTitle(const TDynamicsSeries &s)
{
    return TwoLineTitle(QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle), s.Subject);
}

// Renders the chart, resized to `pixels`, into `target` of the painter.
void Render(QChart *chart, QPainter *painter, const QRectF &target, const QSizeF &pixels)
{
    QGraphicsScene own;
    QGraphicsScene *scene = chart->scene();
    const bool borrowed = scene == nullptr;
    if (borrowed) {
        own.addItem(chart);
        scene = &own;
    }
    const QSizeF kept = chart->size();
    chart->resize(pixels);
    scene->setSceneRect(QRectF(chart->pos(), pixels));
    scene->render(painter, target, QRectF(chart->pos(), pixels));
    if (borrowed)
        own.removeItem(chart);
    else
        chart->resize(kept);
}

void Check(lxw_error err)
{
    CheckXlsx(err);
}

// A workbook with one worksheet, written through a temporary file and committed whole.
class TChartBook : public TXlsxBook
{
public:
    explicit TChartBook(const QString &fileName)
        : TXlsxBook(fileName)
        , Book(Workbook())
    {
        Sheet = workbook_add_worksheet(Book, Keep(SheetName));
        Title = workbook_add_format(Book);
        format_set_bold(Title);
        format_set_font_size(Title, 12);
        Header = workbook_add_format(Book);
        format_set_bold(Header);
        format_set_border(Header, LXW_BORDER_THIN);
        format_set_bg_color(Header, 0xEDEDED);
        format_set_text_wrap(Header);
        Text = workbook_add_format(Book);
        format_set_border(Text, LXW_BORDER_THIN);
        Percent = workbook_add_format(Book);
        format_set_border(Percent, LXW_BORDER_THIN);
        format_set_num_format(Percent, "0.0%");
    }

    void Str(lxw_row_t r, lxw_col_t c, const QString &s, lxw_format *f = nullptr)
    {
        Check(worksheet_write_string(Sheet, r, c, Keep(s), f));
    }
    lxw_format *Number(const QString &displayFormat)
    {
        lxw_format *f = workbook_add_format(Book);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_num_format(f, Keep(SpreadsheetNumberFormat(displayFormat)));
        return f;
    }
    void Headers(lxw_row_t r, const QStringList &titles)
    {
        for (int c = 0; c < titles.size(); ++c)
            Str(r, lxw_col_t(c), titles.at(c), Header);
    }
    // A figure, or a blank cell of the same look for a null one.
    void Figure(lxw_row_t r, lxw_col_t c, const QVariant &value, lxw_format *f)
    {
        if (value.isNull() || !value.isValid())
            Check(worksheet_write_blank(Sheet, r, c, f));
        else
            Check(worksheet_write_number(Sheet, r, c, value.toDouble(), f));
    }
    // The opening of the sheet: its title, the template, the figure, the subject and the
    // note of what the rights left out; returns the row of the table's header.
    lxw_row_t Heading(const QStringList &lines, const QString &leftOut)
    {
        lxw_row_t row = 0;
        for (const QString &line : lines) {
            Str(row, 0, line, row == 0 ? Title : nullptr);
            ++row;
        }
        if (!leftOut.isEmpty())
            Str(row++, 0, leftOut);
        return row + 1;
    }
    // A native chart of `type` over the table's rows first..last: the categories in the first
    // column, the values in column 1, placed beside the table at its header.
    lxw_chart_series *AddChart(uint8_t type, lxw_row_t first, lxw_row_t last, const QString &seriesName,
                               const QString &title, const QString &categoriesName, const QString &valuesName,
                               const QString &format, lxw_row_t at, lxw_col_t column)
    {
        lxw_chart *chart = workbook_add_chart(Book, type);
        lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
        const char *sheet = Keep(SheetName);
        chart_series_set_categories(series, sheet, first, 0, last, 0);
        chart_series_set_values(series, sheet, first, 1, last, 1);
        chart_series_set_name(series, Keep(seriesName));
        chart_title_set_name(chart, Keep(title));
        chart_axis_set_name(chart->x_axis, Keep(categoriesName));
        chart_axis_set_name(chart->y_axis, Keep(valuesName));
        chart_axis_set_num_format(chart->y_axis, Keep(SpreadsheetNumberFormat(format)));
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        lxw_chart_options options{};
        options.x_scale = 1.6;
        options.y_scale = 1.4;
        Check(worksheet_insert_chart_opt(Sheet, at, column, chart, &options));
        return series;
    }
    // A4 landscape, then the file written whole.
    void Finish()
    {
        worksheet_set_paper(Sheet, 9);
        worksheet_set_landscape(Sheet);
        Commit();
    }

    const QString SheetName = QStringLiteral("Динамика");
    lxw_workbook *const Book;
    lxw_worksheet *Sheet = nullptr;
    lxw_format *Title = nullptr, *Header = nullptr, *Text = nullptr, *Percent = nullptr;
};

} // namespace

QString ShareCategory(const TBranchShare &branch)
{
    return QStringLiteral("%1 (%2 %)").arg(branch.Name, FormatFloat(QStringLiteral("0.0"), branch.Share * 100));
}

QChart *NewDynamicsChart(const TDynamicsSeries &s, TChartKind kind)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(DynamicsTitle(s));
    QStringList categories;
    for (const TDynamicsPoint &p : s.Points)
        categories << p.PeriodName;
    auto *x = new QBarCategoryAxis;
    x->setTitleText(QStringLiteral("Период"));
    x->append(categories);
    ShowWholeLabels(x);
    auto *y = new QValueAxis;
    y->setTitleText(s.ColumnTitle);
    Localise(chart.get(), y, s.Format);
    double low = 0, high = 0;
    if (kind == TChartKind::Line) {
        auto *line = new QLineSeries;
        line->setName(s.Subject);
        for (int i = 0; i < s.Points.size(); ++i) {
            const QVariant v = s.Points.at(i).Value;
            if (v.isNull() || !v.isValid())
                continue; // no figure: no point
            line->append(i, v.toDouble());
            low = std::min(low, v.toDouble());
            high = std::max(high, v.toDouble());
        }
        line->setPointsVisible(true);
        AddSeries(chart.get(), line, x, y);
    } else {
        auto *set = new QBarSet(s.Subject);
        for (const TDynamicsPoint &p : s.Points) {
            const double v = p.Value.isNull() || !p.Value.isValid() ? 0 : p.Value.toDouble();
            *set << v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        auto *bars = new QBarSeries;
        bars->append(set);
        AddSeries(chart.get(), bars, x, y);
    }
    FinishChart(chart.get(), y, low, high, 1.05);
    return chart.release();
}

QChart *NewSharesChart(const TBranchShares &s)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(TwoLineTitle(QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle),
                                 QStringLiteral("%1: филиалы, %2").arg(s.Subject, s.PeriodName)));
    QStringList categories;
    auto *set = new QBarSet(s.ColumnTitle);
    double high = 0, low = 0;
    for (const TBranchShare &b : s.Branches) {
        categories << ShareCategory(b);
        const double v = b.Value.isNull() ? 0 : b.Value.toDouble();
        *set << v;
        high = std::max(high, v);
        low = std::min(low, v);
    }
    auto *bars = new QBarSeries;
    bars->append(set);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->setLabelsPrecision(FormatDecimals(s.Format) + 6);
    auto *x = new QBarCategoryAxis;
    x->setTitleText(QStringLiteral("Организация (доля в итоге %1)").arg(FigureText(s.Format, s.Total)));
    x->append(categories);
    // Organisations' names are long: upright they would run over the axis title and the legend.
    // They stay cut to their bar's width here; the table beside the chart names them whole.
    auto *y = new QValueAxis;
    y->setTitleText(s.ColumnTitle);
    Localise(chart.get(), y, s.Format);
    AddSeries(chart.get(), bars, x, y);
    FinishChart(chart.get(), y, low, high, 1.1);
    return chart.release();
}

void SaveChart(QChart *chart, const QString &fileName, QSizeF sizeMm)
{
    if (sizeMm.isEmpty())
        sizeMm = kA4Landscape;
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    // Laid out as on a screen of 96 dots per inch; pictures at 150.
    const QSizeF pixels(sizeMm.width() / 25.4 * 96, sizeMm.height() / 25.4 * 96);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("png")) {
        const double scale = 150.0 / 96;
        QImage image((pixels * scale).toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            Render(chart, &painter, QRectF(QPointF(0, 0), pixels * scale), pixels);
        }
        if (!image.save(&buffer, "PNG"))
            throw EReportError(QStringLiteral("Не удалось сохранить диаграмму в PNG"));
    } else if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(pixels.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), pixels));
        svg.setTitle(PlainTitle(chart));
        svg.setDescription(QStringLiteral("Отчетность"));
        QPainter painter;
        if (!painter.begin(&svg))
            throw EReportError(QStringLiteral("Не удалось создать рисунок SVG"));
        Render(chart, &painter, QRectF(QPointF(0, 0), pixels), pixels);
        painter.end();
    } else if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setTitle(PlainTitle(chart));
        pdf.setCreator(QStringLiteral("Отчетность"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
        PaintChart(chart, &pdf);
    } else {
        throw EReportError(QStringLiteral("Диаграмма сохраняется в PNG, SVG или PDF: %1").arg(fileName));
    }
    buffer.close();
    CommitFile(fileName, buffer.data());
}

void PaintChart(QChart *chart, QPagedPaintDevice *device)
{
    QPainter painter;
    if (!painter.begin(device))
        throw EReportError(QStringLiteral("Не удалось начать печать диаграммы"));
    const QRectF page = painter.viewport();
    // The chart keeps the page's proportions at screen size, scaled up to the page.
    const double width = 1050;
    const QSizeF pixels(width, width * page.height() / page.width());
    Render(chart, &painter, page, pixels);
    painter.end();
}

void WriteDynamicsXlsx(const TDynamicsSeries &s, TChartKind kind, const QString &fileName)
{
    TChartBook book(fileName);
    const QString figure = QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle);
    const lxw_row_t header = book.Heading(
        {QStringLiteral("Динамика показателя"), s.TemplateName, figure, s.Subject},
        s.LeftOut > 0 ? ReportOps::SumLeftOutText(s.LeftOut) : QString());
    book.Headers(header, {QStringLiteral("Период"), s.ColumnTitle});
    lxw_format *number = book.Number(s.Format);
    const lxw_row_t first = header + 1;
    lxw_row_t row = first;
    for (const TDynamicsPoint &p : s.Points) {
        book.Str(row, 0, p.PeriodName, book.Text);
        book.Figure(row, 1, p.Value, number);
        ++row;
    }
    Check(worksheet_set_column(book.Sheet, 0, 0, 28, nullptr));
    Check(worksheet_set_column(book.Sheet, 1, 1, 18, nullptr));
    lxw_chart_series *series = book.AddChart(kind == TChartKind::Line ? LXW_CHART_LINE : LXW_CHART_COLUMN, first,
                                             row - 1, s.Subject, figure, QStringLiteral("Период"), s.ColumnTitle,
                                             s.Format, header, 3);
    if (kind == TChartKind::Line)
        chart_series_set_marker_type(series, LXW_CHART_MARKER_CIRCLE);
    book.Finish();
}

void WriteSharesXlsx(const TBranchShares &s, const QString &fileName)
{
    TChartBook book(fileName);
    const lxw_row_t header = book.Heading(
        {QStringLiteral("Показатель по филиалам"), s.TemplateName, QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle),
         QStringLiteral("%1, %2").arg(s.Subject, s.PeriodName)},
        s.LeftOut > 0
            ? QStringLiteral("Не показаны организации, на которые у вас нет права чтения: %1.").arg(s.LeftOut)
            : QString());
    book.Headers(header, {QStringLiteral("Организация"), s.ColumnTitle, QStringLiteral("Доля")});
    lxw_format *number = book.Number(s.Format);
    const lxw_row_t first = header + 1;
    lxw_row_t row = first;
    for (const TBranchShare &b : s.Branches) {
        book.Str(row, 0, b.Name, book.Text);
        book.Figure(row, 1, b.Value, number);
        Check(worksheet_write_number(book.Sheet, row, 2, b.Share, book.Percent));
        ++row;
    }
    book.Str(row, 0, QStringLiteral("Итого"), book.Header);
    Check(worksheet_write_number(book.Sheet, row, 1, s.Total, number));
    Check(worksheet_write_number(book.Sheet, row, 2, s.Branches.isEmpty() ? 0 : 1, book.Percent));
    Check(worksheet_set_column(book.Sheet, 0, 0, 40, nullptr));
    Check(worksheet_set_column(book.Sheet, 1, 2, 16, nullptr));
    if (!s.Branches.isEmpty())
        chart_series_set_labels(book.AddChart(LXW_CHART_COLUMN, first, row - 1, s.ColumnTitle,
                                              QStringLiteral("%1, %2").arg(s.RowName, s.PeriodName),
                                              QStringLiteral("Организация"), s.ColumnTitle, s.Format, header, 4));
    book.Finish();
}
