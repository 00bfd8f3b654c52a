#pragma once

// The record dialogs of the simple reference tables: a unit of measure ("Единица измерения":
// short and full name, OKEI code), a bank ("Банк": legal form, name, BIK) and a bank account of
// an organisation ("Банковский счет": number, bank, main account, opening and closing dates).
// Opened by the data module after a record is inserted or put into edit state; one modal use;
// GUI thread only.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormUnitContent;
class FormBankContent;
class FormBankAccountContent;
}
class TDictDM;
class TrDBEdit;
class TrDBLookupCombo;

class TFormUnit : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormUnit(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 2);
    ~TFormUnit() override;
    TrDBEdit *EditShortName = nullptr;
    TrDBEdit *EditFullName = nullptr;
    TrDBEdit *EditSOEI = nullptr;

private:
    std::unique_ptr<Ui::FormUnitContent> ui;
};

class TFormBank : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormBank(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 1);
    ~TFormBank() override;
    TrDBEdit *EditName = nullptr;
    TrDBEdit *EditBIK = nullptr;

private:
    std::unique_ptr<Ui::FormBankContent> ui;
};

class TFormBankAccount : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormBankAccount(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 1);
    ~TFormBankAccount() override;
    TrDBEdit *EditAccount = nullptr;
    TrDBLookupCombo *ComboBank = nullptr;

private:
    std::unique_ptr<Ui::FormBankAccountContent> ui;
};
