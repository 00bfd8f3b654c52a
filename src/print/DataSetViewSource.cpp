/*
 * Walks the rows of a data set by a row number of its own and reads values by that number. Call
 * first() before reading: it fetches the rest of an open data set, and eof() and recordCount()
 * count only fetched rows.
 */
#include "print/DataSetViewSource.h"

#include "components/db/DataSet.h"
#include "components/db/Field.h"

TDataSetViewSource::TDataSetViewSource(TDataSet *dataSet)
    : m_dataSet(dataSet)
{ }

void TDataSetViewSource::first()
{
    m_row = 0;
    if (m_dataSet->Active())
        m_dataSet->FetchAll();
}

void TDataSetViewSource::next()
{
    ++m_row;
}

bool TDataSetViewSource::eof() const
{
    // A closed data set is at its end at once, which also keeps fieldValue and fieldText from
    // reading rows.
    return !m_dataSet->Active() || m_row >= m_dataSet->FetchedCount();
}

int TDataSetViewSource::recordCount() const
{
    return m_dataSet->Active() ? m_dataSet->FetchedCount() : 0;
}

bool TDataSetViewSource::hasField(const QString &name) const
{
    return m_dataSet->FindField(name) != nullptr;
}

QVariant TDataSetViewSource::fieldValue(const QString &name) const
{
    const TField *field = m_dataSet->FindField(name);
    if (!field || eof())
        return QVariant();
    return m_dataSet->ValueAt(m_row, field);
}

QString TDataSetViewSource::fieldText(const QString &name) const
{
    const TField *field = m_dataSet->FindField(name);
    if (!field || eof())
        return QString();
    return m_dataSet->DisplayTextAt(m_row, field);
}
