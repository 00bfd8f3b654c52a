#include "dict/FormPeriod.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"

#include "components/db/DataSet.h"
#include "model/PeriodRules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

TFormPeriod::TFormPeriod(TDictDM *, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
{
    setObjectName(QStringLiteral("FormPeriod"));
    setWindowTitle(QStringLiteral("Период"));
    SetHelpContext(this, 50500);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    QFormLayout *form = DialogForm(this);
    QWidget *content = form->parentWidget();
    CheckOnDay = FieldCheck(content, source, "ONDAY", QStringLiteral("Отчет на &дату (период из одного дня)"),
        "CheckOnDay", 50501);
    form->addRow(CheckOnDay);
    EditDate1 = FieldDate(content, source, "REPDATE1", "EditDate1", 50502);
    form->addRow(QStringLiteral("&С:"), EditDate1);
    EditDate2 = FieldDate(content, source, "REPDATE2", "EditDate2", 50502);
    form->addRow(QStringLiteral("&По:"), EditDate2);
    LabelKind = new QLabel(content);
    LabelKind->setObjectName(QStringLiteral("LabelKind"));
    EditName = FieldEdit(content, source, "NAME", "EditName", 50503);
    EditName1 = FieldEdit(content, source, "NAME1", "EditName1", 50503);
    // Kind and names are the dates' own: they change with the dates.
    for (TrDBEdit *shown : { EditName, EditName1 }) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::ClickFocus);
    }
    EditName->setMinimumWidth(320);
    form->addRow(QStringLiteral("Вид:"), LabelKind);
    form->addRow(QStringLiteral("Наименование:"), EditName);
    form->addRow(QStringLiteral("В заголовке отчетов:"), EditName1);
    FlushBeforePost(this);
    Bind(dataSet);
    // The kind follows the dates as they are typed.
    for (TrDBDateEdit *date : { EditDate1, EditDate2 })
        connect(date, &TrDBDateEdit::dateChanged, this, &TFormPeriod::ShowKind);
    connect(CheckOnDay, &QCheckBox::toggled, this, &TFormPeriod::ShowKind);
    ShowKind();
}

void TFormPeriod::ShowKind()
{
    TDataSet *period = DataSet();
    if (!period || !period->HasRecord()) {
        LabelKind->clear();
        return;
    }
    const TField *d1 = period->FieldByName(QStringLiteral("REPDATE1"));
    const TField *d2 = period->FieldByName(QStringLiteral("REPDATE2"));
    if (d1->IsNull() || d2->IsNull()) {
        LabelKind->clear();
        return;
    }
    LabelKind->setText(period->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1")
            ? QStringLiteral("На дату")
            : PeriodKindName(TrPeriod(d1->AsDate(), d2->AsDate()).PeriodKind()));
}
