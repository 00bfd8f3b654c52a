#pragma once

#include <QString>
#include <QVariant>

// The records a report prints. The engine walks them with first/next/eof and reads fields by
// name; an adapter over a data set of the data-access layer only forwards these calls.
// All calls happen on the GUI thread.
class TReportDataSource
{
public:
    virtual ~TReportDataSource();

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Number of records for the progress display; -1 when unknown.
    virtual int recordCount() const = 0;

    // Field names compare case-insensitively.
    virtual bool hasField(const QString &name) const = 0;
    virtual QVariant fieldValue(const QString &name) const = 0;
    // The field's display text (a data set gives its field's display format here). The
    // default formats the value plainly.
    virtual QString fieldText(const QString &name) const;
};
