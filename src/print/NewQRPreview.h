#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <memory>

class QAction;
class QPrinter;
class QLabel;
class QMenu;
class QProgressBar;
class QSpinBox;
class QTabBar;
class QToolButton;
class QWidget;
class TQRPreview;
class TQRPrinter;
class TQRPreviewInterface;

// The program's one print preview: a top-level window holding every prepared report at once,
// showing one, with tabs, the "Отчеты" list, paging, zoom, printing, saving, exporting and
// loading. Created on first need; closing it deletes it and lets every report go; it closes
// itself when its last report leaves.
class TrNewQRPreview : public QMainWindow
{
    Q_OBJECT
public:
    ~TrNewQRPreview() override;

    // The live window, or null.
    static TrNewQRPreview *instance();
    // The live window, created when there is none.
    static TrNewQRPreview *getOrCreate();

    // The three hooks of the report engine.
    static void attachReport(TQRPrinter *printer);
    static void showReport(TQRPrinter *printer);
    static void showReportModal(TQRPrinter *printer);
    // The engine's handler object that forwards to the three hooks.
    static TQRPreviewInterface *previewInterface();
    // Makes this window the report engine's preview.
    static void install();

    TQRPreview *pane() const { return m_pane; }
    QTabBar *tabs() const { return m_tabs; }
    QMenu *reportMenu() const { return m_menu; }
    QAction *action(const QString &name) const;
    // The current report is still being generated.
    bool isBusy() const;
    bool tabsVisible() const;

    // Control characters become spaces, runs of spaces one space.
    static QString cleanTitle(const QString &title);
    // A caption longer than 30 characters: its first 27 and "...".
    static QString cutCaption(const QString &caption);
    // The save dialog's filter list: the page file first, then every export filter.
    static QString saveFilter();

    // Recomputes which actions are enabled and refreshes the status.
    void updateActions();

    // Executing the actions (also reachable through their QAction).
    void AVPrintExecute();
    void AVPrinterSetUpExecute();
    void AVSaveExecute();
    void AVLoadExecute();
    void AVRepreviewExecute();
    void AVPageSetupExecute();
    void AVSUpExecute();
    void AVSDownExecute();
    void AWCloseExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TrNewQRPreview(QWidget *parent = nullptr);
    void createActions();
    void createToolBars();
    void createCentral();
    void createStatusBar();
    QAction *makeAction(const QString &name, const QString &caption, const QKeySequence &keys,
                        void (TrNewQRPreview::*slot)());
    void guarded(void (TrNewQRPreview::*slot)());

    void onReportAdded(TQRPreview *pane, TQRPrinter *printer); // formerly QRPreview1ReportAdded
    void onReportRemoved(TQRPreview *pane, TQRPrinter *printer); // formerly QRPreview1ReportRemoved
    void onReportReplaced(TQRPreview *pane, TQRPrinter *oldPrinter, TQRPrinter *newPrinter); // formerly QRPreview1ReportReplaced
    void ReportProgress(TQRPrinter *printer, int percent);
    void watchPrinter(TQRPrinter *printer);
    void unwatchPrinter(TQRPrinter *printer);
    void refreshStatus();
    void setTabsVisible(bool on);
    void layoutStatusPanels();
    void printReport(TQRPrinter *printer);
    // Names the file just written in the status bar's last panel.
    void showWrittenFile(const QString &fileName);
    // A printer for 'printer's pages; without an installed printer the printer dialog is
    // asked first, set to a PDF file named after the report (null: cancelled).
    std::unique_ptr<QPrinter> printDevice(TQRPrinter *printer);
    QAction *menuItemOf(TQRPrinter *printer) const;
    int tabOf(TQRPrinter *printer) const;
    void showNeighbour(int delta);
    void markZoom();

    void AVFirstExecute();
    void AVPriorExecute();
    void AVNextExecute();
    void AVLastExecute();
    void AVSLeftExecute();
    void AVSRightExecute();
    void AVSHomeExecute();
    void AVSEndExecute();
    void AVSFirstLineExecute();
    void AVSLastLineExecute();
    void AVZPlus10Execute();
    void AVZMinus10Execute();
    void AVZ100Execute();
    void AVZWidthExecute();
    void AVZFitExecute();
    void AVMMainExecute();
    void AVMLeftExecute();
    void AVMRightExecute();
    void AVMShowTabExecute();
    void AWWindowCloseExecute();

    TQRPreview *m_pane = nullptr;
    QTabBar *m_tabs = nullptr;
    QMenu *m_menu = nullptr;
    QSpinBox *m_pageEdit = nullptr;
    QWidget *m_titleStrip = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_showTabsButton = nullptr;
    QToolButton *m_closeReportButton = nullptr;
    QLabel *m_panel[4] = {};
    QWidget *m_progressPanel = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_tabsShown = false;
    bool m_refreshing = false;
    QSet<TQRPrinter *> m_watched;

    static QPointer<TrNewQRPreview> s_instance;
    // The save dialog's type chosen last in this run (from 1).
    static int s_lastSaveType;
};
