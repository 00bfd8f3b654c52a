#include "frame/BandGripStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

QRect BandGripRect(const QRect &band, bool vertical)
{
    if (vertical)
        return QRect(band.left() + 3, band.top() + 2, band.width() - 6, 7 - 4);
    return QRect(band.left() + 4, band.top() + 3, 11 - 8, band.height() - 6);
}

TBandGripStyle::TBandGripStyle() = default;

int TBandGripStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ToolBarHandleExtent)
        return 11;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void TBandGripStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    if (element != PE_IndicatorToolBarHandle) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The handle option of a horizontal tool bar has State_Horizontal set.
    const bool vertical = !(option->state & State_Horizontal);
    const QRect grip = BandGripRect(option->rect, vertical);
    painter->save();
    painter->setClipRect(grip);
    // Drawn one pixel larger than the clip, so only one raised line pair stays visible.
    qDrawShadePanel(painter, grip.adjusted(-1, -1, 1, 1), option->palette, false, 2);
    painter->restore();
}
