#pragma once

// A data set on a TDatabase: reads its records with a SELECT (fetched on demand) and, when it is
// updatable, writes posts, deletes and cached updates back to one table with generated SQL.
// Generated SQL quotes every identifier and binds every value; nothing a user typed becomes SQL.

#include "components/db/DataSet.h"

#include <map>
#include <memory>
#include "components/db/Database.h"

class TDBDataSet : public TDataSet
{
public:
    explicit TDBDataSet(const QString &name = QString());
    ~TDBDataSet() override;

    TDatabase *Database() const { return m_database; }
    void SetDatabase(TDatabase *database);
    // Called by a database that is being destroyed.
    void DatabaseDestroyed();

protected:
    void CheckDatabase() const;
    // Executes the select and returns a store with its first rows still to come.
    std::shared_ptr<TRecordStore> ExecuteSelect(const QString &sql, const QVariantList &params);
    // Reads the store's select again into the same store; every data set on it keeps its place.
    void RefillStore(const std::shared_ptr<TRecordStore> &store);
    void InternalRefill() override;

    // The table posts and deletes go to (resolved through the system tables); empty: read-only.
    void SetUpdateTable(const QString &table);
    const QString &UpdateTable() const { return m_updateTable; }
    bool InternalCanModify() const override { return !m_updateTable.isEmpty(); }
    QStringList KeyFieldNames() const override;
    void InternalPost(TRecord *record, bool inserting, QVector<QVariant> &values) override;
    void InternalDelete(TRecord *record) override;
    void InternalApplyUpdates(const std::vector<TRecord *> &changes) override;

private:
    // Statements of one apply by their text: the rows of a cached apply mostly share one text
    // (the same columns changed), so each is prepared once and executed for every row.
    using TPrepared = std::map<QString, std::unique_ptr<fb::Statement>>;
    static fb::Statement &prepared(fb::Transaction &tr, const QString &sql, TPrepared *cache,
                                   std::unique_ptr<fb::Statement> &own);
    // Store columns that belong to the update table: store index and column name.
    QList<QPair<int, QString>> writableColumns() const;
    void insertRecord(fb::Transaction &tr, const QVector<QVariant> &values, QVector<QVariant> &out,
                      TPrepared *cache = nullptr);
    void updateRecord(fb::Transaction &tr, const QVector<QVariant> &oldValues, const QVector<QVariant> &newValues,
                      TPrepared *cache = nullptr);
    void deleteRecord(fb::Transaction &tr, const QVector<QVariant> &oldValues, TPrepared *cache = nullptr);
    QString whereClause(const QVector<QVariant> &oldValues, const QSet<int> &changed, QVariantList &params) const;

    TDatabase *m_database = nullptr;
    QString m_updateTable;
};
