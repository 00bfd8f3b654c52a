#pragma once

#include "print/ReportDataSource.h"

class TDataSet;

// The rows a data set shows, for the report engine, read by row without moving the data set's
// cursor: a sheet printed from the work table while the data window stands on a row leaves the
// window's position, filter and pending edits alone. Rows are the data set's view (its filter
// and order); pending cached edits print as they stand. The data set must outlive the report.
class TDataSetViewSource : public TReportDataSource
{
public:
    explicit TDataSetViewSource(TDataSet *dataSet);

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
    int m_row = 0;
};
