#pragma once

// TLauncher starts an external program or opens a document, and can watch the started process
// without blocking: OnFinished when it has ended, OnTimeoutElapsed when it did not become ready
// or did not end in time. Watching polls on the user-interface thread every TimerInterval ms.
// A process that is no longer watched keeps running; the launcher never stops it.
//
// On this platform the window, console and desktop settings have no meaning and are kept only
// so that BeforeLaunch sees them; the priority (idle, normal) and the new-process-group flag
// apply. Start failures raise EWin32Error with the texts of the program.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QTimer;

enum TrLaunchMethod { lmCreateProcess, lmShellExecute };
enum TrCreationFlag {
    cfDebugProcess,
    cfDebugOnlyThisProcess,
    cfSuspended,
    cfDetachedProcess,
    cfNewConsole,
    cfNewProcessGroup,
    cfUnicodeEnvironment,
    cfSeparateWOW_VDM,
    cfSharedWOW_VDM,
    cfForceDOS,
    cfDefaultErrorMode,
    cfNoWindow,
    cfProfileUser,
    cfProfileKernel,
    cfProfileServer
};
enum TrPriorityClass { pcIdle, pcNormal, pcHigh, pcRealTime };
enum TShowMode { smHide, smNormal, smMaximized, smMinimized, smMinNoActive, smNoActivate };
enum TrStartupFlag {
    sfUseShowWindow,
    sfUsePosition,
    sfUseSize,
    sfUseConsoleChars,
    sfUseFillAttributes,
    sfForceOnFeedback,
    sfForceOffFeedback,
    sfRunFullScreen,
    sfStdHandles,
    sfUseHotKey
};
enum TrFillAttribute {
    faForeBlue,
    faForeGreen,
    faForeRed,
    faForeIntensity,
    faBackBlue,
    faBackGreen,
    faBackRed,
    faBackIntensity
};

// Sets of the enumerations above: bit n for the n-th member.
using TrCreationFlags = quint32;
using TrStartupFlags = quint32;
using TrFillAttributes = quint32;
constexpr quint32 Bit(int member)
{
    return 1u << member;
}

// The start-up record handed to BeforeLaunch (what a process starts with).
struct TrStartupInfo
{
    QString Desktop;
    QString Title;
    int X = 0, Y = 0;
    uint XSize = 0, YSize = 0;
    uint XCountChars = 0, YCountChars = 0;
    TrFillAttributes FillAttribute = 0;
    TrStartupFlags Flags = 0;
    TShowMode ShowWindow = smNormal;
};

// The shell record handed to BeforeLaunch (what a document is opened with).
struct TrShellExecuteInfo
{
    QString Verb;
    QString File;
    QString Parameters;
    QString Directory;
    TShowMode Show = smNormal;
};

class TLauncher : public QObject
{
    Q_OBJECT
public:
    explicit TLauncher(QObject *parent = nullptr);
    ~TLauncher() override;

    QString ProgramName;
    QString Parameters;
    QString WorkDir;
    TrLaunchMethod LaunchMethod = lmCreateProcess;
    TrCreationFlags CreationFlags = 0;
    TrPriorityClass Priority = pcNormal;
    TShowMode ShowMode = smNormal;
    QString Desktop;
    QString ConsoleTitle;
    int WindowLeft = 0, WindowTop = 0;
    uint WindowWidth = 0, WindowHeight = 0;
    uint ConsoleCharsX = 0, ConsoleCharsY = 0;
    TrFillAttributes ConsoleFillAttributes = 0;
    QStringList Environment; // lines name=value; empty: the caller's environment
    TrStartupFlags StartupFlags = Bit(sfUseShowWindow);
    uint TimerInterval = 1000;
    QString ShellOperation;
    uint TimeoutWaitInit = 0;
    uint TimeoutWaitTerminate = 0;

    std::function<void(TLauncher *sender)> OnFinished;
    std::function<void(TLauncher *sender, bool waitInit)> OnTimeoutElapsed;
    std::function<void(TLauncher *sender, TrStartupInfo &startup, TrShellExecuteInfo &shell)>
        BeforeLaunch;

    // Starts the program; returns once it has started (and, with TimeoutWaitInit, is ready or
    // the wait has timed out). Raises EWin32Error when the start fails.
    void Execute();

    // The environment block of the new process: every line followed by a zero character, and
    // one more zero at the end; empty when Environment is empty.
    QByteArray EnvironmentBlock() const;
    // Whether a started process is being watched.
    bool Watching() const;
    // The process id of the last start (0 when none or started through the desktop).
    qint64 ProcessId() const { return m_pid; }
    // The timer polling the watched process (null until the first watched start).
    QTimer *Timer() const { return m_timer; }

private:
    void LaunchProcess();
    void LaunchShell();
    void StartWatch();
    void TimerTick();
    [[noreturn]] void RaiseStartError(int code, const QString &systemText = QString()) const;

    QPointer<QProcess> m_process;
    qint64 m_pid = 0;
    bool m_watching = false;
    QElapsedTimer m_watchClock;
    QTimer *m_timer = nullptr;
};
