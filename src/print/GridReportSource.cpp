/*
 * Walks a fixed list of model rows with a position of its own and reads cells through the
 * field-to-column map filled by addField. A record is one entry of the row list, so printing order
 * follows that list.
 */
#include "print/GridReportSource.h"

#include <QAbstractItemModel>

TGridReportSource::TGridReportSource(QAbstractItemModel *model, QList<int> rows)
    : m_model(model)
    , m_rows(std::move(rows))
{ }

void TGridReportSource::addField(const QString &name, int column)
{
    m_columns.insert(name.toUpper(), column);
}

void TGridReportSource::first()
{
    m_pos = 0;
}

void TGridReportSource::next()
{
    if (m_pos < m_rows.size())
        ++m_pos;
}

bool TGridReportSource::eof() const
{
    return m_pos >= m_rows.size();
}

int TGridReportSource::recordCount() const
{
    return int(m_rows.size());
}

int TGridReportSource::column(const QString &name) const
{
    return m_columns.value(name.toUpper(), -1);
}

bool TGridReportSource::hasField(const QString &name) const
{
    return column(name) >= 0;
}

QVariant TGridReportSource::fieldValue(const QString &name) const
{
    const int c = column(name);
    // An unmapped name, a position past the end or a destroyed model (the QPointer is then null)
    // yields an empty value.
    if (!m_model || c < 0 || eof())
        return QVariant();
    return m_model->data(m_model->index(m_rows.at(m_pos), c), Qt::EditRole);
}

QString TGridReportSource::fieldText(const QString &name) const
{
    const int c = column(name);
    if (!m_model || c < 0 || eof())
        return QString();
    return m_model->data(m_model->index(m_rows.at(m_pos), c), Qt::DisplayRole).toString();
}
