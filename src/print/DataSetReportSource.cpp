/*
 * Passes the calls of the report engine to one data set, so a value read is the one in the record
 * where the data set's cursor stands after the last first() or next().
 */
#include "print/DataSetReportSource.h"

#include "components/db/DataSet.h"
#include "components/db/Field.h"

TDataSetReportSource::TDataSetReportSource(TDataSet *dataSet)
    : m_dataSet(dataSet)
{
}

void TDataSetReportSource::first()
{
    m_dataSet->First();
}

void TDataSetReportSource::next()
{
    m_dataSet->Next();
}

bool TDataSetReportSource::eof() const
{
    return m_dataSet->Eof();
}

int TDataSetReportSource::recordCount() const
{
    return m_dataSet->RecordCount();
}

bool TDataSetReportSource::hasField(const QString &name) const
{
    return m_dataSet->FindField(name) != nullptr;
}

QVariant TDataSetReportSource::fieldValue(const QString &name) const
{
    // An unknown field name gives a null variant here and an empty string in fieldText.
    const TField *field = m_dataSet->FindField(name);
    return field ? field->AsVariant() : QVariant();
}

QString TDataSetReportSource::fieldText(const QString &name) const
{
    const TField *field = m_dataSet->FindField(name);
    return field ? field->DisplayText() : QString();
}
