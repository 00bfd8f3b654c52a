/*
 * Decides after a connect whether the program may work with the database. VeskAfterConnect reads
 * R_Version into three globals, compares type and version with the required ones, and then checks
 * the schema, which may end in an upgrade. The order matters: the comparisons work on the globals
 * ReadDBVersion has just filled, and the schema is inspected only in a database of the right type.
 * Refusals travel as EAnyError up to VeskAfterConnect, which closes the connection and passes them
 * on.
 */
#include "frame/DBVersion.h"

#include "components/Errors.h"
#include "components/MessageService.h"
#include "components/db/Database.h"
#include "components/db/FbClient.h"
#include "model/DbUpgrade.h"

QString DBCodeValue;
QString DBVersionValue;
int DBCounterValue = 0;

namespace {

const QString kCheckTitle = QStringLiteral("Ошибка проверки версии базы данных:");

QStringList VersionParts(const QString &version)
{
    // Splitting an empty text would give one empty part instead of none. With no parts there is
    // nothing to compare, which is how an empty maximum comes to set no bound.
    if (version.isEmpty())
        return {};
    return version.split(QLatin1Char('.'));
}

// Locale order without regard to case, as the suite's text comparison does.
int CompareText(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

// The first difference between the parts of bound and version, over the parts both have:
// < 0 when the bound's part is smaller, > 0 when greater, 0 when there is none.
int FirstDifference(const QString &bound, const QString &version)
{
    const QStringList b = VersionParts(bound);
    const QStringList v = VersionParts(version);
    // Extra parts of the longer version are ignored: "1.2" and "1.2.7" show no difference, so
    // 1.2.7 passes 1.2 both as a minimum and as a maximum.
    const qsizetype n = std::min(b.size(), v.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int c = CompareText(b.at(i), v.at(i));
        if (c != 0)
            return c;
    }
    return 0;
}

} // namespace

bool VersionAtLeast(const QString &version, const QString &minimum)
{
    // The bound is the left operand, so a positive result means the version is too low. Minimum
    // "1.1.15" against "1.0.20" stops at the second part, where "1" is greater than "0", and
    // fails.
    return FirstDifference(minimum, version) <= 0;
}

bool VersionAtMost(const QString &version, const QString &maximum)
{
    return FirstDifference(maximum, version) >= 0;
}

bool CheckDBCode(const QString &code, bool raiseOnMismatch)
{
    if (CompareText(code, DBCodeValue) == 0)
        return true;
    if (raiseOnMismatch)
        throw EAnyError(kCheckTitle,
            QStringLiteral("Программа не может работать с базами данных типа ") + DBCodeValue
                + QStringLiteral(".\nНужна база данных типа ") + code + QLatin1Char('.'));
    return false;
}

bool CheckDBVersion(const QString &minimum, const QString &maximum, bool raiseOnMismatch)
{
    const bool lowerHolds = VersionAtLeast(DBVersionValue, minimum);
    // False as well when the lower bound fails, without testing the upper one; the choice of
    // message below therefore has to ask lowerHolds first.
    const bool upperHolds = lowerHolds && VersionAtMost(DBVersionValue, maximum);
    if (lowerHolds && upperHolds)
        return true;
    if (!raiseOnMismatch)
        return false;
    if (!lowerHolds)
        throw EAnyError(kCheckTitle,
            QStringLiteral("Требуется база данных версии ") + minimum
                + QStringLiteral(" или выше."));
    throw EAnyError(kCheckTitle,
        QStringLiteral("Требуется база данных версии ") + maximum + QStringLiteral(" или ниже."));
}

void ReadDBVersion(TDatabase &database)
{
    // The version and the counter keep their previous values until the end, so after a failed read
    // only the empty code tells that they are not current.
    DBCodeValue.clear();
    auto transaction = database.StartReadTransaction();
    {
        // A database of another program has no version table: said so in plain words, with the
        // engine's text in the details.
        fb::Statement has(*transaction,
            QStringLiteral(
                "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'R_VERSION'"));
        has.execute();
        const bool exists = has.fetch() && has.value(0).toInt() > 0;
        has.close();
        if (!exists) {
            QString engine;
            // The probe is expected to fail and serves only to get the engine's own message for
            // the details. Should it succeed, the details stay empty and the refusal below is
            // raised all the same.
            try {
                fb::Statement probe(*transaction, QStringLiteral("SELECT * FROM R_Version"));
            } catch (const EDBEngineError &e) {
                QStringList lines;
                for (const TDBError &error : e.Errors())
                    lines << error.Message;
                engine = lines.join(QStringLiteral("\\n"));
            }
            throw EAnyError(QStringLiteral("Ошибка проверки версии базы данных:"),
                QStringLiteral(
                    "Эта база данных не является базой данных отчетности: в ней нет таблицы "
                    "версии R_Version."),
                engine);
        }
    }
    fb::Statement query(*transaction, QStringLiteral("SELECT * FROM R_Version"));
    query.execute();
    // COUNTER is not in this list: a table without it is accepted and the counter becomes 0.
    for (const char *name : { "DBCODE", "VERSION" }) {
        if (query.columnIndex(QString::fromLatin1(name)) < 0)
            throw EAnyError(QStringLiteral("Ошибка проверки версии базы данных:"),
                QStringLiteral(
                    "Эта база данных не является базой данных отчетности: в ее таблице версии "
                    "R_Version нет столбца %1.")
                    .arg(QString::fromLatin1(name)));
    }
    QString code;
    QString version;
    int counter = 0;
    // A table without rows leaves both texts empty and the counter 0. The read then succeeds, and
    // it is CheckDBCode that refuses the database, since an empty code differs from "vesk".
    if (query.fetch()) {
        // A missing column and a null both give an empty text, which toInt turns into 0 for the
        // counter. Trimming removes the blanks that pad a fixed-width column and would spoil the
        // comparison of the code.
        auto text = [&](const char *name) {
            const int column = query.columnIndex(QString::fromLatin1(name));
            return column >= 0 && !query.isNull(column) ? query.value(column).toString().trimmed()
                                                        : QString();
        };
        code = text("DBCODE");
        version = text("VERSION");
        counter = text("COUNTER").toInt();
    }
    query.close();
    transaction->commit();
    // Set only after the commit, so an exception on the way never leaves part of a new set in the
    // globals.
    DBCodeValue = code;
    DBVersionValue = version;
    DBCounterValue = counter;
}

void VeskAfterConnect(TDatabase *database)
{
    try {
        ReadDBVersion(*database);
        CheckDBCode(QString::fromLatin1(RequiredDBCode), true);
        CheckDBVersion(QString::fromLatin1(RequiredDBVersion), QString(), true);
        CheckSchemaVersion(*database);
    } catch (...) {
        // A refused or failed upgrade ends here too, possibly with the database already closed by
        // CheckSchemaVersion. The bare throw passes on the original exception with its type and
        // details.
        database->Close();
        throw;
    }
}

void CheckSchemaVersion(TDatabase &database)
{
    const TDbUpgrade upgrade;
    const TSchemaState state = upgrade.Inspect(database.Attachment());
    if (state.State == TSchemaState::Current)
        return;
    // A database opened without an alias is named by its server name, both in the messages and in
    // the command offered to the user.
    const QString alias = database.AliasName().isEmpty() ? database.ServerName() : database.AliasName();
    const QString command = database.AliasName().isEmpty()
        ? QStringLiteral("kvconsole upgrade \"%1\"").arg(database.ServerName())
        : QStringLiteral("kvconsole upgrade -alias \"%1\" -user SYSDBA").arg(database.AliasName());
    // Tested before the user's rights, because not even an administrator can upgrade a database
    // that is ahead of the program.
    if (state.State == TSchemaState::Newer)
        throw EAnyError(kCheckTitle,
            QStringLiteral("База данных %1 обновлена более новой версией программы; эта версия с ней не работает "
                           "и ничего в ней не меняет. Установите программу новой версии.").arg(alias),
            state.Describe());
    const bool local = TDbSchema::IsLocalPath(database.ServerName());
    // Rights are settled before the question, so a user who could not carry out the upgrade is
    // never asked about it.
    if (!TDbUpgrade::MayUpgrade(database.Attachment(), local))
        throw EAnyError(kCheckTitle,
            QStringLiteral("База данных %1 создана прежней версией программы, и ее нужно обновить. Обновить базу "
                           "данных может ее администратор (SYSDBA, владелец базы данных или пользователь с ролью "
                           "RDB$ADMIN): в программе или командой %2.").arg(alias, command),
            state.Describe());
    const QMessageBox::StandardButton answer = TMessageService::ShowMessageBox(
        QStringLiteral("База данных %1 создана прежней версией программы: %2.\n\nОбновить ее сейчас? Перед "
                       "обновлением рядом с файлом базы данных будет записана резервная копия; пока идет "
                       "обновление, с базой данных не должен работать никто другой.")
            .arg(alias, state.Describe()),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any answer but Yes is a refusal. It has to throw, because a plain return would let the
    // connect succeed on the old schema.
    if (answer != QMessageBox::Yes)
        throw EAnyError(kCheckTitle,
            QStringLiteral("База данных %1 не обновлена: программа работает только с базой данных своей версии. "
                           "Обновите ее при следующем подключении или командой %2.").arg(alias, command),
            state.Describe());
    // The upgrade works on the file alone: a step that must be undone puts a copy in its place.
    const fb::ConnectParams params = database.ConnectionParams();
    // The parameters are copied before this point, while the database is still open. If Run
    // throws, the database stays closed, because the Open below is not reached.
    database.Close();
    const TDbUpgrade::TResult result = upgrade.Run(params);
    database.Open(); // runs this check again, now on the upgraded database
    TMessageService::ShowMessageBox(
        QStringLiteral("База данных %1 обновлена. Резервная копия прежней версии: %2").arg(alias, result.BackupFile),
        QMessageBox::Information);
}
