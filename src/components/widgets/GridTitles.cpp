#include "components/widgets/GridTitles.h"

#include <QStyleOptionHeader>

TrGridTitles::TrGridTitles(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    setSectionsClickable(true);
}

void TrGridTitles::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // A field's own alignment (right for figures) stays for its cells; titles are centred.
    option->textAlignment = Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap));
}
