#pragma once

// The login of a database connection: the dialog over the registered aliases, a count of
// failed attempts, a test of the credentials on a second connection before the current one is
// closed, and the last alias and user remembered in the settings store (never the password).
// User-interface thread only.

#include <QObject>
#include <QString>

class TDatabase;

class TrDBConnect : public QObject
{
    Q_OBJECT

public:
    explicit TrDBConnect(QObject *parent = nullptr);
    ~TrDBConnect() override;

    // The connection to log into (not owned); cleared when the caller says the database is gone.
    TDatabase *Database() const { return m_database; }
    void SetDatabase(TDatabase *database) { m_database = database; }

    // Settings key of the remembered alias ("Database") and user ("User"). Setting another key
    // reads both from it when it exists.
    QString RegKey() const { return m_regKey; }
    void SetRegKey(const QString &key);
    // ";"-separated driver names whose aliases are offered; empty: all.
    QString Drivers() const { return m_drivers; }
    void SetDrivers(const QString &drivers) { m_drivers = drivers; }

    QString Alias() const { return m_alias; }
    void SetAlias(const QString &alias) { m_alias = alias; }
    bool AliasEnabled() const { return m_aliasEnabled; }
    void SetAliasEnabled(bool enabled) { m_aliasEnabled = enabled; }
    QString User() const { return m_user; }
    void SetUser(const QString &user) { m_user = user; }
    bool UserEnabled() const { return m_userEnabled; }
    void SetUserEnabled(bool enabled) { m_userEnabled = enabled; }
    // The password of the last successful connect, in memory only.
    QString Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    bool AutoLogon() const { return m_autoLogon; }
    void SetAutoLogon(bool autoLogon) { m_autoLogon = autoLogon; }
    int MaxAttempts() const { return m_maxAttempts; }
    void SetMaxAttempts(int attempts) { m_maxAttempts = attempts; }
    // Failed connects still allowed in the running login.
    int Attempts() const { return m_attempts; }

    // Runs the login; true when the database was connected.
    virtual bool Execute();
    // Tests the credentials, then reconnects the database with them and remembers alias and
    // user. Any failure counts as a failed attempt and goes on to the caller.
    virtual void Connect(const QString &alias, const QString &user, const QString &password);

    // Whether an alias is offered under a ";"-separated driver list (empty list: every alias).
    static bool DriverAllowed(const QString &driver, const QString &drivers);

private:
    TDatabase *m_database = nullptr;
    QString m_regKey;
    QString m_drivers;
    QString m_alias;
    bool m_aliasEnabled = true;
    QString m_user;
    bool m_userEnabled = true;
    QString m_password;
    bool m_autoLogon = false;
    int m_maxAttempts = 3;
    int m_attempts = 0;
};
