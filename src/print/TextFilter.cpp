/*
 * Turns texts placed in millimetres into rows of characters of a fixed width. The leftmost text of
 * the whole report gives one shift for all pages, so columns stay in line from page to page.
 * TQRTextGrid supplies the lines from left to right, and each row is padded with spaces up to the
 * next text's column.
 */
#include "print/TextFilter.h"

#include "print/QRPage.h"
#include "print/TextGrid.h"

#include <cmath>

namespace {
constexpr double kCharWidthMm = 2.0;
}

void TQRTextFilter::exportPages(const QList<TQRPage> &pages, const QString &, const QString &fileName) const
{
    // The paper's left margin is not written: the leftmost text starts the line.
    double minLeft = 1e9;
    for (const TQRPage &page : pages)
        for (const TQRDrawCommand &c : page.commands())
            if (c.kind == TQRDrawCommand::Text && !c.text.trimmed().isEmpty())
                minLeft = std::min(minLeft, c.rect.left());
    // The starting 1e9 survives when no page has text, and then nothing is shifted. A leftmost
    // text at 15 mm gives floor(7.5) = 7 columns.
    const int shift = minLeft < 1e9 ? int(std::floor(minLeft / kCharWidthMm)) : 0;
    QString out;
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        for (const QList<TQRTextItem> &line : TQRTextGrid::lines(pages.at(p))) {
            QString row;
            for (const TQRTextItem &it : line) {
                const QString t = TQRTextGrid::flat(it.text);
                int start;
                // Right-aligned text is placed by its end: an edge at 100 mm with 6 characters
                // starts at 50 - 6 = 44, before the shift.
                if (it.alignment & Qt::AlignRight)
                    start = int(std::lround(it.rect.right() / kCharWidthMm)) - int(t.size());
                else if (it.alignment & Qt::AlignHCenter)
                    start = int(std::lround(it.rect.center().x() / kCharWidthMm)) - int(t.size()) / 2;
                else
                    start = int(std::lround(it.rect.left() / kCharWidthMm));
                start -= shift;
                // A text that would touch or overlap the one before it moves right, with one space
                // between them, so nothing is overwritten.
                if (!row.isEmpty())
                    start = std::max(start, int(row.size()) + 1);
                start = std::max(start, 0);
                if (row.size() < start)
                    row += QString(start - row.size(), QLatin1Char(' '));
                row += t;
            }
            out += row + QLatin1Char('\n');
        }
    }
    writeFile(fileName, out.toUtf8());
}
