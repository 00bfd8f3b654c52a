/*
 * Turns printed pages into one worksheet by rebuilding a grid from the positions of their texts. A
 * first pass over all the pages gathers left edges and merges them into one set of columns, so the
 * pages share a layout. A second pass writes each line that TQRTextGrid finds as a row, and
 * readNumber decides whether a cell holds a number or a text. The workbook is committed only after
 * the last row.
 */
#include "print/ExcelFilter.h"

#include "print/QRPage.h"
#include "print/ReportError.h"
#include "print/TextGrid.h"
#include "print/XlsxBook.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <algorithm>

namespace {

// Left edges closer than this share a column.
constexpr double kColumnTolerance = 1.5;

// Accepts Russian and plain notation: "1 234,50" gives the value 1234.5 and 2 decimals. The
// outputs are meaningful only when it returns true.
bool readNumber(const QString &text, double *value, int *decimals)
{
    // The first form takes groups of three digits, optionally split by a plain or no-break space;
    // the second takes ungrouped digits with a comma or a point. "12 34" matches neither and stays
    // a text.
    static const QRegularExpression re(QStringLiteral("^-?\\d{1,3}([ \\x{00A0}]?\\d{3})*(,\\d+)?$|^-?\\d+([.,]\\d+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !re.match(t).hasMatch())
        return false;
    // Codes such as "020" or "0000123" are texts: a number would lose their leading zeros.
    const QString digits = t.startsWith(QLatin1Char('-')) ? t.mid(1) : t;
    if (digits.size() > 1 && digits.at(0) == QLatin1Char('0') && digits.at(1).isDigit())
        return false;
    QString s = t;
    // A comma is the decimal sign here, so "1,234" becomes 1.234, not a thousand.
    s.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = s.toDouble(&ok);
    const int dot = int(s.indexOf(QLatin1Char('.')));
    *decimals = dot < 0 ? 0 : int(s.size()) - dot - 1;
    return ok;
}

} // namespace

void TQRExcelFilter::exportPages(const QList<TQRPage> &pages, const QString &title, const QString &fileName) const
{
    // Columns: the left edges of every text, merged where they lie close together.
    QList<double> lefts;
    for (const TQRPage &p : pages)
        for (const TQRDrawCommand &c : p.commands())
            if (c.kind == TQRDrawCommand::Text && !c.text.trimmed().isEmpty())
                lefts.append(c.rect.left());
    std::sort(lefts.begin(), lefts.end());
    // Each edge is compared with its column's first edge, not with its neighbour, so a chain of
    // close edges can't stretch a column: 10, 11, 12 give columns at 10 and 12.
    QList<double> columns;
    for (double x : lefts)
        if (columns.isEmpty() || x - columns.last() > kColumnTolerance)
            columns.append(x);
    // The last column starting no further right than x plus the tolerance wins; an x left of them
    // all falls into column 0.
    auto columnOf = [&columns](double x) {
        int col = 0;
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i) <= x + kColumnTolerance)
                col = i;
        return col;
    };

    TXlsxBook book(fileName);
    lxw_workbook *wb = book.Workbook();
    const QByteArray sheetName = QStringLiteral("Отчет").toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.constData());
    lxw_format *fmtInt = workbook_add_format(wb);
    format_set_num_format(fmtInt, "#,##0");
    lxw_format *fmtDec = workbook_add_format(wb);
    format_set_num_format(fmtDec, "#,##0.00");
    lxw_format *fmtBold = workbook_add_format(wb);
    format_set_bold(fmtBold);
    // The properties hold a bare pointer into these bytes, so they must live until
    // workbook_set_properties has copied them.
    const QByteArray t = title.toUtf8();
    lxw_doc_properties props = {};
    props.title = const_cast<char *>(t.constData());
    workbook_set_properties(wb, &props);

    // Half the distance to the next edge is the width in characters: edges 10 and 50 give 20. The
    // last column has no neighbour and counts as 30 wide, which gives 15.
    for (int i = 0; i < columns.size(); ++i) {
        const double next = i + 1 < columns.size() ? columns.at(i + 1) : columns.at(i) + 30;
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::clamp((next - columns.at(i)) / 2.0, 2.0, 80.0), nullptr);
    }
    lxw_row_t row = 0;
    for (const TQRPage &p : pages) {
        QList<QList<TQRTextItem>> lines = TQRTextGrid::lines(p);
        for (const QList<TQRTextItem> &line : lines) {
            int lastCol = -1;
            for (const TQRTextItem &it : line) {
                // Two texts of a line that fall into the same column would overwrite each other,
                // so the later one moves one column right.
                int col = std::max(columnOf(it.rect.left()), lastCol + 1);
                lastCol = col;
                double v = 0;
                int decimals = 0;
                const QString text = TQRTextGrid::flat(it.text);
                lxw_error err;
                if (readNumber(it.text, &v, &decimals)) {
                    err = worksheet_write_number(ws, row, lxw_col_t(col), v, decimals > 0 ? fmtDec : fmtInt);
                } else {
                    const QByteArray u = text.toUtf8();
                    err = worksheet_write_string(ws, row, lxw_col_t(col), u.constData(), nullptr);
                }
                // A cell beyond the sheet's row or column limits is left out and the export goes
                // on; other results go to CheckXlsx.
                if (err != LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
                    CheckXlsx(err);
            }
            ++row;
        }
        ++row;  // a blank row between pages
    }
    book.Commit();
}
