#include "app/Startup.h"

#include "app/Logo.h"
#include "app/MainForm.h"
#include "components/ErrorHandler.h"
#include "components/Errors.h"
#include "components/Guard.h"
#include "components/GuardedApplication.h"
#include "components/LayoutShortcuts.h"
#include "components/MessageService.h"
#include "components/ProgramFiles.h"
#include "components/RegistryStore.h"
#include "components/Resources.h"
#include "components/TerminationSignals.h"
#include "components/Translations.h"
#include "frame/AppSettings.h"
#include "frame/DialogHelp.h"
#include "model/DM1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// An error before the main window exists: the plain error box, and the text on stderr.
void ShowStartupError(const std::exception &error)
{
    const QString text = ExceptionMessage(error);
    QTextStream(stderr) << text << Qt::endl;
    TMessageService::ShowMessageBox(text, QMessageBox::Critical);
}

// A settings file that cannot be read: the user sets it aside (renamed, kept) and starts with
// what could be read from it, or the program stops with the file untouched.
bool CheckSettingsFile()
{
    TRegistryStore store;
    try {
        store.KeyExists(QString());
        return true;
    } catch (const ERegistryDamaged &e) {
        const QMessageBox::StandardButton answer = TMessageService::ShowMessageBox(e.Message()
                + QStringLiteral(
                    "\n\nОтложить поврежденный файл (он будет сохранен под другим именем) "
                    "и запустить программу с настройками, которые удалось из него прочитать?"),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        const QString aside = store.SetAsideDamaged();
        TMessageService::ShowMessageBox(
            QStringLiteral("Поврежденный файл настроек сохранен как %1.").arg(aside),
            QMessageBox::Information);
        return true;
    }
}

void FreeWindows()
{
    HideLogo();
    delete MainForm;
    MainForm = nullptr;
    delete DM1;
    DM1 = nullptr;
}

} // namespace

void InitApplication()
{
    TMessageService::SetApplicationTitle(AppSettings::ApplicationTitle());
    QApplication::setApplicationName(QStringLiteral("kestrum"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    qApp->setProperty("HelpFile", AppSettings::ProgramHelpFile());
    InstallQtTranslations();
    LayoutShortcuts::Install();
    InstallHelpRequests();
}

int StartProgram(const QString &resourceFile)
{
    // From here on SIGTERM and SIGINT end the program through its normal end.
    TTerminationSignals::Watch();

    try {
        TResources::LoadResourceLibrary(resourceFile);
    } catch (const std::exception &e) {
        ShowStartupError(e);
        return 1;
    }

    try {
        if (!CheckSettingsFile()) {
            TResources::UnloadResourceLibrary();
            return 1;
        }
    } catch (const std::exception &e) {
        ShowStartupError(e);
        TResources::UnloadResourceLibrary();
        return 1;
    }

    try {
        ShowLogo(true);
        MainForm = new TMainForm;
        DM1 = new TDM1;
        MainForm->SetDataModule(DM1);
        // Creating the data module opens a database; what fails there is shown by the error
        // handler and leaves the database closed.
        Guarded([] { MainForm->onOpenDatabase(nullptr); }, MainForm);
        HideLogo();
    } catch (const std::exception &e) {
        ShowStartupError(e);
        FreeWindows();
        TResources::UnloadResourceLibrary();
        return 1;
    }

    if (DM1 && !DM1->Connected()) {
        FreeWindows();
        TResources::UnloadResourceLibrary();
        return 0;
    }
    MainForm->show();
    return -1;
}

void FinishProgram()
{
    FreeWindows();
    TResources::UnloadResourceLibrary();
}

int PrintVersion(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    auto where = [](const QString &path) {
        return QFileInfo::exists(path) ? path : path + QStringLiteral(" (не найден)");
    };
    QString plugin;
    for (const QString &dir : ProgramFiles::PluginDirs()) {
        plugin = QDir(dir).filePath(QStringLiteral("libeximp.so"));
        if (QFileInfo::exists(plugin))
            break;
    }
    out << QStringLiteral("kestrum %1").arg(QStringLiteral(KV_VERSION)) << Qt::endl
        << QStringLiteral("Ресурсы: %1").arg(where(ProgramFiles::DataFile(QString::fromLatin1(TResources::DefaultLibrary))))
        << Qt::endl
        << QStringLiteral("Правила ошибок: %1").arg(where(ProgramFiles::DataFile(QStringLiteral("VeskErr.ini")))) << Qt::endl
        << QStringLiteral("Справка: %1").arg(where(ProgramFiles::DataFile(QStringLiteral("help")))) << Qt::endl
        << QStringLiteral("Модуль обмена: %1").arg(where(plugin)) << Qt::endl;
    return 0;
}

int RunProgram(int &argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--version") == 0)
            return PrintVersion(argc, argv);
    SetDpiAttributes();
    TGuardedApplication app(argc, argv);
    InitApplication();
    const int code = StartProgram(QString::fromLatin1(TResources::DefaultLibrary));
    if (code >= 0)
        return code;
    // The main window is the last window: closing it ends the loop (a termination signal
    // during the login ends it before it began).
    const int result = TTerminationSignals::Requested() ? 0 : app.exec();
    FinishProgram();
    return result;
}
