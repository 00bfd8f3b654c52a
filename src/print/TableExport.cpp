/*
 * Writes a header and rows either as CSV or as a one-sheet workbook. The CSV text is gathered in
 * memory and goes out through QSaveFile; the workbook is built in a temporary folder and then
 * moved to its target. In both cases an error is thrown as EReportError.
 */
#include "print/TableExport.h"

#include "print/ReportError.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// A double gets up to 15 significant digits and a decimal comma: 1234.5 becomes 1234,5, and 0.1 +
// 0.2 becomes 0,3. A field with a separator, quote or line feed is quoted and its quotes doubled,
// so a;"b" becomes "a;""b""".
QString CsvField(const QVariant &v)
{
    QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))
                                                : v.toString();
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')))
        s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return s;
}

} // namespace

void WriteTableCsv(const QString &fileName, const QStringList &header, const QList<QVariantList> &rows)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, f.errorString()));
    QByteArray out("\xEF\xBB\xBF");
    QStringList line;
    for (const QString &h : header)
        line << CsvField(h);
    out += line.join(QLatin1Char(';')).toUtf8() + "\r\n";
    for (const QVariantList &row : rows) {
        line.clear();
        for (const QVariant &v : row)
            line << CsvField(v);
        out += line.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    f.write(out);
    // The result of write needs no test of its own: QSaveFile remembers a write error and commit
    // then fails, leaving the old file in place.
    if (!f.commit())
        throw EReportError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, f.errorString()));
}

void WriteTableXlsx(const QString &fileName, const QString &sheetName, const QStringList &header,
                    const QList<QVariantList> &rows)
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw EReportError(QStringLiteral("Не удалось создать временную папку"));
    const QString tmpName = tmp.filePath(QStringLiteral("table.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(tmpName).constData());
    if (!wb)
        throw EReportError(QStringLiteral("Не удалось создать книгу \"%1\"").arg(fileName));
    // Excel allows at most 31 characters in a sheet name.
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.left(31).toUtf8().constData());
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), header.at(c).toUtf8().constData(), bold);
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &v = row.at(c);
            // The cell is left unwritten, so a null shows as empty.
            if (!v.isValid() || v.isNull())
                continue;
            const int type = v.typeId();
            // Only these three types become numbers; a value of another type, such as a date, goes
            // out as its text.
            if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    // Closing writes the file and frees the workbook even on failure, so wb, ws and bold must not
    // be used afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw EReportError(QStringLiteral("Не удалось записать книгу \"%1\"").arg(fileName));
    // Put in place whole: copied beside the target first, then renamed over it.
    const QString part = fileName + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a leftover .part file would make it fail. The copy is
    // needed because a rename cannot cross file systems, and the temporary folder may lie on
    // another one.
    QFile::remove(part);
    if (!QFile::copy(tmpName, part)
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(part);
        throw EReportError(QStringLiteral("Не удалось записать файл \"%1\"").arg(fileName));
    }
}
