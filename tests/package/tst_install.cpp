// The installed program: cmake --install into a temporary prefix and the Debian package
// unpacked into a temporary root both give programs that find their resource file, error
// rules, help and plug-in in the installed layout and run from there.

#include "../tools/ConsoleProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Both test slots produce an installed tree in a temporary directory and pass its usr directory to
// RunInstalled, which first checks that the files are there and then runs the programs.
// initTestCase has to find the build directory before that, because both slots take their input
// from m_build. Tool runs the external commands and returns exit code, output and errors together,
// so a failed check can print what the command said.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheFhsLayout();
    void debianPackage();

private:
    // Runs the installed programs below 'root' (a prefix such as ROOT/usr) and checks what
    // they report.
    void RunInstalled(const QString &prefix);
    TConsoleResult Tool(const QString &program, const QStringList &args, const QString &cwd = QString());

    // Root of the build tree, set once in initTestCase: the source for cmake --install and the
    // place of CPackConfig.cmake.
    QString m_build;
};

void TestInstall::initTestCase()
{
    // cleanPath folds the "/.." as text, so a KV_BIN_DIR of /b/bin gives /b. If the cache file is
    // not there, this check fails and Qt Test runs neither slot.
    m_build = QDir::cleanPath(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/.."));
    QVERIFY2(QFile::exists(m_build + QStringLiteral("/CMakeCache.txt")), qPrintable(m_build));
}

TConsoleResult TestInstall::Tool(const QString &program, const QStringList &args, const QString &cwd)
{
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    TConsoleResult r;
    // Waits up to 280 seconds. A command that cannot be started also gives false here and so
    // returns with the same text. The second wait lets the killed process end before p is
    // destroyed.
    if (!p.waitForFinished(280000)) {
        p.kill();
        p.waitForFinished();
        r.Err = QStringLiteral("timed out");
        return r;
    }
    // A crashed process has no usable exit code; -2 makes every comparison with 0 fail.
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestInstall::RunInstalled(const QString &prefix)
{
    const QString kestrum = prefix + QStringLiteral("/bin/kestrum");
    const QString kvconsole = prefix + QStringLiteral("/bin/kvconsole");
    // The first missing file ends this method with its path in the message. QVERIFY2 returns from
    // RunInstalled only, not from the slot, so the slots call it as their last step.
    for (const QString &file : {kestrum, kvconsole, prefix + QStringLiteral("/bin/kvreg"),
                                prefix + QStringLiteral("/share/kestrum/kvres.rcc"),
                                prefix + QStringLiteral("/share/kestrum/VeskErr.ini"),
                                prefix + QStringLiteral("/share/kestrum/help/kestrum/index.html"),
                                prefix + QStringLiteral("/lib/kestrum/libeximp.so"),
                                prefix + QStringLiteral("/share/applications/kestrum.desktop"),
                                prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/kestrum.svg"),
                                prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/kestrum.png"),
                                prefix + QStringLiteral("/share/icons/hicolor/256x256/apps/kestrum.png")})
        QVERIFY2(QFileInfo::exists(file), qPrintable(file + QStringLiteral(" is not installed")));
    // Nothing of the build folder is needed: the programs find their files below the prefix.
    const TConsoleResult version = RunProgram(kestrum, {QStringLiteral("--version")}, QStringLiteral("/nonexistent"));
    CONSOLE_OK(version);
    QVERIFY2(version.Out.startsWith(QStringLiteral("kestrum ") + QStringLiteral(KV_VERSION)), qPrintable(version.Out));
    QVERIFY2(!version.Out.contains(QStringLiteral("не найден")), qPrintable(version.Out));
    // Exactly four paths in the output must lie below this prefix; one taken from elsewhere would
    // lower the count. The added slash keeps a prefix /t/usr from matching /t/usr2/bin.
    QCOMPARE(version.Out.count(QDir::cleanPath(prefix) + QLatin1Char('/')), 4);
    QVERIFY2(version.Out.contains(QDir::cleanPath(prefix) + QStringLiteral("/lib/kestrum/libeximp.so")), qPrintable(version.Out));

    QTemporaryDir data;
    const QString db = data.filePath(QStringLiteral("new.fdb"));
    const QString aliases = data.filePath(QStringLiteral("aliases.conf"));
    // The info command below reads the database this one creates, so the order matters. Both files
    // go with the temporary directory.
    CONSOLE_OK(RunProgram(kvconsole, {QStringLiteral("create"), db}, aliases));
    const TConsoleResult info = RunProgram(kvconsole, {QStringLiteral("info"), db}, aliases);
    CONSOLE_OK(info);
    QVERIFY2(info.Out.contains(QStringLiteral("Тип: vesk")), qPrintable(info.Out));

    // Every program with a window has its desktop entry and icon; each entry is valid.
    QStringList entries { QStringLiteral("kestrum") };
    // kvdict is expected in the installation only if the build produced it.
    if (QFileInfo::exists(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvdict")))
        entries << QStringLiteral("kvdict");
    for (const QString &name : std::as_const(entries)) {
        QVERIFY2(QFileInfo::exists(prefix + QStringLiteral("/bin/") + name), qPrintable(name));
        QVERIFY2(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/32x32/apps/%1.png").arg(name)), qPrintable(name));
        QVERIFY2(QFileInfo::exists(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/%1.svg").arg(name)), qPrintable(name));
        const QString desktop = prefix + QStringLiteral("/share/applications/%1.desktop").arg(name);
        QVERIFY2(QFileInfo::exists(desktop), qPrintable(desktop));
        // The validator is optional: without it the entry is still checked for existence above.
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            continue;
        const TConsoleResult valid = Tool(QStringLiteral("desktop-file-validate"), {desktop});
        // desktop-file-validate can print warnings and still exit with 0, so its output has to be
        // empty as well.
        QVERIFY2(valid.Code == 0 && valid.Out.trimmed().isEmpty(), qPrintable(valid.Out + valid.Err));
    }
}

void TestInstall::installsTheFhsLayout()
{
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("usr"));
    // --prefix replaces the prefix configured in the build, so nothing is written to the system's
    // own directories.
    const TConsoleResult r = Tool(QStringLiteral("cmake"), {QStringLiteral("--install"), m_build, QStringLiteral("--prefix"), prefix});
    QVERIFY2(r.Code == 0, qPrintable(r.Out + r.Err));
    RunInstalled(prefix);
}

void TestInstall::debianPackage()
{
    // One missing tool skips the whole test instead of failing it, before any packaging work
    // starts.
    for (const char *tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    QTemporaryDir work;
    // -B sends the package to a directory of this test, so the build tree holds no older package
    // that the search below could pick up.
    const TConsoleResult pack = Tool(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"),
                                                               QStringLiteral("--config"), m_build + QStringLiteral("/CPackConfig.cmake"),
                                                               QStringLiteral("-B"), work.filePath(QStringLiteral("pkg"))},
                                     work.path());
    QVERIFY2(pack.Code == 0, qPrintable(pack.Out + pack.Err));
    const QStringList debs = QDir(work.filePath(QStringLiteral("pkg"))).entryList({QStringLiteral("kestrum_*.deb")}, QDir::Files);
    // Also guards debs.first(), which needs a list that is not empty.
    QCOMPARE(debs.size(), 1);
    const QString deb = work.filePath(QStringLiteral("pkg/") + debs.first());

    // Dependencies computed from the libraries the programs link, and what they load at run time.
    const TConsoleResult depends = Tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    QCOMPARE(depends.Code, 0);
    // The names are looked up as substrings, so an entry with a version condition such as "libc6
    // (>= 2.0)" matches too.
    for (const QString &package : {QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6svg6"), QStringLiteral("libfbclient2"),
                                   QStringLiteral("libxlsxwriter"), QStringLiteral("libc6"),
                                   QStringLiteral("firebird3.0-server-core"), QStringLiteral("qt6-qpa-plugins"),
                                   QStringLiteral("fonts-liberation2")})
        QVERIFY2(depends.Out.contains(package), qPrintable(package + QStringLiteral(" missing in: ") + depends.Out));

    const QString root = work.filePath(QStringLiteral("root"));
    // -x only extracts the files: no maintainer scripts run, and the system's package database
    // stays as it is.
    const TConsoleResult unpack = Tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
    QVERIFY2(unpack.Code == 0, qPrintable(unpack.Err));
    // The copyright statement where Debian's policy puts it, machine-readable.
    QFile copyright(root + QStringLiteral("/usr/share/doc/kestrum/copyright"));
    QVERIFY2(copyright.open(QIODevice::ReadOnly), qPrintable(copyright.fileName()));
    const QString statement = QString::fromUtf8(copyright.readAll());
    QVERIFY(statement.startsWith(QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")));
    // The leading line break ties the field to the start of a line, so the same words inside
    // running text do not count.
    QVERIFY(statement.contains(QStringLiteral("\nFiles: *\nCopyright: ")));
    QVERIFY(statement.contains(QStringLiteral("\nLicense: ")));
    RunInstalled(root + QStringLiteral("/usr"));
}

// The test itself opens no window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
