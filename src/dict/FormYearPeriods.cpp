#include "dict/FormYearPeriods.h"

#include "ui_FormYearPeriods.h"

#include "dict/RecordEditors.h"
#include "frame/DialogHelp.h"

#include <QDate>

TFormYearPeriods::TFormYearPeriods(QWidget *parent)
    : TFormAction(parent)
    , ui(std::make_unique<Ui::FormYearPeriodsContent>())
{
    setObjectName(QStringLiteral("FormYearPeriods"));
    setWindowTitle(QStringLiteral("Создать периоды года"));
    SetHelpContext(this, 50600);
    ui->setupUi(DialogContent(fieldsBox()));
    SpinYear = ui->SpinYear;
    CheckWeeks = ui->CheckWeeks;
    CheckDays = ui->CheckDays;
    SpinYear->setValue(QDate::currentDate().year());
    SetHelpContext(SpinYear, 50601);
}

TFormYearPeriods::~TFormYearPeriods() = default;

int TFormYearPeriods::Year() const
{
    return SpinYear->value();
}

TYearPeriodKinds TFormYearPeriods::Kinds() const
{
    // Filled by position: weeks first, then days, matching the member order of TYearPeriodKinds.
    return { CheckWeeks->isChecked(), CheckDays->isChecked() };
}
