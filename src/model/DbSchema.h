#pragma once

// Creation of reporting databases from the numbered script files of db/ ("NNN_name.sql"):
// every file in number order, each in its own transaction (a file may commit in between,
// see TSqlScriptRunner), each recorded in R_SCRIPT. Files numbered from DemoFirstNumber on
// hold the demo data and are applied only when it is asked for. The files are compiled into
// the library as Qt resources under ":/db"; a checkout's db/ folder can be used instead.

#include "model/SqlScript.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace fb {
class Attachment;
class Transaction;
struct ConnectParams;
}

struct TSchemaScript
{
    int Number = 0;   // NNN of the file name
    QString FileName; // "001_schema.sql"
    QString Text;     // the script, decoded from UTF-8
};

struct TDbVersion
{
    QString DbCode;  // R_VERSION.DBCODE, "vesk"
    QString Version; // R_VERSION.VERSION, dotted
    int Counter = 0; // R_VERSION.COUNTER
    QList<QPair<int, QString>> Scripts; // R_SCRIPT rows: number and file name, in order
};

class TDbSchema
{
public:
    static constexpr int DemoFirstNumber = 900;
    // Appended to CREATE DATABASE.
    static QString CreateOptions() { return QStringLiteral("DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL"); }

    // The scripts compiled into the program, in number order.
    static QList<TSchemaScript> BuiltInScripts();
    // The NNN_*.sql files of a folder, in number order. Throws EDatabaseError when the folder
    // cannot be read or two files share a number.
    static QList<TSchemaScript> FolderScripts(const QString &folder);

    // Uses the built-in scripts.
    TDbSchema();
    explicit TDbSchema(QList<TSchemaScript> scripts);

    const QList<TSchemaScript> &Scripts() const { return m_scripts; }
    // The scripts a new database gets: those below DemoFirstNumber, and the rest with the demo.
    QList<TSchemaScript> ScriptsFor(bool withDemo) const;

    // Progress: before each file, and before each statement.
    std::function<void(const TSchemaScript &)> OnScript;
    std::function<void(const TSqlStatement &)> OnStatement;

    // Creates the database params.database, which must not exist yet, and applies the
    // scripts. Returns the open attachment. On any failure the new file is removed again and
    // the error is raised (EDBEngineError with the file and line, or EDatabaseError).
    std::shared_ptr<fb::Attachment> Create(const fb::ConnectParams &params, bool withDemo) const;

    // Applies one script to an open database and records it in R_SCRIPT in the script's
    // last transaction (a definition file with the checksum of its text, where R_SCRIPT
    // has that column). alsoInLastTransaction runs there too, before the record.
    void Apply(const std::shared_ptr<fb::Attachment> &attachment, const TSchemaScript &script,
               const std::function<void(fb::Transaction &)> &alsoInLastTransaction = {}) const;

    // Records a script in R_SCRIPT in the given transaction (with its checksum when
    // withChecksum is set).
    static void Record(fb::Transaction &transaction, const TSchemaScript &script, bool withChecksum);
    // Whether R_SCRIPT has the CHECKSUM column (databases upgraded past the first step).
    static bool HasChecksum(const std::shared_ptr<fb::Attachment> &attachment);

    // Reads R_VERSION (and R_SCRIPT where the database has it). Throws EDBEngineError when
    // R_VERSION cannot be read and EDatabaseError when it has no row.
    static TDbVersion ReadVersion(const std::shared_ptr<fb::Attachment> &attachment);

    // True for a path the embedded engine opens (no "host:" in front).
    static bool IsLocalPath(const QString &database);

private:
    static QList<TSchemaScript> Sorted(QList<TSchemaScript> scripts, const QString &where);
    QList<TSchemaScript> m_scripts;
};
