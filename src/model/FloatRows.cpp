/*
 * Sets up the query for an entry's floating rows, fits its fields to the template and composes the
 * entry's title. PrepareQuery must run before ShowTemplateFields, which looks up by name the
 * fields created there. Both count on the same 25 value columns, named COL1 to COL25 by ColName.
 */
#include "model/FloatRows.h"

#include "components/db/DBErrors.h"
#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/db/Query.h"
#include "model/DM1.h"
#include "model/RowTitles.h"

namespace {
constexpr int ValueColumns = 25;
const QString DefaultColumnFormat = QStringLiteral("#,##0.##");

QString ColName(int n)
{
    return QStringLiteral("COL") + QString::number(n);
}
} // namespace

namespace FloatRows {

// The rows are not opened here; the caller still has to set DataID.
void PrepareQuery(TQuery &q)
{
    // The floating rows through their view, which shows (and lets change) only entries the
    // user may read; the server checks the rest.
    q.SetSQL({ QStringLiteral("SELECT * FROM V_RepFloatRowData WHERE DataID=:DataID"), QStringLiteral("ORDER BY RowNum") });
    auto *dataId = q.AddField<TIntegerField>(QStringLiteral("DATAID"));
    dataId->SetVisible(false);
    auto *rowNum = q.AddField<TIntegerField>(QStringLiteral("ROWNUM"));
    rowNum->SetVisible(false);
    auto *name = q.AddField<TStringField>(QStringLiteral("NAME"), 120);
    name->SetDisplayWidth(40);
    auto *rowCode = q.AddField<TStringField>(QStringLiteral("ROWCODE"), 20);
    rowCode->SetDisplayLabel(QStringLiteral(" "));
    rowCode->SetDisplayWidth(10);
    for (int n = 1; n <= ValueColumns; ++n) {
        auto *col = q.AddField<TFloatField>(ColName(n));
        col->SetDisplayWidth(18);
        col->SetVisible(false);
    }
}

// Display settings alone change here, so it can be called again for another template.
void ShowTemplateFields(TDataSet &q, TDataSet *report, TDataSet *columns)
{
    q.FieldByName(QStringLiteral("ROWCODE"))->SetVisible(report->FieldByName(QStringLiteral("SHOWROWCODE"))->AsString() == QLatin1String("1"));
    q.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(report->FieldByName(QStringLiteral("NAMEROWNAME"))->AsString());
    q.FieldByName(QStringLiteral("ROWCODE"))->SetDisplayLabel(
        RowTitles::FormCodeTitle(report->FieldByName(QStringLiteral("NAMEROWCODE"))->AsString()));
    // Hiding all value columns first clears those left visible by a template shown earlier.
    for (int n = 1; n <= ValueColumns; ++n)
        q.FieldByName(ColName(n))->SetVisible(false);
    // The loop below moves the current record of columns, which belongs to the caller. Its place
    // is remembered, and controls are disabled so that they do not follow the scan.
    const TBookmark mark = columns->Bookmark();
    columns->DisableControls();
    try {
        for (columns->First(); !columns->Eof(); columns->Next()) {
            const int n = columns->FieldByName(QStringLiteral("COLNUM"))->AsInteger();
            // A number outside 1..25 has no field in the query, so FieldByName is not asked for
            // it.
            if (n < 1 || n > ValueColumns)
                continue;
            TField *field = q.FieldByName(ColName(n));
            field->SetDisplayLabel(columns->FieldByName(QStringLiteral("NumName"))->AsString());
            TField *format = columns->FieldByName(QStringLiteral("FORMAT"));
            field->SetDisplayFormat(format->IsNull() ? DefaultColumnFormat : format->AsString());
            field->SetVisible(true);
        }
    } catch (...) {
        // A failure must also restore the position and match DisableControls with EnableControls,
        // or bound controls would stay frozen; the exception then goes on to the caller.
        if (columns->BookmarkValid(mark))
            columns->GotoBookmark(mark);
        columns->EnableControls();
        throw;
    }
    if (columns->BookmarkValid(mark))
        columns->GotoBookmark(mark);
    columns->EnableControls();
}

int ColumnChars(const TField &field)
{
    // Upper case makes the comparison independent of how the field name is written. ROWCODE
    // matches neither test and keeps its own display width, 10 as PrepareQuery sets it.
    const QString name = field.FieldName().toUpper();
    if (name == QLatin1String("NAME"))
        return 41;
    if (name.startsWith(QLatin1String("COL")))
        return 18;
    return field.DisplayWidth();
}

QString EntryTitle(TDM1 &dm, const QVariant &report, const QVariant &period, const QVariant &branch)
{
    if (!dm.Report->Locate(QStringLiteral("RepID"), report))
        throw EDatabaseError(QStringLiteral("Шаблон отчета %1 не найден в списке шаблонов.").arg(report.toString()));
    dm.Period->Locate(QStringLiteral("PerID"), period);
    dm.Branch->Locate(QStringLiteral("CompID"), branch);
    // The organisation's name comes from GetObjectName by its key, not from the Branch record
    // located above.
    return dm.Report->FieldByName(QStringLiteral("CodeName"))->AsString() + QLatin1Char(' ')
        + dm.Period->FieldByName(QStringLiteral("NAME1"))->AsString() + QStringLiteral(" - ")
        + dm.GetObjectName(branch);
}

} // namespace FloatRows
