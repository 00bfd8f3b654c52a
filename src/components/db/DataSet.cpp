/*
 * Keeps a view, a list of record pointers, over a record store that several data sets may share,
 * and builds fields, navigation, filters, editing and cached updates on it. Open binds the fields
 * and fills the view; later rows are fetched on demand, pass acceptRecord and join the view. Field
 * reads go through activeRecord, which picks a temporary record, the edit buffer or the current
 * record, so filters and calculations can read other rows without moving the position. Edits stay
 * in m_editBuffer until Post writes them or, with cached updates, leaves them in the store for
 * ApplyUpdates. Widgets follow all this through notifyDataSources.
 */
#include "components/db/DataSet.h"

#include "components/db/DataSource.h"
#include "components/db/FilterExpression.h"

#include <algorithm>
#include <cmath>

namespace {

// Smallest requests made by fetchUntil: the first value applies while the view is empty, so the
// first rows appear soon, the second once it has rows, so stepping forward does not ask for rows
// one by one.
constexpr int kFirstBatch = 100;
constexpr int kFetchBatch = 1000;

// Restores the temporary active record when a scope ends, however it ends.
struct TempScope
{
    // These refer to the data set's own members, so the destructor writes the saved copies back
    // into it. Scopes nest: when a filter reads a calculated field, the inner scope returns to the
    // filter's record and the outer one to the state before the filter.
    const TRecord *&record;
    QVector<QVariant> *&calc;
    bool &useEdit;
    TDataSetState &state;
    const TRecord *savedRecord;
    QVector<QVariant> *savedCalc;
    bool savedUseEdit;
    TDataSetState savedState;
    TempScope(const TRecord *&r, QVector<QVariant> *&c, bool &u, TDataSetState &s)
        : record(r), calc(c), useEdit(u), state(s), savedRecord(r), savedCalc(c), savedUseEdit(u), savedState(s)
    {
    }
    ~TempScope()
    {
        record = savedRecord;
        calc = savedCalc;
        useEdit = savedUseEdit;
        state = savedState;
    }
};

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// Equality of stored values as the user sees them: 5 equals 5.0, strings exactly.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    // A date counts as midnight, so it equals a timestamp of the same day only when that
    // timestamp's time is 00:00.
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDateTime)
        return QDateTime(a.toDate(), QTime(0, 0)) == b.toDateTime();
    if (b.typeId() == QMetaType::QDate && a.typeId() == QMetaType::QDateTime)
        return QDateTime(b.toDate(), QTime(0, 0)) == a.toDateTime();
    // One side is a number and the other is not: the text "5" equals 5, while "abc" fails to
    // convert and equals nothing, not even 0.
    if (isNumeric(a) != isNumeric(b)) {
        bool ok1 = false;
        bool ok2 = false;
        const double x = a.toDouble(&ok1);
        const double y = b.toDouble(&ok2);
        return ok1 && ok2 && x == y;
    }
    return a == b;
}

// Gives -1, 0 or 1 for the client sort. Nulls come before every value and two nulls are equal;
// texts follow the rules of the user's locale.
int compareForOrder(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace

bool SameFieldValue(const QVariant &a, const QVariant &b)
{
    return sameValue(a, b);
}

TDataSet::TDataSet(const QString &name)
    : m_name(name)
{
}

TDataSet::~TDataSet()
{
    // From here on notifyDataSources does nothing. Close is not used because the derived part of
    // the object is already gone, so its InternalClose could no longer run.
    m_destroying = true;
    if (m_state != dsInactive) {
        // Closing runs no handlers of a data set being destroyed.
        BeforeClose = nullptr;
        AfterClose = nullptr;
        try {
            m_state = dsInactive;
            m_insertRecord.reset();
            if (m_store)
                m_store->removeUser(this);
            m_store.reset();
        } catch (...) {
        }
    }
    // The loops run on copies, because a source or field that is told to let go may remove itself
    // from the member list.
    const QList<TDataSource *> sources = m_dataSources;
    for (TDataSource *s : sources)
        s->DataSetDestroyed();
    const QList<TField *> users = m_lookupUsers;
    for (TField *f : users)
        f->SetLookupDataSet(nullptr);
    const QList<TField *> owned = m_ownedFields;
    m_ownedFields.clear();
    for (TField *f : owned)
        delete f;
}

void TDataSet::DatabaseError(const QString &message) const
{
    throw EDatabaseError(message);
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        DatabaseError(QStringLiteral("Операция невозможна: набор данных '%1' закрыт.").arg(m_name));
}

void TDataSet::CheckInactive() const
{
    if (m_state != dsInactive)
        DatabaseError(QStringLiteral("Операция невозможна: набор данных '%1' открыт.").arg(m_name));
}

// ---------------------------------------------------------------------------------------------
// Fields

void TDataSet::RegisterField(TField *field)
{
    m_fields.append(field);
    m_ownedFields.append(field);
}

void TDataSet::UnregisterField(TField *field)
{
    m_fields.removeAll(field);
    m_ownedFields.removeAll(field);
}

TField *TDataSet::FindField(const QString &name) const
{
    // Outer blanks and letter case do not matter, and the first match in field order wins. A
    // missing field gives null here, while FieldByName raises.
    const QString n = name.trimmed();
    for (TField *f : m_fields) {
        if (f->FieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("Поле '%1' не найдено в наборе данных '%2'.").arg(name, m_name));
    return f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (TField *f : m_fields)
        names << f->FieldName();
    return names;
}

QVariant TDataSet::FieldValues(const QString &names) const
{
    const QStringList list = SplitFieldNames(names);
    // One name gives the bare value, several give a list in the same order. Locate and Lookup
    // expect their keyValues in the same form.
    if (list.size() == 1)
        return FieldByName(list.first())->Value();
    QVariantList values;
    for (const QString &n : list)
        values << FieldByName(n)->Value();
    return values;
}

void TDataSet::AddLookupUser(TField *field)
{
    if (!m_lookupUsers.contains(field))
        m_lookupUsers.append(field);
}

void TDataSet::RemoveLookupUser(TField *field)
{
    m_lookupUsers.removeAll(field);
}

void TDataSet::RefreshLookupLists()
{
    for (TField *f : m_fields) {
        if (f->FieldKind() == fkLookup && f->LookupCache())
            f->RefreshLookupList();
    }
}

void TDataSet::BindFields()
{
    // Default fields are made only when the program defined none. The flag makes Close delete them
    // again, so the next opening can build them from whatever columns it then finds.
    if (m_fields.isEmpty() && m_store) {
        m_defaultFields = true;
        for (const TRecordStore::Column &c : m_store->columns) {
            TField *f = nullptr;
            switch (c.info.type) {
            case fb::FieldType::SmallInt:
                f = new TSmallintField(this, c.name);
                break;
            case fb::FieldType::Integer:
                // Firebird keeps a type such as NUMERIC(9,2) in an integer with a negative scale,
                // so such a column needs a field that can hold fractions.
                f = c.info.scale < 0 ? static_cast<TField *>(new TFloatField(this, c.name))
                                     : new TIntegerField(this, c.name);
                break;
            case fb::FieldType::BigInt:
                f = c.info.scale < 0 ? static_cast<TField *>(new TFloatField(this, c.name))
                                     : new TLargeintField(this, c.name);
                break;
            case fb::FieldType::Numeric:
            case fb::FieldType::Float:
            case fb::FieldType::Double:
                f = new TFloatField(this, c.name);
                break;
            case fb::FieldType::Char:
            case fb::FieldType::VarChar:
                f = new TStringField(this, c.name, c.info.length);
                break;
            case fb::FieldType::Date:
                f = new TDateField(this, c.name);
                break;
            case fb::FieldType::Time:
                f = new TTimeField(this, c.name);
                break;
            case fb::FieldType::Timestamp:
                f = new TDateTimeField(this, c.name);
                break;
            case fb::FieldType::TextBlob:
                f = new TMemoField(this, c.name);
                break;
            case fb::FieldType::Boolean:
                f = new TBooleanField(this, c.name);
                break;
            case fb::FieldType::Blob:
            case fb::FieldType::Unknown:
                f = new TField(this, c.name, ftBlob);
                break;
            }
            // A NOT NULL column gets a required field, so checkRequired reports an empty value
            // before the server is asked.
            f->SetRequired(!c.info.nullable);
        }
    }
    int slot = 0;
    for (TField *f : m_fields) {
        switch (f->FieldKind()) {
        case fkData: {
            const int no = m_store ? m_store->columnIndex(f->FieldName()) : -1;
            // A data field defined by the program must have a column in the store. The error ends
            // in the catch block of Open, which undoes the opening.
            if (no < 0)
                DatabaseError(QStringLiteral("Поле '%1' не найдено в наборе данных '%2'.").arg(f->FieldName(), m_name));
            f->SetFieldNo(no);
            f->SetCalcSlot(-1);
            break;
        }
        case fkCalculated:
            f->SetFieldNo(-1);
            // Slots are numbered in field order and index the vectors of calculated values: two
            // calculated fields get slots 0 and 1, and m_calcSlots becomes 2.
            f->SetCalcSlot(slot++);
            break;
        case fkLookup:
            f->SetFieldNo(-1);
            f->SetCalcSlot(-1);
            f->DropLookupCache();
            {
                // Key fields are resolved once per opening, so GetFieldValue needs no search by
                // name for every row.
                QList<TField *> keys;
                for (const QString &k : SplitFieldNames(f->KeyFields()))
                    keys << FieldByName(k);
                f->SetKeyFieldList(keys);
            }
            if (!f->LookupDataSet())
                DatabaseError(QStringLiteral("У поля подстановки '%1' не задан набор данных.").arg(f->FieldName()));
            break;
        }
    }
    m_calcSlots = slot;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TDataSet::SetStore(std::shared_ptr<TRecordStore> store)
{
    if (m_store == store)
        return;
    if (m_store)
        m_store->removeUser(this);
    m_store = std::move(store);
    if (m_store)
        m_store->addUser(this);
    // The cache is keyed by record address, and a record of the new store could lie at an address
    // used before.
    invalidateCalc();
}

void TDataSet::Open()
{
    if (m_state != dsInactive)
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    InternalOpen();
    try {
        BindFields();
        // Parsing has to wait for BindFields, because the parser looks up the field names of the
        // text in this data set.
        if (m_filtered && !m_filterText.trimmed().isEmpty())
            parseFilter(m_filterText, m_filterExpr);
        else
            m_filterExpr.reset();
        m_state = dsBrowse; // rows arriving now pass through the filter
        RebuildView(false);
        fetchUntil(0);
        m_cur = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    } catch (...) {
        // Whatever failed, the data set ends up closed: store released, view empty and default
        // fields deleted, so that a later Open starts afresh.
        m_state = dsInactive;
        InternalClose();
        ClearViewState();
        if (m_defaultFields) {
            const QList<TField *> owned = m_ownedFields;
            for (TField *f : owned)
                delete f;
            m_defaultFields = false;
        }
        throw;
    }
    // The state was set above without telling anyone. Going back to dsInactive lets SetState see a
    // change and notify the data sources when the first row is already in place.
    m_state = dsInactive;
    SetState(dsBrowse);
    recalcCurrent();
    if (AfterOpen)
        AfterOpen(this);
    // AfterOpen may have closed the data set or started an insert, so the state is asked again.
    if (AfterScroll && m_state == dsBrowse)
        AfterScroll(this);
}

void TDataSet::Close()
{
    if (m_state == dsInactive)
        return;
    if (BeforeClose)
        BeforeClose(this);
    // An unfinished edit or insert is discarded here, not posted. A caller that wants it kept has
    // to post it first.
    m_insertRecord.reset();
    m_editBuffer.clear();
    m_modified = false;
    InternalClose();
    ClearViewState();
    for (TField *f : m_lookupUsers)
        f->DropLookupCache();
    SetState(dsInactive);
    // The fields go after the state change, because data sources may still use them while they
    // handle the notification.
    if (m_defaultFields) {
        const QList<TField *> owned = m_ownedFields;
        for (TField *f : owned)
            delete f;
        m_defaultFields = false;
    }
    if (AfterClose)
        AfterClose(this);
}

void TDataSet::InternalClose()
{
    SetStore(nullptr);
}

void TDataSet::InternalRefresh()
{
    InternalRefill();
}

void TDataSet::ClearViewState()
{
    m_view.clear();
    m_cur = -1;
    m_bof = true;
    m_eof = true;
    m_calcCache.clear();
    m_editCalc.clear();
}

void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Each new state starts unmodified, so CheckBrowseMode cancels an edit in which no field was
    // set.
    m_modified = false;
    notifyDataSources(deUpdateState, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The view

bool TDataSet::acceptRecord(TRecord *record) const
{
    if (record->status == TRecord::Deleted || record->removed)
        return false;
    if (!m_filtered)
        return true;
    if (!m_filterExpr && !OnFilterRecord)
        return true;
    TempScope scope(m_tempRecord, m_tempCalc, m_tempUseEdit, m_tempState);
    // The tested record becomes the temporary one, so field reads in the expression and in the
    // handler give its values and not those of the current row. With m_tempUseEdit off, a row
    // under edit is judged by its values in the store, not by the unsaved ones.
    m_tempRecord = record;
    m_tempCalc = nullptr;
    m_tempUseEdit = false;
    m_tempState = dsFilter;
    if (m_filterExpr
        && !m_filterExpr->Evaluate([](const TField *f) { return f->Value(); },
                                   (m_filterOptions & foCaseInsensitive) != 0))
        return false;
    // The handler is asked only about records the expression let through; both have to accept. A
    // handler that leaves its argument alone accepts the record.
    if (OnFilterRecord) {
        bool accept = true;
        OnFilterRecord(const_cast<TDataSet *>(this), accept);
        return accept;
    }
    return true;
}

void TDataSet::RebuildView(bool keepPosition)
{
    const TRecord *keep = keepPosition ? currentRecord() : nullptr;
    const int oldIndex = m_cur;
    m_view.clear();
    if (m_store) {
        if (!ClientOrderFields().isEmpty())
            m_store->fetch(-1);
        for (int i = 0; i < m_store->slotCount(); ++i) {
            TRecord *r = m_store->record(i);
            if (acceptRecord(r))
                m_view.push_back(r);
        }
        sortView();
    }
    // The record being inserted is not in the store, so the loop above cannot find it. It is put
    // back by hand at its old row.
    if (m_insertRecord && m_state == dsInsert)
        m_view.insert(m_view.begin() + qBound(0, oldIndex, int(m_view.size())), m_insertRecord.get());
    int index = keep ? indexOfRecord(keep) : -1;
    // The current record was filtered out, so its row number is kept as far as possible: old index
    // 5 with three rows left gives qBound(0, 5, 2), which is 2.
    if (index < 0 && keepPosition) {
        fetchUntil(qMax(0, oldIndex));
        index = m_view.empty() ? -1 : qBound(0, oldIndex, int(m_view.size()) - 1);
    }
    if (m_view.empty())
        fetchUntil(0);
    m_cur = m_view.empty() ? -1 : qMax(0, index);
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
}

void TDataSet::sortView()
{
    const QStringList order = ClientOrderFields();
    // onRowsFetched reads this flag to decide whether newly arrived rows make another sort
    // necessary.
    m_clientSorted = !order.isEmpty();
    if (order.isEmpty())
        return;
    QList<const TField *> fields;
    for (const QString &n : order)
        fields << FieldByName(n);
    // Sort keys read once per record (calculated and lookup fields included).
    std::vector<std::pair<QVariantList, TRecord *>> keyed;
    keyed.reserve(m_view.size());
    for (TRecord *r : m_view) {
        QVariantList key;
        TempScope scope(m_tempRecord, m_tempCalc, m_tempUseEdit, m_tempState);
        m_tempRecord = r;
        m_tempCalc = nullptr;
        m_tempUseEdit = false;
        m_tempState = m_state;
        for (const TField *f : fields)
            key << f->Value();
        keyed.emplace_back(std::move(key), r);
    }
    // Keys are compared from left to right, so (1, 2) comes before (1, 3). Stability matters for
    // equal keys: those records keep the order they had in the view.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        for (int i = 0; i < a.first.size(); ++i) {
            const int c = compareForOrder(a.first[i], b.first[i]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_view[i] = keyed[i].second;
}

// Makes sure that view row index exists and tells whether it does. The loop is needed because a
// filter may reject a whole batch. An empty view and index 0 ask for 100 rows; 100 rows and index
// 100 ask for 1000; 100 rows and index 5000 ask for the missing 4901.
bool TDataSet::fetchUntil(int index) const
{
    if (index < 0)
        return false;
    while (int(m_view.size()) <= index && m_store && !m_store->complete()) {
        const int need = index - int(m_view.size()) + 1;
        m_store->fetch(m_view.empty() ? qMax(need, kFirstBatch) : qMax(need, kFetchBatch));
    }
    return index < int(m_view.size());
}

void TDataSet::onRowsFetched(int firstStoreRow)
{
    if (m_state == dsInactive && !m_view.empty())
        return;
    const int before = int(m_view.size());
    for (int i = firstStoreRow; i < m_store->slotCount(); ++i) {
        TRecord *r = m_store->record(i);
        if (acceptRecord(r))
            m_view.push_back(r);
    }
    if (m_clientSorted) {
        // Sorting moves rows, so the position is found again through the record and not through
        // its old index.
        const TRecord *cur = currentRecord();
        sortView();
        if (cur)
            m_cur = indexOfRecord(cur);
    }
    if (int(m_view.size()) > before && m_state != dsInactive) {
        // The range counts rows of the view, not of the store: with 100 rows in view and 40 of
        // 1000 new ones accepted it is 100 to 139.
        const int range[2] = {before, int(m_view.size()) - 1};
        notifyDataSources(deRowsFetched, range);
    }
}

bool TDataSet::FetchComplete() const
{
    return !m_store || m_store->complete();
}

int TDataSet::FetchMore(int count)
{
    if (!m_store)
        return 0;
    // The result counts rows that joined the view. With a filter it can be 0 while the server
    // still has rows; FetchComplete tells whether the end was reached.
    const int before = int(m_view.size());
    m_store->fetch(count);
    return int(m_view.size()) - before;
}

void TDataSet::FetchAll()
{
    if (m_store && !m_store->complete())
        m_store->fetch(-1);
}

int TDataSet::indexOfRecord(const TRecord *record) const
{
    if (!record)
        return -1;
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_view[i] == record)
            return int(i);
    }
    return -1;
}

TRecord *TDataSet::currentRecord() const
{
    if (m_cur < 0 || m_cur >= int(m_view.size()))
        return nullptr;
    return m_view[size_t(m_cur)];
}

void TDataSet::NotifyStoreRecordRemoved(TRecord *record)
{
    dropRecordFromView(record);
    if (m_state != dsInactive)
        notifyDataSources(deDataSetChange, nullptr);
}

void TDataSet::dropRecordFromView(TRecord *record)
{
    const int index = indexOfRecord(record);
    // The cache entry goes even when the record is not in the view, because a record hidden by the
    // filter may have been calculated too.
    m_calcCache.erase(record);
    if (index < 0)
        return;
    if (index == m_cur && m_state == dsEdit) {
        // The record under an edit is gone: the edit cannot be posted any more.
        m_editBuffer.clear();
        m_state = dsBrowse;
        notifyDataSources(deUpdateState, nullptr);
    }
    // Removing row 2 while row 5 is current makes the index 4, which is the same record. Removing
    // the current row leaves the index alone, so the next record becomes current, or the last one
    // if none follows.
    m_view.erase(m_view.begin() + index);
    if (index < m_cur)
        --m_cur;
    if (m_cur >= int(m_view.size()))
        m_cur = int(m_view.size()) - 1;
    if (m_view.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    }
}

// First half of a pair with RestorePosition, around a replacement of the store's records. It keeps
// the key values of the current record and its row number, which serves when there is no complete
// key. The view stays empty until RestorePosition runs.
void TDataSet::RememberPosition()
{
    m_rememberedKey.clear();
    m_rememberedIndex = m_cur;
    const TRecord *r = currentRecord();
    if (r && m_store) {
        for (const QString &name : KeyFieldNames()) {
            const int col = m_store->columnIndex(name);
            if (col < 0) {
                m_rememberedKey.clear();
                break;
            }
            m_rememberedKey << m_store->value(r, col);
        }
    }
    // The records are about to be replaced: nothing may point at them any more.
    m_view.clear();
    m_cur = -1;
    m_calcCache.clear();
}

void TDataSet::RestorePosition()
{
    invalidateCalc();
    const int oldIndex = m_rememberedIndex;
    m_view.clear();
    m_cur = -1;
    for (int i = 0; i < m_store->slotCount(); ++i) {
        TRecord *r = m_store->record(i);
        if (acceptRecord(r))
            m_view.push_back(r);
    }
    sortView();
    int index = -1;
    const QStringList keys = KeyFieldNames();
    if (!m_rememberedKey.isEmpty() && keys.size() == m_rememberedKey.size()) {
        QVector<int> cols;
        for (const QString &k : keys)
            cols << m_store->columnIndex(k);
        // Searching by key fetches as it goes, so a record that no longer exists costs reading the
        // result to its end. The old row number is used after that.
        for (int row = 0; index < 0; ++row) {
            if (!fetchUntil(row))
                break;
            const TRecord *r = m_view[size_t(row)];
            bool match = true;
            for (int i = 0; i < cols.size() && match; ++i)
                match = sameValue(m_store->value(r, cols[i]), m_rememberedKey[i]);
            if (match)
                index = row;
        }
    }
    if (index < 0) {
        fetchUntil(qMax(0, oldIndex));
        index = m_view.empty() ? -1 : qBound(0, oldIndex, int(m_view.size()) - 1);
    }
    fetchUntil(0);
    m_cur = m_view.empty() ? -1 : qMax(0, index);
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    recalcCurrent();
    if (m_state != dsInactive)
        notifyDataSources(deDataSetChange, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing field values

TDataSet::TActiveRecord TDataSet::activeRecord() const
{
    // The temporary record comes first, even during an edit: a filter or calculation running on
    // another row must see that row and not the edit buffer.
    if (m_tempRecord) {
        if (m_tempUseEdit)
            return {&m_editBuffer, nullptr};
        return {nullptr, m_tempRecord};
    }
    if (m_state == dsEdit || m_state == dsInsert)
        return {&m_editBuffer, nullptr};
    return {nullptr, currentRecord()};
}

QVariant TDataSet::recordValue(const TRecord *record, int no) const
{
    if (record == m_insertRecord.get())
        return QVariant(); // not in the store yet: its values are in the edit buffer
    return m_store ? m_store->value(record, no) : QVariant();
}

// The id of a new record is given in doInsert and passed to the store by Post, so a bookmark taken
// during the insert still finds the record afterwards.
quint64 TDataSet::recordId(const TRecord *record) const
{
    if (record && record == m_insertRecord.get())
        return m_insertId;
    return m_store ? m_store->idOf(record) : 0;
}

const QVector<QVariant> *TDataSet::activeCalcValues() const
{
    if (m_calcSlots == 0)
        return nullptr;
    // While OnCalcFields runs, reads go to the vector being filled. A handler can thus use a
    // calculated field it has just set, and reading one does not start the calculation again.
    if (m_tempCalc)
        return m_tempCalc;
    if (m_tempRecord)
        return m_tempUseEdit ? &m_editCalc : calcValuesFor(m_tempRecord);
    if (m_state == dsEdit || m_state == dsInsert)
        return &m_editCalc;
    const TRecord *r = currentRecord();
    return r ? calcValuesFor(r) : nullptr;
}

// Values are calculated at the first read and kept by record address. The returned pointer holds
// only until the entry is erased, so it should not be kept across changes to the data set.
const QVector<QVariant> *TDataSet::calcValuesFor(const TRecord *record) const
{
    auto it = m_calcCache.find(record);
    if (it != m_calcCache.end())
        return &it->second;
    QVector<QVariant> values;
    computeCalc(record, values);
    return &m_calcCache.emplace(record, std::move(values)).first->second;
}

void TDataSet::computeCalc(const TRecord *record, QVector<QVariant> &out) const
{
    out = QVector<QVariant>(m_calcSlots);
    if (!OnCalcFields)
        return;
    TempScope scope(m_tempRecord, m_tempCalc, m_tempUseEdit, m_tempState);
    // The record is made active for reading and out becomes the target for writing; SetFieldValue
    // accepts calculated fields only in this arrangement. Without a handler all values stay null.
    m_tempRecord = record;
    m_tempCalc = &out;
    m_tempUseEdit = false;
    m_tempState = dsCalcFields;
    OnCalcFields(const_cast<TDataSet *>(this));
}

void TDataSet::recalcCurrent()
{
    if (m_calcSlots == 0 || m_state == dsInactive)
        return;
    // During an edit the calculation reads the edit buffer and its result goes to m_editCalc, so
    // unsaved values do not get into the cache of stored records.
    if (m_state == dsEdit || m_state == dsInsert) {
        QVector<QVariant> values(m_calcSlots);
        if (OnCalcFields) {
            TempScope scope(m_tempRecord, m_tempCalc, m_tempUseEdit, m_tempState);
            m_tempRecord = currentRecord();
            m_tempUseEdit = true;
            m_tempCalc = &values;
            m_tempState = dsCalcFields;
            OnCalcFields(this);
        }
        m_editCalc = values;
        return;
    }
    if (const TRecord *r = currentRecord()) {
        m_calcCache.erase(r);
        calcValuesFor(r);
    }
}

void TDataSet::invalidateCalc()
{
    m_calcCache.clear();
}

QVariant TDataSet::GetFieldValue(const TField *field) const
{
    switch (field->FieldKind()) {
    case fkData: {
        const TActiveRecord active = activeRecord();
        const int no = field->FieldNo();
        if (no < 0)
            return QVariant();
        if (active.buffer)
            return no < active.buffer->size() ? active.buffer->at(no) : QVariant();
        return active.record ? recordValue(active.record, no) : QVariant();
    }
    case fkCalculated: {
        const QVector<QVariant> *values = activeCalcValues();
        const int slot = field->CalcSlot();
        if (!values || slot < 0 || slot >= values->size())
            return QVariant();
        return values->at(slot);
    }
    case fkLookup: {
        if (!activeRecord().Any())
            return QVariant();
        QVariantList keys;
        // The keys are read through the same active record, so a lookup field used in a filter or
        // a sort follows the row being handled. A key may itself be a calculated field.
        for (const TField *kf : field->KeyFieldList())
            keys << GetFieldValue(kf);
        if (keys.isEmpty())
            return QVariant();
        return field->LookupValue(keys);
    }
    }
    return QVariant();
}

QVariant TDataSet::GetOldFieldValue(const TField *field) const
{
    if (field->FieldKind() != fkData)
        return GetFieldValue(field);
    // The edit buffer is left out on purpose, so during an edit this gives the value from before
    // it. For a cached change it goes back further, to the value last stored; a record not yet
    // sent to the server has no old value.
    const TRecord *r = m_tempRecord ? m_tempRecord : currentRecord();
    if (!r || r == m_insertRecord.get())
        return QVariant();
    const int no = field->FieldNo();
    if (no < 0)
        return QVariant();
    if (r->status == TRecord::Inserted)
        return QVariant();
    if (r->status == TRecord::Modified)
        return no < m_store->columns.size() ? m_store->storedValues(r).value(no) : QVariant();
    return recordValue(r, no);
}

void TDataSet::SetFieldValue(TField *field, const QVariant &value)
{
    if (field->FieldKind() == fkCalculated) {
        // Calculated values can be set only while OnCalcFields runs, and they go to the vector of
        // that run. The record is not marked as modified.
        if (m_tempCalc && m_tempState == dsCalcFields) {
            const int slot = field->CalcSlot();
            if (slot >= 0 && slot < m_tempCalc->size())
                (*m_tempCalc)[slot] = field->CheckedValue(value);
            return;
        }
        DatabaseError(QStringLiteral("Поле '%1' вычисляемое: его значение задаёт только расчёт.").arg(field->DisplayName()));
    }
    const TDataSetState state = State();
    if (state != dsEdit && state != dsInsert) {
        if (m_state == dsInactive)
            CheckActive();
        DatabaseError(QStringLiteral("Набор данных '%1' не находится в режиме редактирования или вставки.").arg(m_name));
    }
    if (field->ReadOnly())
        DatabaseError(QStringLiteral("Поле '%1' нельзя изменить.").arg(field->DisplayName()));
    if (field->FieldKind() == fkLookup) {
        // Choosing a looked-up text sets the key fields to the key of that text.
        TDataSet *lookup = field->LookupDataSet();
        const QStringList keys = SplitFieldNames(field->KeyFields());
        QVariant key;
        // A null value skips the search and leaves key null, which clears all the key fields.
        if (!value.isNull() && lookup) {
            // The search runs backwards, from result to key: if the lookup data set holds 3 and
            // Red, choosing Red sets the key field to 3. The first matching row wins when a text
            // occurs twice.
            key = lookup->Lookup(field->LookupResultField(), value, field->LookupKeyFields());
            if (key.isNull())
                DatabaseError(QStringLiteral("Значение '%1' не найдено для поля '%2'.").arg(value.toString(), field->DisplayName()));
        }
        if (keys.size() == 1) {
            FieldByName(keys.first())->SetValue(key);
        } else {
            const QVariantList list = key.toList();
            for (int i = 0; i < keys.size(); ++i)
                FieldByName(keys[i])->SetValue(i < list.size() ? list[i] : QVariant());
        }
        return;
    }
    const QVariant checked = field->CheckedValue(value);
    const int no = field->FieldNo();
    if (no < 0 || no >= m_editBuffer.size())
        return;
    // OnValidate must already see the new value when it reads the field, so the value is written
    // first and taken back if the handler throws.
    const QVariant previous = m_editBuffer[no];
    m_editBuffer[no] = checked;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            m_editBuffer[no] = previous;
            throw;
        }
    }
    m_modified = true;
    // The handler may set other fields, which come through this method again. Calculated values
    // follow it, so that widgets notified at the end read consistent figures.
    if (field->OnChange)
        field->OnChange(field);
    recalcCurrent();
    notifyDataSources(deFieldChange, field);
}

QVariant TDataSet::ValueAt(int row, const TField *field) const
{
    if (row < 0 || row >= int(m_view.size()))
        return QVariant();
    // Plain data values come straight from the store. The row under edit, and calculated or lookup
    // fields, need the temporary record below.
    if (field->FieldKind() == fkData && !(row == m_cur && (m_state == dsEdit || m_state == dsInsert))) {
        const int no = field->FieldNo();
        return no >= 0 ? recordValue(m_view[size_t(row)], no) : QVariant();
    }
    QVariant v;
    WithRecordAt(row, [&] { v = field->Value(); });
    return v;
}

QString TDataSet::DisplayTextAt(int row, const TField *field) const
{
    QString text;
    WithRecordAt(row, [&] { text = field->DisplayText(); });
    return text;
}

QVariant TDataSet::OldValueAt(int row, const TField *field) const
{
    QVariant v;
    WithRecordAt(row, [&] { v = field->OldValue(); });
    return v;
}

void TDataSet::WithRecordAt(int row, const std::function<void()> &fn) const
{
    // For a row outside the view fn is not called, so callers such as ValueAt return their empty
    // initial value. Rows not yet fetched count as outside.
    if (row < 0 || row >= int(m_view.size()))
        return;
    TempScope scope(m_tempRecord, m_tempCalc, m_tempUseEdit, m_tempState);
    m_tempRecord = m_view[size_t(row)];
    // Only the current row can have unsaved values; any other row is read from the store even
    // during an edit.
    m_tempUseEdit = row == m_cur && (m_state == dsEdit || m_state == dsInsert);
    m_tempCalc = nullptr;
    m_tempState = m_state;
    fn();
}

void TDataSet::WithRecord(const TRecord *record, const std::function<void()> &fn) const
{
    if (!record)
        return;
    // Unlike WithRecordAt this also takes records that are not in the view; those are read without
    // the edit buffer.
    const int row = record == currentRecord() ? m_cur : -1;
    TempScope scope(m_tempRecord, m_tempCalc, m_tempUseEdit, m_tempState);
    m_tempRecord = record;
    m_tempUseEdit = row >= 0 && (m_state == dsEdit || m_state == dsInsert);
    m_tempCalc = nullptr;
    m_tempState = m_state;
    fn();
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool TDataSet::IsEmpty() const
{
    if (m_state == dsInactive)
        return true;
    // An empty view proves nothing while rows remain on the server, so at least one accepted row
    // is looked for. The call can therefore wait for the database.
    fetchUntil(0);
    return m_view.empty();
}

void TDataSet::afterMove(bool fireScroll)
{
    // The calculated values are renewed before anyone is told, so widgets and the AfterScroll
    // handler see those of the new row.
    recalcCurrent();
    notifyDataSources(deDataSetScroll, nullptr);
    if (fireScroll && AfterScroll)
        AfterScroll(this);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    // A data set that only goes forward may still call First as long as it has not left the first
    // row.
    if (IsUniDirectional() && m_cur > 0)
        DatabaseError(QStringLiteral("Набор данных '%1' однонаправленный: к первой записи вернуться нельзя.").arg(m_name));
    if (BeforeScroll)
        BeforeScroll(this);
    fetchUntil(0);
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    afterMove(true);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    FetchAll();
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    afterMove(true);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Returns the number of rows really moved, negative when going back. With ten rows and index 8,
// MoveBy(5) stops at index 9, sets m_eof and returns 1.
int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    if (distance < 0 && IsUniDirectional())
        DatabaseError(QStringLiteral("Набор данных '%1' однонаправленный: назад перейти нельзя.").arg(m_name));
    if (BeforeScroll)
        BeforeScroll(this);
    const int from = m_cur;
    if (m_view.empty()) {
        m_bof = m_eof = true;
        afterMove(false);
        return 0;
    }
    if (distance > 0) {
        int target = m_cur + distance;
        if (!fetchUntil(target)) {
            target = int(m_view.size()) - 1;
            // The end flag is set by trying to pass the last row, not by reaching it. A loop that
            // calls Next until the end therefore still handles the last record.
            m_eof = true;
        } else {
            m_eof = false;
        }
        m_bof = false;
        m_cur = target;
    } else {
        int target = m_cur + distance;
        if (target < 0) {
            target = 0;
            m_bof = true;
        } else {
            m_bof = false;
        }
        m_eof = false;
        m_cur = target;
    }
    const int moved = m_cur - from;
    // Data sources are told even when the row stays the same, because m_bof or m_eof may have
    // changed; AfterScroll runs only for a real move.
    afterMove(moved != 0);
    return moved;
}

int TDataSet::RecNo() const
{
    if (m_state == dsInactive || m_cur < 0)
        return 0;
    return m_cur + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    // Row numbers start at 1 and 0 means no current row, so the difference is the distance to go.
    // Numbers out of range stop at the first or last row as in MoveBy.
    MoveBy(recNo - RecNo());
}

int TDataSet::RecordCount() const
{
    if (m_state == dsInactive)
        return 0;
    // The count is that of the filtered view, so every row must be read first, which can be slow
    // on a large result. A row still being inserted is not counted.
    if (m_store && !m_store->complete())
        m_store->fetch(-1);
    return int(m_view.size()) - (m_state == dsInsert && m_insertRecord ? 1 : 0);
}

TBookmark TDataSet::Bookmark() const
{
    TBookmark b;
    const TRecord *r = currentRecord();
    if (!r)
        return b;
    // The id finds the very same record, the key finds its successor after the rows were read
    // again. A record still being inserted gets only the id.
    b.id = recordId(r);
    if (r == m_insertRecord.get() || !m_store)
        return b;
    for (const QString &name : KeyFieldNames()) {
        const int col = m_store->columnIndex(name);
        if (col < 0) {
            b.key.clear();
            break;
        }
        b.key << m_store->value(r, col);
    }
    return b;
}

int TDataSet::findBookmark(const TBookmark &bookmark) const
{
    if (bookmark.IsNull() || m_state == dsInactive)
        return -1;
    // The same record first (no fetching needed when it is already read)...
    if (bookmark.id != 0) {
        for (size_t i = 0; i < m_view.size(); ++i) {
            if (recordId(m_view[i]) == bookmark.id)
                return int(i);
        }
    }
    // ...then a record with the same key: the data set was read again meanwhile.
    const QStringList keys = KeyFieldNames();
    if (bookmark.key.isEmpty() || keys.size() != bookmark.key.size() || !m_store)
        return -1;
    QVector<int> cols;
    for (const QString &k : keys)
        cols << m_store->columnIndex(k);
    if (cols.contains(-1))
        return -1;
    for (int row = 0;; ++row) {
        if (!fetchUntil(row))
            return -1;
        const TRecord *r = m_view[size_t(row)];
        bool match = true;
        for (int i = 0; i < cols.size() && match; ++i)
            match = sameValue(m_store->value(r, cols[i]), bookmark.key[i]);
        if (match)
            return row;
    }
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    // When the record is gone, the search by key may read the rest of the result from the server.
    return findBookmark(bookmark) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckActive();
    CheckBrowseMode();
    const int index = findBookmark(bookmark);
    if (index < 0)
        DatabaseError(QStringLiteral("Запись не найдена."));
    if (BeforeScroll)
        BeforeScroll(this);
    m_cur = index;
    m_bof = m_eof = false;
    afterMove(true);
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, int options)
{
    CheckActive();
    CheckBrowseMode();
    const QStringList names = SplitFieldNames(keyFields);
    QList<const TField *> fields;
    for (const QString &n : names)
        fields << FieldByName(n);
    const QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != fields.size())
        DatabaseError(QStringLiteral("Число значений поиска не совпадает с числом полей '%1'.").arg(keyFields));
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    auto matches = [&](int row) {
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = ValueAt(row, fields[i]);
            const QVariant &want = values[i];
            // Null is found only by null; it does not match an empty text or 0.
            if (want.isNull() || v.isNull()) {
                if (want.isNull() != v.isNull())
                    return false;
                continue;
            }
            if (v.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
                // Where text meets a number, the text "5" finds 5 by value or by spelling. The
                // options for letter case and partial keys have no effect here.
                if (isNumeric(v) || isNumeric(want)) {
                    if (!sameValue(v, want) && v.toString() != want.toString())
                        return false;
                    continue;
                }
                const QString a = v.toString();
                const QString b = want.toString();
                const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // With loPartialKey the wanted text has to be the beginning of the value: "Mos"
                // finds "Moscow", but "cow" does not.
                if (partial ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                    return false;
                continue;
            }
            if (!sameValue(v, want))
                return false;
        }
        return true;
    };
    // The search starts at the first row, wherever the position is, and fetches until it finds a
    // match. Without one the position stays, though CheckBrowseMode has already ended any edit.
    for (int row = 0;; ++row) {
        if (!fetchUntil(row))
            return false;
        if (matches(row)) {
            if (BeforeScroll)
                BeforeScroll(this);
            m_cur = row;
            m_bof = m_eof = false;
            afterMove(true);
            return true;
        }
    }
}

// Finds a row without moving the position or running handlers, so lookup fields can use a data set
// that the user is looking at. Comparison is exact, without the options of Locate; a closed data
// set or no match gives null.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    if (m_state == dsInactive)
        return QVariant();
    const QStringList names = SplitFieldNames(keyFields);
    QList<const TField *> fields;
    for (const QString &n : names)
        fields << FieldByName(n);
    const QStringList resultNames = SplitFieldNames(resultFields);
    QList<const TField *> results;
    for (const QString &n : resultNames)
        results << FieldByName(n);
    const QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    for (int row = 0;; ++row) {
        if (!fetchUntil(row))
            return QVariant();
        // With a wrong number of values no row can match, so the result is null and not an error.
        bool match = values.size() == fields.size();
        for (int i = 0; i < fields.size() && match; ++i)
            match = sameValue(ValueAt(row, fields[i]), values[i]);
        if (match) {
            if (results.size() == 1)
                return ValueAt(row, results.first());
            QVariantList out;
            for (const TField *f : results)
                out << ValueAt(row, f);
            return out;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TDataSet::CanModify() const
{
    return m_state != dsInactive && !m_readOnly && InternalCanModify();
}

void TDataSet::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Widgets are told of a state change although the state is the same, so that they can ask
    // again whether editing is allowed.
    if (m_state != dsInactive)
        notifyDataSources(deUpdateState, nullptr);
}

// Runs op until it succeeds or the handler gives up: daFail passes the error on, daAbort turns it
// into a silent EAbort, and any other answer tries again. So op must be repeatable and must not
// keep half-done work from a failed attempt.
template<typename Op>
void TDataSet::CheckOperation(Op op, const std::function<void(TDataSet *, EDatabaseError &, TDataAction &)> &handler)
{
    for (;;) {
        try {
            op();
            return;
        } catch (EDatabaseError &e) {
            if (!handler)
                throw;
            TDataAction action = daFail;
            handler(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

static void checkCanModify(const TDataSet *ds)
{
    if (!ds->CanModify())
        throw EDatabaseError(QStringLiteral("Набор данных '%1' нельзя изменять: он открыт только для чтения.").arg(ds->Name()));
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // There is no record to edit, so editing an empty data set starts a new one.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    checkCanModify(this);
    if (BeforeEdit)
        BeforeEdit(this);
    // The buffer must be filled before the state changes, because from SetState on field reads are
    // served from it. A refusal by BeforeEdit leaves everything as it was.
    m_editBuffer = m_store->values(currentRecord());
    const QVector<QVariant> *calc = calcValuesFor(currentRecord());
    m_editCalc = calc ? *calc : QVector<QVariant>();
    SetState(dsEdit);
    recalcCurrent();
    notifyDataSources(deRecordChange, nullptr);
    if (AfterEdit)
        AfterEdit(this);
}

void TDataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    doInsert(m_cur < 0 ? 0 : m_cur);
}

void TDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    // All rows have to be in the view before its size can stand for the end of the data.
    FetchAll();
    doInsert(int(m_view.size()));
}

void TDataSet::doInsert(int pos)
{
    checkCanModify(this);
    if (BeforeInsert)
        BeforeInsert(this);
    if (BeforeScroll)
        BeforeScroll(this);
    // The new record lives outside the store until Post, so Cancel can drop it without a trace and
    // other data sets on the same store do not see it.
    m_insertRecord = std::make_unique<TRecord>();
    m_insertId = TRecordStore::nextId();
    m_insertRecord->status = TRecord::Inserted;
    m_view.insert(m_view.begin() + qBound(0, pos, int(m_view.size())), m_insertRecord.get());
    m_cur = qBound(0, pos, int(m_view.size()) - 1);
    m_editBuffer = QVector<QVariant>(m_store ? int(m_store->columns.size()) : 0);
    m_editCalc = QVector<QVariant>(m_calcSlots);
    m_bof = m_eof = false;
    SetState(dsInsert);
    try {
        DoInitRecord();
        recalcCurrent();
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        // A handler may refuse the new row by throwing; the row is then taken out again and the
        // data set is back in browse state.
        doCancelInsert();
        SetState(dsBrowse);
        notifyDataSources(deDataSetChange, nullptr);
        throw;
    }
    // Initial values set by the program do not count as changes, so leaving an untouched new row
    // cancels it and does not post it.
    m_modified = false;
    notifyDataSources(deDataSetChange, nullptr);
    if (AfterInsert)
        AfterInsert(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::doCancelInsert()
{
    if (!m_insertRecord)
        return;
    const int index = indexOfRecord(m_insertRecord.get());
    if (index >= 0)
        m_view.erase(m_view.begin() + index);
    m_calcCache.erase(m_insertRecord.get());
    m_insertRecord.reset();
    m_editBuffer.clear();
    // The index is kept, so the record that the new row had pushed down is current again; after
    // Append it moves back to the last row.
    if (m_cur >= int(m_view.size()))
        m_cur = int(m_view.size()) - 1;
    if (m_view.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    }
}

void TDataSet::checkRequired()
{
    for (TField *f : m_fields) {
        // Only data fields are checked. The values come from the edit buffer, because the data set
        // is still in edit or insert state.
        if (f->FieldKind() == fkData && f->Required() && f->IsNull())
            DatabaseError(QStringLiteral("Поле '%1' должно иметь значение.").arg(f->DisplayName()));
    }
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Набор данных '%1' не находится в режиме редактирования или вставки.").arg(m_name));
    // Widgets put what was typed but not yet handed over into their fields. Post does this first,
    // so that BeforePost and the required check see the final values.
    notifyDataSources(deUpdateRecord, nullptr);
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    UpdateRecord();
    notifyDataSources(deCheckBrowseMode, nullptr);
    if (BeforePost)
        BeforePost(this);
    const bool inserting = m_state == dsInsert;
    TRecord *record = inserting ? m_insertRecord.get() : currentRecord();
    QVector<QVariant> posted; // an insert's values
    // If this fails, the state and the edit buffer stay as they are, so the user can correct the
    // record and post again.
    CheckOperation(
        [&] {
            checkRequired();
            if (m_cachedUpdates) {
                // A cached new record stays Inserted when it is edited again, because the server
                // still has to get an INSERT for it.
                if (!inserting && record->status == TRecord::Unmodified)
                    record->status = TRecord::Modified;
                if (!inserting)
                    m_store->setEdited(record, m_editBuffer);
                else
                    posted = m_editBuffer;
            } else {
                // Each attempt starts from a fresh copy of the buffer. InternalPost may replace
                // its values, for example by those an insert returned, and these are what the
                // store keeps.
                QVector<QVariant> values = m_editBuffer;
                InternalPost(record, inserting, values);
                if (!inserting) {
                    m_store->setStored(record, values);
                    record->status = TRecord::Unmodified;
                } else {
                    posted = values;
                }
            }
        },
        OnPostError);
    if (inserting) {
        // The record takes its place in the store, where the view finds it under the same id.
        TRecord *placed = m_store->adopt(m_insertId, m_cachedUpdates ? TRecord::Inserted : TRecord::Unmodified,
                                         posted, !m_cachedUpdates);
        // The view still points at the temporary record, which is freed just below, so the pointer
        // has to be exchanged first.
        for (TRecord *&r : m_view) {
            if (r == record)
                r = placed;
        }
        m_calcCache.erase(record);
        m_insertRecord.reset();
        record = placed;
    }
    m_editBuffer.clear();
    m_calcCache.erase(record);
    SetState(dsBrowse);
    recalcCurrent();
    notifyDataSources(deDataSetChange, nullptr);
    // Other data sets on the same records (clones) show the new values.
    for (TDataSet *other : m_store->users()) {
        if (other != this && other->Active()) {
            // The other data set may have calculated fields of its own for this record, computed
            // from the old values. A new record joins its view only if its own filter accepts it.
            other->m_calcCache.erase(record);
            if (inserting && other->acceptRecord(record))
                other->m_view.push_back(record);
            other->notifyDataSources(deDataSetChange, nullptr);
        }
    }
    for (TField *f : m_lookupUsers)
        f->DropLookupCache();
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    notifyDataSources(deCheckBrowseMode, nullptr);
    if (BeforeCancel)
        BeforeCancel(this);
    if (m_state == dsInsert)
        doCancelInsert();
    // During an edit the store was not touched, so clearing the buffer is enough to bring the old
    // values back.
    m_editBuffer.clear();
    SetState(dsBrowse);
    recalcCurrent();
    notifyDataSources(deDataSetChange, nullptr);
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record that was never posted has nothing to delete, so its insert is cancelled.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QStringLiteral("Набор данных '%1' пуст: удалять нечего.").arg(m_name));
    checkCanModify(this);
    notifyDataSources(deCheckBrowseMode, nullptr);
    if (BeforeDelete)
        BeforeDelete(this);
    if (BeforeScroll)
        BeforeScroll(this);
    TRecord *record = currentRecord();
    CheckOperation(
        [&] {
            if (m_cachedUpdates) {
                // The server knows nothing of a cached new record, so it simply leaves the store.
                // Others stay there, marked as Deleted, until ApplyUpdates sends the deletion.
                if (record->status == TRecord::Inserted) {
                    m_store->take(record);
                } else {
                    // Modified records keep their edits, so cancelling restores the stored values.
                    record->status = TRecord::Deleted;
                    for (TDataSet *u : m_store->users())
                        u->dropRecordFromView(record);
                }
            } else {
                // The server comes first: if it refuses, the record is still in the store and in
                // every view.
                InternalDelete(record);
                m_store->take(record);
            }
        },
        OnDeleteError);
    m_editBuffer.clear();
    SetState(dsBrowse);
    // The view may have become empty while the store has more rows to read. Fetching does not set
    // the position, so it is placed on the first row here.
    fetchUntil(qMax(0, m_cur));
    if (m_cur < 0 && !m_view.empty())
        m_cur = 0;
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    recalcCurrent();
    notifyDataSources(deDataSetChange, nullptr);
    for (TDataSet *other : m_store->users()) {
        if (other != this && other->Active())
            other->notifyDataSources(deDataSetChange, nullptr);
    }
    for (TField *f : m_lookupUsers)
        f->DropLookupCache();
    if (AfterDelete)
        AfterDelete(this);
    if (AfterScroll)
        AfterScroll(this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Widgets are asked first, since the input they hand over may set m_modified and so decide
    // between Post and Cancel. Navigation, refresh and filter changes all pass through here.
    notifyDataSources(deCheckBrowseMode, nullptr);
    if (m_state == dsEdit || m_state == dsInsert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::InternalPost(TRecord *, bool, QVector<QVariant> &)
{
    // The three defaults here only raise, so a class that reports itself as modifiable through
    // InternalCanModify has to override them.
    DatabaseError(QStringLiteral("Набор данных '%1' нельзя изменять.").arg(m_name));
}

void TDataSet::InternalDelete(TRecord *)
{
    DatabaseError(QStringLiteral("Набор данных '%1' нельзя изменять.").arg(m_name));
}

void TDataSet::InternalApplyUpdates(const std::vector<TRecord *> &)
{
    DatabaseError(QStringLiteral("Набор данных '%1' нельзя изменять.").arg(m_name));
}

// ---------------------------------------------------------------------------------------------
// Refresh

void TDataSet::Refresh()
{
    CheckActive();
    // First, so a handler can post or apply what would stand in the way.
    if (BeforeRefresh)
        BeforeRefresh(this);
    CheckBrowseMode();
    // Cached changes live in the store's records, which a refresh replaces, so they would be lost
    // without notice.
    if (UpdatesPending())
        DatabaseError(QStringLiteral("В наборе данных '%1' есть неприменённые изменения: примените или отмените их перед обновлением.").arg(m_name));
    for (TField *f : m_lookupUsers)
        f->DropLookupCache();
    InternalRefresh();
    if (AfterRefresh)
        AfterRefresh(this);
}

// ---------------------------------------------------------------------------------------------
// Filters

void TDataSet::parseFilter(const QString &text, std::unique_ptr<TFilterExpression> &out) const
{
    // Names are resolved to fields while parsing, which is why Open parses the text again after
    // binding the fields.
    out = TFilterExpression::Parse(text, [this](const QString &name) { return FindField(name); });
}

void TDataSet::SetFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    if (m_state != dsInactive && m_filtered) {
        // The new text is parsed before anything changes, so a malformed one raises and leaves the
        // old filter working.
        std::unique_ptr<TFilterExpression> parsed;
        if (!text.trimmed().isEmpty())
            parseFilter(text, parsed);
        CheckBrowseMode();
        m_filterText = text;
        m_filterExpr = std::move(parsed);
        applyFilterChange();
        return;
    }
    if (m_state != dsInactive && !text.trimmed().isEmpty()) {
        std::unique_ptr<TFilterExpression> check;
        parseFilter(text, check); // report a malformed text now, not at the next switch-on
    }
    // The filter is off or the data set closed, so the text is only kept. SetFiltered or Open
    // parses it when it comes into use.
    m_filterText = text;
    m_filterExpr.reset();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (m_state == dsInactive) {
        m_filtered = filtered;
        return;
    }
    std::unique_ptr<TFilterExpression> parsed;
    if (filtered && !m_filterText.trimmed().isEmpty())
        parseFilter(m_filterText, parsed);
    // The edit has to end before the switch, because the view is rebuilt and the edited record may
    // drop out of it.
    CheckBrowseMode();
    m_filtered = filtered;
    m_filterExpr = std::move(parsed);
    applyFilterChange();
}

void TDataSet::SetFilterOptions(int options)
{
    if (options == m_filterOptions)
        return;
    m_filterOptions = options;
    if (m_state != dsInactive && m_filtered) {
        CheckBrowseMode();
        applyFilterChange();
    }
}

void TDataSet::applyFilterChange()
{
    RebuildView(true);
    // A filter change counts as a move: AfterScroll runs even if the current record stays the
    // same.
    afterMove(true);
    notifyDataSources(deDataSetChange, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Cached updates

void TDataSet::SetCachedUpdates(bool cached)
{
    if (cached == m_cachedUpdates)
        return;
    // Without cached updates nothing would send the waiting changes any more, so they must be
    // applied or cancelled first.
    if (!cached && UpdatesPending())
        DatabaseError(QStringLiteral("В наборе данных '%1' есть неприменённые изменения.").arg(m_name));
    m_cachedUpdates = cached;
}

bool TDataSet::UpdatesPending() const
{
    if (!m_store)
        return false;
    // The whole store is searched and not the view, so records hidden by the filter, deleted ones
    // and changes made through a clone all count.
    for (int i = 0; i < m_store->slotCount(); ++i) {
        const TRecord *r = m_store->record(i);
        if (!r->removed && r->status != TRecord::Unmodified)
            return true;
    }
    return false;
}

void TDataSet::ApplyUpdates()
{
    // If writing fails, CommitUpdates is not reached and the records keep their status, so the
    // same changes can be applied again. The two halves are separate so that a caller can write
    // several data sets before settling any of them.
    ApplyUpdatesNoCommit();
    CommitUpdates();
}

void TDataSet::ApplyUpdatesNoCommit()
{
    CheckActive();
    CheckBrowseMode();
    std::vector<TRecord *> changes;
    for (int i = 0; i < m_store->slotCount(); ++i) {
        TRecord *r = m_store->record(i);
        if (!r->removed && r->status != TRecord::Unmodified)
            changes.push_back(r);
    }
    if (!changes.empty())
        InternalApplyUpdates(changes);
}

// Settles the local records after a successful write and sends nothing to the server. The edited
// values become the stored ones, from which the next update builds its search condition.
void TDataSet::CommitUpdates()
{
    if (!m_store)
        return;
    std::vector<TRecord *> gone;
    for (int i = 0; i < m_store->slotCount(); ++i) {
        TRecord *r = m_store->record(i);
        if (r->removed)
            continue;
        if (r->status == TRecord::Deleted)
            gone.push_back(r);
        else if (r->status != TRecord::Unmodified)
            m_store->setStored(r, m_store->values(r));
        r->status = TRecord::Unmodified;
    }
    for (TRecord *r : gone) {
        // The loop above has set every record to Unmodified; the mark is put back so that
        // acceptRecord keeps rejecting this one. Removal waits until the loop is over because take
        // changes the store being walked.
        r->status = TRecord::Deleted;
        m_store->take(r);
    }
    for (TDataSet *u : m_store->users())
        u->notifyDataSources(deDataSetChange, nullptr);
}

void TDataSet::CancelUpdates()
{
    if (!m_store)
        return;
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    // New records are collected first and removed after the loop, so the store does not change
    // while it is being walked.
    std::vector<TRecord *> inserted;
    for (int i = 0; i < m_store->slotCount(); ++i) {
        TRecord *r = m_store->record(i);
        if (r->removed)
            continue;
        switch (r->status) {
        case TRecord::Modified:
        case TRecord::Deleted:
            m_store->dropEdits(r);
            break;
        case TRecord::Inserted:
            inserted.push_back(r);
            break;
        case TRecord::Unmodified:
            break;
        }
        if (r->status != TRecord::Inserted)
            r->status = TRecord::Unmodified;
    }
    for (TRecord *r : inserted)
        m_store->take(r);
    for (TDataSet *u : m_store->users()) {
        if (u->Active()) {
            u->invalidateCalc();
            // Deleted records have become visible again and edited ones may pass or fail the
            // filter differently, so each open view is built anew.
            u->RebuildView(true);
            u->recalcCurrent();
            u->notifyDataSources(deDataSetChange, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Data sources

void TDataSet::AddDataSource(TDataSource *source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    m_dataSources.removeAll(source);
}

void TDataSet::DisableControls()
{
    // Calls nest, and only the outermost one records the state that EnableControls compares with
    // at the end.
    if (m_disableCount++ == 0) {
        m_disabledState = m_state;
        m_pendingChange = false;
    }
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        // The state is reported first, so that widgets know it when they redraw. A single
        // deDataSetChange then stands for all events held back meanwhile.
        if (m_disabledState != m_state)
            notifyDataSources(deUpdateState, nullptr);
        if (m_pendingChange || m_disabledState != m_state)
            notifyDataSources(deDataSetChange, nullptr);
        m_pendingChange = false;
    }
}

void TDataSet::DataEvent(TDataEvent event, const void *info)
{
    if (event == deLayoutChange || event == deDataSetChange)
        invalidateCalc();
    notifyDataSources(event, info);
}

void TDataSet::notifyDataSources(TDataEvent event, const void *info)
{
    if (m_destroying)
        return;
    // These two events pass even while controls are disabled, because they collect input from the
    // widgets; holding them back would make Post miss typed text.
    if (m_disableCount > 0 && event != deUpdateRecord && event != deCheckBrowseMode) {
        m_pendingChange = true;
        return;
    }
    // A source's handler may attach or detach sources, so the loop runs on a copy of the list.
    const QList<TDataSource *> sources = m_dataSources;
    for (TDataSource *s : sources)
        s->DataEvent(event, info);
}
