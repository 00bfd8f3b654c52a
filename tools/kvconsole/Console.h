#pragma once

// The database console: creates reporting databases from the db/ scripts (optionally with the
// demo data) and registers their aliases, runs update scripts against an alias's database,
// prints a database's type and version, generates large data sets for benchmarks, does the
// batch work of a head office on the filled reports of a period, and makes and restores
// backups.
//
//   kvconsole create DBPATH [--demo | --owner NAME] [--alias NAME]
//   kvconsole r SCRIPT -alias NAME -user USER [-v]
//   kvconsole upgrade -alias NAME -user USER | DBPATH [-user USER] [--check]
//   kvconsole info DBPATH
//   kvconsole generate DBPATH --branches N --periods M --rows R [--columns C]
//   kvconsole users -alias NAME -user ADMIN add|drop|grant|revoke|list ... (UsersCommand.h)
//   kvconsole check|calc -alias NAME -user USER --period P [--report CODE] [--branch ID]
//   kvconsole export ... --format pdf|xlsx|csv|xml --out PATH
//   kvconsole import FILE.xml -alias NAME -user USER
//   kvconsole sum ... --type owner|branches|subtree [--branch ID] --report CODE --out FILE
//   kvconsole status -alias NAME -user USER --period P [--branch ID] [--report CODE] [--problems]
//           [--out FILE.xlsx|FILE.pdf]
//   kvconsole backup DBPATH FILE / restore FILE DBPATH [--replace]
//   kvconsole history -alias NAME -user USER --entry ID | --period P [--branch ID] [--since DATE]
//           [--until DATE] [--by USER] [--command CODE] [--out FILE.xlsx|FILE.csv]
//   kvconsole period close|open -alias NAME -user USER --period P
//   kvconsole history purge -alias NAME -user ADMIN [--before DATE] / history retention [DAYS] ...
//
// Database commands live in Console.cpp, the batch work in ConsoleBatch.cpp (check, calc,
// import) and ConsolePrint.cpp (export, sum), backups in ConsoleBackup.cpp, users and
// rights in UsersCommand.cpp.
//
// A database made without the demo data gets an owner organisation (--owner, default
// "Головная организация") and the current month as its working period, so that the program
// can open it at once.
//
// Passwords come from the environment (ISC_PASSWORD, as Firebird's own tools take them),
// never from the command line; ISC_USER names the user where no -user is given (default
// SYSDBA). Exit codes: 0 done, 1 the work failed (the database or a file refused it), 2 the
// command line or the environment is wrong, 3 done and some entries failed their check, 4 done
// but some entries were skipped (busy or refused; listed).
// Nothing half-made is left: a database that could not be completed is removed again, a
// failed script or batch is rolled back, files are written whole or not at all.

#include <QStringList>
#include <QTextStream>

class TConsole
{
public:
    // Skipped: done, but some selected reports were not processed (another user was saving
    // them, or the server refused them); they are listed with the reason. NothingFound: no
    // report matched the selection, nothing was processed or written.
    enum ExitCode { Done = 0, Failed = 1, Usage = 2, CheckFailed = 3, Skipped = 4, NothingFound = 5 };

    TConsole(QTextStream &out, QTextStream &err);

    int Run(const QStringList &arguments); // arguments without the program name
    // True for the commands that print pages (they need a GUI application object, which the
    // caller creates on the offscreen platform when no display is set).
    static bool NeedsGui(const QStringList &arguments);

private:
    int Create(const QStringList &args);
    int RunScript(const QStringList &args);
    int Upgrade(const QStringList &args); // ConsoleUpgrade.cpp
    int History(const QStringList &args); // ConsoleHistory.cpp
    int Period(const QStringList &args);  // ConsoleHistory.cpp
    int Info(const QStringList &args);
    int Generate(const QStringList &args);
    int Check(const QStringList &args);
    int Calc(const QStringList &args);
    int Export(const QStringList &args);
    int Import(const QStringList &args);
    int Sum(const QStringList &args);
    int Status(const QStringList &args); // ConsoleStatus.cpp
    int Backup(const QStringList &args);
    int Restore(const QStringList &args);
    int Help();
    int UsageError(const QString &message);

    QTextStream &m_out;
    QTextStream &m_err;
};
