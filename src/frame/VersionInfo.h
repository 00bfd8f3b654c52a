#pragma once

// The program's version information, compiled in from the project version.

#include <QString>

// A value of the version information by its name ("FileDescription", "FileVersion",
// "ProductName", "ProductVersion", "LegalCopyright", "CompanyName", "Comments", "HomePage",
// "InternalName", "OriginalFilename"); empty for an unknown name.
QString VersionInfoValue(const QString &name);

// The file version cut before its second "." ("3.2.0.5" gives "3.2"; the whole text when it
// has no second ".").
QString ShortVersion(const QString &fileVersion);
