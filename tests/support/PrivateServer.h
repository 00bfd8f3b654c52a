#pragma once

// A Firebird server of a test's own on loopback (scripts/test-server.sh in a temporary folder),
// for what the shared test server must not see: being stopped and started again under an open
// connection. A server started again comes back at the same address.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

class TPrivateServer
{
public:
    TPrivateServer() = default;
    ~TPrivateServer() { Stop(); }
    TPrivateServer(const TPrivateServer &) = delete;
    TPrivateServer &operator=(const TPrivateServer &) = delete;

    // Starts (or starts again) the server; false with the script's output in ErrorText().
    bool Start()
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        QString out;
        if (!Run(QStringLiteral("start"), &out))
            return false;
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("KV_TEST_SERVER=(\\S+) KV_TEST_SERVER_PASSWORD=(\\S+)"))
                                              .match(out);
        if (!m.hasMatch()) {
            m_error = out;
            return false;
        }
        m_address = m.captured(1);
        m_password = m.captured(2);
        m_running = true;
        return true;
    }

    bool Stop()
    {
        if (!m_running)
            return true;
        m_running = false;
        return Run(QStringLiteral("stop"), nullptr);
    }

    // host/port, as a server name's prefix before ":path".
    const QString &Address() const { return m_address; }
    const QString &Password() const { return m_password; }
    const QString &ErrorText() const { return m_error; }
    // A folder the server may read and write its databases in.
    QString DataFolder() const { return m_dir.filePath(QStringLiteral("data")); }

private:
    bool Run(const QString &command, QString *out)
    {
        QProcess p;
        p.setProgram(QStringLiteral("bash"));
        p.setArguments(
            { qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/scripts/test-server.sh"),
                command, m_dir.path() });
        p.start();
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            m_error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

    QTemporaryDir m_dir;
    QString m_address;
    QString m_password;
    QString m_error;
    bool m_running = false;
};
