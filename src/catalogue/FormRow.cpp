/*
 * Lays out the row dialog, ties its editors to the record behind DataSource() and limits the row
 * code. The constructor fills in the template caption, binds the editors, calls FormCreate for the
 * code's range and leaves Bind almost to the end, so the record arrives in a finished dialog.
 */
#include "catalogue/FormRow.h"

#include "ui_FormRow.h"

#include "catalogue/SetupDialogs.h"
#include "components/DBrSpeedButton.h"

#include "components/Guard.h"
#include "components/widgets/DBSpinEdit.h"
#include "components/widgets/FrameDates.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"

#include <QToolButton>

TFormRow::TFormRow(QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormRowContent>())
{
    setObjectName(QStringLiteral("FormRow"));
    setWindowTitle(QStringLiteral("Строка отчета"));
    SetHelpContext(this, 40400);
    ui->setupUi(PlaceContent(this));
    reportText = ui->reportText;
    RowNum = ui->RowNum;
    chapterCombo = ui->chapterCombo;
    NullChapter = ui->NullChapter;
    reportText->setText(CurrentTemplateCodeName());
    reportText->setFrameShape(QFrame::StyledPanel);

    TDataSource *source = DataSource();
    RowNum->setMaximumWidth(110);
    RowNum->SetDataSource(source);
    RowNum->SetDataField(QStringLiteral("ROWNUM"));
    SetHelpContext(RowNum, 40401);
    BindEdit(ui->codeEdit, source, "ROWCODE", 40402);
    BindEdit(ui->nameEdit, source, "NAME", 40403);
    ui->nameEdit->setMinimumWidth(380);
    // A row may have no chapter: the combo then shows this text, and the clear button brings the
    // field back to that state.
    chapterCombo->SetEmptyText(QStringLiteral("(нет)"));
    chapterCombo->SetListDataSet(DM1 ? DM1->Chapter : nullptr);
    chapterCombo->SetLookupField(QStringLiteral("CHAPTERID"));
    chapterCombo->SetLookupDisplay(QStringLiteral("NumName"));
    chapterCombo->SetDataSource(source);
    chapterCombo->SetDataField(QStringLiteral("CHAPTER"));
    SetHelpContext(chapterCombo, 40404);
    SetClearButton(NullChapter);
    NullChapter = TDBNULLSpeedButton::ReplaceButton(NullChapter, source, QStringLiteral("CHAPTER"));
    ConnectGuarded(
        NullChapter, &QToolButton::clicked, this, [this] { chapterCombo->ClearValue(); });
    BindCheck(ui->computedCheck, source, "SUMMARY", 40405);
    ui->validityDates->SetDataSource(source);
    FlushEditorsBeforePost(this);
    FormCreate();
    Bind(dataSet);
    UpdateButtons(this);
}

TFormRow::~TFormRow() = default;

// Runs before Bind, so the first code shown already meets the final range. The limit is read once,
// and a later change of MaxValue does not reach an open dialog.
void TFormRow::FormCreate()
{
    // The code cannot be longer than the template's code length.
    int upper = 999999999;
    // A MaxValue of 999 gives the range 0 to 999; with no data module or a null MaxValue the
    // nine-digit default stays.
    if (DM1 && !DM1->RowROWNUM->MaxValue().isNull())
        upper = DM1->RowROWNUM->MaxValue().toInt();
    RowNum->setRange(0, upper);
}
