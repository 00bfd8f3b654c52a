/*
 * Keeps a page as a list of text, line and fill commands in millimetres and replays them on a
 * painter in the same order, so later commands cover earlier ones. Measuring and painting both
 * take their font from layoutFont(), which is what keeps line breaks equal to those the layout
 * counted on.
 */
#include "print/QRPage.h"

#include "print/QRTypes.h"

#include <QPainter>
#include <QStringList>
#include <cmath>

// A field added to the command has to be compared here too, or pages differing only in it would
// count as equal.
bool TQRDrawCommand::operator==(const TQRDrawCommand &o) const
{
    return kind == o.kind && rect == o.rect && text == o.text && fontFamily == o.fontFamily
        && pointSize == o.pointSize && bold == o.bold && italic == o.italic
        && underline == o.underline && strikeOut == o.strikeOut && color == o.color
        && alignment == o.alignment && wordWrap == o.wordWrap && angle == o.angle
        && penWidth == o.penWidth;
}

void TQRPage::addText(const QRectF &rectMm, const QString &text, const QFont &font,
                      const QColor &color, int alignment, bool wordWrap, double angle)
{
    TQRDrawCommand c;
    c.kind = TQRDrawCommand::Text;
    c.rect = rectMm;
    c.text = text;
    c.fontFamily = font.family();
    // A font sized in pixels reports a point size of -1; 10 points are used then.
    c.pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    c.bold = font.bold();
    c.italic = font.italic();
    c.underline = font.underline();
    c.strikeOut = font.strikeOut();
    c.color = color;
    c.alignment = alignment;
    c.wordWrap = wordWrap;
    c.angle = angle;
    m_commands.append(c);
}

void TQRPage::addLine(const QPointF &fromMm, const QPointF &toMm, double widthMm, const QColor &color)
{
    TQRDrawCommand c;
    c.kind = TQRDrawCommand::Line;
    // The rectangle only carries the two end points: from (10, 20) to (70, 20) it has width 60 and
    // height 0. It must not be normalized, or a line running up or left would lose its direction.
    c.rect = QRectF(fromMm, toMm);
    c.penWidth = widthMm;
    c.color = color;
    m_commands.append(c);
}

void TQRPage::addFill(const QRectF &rectMm, const QColor &color)
{
    TQRDrawCommand c;
    c.kind = TQRDrawCommand::FillRect;
    c.rect = rectMm;
    c.color = color;
    m_commands.append(c);
}

QStringList TQRPage::texts() const
{
    QStringList out;
    for (const TQRDrawCommand &c : m_commands)
        if (c.kind == TQRDrawCommand::Text)
            out.append(c.text);
    return out;
}

QFont TQRPage::layoutFont(const QString &family, double pointSize, bool bold, bool italic,
                          bool underline, bool strikeOut)
{
    QFont f(family);
    // The size is a whole number of layout units and at least 1, because Qt does not accept a
    // pixel size of zero or less.
    f.setPixelSize(std::max(1, int(std::lround(pointSize * kQRPointUnits))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    // Hinting and kerning are off so that glyph widths scale evenly and text wraps at the same
    // words on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QFont TQRPage::layoutFont(const QFont &font)
{
    return layoutFont(font.family(), font.pointSizeF() > 0 ? font.pointSizeF() : 10, font.bold(),
                      font.italic(), font.underline(), font.strikeOut());
}

void TQRPage::paint(QPainter *painter, double pixelsPerMm) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    // The painter works in layout units from here on: at 4 pixels per millimetre the factor is
    // 0.04, so 100 units, one millimetre, cover 4 pixels.
    painter->scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    const double u = kUnitsPerMm;
    for (const TQRDrawCommand &c : m_commands) {
        switch (c.kind) {
        case TQRDrawCommand::FillRect:
            painter->fillRect(QRectF(c.rect.x() * u, c.rect.y() * u, c.rect.width() * u,
                                     c.rect.height() * u), c.color);
            break;
        case TQRDrawCommand::Line: {
            QPen pen(c.color);
            // At least one unit, 0.01 mm, since Qt draws a pen of width 0 one pixel wide whatever
            // the scale.
            pen.setWidthF(std::max(c.penWidth * u, 1.0));
            // Square caps run half the pen width past the end points, which closes the corners of
            // frames made of separate lines.
            pen.setCapStyle(Qt::SquareCap);
            painter->setPen(pen);
            painter->drawLine(QPointF(c.rect.left() * u, c.rect.top() * u),
                              QPointF(c.rect.right() * u, c.rect.bottom() * u));
            break;
        }
        case TQRDrawCommand::Text: {
            painter->setPen(c.color);
            painter->setFont(layoutFont(c.fontFamily, c.pointSize, c.bold, c.italic, c.underline,
                                        c.strikeOut));
            const QRectF r(c.rect.x() * u, c.rect.y() * u, c.rect.width() * u, c.rect.height() * u);
            int flags = c.alignment;
            if (c.wordWrap)
                flags |= Qt::TextWordWrap;
            if (c.angle != 0) {
                painter->save();
                painter->translate(r.center());
                // QPainter turns clockwise for positive angles while the command counts
                // counter-clockwise, hence the minus.
                painter->rotate(-c.angle);
                // A box four times the size, centred on the pivot, gives turned text room beyond
                // the original width. Turned text is always centred: its alignment and word wrap
                // are not used.
                const QRectF big(-r.width() * 2, -r.height() * 2, r.width() * 4, r.height() * 4);
                painter->drawText(big, Qt::AlignCenter, c.text);
                painter->restore();
            } else {
                painter->drawText(r, flags, c.text);
            }
            break;
        }
        }
    }
    painter->restore();
}
