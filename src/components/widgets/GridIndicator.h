#pragma once

// The indicator column of a TrDBGrid: a narrow vertical header that marks the current row with
// an arrow and shows no numbers.

#include <QHeaderView>

class TrGridIndicator : public QHeaderView
{
    Q_OBJECT

public:
    explicit TrGridIndicator(QAbstractItemView *view);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QAbstractItemView *m_view;
};
