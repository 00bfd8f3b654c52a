/*
 * Turns a report's bands and records into finished pages. The step function drives the phases
 * Begin, Records, Summary and Finish, and hands control back once at least one page is complete.
 * Each band goes through printBand, which measures it with layoutBand, breaks the page if it does
 * not fit, and lets drawBand write it into m_page; finishPage passes that page to the printer. The
 * position m_y, the limit m_limit and the count m_bodyBands describe the open page, and m_last
 * remembers the latest record so that a following band can take it along to a new page.
 */
#include "print/QRGenerator.h"

#include "print/QRBand.h"
#include "print/QRControl.h"
#include "print/QRExpr.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"
#include "print/ReportDataSource.h"

#include <QFontMetricsF>
#include <algorithm>

namespace {
// Tolerance in millimetres, so that rounding alone does not break a page or stretch a control.
constexpr double kEps = 1e-6;
}

// Groups keep the order of the report's bands, and this order is their nesting: index 0 is the
// outermost level. Aggregates are collected from all bands, since a total may stand in a footer or
// a summary.
TQRGenerator::TQRGenerator(TQuickRep *report, TQRPrinter *out) : m_rep(report), m_out(out)
{
    for (TQRBand *b : m_rep->bands()) {
        if (b->BandType == rbGroupHeader)
            m_groups.append(b);
        for (TQRControl *c : b->controls()) {
            c->resetForGeneration();
            if (auto *e = qobject_cast<TQRExpr *>(c); e && e->isAggregate())
                m_aggregates.append(c);
        }
    }
}

// Takes the page number as it is now, so a context built before a page break is out of date after
// it.
TQREvalContext TQRGenerator::context() const
{
    TQREvalContext ctx;
    ctx.data = m_rep->dataSource();
    ctx.reportTitle = m_rep->ReportTitle;
    ctx.pageNumber = m_rep->m_pageNumber;
    return ctx;
}

// Stays at 99 until the phase is Done, since the summary and last page still follow the records.
// With 150 records in two parts m_total is 300, and after the first part the result is 50.
int TQRGenerator::progress() const
{
    if (m_phase == Done)
        return 100;
    if (m_total <= 0)
        return 0;
    return std::clamp(m_records * 100 / m_total, 0, 99);
}

bool TQRGenerator::isColumnBand(const TQRBand *band) const
{
    switch (band->effectiveType()) {
    case rbDetail: case rbGroupHeader: case rbGroupFooter: case rbColumnHeader:
        return true;
    default:
        return false;
    }
}

// Sums the designed heights without stretching. The guard ends the walk if child bands form a
// ring.
double TQRGenerator::chainDesignHeight(TQRBand *band) const
{
    double h = 0;
    int guard = 0;
    for (TQRBand *b = band; b && guard++ < 100; b = b->ChildBand)
        if (b->Enabled)
            h += b->Height;
    return h;
}

// The order sets the page from top to bottom: page header, titles on page 1 only, column header.
// The page number goes up first because the header may print it.
void TQRGenerator::startPage()
{
    const TQRPageSettings &ps = m_rep->Page;
    m_page = TQRPage(ps.paperSizeMm());
    m_pageOpen = true;
    ++m_rep->m_pageNumber;
    m_y = ps.TopMargin;
    m_column = 0;
    // Counts the bands since the top of the page or column, without page and column headers. While
    // it is 0 printBand does not break the page, so a band taller than a page is printed there
    // instead of turning pages forever.
    m_bodyBands = 0;
    TQRBand *footer = m_rep->bandOfType(rbPageFooter);
    // Body bands must end above this line. On A4 with a bottom margin of 10 and a footer of 8 it
    // is 297 - 10 - 8 = 279.
    m_limit = ps.paperSizeMm().height() - ps.BottomMargin - (footer ? chainDesignHeight(footer) : 0);

    if (TQRBand *header = m_rep->bandOfType(rbPageHeader)) {
        if (m_rep->m_pageNumber > 1 || m_rep->FirstPageHeader)
            printChain(header);
    }
    if (m_rep->m_pageNumber == 1) {
        for (TQRBand *b : m_rep->bands())
            if (b->BandType == rbTitle)
                printChain(b);
    }
    // Further columns on this page start here, below the header and titles.
    m_columnTop = m_y;
    if (TQRBand *ch = m_rep->bandOfType(rbColumnHeader))
        printChain(ch);
}

// Does nothing when no page is open. Footer bands are all measured before any is drawn, because
// the top of the first depends on their total height.
void TQRGenerator::finishPage(bool last)
{
    if (!m_pageOpen)
        return;
    TQRBand *footer = m_rep->bandOfType(rbPageFooter);
    if (footer && (!last || m_rep->LastPageFooter)) {
        // The footer sits at the bottom of the page whatever its height turns out to be.
        struct Item { TQRBand *band; QList<Placed> placed; double height; };
        QList<Item> items;
        double total = 0;
        const double width = m_rep->Page.usableWidth();
        int guard = 0;
        for (TQRBand *b = footer; b && guard++ < 100; b = b->ChildBand) {
            if (!b->Enabled)
                continue;
            bool printIt = true;
            if (b->BeforePrint)
                b->BeforePrint(b, printIt);
            if (!printIt)
                continue;
            Item it{b, {}, 0};
            it.height = layoutBand(b, width, it.placed);
            total += it.height;
            items.append(it);
        }
        const TQRPageSettings &ps = m_rep->Page;
        double y = ps.paperSizeMm().height() - ps.BottomMargin - total;
        for (const Item &it : items) {
            drawBand(it.band, ps.LeftMargin, y, width, it.height, it.placed);
            y += it.height;
        }
    }
    m_out->appendPage(m_page);
    m_page = TQRPage();
    m_pageOpen = false;
    // The step function compares this count to see that a page is complete.
    ++m_pagesDone;
}

// Moves to the next column while the page has one, and otherwise closes the page and opens
// another. Both ways print the column header again and reset m_bodyBands.
void TQRGenerator::newPageOrColumn()
{
    const int columns = std::max(1, m_rep->Page.Columns);
    if (m_column + 1 < columns) {
        ++m_column;
        m_y = m_columnTop;
        m_bodyBands = 0;
        if (TQRBand *ch = m_rep->bandOfType(rbColumnHeader))
            printChain(ch);
        return;
    }
    finishPage(false);
    startPage();
}

void TQRGenerator::printChain(TQRBand *band)
{
    int guard = 0;
    for (TQRBand *b = band; b && guard++ < 100; b = b->ChildBand)
        printBand(b);
}

// BeforePrint is asked first, and a band it refuses takes no space and adds nothing to the totals.
// Then come the totals, the measuring, a possible break and the drawing.
void TQRGenerator::printBand(TQRBand *band)
{
    if (!band->Enabled)
        return;
    bool printIt = true;
    if (band->BeforePrint)
        band->BeforePrint(band, printIt);
    if (!printIt)
        return;
    const TQRBandType type = band->effectiveType();
    const bool pageBand = type == rbPageHeader || type == rbColumnHeader;
    // Totals are counted before the layout, so an aggregate in the detail band already includes
    // its own record. The second test leaves out bands that merely act as detail, such as
    // children, which would count the record again.
    if (type == rbDetail && band->BandType == rbDetail)
        accumulateAll();

    const TQRPageSettings &ps = m_rep->Page;
    const bool inColumn = isColumnBand(band);
    const double width = inColumn ? ps.columnWidth() : ps.usableWidth();
    // On a page with no body band yet the forced break is skipped, which avoids an empty page.
    if (band->ForceNewPage && m_bodyBands > 0)
        newPageOrColumn();
    QList<Placed> placed;
    double height = layoutBand(band, width, placed);
    // With m_y at 270, a height of 12 and a limit of 279, the band would end at 282 and moves on.
    if (!pageBand && m_bodyBands > 0 && m_y + height > m_limit + kEps) {
        if (!band->KeepWithPrevious || !moveLastRecordToNextPage()) {
            newPageOrColumn();
            if (m_recording) {
                // The record goes on at the top of the new page: nothing of it to take along.
                m_last = LastRecord();
                m_last.page = m_rep->m_pageNumber;
                m_last.commands = m_page.commands().size();
                m_last.top = m_y;
                m_last.bodyBandsBefore = m_bodyBands;
            }
        }
        // Texts such as the page number may read differently on the new page.
        placed.clear();
        // Measured again, so a control's OnPrint may run twice for one printed band and should not
        // count its calls.
        height = layoutBand(band, width, placed);
    }
    // Worked out after the break, since the column may have changed. With a left margin of 10,
    // columns of 90 and a space of 5, the second column starts at 105.
    const double x = ps.LeftMargin + (inColumn ? m_column * (ps.columnWidth() + ps.ColumnSpace) : 0);
    drawBand(band, x, m_y, width, height, placed);
    if (m_recording && !pageBand)
        m_last.bands.append({ band, placed, x, m_y, width, height });
    m_y += height;
    if (!pageBand)
        ++m_bodyBands;
}

// Takes the latest record off the page and draws it at the top of the next, so that the band after
// it does not stand alone. It refuses when nothing is recorded, when the record is on another page
// or was the first on this one, and with several columns; printBand then makes an ordinary break.
bool TQRGenerator::moveLastRecordToNextPage()
{
    if (m_last.bands.isEmpty() || m_last.page != m_rep->m_pageNumber || m_last.bodyBandsBefore == 0
        || m_rep->Page.Columns > 1)
        return false;
    // Works on a copy, because m_last is cleared before the new page starts.
    const LastRecord last = m_last;
    m_last = LastRecord();
    // Cuts the page back to the commands it had before the record, so the finished page no longer
    // shows it.
    m_page.truncate(last.commands);
    m_y = last.top;
    m_bodyBands = last.bodyBandsBefore;
    newPageOrColumn();
    for (const Drawn &d : last.bands) {
        // Draws the texts and sizes as first laid out and passes false for notify, because
        // afterPrint has already run for these controls.
        drawBand(d.band, d.x, m_y, d.width, d.height, d.placed, false);
        m_y += d.height;
        ++m_bodyBands;
    }
    return true;
}

// Works out texts and rectangles without drawing. The band grows by the largest growth of a single
// control, not by the sum: if one grows from 5 to 9 and another from 5 to 7, a band of 6 becomes
// 10.
double TQRGenerator::layoutBand(TQRBand *band, double width, QList<Placed> &placed)
{
    const TQREvalContext ctx = context();
    double extra = 0;
    for (TQRControl *c : band->controls()) {
        // A negative Part prints in each part, other values only in the part with that number.
        if (!c->Enabled || (c->Part >= 0 && c->Part != m_part))
            continue;
        QString text = c->printText(ctx);
        // The handler may change the text, so it runs before the text is measured.
        if (c->OnPrint)
            c->OnPrint(c, text);
        QRectF r(c->Left, c->Top, c->Width, c->Height);
        if (c->AlignToBand) {
            r.setLeft(0);
            r.setWidth(width);
        }
        if ((c->AutoSize || c->AutoStretch) && !text.isEmpty()) {
            const QFontMetricsF fm(TQRPage::layoutFont(c->font()));
            const double u = TQRPage::kUnitsPerMm;
            if (c->AutoSize && !c->WordWrap && !c->AlignToBand && c->Angle == 0) {
                // Measured in a huge rectangle so that nothing wraps; the 0.2 mm is slack for
                // rounding.
                const double w = fm.boundingRect(QRectF(0, 0, 1e7, 1e7), 0, text).width() / u + 0.2;
                // The box is fitted around its alignment: the right edge stays for right-aligned
                // text, the middle for centred text and the left edge otherwise.
                if (c->Alignment & Qt::AlignRight)
                    r.setLeft(r.right() - w);
                else if (c->Alignment & Qt::AlignHCenter)
                    r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
                else
                    r.setWidth(w);
            }
            if (c->AutoStretch) {
                const int flags = (c->WordWrap || c->AutoStretch) ? Qt::TextWordWrap : 0;
                const double h = fm.boundingRect(QRectF(0, 0, r.width() * u, 1e7), flags, text).height() / u;
                if (h > r.height() + kEps) {
                    extra = std::max(extra, h - r.height());
                    r.setHeight(h);
                }
            }
        }
        placed.append({c, text, r, 0});
    }
    const double height = band->Height + extra;
    // A second pass, because the full band height is known only after every control has been
    // measured.
    for (Placed &p : placed)
        p.frameBottom = p.control->FrameToBandBottom ? height : p.rect.bottom();
    return height;
}

// Paints from back to front: the band's fill, then for each control its fill, text and frame, and
// the band's frame last.
void TQRGenerator::drawBand(TQRBand *band, double x, double y, double width, double height,
                            const QList<Placed> &placed, bool notify)
{
    if (!band->Transparent && band->Color.isValid())
        m_page.addFill(QRectF(x, y, width, height), band->Color);
    for (const Placed &p : placed) {
        TQRControl *c = p.control;
        const QRectF r = p.rect.translated(x, y);
        if (!c->Transparent && c->Color.isValid())
            m_page.addFill(QRectF(r.left(), r.top(), r.width(), p.frameBottom - p.rect.top()), c->Color);
        if (!p.text.isEmpty())
            m_page.addText(r, p.text, c->font(), c->FontColor, int(c->Alignment),
                           c->WordWrap || c->AutoStretch, c->Angle);
        if (c->Frame.any()) {
            const double w = c->Frame.Width * kQRMmPerPoint;
            const double bottom = y + p.frameBottom;
            if (c->Frame.DrawTop)
                m_page.addLine(r.topLeft(), r.topRight(), w, c->Frame.Color);
            if (c->Frame.DrawBottom)
                m_page.addLine(QPointF(r.left(), bottom), QPointF(r.right(), bottom), w, c->Frame.Color);
            if (c->Frame.DrawLeft)
                m_page.addLine(r.topLeft(), QPointF(r.left(), bottom), w, c->Frame.Color);
            if (c->Frame.DrawRight)
                m_page.addLine(r.topRight(), QPointF(r.right(), bottom), w, c->Frame.Color);
        }
        // Skipped when a moved record is drawn a second time.
        if (notify)
            c->afterPrint();
    }
    if (band->Frame.any()) {
        const double w = band->Frame.Width * kQRMmPerPoint;
        const QRectF b(x, y, width, height);
        if (band->Frame.DrawTop)
            m_page.addLine(b.topLeft(), b.topRight(), w, band->Frame.Color);
        if (band->Frame.DrawBottom)
            m_page.addLine(b.bottomLeft(), b.bottomRight(), w, band->Frame.Color);
        if (band->Frame.DrawLeft)
            m_page.addLine(b.topLeft(), b.bottomLeft(), w, band->Frame.Color);
        if (band->Frame.DrawRight)
            m_page.addLine(b.topRight(), b.bottomRight(), w, band->Frame.Color);
    }
}

void TQRGenerator::accumulateAll()
{
    const TQREvalContext ctx = context();
    for (TQRControl *c : m_aggregates)
        c->accumulate(ctx);
}

// Goes through the records again for the next group of columns, on a new page. The count m_records
// is not reset, because m_total already covers all parts.
bool TQRGenerator::startNextPart()
{
    if (m_part + 1 >= m_rep->Parts)
        return false;
    ++m_part;
    // The records again from the first, with their groups and totals counted afresh.
    m_rep->dataSource()->first();
    m_rep->m_recordNumber = 0;
    // Treating the next record as the first opens all groups again without printing footers for
    // groups that are already closed.
    m_firstRecord = true;
    m_groupValues.clear();
    for (TQRControl *c : std::as_const(m_aggregates))
        c->resetForGeneration();
    m_last = LastRecord();
    finishPage(false);
    startPage();
    return true;
}

// Goes from the innermost level outwards to fromLevel, the reverse of the order in which the
// headers were printed.
void TQRGenerator::printGroupFooters(int fromLevel)
{
    for (int i = int(m_groups.size()) - 1; i >= fromLevel; --i)
        if (TQRBand *f = m_groups.at(i)->FooterBand)
            printChain(f);
}

// Closes and opens groups, prints the detail bands and moves the data source on.
void TQRGenerator::processRecord()
{
    TReportDataSource *data = m_rep->dataSource();
    ++m_rep->m_recordNumber;
    const TQREvalContext ctx = context();
    // The record's bands (its group headers and detail) are kept while they are on the page,
    // so a summary that must not stand alone can take them along.
    m_last = LastRecord();
    m_last.page = m_rep->m_pageNumber;
    m_last.commands = m_page.commands().size();
    m_last.top = m_y;
    m_last.bodyBandsBefore = m_bodyBands;
    m_recording = true;
    int changed = -1;
    for (int i = 0; i < m_groups.size(); ++i) {
        const QVariant v = m_groups.at(i)->groupValue(ctx);
        // Looks for the outermost level that changed. Everything inside it is reopened even if its
        // value is the same: when the region changes and the city name does not, both headers
        // print.
        if (m_firstRecord || v != m_groupValues.value(i)) {
            changed = i;
            break;
        }
    }
    if (changed >= 0) {
        // Footers of the old groups come before this record's detail band, so their totals do not
        // include it yet.
        if (!m_firstRecord)
            printGroupFooters(changed);
        for (int i = changed; i < m_groups.size(); ++i) {
            const QVariant v = m_groups.at(i)->groupValue(ctx);
            if (m_groupValues.size() <= i)
                m_groupValues.append(v);
            else
                m_groupValues[i] = v;
            printChain(m_groups.at(i));
        }
    }
    m_firstRecord = false;
    for (TQRBand *b : m_rep->bands())
        if (b->BandType == rbDetail)
            printChain(b);
    m_recording = false;
    // If the page was turned without the record being restarted, the stored command count belongs
    // to a page already handed over, so the record is dropped.
    if (m_last.page != m_rep->m_pageNumber)
        m_last = LastRecord();
    ++m_records;
    data->next();
}

// Returns true while there is more to do, so the caller can repeat the call and report progress
// between pages. A single record can complete several pages within one call.
bool TQRGenerator::step()
{
    const int pagesBefore = m_pagesDone;
    while (m_phase != Done) {
        switch (m_phase) {
        case Begin: {
            m_rep->m_pageNumber = 0;
            m_rep->m_recordNumber = 0;
            bool printIt = true;
            if (m_rep->BeforePrint)
                m_rep->BeforePrint(m_rep, printIt);
            if (!printIt) {
                m_phase = Done;
                break;
            }
            TReportDataSource *data = m_rep->dataSource();
            if (data) {
                data->first();
                m_total = data->recordCount() * std::max(1, m_rep->Parts);
                // An empty source ends the job before a page is opened, unless the report asks to
                // be printed empty.
                if (data->eof() && !m_rep->PrintIfEmpty) {
                    m_phase = Done;
                    break;
                }
            }
            startPage();
            // Without a data source there are no records to go through, so only the page bands,
            // titles and summary print.
            m_phase = data ? Records : Summary;
            break;
        }
        case Records:
            if (m_rep->dataSource()->eof()) {
                if (!m_firstRecord) {
                    // The closing group footers stay with the last record.
                    m_recording = m_last.page == m_rep->m_pageNumber;
                    printGroupFooters(0);
                    m_recording = false;
                }
                // A further part keeps the phase at Records and starts from its first record.
                if (!startNextPart())
                    m_phase = Summary;
                break;
            }
            processRecord();
            break;
        case Summary:
            for (TQRBand *b : m_rep->bands())
                if (b->BandType == rbSummary)
                    printChain(b);
            m_phase = Finish;
            break;
        case Finish:
            finishPage(true);
            m_phase = Done;
            break;
        case Done:
            break;
        }
        if (m_pagesDone > pagesBefore)
            break;
    }
    return m_phase != Done;
}
