/*
 * Edits the two dates and the on-a-date flag of a period record and shows the kind that follows
 * from them. The controls are bound to the dataset, and changes of the dates or the flag call
 * ShowKind, which takes its values from the dataset's fields and not from the controls.
 */
#include "dict/FormPeriod.h"

#include "ui_FormPeriod.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"

#include "components/db/DataSet.h"
#include "model/PeriodRules.h"

#include <QCheckBox>
#include <QLabel>

// The data module parameter is unnamed because everything needed comes through dataSet.
TFormPeriod::TFormPeriod(TDictDM *, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
    , ui(std::make_unique<Ui::FormPeriodContent>())
{
    setObjectName(QStringLiteral("FormPeriod"));
    setWindowTitle(QStringLiteral("Период"));
    SetHelpContext(this, 50500);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    ui->setupUi(DialogContent(fieldsBox()));
    CheckOnDay = BindField(ui->CheckOnDay, source, "ONDAY", 50501);
    startDateEdit = BindField(ui->startDateEdit, source, "REPDATE1", 50502);
    endDateEdit = BindField(ui->endDateEdit, source, "REPDATE2", 50502);
    LabelKind = ui->LabelKind;
    // Kind and names are the dates' own: they change with the dates.
    EditName = BindField(ui->EditName, source, "NAME", 50503);
    headingNameEdit = BindField(ui->headingNameEdit, source, "NAME1", 50503);
    for (TrDBEdit *shown : { EditName, headingNameEdit })
        shown->setReadOnly(true);
    FlushBeforePost(this);
    Bind(dataSet);
    // The kind follows the dates as they are typed.
    for (TrDBDateEdit *date : { startDateEdit, endDateEdit })
        connect(date, &TrDBDateEdit::dateChanged, this, &TFormPeriod::ShowKind);
    connect(CheckOnDay, &QCheckBox::toggled, this, &TFormPeriod::ShowKind);
    // The signals are connected after Bind, so the kind of the record as opened is shown by this
    // direct call.
    ShowKind();
}

TFormPeriod::~TFormPeriod() = default;

void TFormPeriod::ShowKind()
{
    TDataSet *period = DataSet();
    if (!period || !period->HasRecord()) {
        LabelKind->clear();
        return;
    }
    const TField *d1 = period->FieldByName(QStringLiteral("REPDATE1"));
    const TField *d2 = period->FieldByName(QStringLiteral("REPDATE2"));
    // Checked before the flag, so a period on a date also shows no kind until both dates are
    // filled.
    if (d1->IsNull() || d2->IsNull()) {
        LabelKind->clear();
        return;
    }
    // The flag takes precedence: with ONDAY equal to "1" the dates are not looked at, otherwise
    // TrPeriod works out the kind from the first and last day.
    LabelKind->setText(period->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1")
            ? QStringLiteral("На дату")
            : PeriodKindName(TrPeriod(d1->AsDate(), d2->AsDate()).PeriodKind()));
}
