#include "dict/FormPeriod.h"

#include "app/DialogHelp.h"
#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "dict/RecordEditors.h"

#include <QFormLayout>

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
    EditKind = FieldEdit(content, source, "KindName", "EditKind", 50503);
    EditName = FieldEdit(content, source, "NAME", "EditName", 50503);
    EditName1 = FieldEdit(content, source, "NAME1", "EditName1", 50503);
    // Kind and names are the dates' own: they change with the dates.
    for (TrDBEdit *shown : { EditKind, EditName, EditName1 }) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::ClickFocus);
    }
    EditName->setMinimumWidth(320);
    form->addRow(QStringLiteral("Вид:"), EditKind);
    form->addRow(QStringLiteral("Наименование:"), EditName);
    form->addRow(QStringLiteral("В заголовке отчетов:"), EditName1);
    FlushBeforePost(this);
    Bind(dataSet);
}
