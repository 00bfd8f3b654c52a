/*
 * Locates data files and plug-in folders relative to the running program's folder. Every path goes
 * through Beside, or starts from the program folder itself, so the working directory plays no
 * part.
 */
#include "components/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef KV_INSTALL_DATA_REL
#define KV_INSTALL_DATA_REL "../share/kestrum"
#endif
#ifndef KV_INSTALL_PLUGIN_REL
#define KV_INSTALL_PLUGIN_REL "../lib/kestrum"
#endif

namespace ProgramFiles {

namespace {

QString Beside(const QString &relative)
{
    // cleanPath folds the ".." textually: "/opt/bin" with "../share/kestrum" becomes
    // "/opt/share/kestrum".
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relative));
}

} // namespace

QString InstalledDataDir()
{
    return Beside(QStringLiteral(KV_INSTALL_DATA_REL));
}

QString InstalledPluginDir()
{
    return Beside(QStringLiteral(KV_INSTALL_PLUGIN_REL));
}

QString DataFile(const QString &name)
{
    const QString beside = Beside(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(InstalledDataDir()).filePath(name);
    // When neither place has the file the result names a missing path, so callers must still
    // handle a failed open.
    return QFileInfo::exists(installed) ? installed : beside;
}

QStringList PluginDirs()
{
    return { QCoreApplication::applicationDirPath(), InstalledPluginDir() };
}

} // namespace ProgramFiles
