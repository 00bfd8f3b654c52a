/*
 * Starts a program, or opens a document or URL, and then watches what it started. Execute picks
 * the process or the shell route, and both report failure by throwing EWin32Error, so the watch
 * begins only after a launch that did not throw. The shell route hands a file that is itself a
 * program to the process route. A timer then polls the process until it ends or the time limit
 * passes, and calls one of the event handlers. The process is never owned by the launcher and
 * deletes its QProcess object itself when it finishes.
 */
#include "components/Launcher.h"

#include "components/Errors.h"
#include "components/Guard.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// How long a start may take before it counts as failed, when no readiness wait is asked for.
constexpr int kStartLimitMs = 30000;

// The execute permission alone is not enough: the file must also be readable and start with the
// ELF mark or "#!". An executable-flagged text file without either is therefore opened as a
// document by LaunchShell and refused by LaunchProcess.
bool IsProgramFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is split because in "\x7FELF" the E would be read as a further hex digit of the
    // escape.
    return head
        == QByteArray("\x7F"
                      "ELF",
            4)
        || head.startsWith("#!");
}

// Splits the program name and the parameters into the program and its arguments. A program name
// in double quotes is one path; a name with blanks that is no existing file is a command line.
void SplitCommand(
    const QString &programName, const QString &parameters, QString &program, QStringList &args)
{
    program = programName.trimmed();
    args = QProcess::splitCommand(parameters);
    if (program.size() >= 2 && program.startsWith(u'"') && program.endsWith(u'"')) {
        program = program.mid(1, program.size() - 2);
    } else if (program.contains(u' ') && !QFileInfo::exists(program)) {
        QStringList parts = QProcess::splitCommand(program);
        if (!parts.isEmpty()) {
            program = parts.takeFirst();
            // Words from the name come before the parameters: name "tar -x" with parameters
            // "a.tar" gives program "tar" and arguments "-x", "a.tar".
            args = parts + args;
        }
    }
}

// A bare name is looked for beside the program first (as the system's own search does), then
// on the PATH.
QString ResolveProgram(const QString &program)
{
    if (program.contains(u'/') || program.isEmpty())
        return program;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString found = QStandardPaths::findExecutable(program);
    // An unresolved name comes back unchanged, leaving the existence check to the caller.
    return found.isEmpty() ? program : found;
}

} // namespace

TLauncher::TLauncher(QObject *parent)
    : QObject(parent)
{ }

TLauncher::~TLauncher()
{
    // The timer goes with the launcher; a running process is left running.
    if (m_process)
        m_process->disconnect(this);
}

QByteArray TLauncher::EnvironmentBlock() const
{
    // A list holding nothing but empty lines counts as no environment at all, and LaunchProcess
    // then lets the child inherit the program's own.
    if (Environment.join(QString()).isEmpty())
        return QByteArray();
    QByteArray block;
    // Each line ends with a zero byte and one more closes the block: "A=1" and "B=2" give
    // "A=1\0B=2\0\0", 9 bytes.
    for (const QString &line : Environment) {
        block += line.toLocal8Bit();
        block += '\0';
    }
    block += '\0';
    return block;
}

bool TLauncher::Watching() const
{
    return m_watching;
}

// Every branch throws, so callers rely on it not returning. The texts quote the current
// ProgramName and WorkDir.
void TLauncher::RaiseStartError(int code, const QString &systemText) const
{
    switch (code) {
    case ENOENT:
        throw EWin32Error(QStringLiteral("Файл %1 не найден.").arg(ProgramName.toUpper()), code);
    case ENOEXEC:
        throw EWin32Error(
            QStringLiteral("Файл %1 не является программой.").arg(ProgramName.toUpper()), code);
    case ENOTDIR:
        throw EWin32Error(
            QStringLiteral("Неверный рабочий каталог (%1).").arg(WorkDir.toUpper()), code);
    default:
        throw EWin32Error(systemText.isEmpty() ? EWin32Error::SystemErrorText(code) : systemText,
            code, systemText);
    }
}

void TLauncher::Execute()
{
    if (LaunchMethod == lmShellExecute)
        LaunchShell();
    else
        LaunchProcess();
    StartWatch();
}

void TLauncher::LaunchProcess()
{
    TrStartupInfo startup;
    startup.Desktop = Desktop;
    startup.Title = ConsoleTitle;
    startup.X = WindowLeft;
    startup.Y = WindowTop;
    startup.XSize = WindowWidth;
    startup.YSize = WindowHeight;
    startup.XCountChars = ConsoleCharsX;
    startup.YCountChars = ConsoleCharsY;
    startup.FillAttribute = ConsoleFillAttributes;
    startup.Flags = StartupFlags;
    startup.ShowWindow = ShowMode;
    TrShellExecuteInfo shell;
    // The hook runs before the launcher's properties are read below, so changes it makes to
    // ProgramName, Parameters or WorkDir still take effect.
    if (BeforeLaunch)
        BeforeLaunch(this, startup, shell);

    QString program;
    QStringList args;
    SplitCommand(ProgramName, Parameters, program, args);
    const QString path = ResolveProgram(program);
    if (program.isEmpty() || !QFileInfo::exists(path))
        RaiseStartError(ENOENT);
    if (!IsProgramFile(path))
        RaiseStartError(ENOEXEC);
    // Tested in advance so that a bad directory gets its own message instead of the general start
    // failure below.
    if (!WorkDir.isEmpty() && !QFileInfo(WorkDir).isDir())
        RaiseStartError(ENOTDIR);

    auto *process = new QProcess; // not owned: it outlives the launcher when still running
    process->setProgram(path);
    process->setArguments(args);
    if (!WorkDir.isEmpty())
        process->setWorkingDirectory(WorkDir);
    if (!EnvironmentBlock().isEmpty()) {
        // Starts out empty, so the child sees just the listed variables and nothing inherited.
        QProcessEnvironment env;
        for (const QString &line : std::as_const(Environment)) {
            if (line.isEmpty())
                continue;
            // The search starts at index 1 so that a name may itself begin with "=": "=C:=x" gives
            // name "=C:" and value "x". A line without a separator becomes a variable with an
            // empty value.
            const qsizetype eq = line.indexOf(u'=', 1);
            env.insert(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
        }
        process->setProcessEnvironment(env);
    }
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const bool idle = Priority == pcIdle;
    const bool newGroup = (CreationFlags & Bit(cfNewProcessGroup)) != 0;
    // Runs in the child between fork and exec, so process id 0 means the child, and only
    // async-signal-safe calls belong here. The flags are captured by value for that reason. A
    // group of its own keeps the child from receiving the terminal's Ctrl+C.
    process->setChildProcessModifier([idle, newGroup] {
        if (idle)
            ::setpriority(PRIO_PROCESS, 0, 19);
        if (newGroup)
            ::setpgid(0, 0);
    });
    // The receiver is the process itself, so disconnect(this) elsewhere leaves this cleanup in
    // place, even after the launcher is gone.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);

    process->start();
    const int wait = TimeoutWaitInit != 0 ? int(TimeoutWaitInit) : kStartLimitMs;
    // A wait that merely times out leaves the process in the Starting state and falls through: it
    // is kept and watched.
    if (!process->waitForStarted(wait)) {
        if (process->error() == QProcess::FailedToStart
            || process->state() == QProcess::NotRunning) {
            const QString text = process->errorString();
            // A process that failed to start never emits finished, so the cleanup connected above
            // would not run.
            process->deleteLater();
            RaiseStartError(EIO, text);
        }
    }
    // Reached only when the start has not failed; an error thrown above leaves the previous
    // process and its id in place.
    if (m_process)
        m_process->disconnect(this); // a new start ends the watch of the previous process
    m_process = process;
    m_pid = process->processId();
    if (TimeoutWaitInit != 0 && process->state() == QProcess::Starting && OnTimeoutElapsed)
        OnTimeoutElapsed(this, true);
}

void TLauncher::LaunchShell()
{
    TrStartupInfo startup;
    TrShellExecuteInfo shell;
    shell.Verb = ShellOperation;
    shell.File = ProgramName;
    shell.Parameters = Parameters;
    shell.Directory = WorkDir;
    shell.Show = ShowMode;
    if (BeforeLaunch)
        BeforeLaunch(this, startup, shell);

    const QString verb = shell.Verb.trimmed().toLower();
    // An empty verb means "open", and case and outer blanks are ignored; any other verb, such as
    // "print", is refused.
    if (!verb.isEmpty() && verb != u"open")
        throw EWin32Error(QStringLiteral("Действие \"%1\" для файла %2 не поддерживается.")
                              .arg(shell.Verb, shell.File.toUpper()),
            ENOSYS);

    // Documents and URLs yield no process to watch, so the earlier one is dropped before the
    // target is examined.
    if (m_process)
        m_process->disconnect(this);
    m_process = nullptr;
    m_pid = 0;

    const QUrl asUrl(shell.File);
    // Requiring a scheme longer than one letter keeps a drive letter such as "C:" from passing as
    // a URL, and an existing file takes precedence over a URL reading.
    if (asUrl.isValid() && asUrl.scheme().size() > 1 && !QFileInfo::exists(shell.File)) {
        if (!QDesktopServices::openUrl(asUrl))
            throw EWin32Error(QStringLiteral("Не удалось открыть %1.").arg(shell.File), ENOEXEC);
        return;
    }
    QString path = shell.File.trimmed();
    if (!shell.Directory.isEmpty() && QFileInfo(path).isRelative())
        path = QDir(shell.Directory).filePath(path);
    if (!QFileInfo::exists(path) && !QStandardPaths::findExecutable(shell.File).isEmpty())
        path = QStandardPaths::findExecutable(shell.File);
    if (!QFileInfo::exists(path))
        RaiseStartError(ENOENT);
    if (IsProgramFile(path)) {
        // A program started through the desktop is simply run, so that it can be watched.
        const QString savedProgram = ProgramName;
        const QString savedParams = Parameters;
        const QString savedDir = WorkDir;
        // Quoted so that SplitCommand takes the path as one program even when it contains blanks.
        ProgramName = QLatin1Char('"') + path + QLatin1Char('"');
        Parameters = shell.Parameters;
        WorkDir = shell.Directory;
        auto restore = [&] {
            ProgramName = savedProgram;
            Parameters = savedParams;
            WorkDir = savedDir;
        };
        // The hook has already run for this launch; it is set aside so LaunchProcess does not call
        // it again, and put back on both the normal and the throwing path.
        const auto before = std::move(BeforeLaunch);
        BeforeLaunch = nullptr;
        try {
            LaunchProcess();
        } catch (...) {
            BeforeLaunch = before;
            restore();
            throw;
        }
        BeforeLaunch = before;
        restore();
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        throw EWin32Error(
            QStringLiteral("Нет программы для открытия файла %1.").arg(ProgramName.toUpper()),
            ENOEXEC);
}

void TLauncher::StartWatch()
{
    // Without a time limit or an OnFinished handler a watch would have nothing to report.
    if (TimeoutWaitTerminate == 0 && !OnFinished) {
        m_watching = false;
        return;
    }
    // The clock starts after the launch returned, so time spent waiting for the start does not
    // count towards TimeoutWaitTerminate.
    m_watchClock.start();
    // The timer is created and connected once, then reused; connecting on each launch would run
    // TimerTick several times per timeout.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("LauncherTimer"));
        ConnectGuarded(m_timer, &QTimer::timeout, this, &TLauncher::TimerTick);
    }
    m_timer->setInterval(int(TimerInterval));
    m_timer->start();
    m_watching = true;
}

void TLauncher::TimerTick()
{
    const qint64 now = m_watchClock.elapsed();
    // Stays false when there is no process, so after opening a document or URL the first tick
    // already ends the watch.
    bool running = false;
    if (m_process) {
        m_process->waitForFinished(0); // takes in an end the event loop has not delivered yet
        running = m_process && m_process->state() != QProcess::NotRunning;
    }
    if (running && (TimeoutWaitTerminate == 0 || now < qint64(TimeoutWaitTerminate)))
        return;
    // The watch is fully cleared before a handler is called, so a handler may call Execute again
    // without its new watch being undone here.
    m_watching = false;
    m_timer->stop();
    if (m_process)
        m_process->disconnect(this);
    m_process = nullptr;
    m_pid = 0;
    // Elapsed time selects the event: with a limit of 5000 ms, a tick at 5003 ms calls
    // OnTimeoutElapsed, while one at 4000 ms that finds the process ended calls OnFinished. A
    // process that overran is not stopped, just no longer watched.
    if (TimeoutWaitTerminate != 0 && now >= qint64(TimeoutWaitTerminate)) {
        if (OnTimeoutElapsed)
            OnTimeoutElapsed(this, false);
    } else if (OnFinished) {
        OnFinished(this);
    }
}
