#pragma once

// The title row of a TrDBGrid: titles centred by default and wrapped onto further lines when
// they are wider than their column (the grid makes the row tall enough).

#include <QHeaderView>

class TrGridTitles : public QHeaderView
{
    Q_OBJECT

public:
    explicit TrGridTitles(QWidget *parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
};
