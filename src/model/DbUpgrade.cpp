/*
 * Compares the scripts a database has recorded with the program's own and brings an older database
 * up to date. Run leads the way: Inspect sorts the differences into a TSchemaState, a newer
 * database is refused, a current one is left alone, and for an older one a backup comes before the
 * first write. The missing structure steps are then applied one by one through TDbSchema::Apply,
 * and ApplyDefinitions replaces triggers, views, procedures and functions, which are built on that
 * structure and so come last. Along the way R_VERSION.COUNTER holds the amount of work left.
 */
#include "model/DbUpgrade.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "components/db/FbService.h"
#include "model/DbBackup.h"
#include "model/SqlScriptRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Pads to at least three digits, as in the file names: 7 gives "007".
QString Number3(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

bool IsStructure(int number)
{
    return number < TDbUpgrade::FirstDefinition;
}

// Half open: FirstDefinition is in, DemoFirstNumber is out. Demo scripts are neither structure nor
// definition, so they have no say in whether a database is up to date.
bool IsDefinition(int number)
{
    return number >= TDbUpgrade::FirstDefinition && number < TDbSchema::DemoFirstNumber;
}

// Returns name and checksum pairs and fills 'names' by number. The NULL column stands in where
// R_SCRIPT has no CHECKSUM, so the loop can read three columns either way; the empty checksum that
// results cannot equal a real one, and Inspect then takes the definition for stale.
QList<QPair<QString, QString>> RecordedRows(const std::shared_ptr<fb::Attachment> &att, bool withChecksum,
                                            QMap<int, QString> &names)
{
    QList<QPair<QString, QString>> checksums;
    fb::Transaction tr(att, fb::TransactionOptions{fb::Isolation::Snapshot, true, 5});
    fb::Statement st(tr, withChecksum ? QStringLiteral("SELECT FILENUM, FILENAME, CHECKSUM FROM R_SCRIPT")
                                      : QStringLiteral("SELECT FILENUM, FILENAME, NULL FROM R_SCRIPT"));
    st.execute();
    while (st.fetch()) {
        const int number = st.value(0).toInt();
        const QString name = st.value(1).toString().trimmed();
        names.insert(number, name);
        checksums.append({name, st.isNull(2) ? QString() : st.value(2).toString().trimmed()});
    }
    st.close();
    tr.commit();
    return checksums;
}




} // namespace

// Picks the text by what differs, from the widest difference to the narrowest. With DatabaseLevel
// 12, ProgramLevel 14 and steps 13 and 14 missing it gives "версия 12, программе нужна версия 14:
// не применены шаги обновления 013, 014".
QString TSchemaState::Describe() const
{
    QStringList steps;
    for (const TSchemaScript &s : MissingStructure)
        steps << Number3(s.Number);
    switch (State) {
    case Current:
        return QStringLiteral("версия %1, совпадает с версией программы").arg(DatabaseLevel);
    case Newer:
        return QStringLiteral("версия %1 новее программы (%2): в базе данных есть шаги, которых программа не знает: %3")
            .arg(DatabaseLevel)
            .arg(ProgramLevel)
            .arg(Unknown.join(QStringLiteral(", ")));
    case Older:
        break;
    }
    // The structure's number alone does not say what is missing: a database may record the
    // latest structure file and still lack an earlier one, or lack only the new procedures.
    const QString stepsText = steps.isEmpty() ? QString()
        : (steps.size() == 1 ? QStringLiteral("не применен шаг обновления %1") : QStringLiteral("не применены шаги обновления %1"))
              .arg(steps.join(QStringLiteral(", ")));
    QString text;
    if (Legacy)
        text = QStringLiteral("версия до нумерованных обновлений, программе нужна версия %1").arg(ProgramLevel);
    else if (DatabaseLevel < ProgramLevel)
        text = QStringLiteral("версия %1, программе нужна версия %2").arg(DatabaseLevel).arg(ProgramLevel);
    else if (!steps.isEmpty())
        return QStringLiteral("версия %1, но в ней %2").arg(DatabaseLevel).arg(stepsText);
    else
        return QStringLiteral("версия %1 совпадает с версией программы, но процедуры и триггеры в ней прежние")
            .arg(DatabaseLevel);
    // Reached from the first two branches only; the other two have returned, one of them with the
    // steps already in its text.
    if (!steps.isEmpty())
        text += QStringLiteral(": ") + stepsText;
    return text;
}

TDbUpgrade::TDbUpgrade()
    : m_schema()
{
}

TDbUpgrade::TDbUpgrade(TDbSchema schema)
    : m_schema(std::move(schema))
{
}

void TDbUpgrade::Progress(const QString &line) const
{
    if (OnProgress)
        OnProgress(line);
}

// Hashes the decoded text as UTF-8 into 64 lower-case hex digits. A changed space or comment gives
// another value and so makes the definition stale. Changing the method itself would make every
// recorded checksum differ.
QString TDbUpgrade::Checksum(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Works in both directions: recorded rows the program does not know, then the program's scripts
// the database does not have. A script counts as applied only when number and file name both
// agree, and a definition needs the same checksum too.
TSchemaState TDbUpgrade::Inspect(const std::shared_ptr<fb::Attachment> &attachment) const
{
    TDbSchema::ReadVersion(attachment); // refuses a database of another program
    QMap<int, QString> recorded;
    const auto rows = RecordedRows(attachment, TDbSchema::HasChecksum(attachment), recorded);
    QHash<QString, QString> checksumOf;
    for (const auto &r : rows)
        checksumOf.insert(r.first, r.second);

    TSchemaState state;
    QSet<int> known;
    for (const TSchemaScript &s : m_schema.Scripts()) {
        known.insert(s.Number);
        if (IsStructure(s.Number))
            state.ProgramLevel = std::max(state.ProgramLevel, s.Number);
    }
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        if (!IsStructure(it.key()))
            continue;
        state.DatabaseLevel = std::max(state.DatabaseLevel, it.key());
        const TSchemaScript *mine = nullptr;
        for (const TSchemaScript &s : m_schema.Scripts())
            if (s.Number == it.key())
                mine = &s;
        // Below FirstUpgradeStep a foreign name marks a database from before the numbered steps;
        // from there on it is an unknown step. If step 12 is recorded as "012_a.sql" and the
        // program has "012_b.sql", the first goes to Unknown and the second to MissingStructure
        // below.
        if (it.key() < FirstUpgradeStep) {
            if (!mine || mine->FileName != it.value())
                state.Legacy = true;
        } else if (!mine || mine->FileName != it.value()) {
            state.Unknown << it.value();
        }
    }
    for (const TSchemaScript &s : m_schema.Scripts()) {
        if (IsStructure(s.Number)) {
            // A number that was never recorded gives an empty name, which differs from the file
            // name, so it counts as missing. Files below FirstUpgradeStep are not listed, so Run
            // does not apply them to an existing database.
            if (s.Number >= FirstUpgradeStep && recorded.value(s.Number) != s.FileName)
                state.MissingStructure << s;
        } else if (IsDefinition(s.Number)) {
            if (recorded.value(s.Number) != s.FileName || checksumOf.value(s.FileName) != Checksum(s.Text))
                state.StaleDefinitions << s.FileName;
        }
    }
    // A recorded definition the program no longer has also counts as stale: its objects should go,
    // and ApplyDefinitions drops them and deletes the row.
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
        if (IsDefinition(it.key()) && !known.contains(it.key()))
            state.StaleDefinitions << it.value();
    // Unknown steps outweigh everything else: a database with both unknown and missing steps is
    // Newer, so Run refuses it.
    if (!state.Unknown.isEmpty())
        state.State = TSchemaState::Newer;
    else if (!state.MissingStructure.isEmpty() || !state.StaleDefinitions.isEmpty())
        state.State = TSchemaState::Older;
    return state;
}

// A local database needs no question. On a server the user must be SYSDBA, hold the RDB$ADMIN role
// or own the database; the owner of the system table RDB$DATABASE is the database's owner.
bool TDbUpgrade::MayUpgrade(const std::shared_ptr<fb::Attachment> &attachment, bool local)
{
    if (local)
        return true;
    fb::Transaction tr(attachment, fb::TransactionOptions{fb::Isolation::ReadCommitted, true, 5});
    fb::Statement st(tr, QStringLiteral(
        "SELECT IIF(CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN' OR EXISTS ("
        "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE' "
        "AND RDB$OWNER_NAME = CURRENT_USER), 1, 0) FROM RDB$DATABASE"));
    st.execute();
    const bool may = st.fetch() && st.value(0).toInt() == 1;
    st.close();
    tr.commit();
    return may;
}

// Reads the names from the script texts, not from the database. CREATE and CREATE OR ALTER are
// recognised, with or without a quote before the name. A structure trigger made in another way
// would not be on this list, and ApplyDefinitions would drop it. Upper case matches the comparison
// made there.
QStringList TDbUpgrade::StructureTriggers() const
{
    static const QRegularExpression re(QStringLiteral("CREATE\\s+(?:OR\\s+ALTER\\s+)?TRIGGER\\s+\"?(\\w+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const TSchemaScript &s : m_schema.Scripts()) {
        if (!IsStructure(s.Number))
            continue;
        for (auto it = re.globalMatch(s.Text); it.hasNext();)
            names << it.next().captured(1).toUpper();
    }
    return names;
}

QString TDbUpgrade::BackupBeside(const fb::ConnectParams &params, const QString &tag)
{
    // The program's one backup: written under a temporary name, proved by a trial restore that
    // must hold everything the database holds, and named only then.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool local = TDbSchema::IsLocalPath(params.database);
    const QString target = (local ? QFileInfo(params.database).absoluteFilePath() : params.database)
        + QStringLiteral(".%1-%2.fbk").arg(tag, stamp);
    // The service wants the path on the server's machine, while the returned name keeps its host.
    // For "srv:/data/a.fdb" the backup goes to "/data/a.fdb.<tag>-<stamp>.fbk" and the caller gets
    // the same with "srv:" in front. Cutting at the first colon leaves later ones in the path
    // alone.
    const QString file = local ? target : target.mid(target.indexOf(QLatin1Char(':')) + 1);
    TDbBackup::Backup(params, file);
    return target;
}

void TDbUpgrade::RestoreBackup(const QString &backupFile, const fb::ConnectParams &params)
{
    // Restored beside the database and put in its place only when complete and checked.
    const QString file = TDbSchema::IsLocalPath(backupFile) || !backupFile.contains(QLatin1Char(':'))
        ? backupFile
        : backupFile.mid(backupFile.indexOf(QLatin1Char(':')) + 1);
    // Replaces the existing database, so the caller must close its own attachment first, as Run
    // does.
    TDbBackup::Restore(file, params, true);
}

// Works in two transactions. The first drops the old objects and creates the new ones, so up to
// its commit other connections see the old set. The second runs the deferred calls, rewrites the
// R_SCRIPT rows and clears COUNTER. R_SCRIPT must have its CHECKSUM column by now, since the rows
// are written with it.
void TDbUpgrade::ApplyDefinitions(const std::shared_ptr<fb::Attachment> &attachment) const
{
    QList<TSchemaScript> definitions;
    for (const TSchemaScript &s : m_schema.Scripts())
        if (IsDefinition(s.Number))
            definitions << s;

    fb::Transaction tr(attachment, fb::TransactionOptions{fb::Isolation::ReadCommitted, false, 10});

    // Triggers first (nothing depends on a trigger), but not the key triggers the
    // structure files make, nor those of CHECK constraints.
    const QStringList keep = StructureTriggers();
    QStringList triggers;
    {
        // All the names are gathered and the cursor's scope ends before the first DROP, because
        // the drops change the very table this query reads.
        fb::Statement st(tr, QStringLiteral(
            "SELECT TRIM(T.RDB$TRIGGER_NAME) FROM RDB$TRIGGERS T "
            "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 "
            "AND NOT EXISTS (SELECT 1 FROM RDB$CHECK_CONSTRAINTS C WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME)"));
        st.execute();
        while (st.fetch())
            if (!keep.contains(st.value(0).toString().toUpper()))
                triggers << st.value(0).toString();
    }
    // The quotes keep the name exactly as stored; without them the engine would turn it into upper
    // case.
    for (const QString &t : triggers)
        fb::Statement(tr, QStringLiteral("DROP TRIGGER \"%1\"").arg(t)).execute();

    // Views, procedures and functions: an object is dropped when nothing left depends on it.
    QMap<QString, QString> objects; // key "V:NAME" / "P:NAME" / "F:NAME" -> DROP statement
    {
        // A relation with RDB$VIEW_BLR is a view, one without it a table, which must stay. Members
        // of packages are left out, as they cannot be dropped on their own.
        fb::Statement st(tr, QStringLiteral(
            "SELECT 'V', TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL "
            "UNION ALL SELECT 'P', TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL "
            "UNION ALL SELECT 'F', TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL"));
        st.execute();
        while (st.fetch()) {
            const QString kind = st.value(0).toString();
            const QString name = st.value(1).toString();
            const QString what = kind == QLatin1String("V") ? QStringLiteral("VIEW")
                : kind == QLatin1String("P")                ? QStringLiteral("PROCEDURE")
                                                            : QStringLiteral("FUNCTION");
            objects.insert(kind + QLatin1Char(':') + name, QStringLiteral("DROP %1 \"%2\"").arg(what, name));
        }
    }
    QMultiHash<QString, QString> dependents; // depended-on key -> dependent keys
    {
        fb::Statement st(tr, QStringLiteral(
            "SELECT DISTINCT TRIM(RDB$DEPENDENT_NAME), RDB$DEPENDENT_TYPE, TRIM(RDB$DEPENDED_ON_NAME), "
            "RDB$DEPENDED_ON_TYPE FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_TYPE IN (1, 5, 15) "
            "AND RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 15)"));
        st.execute();
        // Types are 0 for a relation, 1 for a view, 5 for a procedure and 15 for a function.
        // Relations and views share the "V:" prefix so that a view is found under either type; a
        // table gets such a key too, but it is not in 'objects' and falls out below.
        auto key = [](int type, const QString &name) {
            return (type == 0 || type == 1 ? QStringLiteral("V:") : type == 5 ? QStringLiteral("P:") : QStringLiteral("F:"))
                + name;
        };
        while (st.fetch()) {
            const QString dependent = key(st.value(1).toInt(), st.value(0).toString());
            const QString on = key(st.value(3).toInt(), st.value(2).toString());
            // A recursive procedure depends on itself; kept, that entry would block it for good
            // and look like a circle.
            if (dependent != on && objects.contains(dependent) && objects.contains(on))
                dependents.insert(on, dependent);
        }
    }
    // Each round drops what nothing left depends on. If procedure C calls B and B reads view A,
    // the rounds take C, then B, then A. The free ones are gathered first, since removing entries
    // while walking the map would spoil the iterator.
    while (!objects.isEmpty()) {
        QStringList free;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            bool blocked = false;
            for (const QString &d : dependents.values(it.key()))
                blocked = blocked || objects.contains(d);
            if (!blocked)
                free << it.key();
        }
        // Objects are left but each is still needed by another, so no further round could help.
        // The throw comes before the commit, so the drops made so far do not become permanent.
        if (free.isEmpty())
            throw EDatabaseError(QStringLiteral("Процедуры базы данных ссылаются друг на друга по кругу (%1); "
                                                "обновление не выполнено")
                                     .arg(objects.keys().join(QStringLiteral(", "))));
        for (const QString &k : free) {
            fb::Statement(tr, objects.value(k)).execute();
            objects.remove(k);
        }
    }

    TSqlScriptRunner runner(attachment);
    QList<QPair<QString, TSqlStatement>> deferred;
    // All the files run in number order in the one transaction, so a later file can use what an
    // earlier one created. Calls that must wait for the commit are collected in 'deferred'.
    for (const TSchemaScript &s : definitions) {
        Progress(QStringLiteral("Определения %1").arg(s.FileName));
        QList<TSqlStatement> statements;
        try {
            statements = TSqlScript::Split(s.Text);
        } catch (const EDatabaseError &e) {
            throw EDatabaseError(QStringLiteral("%1: %2").arg(s.FileName, e.Message()));
        }
        runner.RunIn(tr, s.FileName, statements, &deferred);
    }
    tr.commit();

    // The privileges read what the definitions use from RDB$DEPENDENCIES, which the engine
    // fills when the definitions are committed: the files' procedure calls run now, in order,
    // once each.
    fb::Transaction after(attachment);
    QStringList done;
    for (const auto &d : deferred) {
        // This form serves only for comparing: "execute procedure p" and "EXECUTE  PROCEDURE P"
        // count as one call, run at the place of the first. The original text is what gets
        // executed.
        const QString text = d.second.Text.simplified().toUpper();
        if (done.contains(text))
            continue;
        done << text;
        try {
            fb::Statement(after, d.second.Text).execute();
        } catch (const EDBEngineError &e) {
            throw EDBEngineError(QStringLiteral("%1, строка %2: %3").arg(d.first).arg(d.second.Line).arg(e.Message()),
                                 e.Errors());
        }
    }
    // Recorded only now: definitions whose privileges failed count as not applied.
    {
        // Clears the whole range and not just the current files; a row of a definition the program
        // has dropped would otherwise make Inspect report the database as older after every
        // upgrade.
        fb::Statement del(after, QStringLiteral("DELETE FROM R_SCRIPT WHERE FILENUM >= ? AND FILENUM < ?"));
        del.setParam(0, FirstDefinition);
        del.setParam(1, TDbSchema::DemoFirstNumber);
        del.execute();
    }
    for (const TSchemaScript &s : definitions)
        TDbSchema::Record(after, s, true);
    // Zero means no work is left; it is committed together with the rows that prove it.
    fb::Statement(after, QStringLiteral("UPDATE R_VERSION SET COUNTER = 0")).execute();
    after.commit();
}

// Throws for a newer database and returns at once, without a backup, for a current one. After a
// failure the message names the step and the level reached, and the backup stays beside the
// database.
TDbUpgrade::TResult TDbUpgrade::Run(const fb::ConnectParams &params) const
{
    TResult result;
    {
        auto att = fb::Attachment::connect(params);
        result.Before = Inspect(att);
        att->detach();
    }
    const TSchemaState &before = result.Before;
    if (before.State == TSchemaState::Newer)
        throw EDatabaseError(QStringLiteral("База данных %1: %2. Понижение версии не выполняется: работайте с ней "
                                            "программой той версии, которой она обновлена.")
                                 .arg(params.database, before.Describe()));
    if (before.State == TSchemaState::Current)
        return result;

    Progress(QStringLiteral("Резервная копия перед обновлением"));
    result.BackupFile = BackupBeside(params, QStringLiteral("before-upgrade-%1").arg(Number3(before.DatabaseLevel)));
    Progress(QStringLiteral("Резервная копия записана: %1").arg(result.BackupFile));

    auto att = fb::Attachment::connect(params);
    {
        fb::Transaction tr(att);
        fb::Statement st(tr, QStringLiteral("UPDATE R_VERSION SET COUNTER = ?"));
        // One for each missing step and one for the definitions: two steps give 3, each step takes
        // one off, and the last 1 is cleared by ApplyDefinitions. Written after the backup, so the
        // backup still holds the old value.
        st.setParam(0, int(before.MissingStructure.size()) + 1);
        st.execute();
        tr.commit();
    }
    int level = before.DatabaseLevel;
    for (qsizetype i = 0; i < before.MissingStructure.size(); ++i) {
        const TSchemaScript &step = before.MissingStructure.at(i);
        bool splits = false;
        // One COMMIT anywhere in the step is enough to set the flag.
        for (const TSqlStatement &s : TSqlScript::Split(step.Text))
            splits = splits || TSqlScriptRunner::Classify(s.Text) == TSqlScriptRunner::Kind::Commit;
        // A step that its own COMMIT splits cannot be rolled back as a whole: a copy made
        // just before it is put back when it fails (for the first step, the upgrade's own).
        QString stepBackup;
        if (splits && i > 0) {
            att->detach();
            stepBackup = BackupBeside(params, QStringLiteral("before-%1").arg(step.FileName.left(3)));
            att = fb::Attachment::connect(params);
        } else if (splits) {
            stepBackup = result.BackupFile;
        }
        Progress(QStringLiteral("Шаг %1").arg(step.FileName));
        try {
            // Runs in the step's last transaction, so COUNTER falls together with the step's
            // R_SCRIPT row. The condition keeps it from going below zero.
            m_schema.Apply(att, step, [](fb::Transaction &tr) {
                fb::Statement(tr, QStringLiteral("UPDATE R_VERSION SET COUNTER = COUNTER - 1 WHERE COUNTER > 0")).execute();
            });
            if (AfterStep)
                AfterStep(step);
        } catch (const std::exception &e) {
            const QString text = QString::fromUtf8(e.what());
            QString restored;
            // A step without its own COMMIT has nothing to put back. For a split one the
            // attachment must be gone before the restore, which replaces the database; steps
            // finished earlier are in the copy and survive.
            if (splits) {
                att->detach();
                att.reset();
                RestoreBackup(stepBackup, params);
                restored = QStringLiteral(" Часть шага была записана: база данных восстановлена из копии %1.").arg(stepBackup);
            }
            // 'level' still holds the last finished step here. The last two texts are filled in by
            // one call, so a percent sign in the engine's text is not taken for a place marker.
            const QString message = QStringLiteral("Обновление остановлено на шаге %1; база данных осталась в версии %2%3.%4\n%5")
                                        .arg(step.FileName)
                                        .arg(level)
                                        .arg(i == 0 && before.Legacy ? QStringLiteral(" (до нумерованных обновлений)") : QString())
                                        .arg(restored, text);
            // An engine error stays an engine error, with its list, so callers can still tell the
            // two kinds apart.
            if (const auto *engine = dynamic_cast<const EDBEngineError *>(&e))
                throw EDBEngineError(message, engine->Errors());
            throw EDatabaseError(message);
        }
        // The copy belonged to this step alone. The upgrade's own backup is left out, since the
        // result hands its name to the caller.
        if (!stepBackup.isEmpty() && stepBackup != result.BackupFile)
            QFile::remove(stepBackup);
        level = step.Number;
        result.Applied << step.FileName;
    }
    Progress(QStringLiteral("Процедуры, триггеры, представления и права"));
    try {
        // Runs even when only structure steps were missing. A failure here does not bring the
        // backup back: the finished steps stay, and the message gives the level they reached.
        ApplyDefinitions(att);
    } catch (const std::exception &e) {
        const QString message = QStringLiteral("Обновление остановлено при замене процедур и триггеров; структура базы "
                                               "данных обновлена до версии %1, процедуры остались прежними. "
                                               "Повторите обновление.\n%2")
                                    .arg(level)
                                    .arg(QString::fromUtf8(e.what()));
        if (const auto *engine = dynamic_cast<const EDBEngineError *>(&e))
            throw EDBEngineError(message, engine->Errors());
        throw EDatabaseError(message);
    }
    // Lists every definition and not just the stale ones, because all of them were created anew.
    for (const TSchemaScript &s : m_schema.Scripts())
        if (IsDefinition(s.Number))
            result.Applied << s.FileName;
    att->detach();
    return result;
}
