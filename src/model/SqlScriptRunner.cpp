/*
 * Sorts the statements of a script by their leading words and sends the SQL ones to the server in
 * order, adding the script's name and line to statement errors. RunText splits a text and passes
 * the list to Run, which owns its transaction and swaps in a new object after each COMMIT or
 * ROLLBACK. RunIn shares the sorting but works in a transaction it is given and leaves ending it
 * to the caller.
 */
#include "model/SqlScriptRunner.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"

#include <QRegularExpression>

TSqlScriptRunner::TSqlScriptRunner(std::shared_ptr<fb::Attachment> attachment)
    : m_attachment(std::move(attachment))
{
}

TSqlScriptRunner::Kind TSqlScriptRunner::Classify(const QString &statement)
{
    // Anchored at both ends, so only the bare command matches. The RETAIN forms count as plain
    // ones.
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?(\\s+RETAIN(ING)?)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?(\\s+RETAIN(ING)?)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // isql's own settings: they only shape isql's output or its session.
    static const QRegularExpression skipped(
        QStringLiteral("^SET\\s+(AUTODDL|AUTO|NAMES|SQL\\s+DIALECT|ECHO|LIST|BAIL|HEADING|COUNT|"
                       "STATS|PLAN|PLANONLY|WARNINGS|WNG|BLOB|BLOBDISPLAY|TIME|ROWCOUNT|EXPLAIN|"
                       "MAXROWS|KEEP_TRAN_PARAMS|EXEC_PATH_DISPLAY|PER_TABLE_STATS)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // "ROLLBACK TO SP1" fails the anchored rollback pattern above and is caught here. SET
    // TRANSACTION is refused because the transaction is chosen by Run or by RunIn's caller.
    static const QRegularExpression refused(
        QStringLiteral("^(CONNECT|CREATE\\s+DATABASE|CREATE\\s+SCHEMA|DROP\\s+DATABASE|INPUT|"
                       "OUTPUT|SHELL|SHOW|QUIT|EXIT|EDIT|HELP|SET\\s+TRANSACTION|ROLLBACK\\s+TO)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString s = statement.trimmed();
    if (commit.match(s).hasMatch())
        return Kind::Commit;
    if (rollback.match(s).hasMatch())
        return Kind::Rollback;
    if (skipped.match(s).hasMatch())
        return Kind::Skipped;
    if (refused.match(s).hasMatch())
        return Kind::Refused;
    // Whatever no pattern names goes to the server, so "SET STATISTICS INDEX ..." runs as SQL
    // although it starts with SET.
    return Kind::Sql;
}

int TSqlScriptRunner::RunText(const QString &scriptName, const QString &script)
{
    QList<TSqlStatement> statements;
    try {
        // The whole text is split before anything runs, so a script with an unclosed string
        // executes nothing.
        statements = TSqlScript::Split(script);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("%1: %2").arg(scriptName, e.Message()));
    }
    return Run(scriptName, statements);
}

int TSqlScriptRunner::Run(const QString &scriptName, const QList<TSqlStatement> &statements)
{
    auto where = [&](const TSqlStatement &s) {
        return QStringLiteral("%1, строка %2: ").arg(scriptName).arg(s.Line);
    };

    int executed = 0;
    // Lines count from 1, so 0 means that nothing has been committed yet.
    int committedAt = 0; // line of the last COMMIT that went through
    // After a COMMIT the statements before it stay in the database whatever fails later.
    auto committedNote = [&] {
        return committedAt > 0 ? QStringLiteral(
                   "\nКоманды скрипта до COMMIT в строке %1 уже выполнены и остаются в базе "
                   "данных; отменены только команды после него.")
                                     .arg(committedAt)
                               : QString();
    };
    auto transaction = std::make_unique<fb::Transaction>(m_attachment);
    for (const TSqlStatement &s : statements) {
        const Kind kind = Classify(s.Text);
        if (kind == Kind::Skipped)
            continue;
        if (kind == Kind::Refused)
            throw EDatabaseError(where(s)
                                 + QStringLiteral("команда не выполняется в скрипте: %1")
                                       .arg(s.Text.section(QLatin1Char('\n'), 0, 0)));
        // Called for COMMIT and ROLLBACK too, and outside the try: an exception from the callback
        // passes on without the script's name and line.
        if (OnStatement)
            OnStatement(s);
        try {
            if (kind == Kind::Commit) {
                transaction->commit();
                // Set only after commit() returns, so a failed COMMIT is not reported as done.
                committedAt = s.Line;
                transaction = std::make_unique<fb::Transaction>(m_attachment);
                continue;
            }
            if (kind == Kind::Rollback) {
                // committedAt stays as it is, since a rollback does not undo an earlier COMMIT.
                transaction->rollback();
                transaction = std::make_unique<fb::Transaction>(m_attachment);
                continue;
            }
            fb::Statement st(*transaction, s.Text);
            st.execute();
            if (st.kind() == fb::Statement::Kind::Select
                || st.kind() == fb::Statement::Kind::SelectForUpdate) {
                // Rows are discarded, but a selectable procedure does its work as rows are
                // fetched, so reading to the end completes it and brings out late errors.
                while (st.fetch()) {
                }
            }
            ++executed;
        } catch (const EDBEngineError &e) {
            // The error list is carried over so that callers can still test the engine's codes.
            throw EDBEngineError(where(s) + e.Message() + committedNote(), e.Errors());
        } catch (const EDatabaseError &e) {
            throw EDatabaseError(where(s) + e.Message() + committedNote());
        }
    }
    try {
        // When the script ends with COMMIT, this transaction is a fresh one that holds only the
        // callback's work.
        if (BeforeLastCommit)
            BeforeLastCommit(*transaction);
        transaction->commit();
    } catch (const EDBEngineError &e) {
        throw EDBEngineError(
            scriptName + QStringLiteral(": ") + e.Message() + committedNote(), e.Errors());
    }
    return executed;
}

// On an exception the transaction is left open with the earlier statements' work in it, for the
// caller to roll back.
int TSqlScriptRunner::RunIn(fb::Transaction &transaction, const QString &scriptName,
                            const QList<TSqlStatement> &statements, QList<QPair<QString, TSqlStatement>> *deferred)
{
    static const QRegularExpression executeProcedure(QStringLiteral("^EXECUTE\\s+PROCEDURE\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
    int executed = 0;
    for (const TSqlStatement &s : statements) {
        const Kind kind = Classify(s.Text);
        if (kind == Kind::Skipped || kind == Kind::Commit)
            continue;
        const QString where = QStringLiteral("%1, строка %2: ").arg(scriptName).arg(s.Line);
        if (kind == Kind::Refused || kind == Kind::Rollback)
            throw EDatabaseError(where
                                 + QStringLiteral("команда не выполняется в скрипте: %1")
                                       .arg(s.Text.section(QLatin1Char('\n'), 0, 0)));
        // Deferred statements are neither counted nor announced through OnStatement. Each keeps
        // its script name, so one list can gather several scripts in order.
        if (deferred && executeProcedure.match(s.Text.trimmed()).hasMatch()) {
            deferred->append({scriptName, s});
            continue;
        }
        if (OnStatement)
            OnStatement(s);
        try {
            fb::Statement st(transaction, s.Text);
            st.execute();
            if (st.kind() == fb::Statement::Kind::Select
                || st.kind() == fb::Statement::Kind::SelectForUpdate) {
                while (st.fetch()) {
                }
            }
            ++executed;
        } catch (const EDBEngineError &e) {
            throw EDBEngineError(where + e.Message(), e.Errors());
        } catch (const EDatabaseError &e) {
            // No note on committed statements is needed, as nothing is committed here.
            throw EDatabaseError(where + e.Message());
        }
    }
    return executed;
}
