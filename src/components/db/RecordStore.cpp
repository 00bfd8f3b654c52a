/*
 * Holds the rows of a result set column by column and hands out values by row. A row's slot number
 * ties everything together: it indexes the handle pool and the packed columns and is the key of
 * the edit and adopted-id maps. fetch() and append() take a handle from newSlot() and then append
 * one value to every column, so all columns must stay as long as m_count. Reading goes the other
 * way: edits come first, then values rewritten beside a column, then the packed block.
 * takeRecordsFrom() moves all of this in one step, and take() only marks a row, so slots never
 * shift.
 */
#include "components/db/RecordStore.h"

#include "components/db/DataSet.h"

#include <QDate>

#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------------------------
// TColumnValues

namespace {

// The block size is a power of two, so a shift gives the block and this mask the place in it: slot
// 5000 is index 904 of block 1.
constexpr quint32 kMask = TColumnValues::kBlock - 1;

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

} // namespace

// Goes by the exact type, since get() must hand back the same type; bool, unsigned and other types
// therefore end as Variant. So does an invalid value, which is why callers test isValid() first.
TColumnValues::Kind TColumnValues::kindOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        return Kind::Int32;
    case QMetaType::LongLong:
        return Kind::Int64;
    case QMetaType::Double:
        return Kind::Double;
    case QMetaType::QDate:
        // A null date or a day number beyond 32 bits would not survive the narrow array, so it
        // counts as Variant.
        return v.toDate().isValid() && fitsInt32(v.toDate().toJulianDay()) ? Kind::Date : Kind::Variant;
    case QMetaType::QString:
        // A null string reads back as an empty one from the buffer: keep it as it is.
        return v.toString().isNull() ? Kind::Variant : Kind::Text;
    default:
        return Kind::Variant;
    }
}

// kindOf() never yields Empty, so nothing fits an Empty column; that sends the first non-null
// value into the choice of kind in append().
bool TColumnValues::fits(const QVariant &v) const
{
    return m_kind == Kind::Variant || kindOf(v) == m_kind;
}

QVariant TColumnValues::get(quint32 slot) const
{
    if (slot >= m_size)
        return QVariant();
    // Must be asked before the blocks: after a set() on a text column the packed bytes of that
    // slot still hold the old text.
    if (!m_rewritten.empty()) {
        auto it = m_rewritten.find(slot);
        if (it != m_rewritten.end())
            return it->second;
    }
    const Block &b = m_blocks[slot >> kBlockBits];
    const quint32 i = slot & kMask;
    if (m_kind == Kind::Variant)
        return b.variants ? b.variants[i] : QVariant();
    // One bit per row: index 10 is bit 2 of byte 1.
    if (b.nulls[i >> 3] & (1u << (i & 7)))
        return QVariant();
    switch (m_kind) {
    case Kind::Int32:
        return int(b.narrow[i]);
    case Kind::Int64:
        return qlonglong(b.wide[i]);
    case Kind::Double: {
        double d;
        std::memcpy(&d, &b.wide[i], sizeof d);
        return d;
    }
    case Kind::Date:
        return QDate::fromJulianDay(b.narrow[i]);
    case Kind::Text: {
        // A text starts where the one before it ended. "ab", null, "cde" give the ends 2, 2, 5, so
        // the third reads bytes 2 to 5.
        const quint32 begin = i == 0 ? 0 : quint32(b.narrow[i - 1]);
        const quint32 end = quint32(b.narrow[i]);
        return QString::fromUtf8(b.text.data() + begin, qsizetype(end - begin));
    }
    case Kind::Empty:
    case Kind::Variant:
        break;
    }
    return QVariant();
}

// Writes value v at index i of block b; `appending` when i is the block's newest index.
void TColumnValues::store(Block &b, quint32 i, const QVariant &v, bool appending)
{
    const bool null = !v.isValid();
    if (m_kind == Kind::Variant) {
        // Made on the first write; get() reads a block without the array as all nulls.
        if (!b.variants)
            b.variants = std::make_unique<QVariant[]>(kBlock);
        b.variants[i] = v;
        return;
    }
    if (null)
        b.nulls[i >> 3] |= quint8(1u << (i & 7));
    else
        b.nulls[i >> 3] &= quint8(~(1u << (i & 7)));
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::Int32:
    case Kind::Date:
        if (!b.narrow)
            b.narrow = std::make_unique<qint32[]>(kBlock);
        // The 0 stored for a null is only a filler, since get() looks at the null bit first.
        b.narrow[i] = null ? 0 : qint32(m_kind == Kind::Int32 ? v.toInt() : v.toDate().toJulianDay());
        break;
    case Kind::Int64:
    case Kind::Double:
        if (!b.wide)
            b.wide = std::make_unique<qint64[]>(kBlock);
        if (null) {
            b.wide[i] = 0;
        } else if (m_kind == Kind::Int64) {
            b.wide[i] = v.toLongLong();
        } else {
            const double d = v.toDouble();
            std::memcpy(&b.wide[i], &d, sizeof d);
        }
        break;
    case Kind::Text: {
        if (!b.narrow)
            b.narrow = std::make_unique<qint32[]>(kBlock);
        // Only appended (set() keeps later texts beside the column).
        Q_UNUSED(appending);
        if (!null)
            b.text += v.toString().toStdString();
        // Written for a null too, as the next row takes its start from here.
        b.narrow[i] = qint32(b.text.size());
        // The block's last row is in, so its buffer will not grow again and can give back the
        // spare room.
        if (i == kMask)
            b.text.shrink_to_fit();
        break;
    }
    case Kind::Variant:
        break;
    }
}

// Copies every value out through get() before anything changes, because get() depends on m_kind
// and also brings in the rewritten values. Only then are the packed arrays freed and the values
// stored again.
void TColumnValues::toVariants()
{
    std::vector<QVariant> all;
    all.reserve(m_size);
    for (quint32 s = 0; s < m_size; ++s)
        all.push_back(get(s));
    m_kind = Kind::Variant;
    m_rewritten.clear();
    for (Block &b : m_blocks) {
        b.nulls.reset();
        b.wide.reset();
        b.narrow.reset();
        std::string().swap(b.text);
    }
    // Nulls are skipped, so a block of nothing but nulls never gets a variant array.
    for (quint32 s = 0; s < m_size; ++s) {
        if (all[s].isValid())
            store(m_blocks[s >> kBlockBits], s & kMask, all[s], false);
    }
}

void TColumnValues::append(const QVariant &v)
{
    // The kind is settled before the new row exists, so a repacking sees only complete rows.
    if (v.isValid() && !fits(v)) {
        // An Empty column has packed nothing but nulls so far, so it can take the new kind without
        // repacking.
        if (m_kind == Kind::Empty) {
            m_kind = kindOf(v);
            if (m_kind == Kind::Text) {
                // Earlier null rows end where the (empty) buffer ends.
                for (Block &b : m_blocks)
                    b.narrow = std::make_unique<qint32[]>(kBlock);
            }
        } else {
            toVariants();
        }
        if (m_kind == Kind::Variant) {
            for (Block &b : m_blocks)
                b.nulls.reset();
        }
    }
    // True at sizes 0, 4096, 8192: the row about to come is the first of a new block.
    if ((m_size & kMask) == 0) {
        Block b;
        if (m_kind != Kind::Variant)
            b.nulls = std::make_unique<quint8[]>(kBlock / 8);
        m_blocks.push_back(std::move(b));
    }
    const quint32 slot = m_size++;
    store(m_blocks[slot >> kBlockBits], slot & kMask, v, true);
}

void TColumnValues::set(quint32 slot, const QVariant &v)
{
    if (slot >= m_size)
        return;
    // Fixed-size values are written in place; a text (the buffer only grows) or a value of
    // another type is kept beside the column, so one odd value never repacks the whole column.
    const bool inPlace = m_kind != Kind::Text && m_kind != Kind::Empty && (!v.isValid() || fits(v));
    // A null written over a text needs no side value; the null bit is enough.
    if (!inPlace && !(m_kind == Kind::Text && !v.isValid())) {
        m_rewritten[slot] = v;
        return;
    }
    // An older side value would otherwise keep hiding what is written now.
    m_rewritten.erase(slot);
    if (m_kind == Kind::Text) {
        // Only the bit changes. The old bytes and the end offset stay, because the next row's text
        // begins at that offset.
        Block &b = m_blocks[slot >> kBlockBits];
        b.nulls[(slot & kMask) >> 3] |= quint8(1u << (slot & 7));
        return;
    }
    store(m_blocks[slot >> kBlockBits], slot & kMask, v, false);
}

// Counts the block arrays and text buffers; values in m_rewritten and memory that QVariants own
// elsewhere are not included.
size_t TColumnValues::bytes() const
{
    size_t n = m_blocks.capacity() * sizeof(Block);
    for (const Block &b : m_blocks) {
        n += b.nulls ? kBlock / 8 : 0;
        n += b.wide ? kBlock * sizeof(qint64) : 0;
        n += b.narrow ? kBlock * sizeof(qint32) : 0;
        n += b.text.capacity();
        n += b.variants ? kBlock * sizeof(QVariant) : 0;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// TRecordStore

namespace {

// The first store gets 2^32 and the next 2 * 2^32. With 32-bit slots the ranges cannot meet.
quint64 nextIdBase()
{
    // Stores take ids above 2^32, one range each; records outside a store take the ids below.
    static quint64 last = 0;
    return ++last << 32;
}

} // namespace

TRecordStore::TRecordStore()
    : m_idBase(nextIdBase())
{
}

// The commit in closeCursor() may throw, and an exception leaving a destructor would end the
// program.
TRecordStore::~TRecordStore()
{
    try {
        closeCursor();
    } catch (...) {
        // A read-only transaction that cannot commit is rolled back by its destructor.
    }
}

// Where two columns share a name, the first one is found.
int TRecordStore::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Handles live in arrays of 4096 that are never reallocated; growing m_pool moves only the
// pointers to them, so a TRecord address stays good. Slot 8195 is entry 3 of the third array.
TRecord *TRecordStore::record(int slot) const
{
    if (slot < 0 || quint32(slot) >= m_count)
        return nullptr;
    return &m_pool[size_t(slot) >> kPoolBits][size_t(slot) & ((1u << kPoolBits) - 1)];
}

void TRecordStore::ensureColumns()
{
    // Columns are set up by whoever fills the store; the values follow them.
    while (m_values.size() < size_t(columns.size())) {
        TColumnValues c;
        // A column added when rows already exist is filled with nulls up to m_count, so the next
        // append lands on the right slot.
        for (quint32 i = 0; i < m_count; ++i)
            c.append(QVariant());
        m_values.push_back(std::move(c));
    }
}

// The caller must append one value to every column right after this, otherwise slots and columns
// no longer match.
TRecord *TRecordStore::newSlot()
{
    ensureColumns();
    if ((m_count & ((1u << kPoolBits) - 1)) == 0)
        m_pool.push_back(std::make_unique<TRecord[]>(size_t(1) << kPoolBits));
    TRecord *r = &m_pool.back()[m_count & ((1u << kPoolBits) - 1)];
    r->slot = m_count++;
    return r;
}

QVariant TRecordStore::value(const TRecord *record, int column) const
{
    if (!record || record->slot == TRecord::NoSlot || column < 0)
        return QVariant();
    if (!m_edits.empty()) {
        auto it = m_edits.find(record->slot);
        // An edited record is answered from its edit list alone; a column past the end of that
        // list is null and does not fall back to the stored value.
        if (it != m_edits.end())
            return column < it->second.size() ? it->second[column] : QVariant();
    }
    return size_t(column) < m_values.size() ? m_values[size_t(column)].get(record->slot) : QVariant();
}

QVector<QVariant> TRecordStore::values(const TRecord *record) const
{
    if (record && record->slot != TRecord::NoSlot && !m_edits.empty()) {
        auto it = m_edits.find(record->slot);
        if (it != m_edits.end())
            return it->second;
    }
    return storedValues(record);
}

QVector<QVariant> TRecordStore::storedValues(const TRecord *record) const
{
    QVector<QVariant> v(columns.size());
    if (!record || record->slot == TRecord::NoSlot)
        return v;
    for (int c = 0; c < v.size() && size_t(c) < m_values.size(); ++c)
        v[c] = m_values[size_t(c)].get(record->slot);
    return v;
}

void TRecordStore::setStored(TRecord *record, const QVector<QVariant> &values)
{
    if (!record || record->slot == TRecord::NoSlot)
        return;
    ensureColumns();
    m_edits.erase(record->slot);
    // A list shorter than the columns leaves the remaining stored values as they were.
    for (int c = 0; c < values.size() && size_t(c) < m_values.size(); ++c) {
        m_values[size_t(c)].set(record->slot, values[c]);
    }
}

void TRecordStore::setEdited(TRecord *record, QVector<QVariant> values)
{
    if (!record || record->slot == TRecord::NoSlot)
        return;
    values.resize(columns.size());
    m_edits[record->slot] = std::move(values);
}

void TRecordStore::dropEdits(TRecord *record)
{
    if (record && record->slot != TRecord::NoSlot)
        m_edits.erase(record->slot);
}

// 0 means no id. An adopted id wins over the computed one; otherwise row 0 of the first store has
// 2^32 + 1.
quint64 TRecordStore::idOf(const TRecord *record) const
{
    if (!record || record->slot == TRecord::NoSlot)
        return 0;
    if (!m_adoptedIds.empty()) {
        auto it = m_adoptedIds.find(record->slot);
        if (it != m_adoptedIds.end())
            return it->second;
    }
    return m_idBase + record->slot + 1;
}

void TRecordStore::attachCursor(std::unique_ptr<fb::Transaction> transaction,
                                std::unique_ptr<fb::Statement> statement)
{
    m_transaction = std::move(transaction);
    m_statement = std::move(statement);
}

// Starts at 1, so 0 stays free to mean no id in idOf() and adopt().
quint64 TRecordStore::nextId()
{
    static quint64 last = 0;
    return ++last;
}

// Handles move with their arrays and the id base comes along, so addresses and bookmark ids of the
// moved records stay the same. This store's previous handles are freed here: views must not use
// old pointers afterwards. The users, sql and params of both stores stay as they are.
void TRecordStore::takeRecordsFrom(TRecordStore &other)
{
    columns = other.columns;
    m_pool = std::move(other.m_pool);
    m_count = other.m_count;
    m_values = std::move(other.m_values);
    m_idBase = other.m_idBase;
    m_edits = std::move(other.m_edits);
    m_adoptedIds = std::move(other.m_adoptedIds);
    other.m_count = 0;
    other.m_pool.clear();
    other.m_values.clear();
    other.m_edits.clear();
    other.m_adoptedIds.clear();
    // The old base now belongs to the moved records, so the emptied store needs a range of its
    // own.
    other.m_idBase = nextIdBase();
    m_transaction = std::move(other.m_transaction);
    m_statement = std::move(other.m_statement);
}

int TRecordStore::fetch(int count)
{
    if (!m_statement)
        return 0;
    // The slot of the first new row, from which the data sets pick up the additions.
    const int first = int(m_count);
    const int n = int(columns.size());
    int read = 0;
    try {
        ensureColumns();
        while (count < 0 || read < count) {
            if (!m_statement->fetch()) {
                // The last row has come, so the transaction is ended at once instead of when the
                // store goes.
                closeCursor();
                break;
            }
            newSlot();
            for (int i = 0; i < n; ++i)
                m_values[size_t(i)].append(m_statement->value(i));
            ++read;
        }
    } catch (...) {
        // A row cut short by a failing read has every column filled, so the columns stay in step.
        for (size_t i = 0; i < m_values.size(); ++i) {
            while (m_values[i].size() < m_count)
                m_values[i].append(QVariant());
        }
        // After a failure the cursor is dropped without a commit and complete() turns true. Rows
        // read before it stay in the store, but the users are not told of them.
        m_statement.reset();
        m_transaction.reset();
        throw;
    }
    if (read > 0) {
        // Runs over a copy, so a data set that joins or leaves during the call does not disturb
        // the loop.
        const QList<TDataSet *> users = m_users;
        for (TDataSet *ds : users)
            ds->onRowsFetched(first);
    }
    return read;
}

void TRecordStore::closeCursor()
{
    m_statement.reset();
    if (m_transaction) {
        // Moved out before the commit: if that throws, the store already has no cursor and a
        // second call does nothing.
        std::unique_ptr<fb::Transaction> tr = std::move(m_transaction);
        if (tr->isActive())
            tr->commit();
    }
}

TRecord *TRecordStore::append(const QVector<QVariant> &values)
{
    TRecord *r = newSlot();
    for (size_t c = 0; c < m_values.size(); ++c)
        m_values[c].append(int(c) < values.size() ? values[int(c)] : QVariant());
    return r;
}

TRecord *TRecordStore::adopt(quint64 id, TRecord::Status status, const QVector<QVariant> &values, bool stored)
{
    // A cached insert gets nulls in the columns and its values as an edit, so storedValues() shows
    // that the server has no such row yet.
    TRecord *r = stored ? append(values) : append({});
    r->status = status;
    if (!stored)
        setEdited(r, values);
    if (id != 0)
        m_adoptedIds[r->slot] = id;
    return r;
}

// The slot and its column values remain, as later slots must not shift; record() still returns the
// handle. A second call has no effect.
void TRecordStore::take(TRecord *record)
{
    if (!record || record->removed)
        return;
    record->removed = true;
    dropEdits(record);
    const QList<TDataSet *> users = m_users;
    for (TDataSet *ds : users)
        ds->NotifyStoreRecordRemoved(record);
}

void TRecordStore::addUser(TDataSet *dataSet)
{
    // Listed once, so that a data set is told of new and removed rows once.
    if (!m_users.contains(dataSet))
        m_users.append(dataSet);
}

void TRecordStore::removeUser(TDataSet *dataSet)
{
    m_users.removeAll(dataSet);
}
