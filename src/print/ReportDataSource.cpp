/*
 * Gives sources without their own display format plain field texts.
 */
#include "print/ReportDataSource.h"

#include "print/PrintFormat.h"

TReportDataSource::~TReportDataSource() = default;

QString TReportDataSource::fieldText(const QString &name) const
{
    return qrValueText(fieldValue(name));
}
