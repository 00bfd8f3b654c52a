// kvconsole backup and restore: Firebird's own backup through the engine's service manager.

#include "Console.h"
#include "ConsoleSupport.h"

#include "components/TerminalProgress.h"
#include "components/db/FbService.h"
#include "model/DbBackup.h"
#include "model/DbSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The service's verbose lines tell which table it is at; the progress counts them.
fb::ServiceLine TableCounter(TTerminalProgress &progress, QStringList &lastLines)
{
    return [&progress, &lastLines](const QString &line) {
        lastLines << line;
        if (lastLines.size() > 20)
            lastLines.removeFirst();
        if (line.contains(QLatin1String("writing data for table"))
            || line.contains(QLatin1String("restoring data for table")))
            progress.Step();
    };
}

// A local database file that another program has open: the embedded engine holds an
// exclusive lock on the files it works on.
bool InUse(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

// The embedded engine runs the service inside this process, and when a backup file ends early
// it asks on the process's own terminal for the next volume and waits for an answer. While a
// local service runs, its standard input reads as empty (the question fails at once) and its
// prompts go nowhere; the console's own output is flushed before and goes on after.
class TQuietStdio
{
public:
    explicit TQuietStdio(QTextStream &out)
    {
        out.flush();
        std::fflush(stdout);
        m_in = ::dup(STDIN_FILENO);
        m_out = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~TQuietStdio()
    {
        std::fflush(stdout);
        if (m_in >= 0) {
            ::dup2(m_in, STDIN_FILENO);
            ::close(m_in);
        }
        if (m_out >= 0) {
            ::dup2(m_out, STDOUT_FILENO);
            ::close(m_out);
        }
    }
    TQuietStdio(const TQuietStdio &) = delete;
    TQuietStdio &operator=(const TQuietStdio &) = delete;

private:
    int m_in = -1;
    int m_out = -1;
};

QString SizeText(const QString &file)
{
    const qint64 size = QFileInfo(file).size();
    return size >= 1024 * 1024 ? QStringLiteral("%1 МБ").arg(double(size) / (1024 * 1024), 0, 'f', 1)
                               : QStringLiteral("%1 КБ").arg((size + 1023) / 1024);
}

} // namespace

int TConsole::Backup(const QStringList &args)
{
    const TConsoleOptions o(args, {QStringLiteral("user")}, {QStringLiteral("no-proof")});
    if (o.Positional().size() != 2)
        throw UsageProblem{QStringLiteral("backup: нужны база данных и файл резервной копии")};
    const QString database = AbsoluteDatabase(o.Positional().at(0));
    RequireExisting(database);
    const bool local = TDbSchema::IsLocalPath(database);
    // A server writes the copy on its own machine: the path is the server's.
    const QString file = local ? QFileInfo(o.Positional().at(1)).absoluteFilePath() : o.Positional().at(1);
    if (local && !QFileInfo(file).absoluteDir().exists())
        throw EDatabaseError(QStringLiteral("Папка для резервной копии не существует: %1").arg(QFileInfo(file).absolutePath()));
    const fb::ConnectParams params = ConsoleParams(database, o.Value(QStringLiteral("user")));

    // Written under a name of its own, proved by a trial restore (unless --no-proof), and
    // given the file's name only then: a failed backup never leaves a truncated file in its
    // place, and an existing copy stays until the new one is complete.
    QStringList lines;
    TTerminalProgress progress(QStringLiteral("Резервное копирование, таблиц"), 0);
    TBackupOptions options;
    options.Prove = !o.Flag(QStringLiteral("no-proof"));
    options.OnLine = TableCounter(progress, lines);
    {
        std::unique_ptr<TQuietStdio> quiet;
        if (local)
            quiet = std::make_unique<TQuietStdio>(m_out);
        TDbBackup::Backup(params, file, options);
    }
    progress.Finish();
    const QString proved = options.Prove ? QStringLiteral(", проверена пробным восстановлением") : QString();
    if (!local)
        m_out << QStringLiteral("Резервная копия базы данных %1 записана на сервере в %2%3").arg(database, file, proved) << Qt::endl;
    else
        m_out << QStringLiteral("Резервная копия базы данных %1 записана в %2 (%3)%4").arg(database, file, SizeText(file), proved)
              << Qt::endl;
    return Done;
}

int TConsole::Restore(const QStringList &args)
{
    const TConsoleOptions o(args, {QStringLiteral("user")}, {QStringLiteral("replace")});
    if (o.Positional().size() != 2)
        throw UsageProblem{QStringLiteral("restore: нужны файл резервной копии и база данных")};
    const QString database = AbsoluteDatabase(o.Positional().at(1));
    const bool local = TDbSchema::IsLocalPath(database);
    const QString file = local ? QFileInfo(o.Positional().at(0)).absoluteFilePath() : o.Positional().at(0);
    const bool replace = o.Flag(QStringLiteral("replace"));
    if (local) {
        if (!QFileInfo::exists(file))
            throw EDatabaseError(QStringLiteral("Файл резервной копии не найден: %1").arg(file));
        if (!QFileInfo(database).absoluteDir().exists())
            throw EDatabaseError(QStringLiteral("Папка для базы данных не существует: %1").arg(QFileInfo(database).absolutePath()));
        if (QFileInfo::exists(database)) {
            if (!replace)
                throw EDatabaseError(QStringLiteral("База данных %1 уже существует; чтобы заменить ее, "
                                                    "задайте --replace").arg(database));
            if (InUse(database))
                throw EDatabaseError(QStringLiteral("База данных %1 открыта другой программой; закройте ее "
                                                    "и повторите восстановление").arg(database));
        }
    }
    fb::ConnectParams params = ConsoleParams(database, o.Value(QStringLiteral("user")));

    // Restored into a new file beside the database, checked complete against the copy's
    // description, and put in place only then: a failure leaves the old database as it was.
    QStringList lines;
    TTerminalProgress progress(QStringLiteral("Восстановление, таблиц"), 0);
    {
        std::unique_ptr<TQuietStdio> quiet;
        if (local)
            quiet = std::make_unique<TQuietStdio>(m_out);
        TDbBackup::Restore(file, params, replace, TableCounter(progress, lines));
    }
    progress.Finish();
    auto att = fb::Attachment::connect(params);
    const TDbVersion v = TDbSchema::ReadVersion(att);
    att->detach();
    m_out << QStringLiteral("База данных %1 восстановлена из %2: тип %3, версия %4")
                 .arg(database, file, v.DbCode, v.Version)
          << Qt::endl;
    return Done;
}
