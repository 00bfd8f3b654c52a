#pragma once

// What the console's commands share: the command-line options, the connection rules (alias,
// user, password from the environment) and the texts of failures.

#include "components/db/FbClient.h"

#include <QHash>
#include <QTextStream>
#include <QStringList>

// Thrown for a wrong command line; the message says what is wrong. The console answers it with
// exit code 2.
struct UsageProblem
{
    QString Message;
};

// Options of a command: flags and options with a value, in any order after the positional
// arguments. Names are given without dashes; "-name" and "--name" are both accepted. A password
// on the command line is refused, with 'passwordHint' saying where the password goes instead
// (empty: the usual ISC_PASSWORD text).
class TConsoleOptions
{
public:
    TConsoleOptions(const QStringList &args, const QStringList &valued, const QStringList &flags,
                    const QString &passwordHint = QString());

    const QStringList &Positional() const { return m_positional; }
    bool Flag(const QString &name) const { return m_flags.contains(name); }
    bool Has(const QString &name) const { return m_values.contains(name); }
    QString Value(const QString &name) const { return m_values.value(name); }
    // The value as an integer; 'fallback' when the option is absent; UsageProblem when it is
    // not a number.
    int Number(const QString &name, int fallback) const;

private:
    QStringList m_positional;
    QStringList m_flags;
    QHash<QString, QString> m_values;
};

// A name the launcher may have enclosed in double quotes.
QString Unquoted(QString s);

// Connection parameters for a database path: the given user, else ISC_USER, else SYSDBA; the
// password from ISC_PASSWORD.
fb::ConnectParams ConsoleParams(const QString &database, const QString &user = QString());

// A local path made absolute; a server database (host:path) as it is.
QString AbsoluteDatabase(const QString &path);

// Refuses a local database file that does not exist (the engine would create nothing, but its
// message is less clear).
void RequireExisting(const QString &database);

// The database of an alias, with the rules of the update command: the alias must be
// registered and name a database, -user must be given, and ISC_PASSWORD must be set
// (UsageProblem for what the caller got wrong, EDatabaseError for the alias file).
fb::ConnectParams AliasParams(const TConsoleOptions &o, const QString &command);

// The text of a failure for the console's error line.
QString DescribeFailure(const std::exception &e);

// Prints rows under a header, each column padded to its widest text.
void PrintTable(QTextStream &out, const QStringList &header, const QList<QStringList> &rows);
