#pragma once

#include "print/FormQRList2.h"

#include <QList>
#include <QString>

#include <memory>

// The family of column sheets, one per number of value columns, each chosen by its sheet code
// in the template (REPORT.REPORT). They differ only in their page, column widths and type
// sizes, so the family is a table read by one builder. Sheet "1" has a second value control
// that is disabled (a second template column bound to it does not print); sheet "12"
// continues on a second sheet of its kind when the template has more than twelve columns.

struct TColumnSheet
{
    QString Code;
    TQRSheetGeometry Geometry;
};

// Every column sheet, by its number of value columns: "1", "2", "3", "4", "5", "6", "8", "10",
// "12".
const QList<TColumnSheet> &ColumnSheets();

// The column sheet of a code, built from its row of the table (object name "FormQRList" and
// the code); null when the code names none of them.
std::unique_ptr<TFormQRList2> CreateColumnSheet(const QString &code, QObject *parent = nullptr);
