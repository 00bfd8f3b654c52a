#pragma once

// Backup and restore of a database through the engine's service manager (the work of
// Firebird's own gbak, run by the engine). For the embedded engine the service runs inside
// this process on local files; for a server database ("host:path", "host/port:path") it runs
// in the server, and the backup file is a file of the server's machine.
//
// Failures are thrown as EDBEngineError with the engine's messages. Nothing here checks
// whether a file exists; callers decide what may be overwritten.

#include "components/db/FbClient.h"

#include <QStringList>

#include <functional>

namespace fb {

// Where a database's service runs: the service manager's name ("service_mgr" locally,
// "host:service_mgr" or "host/port:service_mgr" for a server) and the database as the service
// names it (the path on the server).
struct ServiceTarget
{
    QString ServiceManager;
    QString Database;
};
ServiceTarget serviceTargetFor(const QString &database);

// Each line the service reports (gbak's verbose output), as it comes.
using ServiceLine = std::function<void(const QString &line)>;

// One answer of the service manager to a query for the service's output lines. An answer
// without lines is the end of the service only when the engine does not mark it "not ready"
// (or "timed out"): on a busy machine the engine answers so while the service still works.
struct ServiceOutput
{
    QStringList Lines;
    bool Ended = false;
};
ServiceOutput readServiceOutput(const unsigned char *reply, size_t size);

// Writes a backup of params.database to backupFile.
void backupDatabase(const ConnectParams &params, const QString &backupFile, const ServiceLine &onLine = {});

// Restores backupFile as params.database; 'replace' lets the service overwrite an existing
// database, otherwise it refuses one.
void restoreDatabase(const QString &backupFile, const ConnectParams &params, bool replace,
                     const ServiceLine &onLine = {});

// Logins of the server's security database, kept through the service manager of the server
// that holds params.database (params names the administrator who attaches). The password
// travels only in the service's parameter block, never inside a statement's text, so it is
// not seen in the monitoring tables or a trace of statements.
void addServerUser(const ConnectParams &params, const QString &login, const QString &password);
void deleteServerUser(const ConnectParams &params, const QString &login);

} // namespace fb
