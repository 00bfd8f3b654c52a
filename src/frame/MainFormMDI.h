#pragma once

// The MDI frame every window of the program lives in: menus, tool bars, status bar, one set of
// record actions that act on the active child's data, and the locate, print, setup and settings
// commands. The main window (TMainForm) derives from it and adds the reporting commands.
// User-interface thread only.

#include "frame/ImageList.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QTimer;
class QToolBar;
class QToolButton;
class TDataSource;
class TDatabase;
class TErrorHandler;
class TLauncher;
class TrDBActions;
class TrDBGrid;
class TrSetupFields;
class TrLocateDlg;

class TMainFormMDI : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainFormMDI(QWidget *parent = nullptr);
    ~TMainFormMDI() override;

    // The frame of the running program: the application's main window when it is a frame.
    static TMainFormMDI *Instance();

    // --- services for children and the main window --------------------------------------
    // Sets the data source of the record actions and of the locate dialog (none unbinds).
    void BindDataSource(TDataSource *source);
    TDataSource *BoundDataSource() const { return m_dataSource; }
    // The active child's grid (none clears); the locate dialog and the column setup act on it.
    void SetActiveGrid(TrDBGrid *grid);
    // The column setup of a grid (made on first use), with the grid's fixed columns.
    TrSetupFields *GridSetup(TrDBGrid *grid);
    TrDBGrid *ActiveGrid() const { return m_activeGrid; }
    // The active child's grid report (set on activation, cleared on deactivation); grid
    // printing opens it in the preview.
    void SetActiveGridReport(QObject *report) { m_activeGridReport = report; }
    QObject *ActiveGridReport() const { return m_activeGridReport; }

    // Cuts the application title before its first " - ", appends " - " and the text when the
    // text is not empty, and makes the result both the application title and the caption.
    void SetTitleText(const QString &text);
    // The application title as SetTitleText computes it from a title and a text.
    static QString TitleWithText(const QString &title, const QString &text);
    // Writes the text into the first status panel at once (empty clears it).
    void ShowStatus(const QString &text);
    QString StatusText() const;
    // A message box with the application title as caption; returns the button pressed.
    QMessageBox::StandardButton ShowMessageBox(const QString &text, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // True when one of the frame's children has that object name, without regard to case.
    bool FindChildByName(const QString &name) const;
    // The child window (the widget inside its sub-window) with that name, or null.
    QWidget *ChildByName(const QString &name) const;
    // Shows the window as it was (maximized stays maximized, minimized is restored) and brings
    // it to the top; nothing for none.
    void RevealChild(QWidget *window);
    // Puts a widget into the MDI area as a child window and shows it. The sub-window takes the
    // widget's object name and window title; closing it frees the widget.
    QMdiSubWindow *AddChild(QWidget *window);
    // The widget of the active child window, or null.
    QWidget *ActiveChild() const;
    QList<QWidget *> Children() const;

    QMdiArea *MdiArea() const { return m_mdiArea; }
    TErrorHandler *errorHandler() const { return m_errorHandler.get(); } // ErrorHandler1
    TImageList &MainImages() { return m_mainImages; }

    // Image indexes kept for the main window: the first image of the print strip, that index
    // plus 4, and the number of images after the frame's last strip.
    int FirstPrintImage() const { return m_firstPrintImage; }
    int SecondPrintImage() const { return m_secondPrintImage; }
    int NextImageIndex() const { return m_nextImageIndex; }
    // The first image after the dictionaries strip.
    int DictStripEnd() const { return m_dictStripEnd; }
    // Gives an action the icon of an image of MainImages (and remembers the index).
    void SetActionImage(QAction *action, int index);
    static int ActionImageIndex(const QAction *action);

    // The error handler's user name: the operating-system user with " (ОС)"; the main window
    // gives the database user while connected.
    virtual QString DBUserName() const;
    // The program's database connection (the properties window shows it); none in the bare frame.
    virtual TDatabase *ConnectedDatabase() const { return nullptr; }
    // The program's own commands on register entries that a child window shows in its menus
    // or binds to its data source, by name ("EditRep", "ViewRep", "CalcRep", "CheckRep",
    // "FigureDynamics"); null
    // when the program has no such command (the frame itself has none).
    virtual QAction *ProgramCommand(const QString &name) const;
    // The status signs the register's grid draws; null when the program has none.
    virtual const TImageList *GridSigns() const { return nullptr; }

    // Prints the image of a window on a printer, scaled to the page.
    static void PrintWindowImage(QWidget *window, QPrinter &printer);
    // The printer APrintForm prints on; tests replace it with a file printer.
    void SetPrinterFactory(std::function<std::unique_ptr<QPrinter>()> factory);

    // The settings tool's command lines: export of the settings key into a file, import of a
    // file. The program is the settings tool beside this program.
    static QString SettingsToolProgram();
    static QString RegExportParameters(const QString &fileName);
    static QString RegImportParameters(const QString &fileName);
    // The proposed export file name: the operating-system user with the filter's extension.
    static QString RegExportFileName();
    TLauncher *RegLauncher() const { return m_regLauncher.get(); }
    TLauncher *NewsLauncher() const { return m_newsLauncher.get(); }

    // Recomputes the enabled state of the frame's commands (done on a timer while idle).
    virtual void UpdateActions();

    // --- components -----------------------------------------------------------------------
    QLabel *StatusPanel(int index) const;
    QToolBar *ToolBarDB = nullptr;
    QToolBar *ToolBarSpecial = nullptr;
    QToolBar *ToolBarPrint = nullptr;

    QMenu *databaseMenu = nullptr; // DataBase1: "&База данных"
    QMenu *editMenu = nullptr; // Edit2: "&Правка"
    QMenu *viewMenu = nullptr; // View2: "П&росмотр"
    QMenu *windowsMenu = nullptr; // Windows1: "&Окна"
    QMenu *setupMenu = nullptr; // Setup2: "&Настройка"
    QMenu *helpMenu = nullptr; // Help1: "&Справка"
    QMenu *popupMenu = nullptr; // PopupMenu1

    QAction *openAction = nullptr; // Open1
    QAction *databasePropertiesAction = nullptr; // DBProp1
    QAction *deleteSettingsAction = nullptr; // RegDel1
    QAction *helpContentsAction = nullptr; // Contents1
    QAction *helpIndexAction = nullptr; // Index1
    QAction *newsAction = nullptr; // News1
    QAction *aboutAction = nullptr; // About1
    QAction *SetupGridItem = nullptr; // the menu item of ASetupGrid under "П&росмотр"

    TrDBActions *AFirst = nullptr;
    TrDBActions *ALast = nullptr;
    TrDBActions *ARefresh = nullptr;
    TrDBActions *AInsert = nullptr;
    TrDBActions *ADelete = nullptr;
    TrDBActions *AEdit = nullptr;
    TrDBActions *AView = nullptr;
    TrDBActions *AFilter = nullptr;
    QAction *ADeleteGroup = nullptr;
    QAction *AFind = nullptr;
    QAction *AFindNext = nullptr;
    QAction *APrintForm = nullptr;
    QAction *APrintGrid = nullptr;
    QAction *ASetupGrid = nullptr;
    QAction *APropForm = nullptr;
    QAction *ACut = nullptr;
    QAction *ACopy = nullptr;
    QAction *APaste = nullptr;
    QAction *ATileVertical = nullptr;
    QAction *ATileHorizontal = nullptr;
    QAction *ACascade = nullptr;
    QAction *AArrange = nullptr;
    QAction *AClose = nullptr;
    QAction *ADict = nullptr;
    QAction *AExit = nullptr;
    QAction *ARegFrom = nullptr;
    QAction *ARegTo = nullptr;

    TrLocateDlg *rLocateDlg1() const { return m_locateDlg.get(); }

    // The tool button that shows an action on the frame's tool bars (SBFirst for AFirst ...).
    QToolButton *ToolButton(const QString &name) const;

protected:
    // Handlers the main window supplies.
    virtual void onOpenDatabase(QObject *sender);
    virtual void AFilterExecute();
    virtual void ADictExecute();

    // Command handlers of the frame.
    void onDatabaseProperties();
    void APrintFormExecute();
    void AExitExecute();
    void ARegFromExecute();
    void ARegToExecute();
    void onDeleteSettings();
    void onHelpContents();
    // F1: the active child window's page (its help context), else the contents.
    void onHelpKey();
    void onHelpIndex();
    void onNews();
    void onAbout();

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Gives the error handler the rules and log files the suite's installation names
    // ("IniErrors", "LogErrors"); a value that is missing leaves the handler's file as it is.
    void ReadInstallationErrorFiles();
    // Closes every child, first to last; false when one refused.
    bool CloseChildren();

    // Appends a glyph strip of the resources to MainImages; a missing one raises
    // "Ресурс %s не найден". Returns the index of its first image.
    int AppendStrip(const QString &resourceName);
    QToolButton *AddToolButton(QToolBar *bar, QAction *action, const QString &name);

private:
    void FormCreate();
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void LoadGlyphs();
    void UpdateWindowMenu();
    void ChildActivated(QMdiSubWindow *window);
    QAction *MakeAction(const QString &name, const QString &caption, const QString &hint,
        const QKeySequence &shortcut = {});
    TrDBActions *MakeDBAction(const QString &name, int kind);
    void RunClipboard(const char *slot);

    QMdiArea *m_mdiArea = nullptr;
    QLabel *m_panels[2] = { nullptr, nullptr };
    QString m_statusText; // the first panel's whole text (the panel may show it shortened)
    std::unique_ptr<TErrorHandler> m_errorHandler;
    std::unique_ptr<TrLocateDlg> m_locateDlg;
    std::unique_ptr<TLauncher> m_regLauncher;
    std::unique_ptr<TLauncher> m_newsLauncher;
    TDataSource *m_dataSource = nullptr;
    TrDBGrid *m_activeGrid = nullptr;
    QPointer<QObject> m_activeGridReport;
    QPointer<QWidget> m_activeChild;
    TImageList m_mainImages;
    int m_firstPrintImage = -1;
    int m_secondPrintImage = -1;
    int m_nextImageIndex = 0;
    int m_dictStripEnd = 0;
    QTimer *m_updateTimer = nullptr;
    QAction *m_windowListSeparator = nullptr;
    void CascadeChildren();
    // Shortens a child's caption to its title bar, keeping a trailing "[...]" tag whole.
    void FitChildTitle(QMdiSubWindow *sub);
    std::function<std::unique_ptr<QPrinter>()> m_printerFactory;
};
