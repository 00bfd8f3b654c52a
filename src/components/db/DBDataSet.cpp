/*
 * Connects a data set to one database: a SELECT fills a record store, and changed records go back
 * to a single update table as generated INSERT, UPDATE and DELETE statements. ExecuteSelect either
 * reads all rows at once or leaves a cursor attached to the store, depending on whether an
 * explicit transaction is open. The writing methods start from writableColumns, which maps store
 * columns to table columns; updates and deletes find the old row through whereClause. A single
 * post or delete gets its own RunInTransaction call, while cached updates share one call and one
 * statement cache.
 */
#include "components/db/DBDataSet.h"

TDBDataSet::TDBDataSet(const QString &name)
    : TDataSet(name)
{
}

TDBDataSet::~TDBDataSet()
{
    if (m_database)
        m_database->UnregisterDataSet(this);
}

void TDBDataSet::SetDatabase(TDatabase *database)
{
    // Setting the same database again is allowed on an open data set; a different one makes
    // CheckInactive raise, since the store may still hold a cursor on the old connection.
    if (m_database == database)
        return;
    CheckInactive();
    if (m_database)
        m_database->UnregisterDataSet(this);
    m_database = database;
    if (m_database)
        m_database->RegisterDataSet(this);
}

void TDBDataSet::DatabaseDestroyed()
{
    // Close runs program handlers, which may throw. The error is swallowed so that the pointer is
    // still cleared and the database can finish its destruction.
    try {
        Close();
    } catch (...) {
    }
    m_database = nullptr;
}

void TDBDataSet::CheckDatabase() const
{
    if (!m_database)
        DatabaseError(QStringLiteral("У набора данных '%1' не задана база данных.").arg(Name()));
    if (!m_database->Connected())
        DatabaseError(QStringLiteral("База данных '%1' не подключена.").arg(m_database->DatabaseName()));
}

std::shared_ptr<TRecordStore> TDBDataSet::ExecuteSelect(const QString &sql, const QVariantList &params)
{
    CheckDatabase();
    auto store = std::make_shared<TRecordStore>();
    store->sql = sql;
    store->params = params;
    if (fb::Transaction *open = m_database->Transaction()) {
        // Inside an explicit transaction the rows are read at once: the cursor must not outlive
        // a commit that the program may issue at any moment.
        fb::Statement st(*open, sql);
        for (int i = 0; i < params.size(); ++i)
            st.setParam(i, params[i]);
        st.execute();
        // The alias becomes the field name, while the ColumnInfo keeps the table's own column
        // name, which writableColumns needs later to build SQL.
        for (const fb::ColumnInfo &c : st.columns())
            store->columns.append({c.alias.isEmpty() ? c.name : c.alias, c});
        const int n = int(store->columns.size());
        QVector<QVariant> values(n);
        while (st.fetch()) {
            for (int i = 0; i < n; ++i)
                values[i] = st.value(i);
            store->append(values);
        }
        return store;
    }
    // The store receives the transaction and the statement together, because fetching further rows
    // needs both to stay alive after this method returns.
    auto tr = m_database->StartReadTransaction();
    auto st = std::make_unique<fb::Statement>(*tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st->setParam(i, params[i]);
    st->execute();
    for (const fb::ColumnInfo &c : st->columns())
        store->columns.append({c.alias.isEmpty() ? c.name : c.alias, c});
    store->attachCursor(std::move(tr), std::move(st));
    return store;
}

void TDBDataSet::RefillStore(const std::shared_ptr<TRecordStore> &store)
{
    auto fresh = ExecuteSelect(store->sql, store->params); // a failure here changes nothing
    const QList<TDataSet *> users = store->users();
    for (TDataSet *u : users) {
        // Edits of other data sets are cancelled because their records are about to be replaced.
        // This data set is left out: Refresh has already ended its edit through CheckBrowseMode.
        if (u != this && (u->State() == dsEdit || u->State() == dsInsert))
            u->Cancel();
        u->RememberPosition();
    }
    // By now RememberPosition has emptied every user's view, so no view points at the old records.
    // The store object itself stays the same, which keeps clones attached to it.
    store->closeCursor();
    store->takeRecordsFrom(*fresh);
    for (TDataSet *u : users)
        u->RestorePosition();
}

void TDBDataSet::InternalRefill()
{
    if (m_store)
        RefillStore(m_store);
}

void TDBDataSet::SetUpdateTable(const QString &table)
{
    m_updateTable = table;
}

// The key is given whole or not at all. With key (A, B) and only A selected the result is empty,
// because A alone could match several rows when a position is searched again.
QStringList TDBDataSet::KeyFieldNames() const
{
    if (m_updateTable.isEmpty() || !m_database || !m_database->Connected())
        return {};
    const TTableInfo &ti = m_database->TableInfo(m_updateTable);
    QStringList keys;
    for (const QString &k : ti.PrimaryKey) {
        if (!m_store || m_store->columnIndex(k) < 0)
            return {};
        keys << k;
    }
    return keys;
}

// The name in each pair is the table's, not the store's: for SELECT NAME AS TITLE the store column
// is TITLE, but the pair carries NAME.
QList<QPair<int, QString>> TDBDataSet::writableColumns() const
{
    QList<QPair<int, QString>> list;
    const TTableInfo &ti = m_database->TableInfo(m_updateTable);
    for (int i = 0; i < m_store->columns.size(); ++i) {
        const fb::ColumnInfo &c = m_store->columns[i].info;
        // Columns of joined tables are skipped. A column without a relation goes on to the name
        // test below.
        if (!c.relation.isEmpty() && c.relation != ti.Name)
            continue;
        const QString origin = c.name.isEmpty() ? m_store->columns[i].name : c.name;
        if (!ti.Columns.contains(origin) || ti.Computed.contains(origin))
            continue;
        list.append({i, origin});
    }
    return list;
}

QString TDBDataSet::whereClause(const QVector<QVariant> &oldValues, const QSet<int> &changed,
                                QVariantList &params) const
{
    const TTableInfo &ti = m_database->TableInfo(m_updateTable);
    const QList<QPair<int, QString>> cols = writableColumns();
    QStringList terms;
    auto addTerm = [&](int index, const QString &name) {
        const QVariant &v = oldValues[index];
        // In SQL a comparison with NULL by = is never true, so a null old value needs IS NULL and
        // adds no parameter.
        if (v.isNull()) {
            terms << QuoteIdentifier(name) + QStringLiteral(" IS NULL");
        } else {
            terms << QuoteIdentifier(name) + QStringLiteral(" = ?");
            params << v;
        }
    };
    // The key counts only when every one of its columns is among the writable ones; otherwise the
    // row is identified by all its non-blob columns.
    bool hasKey = !ti.PrimaryKey.isEmpty();
    for (const QString &k : ti.PrimaryKey) {
        bool found = false;
        for (const auto &c : cols)
            found = found || c.second == k;
        hasKey = hasKey && found;
    }
    for (const auto &c : cols) {
        const bool isKey = hasKey && ti.PrimaryKey.contains(c.second);
        const bool blob = ti.Blobs.contains(c.second);
        bool use = false;
        // With key ID and a changed NAME, upWhereChanged gives ID = ? AND NAME = ?, so the row is
        // not found if someone else changed NAME meanwhile. The mode that matches neither test
        // uses the key alone.
        if (!hasKey || UpdateMode() == upWhereAll)
            use = !blob;
        else if (isKey)
            use = true;
        else if (UpdateMode() == upWhereChanged)
            use = !blob && changed.contains(c.first);
        if (use)
            addTerm(c.first, c.second);
    }
    if (terms.isEmpty())
        DatabaseError(QStringLiteral("Запись таблицы '%1' нельзя найти для изменения: нет ключевых полей.").arg(m_updateTable));
    return terms.join(QStringLiteral(" AND "));
}

// Without a cache, own keeps the statement and must outlive the returned reference. The cache is
// searched by text alone, not by transaction, so one cache must serve one transaction.
fb::Statement &TDBDataSet::prepared(fb::Transaction &tr, const QString &sql, TPrepared *cache,
                                    std::unique_ptr<fb::Statement> &own)
{
    if (!cache) {
        own = std::make_unique<fb::Statement>(tr, sql);
        return *own;
    }
    std::unique_ptr<fb::Statement> &slot = (*cache)[sql];
    if (!slot)
        slot = std::make_unique<fb::Statement>(tr, sql);
    return *slot;
}

void TDBDataSet::insertRecord(fb::Transaction &tr, const QVector<QVariant> &values, QVector<QVariant> &out,
                              TPrepared *cache)
{
    const TTableInfo &ti = m_database->TableInfo(m_updateTable);
    const QList<QPair<int, QString>> cols = writableColumns();
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (const auto &c : cols) {
        // Unassigned columns are left out, so the server's defaults and triggers apply.
        if (values[c.first].isNull())
            continue;
        names << QuoteIdentifier(c.second);
        marks << QStringLiteral("?");
        params << values[c.first];
    }
    QStringList returning;
    for (const auto &c : cols)
        returning << QuoteIdentifier(c.second);
    QString sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(ti.Name);
    // A record with no values has no column list to write, so the server is asked to fill the
    // whole row itself.
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
    std::unique_ptr<fb::Statement> own;
    fb::Statement &st = prepared(tr, sql, cache, own);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    // RETURNING lists the columns in the order of cols, so result i belongs to store column
    // cols[i].first. An ID filled in by a trigger arrives this way; columns that are not writable
    // keep the caller's values.
    out = values;
    for (int i = 0; i < cols.size(); ++i)
        out[cols[i].first] = st.value(i);
}

void TDBDataSet::updateRecord(fb::Transaction &tr, const QVector<QVariant> &oldValues,
                              const QVector<QVariant> &newValues, TPrepared *cache)
{
    const TTableInfo &ti = m_database->TableInfo(m_updateTable);
    const QList<QPair<int, QString>> cols = writableColumns();
    QStringList sets;
    QVariantList params;
    QSet<int> changed;
    for (const auto &c : cols) {
        if (SameFieldValue(oldValues[c.first], newValues[c.first]))
            continue;
        changed.insert(c.first);
        sets << QuoteIdentifier(c.second) + QStringLiteral(" = ?");
        params << newValues[c.first];
    }
    // UPDATE needs at least one assignment; when no value differs, nothing is sent.
    if (sets.isEmpty())
        return;
    // The SET values are already in params and whereClause appends its own behind them, which
    // matches the order of the question marks in the statement.
    const QString where = whereClause(oldValues, changed, params);
    std::unique_ptr<fb::Statement> own;
    fb::Statement &st = prepared(tr, QStringLiteral("UPDATE ") + QuoteIdentifier(ti.Name) + QStringLiteral(" SET ")
                                         + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where,
                                 cache, own);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    const qint64 n = st.rowsAffected();
    if (n == 0)
        DatabaseError(QStringLiteral("Не удалось изменить запись таблицы '%1': она изменена или удалена другим пользователем.").arg(m_updateTable));
    // The count is known only after execution, so undoing the change depends on the exception
    // leaving the RunInTransaction callback.
    if (n > 1)
        DatabaseError(QStringLiteral("Изменение записи таблицы '%1' затронуло бы %2 записей; оно отменено.").arg(m_updateTable).arg(n));
}

void TDBDataSet::deleteRecord(fb::Transaction &tr, const QVector<QVariant> &oldValues, TPrepared *cache)
{
    const TTableInfo &ti = m_database->TableInfo(m_updateTable);
    QVariantList params;
    // The set of changed columns is empty here, so with a usable key upWhereChanged searches by
    // the key alone.
    const QString where = whereClause(oldValues, {}, params);
    std::unique_ptr<fb::Statement> own;
    fb::Statement &st = prepared(tr, QStringLiteral("DELETE FROM ") + QuoteIdentifier(ti.Name) + QStringLiteral(" WHERE ") + where,
                                 cache, own);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params[i]);
    st.execute();
    const qint64 n = st.rowsAffected();
    if (n == 0)
        DatabaseError(QStringLiteral("Не удалось удалить запись таблицы '%1': она изменена или удалена другим пользователем.").arg(m_updateTable));
    if (n > 1)
        DatabaseError(QStringLiteral("Удаление записи таблицы '%1' затронуло бы %2 записей; оно отменено.").arg(m_updateTable).arg(n));
}

void TDBDataSet::InternalPost(TRecord *record, bool inserting, QVector<QVariant> &values)
{
    CheckDatabase();
    // The server's values are collected in a copy and handed over after the transaction call
    // returns, so a failed insert leaves the caller's values as they were.
    QVector<QVariant> result = values;
    m_database->RunInTransaction([&](fb::Transaction &tr) {
        if (inserting)
            insertRecord(tr, values, result);
        else
            updateRecord(tr, m_store->storedValues(record), values);
    });
    values = result;
}

void TDBDataSet::InternalDelete(TRecord *record)
{
    CheckDatabase();
    m_database->RunInTransaction([&](fb::Transaction &tr) { deleteRecord(tr, m_store->storedValues(record)); });
}

void TDBDataSet::InternalApplyUpdates(const std::vector<TRecord *> &changes)
{
    CheckDatabase();
    std::vector<std::pair<TRecord *, QVector<QVariant>>> inserted;
    m_database->RunInTransaction([&](fb::Transaction &tr) {
        // Prepared statements live only as long as this transaction.
        TPrepared cache;
        for (TRecord *r : changes) {
            switch (r->status) {
            case TRecord::Deleted:
                // A record edited before its deletion is searched by its stored values, because
                // the server has not seen the edits.
                deleteRecord(tr, m_store->storedValues(r), &cache);
                break;
            case TRecord::Modified:
                updateRecord(tr, m_store->storedValues(r), m_store->values(r), &cache);
                break;
            case TRecord::Inserted: {
                QVector<QVariant> out;
                insertRecord(tr, m_store->values(r), out, &cache);
                inserted.emplace_back(r, out);
                break;
            }
            case TRecord::Unmodified:
                break;
            }
        }
    });
    // Only now, with everything written, do the records take the server's values.
    for (auto &p : inserted)
        m_store->setEdited(p.first, p.second);
}
