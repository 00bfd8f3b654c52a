#include "dict/FormReference.h"

#include "ui_FormBank.h"
#include "ui_FormBankAccount.h"
#include "ui_FormUnit.h"

#include "components/db/DataSource.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBLookupCombo.h"
#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"
#include "model/DictDM.h"


TFormUnit::TFormUnit(TDictDM *, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
    , ui(std::make_unique<Ui::FormUnitContent>())
{
    setObjectName(QStringLiteral("FormUnit"));
    setWindowTitle(QStringLiteral("Единица измерения"));
    SetHelpContext(this, 50800);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    ui->setupUi(DialogContent(fieldsBox()));
    EditShortName = BindField(ui->EditShortName, source, "SHORTNAME", 50801);
    EditFullName = BindField(ui->EditFullName, source, "FULLNAME", 50802);
    EditSOEI = BindField(ui->EditSOEI, source, "SOEI", 50803);
    FlushBeforePost(this);
    Bind(dataSet);
}

TFormUnit::~TFormUnit() = default;

TFormBank::TFormBank(TDictDM *, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
    , ui(std::make_unique<Ui::FormBankContent>())
{
    setObjectName(QStringLiteral("FormBank"));
    setWindowTitle(QStringLiteral("Банк"));
    SetHelpContext(this, 51000);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    ui->setupUi(DialogContent(fieldsBox()));
    BindField(ui->EditForm, source, "FORM", 51001);
    EditName = BindField(ui->EditName, source, "NAME", 51002);
    EditBIK = BindField(ui->EditBIK, source, "BIK", 51003);
    FlushBeforePost(this);
    Bind(dataSet);
}

TFormBank::~TFormBank() = default;

TFormBankAccount::TFormBankAccount(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm)
    : TFormDBBlank(parent, nullptr, newWordForm)
    , ui(std::make_unique<Ui::FormBankAccountContent>())
{
    setObjectName(QStringLiteral("FormBankAccount"));
    setWindowTitle(QStringLiteral("Банковский счет"));
    SetHelpContext(this, 51100);
    TDataSource *source = DataSource();
    source->SetDataSet(dataSet);
    ui->setupUi(DialogContent(fieldsBox()));
    EditAccount = BindField(ui->EditAccount, source, "BANKACCOUNT", 51101);
    ComboBank = ui->ComboBank;
    ComboBank->SetListDataSet(dm->Bank);
    ComboBank->SetLookupField(QStringLiteral("COMPID"));
    ComboBank->SetLookupDisplay(QStringLiteral("NAME"));
    BindField(ComboBank, source, "BANK", 51102);
    BindField(ui->CheckMain, source, "MAIN", 51103);
    BindField(ui->EditOpenDate, source, "OPENDATE", 51104);
    BindField(ui->EditCloseDate, source, "CLOSEDATE", 51104);
    FlushBeforePost(this);
    Bind(dataSet);
}

TFormBankAccount::~TFormBankAccount() = default;
