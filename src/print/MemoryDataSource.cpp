/*
 * Keeps records as rows of values and finds a value by turning the field name into a column
 * number, without regard to case. One position, moved by first and next, decides which row the
 * read methods use.
 */
#include "print/MemoryDataSource.h"

#include "print/PrintFormat.h"

TMemoryDataSource::TMemoryDataSource(const QStringList &fieldNames)
{
    setFieldNames(fieldNames);
}

void TMemoryDataSource::setFieldNames(const QStringList &names)
{
    m_names = names;
    m_index.clear();
    // Of two names equal but for case, the later column wins.
    for (int i = 0; i < names.size(); ++i)
        m_index.insert(names.at(i).toUpper(), i);
}

void TMemoryDataSource::appendRecord(const QVariantList &values)
{
    m_rows.append(values);
}

void TMemoryDataSource::setDisplayFormat(const QString &field, const QString &format)
{
    const int i = fieldIndex(field);
    // A format for an unknown name is dropped, so the field names must be set first.
    if (i >= 0)
        m_formats.insert(i, format);
}

void TMemoryDataSource::clear()
{
    m_rows.clear();
    m_pos = 0;
}

void TMemoryDataSource::first() { m_pos = 0; }

void TMemoryDataSource::next()
{
    if (m_pos < m_rows.size())
        ++m_pos;
}

bool TMemoryDataSource::eof() const { return m_pos >= m_rows.size(); }

int TMemoryDataSource::recordCount() const { return int(m_rows.size()); }

int TMemoryDataSource::fieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

bool TMemoryDataSource::hasField(const QString &name) const
{
    return fieldIndex(name) >= 0;
}

QVariant TMemoryDataSource::fieldValue(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0 || eof())
        return QVariant();
    // A row shorter than the name list gives an empty value here.
    return m_rows.at(m_pos).value(i);
}

QString TMemoryDataSource::fieldText(const QString &name) const
{
    const int i = fieldIndex(name);
    const QVariant v = fieldValue(name);
    double d = 0;
    // Strings skip the format even when they look numeric, so "007" keeps its zeros.
    if (i >= 0 && m_formats.contains(i) && v.typeId() != QMetaType::QString && qrToNumber(v, &d))
        return qrFormatFloat(m_formats.value(i), d);
    return qrValueText(v);
}
