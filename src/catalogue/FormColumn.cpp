/*
 * Edits one column of a report template, including how its figures carry over and from which
 * column. The constructor binds the plain editors and defines a private cursor on the columns, but
 * leaves the source column list unbound; the first show opens that cursor and connects the list.
 * From then on two rules keep the carry-over mode and the source column consistent, each changing
 * the other's control. A shared flag, m_inRule, silences both rules while the code itself changes
 * those controls.
 */
#include "catalogue/FormColumn.h"

#include "ui_FormColumn.h"

#include "catalogue/SetupDialogs.h"

#include "components/Guard.h"
#include "components/db/CloneTable.h"
#include "components/db/DataSet.h"
#include "components/widgets/DBLookupCombo.h"
#include "components/widgets/DBRadioGroup.h"
#include "components/widgets/DBSpinEdit.h"
#include "components/widgets/FrameDates.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"

#include <QRadioButton>

// Runs parallel to CopyModeValues: the text at position 3, for instance, is stored as "3". Entries
// have to be added or moved in both lists alike.
QStringList TFormColumn::CopyModeItems()
{
    return { QStringLiteral("с предыдущего"), QStringLiteral("с начала года "),
        QStringLiteral("с аналогичного предыдущего года"), QStringLiteral("не переносить"),
        QStringLiteral("с конца предыдущего года") };
}

QStringList TFormColumn::CopyModeValues()
{
    // "3": no carry-over, kept apart from "0" (from the previous period).
    // "4": the last period of the kind in the year before (the balance's previous year end).
    return { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4") };
}

TFormColumn::TFormColumn(
    QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormColumnContent>())
{
    setObjectName(QStringLiteral("FormColumn"));
    setWindowTitle(QStringLiteral("Столбец отчета"));
    SetHelpContext(this, 40500);
    ui->setupUi(PlaceContent(this));
    reportText = ui->reportText;
    numberEdit = ui->numberEdit;
    CopyMode = ui->CopyMode;
    SourceCol = ui->SourceCol;
    reportText->setText(CurrentTemplateCodeName());
    reportText->setFrameShape(QFrame::StyledPanel);

    TDataSource *source = DataSource();
    numberEdit->setMaximumWidth(110);
    numberEdit->SetDataSource(source);
    numberEdit->SetDataField(QStringLiteral("COLNUM"));
    SetHelpContext(numberEdit, 40501);
    BindEdit(ui->codeEdit, source, "COLCODE", 40502);
    BindEdit(ui->titleEdit, source, "TITLE", 40503);
    ui->titleEdit->setMinimumWidth(380);
    BindEdit(ui->formatEdit, source, "FORMAT", 40504);
    BindCheck(ui->computedCheck, source, "SUMMARY", 40505);
    CopyMode->SetItems(CopyModeItems(), CopyModeValues(), 2);
    CopyMode->SetDataSource(source);
    CopyMode->SetDataField(QStringLiteral("COPYMODE"));
    SetHelpContext(CopyMode, 40506);
    SourceCol->SetEmptyText(QStringLiteral("(нет)"));
    SourceCol->SetLookupField(QStringLiteral("COLID"));
    SourceCol->SetLookupDisplay(QStringLiteral("NumName"));
    SetHelpContext(SourceCol, 40507);
    ui->validityDates->SetDataSource(source);

    // The dialog's own cursor on the template's columns.
    m_columnClone = std::make_unique<TrCloneTable>(QStringLiteral("ColumnClone"));
    auto *colId = m_columnClone->AddField<TIntegerField>(QStringLiteral("COLID"));
    colId->SetVisible(false);
    auto *colNum = m_columnClone->AddField<TIntegerField>(QStringLiteral("COLNUM"));
    colNum->SetDisplayLabel(QStringLiteral("Номер"));
    colNum->SetAlignment(Qt::AlignCenter);
    colNum->SetDisplayWidth(5);
    colNum->SetRequired(true);
    colNum->SetMinValue(1);
    auto *title = m_columnClone->AddField<TStringField>(QStringLiteral("TITLE"), 80);
    title->SetDisplayLabel(QStringLiteral("Заголовок"));
    title->SetDisplayWidth(50);
    m_columnClone->AddField<TIntegerField>(QStringLiteral("REPORT"))->SetVisible(false);
    // Has no stored data: the handler set in FormActivate computes it for each row. The source
    // column list shows this field, while COLID is the key it looks up.
    m_columnClone->AddCalcField<TStringField>(QStringLiteral("NumName"), 80);
    // Lists the columns by their number in the report.
    m_columnClone->SetIndexFieldNames(QStringLiteral("COLNUM"));

    ConnectGuarded(
        SourceCol, &TrDBLookupCombo::KeyValueChanged, this, [this] { SourceColChange(); });
    CopyMode->OnClick = [this] { CopyModeClick(); };
    FlushEditorsBeforePost(this);
    Bind(dataSet);
}

// Members are destroyed before the base class deletes the child widgets, so the combo box would
// outlive the cursor it lists from. It is detached here, while both still exist.
TFormColumn::~TFormColumn()
{
    SourceCol->SetDataSource(nullptr);
    SourceCol->SetListDataSet(nullptr);
}

// A window can receive several show events, for example when it is hidden and shown again. The
// flag is set before the call, so the activation runs once per dialog, even if it fails.
void TFormColumn::showEvent(QShowEvent *event)
{
    TFormDBBlank::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        Guarded([this] { FormActivate(); }, this);
    }
}

void TFormColumn::FormActivate()
{
    // Filling and binding the controls below may report changes; with the flag set they are not
    // taken for the user's choices and the record is not altered by opening the dialog.
    m_inRule = true;
    // An empty source column is the column itself; "не переносить" is a choice of its own
    // ("3"), offered for existing columns only.
    SourceCol->SetEmptyText(QStringLiteral("(текуший)"));
    if (BoundState() == dsInsert)
        CopyMode->RemoveItem(CopyNone);
    if (DM1) {
        // The handler has to be in place before Open, so that the rows are read with NumName
        // computed. Without a data module the cursor stays closed.
        m_columnClone->OnCalcFields = [](TDataSet *ds) { DM1->ColumnCalcFields(ds); };
        m_columnClone->SetSourceTable(DM1->Column);
        m_columnClone->Open();
    }
    // The list is attached first and the edited field after it, so the stored SOURCECOL meets a
    // list that is already open.
    SourceCol->SetListDataSet(m_columnClone.get());
    SourceCol->SetDataSource(DataSource());
    SourceCol->SetDataField(QStringLiteral("SOURCECOL"));
    SourceCol->ReloadList();
    // When the record is not being edited, the source column can be seen but not changed.
    SourceCol->setEnabled(Editing());
    m_inRule = false;
}

void TFormColumn::SourceColChange()
{
    // Choosing a column to carry over from turns the carry-over on.
    if (m_inRule || !Editing() || SourceCol->IsEmpty() || CopyMode->ItemIndex() != CopyNone)
        return;
    m_inRule = true;
    // Selects the first mode, from the previous period. With the mode at "3", picking a source
    // column therefore changes it to "0"; a mode that already carries over is left alone by the
    // test above.
    CopyMode->Click(0);
    m_inRule = false;
}

// The counterpart of SourceColChange: choosing no carry-over empties the source column. The flag
// keeps the clearing from starting the other rule in turn.
void TFormColumn::CopyModeClick()
{
    // No carry-over needs no source column.
    if (m_inRule || !Editing() || CopyMode->ItemIndex() != CopyNone)
        return;
    m_inRule = true;
    SourceCol->ClearValue();
    m_inRule = false;
}
