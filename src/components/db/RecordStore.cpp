/*
 * Holds the rows of one result set and pulls more from an open cursor on demand. attachCursor or
 * takeCursorFrom supplies the statement and its transaction, and fetch turns server rows into
 * records with fresh ids and then tells the registered data sets. A null m_statement marks the
 * store as complete, whether the rows ran out, closeCursor was called or a read failed.
 */
#include "components/db/RecordStore.h"

#include "components/db/DataSet.h"

TRecordStore::~TRecordStore()
{
    try {
        closeCursor();
    } catch (...) {
        // A read-only transaction that cannot commit is rolled back by its destructor.
    }
}

int TRecordStore::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TRecordStore::attachCursor(std::unique_ptr<fb::Transaction> transaction,
                                std::unique_ptr<fb::Statement> statement)
{
    m_transaction = std::move(transaction);
    m_statement = std::move(statement);
}

quint64 TRecordStore::nextId()
{
    // Counting starts at 1, so 0, the default id of a TRecord, is never given out.
    static quint64 last = 0;
    return ++last;
}

void TRecordStore::takeCursorFrom(TRecordStore &other)
{
    m_transaction = std::move(other.m_transaction);
    m_statement = std::move(other.m_statement);
}

int TRecordStore::fetch(int count)
{
    if (!m_statement)
        return 0;
    const int first = int(rows.size());
    const int n = int(columns.size());
    int read = 0;
    try {
        while (count < 0 || read < count) {
            if (!m_statement->fetch()) {
                closeCursor();
                break;
            }
            auto record = std::make_unique<TRecord>();
            record->values.resize(n);
            for (int i = 0; i < n; ++i)
                record->values[i] = m_statement->value(i);
            record->id = nextId();
            rows.push_back(std::move(record));
            ++read;
        }
    } catch (...) {
        // The statement goes before the transaction it runs in, and nothing is committed on this
        // path.
        m_statement.reset();
        m_transaction.reset();
        throw;
    }
    if (read > 0) {
        // A copy, since a callback may change the user list. With 100 rows held and 50 read, users
        // are told 100, the index of the first new row.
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
        // Moved to a local first, so a commit that throws leaves the member already null.
        std::unique_ptr<fb::Transaction> tr = std::move(m_transaction);
        if (tr->isActive())
            tr->commit();
    }
}

TRecord *TRecordStore::append(QVector<QVariant> values)
{
    auto record = std::make_unique<TRecord>();
    record->values = std::move(values);
    record->id = nextId();
    rows.push_back(std::move(record));
    return rows.back().get();
}

void TRecordStore::adopt(std::unique_ptr<TRecord> record)
{
    rows.push_back(std::move(record));
}

std::unique_ptr<TRecord> TRecordStore::take(TRecord *record)
{
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (it->get() == record) {
            // Ownership leaves the vector before the erase, so the record is still alive while
            // users drop it from their views.
            std::unique_ptr<TRecord> owned = std::move(*it);
            rows.erase(it);
            const QList<TDataSet *> users = m_users;
            for (TDataSet *ds : users)
                ds->NotifyStoreRecordRemoved(record);
            return owned;
        }
    }
    return nullptr;
}

void TRecordStore::addUser(TDataSet *dataSet)
{
    if (!m_users.contains(dataSet))
        m_users.append(dataSet);
}

void TRecordStore::removeUser(TDataSet *dataSet)
{
    m_users.removeAll(dataSet);
}
