#pragma once

// Figures in from a spreadsheet: the cells of an XLSX or CSV file (SheetReader.h) are matched
// to the rows and columns of a report's table (print/ReportTable.h) and written into the open
// data window's work table or into a register entry's stored figures.
//
// Rows are matched by the code in the code column: the form's own code of a row (ROWCODE)
// first, then the row number (ROWNUM). Values are matched by column: the layout the table
// export writes is recognised by its header row (Наименование, Код, "N. title"), any other
// sheet is mapped by the user (TSheetMapping). Before anything is written the plan lists
// the rows whose code matches no row and the cells that hold no number; computed cells are
// left to the calculation and empty cells leave the figure as it is. Writing is all or
// nothing. GUI thread; failures are exceptions.

#include "print/ReportTable.h"
#include "reports/SheetReader.h"

#include <QMap>

class TDataSet;
class TDatabase;

struct TSheetMapping
{
    int HeaderRow = -1;    // the header row (-1: none); rows above it and it are not read
    int FirstDataRow = 0;  // the first row read
    int CodeColumn = -1;   // the column with the row codes
    QMap<int, int> Columns;  // template column number -> sheet column

    bool IsUsable() const { return CodeColumn >= 0 && !Columns.isEmpty(); }
};

struct TSheetImportCell
{
    QVariant RowId;  // "ROW".ROW_ID
    int ColNum = 0;
    double Value = 0;
};

struct TSheetImportProblem
{
    int SheetRow = 0;      // from 0
    int SheetColumn = -1;  // from 0; -1: the whole row
    QString Text;

    // "Строка 12" or "Ячейка C12", as the spreadsheet program names it.
    QString Place() const;
};

struct TSheetImportPlan
{
    QList<TSheetImportCell> Cells;
    QList<TSheetImportProblem> Unmatched;   // rows whose code matches no row of the report
    QList<TSheetImportProblem> NotNumbers;  // cells whose text is not a number
    int SkippedComputed = 0;  // values in computed cells, left to the calculation
    int MatchedRows = 0;

    bool HasProblems() const { return !Unmatched.isEmpty() || !NotNumbers.isEmpty(); }
    // What the user reads before the import: the counts, then every problem.
    QString Summary() const;
};

// The mapping of a sheet in the table export's layout: the first row with "Наименование" and
// "Код" side by side, value columns by their "N. title" headings (or by title alone); an
// unusable mapping (CodeColumn -1) when the sheet has no such row.
TSheetMapping AutoMapping(const TSheetCells &cells, const TReportTable &table);

TSheetImportPlan PlanSheetImport(const TSheetCells &cells, const TSheetMapping &mapping,
                                 const TReportTable &table);

// Writes the plan's cells into the rows of the data window's work table ('rows', filtered to
// the open report; posted as the user's edits, to be saved as any other). A failure puts back
// every cell already written and rethrows.
void ApplyToWorkTable(const TSheetImportPlan &plan, TDataSet *rows);

// Writes the plan's cells into a register entry's stored figures in one transaction, through
// the connection's own work-table rows (erased again); nothing is written on failure.
void ApplyToEntry(const TSheetImportPlan &plan, TDatabase *db, int dataId);
