/*
 * Prints one register entry through a grid that is filled but not displayed. The entry's report,
 * period and branch are read first, since the heading is built from them; the row query is then
 * opened, its fields are given the template's columns, and only after that is the grid attached,
 * sized and handed to the grid report. The finished pages are copied out, so they outlive the
 * queries, the grid and the report, which all end with the call.
 */
#include "print/FloatRowPrint.h"

#include "components/db/DBErrors.h"
#include "components/db/DataSource.h"
#include "components/db/Field.h"
#include "components/db/Param.h"
#include "components/db/Query.h"
#include "components/widgets/DBGrid.h"
#include "model/DM1.h"
#include "model/FloatRows.h"
#include "print/QRDBGridReport.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

QList<TQRPage> PrintFloatRowEntry(TDM1 &dm, int dataId, QString *title)
{
    TQuery entry(QStringLiteral("FloatRowEntry"));
    entry.SetDatabase(dm.Vesk);
    entry.SetSQL({ QStringLiteral("SELECT REPORT, PERIOD, BRANCH FROM REPORTLIST WHERE DATAID = :DataID") });
    entry.ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
    entry.Open();
    if (entry.IsEmpty())
        throw EDatabaseError(QStringLiteral("В реестре нет отчета с кодом данных %1").arg(dataId));
    const QVariant report = entry.FieldByName(QStringLiteral("REPORT"))->Value();
    const QVariant period = entry.FieldByName(QStringLiteral("PERIOD"))->Value();
    const QVariant branch = entry.FieldByName(QStringLiteral("BRANCH"))->Value();
    entry.Close();

    TQuery rows(QStringLiteral("RepFRData"));
    rows.SetDatabase(dm.Vesk);
    FloatRows::PrepareQuery(rows);
    rows.ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
    rows.Open();
    const QString heading = FloatRows::EntryTitle(dm, report, period, branch);
    FloatRows::ShowTemplateFields(rows, dm.Report, dm.Column);

    // The grid the editor shows, never on the screen.
    TDataSource source(&rows);
    TrDBGrid grid;
    grid.SetDataSource(&source);
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (const TField *field = grid.ColumnField(c))
            grid.SetColumnWidthChars(c, FloatRows::ColumnChars(*field));
    QList<TQRPage> pages;
    {
        TQRDBGridReport print;
        SetUpWindowPrint(print, &grid, heading);
        if (print.Build())
            pages = print.Report()->generate()->pages();
    }
    // The report is gone with its block and the pages are kept, so the grid can let go of the
    // source while both still exist.
    grid.SetDataSource(nullptr);
    if (title)
        *title = heading;
    return pages;
}
