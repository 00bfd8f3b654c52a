#pragma once

// A named database connection: the alias it was opened with, its parameters, the attachment,
// the explicit transaction (StartTransaction / Commit / Rollback) and the data sets on it.
//
// Statements that run while no explicit transaction is open run in short transactions of their
// own (read committed, record versions, a lock timeout), so a row another user holds gives an
// error after LockTimeout seconds instead of freezing the window. Reads outside an explicit
// transaction use read-only transactions that end as soon as the last row has been read.
// Parameters: "USER NAME", "PASSWORD", optionally "SQL ROLE NAME" and "SERVER NAME" (overrides
// the alias's database). Passwords are held in memory only.

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSet;

// What the layer reads about one table from the system tables.
struct TTableInfo
{
    QString Name;              // as stored in RDB$RELATIONS
    QStringList Columns;       // in declared order
    QSet<QString> Computed;    // COMPUTED BY columns (never written)
    QSet<QString> Blobs;       // blob columns (never used to locate a row)
    QStringList PrimaryKey;    // empty when the table has none
};

struct TProcParamInfo
{
    QString Name;
    bool Output = false;
    int Position = 0;
};

class TDatabase
{
public:
    explicit TDatabase(const QString &databaseName = QString());
    ~TDatabase(); // closes
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    const QString &AliasName() const { return m_aliasName; }
    void SetAliasName(const QString &alias);
    QString DriverName() const { return m_driverName; }

    QStringList &Params() { return m_params; }
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &params) { m_params = params; }
    QString ParamValue(const QString &name) const;
    void SetParamValue(const QString &name, const QString &value);

    // Seconds a statement waits for a row another transaction holds (default 5).
    int LockTimeout() const { return m_lockTimeout; }
    void SetLockTimeout(int seconds) { m_lockTimeout = seconds; }

    void Open();  // connects; runs AfterConnect; throws EDBEngineError / EDatabaseError
    // Closes every data set on the database, rolls back an open transaction and detaches. A
    // connection that is already lost is let go all the same: failures of the engine while
    // closing are not raised (only the BeforeDisconnect and AfterDisconnect handlers' own).
    void Close();
    bool Connected() const { return m_attachment && m_attachment->isConnected(); }
    // Connected, but the server no longer answers: the connection was lost and only closing
    // and opening again helps. Asks the server (a round trip).
    bool ConnectionLost() const { return Connected() && !m_attachment->ping(); }
    void SetConnected(bool connected) { connected ? Open() : Close(); }
    // The database the alias (or "SERVER NAME") names.
    QString ServerName() const;
    // What Open connects with: the database, user, password and role.
    fb::ConnectParams ConnectionParams() const { return connectParams(m_aliasName, m_params, nullptr); }

    bool InTransaction() const { return m_transaction && m_transaction->isActive(); }
    void StartTransaction(); // an engine error when one is already open
    // The same with other parameters: a snapshot (SnapshotOptions) for work that must see the
    // database at one instant.
    void StartTransaction(const fb::TransactionOptions &options);
    void Commit();
    void Rollback();

    // Writes the cached updates of the data sets in one transaction (the open one, or one of its
    // own that is committed); on failure nothing is written and every cache stays for another try.
    void ApplyUpdates(const QList<TDataSet *> &dataSets);

    // Runs one statement directly on the connection, in the open transaction or in one of its
    // own; values bind to its ? parameters. Returns the number of rows it changed.
    qint64 ExecSQLDirect(const QString &sql, const QVariantList &params = {});

    std::function<void(TDatabase *)> AfterConnect;
    std::function<void(TDatabase *)> BeforeDisconnect;
    std::function<void(TDatabase *)> AfterDisconnect;

    // Checks that alias, user and password open the database, on a second short-lived
    // connection that is closed at once; this connection is not touched. Throws the failure.
    static void TestCredentials(const QString &alias, const QString &user, const QString &password);

    // The layer's plumbing.
    const std::shared_ptr<fb::Attachment> &Attachment() const;
    fb::Transaction *Transaction() const { return InTransaction() ? m_transaction.get() : nullptr; }
    fb::TransactionOptions WriteOptions() const;
    // One consistent view of the database for the whole transaction (in read committed one
    // statement may see several commits of others); readOnly when it writes nothing but the
    // connection's own work tables (global temporary tables may be written read-only).
    fb::TransactionOptions SnapshotOptions(bool readOnly) const;
    // Runs fn in the open transaction (inside a savepoint, so a failure undoes only fn's work)
    // or in a transaction of its own that is committed, or rolled back when fn throws.
    void RunInTransaction(const std::function<void(fb::Transaction &)> &fn);
    std::unique_ptr<fb::Transaction> StartReadTransaction();
    const TTableInfo &TableInfo(const QString &tableName);
    QList<TProcParamInfo> ProcedureParams(const QString &procName, QString *storedName = nullptr);
    void RegisterDataSet(TDataSet *dataSet);
    void UnregisterDataSet(TDataSet *dataSet);
    const QList<TDataSet *> &DataSets() const { return m_dataSets; }

private:
    static fb::ConnectParams connectParams(const QString &alias, const QStringList &params, QString *driver);
    void checkConnected() const;

    QString m_databaseName;
    QString m_aliasName;
    QString m_driverName;
    QStringList m_params;
    int m_lockTimeout = 5;
    std::shared_ptr<fb::Attachment> m_attachment;
    std::unique_ptr<fb::Transaction> m_transaction;
    QList<TDataSet *> m_dataSets;
    QHash<QString, TTableInfo> m_tables;
    int m_savepoint = 0;
};

// Quotes an identifier for generated SQL ("ROW" stays a column name).
QString QuoteIdentifier(const QString &name);
