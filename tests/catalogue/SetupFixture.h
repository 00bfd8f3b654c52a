#pragma once

// The report setup window in the program's main window, on a throwaway copy of the demo
// database opened through the data module as the program opens it. Record dialogs are driven
// by a handler the test gives (the dialog is shown, handed over, and its result returned);
// message boxes are answered from a queue and recorded; exceptions that reach the error
// handler are recorded instead of shown.

#include "app/MainForm.h"
#include "catalogue/FormRep.h"
#include "catalogue/SetupWindows.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DBErrors.h"
#include "frame/ChildWindows.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"

#include "TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

class TSetupFixture
{
public:
    TTestDatabase Db { TTestDatabase::WithDemo };
    std::unique_ptr<TDM1> Dm;
    std::unique_ptr<TMainForm> Main;
    TFormRep *Window = nullptr;

    QList<TMessageRequest> Messages;
    std::deque<QMessageBox::StandardButton> Answers;
    QStringList Errors;
    // Dialogs shown while the handler was set, by object name.
    QStringList Dialogs;

    TSetupFixture()
    {
        TMessageService::SetAnswerer([this](const TMessageRequest &request) {
            Messages << request;
            if (Answers.empty())
                return request.DefaultButton != QMessageBox::NoButton ? request.DefaultButton
                                                                      : QMessageBox::Ok;
            const QMessageBox::StandardButton answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
        InstallSink();
    }

    // Exceptions that reach a guard are recorded (the main window installs its error handler
    // as the sink when it is created, so this runs again after it).
    void InstallSink()
    {
        SetExceptionSink([this](QObject *, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const EAbort &) {
            } catch (const std::exception &e) {
                Errors << TTestDatabase::Describe(e);
            } catch (...) {
                Errors << QStringLiteral("unknown error");
            }
        });
    }

    ~TSetupFixture()
    {
        TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
        TMessageService::SetDialogAnswerer({});
        if (Main) {
            Main->MdiArea()->closeAllSubWindows();
            QApplication::processEvents();
            Main.reset();
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
        Dm.reset();
        TDialogOpeners::Clear();
        TChildWindows::Clear();
        SetExceptionSink({});
    }

    // Opens the module and the setup window in the main window; false (reason in Errors).
    bool Build()
    {
        if (!Db.IsValid()) {
            Errors << Db.ErrorText();
            return false;
        }
        try {
            const QString rcc = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc");
            if (!TResources::Exists(QStringLiteral("RTB_DB"), rkBitmap))
                TResources::LoadResourceLibrary(rcc);
            Dm = std::make_unique<TDM1>();
            DM1 = Dm.get();
            Dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
            Dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
            Dm->Vesk->SetLockTimeout(1);
            Dm->Vesk->Open();
            Dm->OpenTables();
            RegisterSetupWindows();
            Main = std::make_unique<TMainForm>();
            Main->SetDataModule(Dm.get());
            InstallSink();
            Main->resize(1100, 760);
            Main->show();
            Main->UpdateActions();
            if (!QTest::qWaitForWindowExposed(Main.get())) {
                Errors << QStringLiteral("main window not shown");
                return false;
            }
            Main->ASetupRep->trigger();
            Window = qobject_cast<TFormRep *>(Main->ChildByName(QStringLiteral("FormRep")));
            if (!Window) {
                Errors << QStringLiteral("the setup window did not open");
                return false;
            }
            QApplication::processEvents();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
            return false;
        }
        return true;
    }

    // Runs `action` (which opens a record dialog through the data module); `dialog` drives the
    // dialog, which is shown while it runs. Exceptions of the action are recorded.
    template <class D>
    void WithDialog(const std::function<void()> &action, const std::function<void(D &)> &dialog)
    {
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            Dialogs << d.objectName();
            auto *typed = qobject_cast<D *>(&d);
            if (!typed)
                return int(QDialog::Rejected);
            typed->show();
            QApplication::processEvents();
            dialog(*typed);
            const int result = typed->isVisible() ? int(QDialog::Rejected) : typed->result();
            typed->hide();
            return result;
        });
        try {
            action();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
        }
        TMessageService::SetDialogAnswerer({});
    }

    // Moves the template list onto a template by its code.
    bool LocateTemplate(const QString &code)
    {
        return Dm->Report->Locate(QStringLiteral("REPCODE"), code);
    }

    int TemplateId(const QString &code) const
    {
        return Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), { code })
            .toInt();
    }

    // Gives a grid the focus, as a click would (its entry rule runs).
    void Focus(QWidget *grid)
    {
        grid->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
};

#define KV_SETUP(f)                                                                                \
    TSetupFixture f;                                                                               \
    if (!f.Build())                                                                                \
        QFAIL(qPrintable(f.Errors.join(QLatin1Char('\n'))));
