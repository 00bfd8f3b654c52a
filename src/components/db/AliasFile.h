#pragma once

// The list of database aliases: a name standing for a driver, a database ("SERVER NAME": a file
// path for the embedded engine or host:path for a server) and a default user ("USER NAME").
//
// The list is an ini-style text file in UTF-8, aliases in the order they were registered:
//     [Vesk]
//     DRIVER=INTRBASE
//     SERVER NAME=/home/user/vesk/vesk.fdb
//     USER NAME=SYSDBA
// The user's file is $XDG_CONFIG_HOME/Vesk/aliases.conf (~/.config/Vesk/aliases.conf when the
// variable is unset); the system-wide file is /etc/xdg/Vesk/aliases.conf (or the first folder
// of $XDG_CONFIG_DIRS). The user's aliases come first and hide system ones of the same name.
// KV_ALIAS_FILE, when set, names the only file read and written (tests, portable set-ups).
// Alias names compare without regard to case. Passwords are never stored here.

#include <QList>
#include <QString>
#include <QStringList>

struct TAliasInfo
{
    QString Name;
    QString Driver = QStringLiteral("INTRBASE");
    QString ServerName;
    QString UserName;
};

QString UserAliasFilePath();
QString SystemAliasFilePath(); // empty when KV_ALIAS_FILE is set

// Every alias, the user's first. A missing file counts as empty; an unreadable one throws
// EDatabaseError.
QList<TAliasInfo> ReadAliases();
QStringList AliasNames();
bool FindAlias(const QString &name, TAliasInfo *info = nullptr);
// Adds the alias to the user's file or replaces the one of the same name in place; the file is
// written atomically. Throws EDatabaseError when it cannot be written or the name is unusable.
void RegisterAlias(const TAliasInfo &alias);
// Removes the alias from the user's file; false when it was not there.
bool RemoveAlias(const QString &name);
