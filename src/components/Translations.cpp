#include "components/Translations.h"

#include "components/ComponentsLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString QtTranslationsDir()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool InstallQtTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto translator = new QTranslator(QCoreApplication::instance());
    // "qtbase" holds the widgets, dialogs and print support; the catalogue is found by the
    // Russian locale whatever the system's own locale is.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Dates, numbers and the file type names of Qt's dialogs follow the default locale: Russian,
    // also where the catalogues are missing.
    QLocale::setDefault(russian);
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), QtTranslationsDir())) {
        qCWarning(lcComponents) << "Qt's Russian translations not found in" << QtTranslationsDir();
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
