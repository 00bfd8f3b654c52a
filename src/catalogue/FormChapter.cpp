#include "catalogue/FormChapter.h"

#include "ui_FormChapter.h"

#include "catalogue/SetupDialogs.h"

#include "components/widgets/DBSpinEdit.h"
#include "components/widgets/FrameDates.h"
#include "frame/DialogHelp.h"

TFormChapter::TFormChapter(
    QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TFormDBBlank(parent, nullptr, newWordForm, related)
    , ui(std::make_unique<Ui::FormChapterContent>())
{
    setObjectName(QStringLiteral("FormChapter"));
    setWindowTitle(QStringLiteral("Раздел отчета"));
    SetHelpContext(this, 40300);
    ui->setupUi(PlaceContent(this));
    StaticText1 = ui->StaticText1;
    DBSpinEdit1 = ui->DBSpinEdit1;
    DBEdit1 = ui->DBEdit1;
    StaticText1->setText(CurrentTemplateCodeName());
    StaticText1->setFrameShape(QFrame::StyledPanel);
    DBSpinEdit1->setMaximumWidth(110);
    DBSpinEdit1->SetDataSource(DataSource());
    DBSpinEdit1->SetDataField(QStringLiteral("CHAPTERNUM"));
    SetHelpContext(DBSpinEdit1, 40301);
    BindEdit(DBEdit1, DataSource(), "NAME", 40302);
    DBEdit1->setMinimumWidth(320);
    ui->FrameDates1->SetDataSource(DataSource());
    FlushEditorsBeforePost(this);
    Bind(dataSet);
}

TFormChapter::~TFormChapter() = default;
