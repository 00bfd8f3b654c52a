/*
 * Joins registry key paths onto one shared prefix; ProgramKey() has to bring its own leading
 * backslash, as SettingsKey() adds none.
 */
#include "app/AppSettings.h"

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

QString FullSettingsKeyName()
{
    return QStringLiteral("HKEY_CURRENT_USER") + SettingsKey();
}

} // namespace AppSettings
