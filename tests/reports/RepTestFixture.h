#pragma once

// A reporting database with one owner, two branches, two months and a small template
// (rows 010, 020, 030 with 030 = 010 + 020 computed; two columns), opened through the data
// module as the program opens it. Message boxes are answered from a queue and recorded;
// exceptions that reach the error handler are recorded instead of shown.

#include "app/MainForm.h"
#include "catalogue/CatalogueWindows.h"
#include "components/Guard.h"
#include "components/Resources.h"
#include "reports/RepDataCommands.h"
#include "components/MessageService.h"
#include "components/db/DBErrors.h"
#include "components/db/Query.h"
#include "model/DM1.h"

#include "TestData.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QDate>
#include <QStringList>
#include <QTest>

#include <deque>
#include <memory>

class TRepFixture
{
public:
    TTestDatabase Db{TTestDatabase::SchemaOnly};
    std::unique_ptr<TDM1> Dm;
    std::unique_ptr<TMainForm> Main; // only after ShowMainForm()
    int Owner = 0, Branch1 = 0, Branch2 = 0, Jan = 0, Feb = 0, Unit = 0;
    TTestTemplate T;
    int JanEntry = 0; // Branch1, January, filled: row r column c holds 1 + 10 r + c

    QList<TMessageRequest> Messages;
    std::deque<QMessageBox::StandardButton> Answers;
    QStringList Errors;

    TRepFixture()
    {
        // The program's glyphs and icons, as the program registers them at start-up.
        static const bool resources = [] {
            try {
                TResources::LoadResourceLibrary(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
                return true;
            } catch (const std::exception &) {
                return false;
            }
        }();
        Q_UNUSED(resources);
        TMessageService::SetAnswerer([this](const TMessageRequest &request) {
            Messages << request;
            if (Answers.empty())
                return request.DefaultButton != QMessageBox::NoButton ? request.DefaultButton : QMessageBox::Ok;
            const QMessageBox::StandardButton answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
        SetExceptionSink([this](QObject *, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                Errors << TTestDatabase::Describe(e);
            } catch (...) {
                Errors << QStringLiteral("unknown error");
            }
        });
    }

    ~TRepFixture()
    {
        // Windows of the tests close without questions before the module goes.
        TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::No; });
        TMessageService::SetDialogAnswerer({});
        if (Main) {
            Main->MdiArea()->closeAllSubWindows();
            QApplication::processEvents();
            Main.reset();
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QApplication::processEvents();
        // A window a failed test left behind must not outlive the module it works on.
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                left << w;
        for (const QPointer<QWidget> &w : left)
            delete w.data();
        Dm.reset();
        SetExceptionSink({});
    }

    // Builds the data and opens the module; false (with the reason in Errors) on failure.
    bool Build()
    {
        if (!Db.IsValid()) {
            Errors << Db.ErrorText();
            return false;
        }
        try {
            TTestData data(Db);
            Owner = data.Owner(QStringLiteral("Уральская группа"));
            Branch1 = data.Company(QStringLiteral("Северный филиал"), Owner);
            Branch2 = data.Company(QStringLiteral("Южный филиал"), Owner);
            Unit = data.Unit(QStringLiteral("тыс. руб."), QStringLiteral("Тысяча рублей"));
            Jan = data.Month(2026, 1);
            Feb = data.Month(2026, 2);
            data.SetWorkPeriod(Feb);
            TTemplateDef def;
            def.Code = QStringLiteral("Ф-1");
            def.Name = QStringLiteral("Сведения о выручке");
            def.Rows = 3;
            def.Columns = 2;
            def.SummaryRows = {2};
            def.Unit = Unit;
            T = data.Template(def);
            Db.Exec(QStringLiteral("UPDATE REPORT SET NAMEROWNAME = 'Показатель', NAMEROWNUM = '№ строки', "
                                   "SHOWROWNUM = '1' WHERE REPID = ?"),
                    {T.RepId});
            Db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = '0' WHERE REPORT = ?"), {T.RepId});
            data.Condition(T.RepId, T.RowIds[2], QVariant(), QStringLiteral("E"), true,
                           {TTestElement{T.RowIds[0], QVariant(), 1}, TTestElement{T.RowIds[1], QVariant(), 1}});
            JanEntry = data.FilledEntry(Branch1, T, Jan, 1, QStringLiteral("N"));
            // The stored total agrees with its formula: (1 + 11) and (2 + 12).
            data.Figures(JanEntry, T.RowIds[2], {12.0, 14.0});
            OpenModule();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
            return false;
        }
        return true;
    }

    void OpenModule()
    {
        Dm = std::make_unique<TDM1>();
        DM1 = Dm.get();
        Dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
        Dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
        Dm->Vesk->SetLockTimeout(1);
        Dm->Vesk->Open();
        Dm->OpenTables();
    }

    // The program's main window on the module, with this program's windows registered.
    bool ShowMainForm()
    {
        const QString rcc = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc");
        try {
            if (!TResources::Exists(QStringLiteral("RTB_DB"), rkBitmap))
                TResources::LoadResourceLibrary(rcc);
            RegisterReportWindows();
            RegisterCatalogueWindows();
            Main = std::make_unique<TMainForm>();
            Main->SetDataModule(Dm.get());
            Main->resize(1000, 700);
            Main->show();
            Main->UpdateActions();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
            return false;
        }
        return QTest::qWaitForWindowExposed(Main.get());
    }

    // The widget of an MDI child by its object name, or null.
    QWidget *Child(const QString &name) const
    {
        return Main ? Main->ChildByName(name) : nullptr;
    }

    // Puts the register on an entry.
    bool LocateEntry(int dataId)
    {
        return Dm->ReportList->Locate(QStringLiteral("DATAID"), dataId);
    }

    // A figure as stored (not the work table).
    QVariant Stored(int dataId, int rowId, int column) const
    {
        return Db.Scalar(QStringLiteral("SELECT COL%1 FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?").arg(column),
                         {dataId, rowId});
    }

    QString Status(int dataId) const
    {
        return Db.Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), {dataId}).toString();
    }

    // Rows of the work table under a DATAID, as the program's own connection sees them.
    int BufferRows(int dataId) const
    {
        TQuery q;
        q.SetDatabase(Dm->Vesk);
        q.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM REPBUFFER WHERE DATAID = :D")});
        q.ParamByName(QStringLiteral("D"))->SetValue(dataId);
        q.Open();
        return q.FieldByName(QStringLiteral("N"))->AsInteger();
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TMessageRequest &m : Messages)
            texts << m.Text;
        return texts;
    }
};

#define KV_FIXTURE(f)                                                                       \
    TRepFixture f;                                                                          \
    if (!f.Build())                                                                         \
        QFAIL(qPrintable(f.Errors.join(QLatin1Char('\n'))));
