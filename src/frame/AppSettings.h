#pragma once

// Names the program's settings live under, and the texts of its string table.

#include <QString>

namespace AppSettings {

// The suite's fixed path under the current user's settings; the program key follows it.
QString VendorPrefix();
// The program key, below the vendor prefix.
inline QString ProgramKey()
{
    return QStringLiteral("\\Vesk\\Kestrum");
}
// The vendor prefix followed by \Vesk: the suite's own values ("IniErrors", "LogErrors",
// "Dictionary").
QString SuiteKey();
// The vendor prefix followed by the program key: every user setting of this program.
QString SettingsKey();
// The full name of the settings key as the settings tool writes it in .reg files.
QString FullSettingsKeyName();

// The folder of the program's tools (settings tool, console tool): $KV_TOOLS_DIR, else the
// program's own folder.
QString ToolsDir();

// String table.
inline QString ResourceFileName()
{
    return QStringLiteral("kvres.rcc");
}
inline QString AllowedDrivers()
{
    return QStringLiteral("INTRBASE");
}
inline QString DatabaseValueName()
{
    return QStringLiteral("Database");
}
inline QString UserValueName()
{
    return QStringLiteral("User");
}
inline QString ProgramHelpFile()
{
    return QStringLiteral("kestrum.hlp");
}
inline QString CommonHelpFile()
{
    return QStringLiteral("KVCommon.hlp");
}
inline QString ComponentsHelpFile()
{
    return QStringLiteral("KVCOMP.HLP");
}
inline QString ApplicationTitle()
{
    return QStringLiteral("Отчетность");
}

} // namespace AppSettings
