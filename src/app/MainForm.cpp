/*
 * Builds the main window's reporting commands, with their menus and tool buttons, and runs the
 * database connection behind them. Windows and dialogs are reached by name through TChildWindows
 * and TDialogOpeners, so a command works only while something is registered under its name.
 * Enabled states come from two places: UpdateActions recomputes plain actions from the current
 * state, while the record commands decide in chained ActiveChanged handlers that also check the
 * user's rights. Opening a database, handing it over to the dictionaries program and taking it
 * back share the login kept in m_connect and the flags m_dictRunning and m_dictHoldsDatabase. The
 * export and import plug-in is loaded for one operation and released after it.
 */
#include "app/MainForm.h"

#include "app/Logo.h"
#include "components/ErrorHandler.h"
#include "components/Guard.h"
#include "components/Launcher.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/Resources.h"
#include "components/db/DataSource.h"
#include "components/rDBActions.h"
#include "components/rDLLloader.h"
#include "frame/AppSettings.h"
#include "frame/ChildWindows.h"
#include "frame/DBVersion.h"
#include "frame/SystemUser.h"
#include "frame/rDBConnect.h"
#include "model/DM1.h"
#include "model/DialogOpeners.h"

#include <QAction>
#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

TMainForm *MainForm = nullptr;

namespace {

// Dynamic property that keeps an action's plain hint. EnableWhenRegistered rewrites the tool tip,
// so the original text needs a place of its own; otherwise the explanation would be appended again
// at each update.
const char *const kHintProperty = "kvHint";

// The plug-in's entry points; the library exports them as plain C functions.
using TPiInit = void (*)(void *applicationWindow, void *databaseHandle);
using TPiCall = void (*)();

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : TMainFormMDI(parent)
    , m_connect(std::make_unique<TrDBConnect>())
    , m_launcher(std::make_unique<TLauncher>())
    , m_loader(std::make_unique<TrDLLloader>())
{
    setObjectName(QStringLiteral("MainForm"));
    m_connect->setObjectName(QStringLiteral("VeskConnect"));
    m_launcher->setObjectName(QStringLiteral("launcher"));
    m_launcher->OnFinished
        = [this](TLauncher *) { Guarded([this] { onLauncherFinished(); }, this); };
    m_loader->setObjectName(QStringLiteral("rDLLloader1"));
    m_loader->SetLibraryName(QStringLiteral("eximp.dll"));
    m_loader->SetRequiredProcs({ QStringLiteral("piInit"), QStringLiteral("piExport"),
        QStringLiteral("piImport"), QStringLiteral("piDone") });
    // The two hooks tie piInit and piDone to the library's lifetime: piInit runs once the library
    // is loaded, piDone while its code is still in memory.
    m_loader->AfterLoadLibrary = [this](TrDLLloader *) { rDLLloader1AfterLoadLibrary(); };
    m_loader->BeforeFreeLibrary = [this](TrDLLloader *) { rDLLloader1BeforeFreeLibrary(); };

    // The program's own files, unless the installation names others.
    errorHandler()->SetIniFile(QStringLiteral("VeskErr.ini"));
    errorHandler()->SetLogFile(QStringLiteral("VeskErr.log"));
    ReadInstallationErrorFiles();

    // The order matters: menus and tool bars take the action pointers made first, FormCreate gives
    // those actions their images, and UpdateActions comes last because it reads both the actions
    // and reportsMenu.
    CreateReportActions();
    CreateReportMenus();
    CreateReportToolBars();
    FormCreate();
    UpdateActions();
}

TMainForm::~TMainForm()
{
    // The global is cleared only when it points at this form, so destroying another instance
    // leaves it intact.
    if (MainForm == this)
        MainForm = nullptr;
}

// --- creation ------------------------------------------------------------------------------

void TMainForm::CreateReportActions()
{
    // Creates a plain action whose state UpdateActions or its own command code controls. The hint
    // is stored three times: tool tip and status tip may be rewritten later, the property stays as
    // given here.
    auto make = [this](const QString &name, const QString &caption, const QString &hint) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        action->setProperty(kHintProperty, hint);
        addAction(action);
        return action;
    };
    // The figures commands act on the current register entry: enabled while the register window
    // has bound them to its open, non-empty register and the command's window exists.
    auto makeDB = [this](const QString &name, const QString &caption, const QString &hint,
                      const QString &window) {
        auto *action = new TrDBActions(tbaCustom, this);
        action->setObjectName(name);
        action->setText(caption);
        action->SetHint(hint);
        action->SetNegative(DBOptions({ tboEmpty }));
        // The handler can only narrow the state it receives: a command that arrives disabled stays
        // disabled. Both registries are asked because edit and view go through TDialogOpeners,
        // while calculate and check go through TChildWindows. The name is captured by value, since
        // the handler outlives this function's parameters.
        action->ActiveChanged = [window](TrCustomDBActions *, TDataLink *, bool &enabled) {
            enabled = enabled
                && (TChildWindows::IsRegistered(window) || TDialogOpeners::IsRegistered(window));
        };
        addAction(action);
        return action;
    };
    ASetupRep = make(QStringLiteral("ASetupRep"), QStringLiteral("&Отчеты"),
        QStringLiteral("Настройка отчетов"));
    AListRep = make(
        QStringLiteral("AListRep"), QStringLiteral("&Список"), QStringLiteral("Список отчетов"));
    AEditRep = makeDB(QStringLiteral("AEditRep"), QStringLiteral("Изменить данн&ые..."),
        QStringLiteral("Изменить данные"), QStringLiteral("OpenFromRegister"));
    AViewRep = makeDB(QStringLiteral("AViewRep"), QStringLiteral("&Просмотреть данные..."),
        QStringLiteral("Просмотреть данные"), QStringLiteral("OpenFromRegister"));
    ACalcRep = makeDB(QStringLiteral("ACalcRep"), QStringLiteral("Р&ассчитать данные..."),
        QStringLiteral("Рассчитать данные"), QStringLiteral("CalcRep"));
    ACheckRep = makeDB(QStringLiteral("ACheckRep"), QStringLiteral("Про&верить"),
        QStringLiteral("Проверить данные"), QStringLiteral("CheckRep"));
    // The user's rights on the current entry's organisation: a command they do not allow is
    // disabled and its tool tip says why (the server refuses it anyway).
    enum TNeed { NeedRead, NeedEnter, NeedChange };
    const auto guardByRights = [](TrDBActions *action, TNeed need) {
        // The handler already installed is copied before it is replaced and is called first in the
        // new one. Without this chaining the test for a registered window made in makeDB would be
        // lost.
        auto previous = action->ActiveChanged;
        action->ActiveChanged = [previous, need](TrCustomDBActions *a, TDataLink *link, bool &enabled) {
            if (previous)
                previous(a, link, enabled);
            QString why;
            // Without a data source, a data set or a BRANCH field there is nothing to ask the
            // rights about: the reason stays empty and the state found by the previous handler
            // stands.
            TDataSet *entry = a->DataSource() ? a->DataSource()->DataSet() : nullptr;
            TField *branch = entry ? entry->FindField(QStringLiteral("BRANCH")) : nullptr;
            if (enabled && DM1 && branch) {
                const TUserRights &rights = DM1->Rights;
                TField *status = entry->FindField(QStringLiteral("STATUS"));
                // An empty answer means the command is allowed; other text is the reason shown to
                // the user. Only the change right also depends on the entry's STATUS, which is
                // passed as an empty string when the data set has no such field.
                why = need == NeedRead    ? rights.WhyNotRead(branch->Value())
                    : need == NeedEnter ? rights.WhyNotEnter(branch->Value())
                                        : rights.WhyNotChange(branch->Value(), status ? status->AsString() : QString());
            }
            enabled = enabled && why.isEmpty();
            // Rebuilt from Hint() each time, so a reason vanishes once it no longer applies. With
            // the hint "Рассчитать данные" and a reason X the tip reads "Рассчитать данные: X".
            const QString tip = why.isEmpty() ? a->Hint() : a->Hint() + QStringLiteral(": ") + why;
            if (a->toolTip() != tip) {
                a->setToolTip(tip);
                a->setStatusTip(tip);
            }
        };
    };
    // The frame's record commands on the register and on templates and conditions.
    const auto guardRecordsByRights = [](TrDBActions *action, bool inserting) {
        // The same chaining as in guardByRights, but here the data set the action is bound to
        // selects the right to check. One action therefore follows different rules as it moves
        // from one grid to another.
        auto previous = action->ActiveChanged;
        action->ActiveChanged = [previous, inserting](TrCustomDBActions *a, TDataLink *link, bool &enabled) {
            if (previous)
                previous(a, link, enabled);
            QString why;
            TDataSet *dataSet = a->DataSource() ? a->DataSource()->DataSet() : nullptr;
            if (enabled && DM1 && dataSet) {
                const TUserRights &rights = DM1->Rights;
                // On the register, inserting asks for the right to create and does not look at the
                // current entry, while editing and deleting ask for the right to change that
                // entry's branch and status. The template and condition data sets need the setup
                // right. For other data sets the reason stays empty, so this handler adds no
                // restriction.
                if (dataSet == DM1->ReportList) {
                    TField *branch = dataSet->FindField(QStringLiteral("BRANCH"));
                    TField *status = dataSet->FindField(QStringLiteral("STATUS"));
                    why = inserting ? rights.WhyNotCreate()
                        : branch    ? rights.WhyNotChange(branch->Value(), status ? status->AsString() : QString())
                                    : QString();
                } else if (dataSet == DM1->Report || dataSet == DM1->Row || dataSet == DM1->Column || dataSet == DM1->Chapter
                           || dataSet == DM1->RepCond || dataSet == DM1->CondRep) {
                    why = rights.WhyNotSetup();
                }
            }
            enabled = enabled && why.isEmpty();
            const QString tip = why.isEmpty() ? a->Hint() : a->Hint() + QStringLiteral(": ") + why;
            if (a->toolTip() != tip) {
                a->setToolTip(tip);
                a->setStatusTip(tip);
            }
        };
    };
    guardRecordsByRights(AInsert, true);
    guardRecordsByRights(AEdit, false);
    guardRecordsByRights(ADelete, false);
    guardByRights(AEditRep, NeedChange);
    guardByRights(AViewRep, NeedRead);
    guardByRights(ACalcRep, NeedChange);
    guardByRights(ACheckRep, NeedEnter);
    ASaveRep = make(QStringLiteral("ASaveRep"), QStringLiteral("Со&хранить"),
        QStringLiteral("Сохранить данные"));
    ASaveRep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    APrintRep = make(QStringLiteral("APrintRep"), QStringLiteral("&Напечатать..."),
        QStringLiteral("Напечатать отчет"));
    ASheetImport = make(QStringLiteral("ASheetImport"), QStringLiteral("Загрузить из &таблицы..."),
        QStringLiteral("Загрузить данные отчета из книги Excel или файла CSV"));
    ASheetImport->setProperty("kvCategory", QStringLiteral("Report"));
    ASheetImport->setEnabled(false);
    ConnectGuarded(ASheetImport, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("SheetImport"), this); });
    AExport = make(QStringLiteral("AExport"), QStringLiteral("Экспорт"), QStringLiteral("Экспорт"));
    AImport = make(QStringLiteral("AImport"), QStringLiteral("Импорт"), QStringLiteral("Импорт"));
    summaryAction = make(QStringLiteral("summaryAction"), QStringLiteral("Св&одные отчеты..."), QString());
    AFilingMonitor = make(QStringLiteral("AFilingMonitor"), QStringLiteral("&Мониторинг сдачи..."),
        QStringLiteral("Кто из организаций сдал какие отчеты за период"));
    ConnectGuarded(AFilingMonitor, &QAction::triggered, this,
        [this] { OpenChildOnce(QStringLiteral("FormFilingMonitor"), QStringLiteral("REPORTS")); });
    AClosedPeriods = make(QStringLiteral("AClosedPeriods"), QStringLiteral("За&крытие периодов..."),
        QStringLiteral("Закрыть период, отчеты которого сданы, или открыть его снова"));
    // Unlike OpenChildOnce, this neither looks for an existing window nor passes the new one to
    // AddChild; each trigger calls Create again. The summary and row detail commands work the same
    // way.
    ConnectGuarded(AClosedPeriods, &QAction::triggered, this,
        [this] { TChildWindows::Create(QStringLiteral("FormClosedPeriods"), this); });
    AFigureDynamics = make(QStringLiteral("AFigureDynamics"), QStringLiteral("&Динамика показателя..."),
        QStringLiteral("Показатель текущей ячейки или отчета по периодам и по филиалам, с диаграммой"));
    ConnectGuarded(AFigureDynamics, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("FigureDynamics"), this); });
    ARepDataComparison = make(QStringLiteral("ARepDataComparison"), QStringLiteral("Сравн&ение с прошлыми периодами"),
        QStringLiteral("Показать рядом с данными отчета предыдущий период и тот же период прошлого года"));
    ARepDataComparison->setEnabled(false);
    ConnectGuarded(ARepDataComparison, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("RepDataComparison"), this); });
    rowDetailAction
        = make(QStringLiteral("rowDetailAction"), QStringLiteral("&Расшифровки строк..."), QString());
    clearWorkTableAction = make(QStringLiteral("clearWorkTableAction"), QStringLiteral("О&чистка буфера..."), QString());
    for (QAction *a : std::initializer_list<QAction *> {
             ASetupRep, AListRep, AEditRep, AViewRep, ACalcRep, ACheckRep, ASaveRep, APrintRep })
        a->setProperty("kvCategory", QStringLiteral("Report"));
    for (QAction *a : { AExport, AImport })
        a->setProperty("kvCategory", QStringLiteral("ExportImport"));
    // Only the starting state: UpdateActions sets these four again at the end of the constructor
    // and whenever it runs later.
    for (QAction *a : { AListRep, ASaveRep, APrintRep, clearWorkTableAction })
        a->setEnabled(false);

    ConnectGuarded(ASetupRep, &QAction::triggered, this, &TMainForm::ASetupRepExecute);
    ConnectGuarded(AListRep, &QAction::triggered, this, &TMainForm::AListRepExecute);
    // Opens the current register entry with mode 1 for editing or 2 for viewing. The data set is
    // read when the command is triggered, not when it is connected. It comes from AEditRep for
    // both modes, which works because BindReportActions gives the edit and view actions the same
    // source.
    auto openFromRegister = [this](int mode) {
        TDialogRequest request;
        request.DataSet = AEditRep->DataSource() ? AEditRep->DataSource()->DataSet() : nullptr;
        request.Mode = mode;
        TDialogOpeners::Open(QStringLiteral("OpenFromRegister"), request);
    };
    ConnectGuarded(
        AEditRep, &QAction::triggered, this, [openFromRegister] { openFromRegister(1); });
    ConnectGuarded(
        AViewRep, &QAction::triggered, this, [openFromRegister] { openFromRegister(2); });
    ConnectGuarded(ACalcRep, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("CalcRep"), this); });
    ConnectGuarded(ACheckRep, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("CheckRep"), this); });
    ConnectGuarded(ASaveRep, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("SaveRep"), this); });
    ConnectGuarded(APrintRep, &QAction::triggered, this,
        [this] { TChildWindows::Run(QStringLiteral("PrintRep"), this); });
    ConnectGuarded(AExport, &QAction::triggered, this, &TMainForm::AExportExecute);
    ConnectGuarded(AImport, &QAction::triggered, this, &TMainForm::AImportExecute);
    ConnectGuarded(summaryAction, &QAction::triggered, this, &TMainForm::onSummary);
    ConnectGuarded(rowDetailAction, &QAction::triggered, this, &TMainForm::onRowDetail);
    ConnectGuarded(clearWorkTableAction, &QAction::triggered, this, &TMainForm::onClearWorkTable);
}

void TMainForm::CreateReportMenus()
{
    // "Сервис" directly after "&Подключить...".
    serviceMenu = new QMenu(QStringLiteral("Сервис"), this);
    serviceMenu->setObjectName(QStringLiteral("serviceMenu"));
    serviceMenu->addActions({ AExport, AImport });
    // The submenu goes before the item that follows openAction. With openAction at index 1 of 5
    // items it is inserted before item 2; with openAction last the position is null, and Qt then
    // appends. Were openAction not in the menu, indexOf would give -1 and the submenu would come
    // first.
    const QList<QAction *> dbItems = databaseMenu->actions();
    const qsizetype openAt = dbItems.indexOf(openAction);
    databaseMenu->insertMenu(openAt + 1 < dbItems.size() ? dbItems.at(openAt + 1) : nullptr, serviceMenu);

    // The frame's "На&стройка..." under "П&росмотр" becomes a submenu.
    setupSubmenu = new QMenu(QStringLiteral("На&стройка..."), this);
    setupSubmenu->setObjectName(QStringLiteral("setupSubmenu"));
    setupSubmenu->addActions({ ASetupRep, clearWorkTableAction });
    // SetupGridItem marks the place for the submenu, so the insertion must precede the removal;
    // with the item gone first, Qt would append the submenu at the end of the menu.
    viewMenu->insertMenu(SetupGridItem, setupSubmenu);
    viewMenu->removeAction(SetupGridItem);

    // "О&тчеты" between "&Настройка" and "&Справка".
    reportsMenu = new QMenu(QStringLiteral("О&тчеты"), this);
    reportsMenu->setObjectName(QStringLiteral("reportsMenu"));
    reportsMenu->addActions({ AListRep, AFilingMonitor, AFigureDynamics, summaryAction, rowDetailAction, AClosedPeriods });
    reportsMenu->addSeparator();
    reportsMenu->addActions({ AEditRep, AViewRep, ACalcRep, ACheckRep, ASaveRep, ASheetImport, ARepDataComparison });
    reportsMenu->addSeparator();
    reportsMenu->addAction(APrintRep);
    menuBar()->insertMenu(helpMenu->menuAction(), reportsMenu);
    // Stays disabled as a whole until there is a connection; UpdateActions and the end of
    // onOpenDatabase switch it.
    reportsMenu->menuAction()->setEnabled(false);
}

void TMainForm::CreateReportToolBars()
{
    AddToolButton(ToolBarSpecial, ASetupRep, QStringLiteral("SBRep"));
    ToolBarSpecial->addSeparator();
    AddToolButton(ToolBarSpecial, AListRep, QStringLiteral("SBRepData"));
    AddToolButton(ToolBarSpecial, AEditRep, QStringLiteral("SBEditData"));
    AddToolButton(ToolBarSpecial, AViewRep, QStringLiteral("SBViewData"));
    AddToolButton(ToolBarSpecial, ACalcRep, QStringLiteral("SBCalc"));
    AddToolButton(ToolBarSpecial, ACheckRep, QStringLiteral("SBCheck"));
    AddToolButton(ToolBarSpecial, ASaveRep, QStringLiteral("SBSaveData"));
    AddToolButton(ToolBarPrint, APrintRep, QStringLiteral("SBPrint"));
}

void TMainForm::FormCreate()
{
    for (const QPixmap &sign :
        TResources::LoadGlyphStrip(QStringLiteral("GRID_SIGNAL"), m_gridImages.Size()))
        m_gridImages.Add(sign);

    // The main window's dictionaries glyph follows the frame's in the same strip, when the
    // strip has one.
    if (ActionImageIndex(ADict) + 1 < DictStripEnd())
        SetActionImage(ADict, ActionImageIndex(ADict) + 1);

    // An empty m_dictionarySetting has a meaning of its own: ADictExecute then starts the program
    // named by DictProgram() and gives it the login.
    TRegistry registry;
    if (registry.OpenKey(AppSettings::SuiteKey(), false)) {
        m_dictionarySetting = registry.ReadString(QStringLiteral("Dictionary"));
        m_launcher->ProgramName = m_dictionarySetting;
        registry.CloseKey();
    }

    SetActionImage(APrintRep, FirstPrintImage());
    // The order of this list must match the order of the glyphs in the strip. If the strip starts
    // at index 40, ASetupRep gets 40, ACheckRep 45 and ASaveRep 46. APrintRep is left out because
    // its image comes from FirstPrintImage().
    const int base = MainImages().AddStrip(QStringLiteral("RTB_REP"));
    int i = 0;
    for (QAction *a : std::initializer_list<QAction *> {
             ASetupRep, AListRep, AEditRep, AViewRep, ACalcRep, ACheckRep, ASaveRep })
        SetActionImage(a, base + i++);
}

// --- opening a database --------------------------------------------------------------------

void TMainForm::onOpenDatabase(QObject *sender)
{
    TDM1 *dm = m_dm ? m_dm : DM1;
    if (!dm)
        return;
    // Whatever happens below, the title, the user of the error log and the commands follow the
    // state the connection ends up in.
    struct Finally
    {
        // Its destructor runs on each return below and also when an exception leaves the method.
        // It is declared after the null check because it uses dm. The work goes through Guarded,
        // since an exception escaping from a destructor would end the program.
        TMainForm *form;
        TDM1 *dm;
        ~Finally()
        {
            Guarded(
                [this] {
                    form->errorHandler()->SetUserName(form->DBUserName());
                    form->SetTitleText(dm->Vesk->AliasName());
                    const bool connected = dm->Connected();
                    form->reportsMenu->menuAction()->setEnabled(connected);
                    form->ADict->setEnabled(connected && !form->m_dictRunning);
                    form->UpdateActions();
                },
                form);
        }
    } finally { this, dm };

    // Opening a database closes the current one, and with it the work table of an open data
    // window: its figures would be gone while the window stays. After a lost connection they
    // cannot be saved first; the window keeps its unsaved figures over the reconnect instead.
    const bool lost = dm->Vesk->ConnectionLost();
    if (lost)
        TChildWindows::Run(QStringLiteral("KeepRepData"), this);
    else if (!CanOpenRepData())
        return;
    // The windows of the database that is open now would show its captions over emptied
    // grids once another opens: they close first (and may refuse, with work of their own).
    // After a lost connection the windows stay for the same database: the login then offers
    // only the alias that was open, so the kept figures go back where they came from.
    if (sender && dm->Connected() && !lost && !CloseChildren())
        return;
    // Installed only when no handler is set, so that repeated openings leave an existing one in
    // place.
    if (!dm->Vesk->AfterConnect)
        dm->Vesk->AfterConnect = VeskAfterConnect;
    m_connect->SetDatabase(dm->Vesk);
    m_connect->SetRegKey(AppSettings::SettingsKey());
    m_connect->SetDrivers(AppSettings::AllowedDrivers());
    // For a lost connection the alias is fixed to the one that was open. The previous setting is
    // remembered here and put back after Execute, so that a later ordinary login can choose an
    // alias again.
    const bool aliasEnabled = m_connect->AliasEnabled();
    if (lost) {
        m_connect->SetAlias(dm->Vesk->AliasName());
        m_connect->SetAliasEnabled(false);
    }
    const bool connected = m_connect->Execute();
    m_connect->SetAliasEnabled(aliasEnabled);
    if (!connected)
        return;
    if (!sender)
        ShowLogo(true);
    ShowStatus(QStringLiteral("Открытие таблиц ..."));
    // Set before OpenTables so that it is in place while the tables open. repaint() draws the
    // panel at once; a mere update would wait for the event loop, which does not get its turn
    // until this method gives up control.
    dm->OnWorkPeriodLocated = [this](const QString &name) {
        StatusPanel(1)->setText(name);
        StatusPanel(1)->repaint();
    };
    // The tables must be open before RestoreRepData runs, as the kept figures go back into the
    // reopened database. That call is the counterpart of KeepRepData above and takes place only if
    // the login succeeded.
    dm->OpenTables();
    if (lost)
        TChildWindows::Run(QStringLiteral("RestoreRepData"), this);
    ShowStatus(QStringLiteral("Готово"));
}

bool TMainForm::DatabaseConnected() const
{
    // The form's own data module takes precedence over the global one; the other methods here that
    // need a data module mostly choose it the same way. With neither present the answer is simply
    // "not connected".
    const TDM1 *dm = m_dm ? m_dm : DM1;
    return dm && dm->Connected();
}

bool TMainForm::ReportListOpen() const
{
    const TDM1 *dm = m_dm ? m_dm : DM1;
    return dm && dm->ReportList->Active();
}

// Names the user for the error log and marks where the name comes from: a connected SYSDBA gives
// "SYSDBA (БД)", and without a connection the system user's name is followed by "(ОС)".
QString TMainForm::DBUserName() const
{
    const TDM1 *dm = m_dm ? m_dm : DM1;
    if (dm && dm->Connected())
        return dm->Vesk->ParamValue(QStringLiteral("USER NAME")) + QStringLiteral(" (БД)");
    return SystemUserName() + QStringLiteral(" (ОС)");
}

// Returns the database object even while it is closed; null means only that there is no data
// module. Callers that need an open connection must check for it separately.
TDatabase *TMainForm::ConnectedDatabase() const
{
    const TDM1 *dm = m_dm ? m_dm : DM1;
    return dm ? dm->Vesk : nullptr;
}

// The raw handle the plug-in receives in piInit, null without a connection. The pointer conveys no
// ownership and must not be used after the database is closed.
void *TMainForm::DatabaseHandle() const
{
    const TDM1 *dm = m_dm ? m_dm : DM1;
    return dm && dm->Connected() ? dm->Vesk->Attachment().get() : nullptr;
}

// --- state ---------------------------------------------------------------------------------

void TMainForm::BindReportActions(TDataSource *source)
{
    // The four figures commands are bound together because they act on the same entry;
    // openFromRegister relies on this when it takes the data set for viewing from AEditRep.
    // UpdateTarget follows the new source so that the states match it.
    for (TrDBActions *a : { AEditRep, AViewRep, ACalcRep, ACheckRep }) {
        a->SetDataSource(source);
        a->UpdateTarget();
    }
}

bool TMainForm::FilterButtonDown() const
{
    return AFilter->isChecked();
}

// Lets a command be enabled only if its window is registered, and otherwise explains why in the
// tips. The text is built afresh from the stored hint: "Список отчетов" becomes "Список отчетов
// (окно этой команды в программе пока отсутствует)", while an action with an empty hint shows the
// reason alone, with its capital letter.
void TMainForm::EnableWhenRegistered(QAction *action, const QString &name, bool enabled)
{
    const QString hint = action->property(kHintProperty).toString();
    if (!TChildWindows::IsRegistered(name)) {
        action->setEnabled(false);
        const QString reason = QStringLiteral("Окно этой команды в программе пока отсутствует");
        const QString text = hint.isEmpty()
            ? reason
            : hint + QStringLiteral(" (") + reason.toLower() + QLatin1Char(')');
        action->setToolTip(text);
        action->setStatusTip(text);
        return;
    }
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setEnabled(enabled);
}

// Finds an action by its short name, compared with case. Only the five names below are known;
// others, such as "SaveRep", give null although an action for them exists, so the caller must
// check the result.
QAction *TMainForm::ProgramCommand(const QString &name) const
{
    if (name == QLatin1String("EditRep"))
        return AEditRep;
    if (name == QLatin1String("ViewRep"))
        return AViewRep;
    if (name == QLatin1String("CalcRep"))
        return ACalcRep;
    if (name == QLatin1String("CheckRep"))
        return ACheckRep;
    if (name == QLatin1String("FigureDynamics"))
        return AFigureDynamics;
    return nullptr;
}

// Recomputes the states from the connection, the open windows and the registered names, so it can
// be called again after any change. The edit, view, calculate and check commands are absent here
// on purpose of design: their ActiveChanged handlers decide for them.
void TMainForm::UpdateActions()
{
    TMainFormMDI::UpdateActions();
    if (!ASetupRep)
        return; // still being created
    const bool connected = DatabaseConnected();
    reportsMenu->menuAction()->setEnabled(connected);
    // The action itself stays disabled while the dictionaries program runs: its tool button
    // follows the action whenever the action changes.
    ADict->setEnabled(connected && !m_dictRunning);
    EnableWhenRegistered(ASetupRep, QStringLiteral("FormRep"), true);
    EnableWhenRegistered(AListRep, QStringLiteral("FormRepList"), ReportListOpen());
    EnableWhenRegistered(summaryAction, QStringLiteral("FormRepSum"), true);
    EnableWhenRegistered(AFilingMonitor, QStringLiteral("FormFilingMonitor"), true);
    EnableWhenRegistered(AClosedPeriods, QStringLiteral("FormClosedPeriods"), connected);
    EnableWhenRegistered(ARepDataComparison, QStringLiteral("RepDataComparison"),
        TChildWindows::CanRun(QStringLiteral("RepDataComparison"), this));
    EnableWhenRegistered(AFigureDynamics, QStringLiteral("FigureDynamics"),
        TChildWindows::CanRun(QStringLiteral("FigureDynamics"), this));
    EnableWhenRegistered(rowDetailAction, QStringLiteral("FormRowDet"), true);
    EnableWhenRegistered(clearWorkTableAction, QStringLiteral("ClearBuf"), connected);
    // Saving needs the data window to be open, though not in front; printing, below, needs it to
    // be the active child. In both cases CanRun is asked only after the window has been found.
    EnableWhenRegistered(ASaveRep, QStringLiteral("SaveRep"),
        FindChildByName(QStringLiteral("FormRepData"))
            && TChildWindows::CanRun(QStringLiteral("SaveRep"), this));
    EnableWhenRegistered(ASheetImport, QStringLiteral("SheetImport"),
        TChildWindows::CanRun(QStringLiteral("SheetImport"), this));
    QWidget *active = ActiveChild();
    EnableWhenRegistered(APrintRep, QStringLiteral("PrintRep"),
        active
            && active->objectName().compare(QStringLiteral("FormRepData"), Qt::CaseInsensitive) == 0
            && TChildWindows::CanRun(QStringLiteral("PrintRep"), this));
}

// --- commands ------------------------------------------------------------------------------

QWidget *TMainForm::OpenChildOnce(const QString &name, const QString &iconName)
{
    // An open window is brought forward instead of being created a second time. Null is returned
    // only when TChildWindows could not supply a window, so callers may get null.
    if (QWidget *existing = ChildByName(name)) {
        RevealChild(existing);
        return existing;
    }
    QWidget *window = TChildWindows::Create(name, this);
    if (!window)
        return nullptr;
    // A window that has set no object name gets the requested one. Name and icon are both in place
    // before AddChild takes the window in.
    if (window->objectName().isEmpty())
        window->setObjectName(name);
    if (!iconName.isEmpty()) {
        const QIcon icon = TResources::LoadIcon(iconName);
        if (!icon.isNull())
            window->setWindowIcon(icon);
    }
    AddChild(window);
    return window;
}

void TMainForm::ASetupRepExecute()
{
    m_formRep = OpenChildOnce(QStringLiteral("FormRep"), QStringLiteral("REPSETUP"));
}

void TMainForm::AListRepExecute()
{
    m_formRepList = OpenChildOnce(QStringLiteral("FormRepList"), QStringLiteral("REPORTS"));
}

void TMainForm::onSummary()
{
    TChildWindows::Create(QStringLiteral("FormRepSum"), this);
}

void TMainForm::onRowDetail()
{
    TChildWindows::Create(QStringLiteral("FormRowDet"), this);
}

void TMainForm::onClearWorkTable()
{
    TChildWindows::Run(QStringLiteral("ClearBuf"), this);
}

void TMainForm::AFilterExecute()
{
    // The register's search dialog; a failure while showing it is deliberately not reported.
    try {
        TChildWindows::Create(QStringLiteral("FormRepFind"), this);
    } catch (...) { }
}

QString TMainForm::DictProgram()
{
    return AppSettings::ToolsDir() + QStringLiteral("/kvdict");
}

QString TMainForm::DictParameters(const QString &alias, const QString &user)
{
    auto quoted = [](QString text) {
        // A quote inside a value is written as three quotes, the form that Qt's command splitting
        // reads back as one literal quote: a"b becomes "a"""b". The outer quotes keep a value with
        // spaces in one piece.
        text.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    };
    // Both values go into one arg() call, which fills the places in a single pass. With two
    // chained calls, an alias containing "%2" would have the user name put into it.
    return QStringLiteral("-alias %1 -user %2").arg(quoted(alias), quoted(user));
}

bool TMainForm::EmbeddedDatabase(const QString &serverName)
{
    // A server's database is named "host:path" or "host/port:path"; a file path (also one with
    // a drive letter) is opened by the embedded engine.
    const qsizetype colon = serverName.indexOf(QLatin1Char(':'));
    // Examples: "srv:/data/a.fdb" has its colon at 3 and belongs to a server; "C:\a.fdb" has it at
    // 1 and is a file; "a.fdb" has none and is a file; "/data/a:b.fdb" is a file because of its
    // leading slash. An empty name has no colon either and counts as embedded.
    return colon < 0 || colon == 1 || serverName.startsWith(QLatin1Char('/'))
        || serverName.startsWith(QLatin1Char('.'));
}

// Starts the dictionaries program and, for an embedded database, closes the connection first so
// that the program can open the file. The parameters and the alias are collected before the
// closing. The database comes back through onLauncherFinished, or at once if the start fails.
void TMainForm::ADictExecute()
{
    TDM1 *dm = m_dm ? m_dm : DM1;
    const bool connected = dm && dm->Connected();
    // The setting of the suite names the dictionaries program when it is set; otherwise it is
    // this suite's own, which is given the login (the password only in its environment) so it
    // opens the same database without asking again.
    const bool own = m_dictionarySetting.isEmpty();
    m_launcher->ProgramName = own ? DictProgram() : m_dictionarySetting;
    // What an earlier run left is removed first, since the launcher object is reused. A program
    // named by the suite's setting is therefore started without parameters and without the
    // password.
    m_launcher->Parameters.clear();
    m_launcher->Environment.clear();
    if (own && connected) {
        m_launcher->Parameters = DictParameters(dm->Vesk->AliasName(), m_connect->User());
        QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
        // Inherited ISC_PASSWORD lines are taken out before the new one is appended, so that the
        // started program finds a single value, the one of the current login.
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                              [](const QString &line) { return line.startsWith(QLatin1String("ISC_PASSWORD=")); }),
            environment.end());
        environment.append(QStringLiteral("ISC_PASSWORD=") + m_connect->Password());
        m_launcher->Environment = environment;
    }
    // The embedded engine opens a database file for one program at a time: the connection is
    // handed over while the dictionaries program runs, as when another database is opened.
    const bool handOver = connected && EmbeddedDatabase(dm->Vesk->ServerName());
    if (handOver) {
        // The data window may refuse, and then nothing has been closed or started yet. Otherwise
        // the alias is noted before CloseDatabase, because ReconnectAfterDictionaries needs it to
        // open the same database.
        if (!CanOpenRepData())
            return;
        m_dictAlias = dm->Vesk->AliasName();
        dm->CloseDatabase();
        m_dictHoldsDatabase = true;
        UpdateActions();
    }
    try {
        m_launcher->Execute();
    } catch (...) {
        // A failed start must undo the handover here. The flag is reset before reconnecting so
        // that the database is not taken back a second time, and the reconnect runs in Guarded so
        // that the launch error is the one passed on by the rethrow.
        m_launcher->Environment.clear();
        if (m_dictHoldsDatabase) {
            m_dictHoldsDatabase = false;
            Guarded([this] { ReconnectAfterDictionaries(); }, this);
        }
        throw;
    }
    m_launcher->Environment.clear();
    if (m_dictHoldsDatabase)
        ShowStatus(QStringLiteral("Открыты справочники: база данных вернется после их закрытия"));
    // The action itself stays disabled while the dictionaries program runs: its tool button
    // follows the action whenever the action changes.
    m_dictRunning = true;
    ADict->setEnabled(false);
}

void TMainForm::onLauncherFinished()
{
    // Not under an open dialog (a login, a record being entered): its data sets would change
    // beneath it. The work waits until the dialog is closed.
    if (QApplication::activeModalWidget()) {
        // Tries again every half second until no modal dialog is open. The flags are untouched
        // meanwhile, so the dictionaries command stays disabled. With the form as the timer's
        // context, Qt drops the pending call if the form is destroyed.
        QTimer::singleShot(500, this, [this] { Guarded([this] { onLauncherFinished(); }, this); });
        return;
    }
    // Must be reset before UpdateActions, which reads it to decide whether the dictionaries
    // command is available again.
    m_dictRunning = false;
    UpdateActions();
    if (m_dictHoldsDatabase) {
        // Reset before the reconnect, so that an exception thrown there does not leave the form
        // believing the database is still lent out.
        m_dictHoldsDatabase = false;
        ReconnectAfterDictionaries();
        return;
    }
    // The connection stayed open during the run, so only the lookups are read again to pick up
    // what was changed in the dictionaries.
    TDM1 *dm = m_dm ? m_dm : DM1;
    if (dm && dm->Connected()) {
        dm->RefreshLookups();
        UpdateActions();
    }
}

// Takes the database back after a handover. If a connection exists by now, for instance because
// the user opened a database in the meantime, it is left alone.
void TMainForm::ReconnectAfterDictionaries()
{
    TDM1 *dm = m_dm ? m_dm : DM1;
    if (!dm || dm->Connected())
        return;
    struct Finally
    {
        // As in onOpenDatabase, title, log user and commands are brought into line however the
        // method ends, including when Connect or OpenTables throws.
        TMainForm *form;
        TDM1 *dm;
        ~Finally()
        {
            Guarded(
                [this] {
                    form->errorHandler()->SetUserName(form->DBUserName());
                    form->SetTitleText(dm->Vesk->AliasName());
                    form->UpdateActions();
                },
                form);
        }
    } finally { this, dm };
    ShowStatus(QStringLiteral("Открытие таблиц ..."));
    // The login of this run, as it was: no question unless it no longer works.
    m_connect->Connect(m_dictAlias, m_connect->User(), m_connect->Password());
    dm->OpenTables();
    ShowStatus(QStringLiteral("Готово"));
}

// Loads the plug-in, calls one of its entry points by name and releases it again. If GetProc finds
// no such entry, nothing is called, but the library is still released.
void TMainForm::RunPlugin(const char *entry)
{
    // Loading calls piInit; when that fails the library is already released again.
    m_loader->SetActive(true);
    // The plug-in is released whatever the operation does; its error, made the program's own
    // while the library was loaded, goes on to the error handler afterwards.
    std::exception_ptr failure;
    try {
        if (auto call = reinterpret_cast<TPiCall>(m_loader->GetProc(QString::fromLatin1(entry))))
            m_loader->Call(call);
    } catch (...) {
        // Holding the exception lets the library be released outside the catch block and the error
        // be rethrown after that.
        failure = std::current_exception();
    }
    if (!failure) {
        m_loader->SetActive(false);
        return;
    }
    // The release is guarded here so that an error in it cannot take the place of the operation's
    // own. On the successful path above there is no earlier error to protect, and one from the
    // release reaches the caller.
    Guarded([this] { m_loader->SetActive(false); }, this);
    std::rethrow_exception(failure);
}

void TMainForm::AExportExecute()
{
    RunPlugin("piExport");
}

void TMainForm::AImportExecute()
{
    // An open data window's working copy would later be saved over the imported figures.
    if (!CanOpenRepData())
        return;
    RunPlugin("piImport");
    // The register shows the imported entries with their new states.
    if (DM1 && DM1->ReportList->Active())
        DM1->ReportList->Refresh();
}

void TMainForm::rDLLloader1AfterLoadLibrary()
{
    // The plug-in gets the main window's native handle and the database handle; the latter is null
    // when there is no connection.
    if (auto init = reinterpret_cast<TPiInit>(m_loader->GetProc(QStringLiteral("piInit"))))
        init(reinterpret_cast<void *>(winId()), DatabaseHandle());
}

void TMainForm::rDLLloader1BeforeFreeLibrary()
{
    // Runs before the library goes, because the address found here is valid only while the library
    // is loaded.
    if (auto done = reinterpret_cast<TPiCall>(m_loader->GetProc(QStringLiteral("piDone"))))
        done();
}

// --- closing -------------------------------------------------------------------------------

bool TMainForm::CanOpenRepData()
{
    // The question asked before the figures in an open data window could be overtaken: opening
    // another database, handing the file to the dictionaries program, or importing. Closing the
    // program asks a different check, CanCloseRepData.
    return TChildWindows::Allows(QStringLiteral("CanOpenRepData"), this);
}

bool TMainForm::FormCloseQuery()
{
    return TChildWindows::Allows(QStringLiteral("CanCloseRepData"), this);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Starts as a refusal: if the query fails inside Guarded, the value stays false and the window
    // remains open, so an error cannot close the program over unsaved figures. The base class sees
    // the event only after consent.
    bool allowed = false;
    Guarded([&] { allowed = FormCloseQuery(); }, this);
    if (!allowed) {
        event->ignore();
        return;
    }
    TMainFormMDI::closeEvent(event);
}
