/*
 * Draws report pages into a PDF held in memory, then hands the finished bytes to writeFile in one
 * piece. If the painter cannot start, the exception leaves before writeFile is reached.
 */
#include "print/PDFFilter.h"

#include "print/QRPage.h"
#include "print/ReportError.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {
QPageLayout layoutOf(const TQRPage &p)
{
    // QPageLayout turns the size itself for landscape, so a 297 x 210 mm page goes in as 210 x
    // 297.
    const QSizeF s = p.sizeMm();
    const bool landscape = s.width() > s.height();
    // The page from the paper's corner, its own margins in it, as the preview shows it.
    QPageLayout layout(QPageSize(landscape ? s.transposed() : s, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}
} // namespace

void TQRPDFFilter::exportPages(const QList<TQRPage> &pages, const QString &title, const QString &fileName) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Отчетность"));
        if (!pages.isEmpty())
            pdf.setPageLayout(layoutOf(pages.first()));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw EReportError(QStringLiteral("Не удалось создать документ PDF"));
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // The layout must be set before newPage, which starts the page with it.
                pdf.setPageLayout(layoutOf(pages.at(i)));
                pdf.newPage();
            }
            // Dots per millimetre: 600 / 25.4 is about 23.6.
            pages.at(i).paint(&painter, pdf.resolution() / 25.4);
        }
        painter.end();
    }
    writeFile(fileName, buffer.data());
}
