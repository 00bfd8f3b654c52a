#pragma once

// Upgrades of existing reporting databases to the structure and definitions of this program.
//
// A database's schema version is what R_SCRIPT records: the structure files (001-499) applied
// to it, each once, and the definition files (500-899) with the checksum of the text applied.
// Files below FirstUpgradeStep make a new database and are never applied to an existing
// one; a database made before the structure files were numbered for upgrades records other
// names there (002_procedures.sql ...), and the first upgrade step brings it to their
// structure. R_VERSION keeps the type code and the suite's version; during an upgrade its
// COUNTER holds the number of steps still to go (0 when none are pending).
//
// An upgrade (Run) makes a backup beside the database first and refuses to go on when it
// cannot; then applies the missing structure files in number order, each in its own
// transaction (a file whose COMMIT splits it gets a backup of its own before it, and a
// failure after such a COMMIT restores that backup), and finally replaces every definition of
// the program in one transaction: the procedures, functions, triggers and views of the
// database (except the key triggers the structure files make) are dropped in dependency order
// and the definition files are applied again, so that a procedure whose signature changed, or
// that the scripts no longer have, never stands in the way; the privileges are given again
// afterwards. A failing step leaves the database at the version before it and the error names
// the step. A database that records a structure file this program does not have is newer
// than the program: it is refused without change, and so is any attempt to take a database
// back to an older version.

#include "model/DbSchema.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace fb {
class Attachment;
struct ConnectParams;
}

struct TSchemaState
{
    enum Kind { Current, Older, Newer };
    Kind State = Current;
    int DatabaseLevel = 0; // highest structure file number the database records
    int ProgramLevel = 0;  // highest structure file number of the program
    bool Legacy = false;   // made before the numbered upgrades (old names below FirstUpgradeStep)
    QList<TSchemaScript> MissingStructure; // structure files to apply, in order
    QStringList StaleDefinitions;          // definition files missing, changed or obsolete
    QStringList Unknown;                   // structure files recorded that the program lacks

    bool NeedsUpgrade() const { return State == Older; }
    // One line in Russian without brackets, put in a sentence by the callers: "версия 10,
    // программе нужна версия 12: не применены шаги обновления 011, 012".
    QString Describe() const;
};

class TDbUpgrade
{
public:
    static constexpr int FirstUpgradeStep = 10;
    static constexpr int FirstDefinition = 500;

    // Uses the scripts compiled into the program.
    TDbUpgrade();
    explicit TDbUpgrade(TDbSchema schema);

    const TDbSchema &Schema() const { return m_schema; }

    // What the database lacks against this program's scripts. Throws EDatabaseError for a
    // database that is no reporting database.
    TSchemaState Inspect(const std::shared_ptr<fb::Attachment> &attachment) const;

    struct TResult
    {
        TSchemaState Before;
        QString BackupFile;   // empty when nothing was to do
        QStringList Applied;  // file names, in the order applied
    };

    // Progress lines for the console and the program (Russian).
    std::function<void(const QString &)> OnProgress;
    // Called after each structure step is applied and before the next (tests make the next
    // one fail here). Not called for the definitions.
    std::function<void(const TSchemaScript &)> AfterStep;

    // Upgrades params.database. Nothing to do: returns with an empty BackupFile. A newer
    // database: EDatabaseError, nothing changed. The caller holds no attachment to the
    // database while this runs (a failed split step restores the database's file).
    TResult Run(const fb::ConnectParams &params) const;

    // Drops the program's definitions and applies the definition files again in one
    // transaction, then gives the privileges again; records them in R_SCRIPT.
    void ApplyDefinitions(const std::shared_ptr<fb::Attachment> &attachment) const;

    // The backup made before an upgrade, beside the database: "<file>.<tag>-<time>.fbk".
    // Goes through the program's backup path; throws when the copy could not be made and
    // proved. On a server, the path names the server's file.
    static QString BackupBeside(const fb::ConnectParams &params, const QString &tag);
    // Puts a backup made by BackupBeside back in the database's place.
    static void RestoreBackup(const QString &backupFile, const fb::ConnectParams &params);

    // The checksum R_SCRIPT records for a definition file.
    static QString Checksum(const QString &text);

    // Whether the connected user may upgrade: an administrator (SYSDBA, the database's owner,
    // the role RDB$ADMIN) or any user of the embedded engine.
    static bool MayUpgrade(const std::shared_ptr<fb::Attachment> &attachment, bool local);

private:
    TDbSchema m_schema;
    QStringList StructureTriggers() const;
    void Progress(const QString &line) const;
};
