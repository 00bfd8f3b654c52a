// Start-up and the main window: the resource file, the login at start-up, the opening of a
// database with its error texts, the reporting commands and their registration point, closing
// while a data window is open, export and import through the plug-in.

#include "TestDatabase.h"
#include "app/Logo.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "components/ErrorHandler.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/Resources.h"
#include "components/db/AliasFile.h"
#include "components/db/DataSource.h"
#include "components/rDBActions.h"
#include "components/rDLLloader.h"
#include "components/rFormErrorMes.h"
#include "components/rLabel.h"
#include "frame/AppSettings.h"
#include "frame/ChildWindows.h"
#include "frame/VersionInfo.h"
#include "frame/rPasswordDlg.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"

#include <QComboBox>
#include <QPointer>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Each test function, and each data row of it, runs between init() and cleanup(). A test either
// goes through StartProgram(), with the dialogs answered by AnswerLogin(), or builds TMainForm
// itself to look at the window without a database. The expected results of StartProgram() here are
// 1 (could not start), 0 (ended at the login or while opening) and -1 (started).
class tst_MainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void missingResourceFileEndsWithCode1();
    void damagedSettingsFile_data();
    void damagedSettingsFile();
    void cancelledLoginStops();
    void openingErrors_data();
    void openingErrors();
    void startsOnWorkingDatabase();
    void workPeriodGoneShowsLatestPeriod();
    void menusAndToolButtons();
    void installationNamesErrorFiles_data();
    void installationNamesErrorFiles();
    void commandsWaitForTheirWindows();
    void registeredWindowOpensOnce();
    void reconnectingClosesTheOldDatabasesWindows_data();
    void reconnectingClosesTheOldDatabasesWindows();
    void closeQueryWithDataWindow_data();
    void closeQueryWithDataWindow();
    void reconnectAsksTheDataWindowRule_data();
    void reconnectAsksTheDataWindowRule();
    void exportWithoutPluginReportsLoaderError();
    void splashWindow();
    void shortVersion_data();
    void shortVersion();

private:
    // Registers an alias on a fresh demo database changed by the statements.
    QString PrepareDatabase(const QStringList &statements);
    // Answers the login with the alias, and records the error windows' messages.
    void AnswerLogin(const QString &alias, bool cancel = false);

    // Shared by all tests of the run, so what a test writes here stays until cleanup() or the test
    // itself deletes it.
    QTemporaryDir m_dir;
    // Set by PrepareDatabase() only; tests that need no database leave it null.
    std::unique_ptr<TTestDatabase> m_db;
    // Texts of the error windows, in order; filled only while the answerer of AnswerLogin() is
    // installed.
    QStringList m_errors;
    QList<TMessageRequest> m_messages;
    // Login dialogs met by AnswerLogin(), the cancelled ones included.
    int m_logins = 0;
};

void tst_MainForm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both variables are set before the first test starts the program, so that aliases and
    // settings are kept in the temporary folder and not in the files of the user who runs the
    // tests.
    qputenv("KV_ALIAS_FILE", m_dir.filePath(QStringLiteral("aliases.conf")).toUtf8());
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
}

void tst_MainForm::init()
{
    m_errors.clear();
    m_messages.clear();
    m_logins = 0;
    // Every message is recorded and answered with OK at once, so no test waits for a user. A test
    // that has to answer a question differently installs its own answerer over this one.
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_messages.append(r);
        return QMessageBox::Ok;
    });
}

void tst_MainForm::cleanup()
{
    // The order matters: the program is ended first, while the database it was opened on still
    // exists. The registered windows, commands and rules are dropped after that, because their
    // lambdas refer to local variables of the test that has just returned.
    FinishProgram();
    m_db.reset();
    TChildWindows::Clear();
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
    // Without this the next test would find the alias and the last login of this one. Removing a
    // file that was never written merely returns false, so tests without settings need no special
    // case.
    QFile::remove(m_dir.filePath(QStringLiteral("aliases.conf")));
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
}

// Returns the alias name to log in with, or an empty string when the demo database could not be
// made; callers check for that first and print the database's error text.
QString tst_MainForm::PrepareDatabase(const QStringList &statements)
{
    m_db = std::make_unique<TTestDatabase>(TTestDatabase::WithDemo);
    if (!m_db->IsValid())
        return {};
    // The statements need the test's own attachment, so they run before it is given up below and
    // the program opens the same file through the alias.
    for (const QString &sql : statements)
        m_db->Exec(sql);
    m_db->Attachment()->detach();
    TAliasInfo alias;
    alias.Name = QStringLiteral("Test");
    alias.ServerName = m_db->Path();
    alias.UserName = QStringLiteral("SYSDBA");
    RegisterAlias(alias);
    return alias.Name;
}

void tst_MainForm::AnswerLogin(const QString &alias, bool cancel)
{
    // The answerer stands in for the user in each dialog and decides by the dialog's class: an
    // error window is recorded and accepted, a login is filled in, anything else is rejected. The
    // alias and the flag are captured by value because the answerer is called long after this
    // function has returned.
    TMessageService::SetDialogAnswerer([this, alias, cancel](QDialog &d) {
        if (auto *error = qobject_cast<TrFormErrorMes *>(&d)) {
            m_errors.append(error->LMessage->text());
            return int(QDialog::Accepted);
        }
        auto *login = qobject_cast<TrPasswordDlg *>(&d);
        if (!login)
            return int(QDialog::Rejected);
        // Counted before the cancel check, so that a cancelled login shows in the count as well.
        ++m_logins;
        if (cancel)
            return int(QDialog::Rejected);
        // The OK button runs the dialog's own checks, which may keep it open. The flag is set
        // through the accepted signal during click(), so after the click it tells whether the
        // dialog really took the alias and password.
        bool accepted = false;
        QObject::connect(login, &QDialog::accepted, login, [&] { accepted = true; });
        login->SelectAlias(alias);
        login->EditPassword()->setText(QStringLiteral("masterkey"));
        login->OKBtn()->click();
        return accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

void tst_MainForm::missingResourceFileEndsWithCode1()
{
    // The folder "missing" is never created, so the load fails on the path and not on the file's
    // contents.
    const int code = StartProgram(m_dir.filePath(QStringLiteral("missing/kvres.rcc")));
    QCOMPARE(code, 1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().Text.startsWith(QStringLiteral("Не могу загрузить ")),
        qPrintable(m_messages.first().Text));
    // The message gives the file name in capitals, although the path passed in has it in small
    // letters.
    QVERIFY(m_messages.first().Text.endsWith(QStringLiteral("KVRES.RCC.")));
    QCOMPARE(m_messages.first().Icon, QMessageBox::Critical);
    // The start stops before a main window or a data module is left behind.
    QVERIFY(!MainForm);
    QVERIFY(!DM1);
}

void tst_MainForm::damagedSettingsFile_data()
{
    // The column is the answer to the question about the damaged file: true answers Yes, false
    // answers No.
    QTest::addColumn<bool>("setAside");
    QTest::newRow("set aside, start with the rest") << true;
    QTest::newRow("refused, stop and touch nothing") << false;
}

void tst_MainForm::damagedSettingsFile()
{
    QFETCH(bool, setAside);
    const QString alias = PrepareDatabase({});
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    // The last login's alias and user survive the damage two lines further down.
    const QString file = m_dir.filePath(QStringLiteral("registry.reg"));
    const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\KV\\Vesk\\Kestrum]\n"
                               "\"Database\"=\"Test\"\n\"User\"=\"SYSDBA\"\n"
                               "\"Broken\"=\x01\x02garbage\n";
    {
        // The block closes the file, so that its contents are on disk before StartProgram() reads
        // it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    // The set-aside copies carry a name of the program's choosing, which cleanup() does not know,
    // so they are found by pattern.
    const auto removeAside = [this] {
        for (const QString &name :
            QDir(m_dir.path()).entryList({ QStringLiteral("registry.reg.damaged*") }))
            QFile::remove(m_dir.filePath(name));
    };
    // A failed check leaves the function before the call at its end, so copies left by an earlier
    // row are removed here too; otherwise the count of exactly one copy could fail for the wrong
    // reason.
    removeAside();
    QString question;
    // Replaces the answerer of init(): the message that offers a Yes button is the question, and
    // its text is kept; the others are still recorded and get OK.
    TMessageService::SetAnswerer([&](const TMessageRequest &r) {
        m_messages.append(r);
        if (r.Buttons & QMessageBox::Yes) {
            question = r.Text;
            return setAside ? QMessageBox::Yes : QMessageBox::No;
        }
        return QMessageBox::Ok;
    });
    // Stays empty when no login is shown, which is how the refused row proves that the program
    // stopped before it.
    QString preselected;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        if (auto *login = qobject_cast<TrPasswordDlg *>(&d))
            preselected = login->CBAlias()->currentText();
        // The login is rejected once its alias has been noted, so the start ends there and no
        // database has to be opened.
        return int(QDialog::Rejected);
    });
    const int code
        = StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    QVERIFY2(question.contains(file), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("строка 6")), qPrintable(question));
    const QStringList aside
        = QDir(m_dir.path()).entryList({ QStringLiteral("registry.reg.damaged*") });
    if (setAside) {
        QCOMPARE(code, 0); // the login was cancelled
        // The intact lines above the damage were still read: the login offers the alias stored in
        // them.
        QCOMPARE(preselected, alias);
        QCOMPARE(aside.size(), 1);
        QFile kept(m_dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The copy must equal the damaged file byte for byte, so that nothing the user had in it
        // is lost.
        QCOMPARE(kept.readAll(), damaged);
        // The last message tells the user the name of the copy.
        QVERIFY(m_messages.last().Text.contains(aside.first()));
    } else {
        // Refusing ends with code 1, as a missing resource file does, and the settings file keeps
        // its bytes.
        QCOMPARE(code, 1);
        QVERIFY(preselected.isEmpty());
        QVERIFY(aside.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), damaged);
    }
    removeAside();
}

void tst_MainForm::cancelledLoginStops()
{
    const QString alias = PrepareDatabase({});
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    // The alias is valid and the database opens, so the cancelled login is the only reason for the
    // program to stop.
    AnswerLogin(alias, true);
    const int code
        = StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    // Cancelling is no failure: the code is 0, one login was shown, no error window came up and
    // the splash window is gone.
    QCOMPARE(code, 0);
    QCOMPARE(m_logins, 1);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(!MainForm);
    QVERIFY(!Logo());
}

void tst_MainForm::openingErrors_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("error");

    // Each row spoils one thing in a fresh demo database, so the error can come from that change
    // alone.
    QTest::newRow("module row missing") << QStringList { QStringLiteral("DELETE FROM MODULE") }
                                        << "Программный модуль ОТЧЕТНОСТЬ не сконфигурирован";
    QTest::newRow("configuration missing") << QStringList { QStringLiteral("DELETE FROM CONFIG") }
                                           << "Конфигурация базы данных не найдена";
    // 1.0.20 is older than the required 1.1.15 although 20 is more than 15: the second part, 0
    // against 1, decides.
    QTest::newRow("old database version")
        << QStringList { QStringLiteral("UPDATE R_VERSION SET VERSION = '1.0.20'") }
        << "Требуется база данных версии 1.1.15 или выше.";
}

void tst_MainForm::openingErrors()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, error);

    const QString alias = PrepareDatabase(statements);
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    AnswerLogin(alias);
    const int code
        = StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    // An error while opening ends with 0, like a cancelled login; the failure shows in the error
    // window and in the missing main window.
    QCOMPARE(code, 0);
    QVERIFY(!m_errors.isEmpty());
    // Only the last error window is compared, so the text must be the one the user is left with.
    QCOMPARE(m_errors.last(), error);
    QVERIFY(!MainForm);
}

void tst_MainForm::startsOnWorkingDatabase()
{
    const QString alias = PrepareDatabase({});
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    AnswerLogin(alias);
    const int code
        = StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    // The start went through. MainForm and DM1 stay in place for the checks until cleanup() ends
    // the program.
    QCOMPARE(code, -1);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(MainForm && DM1);
    QVERIFY(DM1->Connected());
    QVERIFY(!Logo());
    QCOMPARE(MainForm->windowTitle(), QStringLiteral("Отчетность - Test"));
    QCOMPARE(MainForm->StatusText(), QStringLiteral("Готово"));
    // The second panel names the working period.
    const QVariant workPeriod = DM1->WorkPeriod;
    QVERIFY(!workPeriod.isNull());
    // Period has to stand on the working period's record, since the panel is compared below with
    // the NAME of whatever record is current.
    QCOMPARE(DM1->Period->FieldByName(QStringLiteral("PERID"))->AsVariant(), workPeriod);
    QCOMPARE(MainForm->StatusPanel(1)->text(),
        DM1->Period->FieldByName(QStringLiteral("NAME"))->AsString());
    QCOMPARE(MainForm->errorHandler()->UserName(), QStringLiteral("SYSDBA (БД)"));
    QVERIFY(MainForm->reportsMenu->menuAction()->isEnabled());
    QVERIFY(MainForm->ADict->isEnabled());
    QVERIFY(DM1->ReportList->Active());

    // The register window binds the figures commands to its register; with the data window's
    // opener registered, editing opens the current entry in edit mode.
    QVERIFY(!MainForm->AEditRep->isEnabled());
    QList<TDialogRequest> requests;
    // The opener takes the place of the data window: it notes each request and reports success, so
    // the test sees what the commands ask for without opening a window.
    TDialogOpeners::Register(QStringLiteral("OpenFromRegister"), [&](const TDialogRequest &r) {
        requests.append(r);
        return int(mrOk);
    });
    TDataSource registerSource(DM1->ReportList);
    MainForm->BindReportActions(&registerSource);
    QVERIFY(!DM1->ReportList->IsEmpty()); // the demo register has entries
    QVERIFY(MainForm->AEditRep->isEnabled());
    QVERIFY(!MainForm->ACalcRep->isEnabled()); // no calculation registered
    MainForm->AEditRep->trigger();
    MainForm->AViewRep->trigger();
    QCOMPARE(requests.size(), 2);
    // AEditRep was triggered first and asks for mode 1; AViewRep came second and asks for mode 2.
    // Both go through the same opener, so the mode is what tells editing from viewing.
    QCOMPARE(requests.at(0).Mode, 1);
    QCOMPARE(requests.at(1).Mode, 2);
    QCOMPARE(requests.at(0).DataSet, static_cast<TDataSet *>(DM1->ReportList));
    // Unbinding turns the commands off again, and it has to happen before registerSource, a local
    // variable, is destroyed.
    MainForm->BindReportActions(nullptr);
    QVERIFY(!MainForm->AEditRep->isEnabled());
    // The opener refers to the local list of requests, and cleanup() clears only the child window
    // registry, so it is taken out here.
    TDialogOpeners::Unregister(QStringLiteral("OpenFromRegister"));
}

void tst_MainForm::workPeriodGoneShowsLatestPeriod()
{
    // A deleted working period leaves the module row without one.
    const QString alias = PrepareDatabase({ QStringLiteral("UPDATE MODULE SET PERIOD = NULL") });
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    AnswerLogin(alias);
    const int code
        = StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    QCOMPARE(code, -1);
    QVERIFY(DM1->Connected());
    QVERIFY(DM1->Period->Active());
    // The expected name is read from the record Period stands on after opening, so the test does
    // not depend on the names of the demo periods.
    const QString latest = DM1->Period->FieldByName(QStringLiteral("NAME"))->AsString();
    QVERIFY(!latest.isEmpty());
    QCOMPARE(MainForm->StatusPanel(1)->text(), latest);
}

void tst_MainForm::installationNamesErrorFiles_data()
{
    // An empty iniValue or logValue means that the value is not written to the registry at all. An
    // empty expectedIni stands for the program's own file, which the test recognises by the end of
    // its path.
    QTest::addColumn<QString>("iniValue");
    QTest::addColumn<QString>("logValue");
    QTest::addColumn<QString>("expectedIni");
    QTest::addColumn<QString>("expectedLog");
    QTest::newRow("installation names both") << "/opt/vesk/rules.ini" << "/var/log/vesk/errors.log"
                                             << "/opt/vesk/rules.ini" << "/var/log/vesk/errors.log";
    QTest::newRow("only the log") << QString() << "/var/log/vesk/errors.log" << QString()
                                  << "/var/log/vesk/errors.log";
    QTest::newRow("nothing named: the program's own") << QString() << QString() << QString()
                                                      << "VeskErr.log";
}

void tst_MainForm::installationNamesErrorFiles()
{
    QFETCH(QString, iniValue);
    QFETCH(QString, logValue);
    QFETCH(QString, expectedIni);
    QFETCH(QString, expectedLog);
    {
        // The values are written, and the registry object is destroyed, before the main window is
        // built: the error handler's files are checked straight after its constructor.
        TRegistry registry;
        QVERIFY(registry.OpenKey(AppSettings::SuiteKey(), true));
        if (!iniValue.isEmpty())
            registry.WriteString(QStringLiteral("IniErrors"), iniValue);
        if (!logValue.isEmpty())
            registry.WriteString(QStringLiteral("LogErrors"), logValue);
    }
    // Tests that build the main window without StartProgram() load the resource library
    // themselves, before the constructor runs.
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    // The folder of the program's own file depends on where the program runs, so only the name at
    // the end is compared.
    if (expectedIni.isEmpty())
        QVERIFY(MainForm->errorHandler()->IniFile().endsWith(QStringLiteral("/VeskErr.ini")));
    else
        QCOMPARE(MainForm->errorHandler()->IniFile(), expectedIni);
    // LogFile() returns the name as it was given, which is the bare VeskErr.log in the last row;
    // ResolvedLogFile() is the one that adds the folder.
    QCOMPARE(MainForm->errorHandler()->LogFile(), expectedLog);
    // A bare name lies in the user's data folder, never beside the program.
    if (!expectedLog.contains(QLatin1Char('/')))
        QCOMPARE(MainForm->errorHandler()->ResolvedLogFile(),
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                + QStringLiteral("/") + expectedLog);
}

void tst_MainForm::menusAndToolButtons()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    // Separators become "-", so that one comparison covers the texts, their order and their
    // grouping. The "&" marks are kept, which makes a changed access key fail as well.
    auto texts = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    QStringList top;
    for (QAction *a : MainForm->menuBar()->actions())
        top << a->text();
    QCOMPARE(top,
        QStringList({ "&База данных", "&Правка", "П&росмотр", "&Окна", "&Настройка", "О&тчеты",
            "&Справка" }));
    QCOMPARE(texts(MainForm->databaseMenu),
        QStringList({ "&Подключить...", "Сервис", "-", "&Свойства...", "-", "&Выход" }));
    QCOMPARE(texts(MainForm->serviceMenu), QStringList({ "Экспорт", "Импорт" }));
    QCOMPARE(texts(MainForm->viewMenu),
        QStringList({ "&Первая", "Послед&няя", "О&бновить", "&Выбрать...", "-", "Н&айти...",
            "На&йти далее", "-", "Напе&чатать...", "На&стройка..." }));
    QCOMPARE(texts(MainForm->setupSubmenu), QStringList({ "&Отчеты", "О&чистка буфера..." }));
    QCOMPARE(texts(MainForm->reportsMenu),
        QStringList({ "&Список", "&Мониторинг сдачи...", "&Динамика показателя...", "Св&одные отчеты...", "&Расшифровки строк...", "За&крытие периодов...", "-",
            "Изменить данн&ые...", "&Просмотреть данные...", "Р&ассчитать данные...", "Про&верить",
            "Со&хранить", "Загрузить из &таблицы...", "Сравн&ение с прошлыми периодами", "-", "&Напечатать..." }));
    // The reporting menu is enabled only while a database is connected.
    QVERIFY(!MainForm->reportsMenu->menuAction()->isEnabled());

    // The buttons have no text to compare, so they are identified by the object names of the
    // widgets the tool bar holds for its actions.
    QStringList special;
    for (QAction *a : MainForm->ToolBarSpecial->actions())
        special << (a->isSeparator() ? QStringLiteral("-")
                                     : MainForm->ToolBarSpecial->widgetForAction(a)->objectName());
    QCOMPARE(special,
        QStringList({ "SBDict", "SBRep", "-", "SBRepData", "SBEditData", "SBViewData", "SBCalc",
            "SBCheck", "SBSaveData" }));
    QStringList print;
    for (QAction *a : MainForm->ToolBarPrint->actions())
        print << MainForm->ToolBarPrint->widgetForAction(a)->objectName();
    QCOMPARE(print, QStringList({ "SBPrintGrid", "SBPrint" }));

    // Glyphs: the print image for APrintRep, then the strip RTB_REP in order.
    QCOMPARE(TMainFormMDI::ActionImageIndex(MainForm->APrintRep), MainForm->FirstPrintImage());
    // The seven actions must take consecutive images from here on: ASetupRep has base + 0,
    // AEditRep base + 2 and ASaveRep base + 6. Adding or moving a command in the list means the
    // same change in the image strip.
    const int base = MainForm->NextImageIndex();
    int i = 0;
    for (QAction *a : std::initializer_list<QAction *> { MainForm->ASetupRep, MainForm->AListRep,
             MainForm->AEditRep, MainForm->AViewRep, MainForm->ACalcRep, MainForm->ACheckRep,
             MainForm->ASaveRep })
        QCOMPARE(TMainFormMDI::ActionImageIndex(a), base + i++);
    QCOMPARE(MainForm->GridImages().Size(), QSize(12, 12));
    QVERIFY(MainForm->GridImages().Count() > 0);
    QCOMPARE(MainForm->AExport->toolTip(), QStringLiteral("Экспорт"));
    QCOMPARE(MainForm->ACalcRep->text(), QStringLiteral("Р&ассчитать данные..."));
}

void tst_MainForm::commandsWaitForTheirWindows()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    // The commands' states are worked out in UpdateActions(), so the test calls it after each
    // change and before it looks at them.
    MainForm->UpdateActions();
    QVERIFY(!MainForm->ASetupRep->isEnabled());
    // While no window is registered for the command, its hint goes on with a remark in brackets;
    // once the window is registered the plain hint is expected.
    QVERIFY(MainForm->ASetupRep->toolTip().startsWith(QStringLiteral("Настройка отчетов (")));
    QVERIFY(!MainForm->summaryAction->isEnabled());
    // Export and import are enabled without any registration, unlike the commands around them.
    QVERIFY(MainForm->AExport->isEnabled());
    QVERIFY(MainForm->AImport->isEnabled());
    QVERIFY(!MainForm->ASaveRep->isEnabled());

    TChildWindows::RegisterWindow(
        QStringLiteral("FormRep"), [](TMainFormMDI *) { return new QWidget; });
    MainForm->UpdateActions();
    QVERIFY(MainForm->ASetupRep->isEnabled());
    QCOMPARE(MainForm->ASetupRep->toolTip(), QStringLiteral("Настройка отчетов"));

    // Saving needs an open data window whose figures changed.
    bool modified = false;
    // The last argument answers whether the command is available. It reads the local flag by
    // reference, so changing the flag changes the answer at the next UpdateActions().
    TChildWindows::RegisterCommand(
        QStringLiteral("SaveRep"), [](TMainFormMDI *) {}, [&](TMainFormMDI *) { return modified; });
    // This window is added directly and not through the registry, so the test gives it the object
    // name by which the main window knows a data window.
    auto *data = new QWidget;
    data->setObjectName(QStringLiteral("FormRepData"));
    MainForm->AddChild(data);
    MainForm->UpdateActions();
    // An open data window alone is not enough: the command's own condition still says no.
    QVERIFY(!MainForm->ASaveRep->isEnabled());
    modified = true;
    MainForm->UpdateActions();
    QVERIFY(MainForm->ASaveRep->isEnabled());
}

namespace {
// A child window that may refuse to close (as one with unsaved work does when the user cancels).
class TChildThatMayStay : public QWidget
{
public:
    // Read at each attempt to close, so a test can change it while the window is open.
    bool Refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // An ignored close event keeps the window open and makes close() return false.
        if (Refuse)
            event->ignore();
        else
            event->accept();
    }
};
} // namespace

void tst_MainForm::reconnectingClosesTheOldDatabasesWindows_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::newRow("windows close, then the login") << false;
    QTest::newRow("a window that stays stops the re-connect") << true;
}

void tst_MainForm::reconnectingClosesTheOldDatabasesWindows()
{
    QFETCH(bool, refuse);
    const QString alias = PrepareDatabase({});
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    AnswerLogin(alias);
    // The pointer turns null by itself when the main window deletes the child, so the test holds
    // no address of a window that is gone.
    QPointer<TChildThatMayStay> child;
    TChildWindows::RegisterWindow(QStringLiteral("FormRep"), [&](TMainFormMDI *) {
        child = new TChildThatMayStay;
        child->setWindowTitle(QStringLiteral("Настройка отчетов"));
        return child.data();
    });
    QCOMPARE(StartProgram(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc")), -1);
    // The login of the start-up; a re-connect that gets as far as the login makes it 2.
    QCOMPARE(m_logins, 1);
    MainForm->UpdateActions();
    MainForm->ASetupRep->trigger();
    QVERIFY(MainForm->FindChildByName(QStringLiteral("FormRep")));
    // Set only now, after the window has opened, so that it affects nothing but the close
    // attempted by the re-connect.
    child->Refuse = refuse;

    MainForm->openAction->trigger();
    QApplication::processEvents();
    if (refuse) {
        // Nothing happens: no login, the window and the database stay.
        QCOMPARE(m_logins, 1);
        QVERIFY(MainForm->FindChildByName(QStringLiteral("FormRep")));
        // The window must agree to close again, or it would still refuse when cleanup() ends the
        // program.
        child->Refuse = false;
    } else {
        // What the old database's windows showed is gone before the new one opens.
        QCOMPARE(m_logins, 2);
        // The check is repeated while events are processed, so a window whose deletion is put off
        // to the event loop still counts as gone; a plain check would demand it at once.
        QTRY_VERIFY(!MainForm->FindChildByName(QStringLiteral("FormRep")));
    }
    // Holds in both rows: either the old connection was kept or the second login opened the same
    // alias again, so the title is the same too.
    QVERIFY(DM1->Connected());
    QCOMPARE(MainForm->windowTitle(), QStringLiteral("Отчетность - Test"));
    QVERIFY(m_errors.isEmpty());
}

void tst_MainForm::registeredWindowOpensOnce()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    MainForm->show();
    int created = 0;
    TChildWindows::RegisterWindow(QStringLiteral("FormRep"), [&](TMainFormMDI *) {
        ++created;
        return new QWidget;
    });
    // The command is disabled until its window is registered and the actions are updated, and a
    // disabled action ignores trigger().
    MainForm->UpdateActions();
    MainForm->ASetupRep->trigger();
    QWidget *window = MainForm->ChildByName(QStringLiteral("FormRep"));
    QVERIFY(window);
    QVERIFY(!window->windowIcon().isNull());
    // The parent is the frame the window has inside the main window, and that is what gets
    // minimized. Triggering the command again must bring this window back instead of creating a
    // second one.
    window->parentWidget()->showMinimized();
    MainForm->ASetupRep->trigger();
    QCOMPARE(created, 1);
    QVERIFY(!window->parentWidget()->isMinimized());
}

void tst_MainForm::closeQueryWithDataWindow_data()
{
    QTest::addColumn<bool>("agrees");
    QTest::newRow("the data window rule agrees: the program closes") << true;
    QTest::newRow("the data window rule refuses: the program stays") << false;
}

void tst_MainForm::closeQueryWithDataWindow()
{
    // Whether a data window lets the program go is decided by the data window's own rule (it
    // closes a window whose figures are saved, refuses while some are not); the main window
    // only asks it.
    QFETCH(bool, agrees);

    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    MainForm->show();
    // Two counters, because closing the program and opening data are separate rules: close() has
    // to ask the first exactly once and the second not at all.
    int asked = 0, askedToOpen = 0;
    TChildWindows::RegisterRule(QStringLiteral("CanCloseRepData"), [&](TMainFormMDI *) {
        ++asked;
        return agrees;
    });
    TChildWindows::RegisterRule(QStringLiteral("CanOpenRepData"), [&](TMainFormMDI *) {
        ++askedToOpen;
        return agrees;
    });

    // close() returns whether the window accepted, so its result must equal the rule's answer.
    QCOMPARE(MainForm->close(), agrees);
    QCOMPARE(asked, 1);
    QCOMPARE(askedToOpen, 0);
    QCOMPARE(MainForm->isVisible(), !agrees);
    // Import asks the opening rule before the plug-in may write figures.
    if (!agrees) {
        MainForm->AImport->trigger();
        // The refused rule stops the import before the plug-in is loaded, which the inactive
        // loader shows. Only this row can try it, as in the other one the main window has already
        // closed.
        QCOMPARE(askedToOpen, 1);
        QVERIFY(!MainForm->rDLLloader1()->Active());
    }
}

void tst_MainForm::reconnectAsksTheDataWindowRule_data()
{
    QTest::addColumn<bool>("agrees");
    QTest::newRow("rule agrees: the login is shown") << true;
    QTest::newRow("rule refuses: the connection stays, no login") << false;
}

void tst_MainForm::reconnectAsksTheDataWindowRule()
{
    // Opening a database from the menu closes the current one, and with it the work table of
    // an open data window: the data window's rule is asked before the login.
    QFETCH(bool, agrees);
    const QString alias = PrepareDatabase({});
    QVERIFY2(!alias.isEmpty(), qPrintable(m_db->ErrorText()));
    // The login is cancelled in both rows, so the count alone tells whether the rule let the
    // command get that far, and the connection can be expected to survive either way.
    AnswerLogin(alias, true);
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    // The data module is a local object here, opened by hand and without StartProgram(), so the
    // only login that can be counted is the one of the menu command.
    TDM1 dm;
    DM1 = &dm;
    dm.Vesk->SetAliasName(alias);
    dm.Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(dm.Vesk->Open());
    KV_DB(dm.OpenTables());
    int asked = 0;
    TChildWindows::RegisterRule(QStringLiteral("CanOpenRepData"), [&](TMainFormMDI *) {
        ++asked;
        return agrees;
    });
    MainForm->openAction->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(m_logins, agrees ? 1 : 0);
    QVERIFY(dm.Connected()); // a cancelled login keeps the connection too
    QVERIFY(dm.ReportList->Active());
    // The main window goes first, while the data module still exists. DM1 is cleared because dm is
    // destroyed on return and cleanup() would otherwise run with a pointer to it.
    delete MainForm;
    DM1 = nullptr;
}

void tst_MainForm::exportWithoutPluginReportsLoaderError()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    MainForm = new TMainForm;
    // No login is expected; the answerer is installed for its other half, which records the error
    // windows.
    AnswerLogin(QString());
    // With a plug-in present the load would succeed and there would be no error to check, so the
    // test is skipped and not failed.
    if (!MainForm->rDLLloader1()->LibraryFile().isEmpty())
        QSKIP("an import/export plug-in is installed beside the program");
    MainForm->AExport->trigger();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().startsWith(QStringLiteral("Ошибка загрузки библиотеки.")),
        qPrintable(m_errors.first()));
    // The message names the file this platform looks for, not the Windows name.
    QVERIFY2(
        m_errors.first().contains(QStringLiteral("libeximp.so")), qPrintable(m_errors.first()));
    QVERIFY2(!m_errors.first().contains(QStringLiteral("eximp.dll"), Qt::CaseInsensitive),
        qPrintable(m_errors.first()));
    QVERIFY(!MainForm->rDLLloader1()->Active());
    // Import fails in the same way and adds a second error window, so the first failure does not
    // keep the loader from trying again.
    MainForm->AImport->trigger();
    QCOMPARE(m_errors.size(), 2);
}

void tst_MainForm::splashWindow()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    // The picture is chosen by colour depth: 24 bits take the full picture, 8 bits the one for 256
    // colours.
    QCOMPARE(TLogo::LogoPictureName(24), QStringLiteral("MAINLOGO"));
    QCOMPARE(TLogo::LogoPictureName(8), QStringLiteral("MAINLOGO256"));
    ShowLogo(true);
    QVERIFY(Logo());
    QCOMPARE(Logo()->size(), QSize(400, 255));
    QVERIFY(Logo()->GetShowPicture());
    QVERIFY(!Logo()->backgroundImage()->pixmap().isNull());
    QVERIFY(!Logo()->logoImage()->pixmap().isNull());
    QCOMPARE(Logo()->versionLabel()->Caption(), QStringLiteral("Версия 1.1"));
    // Showing the splash window again must keep the existing one, so the address is compared.
    TLogo *first = Logo();
    ShowLogo(true);
    QCOMPARE(Logo(), first);
    // The picture is saved only when a folder is named in the environment; an ordinary run writes
    // nothing.
    const QString shot = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!shot.isEmpty())
        Logo()->grab().save(shot + QStringLiteral("/logo.png"));
    HideLogo();
    QVERIFY(!Logo());
}

void tst_MainForm::shortVersion_data()
{
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<QString>("shown");

    QTest::newRow("cut before the second dot") << "3.2.0.5"
                                               << "3.2";
    QTest::newRow("no second dot keeps all") << "3.2"
                                             << "3.2";
    QTest::newRow("no dot at all") << "7"
                                   << "7";
    // This row reads the program's real version. Its expected 1.1 and the caption checked in
    // splashWindow() have to be changed together when the first two parts of the version change.
    QTest::newRow("the program's own") << VersionInfoValue(QStringLiteral("FileVersion")) << "1.1";
}

void tst_MainForm::shortVersion()
{
    QFETCH(QString, fileVersion);
    QFETCH(QString, shown);
    QCOMPARE(ShortVersion(fileVersion), shown);
}

// Creates the QApplication that the windows need; a main function without a GUI would not do here.
QTEST_MAIN(tst_MainForm)
#include "tst_mainform.moc"
