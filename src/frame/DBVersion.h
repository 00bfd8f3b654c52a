#pragma once

// The check of the database's type and version that runs after every connect, usable by any
// module of the suite: ReadDBVersion fills the three values below from R_Version, CheckDBCode
// and CheckDBVersion compare them with what the module needs.

#include <QString>
#include <QStringList>

class TDatabase;

// Values of the last ReadDBVersion (user-interface thread only).
extern QString DBCodeValue;
extern QString DBVersionValue;
extern int DBCounterValue;

// The database type and lowest version this program works with.
inline constexpr const char *RequiredDBCode = "vesk";
inline constexpr const char *RequiredDBVersion = "1.1.15";

// Reads DBCODE, VERSION and COUNTER of R_Version. DBCodeValue is emptied first, so a failed
// read leaves it empty; a missing table raises the engine's error.
void ReadDBVersion(TDatabase &database);

// The after-connect event of the program's connection: reads the version, checks the type
// "vesk" and the lowest version "1.1.15", then the schema version (CheckSchemaVersion). A
// failure closes the database and goes on, so the connect fails.
void VeskAfterConnect(TDatabase *database);

// The schema version of the connected database against the program's scripts (TDbUpgrade).
// The same version: nothing. Newer than the program: refused (EAnyError), nothing changed.
// Older: a user who may upgrade (an administrator, or anyone on the embedded engine) is asked
// whether to upgrade now; on yes the connection is closed, the database upgraded (after a
// proved backup beside it) and opened again; on no, or for any other user, refused with what to
// do. Run by VeskAfterConnect after the type and version checks.
void CheckSchemaVersion(TDatabase &database);

// Compares code with DBCodeValue without regard to case. On a mismatch raises EAnyError when
// raiseOnMismatch is set, otherwise returns false.
bool CheckDBCode(const QString &code, bool raiseOnMismatch);

// Checks DBVersionValue against the lowest and (when not empty) the highest version. The parts
// between the dots are compared as texts without regard to case, in the locale's order, not as
// numbers, and only as many parts as both versions have; so "1.1.9" passes the minimum
// "1.1.15" and "1.1" passes it too. On a failure raises EAnyError when raiseOnMismatch is set,
// otherwise returns false.
bool CheckDBVersion(const QString &minimum, const QString &maximum, bool raiseOnMismatch);

// The same rules on given texts, for callers that hold a version of their own.
// Returns whether version is not below minimum / not above maximum (empty maximum: no bound).
bool VersionAtLeast(const QString &version, const QString &minimum);
bool VersionAtMost(const QString &version, const QString &maximum);
