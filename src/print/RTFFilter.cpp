/*
 * Turns laid-out pages into one RTF byte string and hands it to writeFile() at the end.
 * exportPages() first collects the font families, because the font table must precede the text
 * that refers to it by index, then writes the page settings and walks the pages in order. Each
 * non-empty text becomes an absolutely positioned frame and each line a drawing object; other
 * commands are skipped. Positions arrive in millimetres and go through tw(), texts go through
 * escape().
 */
#include "print/RTFFilter.h"

#include "print/QRPage.h"

#include <QStringList>
#include <cmath>

namespace {

constexpr double kTwipsPerMm = 1440.0 / 25.4;

// Rounds to the nearest twip, 1/1440 inch: 25.4 mm gives 1440 and 210 mm gives 11906.
int tw(double mm) { return int(std::lround(mm * kTwipsPerMm)); }

QByteArray escape(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

} // namespace

void TQRRTFFilter::exportPages(const QList<TQRPage> &pages, const QString &title, const QString &fileName) const
{
    QStringList fonts;
    for (const TQRPage &p : pages)
        for (const TQRDrawCommand &c : p.commands())
            if (c.kind == TQRDrawCommand::Text && !fonts.contains(c.fontFamily))
                fonts.append(c.fontFamily);
    // \deff0 refers to entry 0, so the table needs one even when no page has text.
    if (fonts.isEmpty())
        fonts.append(QStringLiteral("Arial"));

    QByteArray r = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        r += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + escape(fonts.at(i)) + ";}";
    r += "}\n{\\info{\\title " + escape(title) + "}}\n";
    const QSizeF first = pages.isEmpty() ? QSizeF(210, 297) : pages.first().sizeMm();
    r += "\\paperw" + QByteArray::number(tw(first.width())) + "\\paperh" + QByteArray::number(tw(first.height()))
       + "\\margl0\\margr0\\margt0\\margb0";
    if (first.width() > first.height())
        r += "\\landscape";
    r += "\n";
    for (int pi = 0; pi < pages.size(); ++pi) {
        const TQRPage &p = pages.at(pi);
        if (pi > 0) {
            // \sectd resets the section, so size and orientation must follow it. The first page
            // takes them from the document settings above.
            r += "\\sect\\sectd\\pgwsxn" + QByteArray::number(tw(p.sizeMm().width())) + "\\pghsxn"
               + QByteArray::number(tw(p.sizeMm().height()));
            if (p.sizeMm().width() > p.sizeMm().height())
                r += "\\lndscpsxn";
            r += "\n";
        }
        for (const TQRDrawCommand &c : p.commands()) {
            if (c.kind == TQRDrawCommand::Line) {
                // A drawing object anchored to the page: the rules of frames and columns.
                const QRectF lr = c.rect.normalized();
                const int w = tw(lr.width()), h = tw(lr.height());
                r += "{\\*\\do\\dobxpage\\dobypage\\dodhgt0\\dpline\\dpptx0\\dppty0\\dpptx" + QByteArray::number(w)
                   + "\\dppty" + QByteArray::number(h) + "\\dpx" + QByteArray::number(tw(lr.x())) + "\\dpy"
                   + QByteArray::number(tw(lr.y())) + "\\dpxsize" + QByteArray::number(w) + "\\dpysize"
                   + QByteArray::number(h) + "\\dplinew" + QByteArray::number(std::max(1, tw(c.penWidth)))
                   + "\\dplinecor" + QByteArray::number(c.color.red()) + "\\dplinecog"
                   + QByteArray::number(c.color.green()) + "\\dplinecob" + QByteArray::number(c.color.blue())
                   + "\\dplinesolid}\n";
                continue;
            }
            if (c.kind != TQRDrawCommand::Text || c.text.isEmpty())
                continue;
            // A negative \absh fixes the frame height exactly; the minimum of 1 keeps a zero size
            // from meaning "automatic".
            r += "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(tw(c.rect.x())) + "\\posy"
               + QByteArray::number(tw(c.rect.y())) + "\\absw" + QByteArray::number(std::max(1, tw(c.rect.width())))
               + "\\absh-" + QByteArray::number(std::max(1, tw(c.rect.height()))) + "\\nowrap";
            if (c.alignment & Qt::AlignRight)
                r += "\\qr";
            else if (c.alignment & Qt::AlignHCenter)
                r += "\\qc";
            else
                r += "\\ql";
            // The index is always found, since the first loop took the family of every text
            // command. \fs counts half-points: 10.5 pt gives 21.
            r += "\\f" + QByteArray::number(fonts.indexOf(c.fontFamily)) + "\\fs"
               + QByteArray::number(int(std::lround(c.pointSize * 2)));
            if (c.bold) r += "\\b";
            if (c.italic) r += "\\i";
            if (c.underline) r += "\\ul";
            r += " " + escape(c.text) + "\\par}\n";
        }
    }
    r += "}\n";
    writeFile(fileName, r);
}
