#pragma once

// The organisation dialog ("Организация"): every field of an organisation — legal form, name
// and its quotes, INN, OKPO and BIK with their "one" flags, OKONH, OKVED 2, OKOPF and OKFS
// (printed in the code blocks of the statutory forms), the chief and the chief
// accountant with their telephones, the audit (whether it is mandatory, the auditor's name,
// ИНН and ОГРН/ОГРНИП, printed in the balance sheet's audit block), the legal and the actual address, notes. The addresses are
// written with the organisation, in its transaction. Opened by the data module after an
// organisation is inserted or put into edit state; one modal use; GUI thread only.

#include "frame/FormDBBlank.h"

#include "model/DictDM.h"

#include <memory>

namespace Ui {
class FormCompanyContent;
}
class QFormLayout;
class QLineEdit;
class QTabWidget;
class TrDBEdit;

class TFormCompany : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormCompany(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 2);
    ~TFormCompany() override;

    QTabWidget *pages = nullptr; // PageControl1
    TrDBEdit *EditName = nullptr;
    TrDBEdit *EditINN = nullptr;
    TrDBEdit *EditBIK = nullptr;
    // The parts of the legal (0) and actual (1) address, in the order of TAddressParts.
    QList<QLineEdit *> AddressEdits[2];

    TAddressParts AddressShown(int which) const;

private:
    void FillAddress(QFormLayout *form, int which, const TAddressParts &parts);

    std::unique_ptr<Ui::FormCompanyContent> ui;
    TDictDM *m_dm;
};
