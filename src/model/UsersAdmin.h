#pragma once

// The users of a reporting database on a Firebird server and their rights, kept by an
// administrator (SYSDBA, the database's owner, or a user attached with the role RDB$ADMIN).
// The console's "users" command and the dictionaries program's users window both work
// through this class.
//
// A user is listed in R_USERS (with the flags SETUP, templates and conditions, DICT, the
// dictionaries, and CLOSEPERIODS, closing and reopening periods) and has rights on
// organisations in R_RIGHTS. A login of the server is a
// separate thing: one login may be listed in several databases, so removing a user from
// this database leaves the login unless that is asked for separately. New logins are made
// through the server's service manager, so that the password is never part of a statement's
// text (statements are visible to administrators in the monitoring tables).
//
// Every operation runs in a transaction of its own, committed when it succeeds; failures are
// EDatabaseError with a Russian text (the server's own text in the chain where it came from
// the server).

#include "components/db/FbClient.h"

#include <QList>
#include <QString>

#include <memory>

struct TUserGrant
{
    int Branch = 0;     // COMPID
    QString BranchName; // as the register shows it
    bool Subtree = false;
    int Level = 0; // 1 read, 2 enter, 3 approve
};

struct TUserInfo
{
    QString Login;
    // SYSDBA or the database's owner: never bound by rights, not listed in R_USERS.
    bool Administrator = false;
    bool Setup = false;
    bool Dict = false;
    bool ClosePeriods = false;
    QList<TUserGrant> Grants;
};

struct TUserAdded
{
    bool CreatedLogin = false; // the login was made on the server
    bool WasListed = false;    // the login was already listed in this database
    bool RightsReset = false;  // ... and its earlier rights were taken away
    // Objects of other owners that got no privileges when the privileges were renewed.
    QString Skipped;
};

class TUsersAdmin
{
public:
    // attachment: a connection of the administrator to the database; credentials: the same
    // administrator's database, user, password and role, for the server's service manager.
    TUsersAdmin(std::shared_ptr<fb::Attachment> attachment, fb::ConnectParams credentials);

    // The login as the server keeps it (upper case) when `given` can be one: latin letters,
    // digits, _ and $, a letter first, at most 31 characters, not PUBLIC and not a name of
    // the engine's own (RDB$, MON$, SEC$). Throws EDatabaseError with the reason.
    static QString CheckedLogin(const QString &given);
    // The level's Russian name: чтение, ввод, утверждение.
    static QString LevelText(int level);
    // The warning shown before the last listed user is removed.
    static QString OpenWarning();

    // True when the connected user may keep users and rights here.
    bool IsAdministrator();
    // Throws EDatabaseError (in Russian) unless the connected user is an administrator.
    void RequireAdministrator();

    // The administrators (SYSDBA and the owner) first, then every listed user with its rights.
    QList<TUserInfo> List();
    bool Listed(const QString &login);
    bool LoginExists(const QString &login);
    // True when `login` is the only listed user: removing it lets every login do everything.
    bool IsLastListed(const QString &login);

    // Lists `login` in this database, making the login on the server first when it has none
    // (then `password` is required; an existing login keeps its password). A login already
    // listed keeps its rights unless resetRights. Also renews the privileges of the database's
    // objects. Refuses reserved words of SQL, names of roles and the administrators.
    TUserAdded Add(const QString &login, const QString &password, bool resetRights);
    // Right `level` on organisation `branch` (with the organisations below it when subtree);
    // replaces an earlier right on the same organisation.
    void Grant(const QString &login, int branch, bool subtree, int level);
    void SetSetup(const QString &login, bool allowed);
    void SetDict(const QString &login, bool allowed);
    void SetClosePeriods(const QString &login, bool allowed);
    // Takes the right on one organisation away; an error when there was none.
    void Revoke(const QString &login, int branch);
    // Takes every right away: organisations, templates, dictionaries, closing periods.
    void RevokeAll(const QString &login);
    // Removes `login` from this database's list (with its rights). Removing the last listed
    // user needs allowOpen: afterwards the rights bind nobody (see OpenWarning).
    void Remove(const QString &login, bool allowOpen);
    // Removes the login from the server (every database of the server). The database's list
    // is not touched: call Remove first.
    void DropLogin(const QString &login);

private:
    void requireListed(fb::Transaction &tr, const QString &login);
    void checkNewLogin(fb::Transaction &tr, const QString &login);
    QString owner(fb::Transaction &tr);

    std::shared_ptr<fb::Attachment> m_attachment;
    fb::ConnectParams m_credentials;
};
