#pragma once

// The record dialogs of the simple reference tables: a unit of measure ("Единица измерения":
// short and full name, OKEI code), a bank ("Банк": legal form, name, BIK) and a bank account of
// an organisation ("Банковский счет": number, bank, main account, opening and closing dates).
// Opened by the data module after a record is inserted or put into edit state; one modal use;
// GUI thread only.

#include "frame/FormDBBlank.h"

class TDictDM;
class TrDBEdit;
class TrDBLookupCombo;

class TFormUnit : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormUnit(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 2);
    TrDBEdit *EditShortName = nullptr;
    TrDBEdit *EditFullName = nullptr;
    TrDBEdit *EditSOEI = nullptr;
};

class TFormBank : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormBank(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 1);
    TrDBEdit *EditName = nullptr;
    TrDBEdit *EditBIK = nullptr;
};

class TFormBankAccount : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormBankAccount(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 1);
    TrDBEdit *EditAccount = nullptr;
    TrDBLookupCombo *ComboBank = nullptr;
};
