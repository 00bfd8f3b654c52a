#pragma once

// A table of the database as a data set: TableName, its order (IndexFieldNames "A;B;C"), an
// optional master (MasterSource + MasterFields: the detail shows the records whose first index
// fields equal the master's current MasterFields, and follows the master as it moves), ReadOnly
// and the update mode. New records get their server-assigned values back (INSERT ... RETURNING).

#include "components/db/DBDataSet.h"

class TDataSource;
class TrCloneTable;
class TTableMasterLink;

class TTable : public TDBDataSet
{
public:
    explicit TTable(const QString &name = QString());
    ~TTable() override;

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name);
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    // Changing the order of an open table reads it again in that order; the current record stays.
    void SetIndexFieldNames(const QString &names);
    // The master's data source; it becomes none when that source is destroyed.
    TDataSource *MasterSource() const;
    void SetMasterSource(TDataSource *source);
    const QString &MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString &fields);

    // The layer's plumbing: clones register here so they lose their source when it goes.
    void AddClone(TrCloneTable *clone);
    void RemoveClone(TrCloneTable *clone);
    void MasterChanged();

protected:
    void InternalOpen() override;
    bool InternalCanModify() const override;
    QStringList KeyFieldNames() const override;
    void DoInitRecord() override;
    QString SelectSql(QVariantList &params) const;
    // The order of an open table changed: read it again (clones sort on the client instead).
    virtual void OrderChanged();
    QStringList ResolvedIndexFields() const;

private:
    QVariantList masterValues() const;

    QString m_tableName;
    QString m_indexFieldNames;
    QString m_masterFields;
    std::unique_ptr<TTableMasterLink> m_masterLink;
    QVariantList m_openedMasterValues;
    QList<TrCloneTable *> m_clones;
};
