/*
 * Builds one row of two labelled date editors and binds them to a record. The field names are
 * fixed here, so a data source given to SetDataSource needs the fields DATE1 and DATE2; until that
 * call the editors are bound to nothing.
 */
#include "components/widgets/FrameDates.h"

#include "components/widgets/DBDateEdit.h"

#include <QHBoxLayout>
#include <QLabel>

TFrameDates::TFrameDates(QWidget *parent)
    : QGroupBox(QStringLiteral(" Период действия "), parent)
{
    setObjectName(QStringLiteral("validityDates"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    auto *from = new QLabel(QStringLiteral("c"), this);
    Date1 = new TrDBDateEdit(this);
    Date1->setObjectName(QStringLiteral("Date1"));
    from->setBuddy(Date1);
    auto *to = new QLabel(QStringLiteral("по"), this);
    Date2 = new TrDBDateEdit(this);
    Date2->setObjectName(QStringLiteral("Date2"));
    to->setBuddy(Date2);
    layout->addWidget(from);
    // Both editors have stretch 1 and share the spare width equally.
    layout->addWidget(Date1, 1);
    layout->addSpacing(12);
    layout->addWidget(to);
    layout->addWidget(Date2, 1);
}

void TFrameDates::SetDataSource(TDataSource *source)
{
    Date1->SetDataSource(source);
    Date1->SetDataField(QStringLiteral("DATE1"));
    Date2->SetDataSource(source);
    Date2->SetDataField(QStringLiteral("DATE2"));
}
