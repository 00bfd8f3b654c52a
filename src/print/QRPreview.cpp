/*
 * Shows one page of the current printer in a scrollable, zoomable viewport and keeps the list of
 * printers that can be shown. Page size and zoom give pagePixels(), from which updateScrollBars()
 * sets the scroll ranges, and paintEvent() places the page by the scroll values. Code that changes
 * the printer, page or zoom therefore has to refresh the scroll bars and the viewport as well.
 * Signals of each listed printer keep the view current while pages are still being generated and
 * drop a printer that is destroyed.
 */
#include "print/QRPreview.h"

#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kPageMargin = 10;
}

TQRPreview::TQRPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    updateScrollBars();
}

// Disconnects from the printers, which may outlive the preview, before the members their slots use
// are gone.
TQRPreview::~TQRPreview()
{
    m_destroying = true;
    for (TQRPrinter *p : m_reports)
        unwatch(p);
}

TQRPrinter *TQRPreview::report(int index) const
{
    return index >= 0 && index < m_reports.size() ? m_reports.at(index) : nullptr;
}

// The lambdas have 'this' as their context object, which lets unwatch() remove them together with
// the ordinary connection. Signals from a printer that is not current change nothing on screen.
void TQRPreview::watch(TQRPrinter *printer)
{
    connect(printer, &QObject::destroyed, this, &TQRPreview::printerDestroyed);
    connect(printer, &TQRPrinter::pageAdded, this, [this, printer](int) {
        if (printer == m_current) {
            updateScrollBars();
            viewport()->update();
            emit pagesChanged();
        }
    });
    connect(printer, &TQRPrinter::pagesReplaced, this, [this, printer] {
        if (printer == m_current) {
            // Has no effect when the new set of pages is empty, as page 1 is then out of range.
            setPageNumber(1);
            updateScrollBars();
            viewport()->update();
            emit pagesChanged();
        }
    });
}

void TQRPreview::unwatch(TQRPrinter *printer)
{
    disconnect(printer, nullptr, this, nullptr);
}

void TQRPreview::printerDestroyed(QObject *object)
{
    // Only the address is used: the printer is already gone.
    for (TQRPrinter *p : std::as_const(m_reports)) {
        if (static_cast<QObject *>(p) == object) {
            const bool wasCurrent = p == m_current;
            // Changes the list being looped over, which works only because the function returns
            // before the loop goes on.
            m_reports.removeAll(p);
            if (wasCurrent)
                m_current = (m_destroying || m_reports.isEmpty()) ? nullptr : m_reports.first();
            // The pointer refers to a destroyed object: slots may compare it but must not use what
            // it points to.
            emit reportRemoved(this, p);
            if (wasCurrent && m_current)
                showReport(m_current);
            updateScrollBars();
            viewport()->update();
            return;
        }
    }
}

// Returns the printer's index, or -1 for null. A printer already listed is not added again, yet
// reportAdded is still emitted for it. The first printer becomes the current one.
int TQRPreview::addReport(TQRPrinter *printer)
{
    if (!printer)
        return -1;
    if (!m_reports.contains(printer)) {
        m_reports.append(printer);
        watch(printer);
    }
    if (!m_current) {
        m_current = printer;
        m_page = 1;
        updateScrollBars();
        viewport()->update();
    }
    emit reportAdded(this, printer);
    return int(m_reports.indexOf(printer));
}

// Returns the index the printer had, or -1 if it was not listed. The list and current printer are
// updated before reportRemoved is emitted, so slots see the new state. The printer must outlive
// that signal, because its form is told afterwards.
int TQRPreview::removeReport(TQRPrinter *printer)
{
    const int index = int(m_reports.indexOf(printer));
    if (index < 0)
        return -1;
    m_reports.removeAt(index);
    unwatch(printer);
    if (printer == m_current) {
        m_current = (m_destroying || m_reports.isEmpty()) ? nullptr : m_reports.first();
        m_page = 1;
    }
    emit reportRemoved(this, printer);
    if (TQuickRep *form = printer->reportForm())
        form->previewClosed(printer);
    updateScrollBars();
    viewport()->update();
    return index;
}

void TQRPreview::showReport(TQRPrinter *printer)
{
    if (!printer)
        return;
    if (!m_reports.contains(printer))
        addReport(printer);
    m_current = printer;
    m_page = 1;
    // The new report may have another paper size, so a fit mode has to compute its zoom again.
    applyZoomMode();
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

// Puts the new printer in the old one's place and makes it current. If the old one is not listed,
// the new one is appended and reportReplaced carries null as the old printer.
void TQRPreview::replaceReport(TQRPrinter *oldPrinter, TQRPrinter *newPrinter)
{
    if (!newPrinter)
        return;
    const int index = int(m_reports.indexOf(oldPrinter));
    if (index >= 0) {
        unwatch(oldPrinter);
        if (m_reports.contains(newPrinter))
            m_reports.removeAll(newPrinter);
        // The index is looked up again because removing the new printer may have shifted it:
        // replacing C by A in A, B, C first leaves B, C and then gives B, A.
        m_reports[m_reports.indexOf(oldPrinter)] = newPrinter;
        watch(newPrinter);
    } else if (!m_reports.contains(newPrinter)) {
        m_reports.append(newPrinter);
        watch(newPrinter);
    }
    m_current = newPrinter;
    m_page = 1;
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit reportReplaced(this, index >= 0 ? oldPrinter : nullptr, newPrinter);
    emit pageChanged(m_page);
}

int TQRPreview::pageCount() const
{
    return m_current ? m_current->pageCount() : 0;
}

void TQRPreview::setPageNumber(int page, bool keepScroll)
{
    if (!m_current || page < 1 || page > m_current->pageCount())
        return;
    // Read before updateScrollBars(), which may shrink the ranges and clamp the values.
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    m_page = page;
    updateScrollBars();
    horizontalScrollBar()->setValue(keepScroll ? h : 0);
    verticalScrollBar()->setValue(keepScroll ? v : 0);
    viewport()->update();
    emit pageChanged(m_page);
}

// Leaves any fit mode, so later resizing keeps this zoom. zoomChanged is emitted even for an
// unchanged percentage, since the mode may be what changed.
void TQRPreview::setZoom(int percent)
{
    m_zoomMode = zmPercent;
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == m_zoom) {
        emit zoomChanged(m_zoom);
        return;
    }
    m_zoom = percent;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

// At 96 dpi and 100 percent this is 96 / 25.4, about 3.78 pixels.
double TQRPreview::pixelsPerMm() const
{
    return m_zoom / 100.0 * logicalDpiX() / 25.4;
}

// Falls back to the first page when the page number is out of range, and to A4 when there are no
// pages, so the zoom code never divides by an empty size.
QSizeF TQRPreview::pageSizeMm() const
{
    if (m_current && m_page >= 1 && m_page <= m_current->pageCount())
        return m_current->pages().at(m_page - 1).sizeMm();
    if (m_current && m_current->pageCount() > 0)
        return m_current->pages().first().sizeMm();
    return QSizeF(210, 297);
}

QSize TQRPreview::pagePixels() const
{
    const QSizeF s = pageSizeMm();
    const double k = pixelsPerMm();
    // Rounded up so the last partial pixel is kept: A4 at 96 dpi and 100 percent is 793.7 by
    // 1122.5 and becomes 794 by 1123.
    return QSize(int(std::ceil(s.width() * k)), int(std::ceil(s.height() * k)));
}

void TQRPreview::applyZoomMode()
{
    if (m_zoomMode == zmPageWidth)
        zoomToWidth();
    else if (m_zoomMode == zmWholePage)
        zoomToFit();
}

void TQRPreview::zoomToWidth()
{
    const QSizeF s = pageSizeMm();
    const double unit = logicalDpiX() / 25.4;
    // Room for the vertical scroll bar is kept back whether or not it is visible, so its appearing
    // cannot change the result. A viewport of 900 with a 16 pixel bar leaves 864, which for A4 at
    // 96 dpi gives 108 percent.
    const int avail = std::max(1, viewport()->width() - 2 * kPageMargin - verticalScrollBar()->sizeHint().width());
    m_zoom = std::clamp(int(avail / (s.width() * unit) * 100.0), kMinZoom, kMaxZoom);
    m_zoomMode = zmPageWidth;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void TQRPreview::zoomToFit()
{
    const QSizeF s = pageSizeMm();
    const double unit = logicalDpiX() / 25.4;
    const int w = std::max(1, viewport()->width() - 2 * kPageMargin);
    const int h = std::max(1, viewport()->height() - 2 * kPageMargin);
    // The tighter direction decides. For A4 at 96 dpi in a 900 by 700 viewport, width allows 110
    // percent and height 60, so 60 is used.
    const double z = std::min(w / (s.width() * unit), h / (s.height() * unit)) * 100.0;
    m_zoom = std::clamp(int(z), kMinZoom, kMaxZoom);
    m_zoomMode = zmWholePage;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void TQRPreview::updateScrollBars()
{
    const QSize p = pagePixels();
    const QSize vp = viewport()->size();
    const int w = p.width() + 2 * kPageMargin;
    const int h = p.height() + 2 * kPageMargin;
    // A page of 794 pixels with both margins needs 814; in a viewport of 600 the range is 0 to
    // 214. A page that fits gets the range 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, w - vp.width()));
    horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, vp.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, h - vp.height()));
    verticalScrollBar()->setPageStep(std::max(1, vp.height()));
    verticalScrollBar()->setSingleStep(std::max(1, vp.height() / 10));
}

void TQRPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().dark());
    if (!m_current || m_current->pageCount() == 0 || m_page < 1 || m_page > m_current->pageCount())
        return;
    const QSize p = pagePixels();
    int x = kPageMargin - horizontalScrollBar()->value();
    // A page narrower than the viewport is centred: 794 in 900 starts at 53. Vertically it stays
    // at the top margin.
    if (p.width() + 2 * kPageMargin < viewport()->width())
        x = (viewport()->width() - p.width()) / 2;
    const int y = kPageMargin - verticalScrollBar()->value();
    painter.fillRect(QRect(x + 3, y + 3, p.width(), p.height()), Qt::black);
    painter.fillRect(QRect(x, y, p.width(), p.height()), Qt::white);
    painter.translate(x, y);
    // Keeps commands that reach past the paper off the background and the shadow.
    painter.setClipRect(QRect(0, 0, p.width(), p.height()));
    m_current->pages().at(m_page - 1).paint(&painter, pixelsPerMm());
}

// In percent mode applyZoomMode() does nothing, and only the scroll ranges follow the new size.
void TQRPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    applyZoomMode();
    updateScrollBars();
}

void TQRPreview::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting pixels, because paintEvent() works out the page
    // position from the scroll values.
    viewport()->update();
    emit scrolled();
}

void TQRPreview::mousePressEvent(QMouseEvent *event)
{
    // Dragging starts only with the left button alone and no modifier key held.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton
        && event->modifiers() == Qt::NoModifier) {
        m_dragging = true;
        m_dragStart = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TQRPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // The press point stays where it was: the farther the mouse, the faster the page moves.
        const QPoint now = event->position().toPoint();
        QScrollBar *h = horizontalScrollBar();
        QScrollBar *v = verticalScrollBar();
        // Each move event adds the full distance from the press point. Running past the end wraps
        // to the start: at 200 of 214, 30 pixels to the left give 230 % 215 = 15. A negative
        // result is held at 0 by the scroll bar, and the + 1 avoids dividing by zero when nothing
        // can scroll.
        h->setValue((h->value() + m_dragStart.x() - now.x()) % (h->maximum() + 1));
        v->setValue((v->value() + m_dragStart.y() - now.y()) % (v->maximum() + 1));
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TQRPreview::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing whichever button ends the drag.
    if (m_dragging) {
        m_dragging = false;
        viewport()->unsetCursor();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}
