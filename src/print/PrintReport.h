#pragma once

// Printing a filled report on the print sheet its template names (REPORT.REPORT): the sheet is
// filled from the report context the data window wrote into the data module (CurReport,
// CurPeriod, CurBranch, CurUnit), its value columns are bound to the template's columns, and
// it is shown in the shared preview. GUI thread only; failures are exceptions.

#include "print/FormQRList2.h"

#include <memory>

class TDataSet;
class TDM1;

// The sheet of a sheet code ("1" ... "12", "F1", "F2", "F22", "F4"), compared exactly; null
// for a code that names no sheet.
std::unique_ptr<TFormQRList2> CreateReportSheet(const QString &code, QObject *parent = nullptr);

// The code of the generic column sheet for a number of template columns: the narrowest sheet
// that holds them all ("12", with its continuation, beyond twelve).
QString GenericSheetCode(int columns);

// A person's name shortened to the surname and initials: "Петров Алексей Николаевич" gives
// "Петров А. Н."; one word stays as it is, words after the third are dropped.
QString ShortPersonName(const QString &fullName);

struct TReportSheets
{
    std::unique_ptr<TFormQRList2> Main;
    // Sheet "12" continued: the template columns after the twelfth (null when none).
    std::unique_ptr<TFormQRList2> Continuation;
    // The template's sheet code when it names no sheet and the report went onto the generic
    // sheet for its number of columns; empty otherwise.
    QString MissingCode;
    // What the user is told about that, for the status bar; empty when nothing to tell.
    QString Note;
};

// Builds the sheets of the report in the data module's report context. 'rows' is the data set
// whose rows print (the work table as the data window shows it); it is read row by row
// without moving its cursor and must outlive the sheets. A sheet code that names no sheet
// prints on the generic sheet for the template's number of columns (MissingCode and Note say
// so); Main is null only when the template has no sheet code at all.
TReportSheets BuildReportSheets(TDM1 *dm, TDataSet *rows);

// Builds and previews: a continuation sheet is generated and added to the preview first, then
// the main sheet is shown modally; the sheets are freed when the preview closes, also after a
// failure. Returns the sheets' note (empty when there is nothing to tell); the caller shows it
// in the status bar.
QString PrintReportForm(TDM1 *dm, TDataSet *rows);
