#pragma once

// A registry-like cursor over the settings store: open a key, read and write its values, close
// it. Integers and flags are kept as decimal strings ("1"/"0" for flags).

#include "components/RegistryStore.h"

class TRegistry
{
public:
    // Uses the default store file unless a store is given (the store must outlive the cursor).
    TRegistry();
    explicit TRegistry(TRegistryStore &store);
    ~TRegistry();

    // Opens a key (relative to the current key when it does not start with "\"); with canCreate
    // a missing key is created. False when the key does not exist and may not be created.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    QString CurrentPath() const { return m_current; }
    bool KeyExists(const QString &key);
    bool DeleteKey(const QString &key);

    QStringList GetKeyNames();
    QStringList GetValueNames();
    bool ValueExists(const QString &name);
    bool DeleteValue(const QString &name);

    QString ReadString(const QString &name, const QString &defaultValue = QString());
    void WriteString(const QString &name, const QString &value);
    int ReadInteger(const QString &name, int defaultValue = 0);
    void WriteInteger(const QString &name, int value);
    bool ReadBool(const QString &name, bool defaultValue = false);
    void WriteBool(const QString &name, bool value);

    TRegistryStore &Store() { return *m_store; }

private:
    QString Resolve(const QString &key) const;

    std::unique_ptr<TRegistryStore> m_own;
    TRegistryStore *m_store;
    QString m_current;
};
