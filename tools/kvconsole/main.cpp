// kvconsole: the reporting database console (see Console.h).

#include "Console.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvconsole"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    TConsole console(out, err);
    const int code = console.Run(QCoreApplication::arguments().mid(1));
    out.flush();
    err.flush();
    return code;
}
