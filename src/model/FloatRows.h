#pragma once

// The rows of an entry whose template has no fixed rows ("строки задаются при вводе"), as the
// row editor shows them and as they are printed from it and by the console: read through
// V_REPFLOATROWDATA (only what the user may read), one grid column per field the template uses,
// titled and formatted as its template columns. GUI or console thread that owns the data module.

#include <QString>
#include <QVariant>

class TDM1;
class TDataSet;
class TField;
class TQuery;

namespace FloatRows {

// Gives `rows` the SQL (parameter DataID) and the fields of an entry's rows in the grid's
// order: DATAID and ROWNUM (hidden), NAME, ROWCODE, COL1..COL25 (hidden until the template
// shows them).
void PrepareQuery(TQuery &rows);

// Shows the fields the template uses: NAME titled by the template's name heading, ROWCODE when
// the template shows codes, each of the template's columns with its title and format.
// `report` stands on the template; `columns` holds the template's columns.
void ShowTemplateFields(TDataSet &rows, TDataSet *report, TDataSet *columns);

// How many characters wide the grid shows a field.
int ColumnChars(const TField &field);

// The title of an entry's window and of its print: "<template> <period> - <organisation>".
// Leaves the data module's Report, Period and Branch on the entry's template, period and
// organisation; throws EDatabaseError when the template is not in the list of templates.
QString EntryTitle(TDM1 &dm, const QVariant &report, const QVariant &period, const QVariant &branch);

} // namespace FloatRows
