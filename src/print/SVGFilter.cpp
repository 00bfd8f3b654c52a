/*
 * Draws the pages into one tall SVG picture, stacked downwards with a gap between them. A first
 * pass over the pages finds the size of the picture, which has to be set before painting starts; a
 * second pass paints each page at its own offset. The picture is gathered in memory and goes to
 * the file once painting has ended.
 */
#include "print/SVGFilter.h"

#include "print/QRPage.h"
#include "print/ReportError.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace {
constexpr double kGapMm = 5.0;
constexpr int kDpi = 96;
}

void TQRSVGFilter::exportPages(const QList<TQRPage> &pages, const QString &title, const QString &fileName) const
{
    double width = 0, height = 0;
    for (const TQRPage &p : pages) {
        width = std::max(width, p.sizeMm().width());
        height += p.sizeMm().height();
    }
    // Gaps lie between pages: three pages add 2 * 5 = 10 mm, and the lower bound keeps an empty
    // list from adding -5.
    height += kGapMm * std::max<qsizetype>(0, pages.size() - 1);
    const double pxPerMm = kDpi / 25.4;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(kDpi);
    svg.setTitle(title);
    // Rounded up so no edge is cut: 210 mm is 793.7 pixels, which becomes 794.
    svg.setSize(QSize(int(std::ceil(width * pxPerMm)), int(std::ceil(height * pxPerMm))));
    svg.setViewBox(QRectF(0, 0, width * pxPerMm, height * pxPerMm));
    QPainter painter;
    if (!painter.begin(&svg))
        throw EReportError(QStringLiteral("Не удалось создать рисунок SVG"));
    double top = 0;
    for (const TQRPage &p : pages) {
        painter.save();
        painter.translate(0, top * pxPerMm);
        painter.fillRect(QRectF(0, 0, p.sizeMm().width() * pxPerMm, p.sizeMm().height() * pxPerMm), Qt::white);
        p.paint(&painter, pxPerMm);
        painter.restore();
        top += p.sizeMm().height() + kGapMm;
    }
    // The generator completes the document when painting ends, so the buffer must not be read
    // earlier.
    painter.end();
    writeFile(fileName, buffer.data());
}
