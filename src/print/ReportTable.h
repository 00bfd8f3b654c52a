#pragma once

// A filled report as a plain table, for spreadsheets: a title block (organisation, template,
// period, unit), one header row (Наименование, Код, the template's column headings) and one
// row per template row, with the template's chapters as heading rows. Numbers stay numbers,
// codes stay texts. The table says what the template's print sheet prints: its heads (the
// dated columns of the statutory forms, "Пояснения"), its heading rows (АКТИВ, ПАССИВ) and
// its codes (the form's line code, or the row number with the code after the name), see
// TFormQRList2::AdaptTable. The program builds it from the rows its data window shows (unsaved edits
// included); the console builds it from a register entry's stored figures. Both write it with
// WriteReportTableXlsx or WriteReportTableCsv, and the spreadsheet import reads the same
// layout back. GUI or console thread; failures are exceptions (EDatabaseError, EReportError).

#include "model/RowTitles.h"

#include <QDate>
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
    // The decimals a value of the column prints with: those the format has at most.
    int Decimals() const;
};

struct TReportTableRow
{
    enum Kind { Data, Chapter, Side }; // Side: "АКТИВ" / "ПАССИВ" of the balance
    Kind RowKind = Data;
    QVariant RowId;       // "ROW".ROW_ID; null for a chapter heading
    int RowNum = 0;
    QString RowCode;      // the form's own code of the row (may be empty)
    QString Name;
    QList<QVariant> Values;  // per table column; null: empty cell
    QList<bool> Computed;    // per table column: a computed cell (left to the calculation)
    bool Subtracted = false; // the form's totals subtract the row (printed in parentheses)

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

    // What the print sheet needs to head the table as it does: the template's sheet code
    // (REPORT.REPORT), its titles of the name and code columns, the period's dates and
    // whether the figures accumulate from the start of the year.
    QString SheetCode;
    QString RowNameTitle, RowNumTitle, RowCodeTitle;
    QDate PeriodFirst, PeriodLast;
    bool Increasing = false;

    // As the sheet prints them: the explanations column before the name (empty: none), the
    // titles of the name and code columns, whether the code column holds the form's line
    // code (otherwise the row number, with the code after the name) and whether figures are
    // shown the statutory way (subtracted rows and negative figures in parentheses).
    QString NotesHeading;
    QString NameHeading = NameTitle();
    QString CodeHeading = CodeTitle();
    bool CodeIsRowCode = true;
    bool Parentheses = false;

    // The header row's titles when the sheet says nothing else.
    static QString NameTitle() { return QStringLiteral("Наименование"); }
    static QString CodeTitle() { return RowTitles::FormCode(); }
    QStringList HeaderRow() const;
    // The index of the first value column in HeaderRow (2, or 3 after the explanations).
    int FirstValueColumn() const { return NotesHeading.isEmpty() ? 2 : 3; }
    // The name and the code of a row as the sheet prints them.
    QString NameOf(const TReportTableRow &row) const;
    QString CodeOf(const TReportTableRow &row) const;
    // The lines of the title block.
    QStringList TitleBlock() const;
};

// The table of the report the data module's report context names (CurReport, CurPeriod,
// CurBranch, CurUnit), with the values of 'rows' (the work table as the data window shows
// it, read without moving its cursor).
TReportTable ReportTableOfWorkTable(TDM1 *dm, TDataSet *rows);

// The table of a register entry's stored figures, read on 'db' (the entry's figures pass
// through the connection's own work-table rows, which are erased again); an entry of a
// template with floating rows gives its own rows, read through V_REPFLOATROWDATA.
TReportTable ReadReportTable(TDatabase *db, int dataId);

// One worksheet per table: the title block, the header row (frozen, as high as its wrapped
// titles need), one row per template row; numbers rounded to the decimals of the column's
// display format, which is translated to a spreadsheet format (with the parentheses of the
// statutory forms), codes as text, computed cells in bold, chapters and sides as bold heading
// rows, column widths fitted, A4 page set-up with the header repeated: a table that fits the
// width of a page at 70 % or more is fitted to it, a wider one goes on over further pages
// across with the name and code columns repeated. The file is written completely or not at
// all.
void WriteReportTableXlsx(const QList<TReportTable> &tables, const QString &fileName);

// One header row and one row per template row (chapters and sides as rows with the name and
// empty fields), UTF-8 with a byte order mark, ';' between fields, numbers rounded to the
// column's decimals without grouping with ',' or '.' as the decimal separator. Written
// completely or not at all.
void WriteReportTableCsv(const TReportTable &table, const QString &fileName, QChar decimalSeparator);

// The decimal separator of CSV files by the user's setting (',' unless set to '.').
QChar CsvDecimalSeparator();
void SetCsvDecimalSeparator(QChar separator);

// A display format of the program ("#,##0.##", "0.000", "0000") as a spreadsheet number
// format. Optional decimals ("#,##0.##") have no spreadsheet form that hides the decimal
// point of whole numbers, so 'wholeValue' asks for the format of a whole number.
QString SpreadsheetNumberFormat(const QString &displayFormat, bool wholeValue = false);
