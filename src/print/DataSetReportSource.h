#pragma once

#include "print/ReportDataSource.h"

class TDataSet;

// The records of a data set for the report engine. The engine moves the data set's own
// cursor, so a report printed while a window shows the same records should be given a clone.
// The data set must outlive the report's generation.
class TDataSetReportSource : public TReportDataSource
{
public:
    explicit TDataSetReportSource(TDataSet *dataSet);

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    bool hasField(const QString &name) const override;
    QVariant fieldValue(const QString &name) const override;
    QString fieldText(const QString &name) const override;

    TDataSet *dataSet() const { return m_dataSet; }

private:
    TDataSet *m_dataSet;
};
