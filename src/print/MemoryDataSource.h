#pragma once

#include "print/ReportDataSource.h"

#include <QHash>
#include <QList>
#include <QStringList>

// Records held in memory: a list of field names and rows of values. Used by tests,
// benchmarks and reports built from data the program already holds.
class TMemoryDataSource : public TReportDataSource
{
public:
    explicit TMemoryDataSource(const QStringList &fieldNames = {});

    void setFieldNames(const QStringList &names);
    void appendRecord(const QVariantList &values);
    // Display format applied by fieldText to numeric values of the field.
    void setDisplayFormat(const QString &field, const QString &format);
    void clear();

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    bool hasField(const QString &name) const override;
    QVariant fieldValue(const QString &name) const override;
    QString fieldText(const QString &name) const override;

    int recNo() const { return m_pos; }

private:
    int fieldIndex(const QString &name) const;

    QStringList m_names;
    QHash<QString, int> m_index;
    QHash<int, QString> m_formats;
    QList<QVariantList> m_rows;
    int m_pos = 0;
};
