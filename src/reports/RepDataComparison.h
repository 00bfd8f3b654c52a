#pragma once

// Comparison columns in the data window's grid: after the report's own columns, for every value
// column the grid shows, read-only columns with the figures of the previous period and of the
// same period a year earlier (model/EntryComparison.h), each followed by its absolute and
// percentage change from the figure in the grid (typed, unsaved figures included). They are
// marked as comparisons: tinted, titled "гр. N: <period>", with a tool tip saying what they are.
// They belong to no field of the work table: saving, editing and the checks of typed figures
// never see them; the window's grid print and its exports print them while they are shown.
//
// The columns are a model over the grid's own (the data set's model stays the grid's, so the
// grid's fields keep their columns); the frame's command "RepDataComparison" puts them into the
// open data window's grid and the same command takes them away again. Only a register entry's
// figures are compared (not a consolidation). GUI thread only.

#include "model/EntryComparison.h"

#include <QIdentityProxyModel>

class TFormRepData;
class TField;

class TRepDataComparison : public QIdentityProxyModel
{
    Q_OBJECT

public:
    // The comparison shown in the window's grid, or null.
    static TRepDataComparison *Of(TFormRepData *window);
    // Puts the comparison columns into the window's grid, or takes them away when shown.
    static void Toggle(TFormRepData *window);

    // The three comparisons of each value column, and the value columns compared (COLNUM).
    static constexpr int ColumnsPerValue = 6;
    const QList<int> &Compared() const { return m_compared; }
    // The grid column of comparison `part` (0..5: previous, change, %, a year ago, change, %)
    // of value column `colNum`, or -1.
    int ComparisonColumn(int colNum, int part) const;

    const TEntryComparison &Comparison() const { return m_comparison; }
    // Reads the earlier entries again.
    void Reload();

    // The model's own.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    explicit TRepDataComparison(TFormRepData *window);
    int SourceColumns() const;
    // Which value column and part a comparison column shows; false for the grid's own columns.
    bool Part(int column, int *colNum, int *part) const;
    QVariant Value(int row, int colNum, int part) const;
    QString PartTitle(int colNum, int part) const;

    TFormRepData *m_window;
    QList<int> m_compared;
    TEntryComparison m_comparison;
};

// Registers "RepDataComparison" with the frame.
void RegisterRepDataComparison();
