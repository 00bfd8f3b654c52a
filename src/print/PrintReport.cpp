/*
 * Turns the current report, organisation and period of the data module into filled print sheets
 * and previews them. The report's form code picks a sheet; a code without one falls back to a
 * generic column sheet wide enough for the template. BuildReportSheets positions the module's
 * datasets first, then copies captions and binds value columns from the records they stand on, so
 * those lookups must come before the reads. Columns that do not fit sheet "12" go on to one
 * continuation sheet over the same rows. PrintReportForm builds the sheets, shows them and returns
 * the note about a fallback.
 */
#include "print/PrintReport.h"

#include "components/db/DBErrors.h"
#include "components/db/Field.h"
#include "components/db/Query.h"
#include "model/DM1.h"
#include "model/DictRules.h"
#include "print/DataSetViewSource.h"
#include "print/FormQRListSheets.h"
#include "print/FormQROfficial.h"
#include "print/QRDBText.h"
#include "print/QRForm1.h"
#include "print/QRForm2.h"
#include "print/QRForm2N.h"
#include "print/QRForm2_2.h"
#include "print/QRForm4.h"
#include "print/QRLabel.h"
#include "print/ReportTable.h"

#include <QRegularExpression>

// Column sheets are tried first, so a code CreateColumnSheet knows never reaches the comparisons
// below. An unknown code gives null, which BuildReportSheets takes as the sign to use a generic
// sheet.
std::unique_ptr<TFormQRList2> CreateReportSheet(const QString &code, QObject *parent)
{
    if (auto sheet = CreateColumnSheet(code, parent))
        return sheet;
    if (code == QLatin1String("F1"))
        return std::make_unique<TQRForm1>(parent);
    if (code == QLatin1String("F2"))
        return std::make_unique<TQRForm2>(parent);
    if (code == QLatin1String("F2N"))
        return std::make_unique<TQRForm2N>(parent);
    if (code == QLatin1String("F22"))
        return std::make_unique<TQRForm2_2>(parent);
    if (code == QLatin1String("F4"))
        return std::make_unique<TQRForm4>(parent);
    return nullptr;
}

// Takes the first sheet with room for the columns, so the list has to run from narrow to wide.
// With sheets of 4, 6 and 12 value columns, 5 columns choose the second and 20 the last.
QString GenericSheetCode(int columns)
{
    // The sheets are listed by their number of value columns; the widest takes the rest.
    const QList<TColumnSheet> &sheets = ColumnSheets();
    for (const TColumnSheet &sheet : sheets) {
        const TQRSheetGeometry &g = sheet.Geometry;
        // A negative EnabledValues sets no limit of its own, so the number of widths counts
        // instead.
        const qsizetype printed = g.EnabledValues >= 0 ? g.EnabledValues : g.ValueWidths.size();
        if (columns <= printed)
            return sheet.Code;
    }
    return sheets.last().Code;
}

// The first word stays whole, the second and third become initials, and further words are dropped:
// "Слово один два три" gives "Слово О. Д.". Repeated spaces are ignored, and a blank name gives an
// empty string.
QString ShortPersonName(const QString &fullName)
{
    const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    QString out = words.at(0);
    for (int i = 1; i < words.size() && i < 3; ++i)
        out += QLatin1Char(' ') + words.at(i).left(1).toUpper() + QLatin1Char('.');
    return out;
}

namespace {

// "2 графы", "5 граф", "1 графа".
QString ColumnsText(int n)
{
    // The last two digits are tested before the last one, because 11 to 14 break the rule of the
    // last digit: 11 gives "граф", but 21 gives "графа" and 22 "графы".
    const int mod100 = n % 100, mod10 = n % 10;
    const char *word = (mod100 >= 11 && mod100 <= 14) ? "граф"
        : mod10 == 1                                  ? "графа"
        : (mod10 >= 2 && mod10 <= 4)                  ? "графы"
                                                      : "граф";
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Turns a failed Locate into an exception, so the code after it can rely on the dataset standing
// on the wanted record.
void Require(bool found, const QString &what)
{
    if (!found)
        throw EDatabaseError(QStringLiteral("Не найдена запись: %1").arg(what));
}

// A field the dataset lacks gives an empty string instead of an error.
QString Text(TDataSet *dataSet, const QString &field)
{
    TField *f = dataSet->FindField(field);
    return f ? f->AsString() : QString();
}

// Like Text, but through the field's display formatting, with null printed as blank.
QString DisplayText(TDataSet *dataSet, const QString &field)
{
    TField *f = dataSet->FindField(field);
    return f && !f->IsNull() ? f->DisplayText() : QString();
}

// An organisation's address as one line: index, region, district, city, street, house,
// building, office; empty without one.
QString AddressText(TDM1 *dm, TField *addressKey)
{
    // Without a key there is nothing to look up, and the query is not run.
    if (!addressKey || addressKey->IsNull())
        return QString();
    TQuery q;
    q.SetDatabase(dm->Vesk);
    q.SetSQLText(QStringLiteral("SELECT POSTINDEX, STATE, RAYON, CITY, STREET, HOUSE, BUILDING, ROOM "
                                "FROM ADDRESS WHERE ADDID = :ID"));
    q.ParamByName(QStringLiteral("ID"))->SetValue(addressKey->AsVariant());
    q.Open();
    QStringList parts;
    if (!q.Eof()) {
        // Null and blank fields both come back empty, so the checks below leave them out and the
        // joined line has no stray commas.
        auto part = [&q](const char *field) {
            TField *f = q.FieldByName(QString::fromLatin1(field));
            return f->IsNull() ? QString() : f->AsString().trimmed();
        };
        const QString index = part("POSTINDEX");
        // The index is padded to six digits, restoring leading zeros: 12345 prints as "012345".
        if (!index.isEmpty())
            parts << QStringLiteral("%1").arg(index.toInt(), 6, 10, QLatin1Char('0'));
        for (const char *f : { "STATE", "RAYON", "CITY", "STREET" })
            if (!part(f).isEmpty())
                parts << part(f);
        if (!part("HOUSE").isEmpty())
            parts << QStringLiteral("д. ") + part("HOUSE");
        if (!part("BUILDING").isEmpty())
            parts << part("BUILDING");
        if (!part("ROOM").isEmpty())
            parts << QStringLiteral("оф. ") + part("ROOM");
    }
    q.Close();
    return parts.join(QStringLiteral(", "));
}

// Makes sheet "12" the continuation of 'main': the same row titles, no period, no mark, and
// "(Продолжение)" in place of the organisation.
std::unique_ptr<TFormQRList2> CreateContinuation(const TFormQRList2 &main, TDataSet *rows)
{
    // The titles are copied at the moment of the call, so the main sheet's captions and row number
    // size must be set beforehand. The new sheet gets a view source of its own over the same
    // dataset.
    auto sheet = CreateReportSheet(QStringLiteral("12"));
    sheet->ReportTitle.clear();
    sheet->LPeriod->Caption.clear();
    sheet->LSummary->Enabled = false;
    sheet->LOwner->Caption = QStringLiteral("(Продолжение)");
    sheet->LTitleName->Caption = main.LTitleName->Caption;
    sheet->LTitleRowNo->Caption = main.LTitleRowNo->Caption;
    sheet->RowNumSize = main.RowNumSize;
    sheet->SetRecords(std::make_unique<TDataSetViewSource>(rows));
    return sheet;
}

} // namespace

// Throws when the report, organisation or period is not found; a missing unit merely leaves the
// unit captions alone. An empty form code returns without a main sheet, which callers must check
// for.
TReportSheets BuildReportSheets(TDM1 *dm, TDataSet *rows)
{
    TReportSheets out;
    Require(dm->Report->Locate(QStringLiteral("REPID"), dm->CurReport), QStringLiteral("отчет"));
    // A negative CurBranch is a special choice, not an organisation's key, so the owner's record
    // supplies the names and codes.
    const QVariant company = dm->CurBranch.toInt() < 0 ? dm->OwnerID : dm->CurBranch;
    Require(dm->Branch->Locate(QStringLiteral("COMPID"), company), QStringLiteral("организация"));
    const QString chief = ShortPersonName(Text(dm->Branch, QStringLiteral("CHIEF")));
    const QString mainAcc = ShortPersonName(Text(dm->Branch, QStringLiteral("MAINACC")));

    const QString code = dm->ReportREPORT->AsString();
    if (code.isEmpty())
        return out;
    out.Main = CreateReportSheet(code);
    if (!out.Main) {
        // A code without a sheet of its own: the generic sheet that holds every column.
        int columns = 0;
        // This count leaves the dataset at its end; the binding loop further down goes back to the
        // first column itself.
        for (dm->Column->First(); !dm->Column->Eof(); dm->Column->Next())
            ++columns;
        const QString generic = GenericSheetCode(columns);
        out.Main = CreateReportSheet(generic);
        out.MissingCode = code;
        out.Note = QStringLiteral("Для кода печатной формы \"%1\" нет своего листа: отчет "
                                  "напечатан на общем листе \"%2\" (%3)")
                       .arg(code, generic, ColumnsText(columns));
    }
    TFormQRList2 *sheet = out.Main.get();
    sheet->SetRecords(std::make_unique<TDataSetViewSource>(rows));

    Require(dm->Period->Locate(QStringLiteral("PERID"), dm->CurPeriod), QStringLiteral("период"));
    bool unitFound = false;
    if (!dm->CurUnit.isNull())
        unitFound = dm->Units->Locate(QStringLiteral("UNITID"), dm->CurUnit);

    sheet->ReportTitle = dm->ReportNAME->AsString();
    // A null size becomes 3, and stored values are held within 1 to 9: 0 becomes 1 and 12 becomes
    // 9.
    sheet->RowNumSize = qBound(1, dm->ReportROWNUMSIZE->IsNull() ? 3 : dm->ReportROWNUMSIZE->AsInteger(), 9);
    if (unitFound)
        sheet->LUnit->Caption = Text(dm->Units, QStringLiteral("SHORTNAME"));
    sheet->LPeriod->Caption = dm->PeriodNAME1->AsString();
    const int branch = dm->CurBranch.toInt();
    // -10 turns the summary mark on, while -1 adds the branches suffix to the owner's name below.
    sheet->LSummary->Enabled = branch == -10;
    sheet->LOwner->Caption
        = dm->GetObjectName(company) + (branch == -1 ? QStringLiteral(" (филиалы)") : QString());
    sheet->LChiefName->Caption = chief;
    sheet->LMainAccName->Caption = mainAcc;
    const QString rowNameTitle = Text(dm->Report, QStringLiteral("NAMEROWNAME"));
    sheet->LTitleName->Caption = rowNameTitle;
    sheet->LTitleRowNo->Caption = sheet->CodeColumnTitle(
        Text(dm->Report, QStringLiteral("NAMEROWNUM")), Text(dm->Report, QStringLiteral("NAMEROWCODE")));

    // Value column i of the current sheet takes the next template column; sheet "12" goes on
    // to a continuation sheet after its twelfth.
    TFormQRList2 *current = sheet;
    // The position runs on across both sheets, and the offset turns it into a place on the current
    // one: template column 13 has position 13, and with offset 12 it lands in LValue1.
    int position = 1;
    int offset = 0;
    TDataSet *columns = dm->Column;
    columns->First();
    while (!columns->Eof()) {
        const int i = position - offset;
        // The sheet's capacity is found by name: no LValue with this number means the sheet is
        // full.
        auto *value = current->findChild<TQRDBText *>(QStringLiteral("LValue%1").arg(i));
        if (value) {
            const int colNum = dm->ColumnCOLNUM->AsInteger();
            // The data field follows the column's own number, not its place: a fourth column with
            // COLNUM 7 is shown in LValue4 but reads COL7.
            value->DataField = QStringLiteral("COL%1").arg(colNum);
            if (TQRLabel *title = current->Label(QStringLiteral("LTitleValue%1").arg(i)))
                title->Caption = Text(columns, QStringLiteral("TITLE"));
            if (TQRLabel *number = current->Label(QStringLiteral("LNumberValue%1").arg(i)))
                number->Caption = QString::number(colNum);
            ++position;
            columns->Next();
            continue;
        }
        // A full sheet other than "12", or a full continuation, ends the binding; this also keeps
        // the loop from creating sheets without end.
        if (out.Continuation || current->SheetCode() != QLatin1String("12"))
            break;
        // The column dataset is not moved here, so the next pass retries the same column on the
        // new sheet.
        out.Continuation = CreateContinuation(*sheet, rows);
        current = out.Continuation.get();
        offset = 12;
    }

    if (sheet->IsOfficial()) {
        // The static_cast rests on IsOfficial being true just for sheets derived from
        // TFormQROfficial.
        auto *official = static_cast<TFormQROfficial *>(sheet);
        official->LOKUD->Caption = DisplayText(dm->Report, QStringLiteral("OKUD"));
        sheet->LFormCode->Caption = QStringLiteral("Форма № ") + dm->ReportREPCODE->AsString()
            + QStringLiteral(" по ОКУД");
        official->LOKPO->Caption = DisplayText(dm->Branch, QStringLiteral("OKPO"));
        official->LOKONH->Caption = DisplayText(dm->Branch, official->BranchCodeField());
        if (unitFound)
            official->LSOEI->Caption = DisplayText(dm->Units, QStringLiteral("SOEI"));
        official->RepDate2 = dm->PeriodREPDATE2->AsDate();
        // The address and INN labels are looked up by name, and an official form that lacks one
        // skips it.
        if (TQRLabel *address = official->Label(QStringLiteral("LAddress")))
            address->Caption = AddressText(dm, dm->Branch->FindField(QStringLiteral("ADDRESS")));
        if (TQRLabel *inn = official->Label(QStringLiteral("LINN"))) {
            TField *f = dm->Branch->FindField(QStringLiteral("INN"));
            inn->Caption = f && !f->IsNull() ? InnText(f->AsVariant()) : QString();
        }
        if (auto *statement = qobject_cast<TQRFormStatement *>(official)) {
            statement->LOKOPF->Caption = DisplayText(dm->Branch, QStringLiteral("OKOPF"));
            statement->LOKFS->Caption = DisplayText(dm->Branch, QStringLiteral("OKFS"));
            if (auto *balance = qobject_cast<TQRForm1 *>(statement)) {
                // The audit block: the box of the organisation's answer crossed (neither when it
                // is not stated), its auditor's name and numbers.
                const QString audited = DisplayText(dm->Branch, QStringLiteral("AUDITED"));
                // "1" crosses the yes box and "0" the no box; another value or null leaves both
                // blank.
                balance->LAuditYes->Caption = audited == QLatin1String("1") ? QStringLiteral("X") : QString();
                balance->LAuditNo->Caption = audited == QLatin1String("0") ? QStringLiteral("X") : QString();
                balance->LAuditorName->Caption = DisplayText(dm->Branch, QStringLiteral("AUDITORNAME"));
                balance->LAuditorINN->Caption = DisplayText(dm->Branch, QStringLiteral("AUDITORINN"));
                balance->LAuditorOGRN->Caption = DisplayText(dm->Branch, QStringLiteral("AUDITOROGRN"));
            }
            const QDate last = official->RepDate2;
            // Figures that accumulate from the start of the year cover the year up to the date.
            const bool increasing = Text(dm->Report, QStringLiteral("INCREASING")) == QLatin1String("1");
            // The start of the figures depends on the accumulation flag, whereas the subtracted
            // rows below are worked out from the period's own start date.
            statement->RepDate1 = TQRFormStatement::FiguresFrom(increasing, dm->PeriodREPDATE1->AsDate(), last);
            statement->SubtractedRows = TQRFormStatement::SubtractedRowsOf(TQRFormStatement::TotalElementsOf(
                dm->Vesk, dm->CurReport, dm->PeriodREPDATE1->AsDate(), last));
        }
    } else if (!dm->ReportREPCODE->AsString().trimmed().isEmpty()) {
        sheet->LFormCode->Caption = QStringLiteral("Форма ") + dm->ReportREPCODE->AsString();
    }

    // CreateContinuation cleared the title, so it is set here from the main sheet's.
    if (out.Continuation)
        out.Continuation->ReportTitle = QStringLiteral("(Продолжение) ") + sheet->ReportTitle;
    // The table of the same rows, for the preview's table exports.
    sheet->Table = std::make_shared<const TReportTable>(ReportTableOfWorkTable(dm, rows));
    // Both sheets share one table, built once from all the rows, so an export from either has the
    // full set of columns.
    if (out.Continuation)
        out.Continuation->Table = sheet->Table;
    return out;
}

// The local holds both sheets until the function returns, so they outlive the preview call. The
// continuation is attached before the main sheet's preview starts. The result is empty when there
// was nothing to show or the report had its own sheet; otherwise it is the text for the user about
// the generic one.
QString PrintReportForm(TDM1 *dm, TDataSet *rows)
{
    TReportSheets sheets = BuildReportSheets(dm, rows);
    if (!sheets.Main)
        return QString();
    if (sheets.Continuation)
        sheets.Continuation->attachPreview();
    sheets.Main->previewModal();
    return sheets.Note;
}
