/*
 * Rebuilds printed lines from the loose texts of a page: it sorts them by top edge, cuts the
 * sequence into lines and sorts each line by left edge. flat prepares a single text for a place in
 * such a line.
 */
#include "print/TextGrid.h"

#include "print/QRPage.h"

#include <algorithm>

QList<QList<TQRTextItem>> TQRTextGrid::lines(const TQRPage &page)
{
    QList<TQRTextItem> items;
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Text && !c.text.trimmed().isEmpty())
            items.append({c.rect, c.text, c.alignment});
    // The grouping below needs ascending tops; a stable sort keeps the drawing order of texts with
    // equal tops.
    std::stable_sort(items.begin(), items.end(), [](const TQRTextItem &a, const TQRTextItem &b) {
        return a.rect.top() < b.rect.top();
    });
    QList<QList<TQRTextItem>> out;
    double lineTop = -1e9;
    for (const TQRTextItem &it : items) {
        // Texts of one printed line start within 1.5 mm of each other.
        if (out.isEmpty() || it.rect.top() - lineTop > 1.5) {
            out.append(QList<TQRTextItem>());
            // The distance is measured from the line's first text, not from the previous one: with
            // tops 10.0, 11.2 and 12.0 the third is 2.0 away and starts a new line.
            lineTop = it.rect.top();
        }
        out.last().append(it);
    }
    for (QList<TQRTextItem> &line : out)
        std::stable_sort(line.begin(), line.end(), [](const TQRTextItem &a, const TQRTextItem &b) {
            return a.rect.left() < b.rect.left();
        });
    return out;
}

QString TQRTextGrid::flat(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    // Also trims the ends and folds runs of spaces into one.
    return s.simplified();
}
