/*
 * Parses the ini-style alias files into lists and writes the user's list back. Lookups go through
 * ReadAliases, which reads the files afresh on every call, so nothing is cached between calls.
 * RegisterAlias and RemoveAlias touch the user's file alone: they take a lock, read the list,
 * change it in memory and rewrite the file whole. File errors and unusable names come out as
 * EDatabaseError.
 */
#include "components/db/AliasFile.h"

#include "components/db/DBErrors.h"
#include "components/db/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString aliasOverride()
{
    return qEnvironmentVariable("KV_ALIAS_FILE");
}

// Lines before the first section, lines without an equals sign and unknown keys are skipped. Since
// a rewrite starts from this list, they and the comments are gone after the next change of the
// file.
QList<TAliasInfo> readFile(const QString &path)
{
    QList<TAliasInfo> list;
    QFile file(path);
    if (!file.exists())
        return list;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EDatabaseError(QStringLiteral("Не удалось прочитать список псевдонимов \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    TAliasInfo *current = nullptr;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            TAliasInfo info;
            info.Name = line.mid(1, line.size() - 2).trimmed();
            // A section without a DRIVER line reports an empty driver, not the default of the
            // structure.
            info.Driver.clear();
            list.append(info);
            // An append may move the elements, so the pointer is taken anew after each one.
            current = &list.last();
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them: "SERVER
        // NAME=/a=b" gives "/a=b".
        const int eq = line.indexOf(QLatin1Char('='));
        if (!current || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("DRIVER") || key == QLatin1String("TYPE"))
            current->Driver = value;
        else if (key == QLatin1String("SERVER NAME"))
            current->ServerName = value;
        else if (key == QLatin1String("USER NAME"))
            current->UserName = value;
    }
    return list;
}

void writeFile(const QString &path, const QList<TAliasInfo> &list)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The new file is its owner's alone from the start: the temporary file is restricted
    // before anything is written into it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw EDatabaseError(QStringLiteral("Не удалось записать список псевдонимов \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray text;
    for (const TAliasInfo &a : list) {
        text += '[' + a.Name.toUtf8() + "]\n";
        text += "DRIVER=" + a.Driver.toUtf8() + '\n';
        text += "SERVER NAME=" + a.ServerName.toUtf8() + '\n';
        text += "USER NAME=" + a.UserName.toUtf8() + "\n\n";
    }
    // A short write throws before the commit, and QSaveFile then drops its temporary file, leaving
    // the old list as it was.
    if (file.write(text) != text.size() || !file.commit())
        throw EDatabaseError(QStringLiteral("Не удалось записать список псевдонимов \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace

QString UserAliasFilePath()
{
    const QString forced = aliasOverride();
    if (!forced.isEmpty())
        return forced;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Vesk/aliases.conf");
}

QString SystemAliasFilePath()
{
    if (!aliasOverride().isEmpty())
        return QString();
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // Only the first folder counts: "/a:/b" leads to "/a/Vesk/aliases.conf".
    QString first = dirs.section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return first + QStringLiteral("/Vesk/aliases.conf");
}

QList<TAliasInfo> ReadAliases()
{
    QList<TAliasInfo> list = readFile(UserAliasFilePath());
    const QString system = SystemAliasFilePath();
    if (!system.isEmpty()) {
        for (const TAliasInfo &a : readFile(system)) {
            bool hidden = false;
            // The list searched already holds the system aliases taken so far, so of two system
            // entries with one name the first wins. Duplicates inside the user's file all stay.
            for (const TAliasInfo &u : list)
                hidden = hidden || u.Name.compare(a.Name, Qt::CaseInsensitive) == 0;
            if (!hidden)
                list.append(a);
        }
    }
    return list;
}

QStringList AliasNames()
{
    QStringList names;
    for (const TAliasInfo &a : ReadAliases())
        names << a.Name;
    return names;
}

// The first match wins, so a user's alias is found before a system one. When nothing matches, info
// is left untouched.
bool FindAlias(const QString &name, TAliasInfo *info)
{
    for (const TAliasInfo &a : ReadAliases()) {
        if (a.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            if (info)
                *info = a;
            return true;
        }
    }
    return false;
}

void RegisterAlias(const TAliasInfo &alias)
{
    const QString name = alias.Name.trimmed();
    // A bracket or a line break would spoil the "[name]" line and the alias could not be read back
    // as written.
    if (name.isEmpty() || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'))
        || name.contains(QLatin1Char('\n')))
        throw EDatabaseError(QStringLiteral("Недопустимое имя псевдонима \"%1\".").arg(alias.Name));
    for (const QString &v : {alias.Driver, alias.ServerName, alias.UserName}) {
        // A line break inside a value would be read back as a separate line, perhaps as another
        // key or section.
        if (v.contains(QLatin1Char('\n')))
            throw EDatabaseError(QStringLiteral("Недопустимое значение в псевдониме \"%1\".").arg(name));
    }
    const QString path = UserAliasFilePath();
    // Held until the function returns, so the reading and the rewriting fall under one lock and no
    // other holder can change the file in between.
    TFileLock lock(path);
    QList<TAliasInfo> list = readFile(path);
    TAliasInfo stored = alias;
    stored.Name = name;
    if (stored.Driver.isEmpty())
        stored.Driver = QStringLiteral("INTRBASE");
    bool replaced = false;
    for (TAliasInfo &a : list) {
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0) {
            // Overwriting in place keeps the order of the file; the loop goes on, so duplicates of
            // the name are all replaced.
            a = stored;
            replaced = true;
        }
    }
    if (!replaced)
        list.append(stored);
    writeFile(path, list);
}

bool RemoveAlias(const QString &name)
{
    const QString path = UserAliasFilePath();
    TFileLock lock(path);
    QList<TAliasInfo> list = readFile(path);
    const qsizetype before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TAliasInfo &a) { return a.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0; }),
               list.end());
    // Nothing matched, so the file is not rewritten.
    if (list.size() == before)
        return false;
    writeFile(path, list);
    return true;
}
