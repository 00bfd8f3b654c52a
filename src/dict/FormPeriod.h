#pragma once

// The period dialog ("Период"): whether the period is a date ("на дату") and its first and last
// day; its kind and both names follow the dates as they are typed, by the period naming rules.
// Opened by the data module after a period is inserted or put into edit state; one modal use;
// GUI thread only.

#include "frame/FormDBBlank.h"

#include <memory>

namespace Ui {
class FormPeriodContent;
}
class TDictDM;
class TrDBCheckBox;
class TrDBDateEdit;
class TrDBEdit;
class QLabel;

class TFormPeriod : public TFormDBBlank
{
    Q_OBJECT

public:
    TFormPeriod(TDictDM *dm, QWidget *parent, TDataSet *dataSet, int newWordForm = 1);
    ~TFormPeriod() override;

    TrDBCheckBox *CheckOnDay = nullptr;
    TrDBDateEdit *startDateEdit = nullptr; // EditDate1
    TrDBDateEdit *endDateEdit = nullptr; // EditDate2
    QLabel *LabelKind = nullptr; // the kind of the dates shown
    TrDBEdit *EditName = nullptr;
    TrDBEdit *headingNameEdit = nullptr; // EditName1

private:
    void ShowKind();

    std::unique_ptr<Ui::FormPeriodContent> ui;
};
