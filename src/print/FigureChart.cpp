#include "print/FigureChart.h"

#include "components/db/DisplayFormat.h"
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

QString DynamicsTitle(const TDynamicsSeries &s)
{
    return QStringLiteral("%1, %2\n%3").arg(s.RowName, s.ColumnTitle, s.Subject);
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
        chart->addSeries(line);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        line->attachAxis(x);
        line->attachAxis(y);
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
        chart->addSeries(bars);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(x);
        bars->attachAxis(y);
    }
    y->setRange(low, high > low ? high * 1.05 : low + 1);
    y->applyNiceNumbers();
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart.release();
}

QChart *NewSharesChart(const TBranchShares &s)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("%1, %2\n%3: филиалы, %4").arg(s.RowName, s.ColumnTitle, s.Subject, s.PeriodName));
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
    auto *y = new QValueAxis;
    y->setTitleText(s.ColumnTitle);
    Localise(chart.get(), y, s.Format);
    chart->addSeries(bars);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    y->setRange(low, high > low ? high * 1.1 : low + 1);
    y->applyNiceNumbers();
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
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
        svg.setTitle(chart->title());
        svg.setDescription(QStringLiteral("Отчетность"));
        QPainter painter;
        if (!painter.begin(&svg))
            throw EReportError(QStringLiteral("Не удалось создать рисунок SVG"));
        Render(chart, &painter, QRectF(QPointF(0, 0), pixels), pixels);
        painter.end();
    } else if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setTitle(chart->title());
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
    book.Str(0, 0, QStringLiteral("Динамика показателя"), book.Title);
    book.Str(1, 0, s.TemplateName);
    book.Str(2, 0, QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle));
    book.Str(3, 0, s.Subject);
    lxw_row_t row = 4;
    if (s.LeftOut > 0)
        book.Str(row++, 0, QStringLiteral("В свод не вошли данные организаций, на которые у вас нет права чтения: %1.")
                               .arg(s.LeftOut));
    ++row;
    const lxw_row_t header = row++;
    book.Str(header, 0, QStringLiteral("Период"), book.Header);
    book.Str(header, 1, s.ColumnTitle, book.Header);
    lxw_format *number = book.Number(s.Format);
    const lxw_row_t first = row;
    for (const TDynamicsPoint &p : s.Points) {
        book.Str(row, 0, p.PeriodName, book.Text);
        if (p.Value.isNull() || !p.Value.isValid())
            Check(worksheet_write_blank(book.Sheet, row, 1, number));
        else
            Check(worksheet_write_number(book.Sheet, row, 1, p.Value.toDouble(), number));
        ++row;
    }
    const lxw_row_t last = row - 1;
    Check(worksheet_set_column(book.Sheet, 0, 0, 28, nullptr));
    Check(worksheet_set_column(book.Sheet, 1, 1, 18, nullptr));

    lxw_chart *chart = workbook_add_chart(book.Book, kind == TChartKind::Line ? LXW_CHART_LINE : LXW_CHART_COLUMN);
    lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
    const char *sheet = book.Keep(book.SheetName);
    chart_series_set_categories(series, sheet, first, 0, last, 0);
    chart_series_set_values(series, sheet, first, 1, last, 1);
    chart_series_set_name(series, book.Keep(s.Subject));
    if (kind == TChartKind::Line)
        chart_series_set_marker_type(series, LXW_CHART_MARKER_CIRCLE);
    chart_title_set_name(chart, book.Keep(QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle)));
    chart_axis_set_name(chart->x_axis, book.Keep(QStringLiteral("Период")));
    chart_axis_set_name(chart->y_axis, book.Keep(s.ColumnTitle));
    chart_axis_set_num_format(chart->y_axis, book.Keep(SpreadsheetNumberFormat(s.Format)));
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    lxw_chart_options options{};
    options.x_scale = 1.6;
    options.y_scale = 1.4;
    Check(worksheet_insert_chart_opt(book.Sheet, header, 3, chart, &options));
    worksheet_set_paper(book.Sheet, 9);
    worksheet_set_landscape(book.Sheet);
    book.Commit();
}

void WriteSharesXlsx(const TBranchShares &s, const QString &fileName)
{
    TChartBook book(fileName);
    book.Str(0, 0, QStringLiteral("Показатель по филиалам"), book.Title);
    book.Str(1, 0, s.TemplateName);
    book.Str(2, 0, QStringLiteral("%1, %2").arg(s.RowName, s.ColumnTitle));
    book.Str(3, 0, QStringLiteral("%1, %2").arg(s.Subject, s.PeriodName));
    lxw_row_t row = 4;
    if (s.LeftOut > 0)
        book.Str(row++, 0, QStringLiteral("Не показаны организации, на которые у вас нет права чтения: %1.").arg(s.LeftOut));
    ++row;
    const lxw_row_t header = row++;
    book.Str(header, 0, QStringLiteral("Организация"), book.Header);
    book.Str(header, 1, s.ColumnTitle, book.Header);
    book.Str(header, 2, QStringLiteral("Доля"), book.Header);
    lxw_format *number = book.Number(s.Format);
    const lxw_row_t first = row;
    for (const TBranchShare &b : s.Branches) {
        book.Str(row, 0, b.Name, book.Text);
        if (b.Value.isNull())
            Check(worksheet_write_blank(book.Sheet, row, 1, number));
        else
            Check(worksheet_write_number(book.Sheet, row, 1, b.Value.toDouble(), number));
        Check(worksheet_write_number(book.Sheet, row, 2, b.Share, book.Percent));
        ++row;
    }
    const lxw_row_t last = row - 1;
    book.Str(row, 0, QStringLiteral("Итого"), book.Header);
    Check(worksheet_write_number(book.Sheet, row, 1, s.Total, number));
    Check(worksheet_write_number(book.Sheet, row, 2, s.Branches.isEmpty() ? 0 : 1, book.Percent));
    Check(worksheet_set_column(book.Sheet, 0, 0, 40, nullptr));
    Check(worksheet_set_column(book.Sheet, 1, 2, 16, nullptr));
    if (!s.Branches.isEmpty()) {
        lxw_chart *chart = workbook_add_chart(book.Book, LXW_CHART_COLUMN);
        lxw_chart_series *series = chart_add_series(chart, nullptr, nullptr);
        const char *sheet = book.Keep(book.SheetName);
        chart_series_set_categories(series, sheet, first, 0, last, 0);
        chart_series_set_values(series, sheet, first, 1, last, 1);
        chart_series_set_name(series, book.Keep(s.ColumnTitle));
        chart_series_set_labels(series);
        chart_title_set_name(chart, book.Keep(QStringLiteral("%1, %2").arg(s.RowName, s.PeriodName)));
        chart_axis_set_name(chart->x_axis, book.Keep(QStringLiteral("Организация")));
        chart_axis_set_name(chart->y_axis, book.Keep(s.ColumnTitle));
        chart_axis_set_num_format(chart->y_axis, book.Keep(SpreadsheetNumberFormat(s.Format)));
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        lxw_chart_options options{};
        options.x_scale = 1.6;
        options.y_scale = 1.4;
        Check(worksheet_insert_chart_opt(book.Sheet, header, 4, chart, &options));
    }
    worksheet_set_paper(book.Sheet, 9);
    worksheet_set_landscape(book.Sheet);
    book.Commit();
}
