#include "dict/FormReference.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBLookupCombo.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"
#include "model/DictDM.h"

#include <QFormLayout>

TFormUnit::TFormUnit(TDictDM *, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
{
    setObjectName(QStringLiteral("FormUnit"));
    setWindowTitle(QStringLiteral("Единица измерения"));
    SetHelpContext(this, 50800);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    QFormLayout *form = DialogForm(this);
    QWidget *content = form->parentWidget();
    EditShortName = FieldEdit(content, source, "SHORTNAME", "EditShortName", 50801);
    EditShortName->setMaxLength(20);
    EditFullName = FieldEdit(content, source, "FULLNAME", "EditFullName", 50802);
    EditFullName->setMaxLength(80);
    EditFullName->setMinimumWidth(300);
    EditSOEI = FieldEdit(content, source, "SOEI", "EditSOEI", 50803);
    EditSOEI->setMaxLength(4);
    form->addRow(QStringLiteral("&Краткое наименование:"), EditShortName);
    form->addRow(QStringLiteral("&Полное наименование:"), EditFullName);
    form->addRow(QStringLiteral("Код по &ОКЕИ:"), EditSOEI);
    FlushBeforePost(this);
    Bind(dataSet);
}

TFormBank::TFormBank(TDictDM *, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
{
    setObjectName(QStringLiteral("FormBank"));
    setWindowTitle(QStringLiteral("Банк"));
    SetHelpContext(this, 51000);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    QFormLayout *form = DialogForm(this);
    QWidget *content = form->parentWidget();
    form->addRow(QStringLiteral("&Форма:"), FieldEdit(content, source, "FORM", "EditForm", 51001));
    EditName = FieldEdit(content, source, "NAME", "EditName", 51002);
    EditName->setMinimumWidth(300);
    form->addRow(QStringLiteral("&Наименование:"), EditName);
    EditBIK = FieldEdit(content, source, "BIK", "EditBIK", 51003);
    EditBIK->setMaxLength(9);
    form->addRow(QStringLiteral("&БИК:"), EditBIK);
    FlushBeforePost(this);
    Bind(dataSet);
}

TFormBankAccount::TFormBankAccount(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
{
    setObjectName(QStringLiteral("FormBankAccount"));
    setWindowTitle(QStringLiteral("Банковский счет"));
    SetHelpContext(this, 51100);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    QFormLayout *form = DialogForm(this);
    QWidget *content = form->parentWidget();
    EditAccount = FieldEdit(content, source, "BANKACCOUNT", "EditAccount", 51101);
    EditAccount->setMaxLength(20);
    EditAccount->setMinimumWidth(240);
    form->addRow(QStringLiteral("&Номер счета:"), EditAccount);
    ComboBank = new TrDBLookupCombo(content);
    ComboBank->setObjectName(QStringLiteral("ComboBank"));
    ComboBank->SetListDataSet(dm->Bank);
    ComboBank->SetLookupField(QStringLiteral("COMPID"));
    ComboBank->SetLookupDisplay(QStringLiteral("NAME"));
    ComboBank->SetDataSource(source);
    ComboBank->SetDataField(QStringLiteral("BANK"));
    SetHelpContext(ComboBank, 51102);
    form->addRow(QStringLiteral("&Банк:"), ComboBank);
    form->addRow(FieldCheck(content, source, "MAIN", QStringLiteral("&Основной счет"), "CheckMain", 51103));
    form->addRow(QStringLiteral("Дата &открытия:"), FieldDate(content, source, "OPENDATE", "EditOpenDate", 51104));
    form->addRow(QStringLiteral("Дата &закрытия:"), FieldDate(content, source, "CLOSEDATE", "EditCloseDate", 51104));
    FlushBeforePost(this);
    Bind(dataSet);
}
