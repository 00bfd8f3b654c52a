#pragma once

// Help pages shipped with the program (HTML, one folder per help file, a page per context
// number), shown in the program's own help window, so help never needs a web browser. The
// folder is $KV_HELP_DIR, else "help" beside the program.

#include <QString>

// The page of a help file for a context number: its own page, else that of its hundred (the
// window's), else index.html; empty when the help file is not installed.
QString HelpPage(const QString &helpFile, int context);
void ShowHelpContext(const QString &helpFile, int context);
void ShowHelpContents(const QString &helpFile);
void ShowHelpIndex(const QString &helpFile, const QString &keyword);
