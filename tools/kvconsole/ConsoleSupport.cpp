/*
 * Turns a console command line into checked options and then into connection parameters, words
 * failures and lays out tables. The option parser does all its work in the constructor, against
 * the names the caller allows, so a misspelt option fails before a command acts on anything. Alias
 * lookup builds on those options and ends in the same parameter builder that serves a plain
 * database path. A wrong command line is thrown as UsageProblem and a bad alias or database as
 * EDatabaseError, which lets a caller tell the two apart.
 */
#include "ConsoleSupport.h"

#include "components/ErrorHandler.h"

#include "components/db/AliasFile.h"
#include "model/DbSchema.h"

#include <QFileInfo>

TConsoleOptions::TConsoleOptions(const QStringList &args, const QStringList &valued, const QStringList &flags,
                                 const QString &passwordHint)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A lone "-" is too short to name an option and counts as positional.
        if (!a.startsWith(QLatin1Char('-')) || a.size() < 2) {
            m_positional << a;
            continue;
        }
        QString name = a.mid(a.startsWith(QStringLiteral("--")) ? 2 : 1);
        QString value;
        bool hasValue = false;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        // Only the first "=" splits: "--alias=a=b" gives the name alias and the value a=b. An "="
        // directly after the dashes stays in the name.
        if (eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        name = name.toLower();
        // Tested before the two lists, so these names are refused even if a command were to allow
        // them, and the message does not repeat the argument with the password in it.
        if (name == QLatin1String("pass") || name == QLatin1String("password"))
            throw UsageProblem{!passwordHint.isEmpty()
                                   ? passwordHint
                                   : QStringLiteral("Пароль в командной строке не принимается: задайте его "
                                                    "в переменной окружения ISC_PASSWORD")};
        if (flags.contains(name)) {
            if (hasValue)
                throw UsageProblem{QStringLiteral("Параметр %1 не принимает значения").arg(a)};
            m_flags << name;
        } else if (valued.contains(name)) {
            if (!hasValue) {
                if (i + 1 >= args.size())
                    throw UsageProblem{QStringLiteral("Не задано значение параметра %1").arg(a)};
                // The next argument is taken whatever it looks like, so a value may start with a
                // dash. Stepping i keeps it from being parsed again as an option.
                value = args.at(++i);
            }
            // A repeated option keeps its last value.
            m_values.insert(name, value);
        } else {
            throw UsageProblem{QStringLiteral("Неизвестный параметр %1").arg(a)};
        }
    }
}

int TConsoleOptions::Number(const QString &name, int fallback) const
{
    // An option given with an empty value is not absent: it fails in toInt and is reported,
    // instead of turning into the fallback.
    if (!Has(name))
        return fallback;
    bool ok = false;
    const int n = Value(name).toInt(&ok);
    if (!ok)
        throw UsageProblem{QStringLiteral("Параметр --%1 должен быть целым числом: %2").arg(name, Value(name))};
    return n;
}

QString Unquoted(QString s)
{
    // The length test keeps a single quote character, which is both first and last, from being
    // taken for a pair.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

fb::ConnectParams ConsoleParams(const QString &database, const QString &user)
{
    fb::ConnectParams p;
    p.database = database;
    p.user = !user.isEmpty() ? user
             : !qEnvironmentVariableIsEmpty("ISC_USER") ? qEnvironmentVariable("ISC_USER")
                                                        : QStringLiteral("SYSDBA");
    // An unset variable raises no error here; AliasParams makes that check itself before it calls
    // this.
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

QString AbsoluteDatabase(const QString &path)
{
    return TDbSchema::IsLocalPath(path) ? QFileInfo(path).absoluteFilePath() : path;
}

void RequireExisting(const QString &database)
{
    if (TDbSchema::IsLocalPath(database) && !QFileInfo::exists(database))
        throw EDatabaseError(QStringLiteral("Файл базы данных не найден: %1").arg(database));
}

fb::ConnectParams AliasParams(const TConsoleOptions &o, const QString &command)
{
    if (!o.Has(QStringLiteral("alias")))
        throw UsageProblem{QStringLiteral("%1: не задан псевдоним базы данных (-alias)").arg(command)};
    if (!o.Has(QStringLiteral("user")))
        throw UsageProblem{QStringLiteral("%1: не задан пользователь (-user)").arg(command)};
    // Being set is enough: an empty password passes. This and the option checks come before the
    // alias lookup, so usage errors are reported first.
    if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
        throw UsageProblem{QStringLiteral("%1: пароль не задан: установите переменную окружения ISC_PASSWORD").arg(command)};
    const QString alias = Unquoted(o.Value(QStringLiteral("alias")));
    TAliasInfo info;
    if (!FindAlias(alias, &info))
        throw EDatabaseError(QStringLiteral("Псевдоним %1 не зарегистрирован").arg(alias));
    if (info.ServerName.isEmpty())
        throw EDatabaseError(QStringLiteral("У псевдонима %1 не задан путь к базе данных").arg(alias));
    RequireExisting(info.ServerName);
    return ConsoleParams(info.ServerName, Unquoted(o.Value(QStringLiteral("user"))));
}

QString DescribeFailure(const std::exception &e)
{
    // Engine errors in the program's plain words (its rules file), the engine's text after.
    return TErrorHandler::PlainText(e);
}

// Columns padded to their widest text, separated by two blanks.
void PrintTable(QTextStream &out, const QStringList &header, const QList<QStringList> &rows)
{
    // Widths exist only for the header's columns. With the header ID, Name and a row 105, X they
    // become 3 and 4, and the lines read "ID   Name" and "105  X".
    QList<qsizetype> widths;
    for (const QString &h : header)
        widths << h.size();
    for (const QStringList &row : rows)
        for (int i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], row.at(i).size());
    auto line = [&](const QStringList &cells) {
        QString text;
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += QStringLiteral("  ");
            // The last cell is not padded, which keeps trailing blanks out of the output.
            text += i + 1 < cells.size() ? cells.at(i).leftJustified(widths.at(i)) : cells.at(i);
        }
        out << text << Qt::endl;
    };
    line(header);
    for (const QStringList &row : rows)
        line(row);
}

