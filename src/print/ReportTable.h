#pragma once

// A filled report as a plain table, for spreadsheets: a title block (organisation, template,
// period, unit), one header row (Наименование, Код, the template's column headings) and one
// row per template row, with the template's chapters as heading rows. Numbers stay numbers,
// codes stay texts. The program builds it from the rows its data window shows (unsaved edits
// included); the console builds it from a register entry's stored figures. Both write it with
// WriteReportTableXlsx or WriteReportTableCsv, and the spreadsheet import reads the same
// layout back. GUI or console thread; failures are exceptions (EDatabaseError, EReportError).

#include <QList>
#include <QString>
#include <QVariant>

class TDatabase;
class TDataSet;
class TDM1;
class TReportDataSource;

struct TReportTableColumn
{
    int ColNum = 0;       // the work-table field COL<ColNum>
    QString Title;        // the column's own title
    QString Heading;      // as the header row shows it: number, ". ", title
    QString Format;       // display format of the template ("#,##0.##" when none)
};

struct TReportTableRow
{
    enum Kind { Data, Chapter };
    Kind RowKind = Data;
    QVariant RowId;       // "ROW".ROW_ID; null for a chapter heading
    int RowNum = 0;
    QString RowCode;      // the form's own code of the row (may be empty)
    QString Name;
    QList<QVariant> Values;  // per table column; null: empty cell
    QList<bool> Computed;    // per table column: a computed cell (left to the calculation)

    // What the "Код" column holds: the row's form code, or else its number with the
    // template's leading zeros.
    QString Code(int rowNumSize) const;
};

struct TReportTable
{
    QString Organisation;
    QString Template;      // the template's name
    QString TemplateCode;  // REPORT.REPCODE
    QString Period;        // the period's heading for reports (NAME1)
    QString Unit;          // the unit's short name (may be empty)
    int RowNumSize = 3;
    QList<TReportTableColumn> Columns;
    QList<TReportTableRow> Rows;

    // The header row's first two titles.
    static QString NameTitle() { return QStringLiteral("Наименование"); }
    static QString CodeTitle() { return QStringLiteral("Код"); }
    QStringList HeaderRow() const;
    // The lines of the title block.
    QStringList TitleBlock() const;
};

// The table of the report the data module's report context names (CurReport, CurPeriod,
// CurBranch, CurUnit), with the values of 'rows' (the work table as the data window shows
// it, read without moving its cursor).
TReportTable ReportTableOfWorkTable(TDM1 *dm, TDataSet *rows);

// The table of a register entry's stored figures, read on 'db' (the entry's figures pass
// through the connection's own work-table rows, which are erased again).
TReportTable ReadReportTable(TDatabase *db, int dataId);

// One worksheet per table: the title block, the header row (frozen), one row per template
// row; numbers in the column's display format translated to a spreadsheet format, codes as
// text, computed cells in bold, chapters as bold heading rows, column widths fitted, A4 page
// set-up with the header repeated. The file is written completely or not at all.
void WriteReportTableXlsx(const QList<TReportTable> &tables, const QString &fileName);

// One header row and one row per template row (chapters as rows with a name only), UTF-8
// with a byte order mark, ';' between fields, numbers without grouping with ',' or '.' as
// the decimal separator. Written completely or not at all.
void WriteReportTableCsv(const TReportTable &table, const QString &fileName, QChar decimalSeparator);

// The decimal separator of CSV files by the user's setting (',' unless set to '.').
QChar CsvDecimalSeparator();
void SetCsvDecimalSeparator(QChar separator);

// A display format of the program ("#,##0.##", "0.000", "0000") as a spreadsheet number
// format. Optional decimals ("#,##0.##") have no spreadsheet form that hides the decimal
// point of whole numbers, so 'wholeValue' asks for the format of a whole number.
QString SpreadsheetNumberFormat(const QString &displayFormat, bool wholeValue = false);
