// kvconsole: the reporting database console (see Console.h).

#include "Console.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QtMessageHandler g_qtHandler = nullptr;

// The offscreen platform warns that it has no runtime folder and that it sizes no windows; the
// console needs neither, and its error output is for the user.
void ConsoleMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    // The offscreen platform's note that it sizes no windows: the console has none.
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    g_qtHandler = qInstallMessageHandler(ConsoleMessages);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Printing lays pages out with fonts and needs a GUI application; the console never shows a
    // window, so it works on the offscreen platform unless another one is asked for.
    std::unique_ptr<QCoreApplication> app;
    if (TConsole::NeedsGui(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("kvconsole"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    TConsole console(out, err);
    const int code = console.Run(QCoreApplication::arguments().mid(1));
    out.flush();
    err.flush();
    // After a service the embedded engine keeps threads of its own; its shutdown and its
    // static destructors can run while they still work and crash the process at its end (seen
    // under load). Every attachment is detached and every file written and closed by now, so
    // the process ends without running them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
