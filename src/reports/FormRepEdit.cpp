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
enum TRelated { RelReport, RelValidPeriod, RelPeriod, RelObjects, RelUnits };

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
    auto *content = new QWidget(GroupBox1());
    ui->setupUi(content);
    auto *layout = GroupBox1()->layout() ? GroupBox1()->layout() : new QVBoxLayout(GroupBox1());
    layout->addWidget(content);
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    DBLookupComboBox2 = ui->DBLookupComboBox2;
    DBLookupComboBox3 = ui->DBLookupComboBox3;
    DBLookupComboBox4 = ui->DBLookupComboBox4;

    BitBtn4 = new QPushButton(QStringLiteral("&Данные"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setAutoDefault(false);
    // "Данные" stands after the save button.
    if (auto *buttons = findChild<QHBoxLayout *>(QStringLiteral("ButtonsLayout")))
        buttons->insertWidget(buttons->indexOf(BitBtn1()) + 1, BitBtn4);

    for (QToolButton *button : {ui->RefreshBranch, ui->RefreshReport, ui->RefreshPeriod, ui->RefreshUnit}) {
        button->setToolTip(QStringLiteral("Обновить список"));
        if (TResources::Exists(QStringLiteral("REFRESH_BTN"), rkBitmap))
            button->setIcon(TResources::LoadGlyph(QStringLiteral("REFRESH_BTN"), 1));
        else
            button->setText(QStringLiteral("↻"));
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

    ConnectGuarded(ui->RefreshBranch, &QToolButton::clicked, this, [this] { RefreshList(Related(RelObjects), DBLookupComboBox1); });
    ConnectGuarded(ui->RefreshReport, &QToolButton::clicked, this, [this] { RefreshList(Related(RelReport), DBLookupComboBox2); });
    ConnectGuarded(ui->RefreshPeriod, &QToolButton::clicked, this, [this] {
        RefreshList(DBLookupComboBox3->ListDataSet(), DBLookupComboBox3);
    });
    ConnectGuarded(ui->RefreshUnit, &QToolButton::clicked, this, [this] { RefreshList(Related(RelUnits), DBLookupComboBox4); });
    ConnectGuarded(ui->NullUnit, &QToolButton::clicked, this, [this] { DBLookupComboBox4->ClearValue(); });
    ConnectGuarded(BitBtn4, &QPushButton::clicked, this, &TFormRepEdit::BitBtn4Click);
    DBLookupComboBox2->OnClick = [this] { DBLookupComboBox2Click(); };

    Bind(dataSet);
}

TFormRepEdit::~TFormRepEdit()
{
    Guarded([this] { FormDestroy(); }, this);
}

TDataSet *TFormRepEdit::Related(int index) const
{
    return index < m_related.size() ? m_related.at(index) : nullptr;
}

void TFormRepEdit::showEvent(QShowEvent *event)
{
    TFormDBBlank::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        Guarded([this] { FormActivate(); }, this);
    }
}

void TFormRepEdit::FormActivate()
{
    TDataSet *report = Related(RelReport);
    if (report) {
        m_savedReportFilter = report->Filter();
        m_filterSaved = true;
        SetDataSetFilter(report, QStringLiteral("READONLY='") + QStringLiteral("0") + QStringLiteral("' AND ISPARENT='")
                                     + QStringLiteral("0") + QStringLiteral("'"));
    }
    const bool editing = Editing();
    // Entries are made and moved only for organisations the user may enter figures for.
    TDataSet *objects = Related(RelObjects);
    if (editing && objects && DM1 && DM1->Rights.Bound() && !objects->OnFilterRecord) {
        m_objectsWereFiltered = objects->Filtered();
        objects->OnFilterRecord = [](TDataSet *dataSet, bool &accept) {
            accept = DM1 && DM1->Rights.LevelOf(dataSet->FieldByName(QStringLiteral("OBJID"))->Value())
                >= TUserRights::Enter;
        };
        objects->SetFiltered(false); // applies the new record filter
        objects->SetFiltered(true);
        m_objectsNarrowed = true;
    }
    struct TBinding
    {
        TrDBLookupCombo *Combo;
        TDataSet *List;
        const char *Field;
        const char *Key;
        const char *Shown;
    };
    const TBinding bindings[] = {
        {DBLookupComboBox1, Related(RelObjects), "BRANCH", "OBJID", "NAME"},
        {DBLookupComboBox2, report, "REPORT", "REPID", "CodeName"},
        {DBLookupComboBox3, editing ? Related(RelValidPeriod) : Related(RelPeriod), "PERIOD", "PERID", "NAME1"},
        {DBLookupComboBox4, Related(RelUnits), "UNIT", "UNITID", "FULLNAME"},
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
    DBLookupComboBox3->SetFallbackDataSet(Related(RelPeriod));
    DBLookupComboBox3->ReloadList();
    // An entry's template is chosen only when it is created.
    DBLookupComboBox2->setEnabled(editing && BoundState() == dsInsert);
    const QString glyph = editing ? QStringLiteral("REPEDIT_BTN") : QStringLiteral("REPVIEW_BTN");
    if (TResources::Exists(glyph, rkBitmap))
        BitBtn4->setIcon(TResources::LoadGlyph(glyph, 1));
}

void TFormRepEdit::DBLookupComboBox2Click()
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

void TFormRepEdit::BitBtn4Click()
{
    if (!Editing()) {
        done(mrYes);
        return;
    }
    TDataSet *entry = DataSource()->DataSet();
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
        if (!prev->ParamByName(QStringLiteral("DATAID"))->IsNull()) {
            const auto answer = TMessageService::ShowMessageBox(QStringLiteral("Перенести данные с предыдущего периода?"),
                                                                QMessageBox::Question,
                                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer == QMessageBox::Yes) {
                TStoredProc *copy = dm.CopyRepData;
                copy->ParamByName(QStringLiteral("DATAIDFROM"))->Clear();
                copy->ParamByName(QStringLiteral("DATAIDTO"))->SetValue(dataId);
                const TChangeCommandScope command(*dm.Vesk, TChangeCommand::CarryOver);
                copy->ExecProc();
            }
        }
    }
    done(mrYes);
}

void TFormRepEdit::FormDestroy()
{
    if (m_objectsNarrowed) {
        if (TDataSet *objects = Related(RelObjects)) {
            objects->OnFilterRecord = nullptr;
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
