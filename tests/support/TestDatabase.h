#pragma once

// A throwaway embedded reporting database for tests: created from the db/ scripts in a
// temporary folder that is removed with the object. The scripts are read from the checkout
// (KV_SOURCE_DIR/db, set by the test registration), so a changed script needs no rebuild;
// without KV_SOURCE_DIR the scripts compiled into kvmodel are used.
//
// Statement helpers run each statement in a transaction of their own and commit it. They
// throw EDBEngineError whose message holds the server's text followed by the statement, so a
// failing test shows what the server refused; KV_DB(...) turns such an exception into QFAIL.

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

struct TSchemaScript;

class TTestDatabase
{
public:
    enum Content { SchemaOnly, WithDemo };

    explicit TTestDatabase(Content content = SchemaOnly);
    // The same on a Firebird server: `server` is "host/port" (the test server's
    // KV_TEST_SERVER), the database is created as SYSDBA with `password` in a temporary
    // folder the server may write into.
    TTestDatabase(Content content, const QString &server, const QString &password);
    // A database of an earlier version, for upgrade tests: made only by the scripts `keep`
    // accepts (for example those numbered below a structure file under test).
    explicit TTestDatabase(const std::function<bool(const TSchemaScript &)> &keep);
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase &) = delete;
    TTestDatabase &operator=(const TTestDatabase &) = delete;

    // False when the database could not be created; ErrorText() tells why.
    bool IsValid() const { return m_attachment != nullptr; }
    const QString &ErrorText() const { return m_error; }

    QString Path() const { return m_path; }
    fb::ConnectParams Params() const;
    // The fixture's own attachment, open for the fixture's life.
    const std::shared_ptr<fb::Attachment> &Attachment() const { return m_attachment; }
    // A further attachment to the same database (another "user"); the caller owns it.
    std::shared_ptr<fb::Attachment> Connect() const;
    // An attachment as another user (on a server the password is checked).
    std::shared_ptr<fb::Attachment> ConnectAs(const QString &user, const QString &password) const;
    // Detaches and attaches again (the work table's rows of this connection vanish).
    void Reconnect();

    // Applies the scripts `apply` accepts to this database, in number order, as an upgrade
    // does (each recorded in R_SCRIPT). Throws what the script runner throws.
    void ApplyScripts(const std::function<bool(const TSchemaScript &)> &apply) const;

    void Exec(const QString &sql, const QVariantList &params = {}) const;
    // The first column of the first row; an invalid QVariant when there is no row.
    QVariant Scalar(const QString &sql, const QVariantList &params = {}) const;
    QList<QVariantList> Rows(const QString &sql, const QVariantList &params = {}) const;
    // Runs an INSERT ... RETURNING <key> (or any statement with one output value) and
    // returns that value as an integer.
    int InsertKey(const QString &sql, const QVariantList &params = {}) const;

    // The text of an exception the program's classes raise (server chain included).
    static QString Describe(const std::exception &e);

private:
    void Create(Content content);
    static QList<TSchemaScript> SourceScripts();

    QTemporaryDir m_dir;
    QString m_path;
    QString m_password = QStringLiteral("masterkey");
    QString m_error;
    std::shared_ptr<fb::Attachment> m_attachment;
};

// Runs `statement`; a database exception fails the test with the server's text.
#define KV_DB(statement)                                                                    \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
        } catch (const std::exception &kvDbError) {                                         \
            QFAIL(qPrintable(TTestDatabase::Describe(kvDbError)));                          \
        }                                                                                   \
    } while (false)

// Runs `statement` and expects an EDBEngineError whose text contains `fragment` (for example
// a constraint name).
#define KV_DB_REFUSED(statement, fragment)                                                  \
    do {                                                                                    \
        bool kvRefused = false;                                                             \
        try {                                                                               \
            statement;                                                                      \
        } catch (const EDBEngineError &kvDbError) {                                         \
            kvRefused = true;                                                               \
            if (!kvDbError.Message().contains(QString(fragment)))                           \
                QFAIL(qPrintable(QStringLiteral("refused, but without \"%1\": %2")          \
                                     .arg(QString(fragment), kvDbError.Message())));        \
        }                                                                                   \
        if (!kvRefused)                                                                     \
            QFAIL("the server accepted a statement it should refuse: " #statement);         \
    } while (false)
