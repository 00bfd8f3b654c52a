// The launcher with real short-lived processes: start failures by cause, the environment
// block, the working directory, the watch with its finished and timeout events, shell opening.

#include "components/Errors.h"
#include "components/Launcher.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>

// Drives TLauncher with real system programs and checks the errors, events and records that come
// back. Each test sets up its own launcher, calls Execute and, where an end or timeout is
// expected, lets a QTRY macro run the event loop, because the watch reports through a timer. The
// handlers record what they see in local variables that the test then compares. Files go into one
// temporary directory shared by the tests, and the URL-catching object takes the place of the
// desktop's own file handling, so opening a document starts no viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival and compared as a whole list, so a document opened twice would fail
    // the test as well.
    QList<QUrl> Urls;
public slots:
    // Has to stay a slot taking one QUrl: QDesktopServices finds it at run time by the string
    // "Open", so a rename here compiles but breaks the call.
    void Open(const QUrl &url) { Urls.append(url); }
};

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void startFailures_data();
    void startFailures();
    void environmentBlock();
    void environmentAndDirectoryReachTheProcess();
    void commandLineInProgramName();
    void programBesideTheProgram();
    void finishedAfterEnd();
    void timeoutBeforeEnd();
    void noWatchWithoutHandlers();
    void newExecuteRestartsWatch();
    void shellOpensDocument();
    void shellRunsProgram();
    void beforeLaunchSeesRecords();

private:
    // Lives as long as the test object and is deleted with its contents, so tests sharing it use
    // different file names.
    QTemporaryDir m_dir;
};

void TestLauncher::startFailures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << "/no/such/prog"
                                  << ""
                                  << "Файл /NO/SUCH/PROG не найден." << 2;
    QTest::newRow("missing on the path") << "nosuchprogram-kv"
                                         << ""
                                         << "Файл NOSUCHPROGRAM-KV не найден." << 2;
    // The path of the temporary directory varies from run to run, so "@text" marks the row and
    // startFailures puts the real path into both the program and the message.
    QTest::newRow("not a program") << "@text"
                                   << ""
                                   << "Файл @TEXT не является программой." << 8;
    QTest::newRow("directory is no program") << "/tmp"
                                             << ""
                                             << "Файл /TMP не является программой." << 8;
    // The program itself exists, which leaves the directory as the only cause of failure.
    QTest::newRow("bad working directory") << "/bin/true"
                                           << "/no/dir"
                                           << "Неверный рабочий каталог (/NO/DIR)." << 20;
}

void TestLauncher::startFailures()
{
    QFETCH(QString, program);
    QFETCH(QString, workDir);
    QFETCH(QString, expected);
    QFETCH(int, code);
    if (program == u"@text") {
        program = m_dir.filePath(QStringLiteral("doc.txt"));
        // The file object ends with this block, so the text is flushed and the file closed before
        // the launcher tries to run it.
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("text");
        // With the execute bit set, the refusal must come from the content and not from a missing
        // permission.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        // The messages quote the program name in upper case, so both the marker and the path are
        // upper case here.
        expected.replace(QStringLiteral("@TEXT"), program.toUpper());
    }
    TLauncher launcher;
    launcher.ProgramName = program;
    launcher.WorkDir = workDir;
    try {
        launcher.Execute();
        QFAIL("the start did not fail");
    } catch (const EWin32Error &e) {
        QCOMPARE(e.Message(), expected);
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.ClassName(), QStringLiteral("EWin32Error"));
    }
    QVERIFY(!launcher.Watching());
}

void TestLauncher::environmentBlock()
{
    TLauncher launcher;
    // Without any entries the block is empty, not a lone terminator.
    QCOMPARE(launcher.EnvironmentBlock(), QByteArray());
    launcher.Environment = { QStringLiteral("A=1"), QStringLiteral("PATH=/bin") };
    // The length is given because the text contains zero bytes and would otherwise be cut after
    // "A=1". It adds up as 4 bytes for "A=1" with its zero, 10 for "PATH=/bin" with its zero, and
    // 1 closing zero: 15.
    QCOMPARE(launcher.EnvironmentBlock(), QByteArray("A=1\0PATH=/bin\0\0", 15));
}

void TestLauncher::environmentAndDirectoryReachTheProcess()
{
    const QString out = m_dir.filePath(QStringLiteral("env.txt"));
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/sh");
    // The double quotes keep the whole script together as the one argument after -c; the single
    // quotes protect the output path inside the shell.
    launcher.Parameters = QStringLiteral("-c \"echo $KV_X:$HOME:$(pwd) > '%1'\"").arg(out);
    launcher.Environment = { QStringLiteral("KV_X=value with blanks") };
    launcher.WorkDir = m_dir.path();
    bool finished = false;
    launcher.OnFinished = [&](TLauncher *) { finished = true; };
    launcher.TimerInterval = 20;
    launcher.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Nothing stands between the two colons because HOME is unset: the given list replaces the
    // inherited environment instead of adding to it.
    QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(),
        QStringLiteral("value with blanks::") + m_dir.path());
}

void TestLauncher::commandLineInProgramName()
{
    // The way a command pattern is run: the whole command in the program name.
    const QString out = m_dir.filePath(QStringLiteral("cmd.txt"));
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/sh -c \"echo ok > '%1'\"").arg(out);
    bool finished = false;
    launcher.OnFinished = [&](TLauncher *) { finished = true; };
    launcher.TimerInterval = 20;
    launcher.Execute();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    QVERIFY(QFile::exists(out));
}

void TestLauncher::programBesideTheProgram()
{
    // The tools of the program (kvreg, kvconsole) are found beside it without a path.
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("tst_dllloader");
    // This Qt Test option makes the other test binary list its functions and exit, so the process
    // ends quickly without running any tests.
    launcher.Parameters = QStringLiteral("-functions");
    bool finished = false;
    launcher.OnFinished = [&](TLauncher *) { finished = true; };
    launcher.TimerInterval = 20;
    launcher.Execute();
    QVERIFY(launcher.ProcessId() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
}

void TestLauncher::finishedAfterEnd()
{
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/true");
    launcher.TimerInterval = 50;
    int finished = 0;
    int timeouts = 0;
    launcher.OnFinished = [&](TLauncher *sender) {
        // A mismatch returns from the lambda before the count goes up, so the wait below would
        // fail too.
        QCOMPARE(sender, &launcher);
        ++finished;
    };
    launcher.OnTimeoutElapsed = [&](TLauncher *, bool) { ++timeouts; };
    launcher.Execute();
    QVERIFY(launcher.Watching());
    QVERIFY(launcher.Timer());
    QCOMPARE(launcher.Timer()->interval(), 50);
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
    QVERIFY(!launcher.Watching());
    // The timer object outlives the watch and is only stopped.
    QVERIFY(!launcher.Timer()->isActive());
    QCOMPARE(launcher.ProcessId(), 0);
    // Four more intervals of 50 ms, enough for a repeated report to show up in the count.
    QTest::qWait(200);
    QCOMPARE(finished, 1);
    QCOMPARE(timeouts, 0);
}

void TestLauncher::timeoutBeforeEnd()
{
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/sleep");
    launcher.Parameters = QStringLiteral("5");
    launcher.TimerInterval = 100;
    // Six ticks of 100 ms, well short of the 5 seconds the process runs, so the timeout has to
    // come first.
    launcher.TimeoutWaitTerminate = 600;
    int finished = 0;
    QList<bool> timeouts;
    qint64 elapsedAtTimeout = 0;
    QElapsedTimer clock;
    launcher.OnFinished = [&](TLauncher *) { ++finished; };
    launcher.OnTimeoutElapsed = [&](TLauncher *, bool init) {
        timeouts.append(init);
        elapsedAtTimeout = clock.elapsed();
    };
    // Started before Execute, so the measured time cannot come out shorter than the launcher's own
    // wait.
    clock.start();
    launcher.Execute();
    const qint64 pid = launcher.ProcessId();
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(timeouts.size(), 1, 5000);
    QCOMPARE(timeouts.first(), false);
    QVERIFY2(elapsedAtTimeout >= 600, qPrintable(QString::number(elapsedAtTimeout)));
    QVERIFY(!launcher.Watching());
    // The process is not stopped, only no longer watched.
    QCOMPARE(::kill(pid_t(pid), 0), 0);
    QTest::qWait(300);
    QCOMPARE(finished, 0);
    ::kill(pid_t(pid), SIGTERM);
}

void TestLauncher::noWatchWithoutHandlers()
{
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/true");
    launcher.Execute();
    QVERIFY(!launcher.Watching());
    // The timer is created only when a watch is needed, so it is still null here.
    QVERIFY(!launcher.Timer());
    launcher.OnTimeoutElapsed = [](TLauncher *, bool) {};
    launcher.Execute(); // a timeout handler alone does not watch either
    QVERIFY(!launcher.Timer());
}

void TestLauncher::newExecuteRestartsWatch()
{
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/sleep");
    launcher.Parameters = QStringLiteral("3");
    launcher.TimerInterval = 50;
    int finished = 0;
    launcher.OnFinished = [&](TLauncher *) { ++finished; };
    launcher.Execute();
    const qint64 first = launcher.ProcessId();
    launcher.ProgramName = QStringLiteral("/bin/true");
    // Fields keep their values between calls, so the "3" would otherwise be passed on to the
    // second program.
    launcher.Parameters.clear();
    launcher.Execute();
    QVERIFY(launcher.ProcessId() != first);
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 2000); // the second one's end, long before the first's
    ::kill(pid_t(first), SIGTERM);
}

void TestLauncher::shellOpensDocument()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    const QString doc = m_dir.filePath(QStringLiteral("report.pdf"));
    QFile f(doc);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    TLauncher launcher;
    launcher.LaunchMethod = lmShellExecute;
    // A bare name that is looked up in WorkDir; the caught URL must hold the full path.
    launcher.ProgramName = QStringLiteral("report.pdf");
    launcher.WorkDir = m_dir.path();
    int finished = 0;
    launcher.OnFinished = [&](TLauncher *) { ++finished; };
    launcher.TimerInterval = 20;
    launcher.Execute();
    // Checked without waiting, since the handler is called directly while Execute runs.
    QCOMPARE(catcher.Urls, QList<QUrl> { QUrl::fromLocalFile(doc) });
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 2000); // no process to watch: reported as ended

    launcher.ProgramName = QStringLiteral("missing.pdf");
    QVERIFY_THROWS_EXCEPTION(EWin32Error, launcher.Execute());
    launcher.ProgramName = QStringLiteral("report.pdf");
    // The document exists this time, so it is the operation that makes the call throw.
    launcher.ShellOperation = QStringLiteral("print");
    QVERIFY_THROWS_EXCEPTION(EWin32Error, launcher.Execute());
    // The handler registration is global to the process and points at a local object, so it must
    // not outlast this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestLauncher::shellRunsProgram()
{
    TLauncher launcher;
    launcher.LaunchMethod = lmShellExecute;
    launcher.ProgramName = QStringLiteral("sleep");
    launcher.Parameters = QStringLiteral("0.2");
    launcher.TimerInterval = 20;
    int finished = 0;
    launcher.OnFinished = [&](TLauncher *) { ++finished; };
    launcher.Execute();
    QVERIFY(launcher.ProcessId() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 5000);
    // The bare name is resolved for the start only; the caller's field stays as it was set.
    QCOMPARE(launcher.ProgramName, QStringLiteral("sleep"));
}

void TestLauncher::beforeLaunchSeesRecords()
{
    TLauncher launcher;
    launcher.ProgramName = QStringLiteral("/bin/true");
    launcher.ConsoleTitle = QStringLiteral("Обновление структуры БД");
    launcher.ShowMode = smHide;
    TrStartupInfo seen;
    launcher.BeforeLaunch = [&](TLauncher *, TrStartupInfo &startup, TrShellExecuteInfo &shell) {
        // Copied out because the checks on it follow after Execute has returned.
        seen = startup;
        // The shell record stays empty, as this launch does not go through the shell method.
        QVERIFY(shell.File.isEmpty());
    };
    launcher.Execute();
    QCOMPARE(seen.Title, QStringLiteral("Обновление структуры БД"));
    QCOMPARE(seen.ShowWindow, smHide);
    // Only the show-window bit is set; giving a title adds no flag of its own.
    QCOMPARE(seen.Flags, Bit(sfUseShowWindow));
}

// Supplies the application object whose event loop the launcher's timer and the QTRY waits depend
// on.
QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
