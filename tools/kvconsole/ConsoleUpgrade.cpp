// kvconsole upgrade: brings a reporting database to this program's version (TDbUpgrade).

#include "Console.h"
#include "ConsoleSupport.h"

#include "model/DbUpgrade.h"

#include <QFileInfo>

// The database comes either from an alias, under the strict rules of AliasParams, or from exactly
// one path, where user and password may fall back to the defaults of ConsoleParams. Both ways end
// in one set of parameters, used first to inspect and then to upgrade.
int TConsole::Upgrade(const QStringList &args)
{
    const TConsoleOptions o(args, {QStringLiteral("alias"), QStringLiteral("user")}, {QStringLiteral("check")});
    fb::ConnectParams params;
    if (o.Has(QStringLiteral("alias"))) {
        if (!o.Positional().isEmpty())
            throw UsageProblem{QStringLiteral("upgrade: задайте либо -alias, либо путь к базе данных")};
        params = AliasParams(o, QStringLiteral("upgrade"));
    } else {
        if (o.Positional().size() != 1)
            throw UsageProblem{QStringLiteral("upgrade: нужен -alias NAME -user USER или путь к базе данных")};
        const QString database = AbsoluteDatabase(o.Positional().first());
        RequireExisting(database);
        params = ConsoleParams(database, o.Value(QStringLiteral("user")));
    }

    TDbUpgrade upgrade;
    {
        // This connection serves the inspection only. The right to upgrade is asked while it is
        // open, and it is detached before Run, which gets the parameters and not this attachment.
        auto att = fb::Attachment::connect(params);
        const TSchemaState state = upgrade.Inspect(att);
        const bool may = TDbUpgrade::MayUpgrade(att, TDbSchema::IsLocalPath(params.database));
        att->detach();
        // A check ends here in every case, before Run; the exit code is Done only for a current
        // database, so a script can test it.
        if (o.Flag(QStringLiteral("check"))) {
            m_out << QStringLiteral("База данных %1: %2").arg(params.database, state.Describe()) << Qt::endl;
            return state.State == TSchemaState::Current ? Done : Failed;
        }
        if (state.State == TSchemaState::Current) {
            m_out << QStringLiteral("База данных %1 уже обновлена: %2").arg(params.database, state.Describe()) << Qt::endl;
            return Done;
        }
        if (state.State == TSchemaState::Older && !may)
            throw EDatabaseError(QStringLiteral("Обновить базу данных может только администратор (SYSDBA, владелец базы "
                                                "данных или пользователь с ролью RDB$ADMIN)"));
    }
    // Set before Run, so that its progress lines reach the console.
    upgrade.OnProgress = [this](const QString &line) { m_out << line << Qt::endl; };
    const TDbUpgrade::TResult r = upgrade.Run(params);
    m_out << QStringLiteral("База данных %1 обновлена: была %2; выполнено: %3")
                 .arg(params.database, r.Before.Describe(), r.Applied.join(QStringLiteral(", ")))
          << Qt::endl
          << QStringLiteral("Резервная копия до обновления: %1").arg(r.BackupFile) << Qt::endl;
    return Done;
}
