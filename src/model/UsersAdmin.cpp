/*
 * Keeps the list of a database's users and their rights in R_USERS and R_RIGHTS, and creates or
 * deletes their server logins. The methods that list or change users first call
 * RequireAdministrator, then do their work in a transaction from inTransaction, where a thrown
 * error skips the commit. Statements go through rows and exec with bound parameters, except for
 * the one probe in checkNewLogin, which needs the name in the SQL text. Server logins are handled
 * through the service manager with the stored credentials, outside those transactions, so Add
 * creates the login before listing it and DropLogin finishes its checks before deleting.
 */
#include "model/UsersAdmin.h"

#include "components/db/DBErrors.h"
#include "components/db/FbService.h"

#include <QRegularExpression>

namespace {

// Runs one statement and returns its whole result as copied values, so callers can use them after
// the statement is closed. Callers chain value(0).value(0) on the result: with no rows this gives
// a null QVariant, which reads as an empty string or 0 and needs no separate check.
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
    } else if (st.columnCount() > 0) {
        const QVector<QVariant> r = st.row();
        result.append(QVariantList(r.begin(), r.end()));
    }
    st.close();
    return result;
}

void exec(fb::Transaction &tr, const QString &sql, const QVariantList &params = {})
{
    rows(tr, sql, params);
}

// A login named by the administrator for a user already listed (which may predate the
// rules of CheckedLogin): upper case, as the server keeps unquoted names.
QString normalised(const QString &given)
{
    const QString login = given.trimmed().toUpper();
    if (login.isEmpty())
        throw EDatabaseError(QStringLiteral("Не задано имя пользователя"));
    return login;
}

// The flag columns hold the characters '1' and '0'; List compares them with "1" when reading them
// back.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Runs fn in a transaction of its own, committed when fn returns.
template <typename Fn>
auto inTransaction(const std::shared_ptr<fb::Attachment> &att, Fn fn)
{
    fb::Transaction tr(att);
    // A void result cannot be kept in a variable across the commit, hence the two branches. If fn
    // throws, commit is not reached in either of them, and methods such as Remove rely on that to
    // abandon a change already executed.
    if constexpr (std::is_void_v<decltype(fn(tr))>) {
        fn(tr);
        tr.commit();
    } else {
        auto result = fn(tr);
        tr.commit();
        return result;
    }
}

} // namespace

TUsersAdmin::TUsersAdmin(std::shared_ptr<fb::Attachment> attachment, fb::ConnectParams credentials)
    : m_attachment(std::move(attachment))
    , m_credentials(std::move(credentials))
{
}

QString TUsersAdmin::CheckedLogin(const QString &given)
{
    // One letter plus up to 30 further characters gives the limit of 31. The pattern also keeps
    // out quotes and blanks, which matters because checkNewLogin puts the name unquoted into a
    // statement.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    const QString login = given.trimmed().toUpper();
    if (!identifier.match(login).hasMatch())
        throw EDatabaseError(QStringLiteral("Недопустимое имя пользователя \"%1\": латинские буквы, цифры, _ и $, "
                                            "не длиннее 31 знака, первой - буква")
                                 .arg(given));
    if (login == QLatin1String("PUBLIC"))
        throw EDatabaseError(QStringLiteral("Имя PUBLIC означает в базе данных всех пользователей сразу: "
                                            "пользователя с таким именем завести нельзя"));
    // The pattern allows $ inside a name, so a name such as RDB$ADMIN gets this far and has to be
    // refused by its prefix.
    for (const char *prefix : {"RDB$", "MON$", "SEC$"})
        if (login.startsWith(QLatin1String(prefix)))
            throw EDatabaseError(QStringLiteral("Имена, начинающиеся с %1, принадлежат самому серверу базы данных: "
                                                "пользователя \"%2\" завести нельзя")
                                     .arg(QLatin1String(prefix), login));
    return login;
}

QString TUsersAdmin::LevelText(int level)
{
    switch (level) {
    case 1: return QStringLiteral("чтение");
    case 2: return QStringLiteral("ввод");
    case 3: return QStringLiteral("утверждение");
    default: return QStringLiteral("нет");
    }
}

QString TUsersAdmin::OpenWarning()
{
    return QStringLiteral("Это последний пользователь в списке базы данных. Когда в списке никого нет, права не "
                          "действуют: каждый, кто может войти на сервер, сможет читать, вводить и утверждать отчеты "
                          "всех организаций, настраивать шаблоны и вести справочники.");
}

// The owner of the database is taken to be the owner of its system table RDB$DATABASE. Names in
// the system tables are padded with blanks, so without trimming the comparisons with a login would
// fail. The result is empty when the query finds no row.
QString TUsersAdmin::owner(fb::Transaction &tr)
{
    return rows(tr, QStringLiteral("SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE'"))
        .value(0)
        .value(0)
        .toString()
        .trimmed();
}

bool TUsersAdmin::IsAdministrator()
{
    return inTransaction(m_attachment, [&](fb::Transaction &tr) {
        const QVariantList me = rows(tr, QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE")).value(0);
        const QString user = me.value(0).toString().trimmed();
        // The owner is queried only when neither the name SYSDBA nor the role RDB$ADMIN has
        // settled the matter.
        return user == QLatin1String("SYSDBA") || me.value(1).toString().trimmed() == QLatin1String("RDB$ADMIN")
               || user == owner(tr);
    });
}

void TUsersAdmin::RequireAdministrator()
{
    if (!IsAdministrator())
        throw EDatabaseError(QStringLiteral("Пользователь %1 не может вести пользователей и их права: это делает "
                                            "администратор базы данных (SYSDBA, владелец базы данных или "
                                            "пользователь с ролью RDB$ADMIN)")
                                 .arg(m_credentials.user.isEmpty() ? QStringLiteral("SYSDBA")
                                                                   : m_credentials.user.toUpper()));
}

QList<TUserInfo> TUsersAdmin::List()
{
    RequireAdministrator();
    return inTransaction(m_attachment, [&](fb::Transaction &tr) {
        QList<TUserInfo> list;
        const QString own = owner(tr);
        TUserInfo sysdba;
        sysdba.Login = QStringLiteral("SYSDBA");
        sysdba.Administrator = sysdba.Setup = sysdba.Dict = sysdba.ClosePeriods = true;
        list.append(sysdba);
        if (!own.isEmpty() && own != QLatin1String("SYSDBA")) {
            TUserInfo o = sysdba;
            o.Login = own;
            list.append(o);
        }
        // The outer joins keep users without any right, with a null BRANCH, and rights whose
        // organisation is not in COMPANY, with an empty name. Sorting by USERNAME first is
        // required: the loop below starts a new user whenever the login differs from the last one
        // in the list.
        const QList<QVariantList> r = rows(
            tr, QStringLiteral("SELECT U.USERNAME, U.SETUP, U.DICT, R.BRANCH, C.NAME, R.SUBTREE, R.RIGHTLEVEL, "
                               "U.CLOSEPERIODS "
                               "FROM R_USERS U LEFT JOIN R_RIGHTS R ON R.USERNAME = U.USERNAME "
                               "LEFT JOIN COMPANY C ON C.COMPID = R.BRANCH "
                               "ORDER BY U.USERNAME, C.NAME, R.BRANCH"));
        for (const QVariantList &line : r) {
            const QString login = line.value(0).toString().trimmed();
            // The check for Administrator matters when the owner also stands in R_USERS: his first
            // row then opens an ordinary entry of its own, and his further rows join that entry,
            // not the administrator's one.
            if (list.isEmpty() || list.last().Login != login || list.last().Administrator) {
                TUserInfo u;
                u.Login = login;
                u.Setup = line.value(1).toString() == QLatin1String("1");
                u.Dict = line.value(2).toString() == QLatin1String("1");
                u.ClosePeriods = line.value(7).toString() == QLatin1String("1");
                list.append(u);
            }
            if (!line.value(3).isNull())
                list.last().Grants.append({line.value(3).toInt(), line.value(4).toString().trimmed(),
                                           line.value(5).toString() == QLatin1String("1"), line.value(6).toInt()});
        }
        return list;
    });
}

// Takes the login as it is given, without the trimming and upper-casing done by the methods that
// change rights, and does not ask for an administrator. The same holds for LoginExists and
// IsLastListed.
bool TUsersAdmin::Listed(const QString &login)
{
    return inTransaction(m_attachment, [&](fb::Transaction &tr) {
        return !rows(tr, QStringLiteral("SELECT 1 FROM R_USERS WHERE USERNAME = ?"), {login}).isEmpty();
    });
}

bool TUsersAdmin::LoginExists(const QString &login)
{
    return inTransaction(m_attachment, [&](fb::Transaction &tr) {
        return !rows(tr, QStringLiteral("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {login}).isEmpty();
    });
}

bool TUsersAdmin::IsLastListed(const QString &login)
{
    return inTransaction(m_attachment, [&](fb::Transaction &tr) {
        // NULLIF makes the given login null, so the second count is the number of other users. A
        // list of one gives 1 and 0 for that user, and 1 and 1 for somebody else; the first count
        // keeps an empty list, 0 and 0, from answering true.
        const QVariantList r = rows(tr, QStringLiteral("SELECT COUNT(*), COUNT(NULLIF(USERNAME, ?)) FROM R_USERS"),
                                    {login})
                                   .value(0);
        return r.value(0).toInt() > 0 && r.value(1).toInt() == 0;
    });
}

// Runs in the caller's transaction, ahead of the change. Without it an UPDATE or DELETE for an
// unknown login would simply touch no rows and look like a success.
void TUsersAdmin::requireListed(fb::Transaction &tr, const QString &login)
{
    if (rows(tr, QStringLiteral("SELECT 1 FROM R_USERS WHERE USERNAME = ?"), {login}).isEmpty())
        throw EDatabaseError(QStringLiteral("Пользователь %1 не добавлен в эту базу данных").arg(login));
}

// Expects a login that has passed CheckedLogin, since the name becomes part of the SQL text below.
void TUsersAdmin::checkNewLogin(fb::Transaction &tr, const QString &login)
{
    // The server's own parser decides what is a reserved word of its version.
    try {
        // The name is tried as an unquoted column alias, and the statement is never executed. A
        // word such as SELECT cannot stand there, so the error raised is reported as a reserved
        // word.
        fb::Statement st(tr, QStringLiteral("SELECT 1 AS %1 FROM RDB$DATABASE").arg(login));
        st.close();
    } catch (const EDBEngineError &) {
        throw EDatabaseError(QStringLiteral("\"%1\" - служебное слово языка SQL: такое имя пользователя сервер "
                                            "не примет в своих командах. Выберите другое имя")
                                 .arg(login));
    }
    if (!rows(tr, QStringLiteral("SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?"), {login}).isEmpty())
        throw EDatabaseError(QStringLiteral("\"%1\" - имя роли базы данных: пользователя с таким именем завести "
                                            "нельзя")
                                 .arg(login));
    if (login == QLatin1String("SYSDBA") || login == owner(tr))
        throw EDatabaseError(QStringLiteral("%1 - администратор этой базы данных: права на него не действуют, "
                                            "добавлять его не нужно")
                                 .arg(login));
}

TUserAdded TUsersAdmin::Add(const QString &given, const QString &password, bool resetRights)
{
    const QString login = CheckedLogin(given);
    RequireAdministrator();
    TUserAdded result;
    // The checks come before anything is changed, so a refused name leaves no login behind on the
    // server.
    const bool exists = inTransaction(m_attachment, [&](fb::Transaction &tr) {
        checkNewLogin(tr, login);
        return !rows(tr, QStringLiteral("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {login}).isEmpty();
    });
    if (!exists) {
        // A password is required only here; for a login that already exists the given one is
        // ignored.
        if (password.isEmpty())
            throw EDatabaseError(QStringLiteral("Пользователя %1 нет на сервере: чтобы его создать, задайте пароль")
                                     .arg(login));
        try {
            fb::addServerUser(m_credentials, login, password);
        } catch (const EDBEngineError &e) {
            // The outer text explains the likely cause, while e.Errors() carries the server's own
            // messages along.
            throw EDBEngineError(QStringLiteral("Не удалось создать пользователя %1 на сервере: создавать "
                                                "пользователей сервера может SYSDBA или администратор сервера")
                                     .arg(login),
                                 e.Errors());
        }
        result.CreatedLogin = true;
    }
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        // The privileges are renewed on each call, also when the login is already listed and
        // nothing else changes. The first output value is the text about skipped objects.
        result.Skipped = rows(tr, QStringLiteral("EXECUTE PROCEDURE RP_GRANTRIGHTS")).value(0).value(0).toString();
        result.WasListed = !rows(tr, QStringLiteral("SELECT 1 FROM R_USERS WHERE USERNAME = ?"), {login}).isEmpty();
        if (!result.WasListed) {
            // resetRights has no effect on a login that was not listed before, and RightsReset
            // then stays false.
            exec(tr, QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES (?)"), {login});
        } else if (resetRights) {
            exec(tr, QStringLiteral("DELETE FROM R_RIGHTS WHERE USERNAME = ?"), {login});
            exec(tr, QStringLiteral("UPDATE R_USERS SET SETUP = '0', DICT = '0', CLOSEPERIODS = '0' WHERE USERNAME = ?"),
                 {login});
            result.RightsReset = true;
        }
    });
    return result;
}

void TUsersAdmin::Grant(const QString &given, int branch, bool subtree, int level)
{
    const QString login = normalised(given);
    // Level 0 is refused too: a right is taken away with Revoke, not stored as "none".
    if (level < 1 || level > 3)
        throw EDatabaseError(QStringLiteral("Неизвестное право %1: бывают чтение, ввод и утверждение").arg(level));
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        if (rows(tr, QStringLiteral("SELECT 1 FROM COMPANY WHERE COMPID = ?"), {branch}).isEmpty())
            throw EDatabaseError(QStringLiteral("Организация с COMPID = %1 не найдена").arg(branch));
        // MATCHING keeps one row per user and organisation. Granting level 1 on organisation 5 and
        // then level 3 with its subtree leaves a single row with level 3 and SUBTREE '1'.
        exec(tr, QStringLiteral("UPDATE OR INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) "
                                "VALUES (?, ?, ?, ?) MATCHING (USERNAME, BRANCH)"),
             {login, branch, flag(subtree), level});
    });
}

void TUsersAdmin::SetSetup(const QString &given, bool allowed)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        exec(tr, QStringLiteral("UPDATE R_USERS SET SETUP = ? WHERE USERNAME = ?"), {flag(allowed), login});
    });
}

void TUsersAdmin::SetDict(const QString &given, bool allowed)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        exec(tr, QStringLiteral("UPDATE R_USERS SET DICT = ? WHERE USERNAME = ?"), {flag(allowed), login});
    });
}

void TUsersAdmin::SetClosePeriods(const QString &given, bool allowed)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        exec(tr, QStringLiteral("UPDATE R_USERS SET CLOSEPERIODS = ? WHERE USERNAME = ?"), {flag(allowed), login});
    });
}

void TUsersAdmin::Revoke(const QString &given, int branch)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        // RETURNING shows whether a row was deleted: without a match the value is null, whether
        // the server returns an empty row or none, and the error is raised.
        if (rows(tr, QStringLiteral("DELETE FROM R_RIGHTS WHERE USERNAME = ? AND BRANCH = ? RETURNING BRANCH"),
                 {login, branch})
                .value(0)
                .value(0)
                .isNull())
            throw EDatabaseError(QStringLiteral("У пользователя %1 нет права на организацию с COMPID = %2")
                                     .arg(login)
                                     .arg(branch));
    });
}

// The user stays in R_USERS, now with no rights; taking him off the list is left to Remove.
void TUsersAdmin::RevokeAll(const QString &given)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        exec(tr, QStringLiteral("DELETE FROM R_RIGHTS WHERE USERNAME = ?"), {login});
        exec(tr, QStringLiteral("UPDATE R_USERS SET SETUP = '0', DICT = '0', CLOSEPERIODS = '0' WHERE USERNAME = ?"),
             {login});
    });
}

void TUsersAdmin::Remove(const QString &given, bool allowOpen)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        requireListed(tr, login);
        exec(tr, QStringLiteral("DELETE FROM R_USERS WHERE USERNAME = ?"), {login});
        // The list is checked after the delete, so the query sees what would remain. If it is
        // empty and allowOpen is false, the exception skips the commit and the delete does not
        // take effect.
        if (!allowOpen && rows(tr, QStringLiteral("SELECT 1 FROM R_USERS ROWS 1")).isEmpty())
            throw EDatabaseError(OpenWarning() + QStringLiteral(" Пользователь %1 не удален.").arg(login));
    });
}

void TUsersAdmin::DropLogin(const QString &given)
{
    const QString login = normalised(given);
    RequireAdministrator();
    inTransaction(m_attachment, [&](fb::Transaction &tr) {
        // CURRENT_USER is compared as well because someone attached with the role RDB$ADMIN is
        // neither SYSDBA nor the owner, and would otherwise be able to delete his own login.
        if (login == QLatin1String("SYSDBA") || login == owner(tr)
            || login == rows(tr, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).value(0).value(0).toString().trimmed())
            throw EDatabaseError(QStringLiteral("%1 - администратор этой базы данных: его вход на сервер не удаляется")
                                     .arg(login));
        // Only the list of this database is consulted; a listing in another database of the same
        // server is not noticed here.
        if (!rows(tr, QStringLiteral("SELECT 1 FROM R_USERS WHERE USERNAME = ?"), {login}).isEmpty())
            throw EDatabaseError(QStringLiteral("Пользователь %1 еще есть в списке этой базы данных: сначала удалите "
                                                "его из базы данных")
                                     .arg(login));
        if (rows(tr, QStringLiteral("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = ?"), {login}).isEmpty())
            throw EDatabaseError(QStringLiteral("Пользователя %1 нет на сервере").arg(login));
    });
    // Reached only when the checks above have passed and their transaction is finished. The
    // deletion goes through the service manager with the stored credentials, so being the owner of
    // the database may not be enough for it.
    try {
        fb::deleteServerUser(m_credentials, login);
    } catch (const EDBEngineError &e) {
        throw EDBEngineError(QStringLiteral("Не удалось удалить пользователя %1 с сервера: это может SYSDBA или "
                                            "администратор сервера")
                                 .arg(login),
                             e.Errors());
    }
}
