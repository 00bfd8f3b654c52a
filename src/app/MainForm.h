#pragma once

// The main window: the MDI frame with the reporting commands, the export and import through
// the plug-in, and the dictionaries program. It opens the database (onOpenDatabase) at start-up and
// from the menu, and refuses to close while a data window is being edited.
// The windows the commands open register themselves in TChildWindows (app/ChildWindows.h);
// a command whose window is not registered stays disabled and says so in its hint.

#include "frame/MainFormMDI.h"

class QMenu;
class TDM1;
class TrDBActions;
class TrDBConnect;
class TrDLLloader;

class TMainForm : public TMainFormMDI
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Opens a database: login, version check, configuration, tables. sender is the menu item,
    // or null at start-up (then the splash window is shown again after the login).
    void onOpenDatabase(QObject *sender) override;

    // The data module the window works on (DM1 of the program; tests give their own).
    void SetDataModule(TDM1 *dm) { m_dm = dm; }
    TDM1 *DataModule() const { return m_dm; }
    TrDBConnect *VeskConnect() const { return m_connect.get(); }

    // Whether a data window may be opened (the database re-opened, figures imported, the
    // program closed): the data window's own rule ("CanOpenRepData" in TChildWindows) decides;
    // a viewing window is closed then, one in new or edit mode refuses with a warning.
    bool CanOpenRepData();

    QString DBUserName() const override;
    TDatabase *ConnectedDatabase() const override;
    // What the plug-in's piInit receives as the database handle: the data layer's attachment of
    // the program's connection (fb::Attachment *), or null while not connected.
    void *DatabaseHandle() const;
    void UpdateActions() override;
    QAction *ProgramCommand(const QString &name) const override;
    const TImageList *GridSigns() const override { return &m_gridImages; }

    TImageList &GridImages() { return m_gridImages; }
    TLauncher *launcher() const { return m_launcher.get(); } // Launcher1
    // The suite's own dictionaries program (beside this program's tools) and its command line
    // for a login; whether a database name is a file of the embedded engine.
    static QString DictProgram();
    static QString DictParameters(const QString &alias, const QString &user);
    static bool EmbeddedDatabase(const QString &serverName);
    TrDLLloader *rDLLloader1() const { return m_loader.get(); }
    // The register window binds the figures commands (edit, view, calculate, check) to its
    // data source while it is active, and unbinds them (none) when it is deactivated. They are
    // enabled while that register is open and not empty.
    void BindReportActions(TDataSource *source);

    // The frame's SBFilter button: down while the register is filtered by a search.
    bool FilterButtonDown() const;

    QAction *ASetupRep = nullptr;
    QAction *AListRep = nullptr;
    TrDBActions *AEditRep = nullptr;
    TrDBActions *AViewRep = nullptr;
    TrDBActions *ACalcRep = nullptr;
    TrDBActions *ACheckRep = nullptr;
    QAction *ASaveRep = nullptr;
    QAction *APrintRep = nullptr;
    QAction *ASheetImport = nullptr; // figures from a spreadsheet ("SheetImport")
    QAction *AExport = nullptr;
    QAction *AImport = nullptr;
    QAction *summaryAction = nullptr; // Summary1
    QAction *AFilingMonitor = nullptr; // the head office's monitoring window
    QAction *AClosedPeriods = nullptr; // closing and reopening periods
    QAction *AFigureDynamics = nullptr; // a figure over periods or across branches, with a chart
    QAction *ARepDataComparison = nullptr; // the data window's comparison with earlier periods
    QAction *rowDetailAction = nullptr; // RowDetail1
    QAction *clearWorkTableAction = nullptr; // ClearBuf1
    QMenu *serviceMenu = nullptr; // Service1: "Сервис" under "&База данных"
    QMenu *setupSubmenu = nullptr; // Setup1: "На&стройка..." under "П&росмотр"
    QMenu *reportsMenu = nullptr; // Report1: "О&тчеты"

protected:
    void closeEvent(QCloseEvent *event) override;
    bool FormCloseQuery();

    void AFilterExecute() override;
    // Starts the suite's dictionaries program (the "Dictionary" setting, else kvdict beside this
    // program, given the login); an embedded database is closed while it runs.
    void ADictExecute() override;
    // The dictionaries program has ended: the database comes back, or its lookups are read
    // again.
    void onLauncherFinished();
    void ReconnectAfterDictionaries();
    void ASetupRepExecute();
    void AListRepExecute();
    void AExportExecute();
    void AImportExecute();
    void onSummary();
    void onRowDetail();
    void onClearWorkTable();
    void rDLLloader1AfterLoadLibrary();
    void rDLLloader1BeforeFreeLibrary();

private:
    void CreateReportActions();
    void CreateReportMenus();
    void CreateReportToolBars();
    void FormCreate();
    // Opens a registered child window once: reveals it when it exists, else creates it.
    QWidget *OpenChildOnce(const QString &name, const QString &iconName);
    void RunPlugin(const char *entry);
    // Enables an action when its window is registered; otherwise disables it and names the
    // reason in its hint.
    void EnableWhenRegistered(QAction *action, const QString &name, bool enabled);
    bool DatabaseConnected() const;
    bool ReportListOpen() const;

    TDM1 *m_dm = nullptr;
    std::unique_ptr<TrDBConnect> m_connect;
    std::unique_ptr<TLauncher> m_launcher;
    QString m_dictionarySetting;
    QString m_dictAlias;
    bool m_dictHoldsDatabase = false;
    std::unique_ptr<TrDLLloader> m_loader;
    TImageList m_gridImages { QSize(12, 12) };
    QWidget *m_formRep = nullptr;
    QWidget *m_formRepList = nullptr;
    bool m_dictRunning = false; // the dictionaries program started by ADict has not ended
};

// The main window of the running program, or null.
extern TMainForm *MainForm;
