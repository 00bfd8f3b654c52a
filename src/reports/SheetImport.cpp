/*
 * Brings sheet figures into a report in two stages: a plan is made first, and the plan is then
 * written. PlanSheetImport takes a mapping, from AutoMapping or another source, and turns sheet
 * rows and columns into row keys and template column numbers without writing anything.
 * ApplyToWorkTable and ApplyToEntry go by those keys alone, so the report must still hold the same
 * rows when the plan is written. On failure each takes back what it wrote or the transaction it
 * began, and passes the exception on.
 */
#include "reports/SheetImport.h"

#include "components/db/DataSet.h"
#include "components/db/Database.h"
#include "components/db/DisplayFormat.h"
#include "components/db/Field.h"
#include "model/ChangeHistory.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

// The one text form used to compare codes and headings and to tell empty cells. A code stored as
// the number 110 reads "110", without a fraction, and 15 digits turn 0.30000000000000004 into
// "0.3".
QString CellText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // The bound of 1e15 keeps llround within the range of qint64.
        if (std::fabs(d - std::round(d)) < 1e-9 && std::fabs(d) < 1e15)
            return QString::number(qint64(std::llround(d)));
        return QString::number(d, 'g', 15);
    }
    return v.toString().trimmed();
}

QString Normalised(const QString &s)
{
    return s.simplified().toLower();
}

} // namespace

QString TSheetImportProblem::Place() const
{
    if (SheetColumn < 0)
        return QStringLiteral("Строка %1").arg(SheetRow + 1);
    return QStringLiteral("Ячейка %1%2").arg(SheetColumnName(SheetColumn)).arg(SheetRow + 1);
}

QString TSheetImportPlan::Summary() const
{
    QStringList lines;
    lines << QStringLiteral("Строк отчета найдено: %1, значений к загрузке: %2.").arg(MatchedRows).arg(Cells.size());
    if (SkippedComputed > 0)
        lines << QStringLiteral("Вычисляемых ячеек пропущено: %1 (их значения даст расчет).").arg(SkippedComputed);
    if (!Unmatched.isEmpty()) {
        lines << QString() << QStringLiteral("Строки, которых нет в отчете (не загружаются):");
        // The two-argument arg() fills both places in one pass, so a "%2" within the sheet's own
        // text is left as it is.
        for (const TSheetImportProblem &p : Unmatched)
            lines << QStringLiteral("  %1: %2").arg(p.Place(), p.Text);
    }
    if (!NotNumbers.isEmpty()) {
        lines << QString() << QStringLiteral("Ячейки, в которых не число (не загружаются):");
        for (const TSheetImportProblem &p : NotNumbers)
            lines << QStringLiteral("  %1: %2").arg(p.Place(), p.Text);
    }
    return lines.join(QLatin1Char('\n'));
}

TSheetMapping AutoMapping(const TSheetCells &cells, const TReportTable &table)
{
    TSheetMapping m;
    // The titles a table of the program writes: the defaults, or those of the print sheet.
    const QStringList names { Normalised(TReportTable::NameTitle()), Normalised(table.NameHeading) };
    const QStringList codes { Normalised(TReportTable::CodeTitle()), Normalised(table.CodeHeading) };
    static const QRegularExpression numbered(QStringLiteral("^\\s*(\\d+)\\s*\\.\\s*(.*)$"));
    for (int r = 0; r < cells.RowCount() && m.CodeColumn < 0; ++r) {
        const QMap<int, QVariant> &row = cells.RowCells(r);
        for (auto cell = row.cbegin(); cell != row.cend(); ++cell) {
            const int c = cell.key();
            // The code column must stand directly to the right of the name column; a missing
            // neighbour reads as an empty text.
            if (!names.contains(Normalised(CellText(cell.value())))
                || !codes.contains(Normalised(CellText(row.value(c + 1)))))
                continue;
            m.HeaderRow = r;
            m.FirstDataRow = r + 1;
            m.CodeColumn = c + 1;
            for (auto head = row.upperBound(c + 1); head != row.cend(); ++head) {
                const int h = head.key();
                const QString heading = CellText(head.value());
                // "12. Сумма" splits into 12 and "Сумма"; a heading without a number is compared
                // whole.
                const QRegularExpressionMatch match = numbered.match(heading);
                for (const TReportTableColumn &col : table.Columns) {
                    const bool byNumber = match.hasMatch() && match.captured(1).toInt() == col.ColNum;
                    const bool byTitle = Normalised(match.hasMatch() ? match.captured(2) : heading) == Normalised(col.Title)
                        || Normalised(heading) == Normalised(col.Heading);
                    // A table column is given away once. Two sheet columns that both say "Сумма"
                    // thus go to two table columns of that title in their order.
                    if ((byNumber || byTitle) && !m.Columns.contains(col.ColNum)) {
                        m.Columns.insert(col.ColNum, h);
                        break;
                    }
                }
            }
            // With CodeColumn set the outer loop ends as well. If no value column was recognised,
            // the mapping is still unusable.
            break;
        }
    }
    return m;
}

TSheetImportPlan PlanSheetImport(const TSheetCells &cells, const TSheetMapping &mapping,
                                 const TReportTable &table)
{
    TSheetImportPlan plan;
    if (!mapping.IsUsable())
        return plan;
    QHash<QString, int> byCode;
    QHash<int, int> byNumber;
    for (int i = 0; i < table.Rows.size(); ++i) {
        const TReportTableRow &r = table.Rows.at(i);
        // Rows of other kinds cannot receive figures. Of several data rows with the same code or
        // number the first is kept.
        if (r.RowKind != TReportTableRow::Data)
            continue;
        if (!r.RowCode.isEmpty() && !byCode.contains(r.RowCode))
            byCode.insert(r.RowCode, i);
        if (!byNumber.contains(r.RowNum))
            byNumber.insert(r.RowNum, i);
    }
    QHash<int, int> columnIndex;  // template column number -> index in the table
    for (int i = 0; i < table.Columns.size(); ++i)
        columnIndex.insert(table.Columns.at(i).ColNum, i);

    // A row that comes twice in the sheet: the later one wins for the cells it fills.
    QHash<QPair<qint64, int>, int> written;
    QSet<int> matched;
    // Rows up to the header are left out even when FirstDataRow is lower: header row 4 and first
    // data row 0 start the reading at 5.
    for (int r = std::max(mapping.FirstDataRow, mapping.HeaderRow + 1); r < cells.RowCount(); ++r) {
        const QString code = CellText(cells.Cell(r, mapping.CodeColumn));
        bool anyValue = false;
        for (auto it = mapping.Columns.cbegin(); it != mapping.Columns.cend(); ++it)
            anyValue = anyValue || !CellText(cells.Cell(r, it.value())).isEmpty();
        if (!anyValue)
            continue;  // title lines, section headings, rows left blank
        int target = -1;
        if (!code.isEmpty()) {
            // The form's code goes before the row number. "020", when no row has that code, is
            // read as 20 and matched to the row numbered 20.
            target = byCode.value(code, -1);
            bool isNumber = false;
            const int number = code.toInt(&isNumber);
            if (target < 0 && isNumber)
                target = byNumber.value(number, -1);
        }
        if (target < 0) {
            plan.Unmatched << TSheetImportProblem { r, -1,
                code.isEmpty() ? QStringLiteral("нет кода строки")
                               : QStringLiteral("код \"%1\" не найден в отчете").arg(code) };
            continue;
        }
        // A set of table rows, so a row that comes twice in the sheet counts once; a row whose
        // values are all skipped still counts.
        matched.insert(target);
        const TReportTableRow &row = table.Rows.at(target);
        for (auto it = mapping.Columns.cbegin(); it != mapping.Columns.cend(); ++it) {
            const QVariant v = cells.Cell(r, it.value());
            const QString text = CellText(v);
            if (text.isEmpty())
                continue;  // an empty cell leaves the figure as it is
            // Computed goes by the position in table.Columns, not by the template number, hence
            // the translation.
            const int col = columnIndex.value(it.key(), -1);
            if (col < 0)
                continue;
            if (row.Computed.value(col)) {
                ++plan.SkippedComputed;
                continue;
            }
            // A figure is a double: NaN, infinities and what lies beyond are no figures.
            double value = 0;
            // A number goes in as it was read; a text, such as any CSV cell, goes through
            // TryStrToFloat. A failed reading becomes NaN, so the one finite test below catches
            // both cases.
            if (v.typeId() == QMetaType::Double)
                value = v.toDouble();
            else if (!TryStrToFloat(text, value))
                value = qQNaN();
            if (!std::isfinite(value)) {
                plan.NotNumbers << TSheetImportProblem { r, it.value(), QStringLiteral("\"%1\"").arg(text) };
                continue;
            }
            const QPair<qint64, int> key(row.RowId.toLongLong(), it.key());
            // The later value replaces the earlier one in place, so the plan has one entry for a
            // cell. A later cell that is empty or no number does not get here, and the earlier
            // value stays.
            if (const auto found = written.constFind(key); found != written.constEnd()) {
                plan.Cells[*found].Value = value;
            } else {
                written.insert(key, int(plan.Cells.size()));
                plan.Cells << TSheetImportCell { row.RowId, it.key(), value };
            }
        }
    }
    plan.MatchedRows = int(matched.size());
    return plan;
}

void ApplyToWorkTable(const TSheetImportPlan &plan, TDataSet *rows)
{
    struct TOld
    {
        QVariant RowId;
        QString Field;
        QVariant Value;
    };
    QList<TOld> done;
    // Posts go through the data window's data source like typed figures, so the window knows
    // it has edits to save.
    const int recNo = rows->RecNo();
    auto restore = [&] {
        // Put back what was written, last first; a failure here leaves the rest as it is.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            try {
                // The record that failed may still be open; it is cancelled before Locate moves to
                // another row.
                if (rows->State() == dsEdit || rows->State() == dsInsert)
                    rows->Cancel();
                if (!rows->Locate(QStringLiteral("ROW"), it->RowId))
                    continue;
                rows->Edit();
                rows->FieldByName(it->Field)->SetValue(it->Value);
                rows->Post();
            } catch (...) {
                if (rows->State() == dsEdit)
                    rows->Cancel();
            }
        }
    };
    try {
        for (const TSheetImportCell &cell : plan.Cells) {
            if (!rows->Locate(QStringLiteral("ROW"), cell.RowId))
                throw EDatabaseError(QStringLiteral("Строка отчета с ключом %1 не показана в окне данных").arg(cell.RowId.toString()));
            const QString field = QStringLiteral("COL%1").arg(cell.ColNum);
            TField *f = rows->FieldByName(field);
            const QVariant old = f->AsVariant();
            // An equal figure is not posted, so it makes no unsaved change. Null does not equal 0:
            // an imported 0 is written over an empty figure.
            if (!old.isNull() && old.toDouble() == cell.Value)
                continue;
            rows->Edit();
            f->SetAsFloat(cell.Value);
            rows->Post();
            // Noted after Post has succeeded, so restore puts back what was really written.
            done << TOld { cell.RowId, field, old };
        }
    } catch (...) {
        restore();
        if (recNo > 0)
            rows->SetRecNo(recNo);
        throw;
    }
    // Locate has moved the current row, so the user's place is set again.
    if (recNo > 0)
        rows->SetRecNo(recNo);
}

void ApplyToEntry(const TSheetImportPlan &plan, TDatabase *db, int dataId)
{
    const TChangeCommandScope command(*db, TChangeCommand::ImportSheet);
    // Inside a caller's transaction nothing is committed or rolled back here; the exception leaves
    // that to the caller.
    const bool started = !db->InTransaction();
    if (started)
        db->StartTransaction();
    try {
        // The entry's rows have to be in REPBUFFER first, as the statements below update rows and
        // insert none.
        db->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE REPTOBUFFER(?)"), { dataId });
        for (const TSheetImportCell &cell : plan.Cells) {
            // A column name cannot be a parameter, so it goes into the text as a quoted
            // identifier; the value and the keys are bound.
            const qint64 n = db->ExecSQLDirect(
                QStringLiteral("UPDATE REPBUFFER SET %1 = ? WHERE DATAID = ? AND \"ROW\" = ?")
                    .arg(QuoteIdentifier(QStringLiteral("COL%1").arg(cell.ColNum))),
                { cell.Value, dataId, cell.RowId });
            // With no row updated the plan no longer fits the report, and the import stops rather
            // than drop a figure silently.
            if (n != 1)
                throw EDatabaseError(QStringLiteral("Строка отчета с ключом %1 не найдена среди данных отчета").arg(cell.RowId.toString()));
        }
        db->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE REPFROMBUFFER(?)"), { dataId });
        db->ExecSQLDirect(QStringLiteral("EXECUTE PROCEDURE ERASEBUFFER(?)"), { dataId });
        if (started)
            db->Commit();
    } catch (...) {
        // The failure may have ended the transaction already, so its state is asked again before
        // the rollback.
        if (started && db->InTransaction())
            db->Rollback();
        throw;
    }
}
