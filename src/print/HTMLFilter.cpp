/*
 * Builds one HTML document in memory and writes it out as UTF-8 in a single call. Each page
 * becomes a positioned box, and its draw commands become absolutely placed divs inside it, in
 * command order, so later ones lie over earlier ones.
 */
#include "print/HTMLFilter.h"

#include "print/QRPage.h"

namespace {
// QString::number writes a decimal point whatever the locale, as CSS needs: 9.75 gives "9.75mm",
// 10 gives "10.00mm".
QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }
}

void TQRHTMLFilter::exportPages(const QList<TQRPage> &pages, const QString &title, const QString &fileName) const
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
       + title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n"
         "body { background: #808080; margin: 0; padding: 5mm 0; }\n"
         ".page { position: relative; background: #ffffff; margin: 0 auto 5mm auto; overflow: hidden; }\n"
         ".t { position: absolute; overflow: hidden; line-height: 1.15; }\n"
         ".l { position: absolute; }\n"
         "</style>\n</head>\n<body>\n");
    for (const TQRPage &p : pages) {
        h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                 .arg(mm(p.sizeMm().width()), mm(p.sizeMm().height()));
        for (const TQRDrawCommand &c : p.commands()) {
            switch (c.kind) {
            case TQRDrawCommand::FillRect:
                h += QStringLiteral("<div class=\"l\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                         .arg(mm(c.rect.x()), mm(c.rect.y()), mm(c.rect.width()), mm(c.rect.height()), c.color.name());
                break;
            case TQRDrawCommand::Line: {
                const QRectF r = c.rect.normalized();
                // A line is drawn as one border of a box with no thickness, so its direction must
                // be known; equal sides count as vertical. The box is moved back by half the pen
                // to centre the stroke: a horizontal line at y = 10 with a 0.5 pen starts at 9.75
                // and ends at 10.25.
                const bool horizontal = r.height() < r.width();
                h += QStringLiteral("<div class=\"l\" style=\"left:%1;top:%2;width:%3;height:%4;%5:%6 solid %7\"></div>\n")
                         .arg(mm(r.x() - (horizontal ? 0 : c.penWidth / 2)), mm(r.y() - (horizontal ? c.penWidth / 2 : 0)),
                              mm(horizontal ? r.width() : 0), mm(horizontal ? 0 : r.height()),
                              horizontal ? QStringLiteral("border-top") : QStringLiteral("border-left"),
                              mm(c.penWidth), c.color.name());
                break;
            }
            case TQRDrawCommand::Text: {
                QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;font-family:'%5';font-size:%6pt;color:%7")
                                    .arg(mm(c.rect.x()), mm(c.rect.y()), mm(c.rect.width()), mm(c.rect.height()),
                                         c.fontFamily.toHtmlEscaped(), QString::number(c.pointSize, 'f', 1), c.color.name());
                if (c.bold) style += QStringLiteral(";font-weight:bold");
                if (c.italic) style += QStringLiteral(";font-style:italic");
                if (c.underline) style += QStringLiteral(";text-decoration:underline");
                if (c.alignment & Qt::AlignRight) style += QStringLiteral(";text-align:right");
                else if (c.alignment & Qt::AlignHCenter) style += QStringLiteral(";text-align:center");
                style += c.wordWrap ? QStringLiteral(";white-space:pre-wrap") : QStringLiteral(";white-space:pre");
                // CSS turns clockwise for positive angles, so the sign is flipped: 90 becomes
                // rotate(-90deg), a quarter turn counter-clockwise.
                if (c.angle != 0)
                    style += QStringLiteral(";transform:rotate(%1deg)").arg(-c.angle);
                // Both values go into one arg call, so a "%1" inside the printed text is not taken
                // for a placeholder.
                h += QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n").arg(style, c.text.toHtmlEscaped());
                break;
            }
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    writeFile(fileName, h.toUtf8());
}
