#pragma once

// Runs kvconsole (or another built program) as a process in a test's own folder: its alias
// file lives there, ISC_PASSWORD is set unless a test says otherwise, and the result carries
// the exit code and both output streams.

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TConsoleResult
{
    int Code = -1;
    QString Out;
    QString Err;
};

inline TConsoleResult RunProgram(const QString &program, const QStringList &args, const QString &aliasFile,
                                 const QMap<QString, QString> &env = {}, bool withPassword = true)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KV_ALIAS_FILE"), aliasFile);
    e.remove(QStringLiteral("ISC_PASSWORD"));
    e.remove(QStringLiteral("ISC_USER"));
    if (withPassword)
        e.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("masterkey"));
    // A null value takes the variable away.
    for (auto it = env.constBegin(); it != env.constEnd(); ++it) {
        if (it.value().isNull())
            e.remove(it.key());
        else
            e.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(e);
    p.start(program, args);
    TConsoleResult r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        r.Err = QStringLiteral("timed out");
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Output of a reader program (pdftotext, xlsx2csv); empty with ok false when it failed.
inline QString ReaderOutput(const QString &program, const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

#define CONSOLE_OK(result)                                                                          \
    do {                                                                                            \
        const TConsoleResult &r_ = (result);                                                        \
        QVERIFY2(r_.Code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r_.Code).arg(r_.Out, r_.Err))); \
    } while (false)
