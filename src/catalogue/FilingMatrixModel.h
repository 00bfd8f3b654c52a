#pragma once

// The filing matrix as a table for the monitoring window: one row per organisation (its name
// indented by its depth), one column per template, then one column per state with the row's
// totals; under the organisations one totals row per state. Cells show the state's text on
// the register's colour; the template's full name is the header's tool tip. Read-only; GUI
// thread.

#include "model/FilingMatrix.h"

#include <QAbstractTableModel>

class TFilingMatrixModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetMatrix(const TFilingMatrix &matrix);
    const TFilingMatrix &Matrix() const { return m_matrix; }

    // The organisation and template of a cell; -1 for the name, totals columns and rows.
    int OrganisationAt(const QModelIndex &index) const;
    int TemplateAt(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TFilingMatrix m_matrix;
    QList<TFilingState> m_states;
    QList<TFilingTotals> m_rowTotals, m_columnTotals;
    TFilingTotals m_totals{};
};
