/*
 * Builds the chapter dialog on the shared record dialog base: the generated form supplies the
 * editors, and the constructor ties each one to a field of the dialog's data source.
 */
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
    reportText = ui->reportText;
    numberEdit = ui->numberEdit;
    nameEdit = ui->nameEdit;
    reportText->setText(CurrentTemplateCodeName());
    reportText->setFrameShape(QFrame::StyledPanel);
    numberEdit->setMaximumWidth(110);
    numberEdit->SetDataSource(DataSource());
    numberEdit->SetDataField(QStringLiteral("CHAPTERNUM"));
    SetHelpContext(numberEdit, 40301);
    BindEdit(nameEdit, DataSource(), "NAME", 40302);
    nameEdit->setMinimumWidth(320);
    ui->validityDates->SetDataSource(DataSource());
    FlushEditorsBeforePost(this);
    // The base was given a null data set, so the record arrives here, once the editors have their
    // source and fields.
    Bind(dataSet);
}

// Defined here because unique_ptr needs the complete Ui type, which the header only declares.
TFormChapter::~TFormChapter() = default;
