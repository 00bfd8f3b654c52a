/*
 * Draws a narrow vertical header that carries an arrow in place of row numbers. The current row is
 * asked from the view at each painting, so nothing about it is stored here.
 */
#include "components/widgets/GridIndicator.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

TrGridIndicator::TrGridIndicator(QAbstractItemView *view)
    : QHeaderView(Qt::Vertical, view)
    , m_view(view)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TrGridIndicator::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The width follows the font: a height of 20 gives 20 * 3 / 4 + 4 = 19 pixels.
    size.setWidth(fontMetrics().height() * 3 / 4 + 4);
    return size;
}

void TrGridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The header's frame without its text, then the arrow on the current row.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || current.row() != logicalIndex)
        return;
    // The arrow is h tall and h / 2 wide. A section 19 wide and 22 high gives min(16, 15) = 15, so
    // its points lie 7.5 above and below the centre and 3.75 to either side. At 2 or less nothing
    // is drawn.
    const int h = qMin(rect.height() - 6, rect.width() - 4);
    if (h <= 2)
        return;
    const QPointF centre = QRectF(rect).center();
    QPainterPath arrow;
    arrow.moveTo(centre.x() - h / 4.0, centre.y() - h / 2.0);
    arrow.lineTo(centre.x() + h / 4.0, centre.y());
    arrow.lineTo(centre.x() - h / 4.0, centre.y() + h / 2.0);
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, palette().color(QPalette::WindowText));
    painter->restore();
}
