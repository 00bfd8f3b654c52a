/*
 * Prints one row of a template broken down by organisation for a run of columns, optionally with
 * totals for percentages. The combos work on the data module's own tables: choosing a template,
 * row or column moves the matching table, and the print reads its headings from those positions.
 * On print, the detail is written to the work table under a DATAID, read back by a separate query
 * that the sheet owns, previewed, and then erased. FillSlots links the two sides, so the column
 * table must stand on the chosen column and the sheet must have its records before it is called.
 */
#include "reports/FormRowDet.h"

#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"

#include "components/Errors.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DBUtils.h"
#include "components/db/Field.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"
#include "components/widgets/DBLookupCombo.h"
#include "model/DM1.h"
#include "model/ReportOperations.h"
#include "print/DataSetReportSource.h"
#include "print/QRFRowDet.h"
#include "print/QRFRowDet1.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Used for columns whose FORMAT is null.
const QString kDefaultFormat = QStringLiteral("#,##0.##");
const QString kCaption = QStringLiteral("Расшифровка строки");

// The text in what supplies the ending of the verb too: "а строка" gives "Не выбрана строка." A
// null key and a non-numeric one are refused alike.
int ChosenKey(const TrDBLookupCombo *list, const QString &what)
{
    bool ok = false;
    const QVariant key = list->KeyValue();
    const int value = key.isNull() ? 0 : key.toInt(&ok);
    if (!ok)
        throw EAnyError(kCaption, QStringLiteral("Не выбран") + what + QLatin1Char('.'));
    return value;
}

// Clears the detail's rows from the work table in a transaction of its own; called both after a
// preview and after a failure.
void EraseRows(int dataId)
{
    TStoredProc *erase = DM1->EraseBuffer;
    erase->ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
    ExecProcInTransaction(erase);
}

// A closed or empty table yields a null key, which leaves the combo without a choice instead of
// reading a field with no record behind it.
QVariant CurrentKey(TDataSet *dataSet, const QString &field)
{
    return dataSet->Active() && dataSet->HasRecord() ? dataSet->FieldByName(field)->AsVariant()
                                                     : QVariant();
}

} // namespace

TFormRowDet::TFormRowDet(QWidget *parent)
    : TFormAction(parent)
{
    setObjectName(QStringLiteral("FormRowDet"));
    setWindowTitle(kCaption);
    acceptButton()->setText(QStringLiteral("Печать..."));
    cancelButton()->setText(QStringLiteral("Закрыть"));
    if (TResources::Exists(QStringLiteral("PRINT_BTN"), rkBitmap))
        acceptButton()->setIcon(TResources::LoadGlyph(QStringLiteral("PRINT_BTN"), 2));
    // Printing leaves the dialog open: the base's closing on the first button is replaced.
    QObject::disconnect(acceptButton(), nullptr, this, nullptr);
    // Connected after the disconnect above, which would otherwise remove this connection along
    // with the base's.
    ConnectGuarded(acceptButton(), &QPushButton::clicked, this, &TFormRowDet::onAcceptClicked);

    auto *form = new QFormLayout(fieldsBox());
    // Adds one labelled combo to the form. The label is the combo's buddy, so the letter marked
    // with & in its text moves the focus there.
    auto combo = [&](const QString &name, const QString &label, TDataSet *list, const QString &key,
                     const QString &display) {
        auto *c = new TrDBLookupCombo(fieldsBox());
        c->setObjectName(name);
        c->SetDropDownCount(10);
        c->SetLookupField(key);
        c->SetLookupDisplay(display);
        c->SetListDataSet(list);
        c->setMinimumWidth(360);
        auto *l = new QLabel(label, fieldsBox());
        l->setBuddy(c);
        form->addRow(l, c);
        return c;
    };
    TDM1 &dm = *DM1;
    Report = combo(QStringLiteral("Report"), QStringLiteral("&Отчет:"), dm.Report,
        QStringLiteral("REPID"), QStringLiteral("CodeName"));
    Period = combo(QStringLiteral("Period"), QStringLiteral("&Период:"), dm.Period,
        QStringLiteral("PERID"), QStringLiteral("NAME1"));
    Row = combo(QStringLiteral("Row"), QStringLiteral("С&трока:"), dm.Row, QStringLiteral("ROW_ID"),
        QStringLiteral("NumName"));
    Column = combo(QStringLiteral("Column"), QStringLiteral("&Расшифровать 5 столбцов, начиная с"),
        dm.Column, QStringLiteral("COLID"), QStringLiteral("NumName"));
    CalcProc = new QCheckBox(QStringLiteral("Подсчитывать процент к общей сумме"), fieldsBox());
    CalcProc->setObjectName(QStringLiteral("CalcProc"));
    form->addRow(CalcProc);

    Report->OnClick = [this] { KV_GUARD(this, ReportClick()); };
    // The lists move the data module's row and column tables, which the print reads.
    Row->OnClick
        = [this] { KV_GUARD(this, DM1->Row->Locate(QStringLiteral("ROW_ID"), Row->KeyValue())); };
    Column->OnClick = [this] {
        KV_GUARD(this, DM1->Column->Locate(QStringLiteral("COLID"), Column->KeyValue()));
    };
    // Runs last, when the combos have the lists that their starting keys refer to.
    FormCreate();
}

TFormRowDet::~TFormRowDet() = default;

// Starts from the records the data module stands on and from the working period, so the dialog
// opens on what the user was looking at.
void TFormRowDet::FormCreate()
{
    TDM1 &dm = *DM1;
    Report->SetKeyValue(CurrentKey(dm.Report, QStringLiteral("REPID")));
    Period->SetKeyValue(dm.WorkPeriod);
    Row->SetKeyValue(CurrentKey(dm.Row, QStringLiteral("ROW_ID")));
    Column->SetKeyValue(CurrentKey(dm.Column, QStringLiteral("COLID")));
}

// The template table moves first, then the row and column lists are read again and take their keys
// from the records now current. Otherwise a row or column chosen for the former template could
// remain in the combos.
void TFormRowDet::ReportClick()
{
    TDM1 &dm = *DM1;
    if (!Report->KeyValue().isNull())
        dm.Report->Locate(QStringLiteral("REPID"), Report->KeyValue());
    Row->ReloadList();
    Column->ReloadList();
    Row->SetKeyValue(CurrentKey(dm.Row, QStringLiteral("ROW_ID")));
    Column->SetKeyValue(CurrentKey(dm.Column, QStringLiteral("COLID")));
}

// Fills the sheet's slots with the chosen column and those after it, and collects the matching SUM
// terms. If the table stands on column 3 and columns 4 and 6 follow, slots 1, 2 and 3 show COL3,
// COL4 and COL6, and totals begins with "SUM(COL3) COL3". Fewer remaining columns leave the last
// slots unset.
void TFormRowDet::FillSlots(TQRFRowDet &sheet, QStringList &totals)
{
    TDM1 &dm = *DM1;
    TDataSet *columns = dm.Column;
    // Taken before the loop moves the table; the position on entry is what defines the first
    // column.
    const int start = dm.ColumnCOLNUM->AsInteger();
    TDataSet *rows = static_cast<TDataSetReportSource *>(sheet.Records())->dataSet();
    int slot = 1;
    for (; slot <= TQRFRowDet::kSlots && !columns->Eof(); columns->Next()) {
        const int colNum = dm.ColumnCOLNUM->AsInteger();
        // A column numbered below the start uses up no slot, while the loop header still moves on
        // to the next record.
        if (colNum < start)
            continue;
        const QString format
            = dm.ColumnFORMAT->IsNull() ? kDefaultFormat : dm.ColumnFORMAT->AsString();
        sheet.SetSlot(slot, colNum, dm.ColumnNumName->AsString(), format);
        const QString field = QStringLiteral("COL%1").arg(colNum);
        totals << QStringLiteral("SUM(%1) %1").arg(field);
        // The format goes on the query's field too, so its values are shown like the column; a
        // column without a field in the work table is passed over.
        if (TField *f = rows->FindField(field))
            f->SetDisplayFormat(format);
        ++slot;
    }
}

void TFormRowDet::onAcceptClicked()
{
    TDM1 &dm = *DM1;
    // All four choices are checked before anything is written, so a missing one leaves no rows to
    // clean up.
    const int repId = ChosenKey(Report, QStringLiteral(" отчет"));
    const int perId = ChosenKey(Period, QStringLiteral(" период"));
    const int rowId = ChosenKey(Row, QStringLiteral("а строка"));
    const QVariant columnId = Column->KeyValue();
    if (columnId.isNull())
        throw EAnyError(kCaption, QStringLiteral("Не выбран столбец."));
    // The key depends on the template alone: details of the same template for another period or
    // row share it, which is why the rows are erased after each print.
    const int dataId = DetailDataID(repId);

    // A consolidation the data window shows may lie under the same key: its window is closed
    // first (a viewing window), or the detail is refused, so its rows are not overwritten.
    if (TFormRepData *window = TFormRepData::Instance();
        window && window->DataID.toInt() == dataId && !CanOpenRepData())
        return;

    // Every branch's row is read at one instant; a failure leaves no rows behind. The server
    // details only organisations the user may read and counts those left out.
    TWorkRows detail;
    try {
        detail = ReportOps::RowDetail(dm, repId, perId, rowId);
    } catch (...) {
        // The failure under way is the one that goes on; one of the clean-up is shown apart.
        Guarded([dataId] { EraseRows(dataId); });
        throw;
    }
    if (detail.LeftOut > 0)
        TMessageService::ShowMessageBox(ReportOps::RowDetailLeftOutText(detail.LeftOut), QMessageBox::Information);

    std::unique_ptr<TQRFRowDet> sheet;
    // Order matters: the sheet goes first because it owns the query reading these rows, then the
    // totals are closed, and only then are the rows erased. Finally the column table returns to
    // the chosen column, since FillSlots has moved it on.
    auto cleanUp = [&] {
        sheet.reset();
        dm.SumColumns->Close();
        EraseRows(dataId);
        dm.Column->Locate(QStringLiteral("COLID"), columnId);
    };
    try {
        // FillSlots takes its first column from the table's position, so the chosen column is
        // looked up again here, and the print stops if it is no longer there.
        if (!dm.Column->Locate(QStringLiteral("COLID"), columnId))
            throw EAnyError(kCaption, QStringLiteral("Выбранный столбец не найден."));
        if (CalcProc->isChecked())
            sheet = std::make_unique<TQRFRowDet1>(this);
        else
            sheet = std::make_unique<TQRFRowDet>(this);
        // The detail's rows are read by a query of their own, so a data window open at the
        // same time keeps its filter and position in the work table.
        auto rows = std::make_unique<TQuery>(QStringLiteral("RowDetRows"));
        rows->SetDatabase(dm.Vesk);
        rows->SetSQL(
            { QStringLiteral("SELECT * FROM REPBUFFER WHERE DATAID = :DataID ORDER BY ROWNUM") });
        rows->ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
        rows->Open();
        // The source is given a plain pointer to the query; the next line hands ownership to the
        // sheet, which keeps the query alive for as long as the sheet uses it.
        sheet->SetRecords(std::make_unique<TDataSetReportSource>(rows.get()));
        sheet->OwnDataSet(std::move(rows));

        QStringList totals;
        FillSlots(*sheet, totals);
        // Without the check for empty totals, the statement would have no columns between SELECT
        // and FROM.
        if (CalcProc->isChecked() && !totals.isEmpty()) {
            dm.SumColumns->Close();
            dm.SumColumns->SetSQL({ QStringLiteral("SELECT ") + totals.join(QStringLiteral(", "))
                + QStringLiteral(" FROM RepBuffer WHERE DataID = :DataID") });
            dm.SumColumns->ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
            dm.SumColumns->Open();
            auto *percent = static_cast<TQRFRowDet1 *>(sheet.get());
            // The cast above holds because the same check box decided which sheet was created.
            // Each total is stored under its upper-case column name, such as COL3, the alias given
            // in the SUM term.
            for (TField *f : dm.SumColumns->Fields())
                percent->Totals.insert(f->FieldName().toUpper(), f->AsVariant());
        }

        // The headings below are read from the current records of these tables, so each table is
        // first moved to the key that was printed.
        dm.Report->Locate(QStringLiteral("REPID"), repId);
        dm.Period->Locate(QStringLiteral("PERID"), perId);
        dm.Row->Locate(QStringLiteral("ROW_ID"), rowId);
        sheet->ReportTitle = windowTitle();
        sheet->OwnerName = dm.OwnerName;
        sheet->ReportPeriod
            = dm.ReportCodeName->AsString() + QLatin1Char(' ') + dm.PeriodNAME1->AsString();
        sheet->RowNumName = dm.RowNumName->AsString();
        // The rows have to stay in the work table until the preview is finished; the clean-up
        // comes only after this call returns.
        sheet->previewModal();
    } catch (...) {
        // Guarded, so that a failure while cleaning up does not take the place of the exception
        // being passed on.
        Guarded(cleanUp);
        throw;
    }
    cleanUp();
}
