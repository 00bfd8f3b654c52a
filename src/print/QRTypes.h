#pragma once

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

// Lengths of the report engine are millimetres (double); type sizes are points.
constexpr double kQRMmPerPoint = 25.4 / 72.0;
// Layout units (1/100 mm) per point.
constexpr double kQRPointUnits = 100.0 * kQRMmPerPoint;

// Which sides of a control or band carry a rule, and how it looks. Width in points.
struct TQRFrame
{
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    QColor Color = Qt::black;
    double Width = 0.75;

    bool any() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
    void setAll(bool on) { DrawTop = DrawBottom = DrawLeft = DrawRight = on; }
};

// Paper, orientation, margins (mm) and columns of a report.
struct TQRPageSettings
{
    QPageSize::PageSizeId PaperSize = QPageSize::A4;
    QSizeF CustomSize;  // mm, portrait; used when PaperSize is QPageSize::Custom
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double TopMargin = 10;
    double BottomMargin = 10;
    double LeftMargin = 10;
    double RightMargin = 10;
    int Columns = 1;
    double ColumnSpace = 0;
    bool Ruler = false;

    // Paper size in mm as the page lies (landscape swaps width and length).
    QSizeF paperSizeMm() const
    {
        QSizeF s = PaperSize == QPageSize::Custom ? CustomSize
                                                  : QPageSize(PaperSize).size(QPageSize::Millimeter);
        if (s.width() > s.height())
            s.transpose();
        if (Orientation == QPageLayout::Landscape)
            s.transpose();
        return s;
    }
    double usableWidth() const { return paperSizeMm().width() - LeftMargin - RightMargin; }
    double usableHeight() const { return paperSizeMm().height() - TopMargin - BottomMargin; }
    double columnWidth() const
    {
        const int n = Columns < 1 ? 1 : Columns;
        return (usableWidth() - (n - 1) * ColumnSpace) / n;
    }
};
