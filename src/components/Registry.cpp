/*
 * Keeps a current key and forwards reads and writes to a settings store, either its own or one
 * passed in. Key operations turn their argument into a full path with Resolve, whereas value
 * operations use the current key directly, so OpenKey normally comes first. Integers and flags are
 * layered on the string methods.
 */
#include "components/Registry.h"

TRegistry::TRegistry()
    : m_own(std::make_unique<TRegistryStore>())
    , m_store(m_own.get())
{ }

TRegistry::TRegistry(TRegistryStore &store)
    : m_store(&store)
{ }

TRegistry::~TRegistry() = default;

QString TRegistry::Resolve(const QString &key) const
{
    // A leading backslash ignores the current key; with "A\B" open, "C" means "A\B\C" and "\C"
    // starts from the top.
    if (key.startsWith(u'\\') || m_current.isEmpty())
        return TRegistryStore::NormalizeKey(key);
    return TRegistryStore::NormalizeKey(m_current + u'\\' + key);
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!m_store->KeyExists(path)) {
        // A failed open leaves the previous key current, so the result must be checked before
        // writing values.
        if (!canCreate)
            return false;
        m_store->CreateKey(path);
    }
    m_current = path;
    return true;
}

void TRegistry::CloseKey()
{
    m_current.clear();
}

bool TRegistry::KeyExists(const QString &key)
{
    return m_store->KeyExists(Resolve(key));
}

bool TRegistry::DeleteKey(const QString &key)
{
    // The current key is not changed, even when it is the one deleted.
    return m_store->DeleteKey(Resolve(key));
}

QStringList TRegistry::GetKeyNames()
{
    return m_store->SubKeys(m_current);
}

QStringList TRegistry::GetValueNames()
{
    return m_store->ValueNames(m_current);
}

bool TRegistry::ValueExists(const QString &name)
{
    return m_store->ValueExists(m_current, name);
}

bool TRegistry::DeleteValue(const QString &name)
{
    return m_store->DeleteValue(m_current, name);
}

QString TRegistry::ReadString(const QString &name, const QString &defaultValue)
{
    return m_store->ReadString(m_current, name, defaultValue);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    m_store->WriteString(m_current, name, value);
}

int TRegistry::ReadInteger(const QString &name, int defaultValue)
{
    bool ok = false;
    // A missing value reads as an empty string, which fails to convert just like non-numeric or
    // out-of-range text, so all of them give the default.
    const int v = ReadString(name).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    WriteString(name, QString::number(value));
}

bool TRegistry::ReadBool(const QString &name, bool defaultValue)
{
    if (!ValueExists(name))
        return defaultValue;
    // Any non-zero number is true; a stored text that is not a number, such as "yes", falls back
    // to the default.
    return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}
