#pragma once

// The records one open result set holds, shared by the data sets that show it (a table and its
// clones). Values are kept by column in packed form (integers, numbers and dates in arrays,
// strings as UTF-8 in one buffer per block of rows), and a QVariant is made only when a value is
// read, so a loaded register costs little more than its fetched bytes. Records may still be
// arriving from an open cursor (fetch on demand), in which case the store holds the read-only
// transaction and the statement until the last row has come.
//
// A record is a small handle (TRecord) with a fixed address for the store's lifetime: data sets
// keep pointers to them in their views. Values that differ from the stored ones (cached edits and
// inserts not yet applied) are held beside the columns for those records only.

#include "components/db/FbClient.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TDataSet;

struct TRecord
{
    enum Status : quint8 { Unmodified, Modified, Inserted, Deleted };
    static constexpr quint32 NoSlot = 0xFFFFFFFFu;
    quint32 slot = NoSlot;  // row of the store's columns; NoSlot: not in a store (an insert being edited)
    Status status = Unmodified;
    bool removed = false;   // taken out of the store; the handle stays valid but belongs to no view
};

// One column's values, packed by kind; the kind follows the values given (the first non-null
// value chooses it, a value of another type turns the column into plain QVariants), so every
// value reads back exactly as it was given.
class TColumnValues
{
public:
    TColumnValues() = default;
    TColumnValues(TColumnValues &&) noexcept = default;
    TColumnValues &operator=(TColumnValues &&) noexcept = default;

    QVariant get(quint32 slot) const;
    void append(const QVariant &v); // at slot == size()
    void set(quint32 slot, const QVariant &v);
    quint32 size() const { return m_size; }
    // Bytes held, for the benchmarks' accounting.
    size_t bytes() const;

    static constexpr int kBlockBits = 12;
    static constexpr quint32 kBlock = 1u << kBlockBits;

private:
    enum class Kind : quint8 { Empty, Int32, Int64, Double, Date, Text, Variant };
    struct Block
    {
        std::unique_ptr<quint8[]> nulls;    // bit set: no value (an invalid QVariant)
        std::unique_ptr<qint64[]> wide;     // Int64, Double (bit copy)
        std::unique_ptr<qint32[]> narrow;   // Int32, Date (Julian day), Text (end offsets)
        std::string text;                   // Text: the values' UTF-8 bytes one after another
        std::unique_ptr<QVariant[]> variants;
    };
    static Kind kindOf(const QVariant &v);
    bool fits(const QVariant &v) const;
    void toVariants();
    void store(Block &b, quint32 i, const QVariant &v, bool appending);

    Kind m_kind = Kind::Empty;
    quint32 m_size = 0;
    std::vector<Block> m_blocks;
    // Values written after they were appended that the packed arrays do not take (texts: the
    // buffer is append-only; values of another type).
    std::unordered_map<quint32, QVariant> m_rewritten;
};

class TRecordStore
{
public:
    struct Column
    {
        QString name;
        fb::ColumnInfo info;
    };

    TRecordStore();
    ~TRecordStore();
    TRecordStore(const TRecordStore &) = delete;
    TRecordStore &operator=(const TRecordStore &) = delete;

    QVector<Column> columns;
    int columnIndex(const QString &name) const; // case-insensitive; -1 when absent

    // Records in store order, removed ones included (skip those with `removed` set).
    int slotCount() const { return int(m_count); }
    TRecord *record(int slot) const;

    // Values of a record: the current ones (edits first), the stored ones (as last read from or
    // written to the server), one column or all.
    QVariant value(const TRecord *record, int column) const;
    QVector<QVariant> values(const TRecord *record) const;
    QVector<QVariant> storedValues(const TRecord *record) const;
    // The record now holds these values on the server too; edits are dropped.
    void setStored(TRecord *record, const QVector<QVariant> &values);
    // The record's current values differ from the stored ones (a cached edit or insert).
    void setEdited(TRecord *record, QVector<QVariant> values);
    void dropEdits(TRecord *record);
    bool hasEdits() const { return !m_edits.empty(); }

    // A bookmark id, unique across every store.
    quint64 idOf(const TRecord *record) const;

    // Takes over an executed statement and its transaction; rows are read by fetch().
    void attachCursor(std::unique_ptr<fb::Transaction> transaction,
                      std::unique_ptr<fb::Statement> statement);
    // Refilling a shared store in place: takes the other store's records, columns and cursor.
    void takeRecordsFrom(TRecordStore &other);
    bool complete() const { return !m_statement; }
    // Reads up to count rows (count < 0: all) and tells every user; returns the number read.
    int fetch(int count);
    void closeCursor(); // stops fetching; commits the read-only transaction

    // A stored record at the end.
    TRecord *append(const QVector<QVariant> &values);
    // Places an inserted record at the end: stored values when `stored`, else a cached insert.
    // The record keeps the bookmark id `id` it had while it was edited.
    TRecord *adopt(quint64 id, TRecord::Status status, const QVector<QVariant> &values, bool stored);
    // Takes the record out of the store (and out of every user's view).
    void take(TRecord *record);
    // Ids for records not in a store yet.
    static quint64 nextId();

    void addUser(TDataSet *dataSet);
    void removeUser(TDataSet *dataSet);
    const QList<TDataSet *> &users() const { return m_users; }

    // What refilled this store, so any user may read it again.
    QString sql;
    QVariantList params;

private:
    TRecord *newSlot();
    void ensureColumns();

    static constexpr int kPoolBits = 12;
    std::vector<std::unique_ptr<TRecord[]>> m_pool;
    quint32 m_count = 0;
    std::vector<TColumnValues> m_values; // one per column
    quint64 m_idBase = 0;
    std::unordered_map<quint32, QVector<QVariant>> m_edits;
    std::unordered_map<quint32, quint64> m_adoptedIds;
    std::unique_ptr<fb::Transaction> m_transaction;
    std::unique_ptr<fb::Statement> m_statement;
    QList<TDataSet *> m_users;
};
