/*
 * Turns a table on the screen into a report and previews or prints it. Build reads the grid's
 * visible columns and rows into a TQuickRep plus a record source, while LayOutColumns places the
 * columns and spreads them over several parts when they are wider than the page. Preview and Print
 * call Build anew each time, then run the report with the data set's controls disabled. The
 * settings of the TQRDBGridReport object therefore have to be complete before either is called.
 * Around generation the data set's position is kept in a bookmark and put back.
 */
#include "print/QRDBGridReport.h"

#include "print/GridReportSource.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRExpr.h"
#include "print/QRLabel.h"
#include "print/QRPage.h"
#include "print/QRSysData.h"
#include "print/QuickRep.h"

#include "components/db/DataSet.h"
#include "components/db/DataSetModel.h"
#include "components/db/Field.h"
#include "components/widgets/DBGrid.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <optional>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace {
// Tolerance in mm for comparing summed widths, so that columns which exactly fill the page are not
// pushed to a new part by rounding.
constexpr double kEps = 1e-6;
// Room between a cell's text and its rules, mm.
constexpr double kCellPadding = 0.5;

// A control that only draws rules along a column of a band, as high as the band.
TQRLabel *AddRule(TQRBand *band, const QString &name, const TQRFrame &frame, double left, double width)
{
    // The label gets no text and belongs to the band as its child. Its height is taken from the
    // band now, so the band's Height must be set before; FrameToBandBottom covers growth later on.
    auto *rule = new TQRLabel(band);
    rule->setObjectName(name);
    rule->Frame = frame;
    rule->FrameToBandBottom = true;
    rule->setGeometry(left, 0, width, band->Height);
    return rule;
}

QFont DefaultFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    return font;
}

// Keeps only the horizontal part of an alignment and centres vertically: AlignTop alone becomes
// left and vertically centred, AlignRight | AlignTop becomes right and vertically centred.
Qt::Alignment Horizontal(Qt::Alignment alignment)
{
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    return (h ? h : Qt::AlignLeft) | Qt::AlignVCenter;
}

// White counts as no colour: a band with a white or invalid colour is transparent and paints no
// background.
void ApplyBandSettings(TQRBand *band, const TrQRBand &settings)
{
    band->Color = settings.Color;
    band->Transparent = !settings.Color.isValid() || settings.Color == QColor(Qt::white);
    band->Frame = settings.Frame;
    band->setFont(settings.font());
}

// The band's lines from 'top' down, each as high as the band's font plus 1 mm; returns the new
// running top.
double AddLines(
    TQRBand *band, const TrQRBand &settings, double top, double dpi, const QString &namePrefix)
{
    // A 10 point font is 3.53 mm high, so each line takes 4.53 mm; two lines starting at 0 return
    // 9.06, which callers use as the band height or as the top of what follows.
    const double height = TQRDBGridReport::FontHeightMm(settings.font(), dpi) + 1;
    int n = 0;
    for (const QString &line : settings.printedLines()) {
        TQRControl *control = nullptr;
        if (settings.ValueAsExpr)
            control = new TQRExpr(band, line);
        else
            control = new TQRLabel(band, line);
        // Numbered from 1 within the band, so the first line of the title is TitleLine1.
        control->setObjectName(namePrefix + QString::number(++n));
        control->Transparent = true;
        control->WordWrap = false;
        // The text is laid out over the band's whole width, which is why the geometry below can
        // give a width of 0.
        control->AlignToBand = true;
        control->Alignment = Horizontal(settings.Alignment);
        control->setGeometry(0, top, 0, height);
        top += height;
    }
    return top;
}

// Falls back to 96 without a widget or when it reports no resolution, so the result can be divided
// by.
double ScreenDpi(const QWidget *widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 0;
    return dpi > 0 ? dpi : 96;
}
} // namespace

// The data set position saved for one generation. The model is held with the bookmark because a
// bookmark means something only for the data set it came from; the QPointer turns null if that
// model is destroyed.
struct TQRDBGridReport::Mark
{
    QPointer<QObject> model; // the data set is reached through the grid's model
    TBookmark bookmark;
    bool valid = false;
};

TQRDBGridReport::TQRDBGridReport(QObject *parent)
    : QObject(parent)
    , Title(DefaultFont())
    , PageHeader(DefaultFont())
    , ColumnHeader(DefaultFont())
    , Detail(DefaultFont())
    , PageFooter(DefaultFont())
    , Summary(DefaultFont())
    , m_font(DefaultFont())
    , m_mark(std::make_unique<Mark>())
{ }

TQRDBGridReport::~TQRDBGridReport()
{
    // The report goes before the records it reads.
    m_report.reset();
}

// Hands the font on to the settings of all six bands. It reaches paper with the next Build, which
// reads m_font and the band settings; a report already built is not touched.
void TQRDBGridReport::SetFont(const QFont &font)
{
    m_font = font;
    for (TrQRBand *band : { &Title, &PageHeader, &ColumnHeader, &Detail, &PageFooter, &Summary })
        band->parentFontChanged(font);
}

// 96 pixels at 96 dpi give 25.4 mm; a resolution of zero or less counts as 96.
double TQRDBGridReport::PixelsToMm(double pixels, double dpi)
{
    return pixels * 25.4 / (dpi > 0 ? dpi : 96);
}

// A font sized in points does not depend on dpi: 10 points are always 3.53 mm. One sized in pixels
// does: 16 pixels at 96 dpi are 4.23 mm.
double TQRDBGridReport::FontHeightMm(const QFont &font, double dpi)
{
    // The font's em height: its point size, or its pixel size at the screen's resolution.
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * 25.4 / 72.0;
    if (font.pixelSize() > 0)
        return PixelsToMm(font.pixelSize(), dpi);
    // Neither size is set on the font, so the size of the font actually resolved for it is used.
    return PixelsToMm(QFontInfo(font).pixelSize(), dpi);
}

// Null without a grid, without a model, or when the grid shows a model other than TDataSetModel;
// callers take null as a plain table with no cursor to keep.
TDataSet *TQRDBGridReport::DataSet() const
{
    auto *model = m_grid ? qobject_cast<TDataSetModel *>(m_grid->model()) : nullptr;
    return model ? model->DataSet() : nullptr;
}

// Makes a fresh report from the grid's present state and stores it in m_report, replacing the
// former one. Returns false, leaving the former report as it was, when there is no grid, no model,
// or a data-aware model without a data set.
bool TQRDBGridReport::Build()
{
    QTableView *grid = m_grid;
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    // A data-aware grid prints its data set's fields; any other table its model's columns.
    auto *dataModel = qobject_cast<TDataSetModel *>(model);
    if (!model || (dataModel && !dataModel->DataSet()))
        return false;

    // Rows the grid has not fetched yet print as well.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QList<int> rows;
    if (SelectedRecordsOnly) {
        if (QItemSelectionModel *selection = grid->selectionModel()) {
            // The selection lists cells, not rows, and in no promised order: cells in rows 4, 2,
            // 2, 4 must become rows 2, 4, or a row would print once per selected cell. With
            // nothing selected the list stays empty.
            for (const QModelIndex &index : selection->selectedIndexes())
                rows << index.row();
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        }
    } else {
        for (int r = 0; r < model->rowCount(); ++r)
            rows << r;
    }

    const double dpi = ScreenDpi(grid);
    auto report = std::make_unique<TQuickRep>();
    report->setObjectName(QStringLiteral("QRDBGridReportRep"));
    report->Page = Page;
    report->ReportTitle = ReportTitle;
    report->FirstPageHeader = PageHeaderOnFirstPage;
    report->setFont(m_font);
    auto records = std::make_unique<TGridReportSource>(model, rows);

    // This band exists only when it has text, while the other bands are always added, if need be
    // with no height.
    if (PageHeader.hasText()) {
        TQRBand *band = report->addBand(rbPageHeader, QStringLiteral("PageHeaderBand"));
        ApplyBandSettings(band, PageHeader);
        band->Height = AddLines(band, PageHeader, 0, dpi, QStringLiteral("PageHeaderLine"));
    }

    TQRBand *title = report->addBand(rbTitle, QStringLiteral("TitleBand"));
    ApplyBandSettings(title, Title);
    double top = 0;
    // The report title takes the first line of the band, in the title font, and the lines of the
    // Title settings start below it.
    if (!ReportTitle.isEmpty()) {
        auto *label = new TQRLabel(title, ReportTitle);
        label->setObjectName(QStringLiteral("ReportTitleLabel"));
        label->AlignToBand = true;
        label->Alignment = Horizontal(Title.Alignment);
        const double height = FontHeightMm(Title.font(), dpi) + 1;
        label->setGeometry(0, 0, 0, height);
        top = height;
    }
    title->Height = AddLines(title, Title, top, dpi, QStringLiteral("TitleLine"));

    TQRBand *header = report->addBand(rbColumnHeader, QStringLiteral("ColumnHeaderBand"));
    ApplyBandSettings(header, ColumnHeader);
    header->Height = FontHeightMm(ColumnHeader.font(), dpi) + 1.5;

    TQRBand *detail = report->addBand(rbDetail, QStringLiteral("DetailBand"));
    ApplyBandSettings(detail, Detail);
    detail->Height = FontHeightMm(Detail.font(), dpi) + 1;

    const QHeaderView *titles = grid->horizontalHeader();
    // The grid's fixed columns name a row; without them, its first printed column does.
    const auto *dbGrid = qobject_cast<const TrDBGrid *>(grid);
    const int fixedColumns = dbGrid ? dbGrid->FixedCols() : 0;

    // Every printed column as the grid shows it: as wide as on the screen, or as the printed
    // texts need (the title's longest word and every cell's text in the font it prints in).
    m_columns.clear();
    // Goes by visual position, so columns the user has moved print in the order seen on the
    // screen; 'column' is the model's own index, which all model calls need.
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int column = titles->logicalIndex(visual);
        if (column < 0 || titles->isSectionHidden(column))
            continue;
        // A column of a data-aware grid with no field behind it is left out.
        TField *field = dataModel ? dataModel->FieldAt(column) : nullptr;
        if (dataModel && !field)
            continue;
        TColumn c;
        c.Title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const QFont titleFont = UseGridSettings ? titles->font() : m_font;
        QFont cellFont = UseGridSettings ? grid->font() : m_font;
        // The column's own font and colours, as "Настройка..." set them for the grid.
        if (UseGridSettings && dataModel && model->rowCount() > 0) {
            // The hooks are asked for row 0 only, and the answer applies to the whole printed
            // column; hence the check above that there is a row.
            if (dataModel->CellFont)
                if (const std::optional<QFont> own = dataModel->CellFont(0, field, grid->font()))
                    c.CellFont = *own;
            if (dataModel->CellBackground)
                if (const std::optional<QColor> own = dataModel->CellBackground(0, field))
                    c.Background = *own;
            if (dataModel->CellForeground)
                if (const std::optional<QColor> own = dataModel->CellForeground(0, field))
                    c.Foreground = *own;
        }
        if (c.CellFont)
            cellFont = *c.CellFont;
        double needed = 0;
        const QFontMetricsF titleMetrics(TQRPage::layoutFont(titleFont));
        // Titles wrap between words, so the longest word sets the least width. Cells are measured
        // with their full text, over all rows to be printed.
        for (const QString &word : c.Title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            needed = std::max(needed, titleMetrics.horizontalAdvance(word) / TQRPage::kUnitsPerMm);
        const QFontMetricsF cellMetrics(TQRPage::layoutFont(cellFont));
        for (int r : std::as_const(rows))
            needed = std::max(needed,
                cellMetrics.horizontalAdvance(model->data(model->index(r, column), Qt::DisplayRole).toString())
                    / TQRPage::kUnitsPerMm);
        // With a longest title word of 18 mm and a widest cell of 22 mm, Needed is 22 + 1 + 0.3 =
        // 23.3. A section of 60 pixels at 96 dpi is 15.9 mm, so Width becomes 23.3; one of 160
        // pixels is 42.3 mm and keeps its screen width.
        c.Needed = needed + 2 * kCellPadding + 0.3;
        c.Width = std::max(PixelsToMm(titles->sectionSize(column), dpi), c.Needed);
        c.Fixed = visual < fixedColumns;
        // This name links the printed cell to its data: the record source maps it to the model
        // column, and the TQRDBText made in LayOutColumns looks it up. Columns without a field get
        // a name from their model index, COLUMN1 for index 0.
        c.FieldName = field ? field->FieldName() : QStringLiteral("COLUMN%1").arg(column + 1);
        const QVariant titleAlignment = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        c.TitleAlignment = Horizontal(titleAlignment.isValid() ? Qt::Alignment(titleAlignment.toInt())
                                                                : titles->defaultAlignment());
        Qt::Alignment alignment = field ? field->Alignment() : Qt::AlignLeft;
        // A plain table has no field to ask, so the first printed row decides the alignment of the
        // whole column.
        if (!field && !rows.isEmpty())
            if (const QVariant own = model->data(model->index(rows.first(), column), Qt::TextAlignmentRole); own.isValid())
                alignment = Qt::Alignment(own.toInt());
        c.CellAlignment = Horizontal(alignment);
        records->addField(c.FieldName, column);
        m_columns.append(c);
    }
    // LayOutColumns can run again after Build has returned, so the fonts and bands it needs are
    // kept in members. They must be set, along with m_columns and both band heights, before the
    // call below.
    m_titleFont = titles->font();
    m_gridFont = grid->font();
    m_header = header;
    m_detail = detail;
    LayOutColumns(report.get());
    // A page changed in the preview's page setup splits the columns anew.
    report->BeforeLayout = [this](TQuickRep *sender) {
        // A new layout deletes and recreates the column controls, so it is done only when the
        // usable width really differs from the one last laid out.
        if (qAbs(sender->Page.columnWidth() - m_laidOutWidth) > kEps)
            LayOutColumns(sender);
    };

    TQRBand *footer = report->addBand(rbPageFooter, QStringLiteral("PageFooterBand"));
    ApplyBandSettings(footer, PageFooter);
    top = AddLines(footer, PageFooter, 0, dpi, QStringLiteral("PageFooterLine"));
    // Page number and date share one line under the footer's own lines, one aligned left and the
    // other right over the full band. With two 10 point lines above, top is 9.06 and the band
    // 13.58 mm high.
    const double footerLine = FontHeightMm(PageFooter.font(), dpi) + 1;
    auto *page = new TQRSysData(footer, TQRSysData::qrsPageNumber);
    page->setObjectName(QStringLiteral("PageNumber"));
    page->Text = QStringLiteral("Страница ");
    page->AlignToBand = true;
    page->Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    page->setGeometry(0, top, 0, footerLine);
    auto *date = new TQRSysData(footer, TQRSysData::qrsDateTime);
    date->setObjectName(QStringLiteral("PrintDate"));
    date->AlignToBand = true;
    date->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    date->setGeometry(0, top, 0, footerLine);
    footer->Height = top + footerLine;

    TQRBand *summary = report->addBand(rbSummary, QStringLiteral("SummaryBand"));
    ApplyBandSettings(summary, Summary);
    summary->Height = AddLines(summary, Summary, 0, dpi, QStringLiteral("SummaryLine"));

    // The report gets a plain pointer; m_records takes over ownership below, and moving the
    // unique_ptr leaves the object where it is.
    report->setDataSource(records.get());
    report->BeforePrint = [this](TQuickRep *, bool &) { SaveBookmark(); };
    report->AfterPrint = [this](TQuickRep *) { RestoreBookmark(); };
    report->AfterPreview = [this](TQuickRep *) { RestoreBookmark(); };

    // The order matters: assigning m_report first destroys the former report while the records it
    // reads still exist.
    m_report = std::move(report);
    m_records = std::move(records);
    // Runs once the new report is in place and before Preview or Print starts it.
    if (BeforePrint)
        BeforePrint(this);
    return true;
}

// Recreates the title and cell controls for the report's current page width. First it picks the
// key columns repeated in every part, then gives each other column a part and a left edge, then
// creates the controls from those lists. It relies on m_columns, m_header and m_detail from Build.
void TQRDBGridReport::LayOutColumns(TQuickRep *report)
{
    TQRBand *header = m_header;
    TQRBand *detail = m_detail;
    // Clears the controls of an earlier layout, which would otherwise print twice and share their
    // names with the new ones. The pointers come in a list of their own, so deleting children does
    // not disturb the loop.
    qDeleteAll(header->controls());
    qDeleteAll(detail->controls());
    const double bandWidth = report->Page.columnWidth();
    m_laidOutWidth = bandWidth;

    // The key columns print at the left of every part while they leave at least half of the
    // page to the others; the last of them go with the rest where they would not.
    QList<bool> key;
    for (const TColumn &c : std::as_const(m_columns))
        key << c.Fixed;
    // Without fixed columns the first one serves as key; the empty check is needed because first()
    // requires an element.
    if (!key.isEmpty() && !key.contains(true))
        key.first() = true;
    double keysWidth = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        // Each key is tested on its own. On a 190 mm band the limit is 95: with fixed columns of
        // 40, 70 and 50 mm the first fits, the second would make 110 and is dropped to the
        // ordinary columns, and the third still fits at 90.
        if (key.at(i) && keysWidth + m_columns.at(i).Width <= bandWidth / 2 + kEps)
            keysWidth += m_columns.at(i).Width;
        else
            key[i] = false;
    }
    // The other columns fill the parts from the left in their order, each part as many as fit
    // beside the keys; a column wider than that room is narrowed to it (its texts wrap).
    QList<double> lefts(m_columns.size(), 0), widths(m_columns.size(), 0);
    // Key columns keep -1, which prints a control in every part.
    QList<int> parts(m_columns.size(), -1);
    int partCount = 1;
    {
        double left = 0;
        for (int i = 0; i < m_columns.size(); ++i)
            if (key.at(i)) {
                lefts[i] = left;
                widths[i] = m_columns.at(i).Width;
                left += widths[i];
            }
        bool partHasColumns = false;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (key.at(i))
                continue;
            widths[i] = std::min(m_columns.at(i).Width, bandWidth - keysWidth);
            // With 190 mm and a 30 mm key, columns of 100 and 80 mm do not fit together: the first
            // ends at 130, the second would end at 210, so it opens part 2 and starts at 30 again,
            // beside the repeated key. A part gets at least one column before the next is opened.
            if (partHasColumns && left + widths[i] > bandWidth + kEps) {
                ++partCount;
                left = keysWidth;
                partHasColumns = false;
            }
            parts[i] = partCount - 1;
            lefts[i] = left;
            left += widths[i];
            partHasColumns = true;
        }
    }
    report->Parts = partCount;

    const bool horizontal = PrintGridLines == glHorizontal || PrintGridLines == glBoth;
    const bool vertical = PrintGridLines == glVertical || PrintGridLines == glBoth;
    for (int i = 0; i < m_columns.size(); ++i) {
        const TColumn &col = m_columns.at(i);
        // Title, fill, cell and rules of one column share this number, counted from 1 in printing
        // order.
        const QString number = QString::number(i + 1);
        const double width = widths.at(i);
        const double left = lefts.at(i);
        const int part = parts.at(i);

        auto *caption = new TQRLabel(header, col.Title);
        caption->setObjectName(QStringLiteral("Title") + number);
        caption->Part = part;
        caption->Alignment = col.TitleAlignment;
        // Otherwise the caption keeps the font of its band; the same holds for the cell below.
        if (UseGridSettings)
            caption->setFont(m_titleFont);
        caption->AutoSize = false;
        // A long title wraps, and the header band grows with it.
        caption->WordWrap = true;
        caption->AutoStretch = true;

        // A white background needs no fill. Any other colour gets a label of its own as wide as
        // the column, because the cell's text control is narrower by the padding.
        if (col.Background && col.Background->isValid() && *col.Background != QColor(Qt::white)) {
            auto *fill = new TQRLabel(detail);
            fill->setObjectName(QStringLiteral("CellFill") + number);
            fill->Part = part;
            fill->setGeometry(left, 0, width, detail->Height);
            fill->Transparent = false;
            fill->Color = *col.Background;
            fill->FrameToBandBottom = true;
        }
        auto *cell = new TQRDBText(detail, col.FieldName);
        cell->setObjectName(QStringLiteral("Cell") + number);
        cell->Part = part;
        cell->Alignment = col.CellAlignment;
        if (UseGridSettings)
            cell->setFont(col.CellFont ? *col.CellFont : m_gridFont);
        if (col.Foreground && col.Foreground->isValid())
            cell->FontColor = *col.Foreground;
        cell->AutoSize = false;
        // A text wider than its narrowed column goes on over more lines rather than being cut.
        cell->AutoStretch = AutoStretch || width + kEps < col.Needed;

        // The rules run along the column's edges; the texts keep a little room from them.
        TQRFrame titleFrame, cellFrame;
        // Each row draws only its bottom rule, as the rule above it belongs to the previous row or
        // to the header. In the same way a column draws only its right side, so no edge between
        // neighbours is drawn twice.
        if (horizontal) {
            titleFrame.DrawTop = titleFrame.DrawBottom = true;
            cellFrame.DrawBottom = true;
        }
        if (vertical) {
            titleFrame.DrawRight = cellFrame.DrawRight = true;
            // The column at the page's left draws the left rule (in each part).
            if (left < kEps)
                titleFrame.DrawLeft = cellFrame.DrawLeft = true;
        }
        // Testing the title frame covers both, since every setting that gives the cell a rule
        // gives the title one too.
        if (titleFrame.any()) {
            auto *titleRule = AddRule(header, QStringLiteral("TitleRule") + number, titleFrame, left, width);
            auto *cellRule = AddRule(detail, QStringLiteral("CellRule") + number, cellFrame, left, width);
            titleRule->Part = cellRule->Part = part;
        }
        // In a column narrower than 2 mm the padding shrinks to a quarter of the width, so at
        // least half is left for the text: 1 mm gives 0.25 on each side.
        const double pad = std::min(kCellPadding, width / 4);
        caption->setGeometry(left + pad, 0, width - 2 * pad, header->Height);
        cell->setGeometry(left + pad, 0, width - 2 * pad, detail->Height);
    }
}

// Marks the old bookmark invalid first, so that when there is no active data set RestoreBookmark
// does nothing instead of going back to an earlier position.
void TQRDBGridReport::SaveBookmark()
{
    TDataSet *dataSet = DataSet();
    m_mark->valid = false;
    if (!dataSet || !dataSet->Active())
        return;
    m_mark->model = m_grid ? m_grid->model() : nullptr;
    m_mark->bookmark = dataSet->Bookmark();
    m_mark->valid = true;
}

// Works once per saved bookmark: it is hooked to both AfterPrint and AfterPreview, and whichever
// comes second finds the mark used up unless another generation has saved a new one. It also does
// nothing if the grid has got another model since.
void TQRDBGridReport::RestoreBookmark()
{
    TDataSet *dataSet = DataSet();
    if (!m_mark->valid || !dataSet || !m_grid || m_mark->model != m_grid->model())
        return;
    m_mark->valid = false;
    if (dataSet->Active() && dataSet->BookmarkValid(m_mark->bookmark))
        dataSet->GotoBookmark(m_mark->bookmark);
}

// Returns quietly when Build finds nothing to print from. DisableControls and EnableControls must
// stay paired on both paths; the exception is passed on only after the controls are enabled again.
void TQRDBGridReport::Preview()
{
    if (!Build())
        return;
    TDataSet *dataSet = DataSet();
    if (dataSet)
        dataSet->DisableControls();
    try {
        m_report->previewModal();
    } catch (...) {
        if (dataSet)
            dataSet->EnableControls();
        throw;
    }
    if (dataSet)
        dataSet->EnableControls();
}

void TQRDBGridReport::Print(QPrinter *printer)
{
    if (!Build())
        return;
    TDataSet *dataSet = DataSet();
    if (dataSet)
        dataSet->DisableControls();
    // The same pairing as in Preview: a failed print must not leave the data set's controls
    // disabled.
    try {
        m_report->print(printer);
    } catch (...) {
        if (dataSet)
            dataSet->EnableControls();
        throw;
    }
    if (dataSet)
        dataSet->EnableControls();
}

// The title stands in the title band at the start of the report, so the page header repeats it
// only from the second page on. REPORTTITLE is set as an expression, evaluated when the band
// prints, not as literal text.
void SetUpWindowPrint(TQRDBGridReport &report, QTableView *grid, const QString &title)
{
    report.SetDBGrid(grid);
    report.ReportTitle = title;
    report.PageHeader.Value = QStringList { QStringLiteral("REPORTTITLE") };
    report.PageHeader.ValueAsExpr = true;
    report.PageHeaderOnFirstPage = false;
}

void PrintGrid(QTableView *grid, const QString &title)
{
    // Lives on the stack for the length of the modal preview; the report and its records are freed
    // on return, also when Preview throws.
    TQRDBGridReport gridReport;
    SetUpWindowPrint(gridReport, grid, title);
    gridReport.Preview();
}
