/*
 * Writes the text lines of all pages into one UTF-8 file of separated fields, a row for each line,
 * with no mark between pages.
 */
#include "print/CSVFilter.h"

#include "print/QRPage.h"
#include "print/TextGrid.h"

void TQRCSVFilter::exportPages(const QList<TQRPage> &pages, const QString &, const QString &fileName) const
{
    QString out;
    for (const TQRPage &page : pages) {
        for (const QList<TQRTextItem> &line : TQRTextGrid::lines(page)) {
            QStringList fields;
            for (const TQRTextItem &it : line) {
                QString t = it.text;
                t.replace(QChar(0x00A0), QLatin1Char(' '));
                if (t.contains(Separator) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))
                    || t.contains(QLatin1Char('\r'))) {
                    // Inner quotes are doubled before the outer ones are added, otherwise those
                    // would be doubled too: a"b becomes "a""b".
                    t.replace(QLatin1String("\""), QLatin1String("\"\""));
                    t = QLatin1Char('"') + t + QLatin1Char('"');
                }
                fields.append(t);
            }
            out += fields.join(Separator) + QStringLiteral("\r\n");
        }
    }
    writeFile(fileName, out.toUtf8());
}
