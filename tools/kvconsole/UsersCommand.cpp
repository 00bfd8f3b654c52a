/*
 * Carries out one user-administration action per call, going from checks to changes: arguments and
 * environment first, then the alias, then the connection and the administrator test, and only then
 * the action. Option combinations are settled before anything is connected, so a wrong one leaves
 * the server untouched. The parsed values are locals that the action branches read, while
 * TUsersAdmin does the database work. Each branch returns for itself, and revoke is what remains
 * after the others. Both handlers at the bottom turn failures into a message and an exit code.
 */
#include "UsersCommand.h"

#include "ConsoleSupport.h"

#include "components/db/AliasFile.h"
#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/DbSchema.h"
#include "model/UsersAdmin.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Options that take a value. One parser call serves all the actions, so these two lists hold the
// names of every action together, and Run itself refuses those that do not belong to the one
// requested.
const QStringList kValued = {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("branch"),
                              QStringLiteral("level")};
const QStringList kFlags = {QStringLiteral("subtree"), QStringLiteral("setup"), QStringLiteral("dict"),
                             QStringLiteral("close-periods"), QStringLiteral("login"), QStringLiteral("open"),
                             QStringLiteral("reset")};

// A name that CheckedLogin rejects is the caller's mistake, so its database error is rethrown as
// UsageProblem and ends in exit code 2 instead of 1.
QString loginName(const QString &given)
{
    try {
        return TUsersAdmin::CheckedLogin(given);
    } catch (const EDatabaseError &e) {
        throw UsageProblem{e.Message()};
    }
}

// The order carries meaning: Run takes the position plus one as the level, so read is 1, enter 2
// and approve 3. Reordering or inserting words changes the level that is granted.
const QStringList &levelWords()
{
    static const QStringList words = {QStringLiteral("read"), QStringLiteral("enter"), QStringLiteral("approve")};
    return words;
}

// Checks only that the text is an integer; whether such an organisation exists is not asked here.
int branchNumber(const QString &text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw UsageProblem{QStringLiteral("--branch: нужен код организации (COMPID), а не \"%1\"").arg(text)};
    return id;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("да") : QStringLiteral("нет");
}

} // namespace

// Only references are kept, so both streams must outlive the command.
TUsersCommand::TUsersCommand(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
}

// Neither usage errors nor standard exceptions leave this method: they are printed to m_err and
// become the exit code, so the caller has nothing to catch for them.
int TUsersCommand::Run(const QStringList &arguments)
{
    try {
        // Two passwords are in play here, the administrator's and the new user's, so the usual
        // hint is replaced by one that names both variables.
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
        // The action itself is the first positional argument, so an action with a login needs
        // exactly two and list exactly one.
        if (a.Positional().size() != (needsLogin ? 2 : 1))
            throw UsageProblem{needsLogin ? QStringLiteral("users %1: нужно одно имя пользователя").arg(action)
                                          : QStringLiteral("users list: лишние параметры")};
        // Only add checks the form of the name, since it may create the login. The other actions
        // just fold it to upper case, as Firebird does with unquoted names.
        const QString login = needsLogin ? (action == QLatin1String("add") ? loginName(a.Positional().at(1))
                                                                           : a.Positional().at(1).toUpper())
                                         : QString();
        const bool setup = a.Flag(QStringLiteral("setup"));
        const bool dict = a.Flag(QStringLiteral("dict"));
        const bool closing = a.Flag(QStringLiteral("close-periods"));
        const bool subtree = a.Flag(QStringLiteral("subtree"));
        const bool hasBranch = a.Has(QStringLiteral("branch"));
        // The 0 is only a filler; whether a branch was given is always asked of hasBranch, because
        // 0 is also a number that can be typed.
        const int givenBranch = hasBranch ? branchNumber(a.Value(QStringLiteral("branch"))) : 0;
        int level = 0;
        // From here to the connection each action is held to its own options. One that does not
        // belong is an error and is not ignored, so nobody believes it took effect.
        if (action == QLatin1String("grant")) {
            if (!hasBranch && !setup && !dict && !closing)
                throw UsageProblem{QStringLiteral("users grant: задайте --branch ID --level read|enter|approve, "
                                                  "--setup, --dict или --close-periods")};
            if (hasBranch) {
                // An unknown or missing word gives index -1 and so level 0, which is refused next;
                // "Enter" is lowered, found at index 1 and gives level 2.
                level = levelWords().indexOf(a.Value(QStringLiteral("level")).toLower()) + 1;
                if (level == 0)
                    throw UsageProblem{QStringLiteral("users grant: --level должен быть read, enter или approve")};
            } else if (a.Has(QStringLiteral("level")) || subtree) {
                throw UsageProblem{QStringLiteral("users grant: --level и --subtree задаются вместе с --branch")};
            }
        } else if (action == QLatin1String("revoke")) {
            // A revoke takes the whole right on an organisation away, so a level or a subtree has
            // no place in it. Giving no option at all is allowed and means everything, see below.
            if (subtree || a.Has(QStringLiteral("level")))
                throw UsageProblem{QStringLiteral("users revoke: принимает только --branch ID, --setup, --dict и "
                                                  "--close-periods")};
        } else if (setup || dict || closing || subtree || hasBranch || a.Has(QStringLiteral("level"))) {
            throw UsageProblem{QStringLiteral("users %1: параметры --branch, --level, --subtree, --setup, --dict и "
                                              "--close-periods относятся к grant и revoke").arg(action)};
        }
        if (action != QLatin1String("drop") && (a.Flag(QStringLiteral("login")) || a.Flag(QStringLiteral("open"))))
            throw UsageProblem{QStringLiteral("users %1: --login и --open относятся к drop").arg(action)};
        if (action != QLatin1String("add") && a.Flag(QStringLiteral("reset")))
            throw UsageProblem{QStringLiteral("users %1: --reset относится к add").arg(action)};
        // The last check that needs no alias or connection. Only an unset variable is refused, an
        // empty one passes.
        if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
            throw UsageProblem{QStringLiteral("users: пароль администратора не задан: установите переменную "
                                              "окружения ISC_PASSWORD")};

        TAliasInfo info;
        const QString alias = a.Value(QStringLiteral("alias"));
        if (!FindAlias(alias, &info))
            throw EDatabaseError(QStringLiteral("Псевдоним %1 не зарегистрирован").arg(alias));
        // Refused before connecting: rights recorded for a database opened without a password
        // check would bind nobody.
        if (TDbSchema::IsLocalPath(info.ServerName))
            throw EDatabaseError(QStringLiteral("База данных псевдонима %1 открывается встроенным сервером, который не "
                                                "проверяет пароли: права пользователей действуют только на сервере "
                                                "Firebird (путь вида host:path)").arg(alias));
        fb::ConnectParams params;
        params.database = info.ServerName;
        params.user = a.Value(QStringLiteral("user"));
        params.password = qEnvironmentVariable("ISC_PASSWORD");
        std::shared_ptr<fb::Attachment> att = fb::Attachment::connect(params);
        TUsersAdmin admin(att, params);
        // Stands ahead of all the actions, list included, so none of the branches below needs a
        // check of its own.
        admin.RequireAdministrator();

        if (action == QLatin1String("list")) {
            const QList<TUserInfo> list = admin.List();
            const QStringList head = {QStringLiteral("Пользователь"), QStringLiteral("Настройка"),
                                      QStringLiteral("Справочники"), QStringLiteral("Закрытие периодов"),
                                      QStringLiteral("Код"), QStringLiteral("Организация"),
                                      QStringLiteral("С подчиненными"), QStringLiteral("Право")};
            // The header is the first row of the table, so it takes part in the column widths like
            // the rest. Every row appended below must have as many cells as it has, because the
            // widths are indexed without a bounds check.
            QList<QStringList> table{head};
            // Administrators do not count here: they have full rights anyway, and the closing note
            // is about whether any ordinary user is listed.
            bool anyListed = false;
            for (const TUserInfo &u : list) {
                if (u.Administrator) {
                    table.append({u.Login, yesNo(true), yesNo(true), yesNo(true), QStringLiteral("-"),
                                  QStringLiteral("(администратор: все организации, без ограничений)"),
                                  QStringLiteral("-"), QStringLiteral("все")});
                    continue;
                }
                anyListed = true;
                // A user without organisations still gets one row; otherwise the general rights
                // would not show. A user with three grants gets three rows, each repeating those
                // rights.
                if (u.Grants.isEmpty())
                    table.append({u.Login, yesNo(u.Setup), yesNo(u.Dict), yesNo(u.ClosePeriods), QStringLiteral("-"),
                                  QStringLiteral("(нет организаций)"), QStringLiteral("-"), QStringLiteral("-")});
                for (const TUserGrant &g : u.Grants)
                    table.append({u.Login, yesNo(u.Setup), yesNo(u.Dict), yesNo(u.ClosePeriods),
                                  QString::number(g.Branch), g.BranchName,
                                  yesNo(g.Subtree), TUsersAdmin::LevelText(g.Level)});
            }
            QList<int> widths(head.size(), 0);
            for (const QStringList &line : table)
                for (int c = 0; c < line.size(); ++c)
                    widths[c] = std::max<int>(widths[c], line.at(c).size());
            for (const QStringList &line : table) {
                QString text;
                for (int c = 0; c < line.size(); ++c)
                    text += (c ? QStringLiteral("  ") : QString()) + line.at(c).leftJustified(widths.at(c));
                // Every cell is padded, the last one too, and trimming takes the blanks off the
                // end of the line.
                m_out << text.trimmed() << Qt::endl;
            }
            // With nobody listed the rights are not in force, so a table of administrators alone
            // must not be read as a closed database.
            if (!anyListed)
                m_out << QStringLiteral("Пользователи не заданы: права не действуют, каждый пользователь может все")
                      << Qt::endl;
            return 0;
        }

        if (action == QLatin1String("add")) {
            const QString password = qEnvironmentVariable("KV_NEW_PASSWORD");
            // A password is required only when the login has to be created. The server is asked
            // about the login only if the variable is empty, and a missing password is still a
            // usage error although the connection is already open.
            if (password.isEmpty() && !admin.LoginExists(login))
                throw UsageProblem{QStringLiteral("users add: пароль нового пользователя не задан: установите "
                                                  "переменную окружения KV_NEW_PASSWORD")};
            const TUserAdded added = admin.Add(login, password, a.Flag(QStringLiteral("reset")));
            if (!added.Skipped.isEmpty())
                m_out << QStringLiteral("Объекты других владельцев не получили прав: %1").arg(added.Skipped) << Qt::endl;
            // The message follows what Add reports: a user already listed either lost the old
            // rights (--reset) or keeps them, while a newly listed one starts without rights,
            // whether the login was created now or existed before.
            if (added.WasListed)
                m_out << (added.RightsReset ? QStringLiteral("Пользователь %1 уже был в базе данных; его права отозваны")
                                            : QStringLiteral("Пользователь %1 уже есть в базе данных и сохраняет свои "
                                                             "права (отозвать их: add --reset)"))
                             .arg(login)
                      << Qt::endl;
            else
                m_out << (added.CreatedLogin
                              ? QStringLiteral("Пользователь %1 создан на сервере и добавлен в базу данных без прав")
                              : QStringLiteral("Пользователь %1 уже есть на сервере, его пароль не изменен; "
                                               "он добавлен в базу данных без прав"))
                             .arg(login)
                      << Qt::endl;
            return 0;
        }

        if (action == QLatin1String("drop")) {
            const bool dropLogin = a.Flag(QStringLiteral("login"));
            const bool listed = admin.Listed(login);
            // With --login an unlisted user is accepted, so a login can still be deleted from the
            // server after it has left the database.
            if (!listed && !dropLogin)
                throw EDatabaseError(QStringLiteral("Пользователь %1 не добавлен в эту базу данных").arg(login));
            if (listed) {
                // Removing the last listed user would leave the rights without force and the
                // database open to everyone, so it takes an explicit --open.
                if (admin.IsLastListed(login) && !a.Flag(QStringLiteral("open")))
                    throw EDatabaseError(TUsersAdmin::OpenWarning()
                                         + QStringLiteral(" Пользователь %1 не удален; чтобы удалить его все же, "
                                                          "добавьте --open").arg(login));
                admin.Remove(login, true);
                m_out << QStringLiteral("Пользователь %1 удален из базы данных").arg(login) << Qt::endl;
            }
            if (dropLogin) {
                // Comes after the removal from the database. If it fails, the user is already
                // unlisted, and the same command with --login can be repeated because of the test
                // above.
                admin.DropLogin(login);
                m_out << QStringLiteral("Вход пользователя %1 на сервер удален").arg(login) << Qt::endl;
            } else {
                m_out << QStringLiteral("Вход на сервер сохранен (удалить и его: drop --login)") << Qt::endl;
            }
            return 0;
        }

        if (action == QLatin1String("grant")) {
            QStringList done;
            // Rights are given only to a user already added; grant does not add one by itself.
            if (!admin.Listed(login))
                throw EDatabaseError(QStringLiteral("Пользователь %1 не добавлен в базу данных (kvconsole users ... add %1)")
                                         .arg(login));
            // Several rights can be given in one command, each by its own call. The texts gather
            // in done and are printed together at the end, so a failure in between prints the
            // error and no success line.
            if (hasBranch) {
                admin.Grant(login, givenBranch, subtree, level);
                done << QStringLiteral("право \"%1\" на организацию %2%3")
                            .arg(TUsersAdmin::LevelText(level))
                            .arg(givenBranch)
                            .arg(subtree ? QStringLiteral(" с подчиненными") : QString());
            }
            if (setup) {
                admin.SetSetup(login, true);
                done << QStringLiteral("право настройки шаблонов и условий");
            }
            if (dict) {
                admin.SetDict(login, true);
                done << QStringLiteral("право ведения справочников");
            }
            if (closing) {
                admin.SetClosePeriods(login, true);
                done << QStringLiteral("право закрывать и открывать периоды");
            }
            // Both texts go into one arg call, so a percent sign inside the login or the list is
            // not taken for a placeholder.
            m_out << QStringLiteral("Пользователю %1 дано: %2").arg(login, done.join(QStringLiteral(", "))) << Qt::endl;
            return 0;
        }

        // revoke
        QStringList done;
        // Without options revoke takes everything: the organisations and the three general rights.
        // The user is not removed from the database by this branch; that is the work of drop.
        if (!hasBranch && !setup && !dict && !closing) {
            admin.RevokeAll(login);
            done << QStringLiteral("права на все организации") << QStringLiteral("право настройки шаблонов и условий")
                 << QStringLiteral("право ведения справочников")
                 << QStringLiteral("право закрывать и открывать периоды");
        } else {
            // With options only the named rights go. "revoke IVAN --branch 12 --dict" makes two
            // calls, Revoke for 12 and SetDict with false, and touches neither the setup nor the
            // period right.
            if (hasBranch) {
                admin.Revoke(login, givenBranch);
                done << QStringLiteral("право на организацию %1").arg(givenBranch);
            }
            if (setup) {
                admin.SetSetup(login, false);
                done << QStringLiteral("право настройки шаблонов и условий");
            }
            if (dict) {
                admin.SetDict(login, false);
                done << QStringLiteral("право ведения справочников");
            }
            if (closing) {
                admin.SetClosePeriods(login, false);
                done << QStringLiteral("право закрывать и открывать периоды");
            }
        }
        m_out << QStringLiteral("У пользователя %1 отозваны: %2").arg(login, done.join(QStringLiteral(", "))) << Qt::endl;
        return 0;
    } catch (const UsageProblem &p) {
        // UsageProblem is a plain struct and no std::exception, so it needs this handler of its
        // own. The call syntax is printed only here, where the command line or the environment was
        // at fault.
        m_err << QStringLiteral("Ошибка: ") << p.Message << Qt::endl
              << QStringLiteral("Вызов: kvconsole users -alias NAME -user ADMIN add|drop|grant|revoke|list ... "
                                "(kvconsole help)")
              << Qt::endl;
        return 2;
    } catch (const std::exception &e) {
        m_err << QStringLiteral("Ошибка: ") << DescribeFailure(e) << Qt::endl;
        // Code 1 tells a script that the command was well formed but could not be carried out.
        return 1;
    }
}
