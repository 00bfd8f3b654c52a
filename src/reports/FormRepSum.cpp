/*
 * Prepares a consolidated report from the user's choice of scope, template and period, and opens
 * the data window on the result. The scope drives the rest: BranchClick sets the template filter,
 * reloads the template list and enables or clears the organisation combo. On accept the keys are
 * checked, the server fills the work table under a computed DATAID, and the rows are kept only if
 * they hold a figure. The template table belongs to the data module, so its filter is saved in
 * FormCreate and restored in FormDestroy.
 */
#include "reports/FormRepSum.h"

#include "ui_FormRepSum.h"

#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"

#include "components/Errors.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/rProgressDlg.h"
#include "components/db/DBUtils.h"
#include "components/db/Query.h"
#include "components/db/StoredProc.h"
#include "components/db/Table.h"
#include "components/widgets/DBLookupCombo.h"
#include "model/DM1.h"
#include "model/ReportOperations.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString ParentFilter = QStringLiteral("ISPARENT='1'");
// The work table's value columns are COL1 to COL25; HasFigures builds its query from this count,
// so both have to change together.
constexpr int ValueColumns = 25;

// The key a list holds, as the procedure's integer parameter; an empty list is refused before
// anything runs.
int ChosenKey(const TrDBLookupCombo *list, const QString &what)
{
    bool ok = false;
    const QVariant key = list->KeyValue();
    const int value = key.isNull() ? 0 : key.toInt(&ok);
    // A null key leaves ok false, just as a non-numeric one does. The text in what also carries
    // the ending of the verb: "а организация" gives "Не выбрана организация.", and " отчет" gives
    // "Не выбран отчет."
    if (!ok)
        throw EAnyError(
            QStringLiteral("Сводный отчет"), QStringLiteral("Не выбран") + what + QLatin1Char('.'));
    return value;
}

// Removes the work rows stored under one DATAID, in a transaction of its own.
void EraseRows(int dataId)
{
    TStoredProc *erase = DM1->EraseBuffer;
    erase->ParamByName(QStringLiteral("DataID"))->SetValue(dataId);
    ExecProcInTransaction(erase);
}
} // namespace

TFormRepSum::TFormRepSum(QWidget *parent)
    : TFormAction(parent)
    , ui(std::make_unique<Ui::FormRepSum>())
{
    setObjectName(QStringLiteral("FormRepSum"));
    setWindowTitle(QStringLiteral("Сводный отчет"));
    auto *content = new QWidget(fieldsBox());
    ui->setupUi(content);
    auto *layout = new QVBoxLayout(fieldsBox());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    acceptButton()->setText(QStringLiteral("Подготовить"));

    Branch = ui->Branch;
    branchCombo = ui->branchCombo;
    Report = ui->Report;
    Period = ui->Period;
    // The button ids are the TBranchItem values, so checkedId can be compared with the enum
    // directly.
    m_items = new QButtonGroup(this);
    m_items->addButton(ui->ownerItem, biParent);
    m_items->addButton(ui->branchesItem, biAllBranches);
    m_items->addButton(ui->subtreeItem, biOwnerWithBranches);

    TDM1 &dm = *DM1;
    branchCombo->SetDropDownCount(10);
    branchCombo->SetLookupField(QStringLiteral("COMPID"));
    branchCombo->SetLookupDisplay(QStringLiteral("ForLookup"));
    branchCombo->SetListDataSet(dm.Branch);
    Report->SetDropDownCount(10);
    Report->SetLookupField(QStringLiteral("REPID"));
    Report->SetLookupDisplay(QStringLiteral("CodeName"));
    Report->SetListDataSet(dm.Report);
    Period->SetDropDownCount(8);
    Period->SetLookupField(QStringLiteral("PERID"));
    Period->SetLookupDisplay(QStringLiteral("NAME1"));
    Period->SetListDataSet(dm.Period);

    // Has to come after the combos have their lists, because it sets their keys and runs
    // BranchClick.
    FormCreate();
    // The item is chosen by the user only: a choice made in code calls BranchClick itself.
    ConnectGuarded(m_items, &QButtonGroup::idClicked, this, [this](int) { BranchClick(); });
    // Runs after the base has accepted the dialog (its connection was made first).
    ConnectGuarded(acceptButton(), &QPushButton::clicked, this, &TFormRepSum::onAcceptClicked);
}

TFormRepSum::~TFormRepSum()
{
    Guarded([this] { FormDestroy(); });
}

void TFormRepSum::FormCreate()
{
    TDM1 &dm = *DM1;
    Period->SetKeyValue(dm.WorkPeriod);
    // Read before SetBranchIndex, whose BranchClick replaces this filter; saved later, it would be
    // the dialog's own filter that gets restored.
    m_reportFilter = dm.Report->Filter();
    ui->subtreeItem->setText(dm.OwnerName + QLatin1Char(' ') + ui->subtreeItem->text());
    SetBranchIndex(biOwnerWithBranches);
    Period->SetKeyValue(dm.WorkPeriod);
}

void TFormRepSum::FormDestroy()
{
    // The data module may already be gone when the dialog is destroyed, and then there is no
    // filter to restore.
    if (DM1 && DM1->Report)
        SetDataSetFilter(DM1->Report, m_reportFilter);
}

int TFormRepSum::BranchIndex() const
{
    return m_items->checkedId();
}

void TFormRepSum::SetBranchIndex(int index)
{
    // An index without a button leaves the checked item as it was, and BranchClick still runs for
    // that item.
    if (QRadioButton *item = BranchItem(index))
        item->setChecked(true);
    BranchClick();
}

QRadioButton *TFormRepSum::BranchItem(int index) const
{
    return qobject_cast<QRadioButton *>(m_items->button(index));
}

QString TFormRepSum::EmptyResultText()
{
    return QStringLiteral(
        "Нет данных для сводного отчета: за выбранный период нет заполненных отчетов "
        "организаций по этой форме.");
}

// Brings the combos into line with the checked item. The order matters: the filter is set, the
// table moves to its first remaining record, the list is reloaded, and only then is the key taken
// from that record.
void TFormRepSum::BranchClick()
{
    TDM1 &dm = *DM1;
    const int index = BranchIndex();
    if (index == biParent) {
        // Proposes the organisation the data module currently stands on; an empty table gives a
        // null key, which ChosenKey refuses on accept.
        const QVariant current = dm.Branch->HasRecord()
            ? dm.Branch->FieldByName(QStringLiteral("COMPID"))->Value()
            : QVariant();
        branchCombo->SetKeyValue(current);
    } else {
        branchCombo->ClearValue();
    }
    // The first choice consolidates the templates made for it; the others offer every template.
    SetDataSetFilter(dm.Report, index == biParent ? ParentFilter : QString());
    dm.Report->First();
    Report->ReloadList();
    Report->SetKeyValue(dm.Report->HasRecord()
            ? dm.Report->FieldByName(QStringLiteral("REPID"))->Value()
            : QVariant());
    branchCombo->setEnabled(index == biParent);
}

// Rows alone do not count as a result. COALESCE over the value columns is null only when all of
// them are null, so a row with COL3 = 0 and the rest empty counts as a figure, while a row with no
// values does not.
bool TFormRepSum::HasFigures(const QVariant &dataId)
{
    QString anyValue;
    for (int n = 1; n <= ValueColumns; ++n)
        anyValue += (n > 1 ? QStringLiteral(", ") : QString()) + QStringLiteral("COL")
            + QString::number(n);
    TQuery query;
    query.SetDatabase(DM1->Vesk);
    query.SetSQL({ QStringLiteral("SELECT COUNT(*) AS N FROM REPBUFFER"),
        QStringLiteral("WHERE DATAID = :D AND COALESCE(") + anyValue
            + QStringLiteral(") IS NOT NULL") });
    query.ParamByName(QStringLiteral("D"))->SetValue(dataId);
    query.Open();
    const bool any = query.FieldByName(QStringLiteral("N"))->AsInteger() > 0;
    query.Close();
    return any;
}

void TFormRepSum::onAcceptClicked()
{
    // Asked before any work, since the consolidation is of use only if the data window can then be
    // opened on it.
    if (!CanOpenRepData())
        return;
    TDM1 &dm = *DM1;
    const int index = BranchIndex();
    TSumKind kind = TSumKind::Subtree;
    QVariant branch;
    // Item 0 keeps Subtree and needs an organisation. For the others branch stays null: item 2
    // gives 2 - 3 = -1 and so OwnerWithBranches, item 1 gives -2 and so Branches.
    if (index == biParent)
        branch = ChosenKey(branchCombo, QStringLiteral("а организация"));
    else
        kind = index - 3 == -1 ? TSumKind::OwnerWithBranches : TSumKind::Branches;
    const int report = ChosenKey(Report, QStringLiteral(" отчет"));
    const int period = ChosenKey(Period, QStringLiteral(" период"));
    // Built from scope, organisation and template but not from the period, so the same choice for
    // another period uses the same key. A null branch counts as 0 here.
    const int dataId = ReportOps::SumDataID(kind, branch.toInt(), report);
    // Starts after the key checks, so a missing choice erases nothing. A failure in any later
    // step, opening the window included, removes the rows.
    try {
        const TWorkRows rows = ReportOps::Consolidate(dm, kind, branch, report, period, [this](const std::function<void()> &call) {
            RunWithProgress(DM1->Vesk->Attachment(), QStringLiteral("Идет подготовка сводного отчета..."), call, true, this);
        });
        // The server sums only organisations the user may read and counts those left out.
        const QString leftOutText = rows.LeftOut > 0 ? ReportOps::SumLeftOutText(rows.LeftOut) : QString();
        // No window is opened on an empty result: its rows are removed and the user is told why,
        // with the note on left-out organisations added when there is one.
        if (!HasFigures(dataId)) {
            EraseRows(dataId);
            TMessageService::ShowMessageBox(
                leftOutText.isEmpty() ? EmptyResultText() : EmptyResultText() + QLatin1Char('\n') + leftOutText,
                QMessageBox::Information);
            return;
        }
        if (!leftOutText.isEmpty())
            TMessageService::ShowMessageBox(leftOutText, QMessageBox::Information);
        // The window takes the scope counted from 1, so items 0, 1 and 2 go in as 1, 2 and 3. If
        // no such window comes back, there is nowhere to show the count.
        if (auto *window = qobject_cast<TFormRepData *>(OpenRepData(TFormRepData::ModeView, index + 1)))
            window->ShowLeftOut(rows.LeftOut, leftOutText);
    } catch (...) {
        // A failed consolidation leaves no rows behind; the first failure is the one shown.
        Guarded([dataId] { EraseRows(dataId); });
        // Passes on the original exception, not one raised while erasing.
        throw;
    }
}
