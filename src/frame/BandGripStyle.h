#pragma once

// The frame's own grips on its tool-bar bands: a single raised bar instead of the style's
// default handle.

#include <QProxyStyle>
#include <QRect>

// The grip rectangle of a band: for bands of a bar aligned left or right (vertical bands) the
// band's full width and 7 pixels high, narrowed by 3 pixels at each side and 2 at top and
// bottom; otherwise 11 pixels wide and the band's full height, narrowed by 4 pixels at each side
// and 3 at top and bottom. Both start at the band's top-left corner.
QRect BandGripRect(const QRect &band, bool vertical);

class TBandGripStyle : public QProxyStyle
{
public:
    TBandGripStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
};
