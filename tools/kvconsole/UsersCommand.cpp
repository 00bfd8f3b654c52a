/*
 * Manages the database's users and their rights to organisations from the command line. Run checks
 * the whole command line and the environment first, then resolves the alias, connects as the
 * administrator and carries out one action in a single transaction. Each action commits before it
 * prints its result, so a success message is not shown for work that failed to commit. Problems
 * surface as exceptions, which Run turns into an error line and an exit code.
 */
#include "UsersCommand.h"

#include "ConsoleSupport.h"

#include "components/db/AliasFile.h"
#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/DbSchema.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Names are in lower case because TConsoleOptions lower-cases what was typed before looking it up
// here.
const QStringList kValued = {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("branch"),
                              QStringLiteral("level")};
const QStringList kFlags = {QStringLiteral("subtree"), QStringLiteral("setup")};

// A login as the server keeps it: an ordinary identifier, upper-cased like every unquoted
// name. Anything else is refused, so the name can be written into the user statements.
QString loginName(const QString &given)
{
    // One letter plus up to 30 further characters gives the limit of 31 named in the message.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!identifier.match(given).hasMatch())
        throw UsageProblem{QStringLiteral("Недопустимое имя пользователя \"%1\": латинские буквы, цифры, _ и $, "
                                          "не длиннее 31 знака, первой - буква").arg(given)};
    // The same upper-cased form goes into the queries on R_USERS, R_RIGHTS and SEC$USERS and into
    // the user statements, so that they all mean one user: ivan_1 becomes IVAN_1.
    return given.toUpper();
}

// Makes an SQL string literal by doubling the quotes inside it: it's becomes 'it''s'. Used where a
// statement cannot take a parameter.
QString quotedLiteral(QString s)
{
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The order is significant: the position plus one is the RIGHTLEVEL stored in the database, and
// levelText must use the same numbers.
const QStringList &levelWords()
{
    static const QStringList words = {QStringLiteral("read"), QStringLiteral("enter"), QStringLiteral("approve")};
    return words;
}

QString levelText(int level)
{
    switch (level) {
    case 1: return QStringLiteral("чтение");
    case 2: return QStringLiteral("ввод");
    case 3: return QStringLiteral("утверждение");
    default: return QStringLiteral("?");
    }
}

// Runs a statement and copies all fetched rows, so the result stays usable after the statement is
// closed or the transaction committed. Anything other than a SELECT gives an empty list, which
// means that an empty result shows absence only for a query.
QList<QVariantList> rows(fb::Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    fb::Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.setParam(i, params.at(i));
    st.execute();
    QList<QVariantList> result;
    if (st.kind() == fb::Statement::Kind::Select) {
        while (st.fetch()) {
            const QVector<QVariant> r = st.row();
            result.append(QVariantList(r.begin(), r.end()));
        }
    }
    st.close();
    return result;
}

void exec(fb::Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    rows(tr, sql, params);
}

// Expects the login in the form loginName returns, as the comparison is made with the stored name.
bool listed(fb::Transaction &tr, const QString &login)
{
    return !rows(tr, QStringLiteral("SELECT 1 FROM R_USERS WHERE USERNAME = ?"), {login}).isEmpty();
}

void requireListed(fb::Transaction &tr, const QString &login)
{
    if (!listed(tr, login))
        throw EDatabaseError(QStringLiteral("Пользователь %1 не добавлен в базу данных (kvconsole users ... add %1)")
                                 .arg(login));
}

// Only checks that the text is an integer, which needs no connection; branchId later checks that
// the organisation exists.
int branchNumber(const QString &text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw UsageProblem{QStringLiteral("--branch: нужен код организации (COMPID), а не \"%1\"").arg(text)};
    return id;
}

// Returns the identifier unchanged once COMPANY is known to contain it, so a call can stand where
// the value is needed.
int branchId(fb::Transaction &tr, int id)
{
    if (rows(tr, QStringLiteral("SELECT 1 FROM COMPANY WHERE COMPID = ?"), {id}).isEmpty())
        throw EDatabaseError(QStringLiteral("Организация с COMPID = %1 не найдена").arg(id));
    return id;
}

QString describe(const std::exception &e)
{
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

TUsersCommand::TUsersCommand(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
}

// Returns 0 on success, 1 when the work itself failed and 2 for a wrong command line. Every usage
// check comes before the alias lookup and the connection, so a mistyped command does not reach the
// server.
int TUsersCommand::Run(const QStringList &arguments)
{
    try {
        const TConsoleOptions a(arguments, kValued, kFlags,
                                QStringLiteral("Пароль в командной строке не принимается: пароль администратора "
                                               "задайте в ISC_PASSWORD, нового пользователя - в KV_NEW_PASSWORD"));
        if (!a.Has(QStringLiteral("alias")))
            throw UsageProblem{QStringLiteral("users: не задан псевдоним базы данных (-alias)")};
        if (!a.Has(QStringLiteral("user")))
            throw UsageProblem{QStringLiteral("users: не задан администратор (-user)")};
        if (a.Positional().isEmpty())
            throw UsageProblem{QStringLiteral("users: не задано действие (add, drop, grant, revoke, list)")};
        const QString action = a.Positional().first().toLower();
        static const QStringList actions = {QStringLiteral("add"), QStringLiteral("drop"), QStringLiteral("grant"),
                                            QStringLiteral("revoke"), QStringLiteral("list")};
        if (!actions.contains(action))
            throw UsageProblem{QStringLiteral("users: неизвестное действие %1").arg(a.Positional().first())};
        const bool needsLogin = action != QLatin1String("list");
        // The action is itself a positional argument, so list needs exactly one and the other
        // actions need two.
        if (a.Positional().size() != (needsLogin ? 2 : 1))
            throw UsageProblem{needsLogin ? QStringLiteral("users %1: нужно одно имя пользователя").arg(action)
                                          : QStringLiteral("users list: лишние параметры")};
        const QString login = needsLogin ? loginName(a.Positional().at(1)) : QString();
        const bool setup = a.Flag(QStringLiteral("setup"));
        const bool subtree = a.Flag(QStringLiteral("subtree"));
        const bool hasBranch = a.Has(QStringLiteral("branch"));
        // The 0 is only a filler: the code below asks hasBranch, not the number, whether an
        // organisation was given.
        const int givenBranch = hasBranch ? branchNumber(a.Value(QStringLiteral("branch"))) : 0;
        int level = 0;
        if (action == QLatin1String("grant")) {
            if (!hasBranch && !setup)
                throw UsageProblem{QStringLiteral("users grant: задайте --branch ID --level read|enter|approve или --setup")};
            if (hasBranch) {
                // indexOf gives -1 for an unknown word, and for the empty text of an absent
                // --level, so adding one turns both into 0. The valid words give 1 to 3, for
                // example approve at index 2 becomes 3.
                level = levelWords().indexOf(a.Value(QStringLiteral("level")).toLower()) + 1;
                if (level == 0)
                    throw UsageProblem{QStringLiteral("users grant: --level должен быть read, enter или approve")};
            } else if (a.Has(QStringLiteral("level")) || subtree) {
                throw UsageProblem{QStringLiteral("users grant: --level и --subtree задаются вместе с --branch")};
            }
        } else if (action == QLatin1String("revoke")) {
            // Revoke without any option is accepted and means everything the user has; see the end
            // of this method.
            if (subtree || a.Has(QStringLiteral("level")))
                throw UsageProblem{QStringLiteral("users revoke: принимает только --branch ID и --setup")};
        } else if (setup || subtree || hasBranch || a.Has(QStringLiteral("level"))) {
            throw UsageProblem{QStringLiteral("users %1: параметры --branch, --level, --subtree и --setup "
                                              "относятся к grant и revoke").arg(action)};
        }
        // Required for every add, even if the login turns out to exist on the server, because that
        // is not known before connecting.
        if (action == QLatin1String("add") && !qEnvironmentVariableIsSet("KV_NEW_PASSWORD"))
            throw UsageProblem{QStringLiteral("users add: пароль нового пользователя не задан: установите переменную "
                                              "окружения KV_NEW_PASSWORD")};
        if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
            throw UsageProblem{QStringLiteral("users: пароль администратора не задан: установите переменную "
                                              "окружения ISC_PASSWORD")};

        TAliasInfo info;
        const QString alias = a.Value(QStringLiteral("alias"));
        if (!FindAlias(alias, &info))
            throw EDatabaseError(QStringLiteral("Псевдоним %1 не зарегистрирован").arg(alias));
        // Applies to every action, list included, and comes before the connection is made.
        if (TDbSchema::IsLocalPath(info.ServerName))
            throw EDatabaseError(QStringLiteral("База данных псевдонима %1 открывается встроенным сервером, который не "
                                                "проверяет пароли: права пользователей действуют только на сервере "
                                                "Firebird (путь вида host:path)").arg(alias));
        fb::ConnectParams params;
        params.database = info.ServerName;
        // The administrator's name is passed on as typed. loginName is applied only to the user
        // being managed.
        params.user = a.Value(QStringLiteral("user"));
        params.password = qEnvironmentVariable("ISC_PASSWORD");
        std::shared_ptr<fb::Attachment> att = fb::Attachment::connect(params);
        // Shared by all the actions below. An exception anywhere on the way to commit() skips it,
        // so steps that belong together are not committed by halves.
        fb::Transaction tr(att);

        if (action == QLatin1String("list")) {
            // The left joins keep users without any rights: such a user gives one row with a null
            // BRANCH, while a user with three organisations gives three rows.
            const QList<QVariantList> list = rows(
                tr, QStringLiteral("SELECT U.USERNAME, U.SETUP, R.BRANCH, C.NAME, R.SUBTREE, R.RIGHTLEVEL "
                                   "FROM R_USERS U LEFT JOIN R_RIGHTS R ON R.USERNAME = U.USERNAME "
                                   "LEFT JOIN COMPANY C ON C.COMPID = R.BRANCH "
                                   "ORDER BY U.USERNAME, C.NAME, R.BRANCH"));
            // The rows are already copied into the list, so the transaction can end before the
            // output is formatted.
            tr.commit();
            // The query starts from R_USERS, so an empty result means that the table has no users,
            // not just that nobody has rights.
            if (list.isEmpty()) {
                m_out << QStringLiteral("Права не заданы: каждый пользователь может все") << Qt::endl;
                return 0;
            }
            const QStringList head = {QStringLiteral("Пользователь"), QStringLiteral("Настройка"), QStringLiteral("Код"),
                                      QStringLiteral("Организация"), QStringLiteral("С подчиненными"), QStringLiteral("Право")};
            QList<QStringList> table{head};
            for (const QVariantList &r : list) {
                // A null BRANCH comes from the unmatched join. The organisation columns then get
                // placeholders instead of values converted from null.
                const bool none = r.value(2).isNull();
                table.append({r.value(0).toString().trimmed(),
                              r.value(1).toString() == QLatin1String("1") ? QStringLiteral("да") : QStringLiteral("нет"),
                              none ? QStringLiteral("-") : r.value(2).toString(),
                              none ? QStringLiteral("(нет организаций)") : r.value(3).toString().trimmed(),
                              none ? QStringLiteral("-")
                                   : r.value(4).toString() == QLatin1String("1") ? QStringLiteral("да") : QStringLiteral("нет"),
                              none ? QStringLiteral("-") : levelText(r.value(5).toInt())});
            }
            // The heading is the first line of the table, so its words count towards the widths
            // too.
            QList<int> widths(head.size(), 0);
            for (const QStringList &line : table)
                for (int c = 0; c < line.size(); ++c)
                    widths[c] = std::max<int>(widths[c], line.at(c).size());
            for (const QStringList &line : table) {
                QString text;
                // Every cell is padded, the last one included; trimming the finished line removes
                // those trailing blanks.
                for (int c = 0; c < line.size(); ++c)
                    text += (c ? QStringLiteral("  ") : QString()) + line.at(c).leftJustified(widths.at(c));
                m_out << text.trimmed() << Qt::endl;
            }
            return 0;
        }

        if (action == QLatin1String("add")) {
            // Decides between creating the login and only listing it in this database. An existing
            // login keeps its password, and the message says so.
            const bool onServer =
                !rows(tr, QStringLiteral("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {login}).isEmpty();
            if (!onServer) {
                // The statement takes no parameters: the password is written as a literal and
                // goes only to the server.
                exec(tr, QStringLiteral("CREATE USER %1 PASSWORD %2")
                             .arg(login, quotedLiteral(qEnvironmentVariable("KV_NEW_PASSWORD"))));
            }
            // Runs on every add, whether the login is new or not, and before its row is written to
            // R_USERS.
            exec(tr, QStringLiteral("EXECUTE PROCEDURE RP_GRANTRIGHTS"));
            // MATCHING finds an existing row by name, so adding the same user twice leaves one row
            // instead of failing on a duplicate.
            exec(tr, QStringLiteral("UPDATE OR INSERT INTO R_USERS (USERNAME) VALUES (?) MATCHING (USERNAME)"), {login});
            tr.commit();
            m_out << (onServer ? QStringLiteral("Пользователь %1 уже есть на сервере, его пароль не изменен; "
                                                "он добавлен в базу данных без прав")
                               : QStringLiteral("Пользователь %1 создан на сервере и добавлен в базу данных без прав"))
                         .arg(login)
                  << Qt::endl;
            return 0;
        }

        if (action == QLatin1String("drop")) {
            // Must be read before the DELETE, after which the user would no longer be found and
            // the check below could not tell whether there had been one.
            const bool wasListed = listed(tr, login);
            exec(tr, QStringLiteral("DELETE FROM R_USERS WHERE USERNAME = ?"), {login});
            const bool onServer =
                !rows(tr, QStringLiteral("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {login}).isEmpty();
            // It is enough to be known in one of the two places, so a user left only in the
            // database or only on the server can still be removed. That is also why requireListed
            // is not called for drop.
            if (!wasListed && !onServer)
                throw EDatabaseError(QStringLiteral("Пользователь %1 не найден ни в базе данных, ни на сервере").arg(login));
            if (onServer)
                exec(tr, QStringLiteral("DROP USER %1").arg(login));
            tr.commit();
            m_out << QStringLiteral("Пользователь %1 удален").arg(login) << Qt::endl;
            return 0;
        }

        // Only grant and revoke get this far: both change the rights of a user who must already be
        // in R_USERS.
        requireListed(tr, login);
        if (action == QLatin1String("grant")) {
            QStringList done;
            if (hasBranch) {
                const int branch = branchId(tr, givenBranch);
                // One row for each user and organisation, so a new grant replaces the old one
                // entirely. After enter with --subtree, granting read without it leaves level 1
                // and SUBTREE '0'.
                exec(tr, QStringLiteral("UPDATE OR INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) "
                                        "VALUES (?, ?, ?, ?) MATCHING (USERNAME, BRANCH)"),
                     {login, branch, subtree ? QStringLiteral("1") : QStringLiteral("0"), level});
                done << QStringLiteral("право \"%1\" на организацию %2%3")
                            .arg(levelText(level))
                            .arg(branch)
                            .arg(subtree ? QStringLiteral(" с подчиненными") : QString());
            }
            // Independent of the branch part: one call may give both, and 'done' collects the
            // wording of each for a single message.
            if (setup) {
                exec(tr, QStringLiteral("UPDATE R_USERS SET SETUP = '1' WHERE USERNAME = ?"), {login});
                done << QStringLiteral("право настройки шаблонов и условий");
            }
            tr.commit();
            m_out << QStringLiteral("Пользователю %1 дано: %2").arg(login, done.join(QStringLiteral(", "))) << Qt::endl;
            return 0;
        }

        // revoke
        QStringList done;
        if (hasBranch) {
            const int branch = branchId(tr, givenBranch);
            // A DELETE that matches nothing would still succeed, so the right is looked up first
            // and a missing one is reported instead of being announced as revoked.
            if (rows(tr, QStringLiteral("SELECT 1 FROM R_RIGHTS WHERE USERNAME = ? AND BRANCH = ?"), {login, branch}).isEmpty())
                throw EDatabaseError(QStringLiteral("У пользователя %1 нет права на организацию %2").arg(login).arg(branch));
            exec(tr, QStringLiteral("DELETE FROM R_RIGHTS WHERE USERNAME = ? AND BRANCH = ?"), {login, branch});
            done << QStringLiteral("право на организацию %1").arg(branch);
        }
        // The setup right goes when --setup is given, alone or with --branch, and also when
        // neither is given. With --branch alone it is kept.
        if (setup || !hasBranch) {
            exec(tr, QStringLiteral("UPDATE R_USERS SET SETUP = '0' WHERE USERNAME = ?"), {login});
            done << QStringLiteral("право настройки шаблонов и условий");
        }
        // No option at all removes the rights to every organisation, in addition to the setup
        // right cleared above. The R_USERS row stays, so the user remains listed. The text is
        // prepended so that the organisations come first in the message.
        if (!hasBranch && !setup) {
            exec(tr, QStringLiteral("DELETE FROM R_RIGHTS WHERE USERNAME = ?"), {login});
            done.prepend(QStringLiteral("права на все организации"));
        }
        tr.commit();
        m_out << QStringLiteral("У пользователя %1 отозваны: %2").arg(login, done.join(QStringLiteral(", "))) << Qt::endl;
        return 0;
    } catch (const UsageProblem &p) {
        // A separate handler is needed because UsageProblem is not a std::exception. Only this one
        // adds the reminder of how to call the command.
        m_err << QStringLiteral("Ошибка: ") << p.Message << Qt::endl
              << QStringLiteral("Вызов: kvconsole users -alias NAME -user ADMIN add|drop|grant|revoke|list ... "
                                "(kvconsole help)")
              << Qt::endl;
        return 2;
    } catch (const std::exception &e) {
        m_err << QStringLiteral("Ошибка: ") << describe(e) << Qt::endl;
        return 1;
    }
}
