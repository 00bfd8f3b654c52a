#pragma once

// The records one open result set holds, shared by the data sets that show it (a table and its
// clones). Rows are kept compactly as one QVector<QVariant> per record, in fetch order; records
// may still be arriving from an open cursor (fetch on demand), in which case the store holds the
// read-only transaction and the statement until the last row has come.

#include "components/db/FbClient.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class TDataSet;

struct TRecord
{
    enum Status : quint8 { Unmodified, Modified, Inserted, Deleted };
    QVector<QVariant> values;   // one per store column
    QVector<QVariant> original; // cached updates: the values last read from the server
    quint64 id = 0;             // bookmark
    Status status = Unmodified;
};

class TRecordStore
{
public:
    struct Column
    {
        QString name;
        fb::ColumnInfo info;
    };

    TRecordStore() = default;
    ~TRecordStore();
    TRecordStore(const TRecordStore &) = delete;
    TRecordStore &operator=(const TRecordStore &) = delete;

    QVector<Column> columns;
    int columnIndex(const QString &name) const; // case-insensitive; -1 when absent

    std::vector<std::unique_ptr<TRecord>> rows;

    // Takes over an executed statement and its transaction; rows are read by fetch().
    void attachCursor(std::unique_ptr<fb::Transaction> transaction,
                      std::unique_ptr<fb::Statement> statement);
    // Takes the other store's open cursor (refilling a shared store in place).
    void takeCursorFrom(TRecordStore &other);
    bool complete() const { return !m_statement; }
    // Reads up to count rows (count < 0: all) and tells every user; returns the number read.
    int fetch(int count);
    void closeCursor(); // stops fetching; commits the read-only transaction

    TRecord *append(QVector<QVariant> values);
    void adopt(std::unique_ptr<TRecord> record); // a record created by an insert
    // Removes the record from rows (and from every user's view).
    std::unique_ptr<TRecord> take(TRecord *record);
    // Record ids are unique across every store, so a bookmark never matches a stranger.
    static quint64 nextId();

    void addUser(TDataSet *dataSet);
    void removeUser(TDataSet *dataSet);
    const QList<TDataSet *> &users() const { return m_users; }

    // What refilled this store, so any user may read it again.
    QString sql;
    QVariantList params;

private:
    std::unique_ptr<fb::Transaction> m_transaction;
    std::unique_ptr<fb::Statement> m_statement;
    QList<TDataSet *> m_users;
};
