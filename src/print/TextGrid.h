#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class TQRPage;

// The texts of a page arranged in lines (texts whose tops lie close together) from left to
// right, for the exports that have no positions of their own (text, CSV, spreadsheet).
struct TQRTextItem
{
    QRectF rect;
    QString text;
    int alignment = 0;
};

class TQRTextGrid
{
public:
    static QList<QList<TQRTextItem>> lines(const TQRPage &page);
    // The text of an item on one line (line breaks become spaces).
    static QString flat(const QString &text);
};
