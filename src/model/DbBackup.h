#pragma once

// Proved backups and restores that never destroy, for every caller (kvconsole backup and
// restore, the upgrade's copy beside the database).
//
// A backup is written under a temporary name beside its file ("<file>.kvpart-<pid>-<n>"),
// made readable by its owner only (0600), proved by a trial restore into a temporary database
// whose schema must hold everything the original holds (Manifest), and only then given its
// name, with its manifest beside it ("<file>.manifest"). A restore goes into a new file
// beside the target, is checked against the backup's manifest (or, without one, against what
// the program's scripts create for a database of the program's version), and only then takes
// the target's place: a failure at any moment leaves the old database as it was.
//
// Server databases ("host:path"): the service writes and reads files of the server's machine.
// When the server runs on this machine (a loopback or this host's name) the same rules hold,
// the renames done here. For a server on another machine nothing can be renamed from here:
// a backup is written under its own name (still proved), and a restore with replace first
// restores the whole copy into a new file on the server and checks it; only a copy so proved
// then replaces the target.
//
// Interrupted runs leave at most their temporary files; the next backup or restore beside the
// same target removes those of processes that have ended.
//
// Failures: EDatabaseError with a Russian text (the engine's text after a colon).

#include "components/db/FbClient.h"
#include "components/db/FbService.h"

#include <QString>
#include <QStringList>

struct TBackupOptions
{
    // A trial restore proves the copy before it is given its name (kvconsole backup --no-proof
    // leaves it out: faster, for copies proved otherwise).
    bool Prove = true;
    fb::ServiceLine OnLine;
};

class TDbBackup
{
public:
    // Writes a proved backup of params.database to 'file' (a path of the server's machine for
    // a server database); an existing file is replaced only when the new copy is complete.
    static void Backup(const fb::ConnectParams &params, const QString &file, const TBackupOptions &options = {});

    // Restores 'file' as params.database. An existing database is replaced only with
    // 'replace'; the caller makes sure nobody uses it (a local file the embedded engine has
    // open is refused here).
    static void Restore(const QString &file, const fb::ConnectParams &params, bool replace,
                        const fb::ServiceLine &onLine = {});

    // What a database holds, one line per object: "TABLE X", "VIEW X", "COLUMN X.C",
    // "PROCEDURE X", "FUNCTION X", "TRIGGER X", "GENERATOR X", "EXCEPTION X", "INDEX X",
    // "GRANT grantee privilege object field", "CHARSET X", "COLLATION X"; sorted. Grants to
    // named users are left out when 'withUsers' is false.
    static QStringList Manifest(const std::shared_ptr<fb::Attachment> &attachment, bool withUsers = true);

    // The lines of 'expected' that 'actual' lacks, summed up in Russian ("триггеров 29:
    // REPDATA_BIUD_RIGHTS, ..."); empty when none.
    static QString Missing(const QStringList &expected, const QStringList &actual);

    // Removes temporary files of ended runs beside 'target' (a local path).
    static void CleanLeftovers(const QString &target);

    // True when a server database's server runs on this machine, so its files are ours too.
    static bool ServerOnThisMachine(const QString &database);

    // The manifest file of a backup file.
    static QString ManifestFile(const QString &backupFile);
};
