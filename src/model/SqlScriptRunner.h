#pragma once

// Runs the statements of one SQL script on an attachment, in isql's manner: all of them in
// one transaction, which a "COMMIT [WORK]" statement commits (a new one starts for the rest)
// and a "ROLLBACK [WORK]" rolls back. isql's display settings ("SET AUTODDL", "SET NAMES",
// "SET SQL DIALECT", "SET ECHO", "SET LIST" ...) change nothing in the database and are
// skipped; commands that would leave the attachment ("CONNECT", "CREATE DATABASE", "INPUT",
// "QUIT" ...) are refused. On a failure the open transaction is rolled back and the error is
// raised with the script's name and the statement's line in front of the server's text.

#include "model/SqlScript.h"

#include <functional>
#include <memory>

namespace fb {
class Attachment;
class Transaction;
}

class TSqlScriptRunner
{
public:
    explicit TSqlScriptRunner(std::shared_ptr<fb::Attachment> attachment);

    // Called before each statement is run (for a verbose listing).
    std::function<void(const TSqlStatement &)> OnStatement;
    // Called in the script's last transaction just before it is committed, so that a caller
    // can record the script in the same transaction.
    std::function<void(fb::Transaction &)> BeforeLastCommit;

    // Runs the statements; returns how many were sent to the server. scriptName is used in
    // error messages. Throws EDBEngineError or EDatabaseError.
    int Run(const QString &scriptName, const QList<TSqlStatement> &statements);

    // Splits and runs a script text.
    int RunText(const QString &scriptName, const QString &script);

    // Runs the statements in the caller's transaction, which stays open: a COMMIT of the
    // script is passed over (the caller commits the whole), a ROLLBACK is refused. For work
    // that must succeed or fail as one, such as replacing all definitions of a database.
    // With 'deferred' given, "EXECUTE PROCEDURE" statements are not run but appended there,
    // for the caller to run after its commit (the engine records what new definitions use
    // only when they are committed, and a procedure such as the privileges' reads that).
    int RunIn(fb::Transaction &transaction, const QString &scriptName, const QList<TSqlStatement> &statements,
              QList<QPair<QString, TSqlStatement>> *deferred = nullptr);

    // What a statement is to the runner.
    enum class Kind { Sql, Commit, Rollback, Skipped, Refused };
    static Kind Classify(const QString &statement);

private:
    std::shared_ptr<fb::Attachment> m_attachment;
};
