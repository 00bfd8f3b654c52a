#pragma once

// Reads the cells of a spreadsheet file: an XLSX workbook (one worksheet: the one named as
// asked, else the first) or a CSV text (UTF-8 with or without a byte order mark, ';' between
// fields, or ',' or a tab when the first line has no ';'). XLSX is read with libzip, which
// Debian keeps maintained (the archive has no C or C++ library that reads XLSX workbooks),
// and Qt's XML stream reader: shared strings, inline strings, numbers, formula results and
// booleans. Failures throw EAnyError with a Russian message and the technical text in the
// details. Any thread; nothing is kept open.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TSheetCells
{
    QString SheetName;  // the worksheet read (empty for CSV)
    QStringList SheetNames;  // every worksheet of the workbook
    // Rows from the top, each a list of cells from column A; a number is a double, a text a
    // QString, an empty cell a null QVariant. Trailing empty cells are dropped.
    QList<QVariantList> Rows;

    QVariant Cell(int row, int column) const
    {
        return row >= 0 && row < Rows.size() ? Rows.at(row).value(column) : QVariant();
    }
    int ColumnCount() const;
};

// By the file's extension (".xlsx" or ".csv", any case); 'preferredSheet': the worksheet to
// read when the workbook has one of that name.
TSheetCells ReadSheetFile(const QString &fileName, const QString &preferredSheet = QString());
TSheetCells ReadXlsx(const QString &fileName, const QString &preferredSheet = QString());
TSheetCells ReadCsv(const QString &fileName);
// Parses CSV text (without a byte order mark).
TSheetCells ParseCsv(const QString &text);

// "A" -> 0, "AB" -> 27; -1 for anything else.
int SheetColumnIndex(const QString &letters);
// 0 -> "A", 27 -> "AB".
QString SheetColumnName(int index);
