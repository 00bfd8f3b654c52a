// The error handler's rules file: the first error after the file changed reads and parses it,
// later errors use what was read. Measured against reading the file's bytes alone, for rules
// files of growing numbers of sections (the time per section shows whether reading stays
// linear). Usage: bench_errorrules [--sections N] [--reps K]

#include "../BenchUtil.h"
#include "components/ErrorHandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int sections = 10000;
    int reps = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sections"))
            sections = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--reps"))
            reps = args.at(i + 1).toInt();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rules.ini"));
    QByteArray text;
    for (int i = 0; i < sections; ++i)
        text += QStringLiteral("[message %1.]\nword%1;other%1=Text %1\n<DEFAULT>=Default %1\n<LOGGING>=0\n")
                    .arg(i)
                    .toUtf8();
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        // A file changed in the last second is read again at every error; a settled one is not.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    const QString last = QStringLiteral("message %1. with word%1").arg(sections - 1);

    std::vector<double> first, later, floor;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        floor.push_back(ms(t) + (bytes.isEmpty() ? 1 : 0));

        TErrorHandler handler;
        handler.SetIniFile(file);
        t.restart();
        handler.TranslateMessage(last);
        first.push_back(ms(t));
        t.restart();
        handler.TranslateMessage(last);
        later.push_back(ms(t));
    }
    const QString size = QString::number(sections) + QStringLiteral(" sections");
    std::printf("rules file of %d sections (%.1f MB): first error %.1f ms, later errors %.2f ms, reading the "
                "bytes %.2f ms\n",
                sections, bench::Mb(text.size()), bench::Median(first), bench::Median(later),
                bench::Median(floor));
    bench::ScaleLine("rules-first-error", size, bench::Median(first), bench::Median(floor), 0, sections, "section");
    bench::ScaleLine("rules-later-error", size, bench::Median(later), bench::Median(floor), 0, sections, "section");
    return 0;
}
