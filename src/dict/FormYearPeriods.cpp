#include "dict/FormYearPeriods.h"

#include "frame/DialogHelp.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TFormYearPeriods::TFormYearPeriods(QWidget *parent)
    : TFormAction(parent)
{
    setObjectName(QStringLiteral("FormYearPeriods"));
    setWindowTitle(QStringLiteral("Создать периоды года"));
    SetHelpContext(this, 50600);
    QGroupBox *box = GroupBox1();
    auto *outer = box->layout() ? box->layout() : new QVBoxLayout(box);
    auto *content = new QWidget(box);
    outer->addWidget(content);
    auto *form = new QFormLayout(content);
    form->addRow(new QLabel(QStringLiteral("Создаются год, полугодия, кварталы и месяцы;\n"
                                           "периоды, которые уже есть, пропускаются."),
        content));
    SpinYear = new QSpinBox(content);
    SpinYear->setObjectName(QStringLiteral("SpinYear"));
    SpinYear->setRange(1900, 9999);
    SpinYear->setValue(QDate::currentDate().year());
    SetHelpContext(SpinYear, 50601);
    form->addRow(QStringLiteral("&Год:"), SpinYear);
    CheckWeeks = new QCheckBox(QStringLiteral("и &недели (с понедельника по воскресенье)"), content);
    CheckWeeks->setObjectName(QStringLiteral("CheckWeeks"));
    CheckDays = new QCheckBox(QStringLiteral("и &дни"), content);
    CheckDays->setObjectName(QStringLiteral("CheckDays"));
    form->addRow(CheckWeeks);
    form->addRow(CheckDays);
}

int TFormYearPeriods::Year() const
{
    return SpinYear->value();
}

TYearPeriodKinds TFormYearPeriods::Kinds() const
{
    return { CheckWeeks->isChecked(), CheckDays->isChecked() };
}
