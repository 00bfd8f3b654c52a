/*
 * Edits one register entry of a filled report and, through the data button, leads on to its
 * figures. The constructor builds the controls and binds the entry; the first showing runs
 * FormActivate, which narrows the template and organisation lists and attaches the four combos to
 * them. Choosing a template can fill in the unit, and the data button posts the entry and may
 * carry figures over before it closes the dialog. The filters are set on data sets handed in from
 * outside, so whatever FormActivate saves has to be put back by FormDestroy, which the destructor
 * calls.
 */
#include "reports/FormRepEdit.h"

#include "model/ChangeHistory.h"
#include "ui_FormRepEdit.h"

#include "components/DBrSpeedButton.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSource.h"
#include "components/db/StoredProc.h"
#include "components/widgets/DBLookupCombo.h"
#include "model/DM1.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Positions in the list passed to the constructor. The order is a contract with the caller: a data
// set at another position would end up behind the wrong combo.
enum TRelated { RelReport, RelValidPeriod, RelPeriod, RelObjects, RelUnits };

// Reads the data set again before the combo rebuilds its list from it; the other way round the
// combo would show the old rows. A null or closed data set is left alone, so the button then does
// nothing.
void RefreshList(TDataSet *dataSet, TrDBLookupCombo *combo)
{
    if (!dataSet || !dataSet->Active())
        return;
    dataSet->Refresh();
    combo->ReloadList();
}
} // namespace

TFormRepEdit::TFormRepEdit(QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormRepEditContent>())
    , m_related(related)
{
    setObjectName(QStringLiteral("FormRepEdit"));
    setWindowTitle(QStringLiteral("Отчет"));
    auto *content = new QWidget(fieldsBox());
    ui->setupUi(content);
    auto *layout = fieldsBox()->layout() ? fieldsBox()->layout() : new QVBoxLayout(fieldsBox());
    layout->addWidget(content);
    branchCombo = ui->branchCombo;
    reportCombo = ui->reportCombo;
    periodCombo = ui->periodCombo;
    unitCombo = ui->unitCombo;

    dataButton = new QPushButton(QStringLiteral("&Данные"), this);
    dataButton->setObjectName(QStringLiteral("dataButton"));
    // Without this, Qt would make the button the dialog's default whenever it has focus, and Enter
    // would then run the data command.
    dataButton->setAutoDefault(false);
    // "Данные" stands after the save button.
    if (auto *buttons = findChild<QHBoxLayout *>(QStringLiteral("ButtonsLayout")))
        buttons->insertWidget(buttons->indexOf(acceptButton()) + 1, dataButton);

    for (QToolButton *button : {ui->RefreshBranch, ui->RefreshReport, ui->RefreshPeriod, ui->RefreshUnit}) {
        button->setToolTip(QStringLiteral("Обновить список"));
        if (TResources::Exists(QStringLiteral("REFRESH_BTN"), rkBitmap))
            button->setIcon(TResources::LoadGlyph(QStringLiteral("REFRESH_BTN"), 1));
        else
            button->setText(QStringLiteral("↻"));
        // Keeps the focus in the field being edited while the list is refreshed.
        button->setFocusPolicy(Qt::NoFocus);
    }
    if (TResources::Exists(QStringLiteral("NULL_BTN"), rkBitmap))
        ui->NullUnit->setIcon(TResources::LoadGlyph(QStringLiteral("NULL_BTN"), 2));
    else
        ui->NullUnit->setText(QStringLiteral("×"));
    ui->NullUnit->setFocusPolicy(Qt::NoFocus);
    ui->NullUnit->setToolTip(QStringLiteral("Очистить"));
    // Enabled only while the entry is edited and has a unit.
    ui->NullUnit = TDBNULLSpeedButton::ReplaceButton(ui->NullUnit, DataSource(), QStringLiteral("UNIT"));

    ConnectGuarded(ui->RefreshBranch, &QToolButton::clicked, this, [this] { RefreshList(Related(RelObjects), branchCombo); });
    ConnectGuarded(ui->RefreshReport, &QToolButton::clicked, this, [this] { RefreshList(Related(RelReport), reportCombo); });
    ConnectGuarded(ui->RefreshPeriod, &QToolButton::clicked, this, [this] {
        RefreshList(periodCombo->ListDataSet(), periodCombo);
    });
    ConnectGuarded(ui->RefreshUnit, &QToolButton::clicked, this, [this] { RefreshList(Related(RelUnits), unitCombo); });
    // Connected after ReplaceButton, because ui->NullUnit now points to the button it returned; a
    // connection made earlier would have been to the former one.
    ConnectGuarded(ui->NullUnit, &QToolButton::clicked, this, [this] { unitCombo->ClearValue(); });
    ConnectGuarded(dataButton, &QPushButton::clicked, this, &TFormRepEdit::onDataClicked);
    reportCombo->OnClick = [this] { onReportChosen(); };

    Bind(dataSet);
}

TFormRepEdit::~TFormRepEdit()
{
    // An exception leaving a destructor would end the program, so the restoring of the filters
    // runs under the guard.
    Guarded([this] { FormDestroy(); }, this);
}

TDataSet *TFormRepEdit::Related(int index) const
{
    // A caller may pass a shorter list: a position past its end gives null, which users of the
    // result have to allow for. Negative positions are not expected.
    return index < m_related.size() ? m_related.at(index) : nullptr;
}

void TFormRepEdit::showEvent(QShowEvent *event)
{
    TFormDBBlank::showEvent(event);
    // A widget can be shown more than once. A second activation would save the already narrowed
    // template filter as the original one, and FormDestroy would then restore the wrong filter.
    if (!m_activated) {
        m_activated = true;
        Guarded([this] { FormActivate(); }, this);
    }
}

void TFormRepEdit::FormActivate()
{
    TDataSet *report = Related(RelReport);
    if (report) {
        // The old filter has to be read before the next call replaces it. The flag is separate
        // from the text because an empty filter is also a valid one to restore.
        m_savedReportFilter = report->Filter();
        m_filterSaved = true;
        SetDataSetFilter(report, QStringLiteral("READONLY='") + QStringLiteral("0") + QStringLiteral("' AND ISPARENT='")
                                     + QStringLiteral("0") + QStringLiteral("'"));
    }
    const bool editing = Editing();
    // Entries are made and moved only for organisations the user may enter figures for.
    TDataSet *objects = Related(RelObjects);
    // A record filter that is already installed is respected and not replaced; FormDestroy then
    // has nothing to undo, since m_objectsNarrowed stays false.
    if (editing && objects && DM1 && DM1->Rights.Bound() && !objects->OnFilterRecord) {
        // Remembered before the two SetFiltered calls below, which leave the data set filtered
        // whatever it was before.
        m_objectsWereFiltered = objects->Filtered();
        objects->OnFilterRecord = [](TDataSet *dataSet, bool &accept) {
            accept = DM1 && DM1->Rights.LevelOf(dataSet->FieldByName(QStringLiteral("OBJID"))->Value())
                >= TUserRights::Enter;
        };
        objects->SetFiltered(false); // applies the new record filter
        objects->SetFiltered(true);
        m_objectsNarrowed = true;
    }
    // One row per combo: the entry's field that is written, the list it is chosen from, and the
    // key and display columns of that list.
    struct TBinding
    {
        TrDBLookupCombo *Combo;
        TDataSet *List;
        const char *Field;
        const char *Key;
        const char *Shown;
    };
    // While editing, the period is picked from the valid periods; in a plain view the list of all
    // periods is used. A list may be null here when the caller passed fewer data sets.
    const TBinding bindings[] = {
        {branchCombo, Related(RelObjects), "BRANCH", "OBJID", "NAME"},
        {reportCombo, report, "REPORT", "REPID", "CodeName"},
        {periodCombo, editing ? Related(RelValidPeriod) : Related(RelPeriod), "PERIOD", "PERID", "NAME1"},
        {unitCombo, Related(RelUnits), "UNIT", "UNITID", "FULLNAME"},
    };
    for (const TBinding &b : bindings) {
        b.Combo->SetLookupField(QString::fromLatin1(b.Key));
        b.Combo->SetLookupDisplay(QString::fromLatin1(b.Shown));
        b.Combo->SetListDataSet(b.List);
        b.Combo->SetDataSource(DataSource());
        b.Combo->SetDataField(QString::fromLatin1(b.Field));
        b.Combo->setEnabled(editing);
    }
    // An entry of a period no longer open for entry still shows its period.
    periodCombo->SetFallbackDataSet(Related(RelPeriod));
    // The loop has already attached the list, so it is loaded once more now that the fallback is
    // known.
    periodCombo->ReloadList();
    // An entry's template is chosen only when it is created.
    reportCombo->setEnabled(editing && BoundState() == dsInsert);
    const QString glyph = editing ? QStringLiteral("REPEDIT_BTN") : QStringLiteral("REPVIEW_BTN");
    if (TResources::Exists(glyph, rkBitmap))
        dataButton->setIcon(TResources::LoadGlyph(glyph, 1));
}

// Proposes the template's own unit but never overwrites one already present. With UNIT empty and a
// template whose unit is 3, the entry gets 3; with UNIT already 5, it keeps 5. A template without
// a unit leaves the field empty.
void TFormRepEdit::onReportChosen()
{
    if (!Editing())
        return;
    TDataSet *entry = DataSource()->DataSet();
    TField *unit = entry->FieldByName(QStringLiteral("UNIT"));
    if (!unit->IsNull())
        return;
    TDataSet *report = Related(RelReport);
    const QVariant repId = entry->FieldByName(QStringLiteral("REPORT"))->Value();
    if (!report || repId.isNull())
        return;
    const QVariant templateUnit = report->Lookup(QStringLiteral("REPID"), repId, QStringLiteral("UNIT"));
    if (!templateUnit.isNull())
        unit->SetValue(templateUnit);
}

// In a plain view there is nothing to save, so the dialog just closes with mrYes. While editing,
// the entry is posted, its keys are kept, the register is read again and, for a new entry, figures
// may be copied; the result is mrYes as well.
void TFormRepEdit::onDataClicked()
{
    if (!Editing()) {
        done(mrYes);
        return;
    }
    TDataSet *entry = DataSource()->DataSet();
    // Has to be asked before Post, which ends the insert state; afterwards a new entry could not
    // be told from an edited one.
    const bool inserting = BoundState() == dsInsert;
    if (entry->State() == dsEdit || entry->State() == dsInsert)
        entry->Post();
    // The posted entry, before the register is read again: a filtered register may not show
    // it, and its cursor then stands on another entry.
    const QVariant dataId = entry->FieldByName(QStringLiteral("DATAID"))->Value();
    const QVariant report = entry->FieldByName(QStringLiteral("REPORT"))->Value();
    const QVariant branch = entry->FieldByName(QStringLiteral("BRANCH"))->Value();
    const QVariant period = entry->FieldByName(QStringLiteral("PERIOD"))->Value();
    entry->Refresh();
    if (inserting) {
        TDM1 &dm = *DM1;
        TStoredProc *prev = dm.PrevReport;
        prev->ParamByName(QStringLiteral("REPORT"))->SetValue(report);
        prev->ParamByName(QStringLiteral("BRANCH"))->SetValue(branch);
        prev->ParamByName(QStringLiteral("PERIOD"))->SetValue(period);
        prev->ExecProc();
        // A null DATAID from the procedure means there is nothing to carry over, so the user is
        // not asked.
        if (!prev->ParamByName(QStringLiteral("DATAID"))->IsNull()) {
            const auto answer = TMessageService::ShowMessageBox(QStringLiteral("Перенести данные с предыдущего периода?"),
                                                                QMessageBox::Question,
                                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer == QMessageBox::Yes) {
                TStoredProc *copy = dm.CopyRepData;
                // The source goes in as null and only the target is named. The DATAID returned by
                // PrevReport serves just to decide whether to ask.
                copy->ParamByName(QStringLiteral("DATAIDFROM"))->Clear();
                copy->ParamByName(QStringLiteral("DATAIDTO"))->SetValue(dataId);
                // Has to stay alive across ExecProc, so that the copy runs inside the CarryOver
                // command; it ends with this block.
                const TChangeCommandScope command(*dm.Vesk, TChangeCommand::CarryOver);
                copy->ExecProc();
            }
        }
    }
    done(mrYes);
}

// Undoes FormActivate. Each part depends on its own flag and clears it, so a dialog that was never
// shown, or a second call, changes nothing.
void TFormRepEdit::FormDestroy()
{
    if (m_objectsNarrowed) {
        if (TDataSet *objects = Related(RelObjects)) {
            objects->OnFilterRecord = nullptr;
            // Switching off first makes the data set evaluate its records again without the
            // removed handler. If it was filtered before, the next line turns filtering back on
            // with its former conditions alone.
            objects->SetFiltered(false);
            objects->SetFiltered(m_objectsWereFiltered);
        }
        m_objectsNarrowed = false;
    }
    if (m_filterSaved) {
        if (TDataSet *report = Related(RelReport))
            SetDataSetFilter(report, m_savedReportFilter);
        m_filterSaved = false;
    }
}
