#pragma once

// The fields of the suite's reference tables with their labels, widths and checks, declared the
// same way on every data set over them: the reporting program's data module and the
// dictionaries program's data module. Call before the data set is opened.

class TDataSet;

void DeclarePeriodFields(TDataSet *period);
// COMPANY with its calculated ForLookup (the caller computes it in its calc-fields event).
void DeclareCompanyFields(TDataSet *company);
// UNIT; the short name is read-only (the dictionaries program opens it for editing).
void DeclareUnitFields(TDataSet *units);
void DeclareAddressFields(TDataSet *address);
void DeclareBankFields(TDataSet *bank);
// BANKACCOUNT with the lookup of its bank's name in `bank`, and, when `listBankAccs` is given,
// the account's full text from that query.
void DeclareBankAccountFields(TDataSet *account, TDataSet *bank, TDataSet *listBankAccs);
