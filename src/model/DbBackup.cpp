/*
 * Makes backups of a database and restores them, proving each result by comparing lists of schema
 * objects. Backup reads the list from the live database, writes the copy under a temporary name,
 * optionally restores it on trial, and then stores the list with the copy's size and hash beside
 * it. Restore works in the other direction: it compares the hash, restores into a new database
 * beside the target, verifies that one and then replaces the target. Both take a different path
 * when the server runs on another machine, because there the files are out of this process's reach
 * and everything goes through the service or a connection.
 */
#include "model/DbBackup.h"

#include "components/ErrorHandler.h"
#include "components/db/DBErrors.h"
#include "model/DbSchema.h"
#include "model/DbUpgrade.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSysInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The pattern in CleanLeftovers spells this tag out again, so the two have to change together.
const QString kPartTag = QStringLiteral(".kvpart-");

QString EngineText(const std::exception &e)
{
    return TErrorHandler::PlainText(e);
}

// A temporary name beside 'target' that marks this process: "<target>.kvpart-<pid>-<n><suffix>".
QString PartName(const QString &target, const QString &suffix)
{
    // For "/b/a.fbk" in process 812 with suffix ".fdb" this gives something like
    // "/b/a.fbk.kvpart-812-40517.fdb". Staying in the target's folder keeps the later rename
    // within one file system, and the pid lets CleanLeftovers tell an abandoned file from one
    // still in use.
    return target + kPartTag + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->bounded(1000000000u)) + suffix;
}

void RenameOver(const QString &from, const QString &to)
{
    // POSIX rename replaces an existing target in one step, so another process sees either the old
    // file or the new one. QFile::rename would refuse when the target exists.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EDatabaseError(QStringLiteral("Не могу записать файл %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
}

void OwnerOnly(const QString &file)
{
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The server's part of a server database name ("host:" or "host/port:") and its path there.
struct TServerName
{
    // Keeps its final colon, so Prefix plus a path is a complete database name again. Left empty
    // for a local database.
    QString Prefix;
    QString Path;
};

TServerName SplitServer(const QString &database)
{
    // The prefix is whatever precedes the path: "srv:/d/a.fdb" has 12 characters and its path
    // "/d/a.fdb" 8, so left(4) gives "srv:".
    const fb::ServiceTarget t = fb::serviceTargetFor(database);
    return {database.left(database.size() - t.Database.size()), t.Database};
}

// Works on its own copy of the parameters, so the caller's keep their database while the user and
// the rest carry over.
fb::ConnectParams WithDatabase(fb::ConnectParams p, const QString &database)
{
    p.database = database;
    return p;
}

// Connects to a database that should hold the manifest; any failure to open it is a copy that
// restored nothing usable.
QStringList ManifestOf(const fb::ConnectParams &params, bool withUsers, bool drop)
{
    auto att = fb::Attachment::connect(params);
    QStringList lines;
    // With drop set, the database goes away even when reading the list fails, so a trial restore
    // does not stay on the server after an error.
    try {
        lines = TDbBackup::Manifest(att, withUsers);
    } catch (...) {
        if (drop)
            att->dropDatabase();
        else
            att->detach();
        throw;
    }
    if (drop)
        att->dropDatabase();
    else
        att->detach();
    return lines;
}

// What the program's scripts create, without users' grants: made once per process in a
// temporary embedded database.
QStringList ScriptsManifest()
{
    static QMutex mutex;
    static QStringList cached;
    // Held while the list is built, so a second thread waits for the result instead of creating
    // another database.
    QMutexLocker lock(&mutex);
    if (!cached.isEmpty())
        return cached;
    QTemporaryDir dir;
    if (!dir.isValid())
        throw EDatabaseError(QStringLiteral("Не могу создать временную папку для проверки копии"));
    fb::ConnectParams p;
    p.database = dir.filePath(QStringLiteral("scripts.fdb"));
    p.user = QStringLiteral("SYSDBA");
    fb::ensureEmbeddedEnvironment();
    auto att = TDbSchema().Create(p, false);
    // Assigned only after Manifest succeeds: if anything above throws, the cache stays empty and
    // the next call tries again. The list is made without users' grants, as Verify asks for when a
    // copy has no description.
    cached = TDbBackup::Manifest(att, false);
    att->dropDatabase();
    return cached;
}

// "BACKUP <size> <sha256>": the copy the description belongs to, so a copy cut or changed
// afterwards is refused before anything is restored from it.
QString FileLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The hash reads the file through the device piece by piece, so a large copy is not loaded
    // into memory. An unreadable file yields an empty string, which cannot equal a recorded line,
    // so Restore refuses it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return QString();
    return QStringLiteral("BACKUP %1 %2").arg(f.size()).arg(QString::fromLatin1(hash.result().toHex()));
}

// A missing or unreadable file gives an empty list, which callers take as "no description":
// Restore then skips the hash comparison and Verify falls back to the program's scripts.
QStringList ReadManifestFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

void WriteManifestFile(const QString &file, const QStringList &lines)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves an earlier description whole.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write((lines.join(u'\n') + u'\n').toUtf8()) < 0 || !f.commit())
        throw EDatabaseError(QStringLiteral("Не могу записать описание копии %1: %2").arg(file, f.errorString()));
    OwnerOnly(file);
}

// The check of a restored database: everything the backup's manifest (or the scripts) lists
// must be there. Throws the refusal.
void Verify(const QString &backupFile, const fb::ConnectParams &restored, bool manifestReadable, bool dropOnFailure)
{
    QStringList expected = manifestReadable ? ReadManifestFile(TDbBackup::ManifestFile(backupFile)) : QStringList();
    // The BACKUP line describes the copy's file, not the database. Without it, a description that
    // lists no objects counts as empty and takes the fallback below.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const QString &l) { return l.startsWith(QLatin1String("BACKUP ")); }),
                   expected.end());
    // Both lists must be made the same way: Backup records users' grants, the scripts' list leaves
    // them out. Set here because expected is replaced further down.
    bool withUsers = !expected.isEmpty();
    QStringList actual;
    try {
        auto att = fb::Attachment::connect(restored);
        try {
            const TDbVersion v = TDbSchema::ReadVersion(att);
            if (v.DbCode.compare(QLatin1String("vesk"), Qt::CaseInsensitive) != 0)
                throw EDatabaseError(QStringLiteral("это не база отчетности (тип %1)").arg(v.DbCode));
            // The scripts describe the program's current schema only, so they can stand in for a
            // missing description only if the restored database is at that very version with no
            // outdated definitions.
            if (expected.isEmpty()) {
                const TSchemaState state = TDbUpgrade().Inspect(att);
                if (state.State != TSchemaState::Current || !state.StaleDefinitions.isEmpty())
                    throw EDatabaseError(QStringLiteral("у копии нет описания ее состава (%1), а ее версия не совпадает с "
                                                        "версией программы (%2): полноту проверить нельзя")
                                             .arg(QFileInfo(TDbBackup::ManifestFile(backupFile)).fileName(), state.Describe()));
            }
            actual = TDbBackup::Manifest(att, withUsers);
        } catch (...) {
            // Detached before the outer handler runs, since dropping a database needs it free of
            // other attachments.
            att->detach();
            throw;
        }
        att->detach();
        if (expected.isEmpty())
            expected = ScriptsManifest();
        const QString missing = TDbBackup::Missing(expected, actual);
        if (!missing.isEmpty())
            throw EDatabaseError(QStringLiteral("в восстановленной базе нет %1").arg(missing));
    } catch (const std::exception &e) {
        // Used when the database lies on another machine, where only the engine can delete it.
        // Otherwise the caller removes the file.
        if (dropOnFailure) {
            try {
                fb::Attachment::connect(restored)->dropDatabase();
            } catch (...) {
                // A file the engine cannot even open is removed by the caller.
            }
        }
        throw EDatabaseError(QStringLiteral("Резервная копия %1 повреждена или неполна, база данных не "
                                            "восстановлена: %2").arg(backupFile, EngineText(e)));
    }
}

bool ProcessAlive(qint64 pid)
{
    // Signal 0 delivers nothing and merely tests for the process; EPERM means it exists under
    // another user. The pid > 0 test matters because kill() treats zero and negative numbers as
    // process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QString TDbBackup::ManifestFile(const QString &backupFile)
{
    return backupFile + QStringLiteral(".manifest");
}

bool TDbBackup::ServerOnThisMachine(const QString &database)
{
    if (TDbSchema::IsLocalPath(database))
        return true;
    // For "LOCALHOST/3050:/d/a.fdb" the prefix "LOCALHOST/3050:" loses its colon, then the port,
    // and is lowered to "localhost". An IPv6 address loses its brackets, so "[::1]" compares as
    // "::1".
    QString host = SplitServer(database).Prefix;
    host.chop(1); // ':'
    host = host.section(u'/', 0, 0).trimmed().toLower();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return host == u"localhost" || host == u"127.0.0.1" || host == u"::1" || host.startsWith(u"127.")
        || host == QSysInfo::machineHostName().toLower();
}

// Removes temporary files that earlier runs left beside the target, provided the process named in
// them is gone. Files of a live process, this one included, stay, so a parallel run keeps its
// work.
void TDbBackup::CleanLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        return;
    static const QRegularExpression part(QStringLiteral("\\.kvpart-(\\d+)-\\d+"));
    const QString prefix = info.fileName() + kPartTag;
    for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = part.match(name, info.fileName().size());
        // The pattern is not anchored, hence the check that the tag starts exactly where the
        // target's name ends. With target "a.fbk", the name "a.fbk.kvpart-123-45.fdb" matches at 5
        // and yields pid 123; the suffix after the digits is free.
        if (m.hasMatch() && m.capturedStart() == info.fileName().size() && !ProcessAlive(m.captured(1).toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}

// Lists the schema as one text line per object, such as "TABLE T1" or "COLUMN T1.ID", so that two
// databases can be compared as sets of strings. Without withUsers, grants to ordinary users, to
// the connected user and on system tables are left out, since those differ between databases built
// from the same scripts.
QStringList TDbBackup::Manifest(const std::shared_ptr<fb::Attachment> &attachment, bool withUsers)
{
    // One snapshot serves all the queries, so the lists agree with each other even if someone
    // changes the schema meanwhile.
    fb::Transaction tr(attachment, fb::TransactionOptions{fb::Isolation::Snapshot, true, 5});
    QStringList lines;
    auto collect = [&](const QString &kind, const QString &sql) {
        fb::Statement st(tr, sql);
        st.execute();
        while (st.fetch()) {
            QStringList parts;
            // System tables pad names with blanks to a fixed width; untrimmed, equal names could
            // compare as different.
            for (int i = 0; i < st.columnCount(); ++i)
                parts << st.value(i).toString().trimmed();
            lines << kind + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
        }
        st.close();
    };
    // The system flag may be NULL for user objects, so COALESCE counts that as 0. A view is told
    // from a table by its stored definition in RDB$VIEW_BLR.
    collect(QStringLiteral("TABLE"), QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
    collect(QStringLiteral("VIEW"), QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL"));
    collect(QStringLiteral("COLUMN"), QStringLiteral("SELECT TRIM(F.RDB$RELATION_NAME) || '.' || TRIM(F.RDB$FIELD_NAME) "
                                                     "FROM RDB$RELATION_FIELDS F JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                                                     "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    collect(QStringLiteral("PROCEDURE"), QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    collect(QStringLiteral("FUNCTION"), QStringLiteral("SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    collect(QStringLiteral("TRIGGER"), QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    collect(QStringLiteral("GENERATOR"), QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    collect(QStringLiteral("EXCEPTION"), QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    collect(QStringLiteral("INDEX"), QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // Users' grants (8) are the database's own; the others (PUBLIC, procedures, triggers,
    // views) are what the scripts give.
    collect(QStringLiteral("GRANT"),
            QStringLiteral("SELECT DISTINCT TRIM(RDB$USER), TRIM(RDB$PRIVILEGE), TRIM(RDB$RELATION_NAME), "
                           "COALESCE(TRIM(RDB$FIELD_NAME), '-') FROM RDB$USER_PRIVILEGES WHERE %1")
                .arg(withUsers ? QStringLiteral("1 = 1")
                               : QStringLiteral("(RDB$USER_TYPE <> 8 OR RDB$USER = 'PUBLIC') AND RDB$USER <> CURRENT_USER "
                                                "AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' "
                                                "AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'")));
    collect(QStringLiteral("CHARSET"), QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"));
    collect(QStringLiteral("COLLATION"), QStringLiteral("SELECT C.RDB$DEFAULT_COLLATE_NAME FROM RDB$DATABASE D "
                                                        "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME"));
    tr.commit();
    lines.removeDuplicates();
    // Sorting makes the description independent of the order in which the engine returns rows.
    lines.sort();
    return lines;
}

// Reports what expected has and actual lacks, grouped by kind; extra objects in actual are not an
// error. Expected "TABLE A", "TABLE B" against actual "TABLE A" gives "таблиц 1: B". An empty
// result means nothing is missing.
QString TDbBackup::Missing(const QStringList &expected, const QStringList &actual)
{
    const QSet<QString> have(actual.begin(), actual.end());
    struct TKind
    {
        const char *Key;
        const char *Name;
    };
    // Lines of a kind absent from this table are ignored, so a kind added to Manifest must be
    // added here as well or its loss goes unreported. The order here is the order in the message.
    static const TKind kinds[] = {{"TABLE", "таблиц"},      {"VIEW", "представлений"}, {"COLUMN", "столбцов"},
                                  {"PROCEDURE", "процедур"}, {"FUNCTION", "функций"},   {"TRIGGER", "триггеров"},
                                  {"GENERATOR", "генераторов"}, {"EXCEPTION", "исключений"}, {"INDEX", "индексов"},
                                  {"GRANT", "прав доступа"}, {"CHARSET", "кодировки по умолчанию"},
                                  {"COLLATION", "порядка сортировки по умолчанию"}};
    QStringList parts;
    for (const TKind &k : kinds) {
        const QString key = QString::fromLatin1(k.Key) + QLatin1Char(' ');
        QStringList names;
        for (const QString &line : expected)
            if (line.startsWith(key) && !have.contains(line))
                names << line.mid(key.size());
        if (names.isEmpty())
            continue;
        // At most five names are shown, while the count covers them all: seven missing tables give
        // "таблиц 7: A, B, C, D, E, ...".
        const QStringList shown = names.mid(0, 5);
        parts << QStringLiteral("%1 %2: %3%4")
                     .arg(QString::fromUtf8(k.Name))
                     .arg(names.size())
                     .arg(shown.join(QStringLiteral(", ")), names.size() > shown.size() ? QStringLiteral(", ...") : QString());
    }
    return parts.join(QStringLiteral("; "));
}

void TDbBackup::Backup(const fb::ConnectParams &params, const QString &file, const TBackupOptions &options)
{
    const bool local = TDbSchema::IsLocalPath(params.database);
    // Decides whether this process handles the files itself: temporary names, permissions,
    // descriptions, renames and removals all depend on it.
    const bool ours = local || ServerOnThisMachine(params.database);
    // What the copy must give back, read before it is made (the backup sees one instant; the
    // schema does not change under it).
    QStringList manifest;
    {
        auto att = fb::Attachment::connect(params);
        try {
            manifest = Manifest(att, true);
        } catch (...) {
            att->detach();
            throw;
        }
        att->detach();
    }
    if (ours)
        CleanLeftovers(file);
    // On another machine the service writes straight to the final name, because nothing here could
    // rename the file afterwards.
    const QString partial = ours ? PartName(file, QString()) : file;
    try {
        fb::backupDatabase(params, partial, options.OnLine);
        if (ours)
            OwnerOnly(partial);
        // The trial restore goes to the same server under a separate name and is compared with the
        // list read from the source. ManifestOf drops the trial database; the handler below
        // removes what a failed restore may have left.
        if (options.Prove) {
            const TServerName server = local ? TServerName{} : SplitServer(params.database);
            const QString proofPath = ours ? PartName(file, QStringLiteral(".fdb")) : file + QStringLiteral(".proof.fdb");
            const fb::ConnectParams proof = WithDatabase(params, server.Prefix + proofPath);
            try {
                fb::restoreDatabase(partial, proof, false, options.OnLine);
                const QStringList restored = ManifestOf(proof, true, true);
                const QString missing = Missing(manifest, restored);
                if (!missing.isEmpty())
                    throw EDatabaseError(QStringLiteral("в базе, восстановленной из нее, нет %1").arg(missing));
            } catch (const std::exception &e) {
                if (ours)
                    QFile::remove(proofPath);
                throw EDatabaseError(QStringLiteral("Резервная копия базы данных %1 не прошла проверку пробным "
                                                    "восстановлением и не записана: %2").arg(params.database, EngineText(e)));
            }
        }
        if (ours) {
            // The hash is taken from the temporary file, and the rename does not alter its
            // content, so the line holds for the final name too. The object list includes users'
            // grants, matching what Verify will collect.
            WriteManifestFile(ManifestFile(file), QStringList{FileLine(partial)} + manifest);
            RenameOver(partial, file);
        }
    } catch (...) {
        // Until the rename, an earlier copy under the final name has not been touched, so a
        // failure costs only the temporary file.
        if (ours)
            QFile::remove(partial);
        throw;
    }
}

void TDbBackup::Restore(const QString &file, const fb::ConnectParams &params, bool replace, const fb::ServiceLine &onLine)
{
    const bool local = TDbSchema::IsLocalPath(params.database);
    const bool ours = local || ServerOnThisMachine(params.database);
    // Gives both cases one shape: a local database has an empty prefix, so Prefix plus path works
    // below without another branch.
    const TServerName server = local ? TServerName{QString(), params.database} : SplitServer(params.database);
    const QString targetPath = server.Path;
    if (ours) {
        CleanLeftovers(targetPath);
        // Asked before the long restore starts. For a server on another machine the target cannot
        // be looked up here, and replace goes to the service at the end.
        if (QFileInfo::exists(targetPath) && !replace)
            throw EDatabaseError(QStringLiteral("База данных %1 уже существует; чтобы заменить ее, задайте --replace")
                                     .arg(params.database));
    }
    // A described copy must be the very file described: a cut or changed one is refused before
    // anything is restored from it.
    if (ours) {
        const QStringList described = ReadManifestFile(ManifestFile(file));
        // A copy without a description, or without a BACKUP line in it, passes this loop unchecked
        // and is judged by Verify after the restore.
        for (const QString &line : described) {
            if (!line.startsWith(QLatin1String("BACKUP ")))
                continue;
            const QString actual = FileLine(file);
            if (actual != line)
                throw EDatabaseError(QStringLiteral("Резервная копия %1 повреждена или неполна (размер %2 байт, а записано %3), "
                                                    "база данных не восстановлена")
                                         .arg(file)
                                         .arg(QFileInfo(file).size())
                                         .arg(line.section(u' ', 1, 1)));
        }
    }
    // Restored into a new file beside the target, checked, and only then put in its place.
    const QString partialPath = ours ? PartName(targetPath, QStringLiteral(".fdb")) : targetPath + QStringLiteral(".kvrestore.fdb");
    const fb::ConnectParams partial = WithDatabase(params, server.Prefix + partialPath);
    try {
        fb::restoreDatabase(file, partial, false, onLine);
    } catch (const std::exception &e) {
        // A half-made file here is simply deleted; on another machine it can go only through a
        // connection, and if that fails too, the original error is still the one reported.
        if (ours)
            QFile::remove(partialPath);
        else
            try {
                fb::Attachment::connect(partial)->dropDatabase();
            } catch (...) {
            }
        throw EDatabaseError(QStringLiteral("База данных не восстановлена из %1, %2: %3")
                                 .arg(file, QFileInfo::exists(targetPath) || !ours ? QStringLiteral("прежняя база оставлена как была")
                                                                                    : QStringLiteral("ничего не создано"),
                                      EngineText(e)));
    }
    try {
        // The last argument makes Verify drop a rejected database on another machine; for a local
        // file the handler below does it.
        Verify(file, partial, ours, !ours);
    } catch (...) {
        if (ours)
            QFile::remove(partialPath);
        throw;
    }
    if (ours) {
        const QFileInfo old(targetPath);
        if (old.exists()) {
            // Nobody may be working in the database being replaced.
            if (!local) {
                auto att = fb::Attachment::connect(params);
                fb::Transaction tr(att, fb::TransactionOptions{fb::Isolation::Snapshot, true, 5});
                // Counts connections other than this one and the engine's own. Replacing the file
                // under a connected user would leave that user working in the old, unlinked file.
                fb::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                                    "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
                st.execute();
                const int others = st.fetch() ? st.value(0).toInt() : 0;
                st.close();
                tr.commit();
                // Closed before the rename, so this process does not itself hold the database
                // being replaced.
                att->detach();
                if (others > 0) {
                    QFile::remove(partialPath);
                    throw EDatabaseError(QStringLiteral("С базой данных %1 работают другие пользователи (%2): она не "
                                                        "заменена; повторите восстановление, когда они выйдут")
                                             .arg(params.database)
                                             .arg(others));
                }
            }
            // The new file takes over the old one's mode, so replacing the database does not
            // change who its permission bits admit.
            QFile::setPermissions(partialPath, old.permissions());
        } else if (local) {
            OwnerOnly(partialPath);
        }
        try {
            // The old database stays in place up to this call. If it fails, only the restored copy
            // is removed.
            RenameOver(partialPath, targetPath);
        } catch (...) {
            QFile::remove(partialPath);
            throw;
        }
        return;
    }
    // A server on another machine: the copy has just been restored whole and checked; only now
    // does it replace the target (the service cannot rename a file).
    try {
        // The trial database has served its purpose. A failed drop is ignored, so it does not stop
        // the real restore.
        fb::Attachment::connect(partial)->dropDatabase();
    } catch (...) {
    }
    // Restores the same copy a second time, now under the target's own name; replace decides here
    // whether an existing database may be overwritten.
    fb::restoreDatabase(file, params, replace, onLine);
}
