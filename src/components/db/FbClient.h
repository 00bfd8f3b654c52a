#pragma once

// A thin client over Firebird's object API (libfbclient): attachments, transactions with
// explicit parameters, prepared statements with typed parameters and typed results.
//
// Everything here runs on the thread that created the attachment (the GUI thread). Server
// failures are thrown as EDBEngineError carrying the whole status vector as its error chain;
// misuse of the client (fetch on a closed cursor, a parameter index out of range) is thrown as
// EDatabaseError. The connection character set is always UTF8, so strings cross as QString.

#include "components/db/DBErrors.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}

namespace fb {

// Points the embedded engine at a per-user lock folder when FIREBIRD_LOCK is not set, so the
// program does not depend on the server package's group-only /tmp/firebird. Called by every
// attachment; harmless to call again. Throws EDatabaseError when the folder cannot be used.
void ensureEmbeddedEnvironment();
// The per-user lock folder under base (XDG_RUNTIME_DIR, else the temporary folder): created
// with mode 0700, tightened to it when it is the user's own, refused (EDatabaseError) when
// another user owns it or it is no folder.
QString embeddedLockFolder(const QString &base);

struct ConnectParams
{
    QString database; // a file path (embedded engine) or host:path / host/port:path (server)
    QString user;     // empty: SYSDBA
    QString password;
    QString role;
    int pageSize = 8192; // used when creating a database
};

class Attachment
{
public:
    // Attaches to an existing database. Throws EDBEngineError.
    static std::shared_ptr<Attachment> connect(const ConnectParams &params);
    // Creates a new database file. createOptions is appended to CREATE DATABASE, for example
    // "DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL". Throws EDBEngineError.
    static std::shared_ptr<Attachment> create(const ConnectParams &params,
                                              const QString &createOptions);

    ~Attachment(); // detaches, ignoring errors
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    void detach();
    void dropDatabase(); // removes the database file and detaches
    // Asks the server whether the connection still holds; false when it is lost (the server
    // stopped or the network went away). Never throws.
    bool ping() noexcept;
    bool isConnected() const { return m_handle != nullptr; }
    const ConnectParams &params() const { return m_params; }

    // Runs one statement without parameters (DDL, grants) in a transaction of its own.
    void executeImmediate(const QString &sql);

    // The engine's attachment, for code that must share this connection (the plug-in).
    Firebird::IAttachment *handle() const { return m_handle; }

    // Server version text as the engine reports it, for example "3.0.11".
    QString serverVersion() const;

    // Asks the engine to stop the statement that runs on this attachment, from another thread
    // than the one running it; that statement then fails with the engine's cancel error
    // (isCancelError). Does nothing when no statement runs or the connection is gone.
    void cancelOperation();
    // Takes back a cancel request that found no statement running, which the engine would
    // otherwise hold against the next call on this attachment (a rollback, for example).
    void clearCancel();

private:
    explicit Attachment(Firebird::IAttachment *handle, ConnectParams params);
    Firebird::IAttachment *m_handle = nullptr;
    ConnectParams m_params;
};

enum class Isolation {
    ReadCommitted, // read committed, record versions: sees what others committed
    Snapshot,      // one consistent view for the whole transaction
};

struct TransactionOptions
{
    Isolation isolation = Isolation::ReadCommitted;
    bool readOnly = false;
    // Seconds to wait for a row another transaction holds: 0 fails at once, -1 waits forever.
    int lockTimeout = 5;
};

class Transaction
{
public:
    // Starts the transaction at once.
    explicit Transaction(std::shared_ptr<Attachment> attachment, const TransactionOptions &options = {});
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void commitRetaining();
    void rollback();
    bool isActive() const { return m_handle != nullptr; }

    Attachment &attachment() const { return *m_attachment; }
    const std::shared_ptr<Attachment> &attachmentPtr() const { return m_attachment; }
    Firebird::ITransaction *handle() const { return m_handle; }

private:
    std::shared_ptr<Attachment> m_attachment;
    Firebird::ITransaction *m_handle = nullptr;
};

enum class FieldType {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Numeric, // scaled integer, read as double
    Float,
    Double,
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    TextBlob,
    Blob,
    Boolean,
};

struct ColumnInfo
{
    QString name;     // field name in its relation (or expression name)
    QString alias;    // column name as the statement gives it
    QString relation; // table name, empty for expressions
    FieldType type = FieldType::Unknown;
    int length = 0; // characters for strings, bytes otherwise
    int scale = 0;  // negative for scaled numerics
    bool nullable = true;
};

class Statement
{
public:
    enum class Kind { Select, SelectForUpdate, Insert, Update, Delete, ExecProcedure, DDL, Other };

    // Prepares sql (positional ? parameters) in the given transaction. The statement must not
    // outlive its transaction's use: execute and fetch only while it is active.
    Statement(Transaction &transaction, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Kind kind() const { return m_kind; }
    const QString &sql() const { return m_sql; }

    const QVector<ColumnInfo> &params() const { return m_params; }
    int paramCount() const { return int(m_params.size()); }
    // A null (invalid) QVariant binds NULL. Strings, integers, doubles, dates, date-times,
    // booleans and byte arrays are converted to the parameter's type by the server.
    void setParam(int index, const QVariant &value);
    void clearParams();

    const QVector<ColumnInfo> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    // Index of a result column by alias, then by field name, ignoring case; -1 when absent.
    int columnIndex(const QString &name) const;

    // Select: opens the cursor (fetch reads the rows). Otherwise runs the statement; for
    // EXECUTE PROCEDURE and INSERT ... RETURNING the output row is then readable through value().
    void execute();
    // Moves to the next row of the open cursor; false (and the cursor closed) at the end.
    bool fetch();
    void close(); // closes an open cursor
    bool isOpen() const { return m_cursor != nullptr; }

    bool isNull(int column) const;
    QVariant value(int column) const;
    QVector<QVariant> row() const;

    qint64 rowsAffected() const;

private:
    void buildOutput();
    void bindInput();
    QVariant decode(int column) const;

    Transaction &m_transaction;
    QString m_sql;
    Kind m_kind = Kind::Other;
    Firebird::IStatement *m_statement = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    QVector<ColumnInfo> m_params;
    QVector<ColumnInfo> m_columns;
    QVector<QVariant> m_values;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    QVector<unsigned> m_outOffset;
    QVector<unsigned> m_outNullOffset;
    QVector<unsigned> m_outType;
    QVector<unsigned> m_outLength;
    QVector<int> m_outScale;
    bool m_hasRow = false;
};

// True for the failure of a statement that cancelOperation stopped.
bool isCancelError(const EDBEngineError &error);

// Turns a Firebird status vector into the error chain of an EDBEngineError.
QList<TDBError> errorChain(const intptr_t *statusVector);

} // namespace fb
