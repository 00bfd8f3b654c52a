#pragma once

// Qt's own texts in Russian: the buttons of message boxes ("Да", "Нет", "Отмена") and the
// file, print, colour and font dialogs. The program speaks Russian whatever the system's
// language, so the Russian catalogues are loaded unconditionally.

#include <QString>

// Installs Qt's Russian translations into the running application and makes Russian the
// default locale, for the dates, numbers and file type names of Qt's dialogs (once; later
// calls do nothing). Returns false when the catalogues are not installed on this machine; the
// dialogs' texts then stay in English and a warning is logged.
bool InstallQtTranslations();

// The folder the catalogues are looked for in (Qt's translations folder).
QString QtTranslationsDir();
