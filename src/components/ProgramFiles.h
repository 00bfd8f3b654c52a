#pragma once

// Where the program's own files are. In the build folder everything lies beside the program
// (bin/): the resource file, the error rules, the help pages, the news file and the plug-in.
// Installed, the layout is the file system's standard one below the prefix: programs in bin/,
// data in share/kestrum/, the plug-in in lib/kestrum/ (the exact folders are fixed when the
// build is configured and are found relative to the program, so an installation can be moved
// or unpacked into any root).
//
// A file beside the program always wins, so a build folder keeps working as it is.

#include <QString>
#include <QStringList>

namespace ProgramFiles {

// The installed data folder (bin/../share/kestrum); it may not exist in a build folder.
QString InstalledDataDir();
// The installed plug-in folder (bin/../lib/kestrum).
QString InstalledPluginDir();

// A data file or folder by name: beside the program when it is there, else in the installed
// data folder when it is there; when it is in neither, the name beside the program.
QString DataFile(const QString &name);

// The folders a plug-in is looked for in, in order: beside the program, the installed plug-in
// folder.
QStringList PluginDirs();

} // namespace ProgramFiles
