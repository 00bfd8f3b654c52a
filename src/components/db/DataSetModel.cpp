/*
 * Presents the fetched records of a data set as table rows, caching just the list of visible
 * fields and a row count; cell values are read from the data set on request. A private link
 * receives the data set's notifications and turns them into a full reset, an announcement of
 * appended rows or a repaint of the current row. Editing runs the other way: setData moves the
 * data set's cursor, starts the edit and sets the field text, emitting nothing itself. The cached
 * columns and count change between Qt's begin and end calls, so a view does not meet a
 * half-updated model.
 */
#include "components/db/DataSetModel.h"

// The model owns the link through m_link, so the plain back pointer stays valid for the link's
// whole life.
class TDataSetModel::Link : public TDataLink
{
public:
    explicit Link(TDataSetModel *model)
        : m_model(model)
    {
    }

protected:
    // TDataLink stores its new active flag before this call, so Reset already sees the opened or
    // closed state.
    void ActiveChanged() override { m_model->Reset(); }
    void DataSetChanged() override
    {
        // Rows may have come or gone (insert, delete, refresh, filter): a cheap check keeps the
        // view's scroll position when only values changed.
        TDataSet *ds = DataSet();
        const int rows = ds ? ds->FetchedCount() : 0;
        // One insert plus one delete leaves the count equal and takes the dataChanged branch,
        // which covers all rows: with 50 rows that is 0 to 49.
        if (rows != m_model->m_rows)
            m_model->Reset();
        else if (rows > 0)
            emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rows - 1, qMax(0, m_model->columnCount() - 1)));
    }
    // A cursor move alters neither cell values nor the row count, so there is nothing to announce.
    void DataSetScrolled(int) override {}
    void LayoutChanged() override { m_model->Reset(); }
    void RecordChanged(TField *) override { m_model->recordChanged(); }
    void EditingChanged() override { m_model->recordChanged(); }
    void RowsFetched(int first, int last) override { m_model->rowsFetched(first, last); }

private:
    TDataSetModel *m_model;
};

TDataSetModel::TDataSetModel(TDataSource *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_link(std::make_unique<Link>(this))
{
    SetDataSource(source);
}

// Defined here because the header only forward-declares Link, and unique_ptr needs the complete
// type to delete it.
TDataSetModel::~TDataSetModel() = default;

TDataSource *TDataSetModel::DataSource() const
{
    return m_link->DataSource();
}

void TDataSetModel::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    // Swapping one active source for another leaves the link's active flag unchanged and raises no
    // ActiveChanged, so the new columns and rows are picked up here.
    Reset();
}

TDataSet *TDataSetModel::DataSet() const
{
    return m_link->DataSet();
}

void TDataSetModel::rebuildColumns()
{
    // The list holds borrowed field pointers. Clearing it before the early return leaves an
    // inactive model with no columns.
    m_columns.clear();
    TDataSet *ds = DataSet();
    if (!ds || !m_link->Active())
        return;
    for (TField *f : ds->Fields()) {
        if (f->Visible())
            m_columns << f;
    }
}

void TDataSetModel::Reset()
{
    beginResetModel();
    rebuildColumns();
    TDataSet *ds = DataSet();
    m_rows = ds && m_link->Active() ? ds->FetchedCount() : 0;
    // Listeners of the reset may ask for more rows at once; they get them on their next request.
    m_fetching = true;
    endResetModel();
    m_fetching = false;
}

TField *TDataSetModel::FieldAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

int TDataSetModel::ColumnOfField(const TField *field) const
{
    // Gives -1 for a field that is hidden or belongs elsewhere. The cast is needed because the
    // list stores non-const pointers.
    return int(m_columns.indexOf(const_cast<TField *>(field)));
}

void TDataSetModel::rowsFetched(int first, int last)
{
    // Only a block that continues exactly at the current end can be announced as an insertion:
    // with 100 rows, first 100 and last 149 give 150. Anything else means the count is out of
    // step, so the model starts over.
    if (first != m_rows || last < first) {
        Reset();
        return;
    }
    // The old value is restored rather than cleared, because this may run inside fetchMore, which
    // still needs its own guard set.
    const bool wasFetching = m_fetching;
    m_fetching = true; // no nested fetch from listeners of the insertion
    beginInsertRows(QModelIndex(), first, last);
    m_rows = last + 1;
    endInsertRows();
    m_fetching = wasFetching;
}

void TDataSetModel::recordChanged()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // A differing count means rows came or went along with the change, and a single-row repaint
    // would leave the view with the wrong number of rows.
    if (ds->FetchedCount() != m_rows) {
        Reset();
        return;
    }
    const int row = ds->CurrentIndex();
    // The link drops the field it was told about, so the whole row is repainted, including fields
    // calculated from the changed one.
    if (row >= 0 && row < m_rows && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    TDataSet *ds = DataSet();
    // m_rows is what views were last told; the data set may already hold fewer records before its
    // notification arrives, so its own count is checked too.
    if (!ds || index.row() >= ds->FetchedCount())
        return QVariant();
    TField *f = m_columns[index.column()];
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return ds->DisplayTextAt(row, f);
    case Qt::EditRole: {
        QString text;
        // Text() takes no row, so the row is made the active record for the duration of the call.
        // The cursor stays put and no events fire.
        ds->WithRecordAt(row, [&] { text = f->Text(); });
        return text;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(FieldAlignment(f) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (CellBackground) {
            std::optional<QColor> c;
            // The callback runs with this row active, so it can read the row's other fields to
            // choose a colour. An empty result falls through to the view's default.
            ds->WithRecordAt(row, [&] { c = CellBackground(row, f); });
            if (c)
                return *c;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (CellForeground) {
            std::optional<QColor> c;
            ds->WithRecordAt(row, [&] { c = CellForeground(row, f); });
            if (c)
                return *c;
        }
        return QVariant();
    case Qt::FontRole:
        if (CellFont) {
            std::optional<QFont> font;
            ds->WithRecordAt(row, [&] { font = CellFont(row, f, QFont()); });
            if (font)
                return *font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        TField *f = FieldAt(section);
        if (!f)
            return QVariant();
        if (role == Qt::DisplayRole)
            return FieldTitle(f);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole && section >= 0 && section < m_rows)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    TField *f = FieldAt(index.column());
    TDataSource *src = DataSource();
    // A cell is editable when typing may start an edit by itself or when the source is already
    // editing or inserting.
    if (f && src && f->CanModify() && (src->AutoEdit() || src->State() == dsEdit || src->State() == dsInsert))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    TDataSet *ds = DataSet();
    TField *f = FieldAt(index.column());
    TDataSource *src = DataSource();
    if (!ds || !f || !src)
        return false;
    try {
        // RecNo is 1-based while model rows are 0-based, so row 4 becomes record 5. The move
        // precedes the state test because leaving the old row can end an edit there.
        if (ds->CurrentIndex() != index.row())
            ds->SetRecNo(index.row() + 1);
        if (ds->State() == dsBrowse) {
            if (!src->AutoEdit())
                return false;
            ds->Edit();
        }
        f->SetText(value.toString());
    } catch (...) {
        // Without a handler the exception continues to the caller; with one, the view just sees a
        // refused edit.
        if (!OnError)
            throw;
        OnError(std::current_exception());
        return false;
    }
    return true;
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    TDataSet *ds = DataSet();
    return !parent.isValid() && ds && m_link->Active() && !ds->FetchComplete();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    TDataSet *ds = DataSet();
    if (parent.isValid() || !ds || m_fetching)
        return;
    m_fetching = true;
    try {
        // Asks for at most 1000 records per request. The rows are announced through the link's
        // RowsFetched callback, not here.
        ds->FetchMore(1000);
    } catch (...) {
        // Must be cleared on failure as well, or later requests would return early at the guard
        // above.
        m_fetching = false;
        if (!OnError)
            throw;
        OnError(std::current_exception());
        return;
    }
    m_fetching = false;
}

void TDataSetModel::SetFieldTitle(const QString &fieldName, const QString &title)
{
    // Keys are upper-cased here and in FieldTitle, so "Name" and "NAME" share one entry.
    if (title.isEmpty())
        m_titles.remove(fieldName.toUpper());
    else
        m_titles.insert(fieldName.toUpper(), title);
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void TDataSetModel::SetFieldAlignment(const QString &fieldName, Qt::Alignment alignment)
{
    m_alignments.insert(fieldName.toUpper(), int(alignment));
    // Unlike a title, an alignment has no value that clears it; ClearFieldOverrides removes it.
    if (!m_columns.isEmpty() && m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), { Qt::TextAlignmentRole });
}

void TDataSetModel::ClearFieldOverrides()
{
    // Emits no signal, so a view shows the fields' own titles and alignment once it asks again,
    // for instance after Reset.
    m_titles.clear();
    m_alignments.clear();
}

QString TDataSetModel::FieldTitle(const TField *field) const
{
    if (!field)
        return QString();
    const auto it = m_titles.constFind(field->FieldName().toUpper());
    return it != m_titles.cend() ? it.value() : field->DisplayLabel();
}

Qt::Alignment TDataSetModel::FieldAlignment(const TField *field) const
{
    if (!field)
        return Qt::Alignment();
    const auto it = m_alignments.constFind(field->FieldName().toUpper());
    return it != m_alignments.cend() ? Qt::Alignment(it.value()) : field->Alignment();
}
