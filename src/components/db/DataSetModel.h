#pragma once

// A Qt item model over a data source, for grids: one row per record of the data set's view, one
// column per visible field in field order. Display text is the field's DisplayText, edit text
// its Text; alignment comes from the field. Values are read straight from the record store; rows
// still on the server are fetched as the view scrolls (canFetchMore / fetchMore).
//
// Editing a cell moves the data set to that row, puts it into edit state (when the source's
// AutoEdit allows) and sets the field's text; the record is posted when the data set leaves
// the row (or by the grid). Cell colours and fonts come from optional callbacks.

#include "components/db/DataLink.h"
#include "components/db/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

#include <functional>
#include <QHash>

#include <optional>

class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDataSetModel(TDataSource *source = nullptr, QObject *parent = nullptr);
    ~TDataSetModel() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    // The field shown in a column; nullptr outside.
    TField *FieldAt(int column) const;
    int ColumnOfField(const TField *field) const;

    // Per-cell appearance: return a colour (or font) to use, or nothing for the default.
    std::function<std::optional<QColor>(int row, TField *field)> CellBackground;
    std::function<std::optional<QFont>(int row, TField *field, const QFont &base)> CellFont;
    std::function<std::optional<QColor>(int row, TField *field)> CellForeground;

    // A failure inside setData (a refused value: range, size, read-only) or fetchMore (a server
    // error) goes here when set, so it does not have to cross Qt's item view frames; unset, it
    // propagates.
    std::function<void(std::exception_ptr)> OnError;

    // The model rebuilds its columns and rows (after fields were shown or hidden).
    void Reset();

    // Column titles and alignment of this model's own, by field name (case-insensitive). A grid
    // keeps the titles its user chose here, so they leave the fields' display labels and
    // alignment alone, which every other grid, print and dialog of the data set shares. Without
    // one the field's own is used. An empty title clears that field's title.
    void SetFieldTitle(const QString &fieldName, const QString &title);
    void SetFieldAlignment(const QString &fieldName, Qt::Alignment alignment);
    void ClearFieldOverrides();
    QString FieldTitle(const TField *field) const;
    Qt::Alignment FieldAlignment(const TField *field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    class Link;
    friend class Link;
    void rebuildColumns();
    void rowsFetched(int first, int last);
    void recordChanged();

    std::unique_ptr<Link> m_link;
    QList<TField *> m_columns;
    QHash<QString, QString> m_titles; // by upper-case field name
    QHash<QString, int> m_alignments;
    int m_rows = 0;
    bool m_fetching = false;
};
