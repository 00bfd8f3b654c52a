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
    StaticText1 = ui->StaticText1;
    RowNum = ui->RowNum;
    DBLookupComboBox1 = ui->DBLookupComboBox1;
    NullChapter = ui->NullChapter;
    StaticText1->setText(CurrentTemplateCodeName());
    StaticText1->setFrameShape(QFrame::StyledPanel);

    TDataSource *source = DataSource();
    RowNum->setMaximumWidth(110);
    RowNum->SetDataSource(source);
    RowNum->SetDataField(QStringLiteral("ROWNUM"));
    SetHelpContext(RowNum, 40401);
    BindEdit(ui->DBEdit1, source, "ROWCODE", 40402);
    BindEdit(ui->DBEdit2, source, "NAME", 40403);
    ui->DBEdit2->setMinimumWidth(380);
    DBLookupComboBox1->SetEmptyText(QStringLiteral("(нет)"));
    DBLookupComboBox1->SetListDataSet(DM1 ? DM1->Chapter : nullptr);
    DBLookupComboBox1->SetLookupField(QStringLiteral("CHAPTERID"));
    DBLookupComboBox1->SetLookupDisplay(QStringLiteral("NumName"));
    DBLookupComboBox1->SetDataSource(source);
    DBLookupComboBox1->SetDataField(QStringLiteral("CHAPTER"));
    SetHelpContext(DBLookupComboBox1, 40404);
    SetClearButton(NullChapter);
    NullChapter = TDBNULLSpeedButton::ReplaceButton(NullChapter, source, QStringLiteral("CHAPTER"));
    ConnectGuarded(
        NullChapter, &QToolButton::clicked, this, [this] { DBLookupComboBox1->ClearValue(); });
    BindCheck(ui->DBCheckBox1, source, "SUMMARY", 40405);
    ui->FrameDates1->SetDataSource(source);
    FlushEditorsBeforePost(this);
    FormCreate();
    Bind(dataSet);
    UpdateButtons(this);
}

TFormRow::~TFormRow() = default;

void TFormRow::FormCreate()
{
    // The code cannot be longer than the template's code length.
    int upper = 999999999;
    if (DM1 && !DM1->RowROWNUM->MaxValue().isNull())
        upper = DM1->RowROWNUM->MaxValue().toInt();
    RowNum->setRange(0, upper);
}
