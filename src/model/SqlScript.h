#pragma once

// Splitting of SQL script files (the db/NNN_*.sql files and update scripts) into statements,
// in the dialect of Firebird's isql: statements end with the current terminator (";" until a
// "SET TERM" changes it), and a terminator inside a comment ("--" to the end of the line,
// "/* ... */"), a string ('...', with '' for a quote, or q'{...}') or a quoted identifier
// ("...") does not end a statement. "SET TERM" itself is consumed; empty statements are
// dropped. Everything else, isql commands included, is returned for the runner to judge.

#include <QList>
#include <QString>

struct TSqlStatement
{
    QString Text; // the statement without its terminator, trimmed
    int Line = 0; // 1-based line of the script on which the statement starts
};

class TSqlScript
{
public:
    // Splits a whole script. Throws EDatabaseError (with the line) on a string, quoted
    // identifier or comment that is not closed, and on a "SET TERM" without a terminator.
    static QList<TSqlStatement> Split(const QString &script);
};
