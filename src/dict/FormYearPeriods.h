#pragma once

// The dialog of "Создать периоды года": the year, and whether its weeks and days are to be
// created besides the months, quarters, half-years and the year. The caller creates them when
// the dialog closes with OK. One modal use; GUI thread only.

#include "frame/FormAction.h"

#include "model/PeriodRules.h"

#include <memory>

namespace Ui {
class FormYearPeriodsContent;
}
class QCheckBox;
class QSpinBox;

class TFormYearPeriods : public TFormAction
{
    Q_OBJECT

public:
    explicit TFormYearPeriods(QWidget *parent = nullptr);
    ~TFormYearPeriods() override;

    QSpinBox *SpinYear = nullptr;
    QCheckBox *CheckWeeks = nullptr;
    QCheckBox *CheckDays = nullptr;

    int Year() const;
    TYearPeriodKinds Kinds() const;

private:
    std::unique_ptr<Ui::FormYearPeriodsContent> ui;
};
