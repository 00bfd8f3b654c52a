/*
 * Loads numbered SQL scripts, builds a database from them and reads back what a database has
 * recorded. Both constructors keep lists that went through Sorted, so m_scripts rises strictly by
 * number, and Create relies on that order. Create filters the list through ScriptsFor, makes the
 * database and hands each script to Apply, which runs it with TSqlScriptRunner and lets Record
 * write the R_SCRIPT row in the script's last transaction. ReadVersion works the other way, from
 * an open database to a TDbVersion, and refuses a database that lacks the expected version table.
 */
#include "model/DbSchema.h"

#include "components/db/DBErrors.h"
#include "components/db/FbClient.h"
#include "model/DbUpgrade.h"
#include "model/SqlScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Needs exactly three digits before the underscore: "010_x.sql" matches with capture "010", which
// toInt() reads in base 10 as 10, while "10_x.sql" and "0010_x.sql" do not match and readScripts
// passes them over.
const QRegularExpression &scriptName()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{3})_[^/]*\\.sql$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Takes a disk folder or a resource path. One unreadable script fails the whole load, so a list
// with a gap is not returned; a folder without matching files gives an empty list, which Create
// refuses later.
QList<TSchemaScript> readScripts(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        throw EDatabaseError(QStringLiteral("Папка скриптов базы данных не найдена: %1").arg(folder));
    QList<TSchemaScript> result;
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = scriptName().match(name);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw EDatabaseError(QStringLiteral("Не могу прочитать скрипт %1: %2")
                                     .arg(f.fileName(), f.errorString()));
        result.append(TSchemaScript{m.captured(1).toInt(), name, QString::fromUtf8(f.readAll())});
    }
    return result;
}

} // namespace

// Sorting puts equal numbers side by side, so one pass over neighbours finds every clash: 20, 3,
// 20 becomes 3, 20, 20 and throws at i = 2. Numbers must be unique because R_SCRIPT keeps one row
// per number, and a second script would overwrite the first one's row.
QList<TSchemaScript> TDbSchema::Sorted(QList<TSchemaScript> scripts, const QString &where)
{
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const TSchemaScript &a, const TSchemaScript &b) { return a.Number < b.Number; });
    for (qsizetype i = 1; i < scripts.size(); ++i) {
        if (scripts.at(i).Number == scripts.at(i - 1).Number)
            throw EDatabaseError(QStringLiteral("Скрипты %1 и %2 (%3) имеют один номер")
                                     .arg(scripts.at(i - 1).FileName, scripts.at(i).FileName, where));
    }
    return scripts;
}

QList<TSchemaScript> TDbSchema::BuiltInScripts()
{
    return Sorted(readScripts(QStringLiteral(":/db")), QStringLiteral(":/db"));
}

QList<TSchemaScript> TDbSchema::FolderScripts(const QString &folder)
{
    return Sorted(readScripts(folder), folder);
}

TDbSchema::TDbSchema()
    : m_scripts(BuiltInScripts())
{
}

TDbSchema::TDbSchema(QList<TSchemaScript> scripts)
    : m_scripts(Sorted(std::move(scripts), QStringLiteral("список")))
{
}

QList<TSchemaScript> TDbSchema::ScriptsFor(bool withDemo) const
{
    QList<TSchemaScript> result;
    for (const TSchemaScript &s : m_scripts) {
        // The limit itself belongs to the demo: 899 is taken in both cases, 900 only with
        // withDemo.
        if (withDemo || s.Number < DemoFirstNumber)
            result.append(s);
    }
    return result;
}

bool TDbSchema::IsLocalPath(const QString &database)
{
    // "host:path" and "host/port:path" name a server; an absolute path, or one without a
    // colon, is a file of the embedded engine.
    return database.startsWith(QLatin1Char('/')) || !database.contains(QLatin1Char(':'));
}

std::shared_ptr<fb::Attachment> TDbSchema::Create(const fb::ConnectParams &params, bool withDemo) const
{
    const QList<TSchemaScript> scripts = ScriptsFor(withDemo);
    // Looking at the first script is enough because the list is sorted: if the lowest number is
    // 900 or more, there are demo scripts but no schema for them to fill.
    if (scripts.isEmpty() || scripts.first().Number >= DemoFirstNumber)
        throw EDatabaseError(QStringLiteral("Нет скриптов схемы базы данных"));

    const bool local = IsLocalPath(params.database);
    if (local) {
        const QFileInfo info(params.database);
        if (params.database.trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("Не задан путь к файлу базы данных"));
        if (info.exists())
            throw EDatabaseError(
                QStringLiteral("Файл базы данных уже существует: %1").arg(params.database));
        if (!info.absoluteDir().exists())
            throw EDatabaseError(
                QStringLiteral("Папка для базы данных не существует: %1").arg(info.absolutePath()));
    }

    // Stands outside the try on purpose of order: if creating fails, the cleanup below does not
    // run and nothing at that path is dropped or removed.
    std::shared_ptr<fb::Attachment> att = fb::Attachment::create(params, CreateOptions());
    try {
        for (const TSchemaScript &s : scripts)
            Apply(att, s);
    } catch (...) {
        try {
            att->dropDatabase();
        } catch (...) {
            // The attachment may be unusable after the failure; remove the file directly.
            att->detach();
            if (local)
                QFile::remove(params.database);
        }
        // The inner handler has ended here, so this raises the script's error again and not the
        // one from dropDatabase.
        throw;
    }
    return att;
}

void TDbSchema::Apply(const std::shared_ptr<fb::Attachment> &attachment, const TSchemaScript &script,
                      const std::function<void(fb::Transaction &)> &alsoInLastTransaction) const
{
    if (OnScript)
        OnScript(script);
    // Asked anew for each definition script and before it runs, since an earlier script may have
    // added the column. For other numbers the query is skipped, and their rows are written without
    // a checksum.
    const bool withChecksum = script.Number >= TDbUpgrade::FirstDefinition && script.Number < DemoFirstNumber
        && HasChecksum(attachment);
    TSqlScriptRunner runner(attachment);
    runner.OnStatement = OnStatement;
    // The caller's work and the R_SCRIPT row go into the same transaction as the script's last
    // statements, so the row becomes visible together with them.
    runner.BeforeLastCommit = [&](fb::Transaction &tr) {
        if (alsoInLastTransaction)
            alsoInLastTransaction(tr);
        Record(tr, script, withChecksum);
    };
    runner.RunText(script.FileName, script.Text);
}

// Matching on FILENUM makes a repeated script update its row, with the new name and time, instead
// of adding a second one. The short form leaves an existing CHECKSUM value as it is. Committing is
// left to the caller.
void TDbSchema::Record(fb::Transaction &transaction, const TSchemaScript &script, bool withChecksum)
{
    fb::Statement st(transaction,
                     withChecksum ? QStringLiteral("UPDATE OR INSERT INTO R_SCRIPT (FILENUM, FILENAME, APPLIED, CHECKSUM) "
                                                   "VALUES (?, ?, CURRENT_TIMESTAMP, ?) MATCHING (FILENUM)")
                                  : QStringLiteral("UPDATE OR INSERT INTO R_SCRIPT (FILENUM, FILENAME, APPLIED) "
                                                   "VALUES (?, ?, CURRENT_TIMESTAMP) MATCHING (FILENUM)"));
    st.setParam(0, script.Number);
    st.setParam(1, script.FileName);
    if (withChecksum)
        st.setParam(2, TDbUpgrade::Checksum(script.Text));
    st.execute();
}

// A database without R_SCRIPT also counts zero columns, so the answer is false and not an error.
bool TDbSchema::HasChecksum(const std::shared_ptr<fb::Attachment> &attachment)
{
    fb::Transaction tr(attachment, fb::TransactionOptions{fb::Isolation::ReadCommitted, true, 5});
    fb::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                        "WHERE RDB$RELATION_NAME = 'R_SCRIPT' AND RDB$FIELD_NAME = 'CHECKSUM'"));
    st.execute();
    const bool has = st.fetch() && st.value(0).toInt() > 0;
    st.close();
    tr.commit();
    return has;
}

TDbVersion TDbSchema::ReadVersion(const std::shared_ptr<fb::Attachment> &attachment)
{
    TDbVersion v;
    // One snapshot serves all the queries, so the version and the script list belong to the same
    // moment even if another connection commits in between.
    fb::Transaction tr(attachment, fb::TransactionOptions{fb::Isolation::Snapshot, true, 5});
    {
        fb::Statement has(tr, QStringLiteral(
                                  "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'R_VERSION'"));
        has.execute();
        const bool exists = has.fetch() && has.value(0).toInt() > 0;
        has.close();
        if (!exists)
            throw EDatabaseError(QStringLiteral("База данных не является базой данных отчетности: в ней нет "
                                                "таблицы версии R_Version."));
    }
    {
        // Selects * because naming a missing column would fail in the engine; this way the columns
        // can be checked by name and all the missing ones reported together.
        fb::Statement st(tr, QStringLiteral("SELECT * FROM R_Version"));
        st.execute();
        // A table of that name in a database of another program need not have our columns.
        QStringList missing;
        for (const char *name : { "DBCODE", "VERSION", "COUNTER" }) {
            if (st.columnIndex(QString::fromLatin1(name)) < 0)
                missing << QString::fromLatin1(name);
        }
        if (!missing.isEmpty())
            throw EDatabaseError(
                QStringLiteral("База данных не является базой данных отчетности: в ее таблице "
                               "версии R_Version нет столбцов %1.")
                    .arg(missing.join(QStringLiteral(", "))));
        if (!st.fetch())
            throw EDatabaseError(QStringLiteral("Таблица R_Version пуста"));
        v.DbCode = st.value(st.columnIndex(QStringLiteral("DBCODE"))).toString();
        v.Version = st.value(st.columnIndex(QStringLiteral("VERSION"))).toString();
        v.Counter = st.value(st.columnIndex(QStringLiteral("COUNTER"))).toInt();
        st.close();
    }
    {
        fb::Statement has(tr, QStringLiteral(
                                  "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'R_SCRIPT'"));
        has.execute();
        // Without the table, Scripts stays empty and the version alone is returned.
        if (has.fetch() && has.value(0).toInt() > 0) {
            has.close();
            fb::Statement st(tr, QStringLiteral("SELECT FILENUM, FILENAME FROM R_SCRIPT ORDER BY FILENUM"));
            st.execute();
            while (st.fetch())
                v.Scripts.append({st.value(0).toInt(), st.value(1).toString()});
        }
    }
    tr.commit();
    return v;
}
