#pragma once

// Reads the cells of a spreadsheet file: an XLSX workbook (one worksheet: the one named as
// asked, else the first) or a CSV text (UTF-8 with or without a byte order mark, ';' between
// fields, or ',' or a tab when the first line has no ';'). XLSX is read with libzip, which
// Debian keeps maintained (the archive has no C or C++ library that reads XLSX workbooks),
// and Qt's XML stream reader: shared strings, inline strings, numbers, formula results and
// booleans. Failures throw EAnyError with a Russian message and the technical text in the
// details. Any thread; nothing is kept open.
//
// Cells are kept sparsely (only those that hold something), and a file beyond the limits below
// is refused with a message naming the limit, so a small hostile file (one cell in the last
// column of every row) cannot take the program's memory.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QMap>

// A report has some thousand rows and some ten columns: a sheet with more rows, columns or cells
// than these is not a report's, and reading it would only take memory and time.
constexpr int kMaxSheetRows = 100000;
// The import window offers every column in its lists.
constexpr int kMaxSheetColumns = 1000;
// About 100 bytes each while read: 50 MB at most.
constexpr int kMaxSheetCells = 500000;

struct TSheetCells
{
    QString SheetName;  // the worksheet read (empty for CSV)
    QStringList SheetNames;  // every worksheet of the workbook

    // A number is a double, a text a QString, an empty cell a null QVariant.
    QVariant Cell(int row, int column) const
    {
        return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(column) : QVariant();
    }
    // The cells of a row that hold something, by column (rows and columns from 0).
    const QMap<int, QVariant> &RowCells(int row) const;
    // Rows up to the last that holds a cell; empty rows in between count, so that row numbers
    // match what the user sees.
    int RowCount() const { return int(m_rows.size()); }
    int ColumnCount() const { return m_columns; }
    int CellCount() const { return m_cells; }
    // Within the limits above (the reader checks them first); a null value is not stored.
    void SetCell(int row, int column, const QVariant &value);

private:
    QList<QMap<int, QVariant>> m_rows;
    int m_columns = 0;
    int m_cells = 0;
};

// By the file's extension (".xlsx" or ".csv", any case); 'preferredSheet': the worksheet to
// read when the workbook has one of that name.
TSheetCells ReadSheetFile(const QString &fileName, const QString &preferredSheet = QString());
TSheetCells ReadXlsx(const QString &fileName, const QString &preferredSheet = QString());
TSheetCells ReadCsv(const QString &fileName);
// Parses CSV text (without a byte order mark); 'fileName' names it in messages.
TSheetCells ParseCsv(const QString &text, const QString &fileName = QString());
// A workbook's bytes, named 'fileName' in messages.
TSheetCells ReadXlsxData(const QByteArray &data, const QString &fileName, const QString &preferredSheet = QString());
// One worksheet part of a workbook, with the workbook's shared strings.
TSheetCells ReadWorksheetXml(const QByteArray &xml, const QStringList &sharedStrings, const QString &fileName);

// "A" -> 0, "AB" -> 27; -1 for anything else.
int SheetColumnIndex(const QString &letters);
// 0 -> "A", 27 -> "AB".
QString SheetColumnName(int index);
