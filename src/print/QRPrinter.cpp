/*
 * Holds the generated pages of a report with their title, state and progress, and sends them to a
 * printer or a page file. Pages arrive one at a time through appendPage or as a whole list through
 * setPages, and both signal only after the list has changed. Printing alters none of this and sets
 * the paper afresh for each page.
 */
#include "print/QRPrinter.h"

#include "print/QRPageFile.h"
#include "print/QuickRep.h"
#include "print/ReportError.h"

#include <QPainter>
#include <QPrinter>

TQRPrinter::TQRPrinter(QObject *parent) : QObject(parent) {}

TQuickRep *TQRPrinter::reportForm() const { return m_form.data(); }

void TQRPrinter::setReportForm(TQuickRep *form) { m_form = form; }

void TQRPrinter::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(title);
}

TQRPage TQRPrinter::page(int n) const
{
    if (n < 1 || n > m_pages.size())
        return TQRPage();
    return m_pages.at(n - 1);
}

void TQRPrinter::appendPage(const TQRPage &page)
{
    m_pages.append(page);
    emit pageAdded(int(m_pages.size()));
}

void TQRPrinter::setPages(const QList<TQRPage> &pages)
{
    m_pages = pages;
    // The list is swapped before either signal goes out, so a stateChanged listener sees the new
    // pages; if the state was Ready already, only pagesReplaced is sent.
    setState(Ready);
    emit pagesReplaced();
}

void TQRPrinter::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void TQRPrinter::setProgress(int percent)
{
    m_progress = percent;
    emit progressChanged(percent);
}

void TQRPrinter::print(QPrinter *printer, int fromPage, int toPage, const TPrintProgress &progress) const
{
    if (m_pages.isEmpty())
        return;
    const int first = fromPage < 1 ? 1 : fromPage;
    // With 10 pages, 0..0 becomes 1..10 and 3..99 becomes 3..10, while 8..5 prints nothing and
    // reports no error.
    const int last = (toPage < 1 || toPage > m_pages.size()) ? int(m_pages.size()) : toPage;
    if (first > last)
        return;
    if (printer->docName().isEmpty())
        printer->setDocName(m_title);
    // A page is painted from the paper's corner, its own margins in it, as the preview shows
    // it: in full-page mode, so that a printer's smallest margins neither move the page nor
    // cut it (a layout in the standard mode would turn the printer's full page off again).
    auto layoutFor = [printer](const TQRPage &p) {
        const QSizeF s = p.sizeMm();
        const bool landscape = s.width() > s.height();
        // QPageSize takes the portrait size and the orientation turns it: a 297 x 210 page goes in
        // as 210 x 297 with Landscape.
        const QSizeF portrait = landscape ? s.transposed() : s;
        QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
            QPageLayout::Millimeter);
        layout.setMode(QPageLayout::FullPageMode);
        printer->setPageLayout(layout);
        printer->setFullPage(true);
    };
    // The first page takes the layout in force when the painter begins; later ones need theirs set
    // before newPage().
    layoutFor(m_pages.at(first - 1));
    QPainter painter;
    if (!painter.begin(printer))
        throw EReportError(QStringLiteral("Не удалось начать печать отчета \"%1\"").arg(m_title));
    for (int n = first; n <= last; ++n) {
        // For pages 3 to 5 the callback gets (0, 3), (1, 3) and (2, 3). On false the function
        // returns without throwing.
        if (progress && !progress(n - first, last - first + 1)) {
            painter.end();
            printer->abort();
            return;
        }
        const TQRPage &p = m_pages.at(n - 1);
        if (n > first) {
            layoutFor(p);
            if (!printer->newPage())
                throw EReportError(QStringLiteral("Ошибка печати страницы %1").arg(n));
        }
        const double pxPerMm = printer->resolution() / 25.4;
        p.paint(&painter, pxPerMm);
    }
    if (!painter.end())
        throw EReportError(QStringLiteral("Ошибка при завершении печати отчета \"%1\"").arg(m_title));
}

void TQRPrinter::saveToFile(const QString &fileName) const
{
    TQRPageFile::save(fileName, m_title, m_pages);
}

void TQRPrinter::loadFromFile(const QString &fileName)
{
    // Loading into a local first means that a load that throws leaves the current pages and state
    // as they were.
    const QList<TQRPage> pages = TQRPageFile::load(fileName);
    setPages(pages);
}
