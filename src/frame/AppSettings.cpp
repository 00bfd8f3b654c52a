/*
 * Joins fixed pieces into the registry paths of the settings: SettingsKey gives
 * \Software\KV\Vesk\Kestrum and FullSettingsKeyName puts HKEY_CURRENT_USER before it, so a change
 * in VendorPrefix moves all the keys together.
 */
#include "frame/AppSettings.h"

#include <QCoreApplication>

namespace AppSettings {

QString VendorPrefix()
{
    return QStringLiteral("\\Software\\KV");
}

QString SuiteKey()
{
    return VendorPrefix() + QStringLiteral("\\Vesk");
}

QString SettingsKey()
{
    return VendorPrefix() + ProgramKey();
}

QString ToolsDir()
{
    const QString dir = qEnvironmentVariable("KV_TOOLS_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

QString FullSettingsKeyName()
{
    return QStringLiteral("HKEY_CURRENT_USER") + SettingsKey();
}

} // namespace AppSettings
