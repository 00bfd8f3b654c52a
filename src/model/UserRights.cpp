/*
 * Reads the connected user's rights from a stored procedure into memory and answers questions
 * about them, as a level or as a Russian text saying why something is refused. Load resets the
 * state, learns from the system tables which columns the procedure offers, and picks a query that
 * yields the same seven columns in every case. The WhyNot methods look only at the loaded members:
 * an empty string means allowed, and while the user is not bound nothing is refused.
 */
#include "model/UserRights.h"

#include "components/db/Database.h"
#include "components/db/Query.h"

void TUserRights::Clear()
{
    m_bound = false;
    m_setup = true;
    m_dict = true;
    m_admin = false;
    m_close = true;
    m_levels.clear();
}

void TUserRights::Load(TDatabase *database)
{
    // Resetting first means that the early returns below leave the user unbound, not holding
    // rights read from a previously opened database.
    Clear();
    if (!database || !database->Connected())
        return;
    // A database made before rights existed has no such procedure: nothing binds there.
    TQuery has(QStringLiteral("RightsExist"));
    has.SetDatabase(database);
    has.SetSQL({QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'RP_MYRIGHTS'")});
    has.Open();
    const bool exists = has.Fields().value(0) && has.Fields().value(0)->AsInteger() > 0;
    has.Close();
    if (!exists)
        return;
    // A database made before the dictionaries right gives only the levels and SETUP; one made
    // before closed periods gives no CLOSEPERIODS (there only an administrator may close).
    TQuery cols(QStringLiteral("RightsColumns"));
    cols.SetDatabase(database);
    // NULLIF turns the name CLOSEPERIODS into null and COUNT skips nulls, so FLAGS counts only
    // DICT and ISADMIN. With all three parameters the result is 3 and 2, without CLOSEPERIODS it
    // is 2 and 2, and with none of them 0 and 0.
    cols.SetSQL({QStringLiteral("SELECT COUNT(*) AS FOUND, COUNT(NULLIF(RDB$PARAMETER_NAME, 'CLOSEPERIODS')) AS FLAGS "
                                "FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'RP_MYRIGHTS' "
                                "AND RDB$PARAMETER_NAME IN ('DICT', 'ISADMIN', 'CLOSEPERIODS')")});
    cols.Open();
    const int found = cols.Fields().value(0) ? cols.Fields().value(0)->AsInteger() : 0;
    const bool flags = cols.Fields().value(1) && cols.Fields().value(1)->AsInteger() == 2;
    const bool closing = flags && found == 3;
    cols.Close();
    TQuery q(QStringLiteral("MyRights"));
    q.SetDatabase(database);
    // Missing columns are filled in under the expected alias, so the loop below can read by name
    // whichever query was chosen.
    q.SetSQL({closing ? QStringLiteral("SELECT COMPID, RIGHTLEVEL, BOUND, SETUP, DICT, ISADMIN, CLOSEPERIODS FROM RP_MYRIGHTS")
              : flags ? QStringLiteral("SELECT COMPID, RIGHTLEVEL, BOUND, SETUP, DICT, ISADMIN, ISADMIN AS CLOSEPERIODS "
                                       "FROM RP_MYRIGHTS")
                      : QStringLiteral("SELECT COMPID, RIGHTLEVEL, BOUND, SETUP, 1 AS DICT, 0 AS ISADMIN, "
                                       "0 AS CLOSEPERIODS FROM RP_MYRIGHTS")});
    q.Open();
    QHash<int, int> levels;
    bool bound = false;
    bool setup = true;
    bool dict = true;
    bool admin = false;
    bool close = false;
    // A row with a null COMPID adds no level but still delivers the flags. The flags are
    // overwritten by each row, so the last one decides; with no rows bound stays false.
    for (q.First(); !q.Eof(); q.Next()) {
        if (!q.FieldByName(QStringLiteral("COMPID"))->IsNull())
            levels.insert(q.FieldByName(QStringLiteral("COMPID"))->AsInteger(),
                          q.FieldByName(QStringLiteral("RIGHTLEVEL"))->AsInteger());
        bound = q.FieldByName(QStringLiteral("BOUND"))->AsInteger() == 1;
        setup = q.FieldByName(QStringLiteral("SETUP"))->AsInteger() == 1;
        dict = q.FieldByName(QStringLiteral("DICT"))->AsInteger() == 1;
        admin = q.FieldByName(QStringLiteral("ISADMIN"))->AsInteger() == 1;
        close = q.FieldByName(QStringLiteral("CLOSEPERIODS"))->AsInteger() == 1;
    }
    q.Close();
    m_bound = bound;
    m_setup = setup;
    m_dict = dict;
    m_admin = admin;
    m_close = close;
    m_levels = levels;
}

int TUserRights::LevelOf(const QVariant &compId) const
{
    // An unbound user gets Approve even for a null compId; for a bound one a null, a non-number or
    // an unlisted organisation counts as None.
    if (!m_bound)
        return Approve;
    bool ok = false;
    const int id = compId.toInt(&ok);
    return ok && !compId.isNull() ? m_levels.value(id, None) : None;
}

namespace {

QString refusal(const char *right)
{
    return QStringLiteral("Нет права \"%1\" на организацию этого отчета").arg(QString::fromUtf8(right));
}

} // namespace

QString TUserRights::WhyNotRead(const QVariant &compId) const
{
    return LevelOf(compId) >= Read ? QString() : refusal("чтение");
}

QString TUserRights::WhyNotEnter(const QVariant &compId) const
{
    return LevelOf(compId) >= Enter ? QString() : refusal("ввод");
}

QString TUserRights::WhyNotChange(const QVariant &compId, const QString &status) const
{
    // For status "1", level 2 gets the text about approval, levels 0 and 1 get the plain refusal
    // for entering, and level 3 falls through and is allowed.
    if (status == QLatin1String("1") && LevelOf(compId) < Approve) {
        return LevelOf(compId) >= Enter
                   ? QStringLiteral("Отчет проверен без ошибок: изменить его можно только с правом \"утверждение\"")
                   : refusal("ввод");
    }
    return WhyNotEnter(compId);
}

QString TUserRights::WhyNotSetup() const
{
    return MaySetup() ? QString() : QStringLiteral("Нет права настройки шаблонов и условий отчетов");
}

QString TUserRights::WhyNotDict() const
{
    return MayDict() ? QString()
                     : QStringLiteral("Нет права ведения справочников: его дает администратор базы данных");
}

QString TUserRights::WhyNotClosePeriods() const
{
    return MayClosePeriods() ? QString()
                             : QStringLiteral("Нет права закрывать и открывать периоды: закрыть период может "
                                              "администратор базы данных или пользователь, которому он дал это право");
}

QString TUserRights::WhyNotCreate() const
{
    if (!m_bound)
        return QString();
    // One organisation with Enter or higher is enough; which one the entry is for is not asked
    // here.
    for (auto it = m_levels.constBegin(); it != m_levels.constEnd(); ++it) {
        if (it.value() >= Enter)
            return QString();
    }
    return QStringLiteral("Нет организаций, для которых у вас есть право \"ввод\"");
}
