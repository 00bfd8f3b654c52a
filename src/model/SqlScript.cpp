/*
 * Cuts a script into statements in one pass from left to right. Two lambdas share the current text
 * and its start line: one adds a character and counts lines, the other closes a statement or obeys
 * a SET TERM. The loop tests for comments, q-strings and quotes before it tests for the
 * terminator, which is why a terminator inside them is passed over. A start line of 0 means that
 * no statement has begun yet.
 */
#include "model/SqlScript.h"

#include "components/db/DBErrors.h"

#include <QRegularExpression>

namespace {

// The closing delimiter of a q-string opened with the given character.
QChar qStringCloser(QChar open)
{
    switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
    }
}

[[noreturn]] void unclosed(const char *what, int line)
{
    throw EDatabaseError(QStringLiteral("Незакрытый %1 в скрипте, начиная со строки %2")
                             .arg(QString::fromUtf8(what))
                             .arg(line));
}

} // namespace

QList<TSqlStatement> TSqlScript::Split(const QString &script)
{
    // The terminator group is optional so that a bare SET TERM still matches and can be reported,
    // rather than being returned as a statement.
    static const QRegularExpression setTerm(
        QStringLiteral("^SET\\s+TERM(?:INATOR)?(?:\\s+(\\S+))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);

    QList<TSqlStatement> result;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0; // line of the first non-blank character of the current statement
    const qsizetype n = script.size();
    // A byte order mark left by an editor is not part of the first statement.
    qsizetype i = script.startsWith(QChar(0xFEFF)) ? 1 : 0;

    // Kept text must go through here, because this is where lines are counted; only a dropped
    // block comment counts its own.
    auto take = [&](QChar c) {
        if (startLine == 0 && !c.isSpace())
            startLine = line;
        current += c;
        if (c == QLatin1Char('\n'))
            ++line;
    };

    auto finish = [&] {
        const QString text = current.trimmed();
        // The start line is saved before the reset, since both the error and the result need it.
        const int at = startLine;
        current.clear();
        startLine = 0;
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(text);
        if (m.hasMatch()) {
            const QString next = m.captured(1);
            if (next.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("SET TERM без нового терминатора в строке %1").arg(at));
            // The change applies from the next character on. "SET TERM ^ ;" is ended by the old
            // ";" and makes "^" current; "SET TERM ; ^" is then ended by "^" and restores ";".
            terminator = next;
            return;
        }
        result.append(TSqlStatement{text, at});
    };

    while (i < n) {
        const QChar c = script.at(i);
        // At the last character this is a null QChar, which matches none of the two-character
        // openings below.
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();

        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A comment never ends a statement. Inside a statement it is kept (the server
            // reads comments); before one it is dropped, so a script's closing comment does
            // not become a statement of its own.
            const bool leading = startLine == 0;
            // The newline is left for the main loop, so it is counted once and still separates the
            // words around the comment.
            while (i < n && script.at(i) != QLatin1Char('\n')) {
                if (!leading)
                    take(script.at(i));
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int opened = line;
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                unclosed("комментарий", opened);
            const bool leading = startLine == 0;
            for (qsizetype k = i; k < end + 2; ++k) {
                if (!leading)
                    take(script.at(k));
                else if (script.at(k) == QLatin1Char('\n'))
                    ++line;
            }
            i = end + 2;
            continue;
        }
        // The q must not end a longer word: in FREQ'...' the previous character is a letter, so
        // the quote opens an ordinary string instead. The delimiter at i + 2 must also exist.
        if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'')
            && i + 2 < n
            && (current.isEmpty() || !(current.back().isLetterOrNumber()
                                       || current.back() == QLatin1Char('_')
                                       || current.back() == QLatin1Char('$')))) {
            const int opened = line;
            const QChar closer = qStringCloser(script.at(i + 2));
            qsizetype k = i + 3;
            // Only the closer directly followed by a quote ends the literal, so the inner quote of
            // q'{it's}' is plain text. On success k stands on the closer and k + 2 is the first
            // character after the literal.
            while (k + 1 < n && !(script.at(k) == closer && script.at(k + 1) == QLatin1Char('\'')))
                ++k;
            if (k + 1 >= n)
                unclosed("строковый литерал", opened);
            for (qsizetype j = i; j < k + 2; ++j)
                take(script.at(j));
            i = k + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int opened = line;
            take(c);
            ++i;
            for (;;) {
                if (i >= n)
                    unclosed(c == QLatin1Char('\'') ? "строковый литерал" : "идентификатор в кавычках",
                             opened);
                const QChar d = script.at(i);
                take(d);
                ++i;
                if (d == c) {
                    // In 'it''s' the second quote of the pair is taken at once and the string goes
                    // on; a single quote ends it.
                    if (i < n && script.at(i) == c) { // doubled quote inside
                        take(c);
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        // A terminator may have several characters. Near the end of the script mid() returns a
        // shorter text, which simply does not match.
        if (script.mid(i, terminator.size()) == terminator) {
            i += terminator.size();
            finish();
            continue;
        }
        take(c);
        ++i;
    }
    finish(); // a last statement without a terminator still counts
    return result;
}
