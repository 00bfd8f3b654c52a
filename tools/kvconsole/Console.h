#pragma once

// The database console: creates reporting databases from the db/ scripts (optionally with the
// demo data) and registers their aliases, runs update scripts against an alias's database,
// prints a database's type and version, and generates large data sets for benchmarks.
//
//   kvconsole create DBPATH [--demo | --owner NAME] [--alias NAME]
//   kvconsole r SCRIPT -alias NAME -user USER [-v]
//   kvconsole info DBPATH
//   kvconsole generate DBPATH --branches N --periods M --rows R [--columns C]
//   kvconsole users -alias NAME -user ADMIN add|drop|grant|revoke|list ... (UsersCommand.h)
//
// A database made without the demo data gets an owner organisation (--owner, default
// "Головная организация") and the current month as its working period, so that the program
// can open it at once.
//
// Passwords come from the environment (ISC_PASSWORD, as Firebird's own tools take them),
// never from the command line; ISC_USER names the user where no -user is given (default
// SYSDBA). Exit codes: 0 done, 1 the work failed (the database or a file refused it), 2 the
// command line or the environment is wrong. Nothing half-made is left: a database that could
// not be completed is removed again, a failed script is rolled back.

#include <QStringList>
#include <QTextStream>

class TConsole
{
public:
    enum ExitCode { Done = 0, Failed = 1, Usage = 2 };

    TConsole(QTextStream &out, QTextStream &err);

    int Run(const QStringList &arguments); // arguments without the program name

private:
    int Create(const QStringList &args);
    int RunScript(const QStringList &args);
    int Info(const QStringList &args);
    int Generate(const QStringList &args);
    int Help();
    int UsageError(const QString &message);

    QTextStream &m_out;
    QTextStream &m_err;
};
