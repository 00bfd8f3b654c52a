#pragma once

// The current user's rights in the open database, as the server gives them (RP_MYRIGHTS):
// per organisation a level (0 none, 1 read, 2 enter, 3 approve) and whether the user may set
// up templates and conditions, keep the dictionaries, close and reopen periods, and give
// rights to others (an administrator). The server enforces them; the program uses this copy only to
// show what the user may see and to disable what he may not run, with the reason.
//
// Not bound (the embedded engine, no rights given, an administrator, or a database made
// before rights existed): everything is allowed. Owned by the data module, read when a
// database is opened; GUI thread only.

#include <QHash>
#include <QString>
#include <QVariant>

class TDatabase;

class TUserRights
{
public:
    enum Level { None = 0, Read = 1, Enter = 2, Approve = 3 };

    // Reads the rights of the connected user; a database without RP_MYRIGHTS allows all.
    void Load(TDatabase *database);
    // Everything allowed (no database, or before loading).
    void Clear();

    bool Bound() const { return m_bound; }
    int LevelOf(const QVariant &compId) const;
    bool MaySetup() const { return !m_bound || m_setup; }
    bool MayDict() const { return !m_bound || m_dict; }
    bool MayClosePeriods() const { return !m_bound || m_close; }
    // SYSDBA, the database's owner or a user attached with the role RDB$ADMIN.
    bool IsAdministrator() const { return m_admin; }

    // Why the user may not do it, or an empty text when he may. `status` is the entry's
    // STATUS: changing an entry checked without errors ("1") needs the approve right.
    QString WhyNotRead(const QVariant &compId) const;
    QString WhyNotEnter(const QVariant &compId) const;
    QString WhyNotChange(const QVariant &compId, const QString &status) const;
    QString WhyNotSetup() const;
    QString WhyNotDict() const;
    QString WhyNotClosePeriods() const;
    // Why the user may not create register entries at all (no organisation with enter).
    QString WhyNotCreate() const;

private:
    bool m_bound = false;
    bool m_setup = true;
    bool m_dict = true;
    bool m_admin = false;
    bool m_close = true;
    QHash<int, int> m_levels;
};
