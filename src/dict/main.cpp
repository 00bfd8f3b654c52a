#include "components/ErrorHandler.h"
#include "components/Guard.h"
#include "components/GuardedApplication.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "dict/DictForm.h"
#include "dict/DictWindows.h"
#include "frame/AppSettings.h"
#include "frame/DpiAttributes.h"
#include "model/DictDM.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

// The dictionaries program: "kvdict [-alias NAME] [-user USER]"; a password comes only from the
// environment (ISC_PASSWORD), as the reporting program passes it.
int main(int argc, char *argv[])
{
    SetDpiAttributes();
    TGuardedApplication app(argc, argv);
    TMessageService::SetApplicationTitle(QStringLiteral("Справочники"));
    QApplication::setApplicationName(QStringLiteral("kvdict"));
    QApplication::setOrganizationName(QStringLiteral("Vesk"));
    qApp->setProperty("HelpFile", QStringLiteral("kvdict.hlp"));
    const TDictLogin login = TDictLogin::FromCommandLine(QApplication::arguments());

    try {
        TResources::LoadResourceLibrary(QString::fromLatin1(TResources::DefaultLibrary));
    } catch (const std::exception &e) {
        const QString text = ExceptionMessage(e);
        QTextStream(stderr) << text << Qt::endl;
        TMessageService::ShowMessageBox(text, QMessageBox::Critical);
        return 1;
    }

    int result = 0;
    {
        auto dm = std::make_unique<TDictDM>();
        RegisterDictWindows(dm.get());
        auto form = std::make_unique<TDictForm>(dm.get());
        form->SetStartLogin(login);
        Guarded([&] { form->onOpenDatabase(nullptr); }, form.get());
        if (dm->Connected()) {
            form->show();
            result = app.exec();
        }
        form.reset();
        UnregisterDictWindows();
    }
    TResources::UnloadResourceLibrary();
    return result;
}
