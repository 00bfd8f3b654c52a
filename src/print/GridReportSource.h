#pragma once

#include "print/ReportDataSource.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAbstractItemModel;

// The rows of a grid's item model as a report's records: each printed field is one model column,
// read by name; the text is what the grid shows (its display text, with the field's display
// format). The grid's data set cursor is never moved. Rows are taken as a list of model rows
// (all of them, or only the selected ones), fixed when the source is made.
class TGridReportSource : public TReportDataSource
{
public:
    TGridReportSource(QAbstractItemModel *model, QList<int> rows);

    // A field name (case-insensitive) for a model column.
    void addField(const QString &name, int column);

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    bool hasField(const QString &name) const override;
    QVariant fieldValue(const QString &name) const override;
    QString fieldText(const QString &name) const override;

    const QList<int> &rows() const { return m_rows; }

private:
    int column(const QString &name) const;

    QPointer<QAbstractItemModel> m_model;
    QList<int> m_rows;
    QHash<QString, int> m_columns; // by upper-case name
    int m_pos = 0;
};
