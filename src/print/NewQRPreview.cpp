/*
 * Shows finished or still growing reports in one shared main window and lets the user page, zoom,
 * print, save, reload and rebuild them. The report engine enters through a small hook object that
 * calls static methods, which create the window on demand and hand the report's printer object to
 * the pane. The pane owns the list and the current report; its signals come back here and keep a
 * menu item and a tab in step for each report. Every user command runs through one guarded
 * wrapper, and nearly every change ends in updateActions, which recomputes all enabled states and
 * texts from the pane. Closing the window deletes it, so pointers to it are held in QPointer and
 * checked after calls that may end it.
 */
#include "print/NewQRPreview.h"

#include "print/ExportFilter.h"
#include "print/PageSetupDialog.h"
#include "print/PrintServices.h"
#include "print/QRPreview.h"
#include "print/QRPreviewInterface.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"
#include "print/ReportError.h"

#include "components/Resources.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QRegularExpression>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Clears itself when the window is deleted, so instance() then gives null and getOrCreate builds a
// new window for the next report.
QPointer<TrNewQRPreview> TrNewQRPreview::s_instance;
// 0 until the user chooses a type: then the PDF document is offered, what a report is most
// often saved as.
int TrNewQRPreview::s_lastSaveType = 0;

namespace {

// Kept in upper case because AVSaveExecute compares it with the typed suffix after turning that to
// upper case.
const QString kPageFileExt = QStringLiteral("QRP");
// The menu item's caption as built, before '&' is doubled for display.
const char *const kCaptionProperty = "reportCaption";

// The preview's own page file, which only the preview reads back.
QString pageFileTitle() { return QStringLiteral("Страницы для просмотра"); }

// Holds no state of its own; each call goes straight on to the static method that finds or makes
// the shared window.
class PreviewHooks : public TQRPreviewInterface
{
public:
    void attach(TQRPrinter *printer) override { TrNewQRPreview::attachReport(printer); }
    void show(TQRPrinter *printer) override { TrNewQRPreview::showReport(printer); }
    void showModal(TQRPrinter *printer) override { TrNewQRPreview::showReportModal(printer); }
};

// The pointer is stored as QObject* and cast back statically, so the object itself is never looked
// at. This lets menuItemOf and tabOf compare addresses even while a printer is being destroyed. An
// empty variant gives null.
TQRPrinter *printerOf(const QVariant &v)
{
    return static_cast<TQRPrinter *>(v.value<QObject *>());
}

} // namespace

// ---- the shared window and the engine's hooks ------------------------------------------

TrNewQRPreview *TrNewQRPreview::instance() { return s_instance; }

// The main window is the parent, so the preview dies with it at the latest; usually it goes
// earlier, when it is closed.
TrNewQRPreview *TrNewQRPreview::getOrCreate()
{
    if (!s_instance)
        s_instance = new TrNewQRPreview(TPrintServices::mainWindow());
    return s_instance;
}

// Puts the report into the list without showing the window or making the report current. The menu
// item and the tab are made in onReportAdded, which answers the pane's signal.
void TrNewQRPreview::attachReport(TQRPrinter *printer)
{
    TrNewQRPreview *w = getOrCreate();
    w->m_pane->addReport(printer);
    w->updateActions();
}

// False when there is no current report.
bool TrNewQRPreview::isBusy() const
{
    // The current report's own state: a report still being generated elsewhere in the list
    // does not hold back the one shown, and the flag cannot outlive its generation.
    const TQRPrinter *cur = m_pane->current();
    return cur && cur->state() == TQRPrinter::Generating;
}

// Makes the report current and brings the window to the front, whether it is new, hidden,
// minimised or just covered by others.
void TrNewQRPreview::showReport(TQRPrinter *printer)
{
    attachReport(printer);
    TrNewQRPreview *w = s_instance;
    // The report shown is the current one, also when others (a continuation sheet) came first.
    w->m_pane->showReport(printer);
    w->updateActions();
    if (w->isMinimized()) {
        // Restored to the state it had before it was minimised (maximised stays maximised).
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
    } else if (!w->isVisible()) {
        // Only a window that was not visible is maximised; one already on screen keeps the size
        // the user gave it.
        w->showMaximized();
    }
    w->raise();
    w->activateWindow();
}

// Returns only after the window has been destroyed. The chain is: the user closes the window,
// WA_DeleteOnClose deletes it, destroyed ends the local loop. Without that attribute the loop
// would go on after closing.
void TrNewQRPreview::showReportModal(TQRPrinter *printer)
{
    attachReport(printer);
    QPointer<TrNewQRPreview> w = s_instance;
    w->m_pane->showReport(printer);
    w->updateActions();
    // Qt applies a changed modality only when a window is shown, so a visible window has to be
    // hidden first.
    if (w->isVisible())
        w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected before the window is shown, so that a window closed at once still ends the loop.
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->showMaximized();
    // If the window is already gone, destroyed has been sent and nothing would be left to end the
    // loop.
    if (w)
        loop.exec();
}

TQRPreviewInterface *TrNewQRPreview::previewInterface()
{
    // A function-local static lives until the program ends, so the pointer handed to the report
    // engine stays valid after any preview window is closed.
    static PreviewHooks hooks;
    return &hooks;
}

// Registers the hooks only; no window is made until the engine first calls one of them.
void TrNewQRPreview::install()
{
    TQuickRep::setPreviewInterface(previewInterface());
}

// ---- texts ------------------------------------------------------------------------------

QString TrNewQRPreview::cleanTitle(const QString &title)
{
    // Control characters become spaces in a first pass so that the second pass can fold them
    // together with real ones: "A", line feed, two spaces, "B" becomes "A B". The title stays on
    // one line wherever it is shown.
    QString s = title;
    for (QChar &c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // Compares with the output so far, so a run of spaces leaves one. A single space at the
        // start or end is kept; callers that mind it trim the result.
        if (c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' ')))
            continue;
        out += c;
    }
    return out;
}

// The result never exceeds 30 characters: a caption of 30 stays whole, one of 31 keeps its first
// 27 and gets three dots.
QString TrNewQRPreview::cutCaption(const QString &caption)
{
    if (caption.size() > 30)
        return caption.left(27) + QStringLiteral("...");
    return caption;
}

// Builds "description (*.EXT)|*.EXT" pairs joined by bars. The order is a contract with
// AVSaveExecute: entry 1 is the page file and entry i + 2 is standardFilters()[i], so a new entry
// placed in between would shift the formats.
QString TrNewQRPreview::saveFilter()
{
    QString f = pageFileTitle() + QStringLiteral(" (*.") + kPageFileExt + QStringLiteral(")|*.") + kPageFileExt;
    for (const auto &filter : TQRExportFilter::standardFilters())
        f += QStringLiteral("|") + filter->description() + QStringLiteral(" (*.") + filter->extension()
           + QStringLiteral(")|*.") + filter->extension();
    return f;
}

// ---- construction -----------------------------------------------------------------------

TrNewQRPreview::TrNewQRPreview(QWidget *parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("rNewQRPreview"));
    // The modal loop, s_instance and the closing after the last report all rely on the window
    // being deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Просмотр отчета"));
    setMinimumWidth(176);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setWindowState(Qt::WindowMaximized);
    // The order of these four calls matters. createActions attaches m_menu, the two tool buttons
    // and the pane made here, and the tool bars look their actions up by name. The status bar must
    // exist before updateActions runs, since that writes to its labels.
    createCentral();
    createActions();
    createToolBars();
    createStatusBar();
    // Comes after all the parts are built, because a zoomChanged signal from the pane leads to
    // updateActions.
    m_pane->setZoom(100);
    updateActions();
}

// Runs before the base class deletes the child widgets, so the pane can still be used here to give
// up its reports.
TrNewQRPreview::~TrNewQRPreview()
{
    // Every report leaves; each report form learns that its preview closed.
    m_pane->setDestroying(true);
    // Without this, each removal would reach onReportRemoved, which shows another report, changes
    // tabs and calls close() on a window already being destroyed.
    disconnect(m_pane, nullptr, this, nullptr);
    while (m_pane->reportCount() > 0)
        m_pane->removeReport(m_pane->report(0));
}

// Finds an action by the object name makeAction gave it. Null means there is none by that name;
// updateActions uses this to notice that the window is still being built.
QAction *TrNewQRPreview::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The common way into every command. A std::exception thrown by a command is reported to the user
// here instead of travelling on into Qt's event loop, and the actions are refreshed after success
// and failure alike.
void TrNewQRPreview::guarded(void (TrNewQRPreview::*slot)())
{
    // A command may run a dialog or a print with its own event handling, during which the window
    // can be deleted; the refresh below must not touch it then.
    QPointer<TrNewQRPreview> self(this);
    try {
        (this->*slot)();
    } catch (const std::exception &e) {
        TPrintServices::handleError(e);
    }
    if (self)
        updateActions();
}

// The name serves as the key for action(), so it must be unique in the window. A null slot leaves
// the action without a command.
QAction *TrNewQRPreview::makeAction(const QString &name, const QString &caption, const QKeySequence &keys,
                                    void (TrNewQRPreview::*slot)())
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    if (!keys.isEmpty())
        a->setShortcut(keys);
    // The shortcut works wherever the focus is in this window, but not in other windows of the
    // program.
    a->setShortcutContext(Qt::WindowShortcut);
    if (slot)
        connect(a, &QAction::triggered, this, [this, slot] { guarded(slot); });
    // Attaches the action to the window itself. The scroll commands sit on no tool bar or menu,
    // and their shortcuts work only because of this.
    addAction(a);
    return a;
}

void TrNewQRPreview::createActions()
{
    QStyle *st = style();
    auto icon = [st](QStyle::StandardPixmap p) { return st->standardIcon(p); };
    makeAction(QStringLiteral("AVFirst"), QStringLiteral("Первая страница"), QKeySequence(Qt::CTRL | Qt::Key_Home), &TrNewQRPreview::AVFirstExecute)->setIcon(icon(QStyle::SP_MediaSkipBackward));
    makeAction(QStringLiteral("AVPrior"), QStringLiteral("Предыдущая страница"), QKeySequence(Qt::Key_PageUp), &TrNewQRPreview::AVPriorExecute)->setIcon(icon(QStyle::SP_MediaSeekBackward));
    makeAction(QStringLiteral("AVNext"), QStringLiteral("Следующая страница"), QKeySequence(Qt::Key_PageDown), &TrNewQRPreview::AVNextExecute)->setIcon(icon(QStyle::SP_MediaSeekForward));
    makeAction(QStringLiteral("AVLast"), QStringLiteral("Последняя страница"), QKeySequence(Qt::CTRL | Qt::Key_End), &TrNewQRPreview::AVLastExecute)->setIcon(icon(QStyle::SP_MediaSkipForward));
    makeAction(QStringLiteral("AVSUp"), QStringLiteral("Переместить вверх"), QKeySequence(Qt::Key_Up), &TrNewQRPreview::AVSUpExecute);
    makeAction(QStringLiteral("AVSDown"), QStringLiteral("Переместить вниз"), QKeySequence(Qt::Key_Down), &TrNewQRPreview::AVSDownExecute);
    makeAction(QStringLiteral("AVSLeft"), QStringLiteral("Переместить влево"), QKeySequence(Qt::Key_Left), &TrNewQRPreview::AVSLeftExecute);
    makeAction(QStringLiteral("AVSRight"), QStringLiteral("Переместить вправо"), QKeySequence(Qt::Key_Right), &TrNewQRPreview::AVSRightExecute);
    makeAction(QStringLiteral("AVSHome"), QStringLiteral("Переместить вначало строки"), QKeySequence(Qt::Key_Home), &TrNewQRPreview::AVSHomeExecute);
    makeAction(QStringLiteral("AVSEnd"), QStringLiteral("Переместить вконец"), QKeySequence(Qt::Key_End), &TrNewQRPreview::AVSEndExecute);
    makeAction(QStringLiteral("AVSFirstLine"), QStringLiteral("В начало листа"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TrNewQRPreview::AVSFirstLineExecute);
    makeAction(QStringLiteral("AVSLastLine"), QStringLiteral("В конец листа"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TrNewQRPreview::AVSLastLineExecute);
    makeAction(QStringLiteral("AVZPlus10"), QStringLiteral("Увеличить на 10%"), QKeySequence(Qt::CTRL | Qt::Key_I), &TrNewQRPreview::AVZPlus10Execute)->setIcon(icon(QStyle::SP_ArrowUp));
    makeAction(QStringLiteral("AVZMinus10"), QStringLiteral("Уменьшить на 10%"), QKeySequence(Qt::CTRL | Qt::Key_O), &TrNewQRPreview::AVZMinus10Execute)->setIcon(icon(QStyle::SP_ArrowDown));
    QAction *z100 = makeAction(QStringLiteral("AVZ100"), QStringLiteral("Показать 100%"), QKeySequence(Qt::CTRL | Qt::Key_1), &TrNewQRPreview::AVZ100Execute);
    QAction *zw = makeAction(QStringLiteral("AVZWidth"), QStringLiteral("Показать по ширине"), QKeySequence(Qt::CTRL | Qt::Key_2), &TrNewQRPreview::AVZWidthExecute);
    QAction *zf = makeAction(QStringLiteral("AVZFit"), QStringLiteral("Показать весь лист"), QKeySequence(Qt::CTRL | Qt::Key_0), &TrNewQRPreview::AVZFitExecute);
    // A click toggles a checkable action by itself: pressing 100% when it is already marked would
    // clear the mark. guarded() then calls updateActions, and markZoom sets the marks from the
    // real zoom again.
    for (QAction *a : {z100, zw, zf})
        a->setCheckable(true);
    z100->setIcon(icon(QStyle::SP_DesktopIcon));
    zw->setIcon(icon(QStyle::SP_ToolBarHorizontalExtensionButton));
    zf->setIcon(icon(QStyle::SP_TitleBarMaxButton));
    makeAction(QStringLiteral("AVPrinterSetUp"), QStringLiteral("Настройка и печать"), QKeySequence(Qt::ALT | Qt::Key_P), &TrNewQRPreview::AVPrinterSetUpExecute)->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    makeAction(QStringLiteral("AVPrint"), QStringLiteral("Печать"), QKeySequence(Qt::CTRL | Qt::Key_P), &TrNewQRPreview::AVPrintExecute)->setIcon(icon(QStyle::SP_DialogApplyButton));
    makeAction(QStringLiteral("AVRepreview"), QStringLiteral("Обновить"), QKeySequence(Qt::Key_F5), &TrNewQRPreview::AVRepreviewExecute)->setIcon(icon(QStyle::SP_BrowserReload));
    makeAction(QStringLiteral("AVPageSetup"), QStringLiteral("Настройка полей"), QKeySequence(Qt::CTRL | Qt::Key_F5), &TrNewQRPreview::AVPageSetupExecute)->setIcon(icon(QStyle::SP_FileDialogListView));
    makeAction(QStringLiteral("AVSave"), QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), &TrNewQRPreview::AVSaveExecute)->setIcon(icon(QStyle::SP_DialogSaveButton));
    makeAction(QStringLiteral("AVLoad"), QStringLiteral("Загрузить"), QKeySequence(Qt::CTRL | Qt::Key_L), &TrNewQRPreview::AVLoadExecute)->setIcon(icon(QStyle::SP_DialogOpenButton));
    QAction *main = makeAction(QStringLiteral("AVMMain"), QStringLiteral("Отчеты"), QKeySequence(), &TrNewQRPreview::AVMMainExecute);
    main->setIcon(icon(QStyle::SP_FileDialogStart));
    // The menu is still empty here; onReportAdded fills it with one item for each report.
    main->setMenu(m_menu);
    makeAction(QStringLiteral("AVMLeft"), QStringLiteral("Предыдущий отчет"), QKeySequence(Qt::CTRL | Qt::Key_Left), &TrNewQRPreview::AVMLeftExecute);
    makeAction(QStringLiteral("AVMRight"), QStringLiteral("Следующий отчет"), QKeySequence(Qt::CTRL | Qt::Key_Right), &TrNewQRPreview::AVMRightExecute);
    makeAction(QStringLiteral("AVMItem"), QString(), QKeySequence(), nullptr);
    QAction *tabs = makeAction(QStringLiteral("AVMShowTab"), QStringLiteral("Показать закладки"), QKeySequence(), &TrNewQRPreview::AVMShowTabExecute);
    tabs->setIcon(icon(QStyle::SP_TitleBarShadeButton));
    QAction *closeRep = makeAction(QStringLiteral("AWClose"), QStringLiteral("Закрыть отчет"), QKeySequence(Qt::CTRL | Qt::Key_Q), &TrNewQRPreview::AWCloseExecute);
    closeRep->setIcon(icon(QStyle::SP_TitleBarCloseButton));
    // Must stay the last action made: updateActions takes its presence as the sign that all the
    // others exist.
    makeAction(QStringLiteral("AWWindowClose"), QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape), &TrNewQRPreview::AWWindowCloseExecute)->setIcon(icon(QStyle::SP_DialogCloseButton));

    // The program's glyphs when its resources are there; the style's icons stand in otherwise.
    if (TResources::Exists(QStringLiteral("TB_RQRPREVIEW"), rkBitmap)) {
        // The order of the names is the order of the pictures in the strip: picture 0 goes to
        // AVFirst, picture 1 to AVPrior and so on. Inserting a name in the middle shifts every
        // later picture.
        const char *strip[] = {"AVFirst", "AVPrior", "AVNext", "AVLast", "AVZPlus10", "AVZMinus10", "AVZ100",
                               "AVZWidth", "AVZFit", "AVPrinterSetUp", "AVPrint", "AVRepreview", "AVPageSetup",
                               "AVSave", "AVLoad", "AVMMain", "AWClose", "AWWindowClose"};
        const QList<QPixmap> glyphs = TResources::LoadGlyphStrip(QStringLiteral("TB_RQRPREVIEW"), QSize(16, 16));
        // A strip with fewer pictures than names leaves the remaining actions with their style
        // icons.
        for (int i = 0; i < int(std::size(strip)) && i < glyphs.size(); ++i)
            action(QString::fromLatin1(strip[i]))->setIcon(QIcon(glyphs.at(i)));
    }
    if (TResources::Exists(QStringLiteral("RQRPREVIEW"), rkIcon))
        setWindowIcon(TResources::LoadIcon(QStringLiteral("RQRPREVIEW")));

    // The buttons were made in createCentral without a function; from here on they follow the
    // action's text, icon and enabled state.
    m_showTabsButton->setDefaultAction(tabs);
    m_closeReportButton->setDefaultAction(closeRep);

    // The pane's own menu.
    m_pane->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A null entry stands for a separator.
    const char *paneActions[] = {"AVMShowTab", "AVMMain", nullptr, "AVFirst", "AVPrior", "AVNext", "AVLast", nullptr,
                                 "AVZPlus10", "AVZMinus10", "AVZ100", "AVZWidth", "AVZFit", nullptr,
                                 "AVPrinterSetUp", "AVPrint", "AVRepreview", "AVPageSetup", nullptr, "AVSave", "AVLoad"};
    for (const char *n : paneActions) {
        if (!n) {
            // Each gap needs a separator object of its own, since a widget holds the same action
            // only once.
            auto *sep = new QAction(m_pane);
            sep->setSeparator(true);
            m_pane->addAction(sep);
        } else {
            m_pane->addAction(action(QString::fromLatin1(n)));
        }
    }
}

void TrNewQRPreview::createToolBars()
{
    auto *pages = addToolBar(QStringLiteral("Страницы"));
    pages->setObjectName(QStringLiteral("TBPages"));
    pages->addAction(action(QStringLiteral("AVFirst")));
    pages->addAction(action(QStringLiteral("AVPrior")));
    m_pageEdit = new QSpinBox;
    m_pageEdit->setObjectName(QStringLiteral("EPageNum"));
    m_pageEdit->setRange(1, 1);
    m_pageEdit->setMinimumWidth(60);
    // The page follows each keystroke: typing 12 over a 5 goes to page 1 first and then to page
    // 12, if the report has that many.
    m_pageEdit->setKeyboardTracking(true);
    // Only the user's input may turn the page. While m_refreshing is set, the value comes from
    // refreshStatus, and sending it back to the pane would be an echo. An emptied field is not
    // taken as a page number.
    connect(m_pageEdit, &QSpinBox::valueChanged, this, [this](int page) {
        if (!m_refreshing && m_pageEdit->text().trimmed() != QString())
            m_pane->setPageNumber(page);
    });
    pages->addWidget(m_pageEdit);
    pages->addAction(action(QStringLiteral("AVNext")));
    pages->addAction(action(QStringLiteral("AVLast")));

    auto *view = addToolBar(QStringLiteral("Просмотр"));
    view->setObjectName(QStringLiteral("TBView"));
    for (const char *n : {"AVZPlus10", "AVZMinus10", "AVZFit", "AVZ100", "AVZWidth"})
        view->addAction(action(QString::fromLatin1(n)));

    auto *print = addToolBar(QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("TBPrint"));
    for (const char *n : {"AVPrinterSetUp", "AVPrint", "AVRepreview", "AVPageSetup", "AVSave", "AVLoad", "AVMMain"})
        print->addAction(action(QString::fromLatin1(n)));
    // Splits the button in two: a click on it goes to the next report through AVMMainExecute, the
    // arrow beside it opens the list of reports.
    if (auto *b = qobject_cast<QToolButton *>(print->widgetForAction(action(QStringLiteral("AVMMain")))))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    auto *close = addToolBar(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("TBClose"));
    close->addAction(action(QStringLiteral("AWWindowClose")));
    if (auto *b = qobject_cast<QToolButton *>(close->widgetForAction(action(QStringLiteral("AWWindowClose")))))
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TrNewQRPreview::createCentral()
{
    // Made first because createActions attaches it to AVMMain and the report items need it as
    // their parent.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("previewReportsMenu"));

    auto *central = new QWidget;
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_titleStrip = new QWidget;
    m_titleStrip->setObjectName(QStringLiteral("PanelTitle"));
    m_titleStrip->setToolTip(QStringLiteral("Название отчета"));
    auto *h = new QHBoxLayout(m_titleStrip);
    h->setContentsMargins(2, 1, 2, 1);
    m_showTabsButton = new QToolButton;
    m_showTabsButton->setObjectName(QStringLiteral("SBShowTabs"));
    m_showTabsButton->setAutoRaise(true);
    m_showTabsButton->setIconSize(QSize(10, 10));
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("LTitle"));
    // With an ignored width hint, a long report title is clipped instead of forcing the window to
    // grow wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_closeReportButton = new QToolButton;
    m_closeReportButton->setObjectName(QStringLiteral("SBCloseReport"));
    m_closeReportButton->setAutoRaise(true);
    m_closeReportButton->setIconSize(QSize(10, 10));
    h->addWidget(m_showTabsButton);
    h->addWidget(m_title, 1);
    h->addWidget(m_closeReportButton);
    v->addWidget(m_titleStrip);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("reportTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setVisible(false);
    // Reacts to the user choosing a tab. The tab bar sends the same signal when tabs are added,
    // removed or selected by code; those places set m_refreshing, and an index of -1 means that no
    // tab is left.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_refreshing || index < 0)
            return;
        TQRPrinter *p = printerOf(m_tabs->tabData(index));
        // Skips the report already shown, so selecting its tab does not load it into the pane
        // again.
        if (p && p != m_pane->current()) {
            m_pane->showReport(p);
            updateActions();
        }
    });
    v->addWidget(m_tabs);

    m_pane = new TQRPreview;
    m_pane->setObjectName(QStringLiteral("previewPane"));
    v->addWidget(m_pane, 1);
    setCentralWidget(central);

    // The menu and the tabs are changed only in answer to these signals, whichever code added,
    // removed or replaced the report. Page, zoom and scroll changes need just a refresh.
    connect(m_pane, &TQRPreview::reportAdded, this, &TrNewQRPreview::onReportAdded);
    connect(m_pane, &TQRPreview::reportRemoved, this, &TrNewQRPreview::onReportRemoved);
    connect(m_pane, &TQRPreview::reportReplaced, this, &TrNewQRPreview::onReportReplaced);
    connect(m_pane, &TQRPreview::pageChanged, this, &TrNewQRPreview::updateActions);
    connect(m_pane, &TQRPreview::zoomChanged, this, &TrNewQRPreview::updateActions);
    connect(m_pane, &TQRPreview::pagesChanged, this, &TrNewQRPreview::updateActions);
    connect(m_pane, &TQRPreview::scrolled, this, &TrNewQRPreview::updateActions);
}

void TrNewQRPreview::createStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("statusBar"));
    // The page, the zoom, the progress (its place) and the last message.
    // formerly StatusPanel1, StatusPanel2, StatusPanel3, StatusPanel4
    static const char *const kPanelNames[] = { "pagePanel", "zoomPanel", "progressPanel", "messagePanel" };
    for (int i = 0; i < 4; ++i) {
        m_panel[i] = new QLabel;
        m_panel[i]->setObjectName(QLatin1String(kPanelNames[i]));
    }
    m_panel[0]->setMinimumWidth(90);
    m_panel[1]->setMinimumWidth(50);
    m_progressPanel = new QWidget;
    m_progressPanel->setObjectName(QStringLiteral("progressPanel"));
    m_progressPanel->setFixedWidth(192);
    // The bar lies over the status bar itself, not inside panel 3, so it may reach past it.
    m_progress = new QProgressBar(sb);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);
    sb->addWidget(m_panel[0]);
    sb->addWidget(m_panel[1]);
    sb->addWidget(m_progressPanel);
    sb->addWidget(m_panel[3], 1);
    // The loop made a label for all four places, but the third one is filled by m_progressPanel.
    // m_panel[2] stays null from here on, so code that walks through m_panel must skip it.
    delete m_panel[2];
    m_panel[2] = nullptr;
    // The progress bar is in no layout, so it has to be placed again by hand whenever the status
    // bar changes its size.
    sb->installEventFilter(this);
}

// The event is only watched: the base class's answer is returned, so the status bar still handles
// its own resize.
bool TrNewQRPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == statusBar() && event->type() == QEvent::Resize)
        layoutStatusPanels();
    return QMainWindow::eventFilter(watched, event);
}

void TrNewQRPreview::layoutStatusPanels()
{
    // A narrow status bar gives panel 3 only what panels 1 and 2, the height and 3 pixels
    // leave; the progress bar sits 2 pixels below the top, 3 pixels right of panel 1 and is
    // 48 pixels wider than panel 3.
    QStatusBar *sb = statusBar();
    const int p1 = m_panel[0]->width();
    const int p2 = m_panel[1]->width();
    int w3 = 192;
    if (sb->width() - p1 - sb->height() - 3 < p1 + p2 + 225)
        w3 = std::max(0, sb->width() - p1 - p2 - sb->height() - 3);
    m_progressPanel->setFixedWidth(w3);
    // QRect::right() is left + width - 1, hence the extra 1. With panel 1 at x = 2 and 90 wide,
    // right() is 91 and the bar starts at 95. The bar is at least 4 pixels high, even in a very
    // low status bar.
    m_progress->setGeometry(m_panel[0]->geometry().right() + 1 + 3, 2, w3 + 48, std::max(4, sb->height() - 4));
    // Keeps the bar above the panels it overlaps, which are its siblings in the status bar.
    m_progress->raise();
}

// ---- notifications ----------------------------------------------------------------------

QAction *TrNewQRPreview::menuItemOf(TQRPrinter *printer) const
{
    // Compares addresses only. Null means the printer has no item yet or has already lost it.
    for (QAction *a : m_menu->actions())
        if (printerOf(a->data()) == printer)
            return a;
    return nullptr;
}

// The index is looked up anew each time because removing a tab shifts those after it. Gives -1
// when the printer has no tab.
int TrNewQRPreview::tabOf(TQRPrinter *printer) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (printerOf(m_tabs->tabData(i)) == printer)
            return i;
    return -1;
}

// Adds whatever the printer still lacks: the watch, the menu item and the tab are each checked on
// their own, so a second call for the same printer makes no duplicates.
void TrNewQRPreview::onReportAdded(TQRPreview *pane, TQRPrinter *printer)
{
    // One existing tab means that the second report is arriving, and the tab row opens by itself.
    // With more tabs already there the row stays as the user left it, so a third report does not
    // reopen a hidden one.
    if (m_tabs->count() == 1)
        setTabsVisible(pane->reportCount() > 1);
    watchPrinter(printer);
    if (!menuItemOf(printer)) {
        const QString title = cleanTitle(printer->title());
        // Taken from the property rather than the action's text, because the text has its '&'
        // doubled and would not match a plain caption.
        const QStringList used = [this] {
            QStringList l;
            for (QAction *a : m_menu->actions())
                l.append(a->property(kCaptionProperty).toString());
            return l;
        }();
        // Takes the lowest free number for this title: with "1 Invoice" in the menu the next
        // Invoice becomes "2 Invoice", while a first Act becomes "1 Act". Numbers of closed
        // reports are used again.
        int n = 1;
        while (used.contains(QStringLiteral("%1 %2").arg(n).arg(title)))
            ++n;
        // The title goes in last, so a "%1" inside it is not taken for a placeholder.
        const QString caption = QStringLiteral("%1 %2").arg(n).arg(title);
        // '&' in a title is text, not a mnemonic.
        auto *item = new QAction(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")), m_menu);
        item->setProperty(kCaptionProperty, caption);
        item->setData(QVariant::fromValue<QObject *>(printer));
        item->setCheckable(true);
        // Reads the printer from the item at the time of the click, because onReportReplaced may
        // have put another one there since.
        connect(item, &QAction::triggered, this, [this, item] {
            if (TQRPrinter *p = printerOf(item->data()))
                m_pane->showReport(p);
            updateActions();
        });
        m_menu->addAction(item);
    }
    if (tabOf(printer) < 0) {
        QAction *item = menuItemOf(printer);
        // The first tab added becomes current at once and sends currentChanged before its data is
        // set; the flag keeps that handler out.
        m_refreshing = true;
        const QString caption = item->property(kCaptionProperty).toString();
        // Cut before '&' is doubled, so the limit counts the characters seen and never splits a
        // doubled pair. The tooltip carries the whole caption.
        const int i = m_tabs->addTab(cutCaption(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        m_tabs->setTabData(i, QVariant::fromValue<QObject *>(printer));
        m_tabs->setTabToolTip(i, caption);
        m_refreshing = false;
    }
    updateActions();
}

// Connects a printer once. A second set of connections would run the handlers twice for every
// signal.
void TrNewQRPreview::watchPrinter(TQRPrinter *printer)
{
    if (m_watched.contains(printer))
        return;
    m_watched.insert(printer);
    // The window is given as the context object, so the disconnect in unwatchPrinter removes this
    // lambda too.
    connect(printer, &TQRPrinter::progressChanged, this,
            [this, printer](int percent) { ReportProgress(printer, percent); });
    connect(printer, &TQRPrinter::stateChanged, this, &TrNewQRPreview::updateActions);
}

void TrNewQRPreview::unwatchPrinter(TQRPrinter *printer)
{
    // Only the address may be used: the printer can be half destroyed.
    if (m_watched.remove(printer))
        disconnect(static_cast<QObject *>(printer), nullptr, this, nullptr);
}

// Called when the pane has already dropped the report, so reportCount() is the number left.
// Removing the last one closes the window and with it ends a modal preview.
void TrNewQRPreview::onReportRemoved(TQRPreview *pane, TQRPrinter *printer)
{
    unwatchPrinter(printer);
    // Deleting the action also takes it out of the menu.
    if (QAction *item = menuItemOf(printer))
        delete item;
    const int t = tabOf(printer);
    if (t >= 0) {
        // Removing the current tab makes another one current; without the flag that signal would
        // switch the pane in the middle of the removal.
        m_refreshing = true;
        m_tabs->removeTab(t);
        m_refreshing = false;
    }
    // The tab row shows only while there is more than one report.
    if (pane->reportCount() < 2 && m_tabsShown)
        setTabsVisible(false);
    if (pane->reportCount() > 0) {
        // Falls back to the first report so that the pane is not left without a current one.
        // AWCloseExecute afterwards moves on to the closed report's neighbour.
        pane->showReport(pane->report(0));
        updateActions();
    } else {
        close();
    }
}

// The new printer takes over the menu item and the tab of the old one, so a rebuilt report keeps
// its caption, number and place in the list. With no old printer it is treated as an added report.
void TrNewQRPreview::onReportReplaced(TQRPreview *pane, TQRPrinter *oldPrinter, TQRPrinter *newPrinter)
{
    if (!oldPrinter) {
        onReportAdded(pane, newPrinter);
    } else {
        unwatchPrinter(oldPrinter);
        watchPrinter(newPrinter);
        if (QAction *item = menuItemOf(oldPrinter))
            item->setData(QVariant::fromValue<QObject *>(newPrinter));
        const int t = tabOf(oldPrinter);
        if (t >= 0)
            m_tabs->setTabData(t, QVariant::fromValue<QObject *>(newPrinter));
    }
    if (m_pageEdit->value() != pane->pageNumber()) {
        // Blocked so that the reset to 1 does not turn the page in the pane. updateActions below
        // then writes the pane's real page number.
        const QSignalBlocker block(m_pageEdit);
        m_pageEdit->setValue(1);
    }
    updateActions();
}

// All reports share one bar, so the latest signal decides what it shows.
void TrNewQRPreview::ReportProgress(TQRPrinter *printer, int percent)
{
    m_progress->setValue(std::clamp(percent, 0, 100));
    // Visible from 1 to 99 percent; 0 and 100 both hide it, so the end of a generation needs no
    // separate signal.
    m_progress->setVisible(percent >= 1 && percent <= 99);
    Q_UNUSED(printer);
    // Must follow the change of the bar's visibility, because AVPageSetup is enabled only while
    // the bar is hidden.
    updateActions();
}

// ---- state ------------------------------------------------------------------------------

bool TrNewQRPreview::tabsVisible() const { return m_tabsShown; }

// Keeps the wish in m_tabsShown, since the tab bar's isVisible() is also false whenever the window
// itself is hidden. The action's caption names what the next click will do.
void TrNewQRPreview::setTabsVisible(bool on)
{
    m_tabsShown = on;
    m_tabs->setVisible(on);
    QAction *a = action(QStringLiteral("AVMShowTab"));
    if (a) {
        const QString caption = on ? QStringLiteral("Скрыть закладки") : QStringLiteral("Показать закладки");
        a->setText(caption);
        a->setToolTip(caption);
    }
}

// Writes the title, page, zoom and current tab into the widgets. m_refreshing is held throughout,
// so the page field and the tab bar do not send these values back to the pane as if the user had
// entered them.
void TrNewQRPreview::refreshStatus()
{
    TQRPrinter *cur = m_pane->current();
    m_refreshing = true;
    m_pageEdit->setEnabled(cur != nullptr);
    if (cur) {
        const QString title = cleanTitle(cur->title());
        m_title->setText(title);
        // The tooltip keeps the title as the report gave it, with its line breaks.
        m_title->setToolTip(cur->title());
        m_panel[0]->setText(QStringLiteral("%1 из %2").arg(m_pane->pageNumber()).arg(m_pane->pageCount()));
        m_panel[1]->setText(QStringLiteral("%1%").arg(m_pane->zoom()));
        // The range comes before the value because a spin box cuts a value to its range: page 7
        // set under an old maximum of 3 would show 3. A report without pages still gets the valid
        // range 1 to 1.
        m_pageEdit->setRange(1, std::max(1, m_pane->pageCount()));
        m_pageEdit->setValue(m_pane->pageNumber());
        m_tabs->setCurrentIndex(tabOf(cur));
    } else {
        m_title->clear();
        m_title->setToolTip(QString());
        m_panel[0]->clear();
        m_panel[1]->clear();
        m_pageEdit->setRange(1, 1);
        m_pageEdit->setValue(1);
        m_tabs->setCurrentIndex(-1);
    }
    m_refreshing = false;
}

// At most one of the three is marked. When fitting to the width happens to give 100 percent, only
// AVZWidth is checked, since the mode is not a plain percentage.
void TrNewQRPreview::markZoom()
{
    action(QStringLiteral("AVZ100"))->setChecked(m_pane->zoomMode() == TQRPreview::zmPercent && m_pane->zoom() == 100);
    action(QStringLiteral("AVZWidth"))->setChecked(m_pane->zoomMode() == TQRPreview::zmPageWidth);
    action(QStringLiteral("AVZFit"))->setChecked(m_pane->zoomMode() == TQRPreview::zmWholePage);
}

// Works everything out from the pane's present state and keeps nothing from earlier calls, so it
// may be called at any time and as often as needed.
void TrNewQRPreview::updateActions()
{
    if (!action(QStringLiteral("AWWindowClose")))
        return;  // still being built
    TQRPrinter *cur = m_pane->current();
    const bool has = cur != nullptr;
    const int page = m_pane->pageNumber();
    const int count = m_pane->pageCount();
    const QScrollBar *h = m_pane->horizontalScrollBar();
    const QScrollBar *v = m_pane->verticalScrollBar();
    // Means the end of the whole report, not of a page. At the foot of page 2 of 3 scrolling down
    // stays enabled, because AVSDownExecute then turns to page 3.
    const bool atBottom = v->value() >= v->maximum() && page >= count;
    // Printing, saving, loading and rebuilding wait until the current report is complete; moving
    // about and zooming work on the pages that are there.
    const bool generated = has && cur->isGenerated() && !isBusy();
    const bool several = m_pane->reportCount() > 1;
    // Does not check for null: each name used below must have been made in createActions, so
    // renaming an action means changing it here too.
    auto set = [this](const char *name, bool on) { action(QString::fromLatin1(name))->setEnabled(on); };
    set("AVFirst", has && page > 1);
    set("AVPrior", has && page > 1);
    set("AVNext", has && page < count);
    set("AVLast", has && page < count);
    set("AVSUp", has);
    set("AVSDown", has && !atBottom);
    set("AVSLeft", has && h->value() > 0);
    set("AVSRight", has && h->value() < h->maximum());
    set("AVSHome", has && h->value() > 0);
    set("AVSEnd", has && h->value() < h->maximum());
    set("AVSFirstLine", has && v->value() > 0);
    set("AVSLastLine", has && !atBottom);
    set("AVZPlus10", has && m_pane->zoom() < TQRPreview::kMaxZoom);
    set("AVZMinus10", has && m_pane->zoom() > TQRPreview::kMinZoom);
    set("AVZ100", has);
    set("AVZWidth", has);
    set("AVZFit", has);
    set("AVPrinterSetUp", generated);
    set("AVPrint", generated);
    set("AVRepreview", generated && cur->reportForm());
    set("AVPageSetup", generated && m_progress->isHidden() && cur->reportForm());
    set("AVSave", generated);
    set("AVLoad", generated);
    set("AVMMain", several);
    set("AVMLeft", several);
    set("AVMRight", several);
    set("AVMItem", true);
    set("AVMShowTab", several);
    QAction *closeRep = action(QStringLiteral("AWClose"));
    closeRep->setVisible(m_pane->reportCount() > 0);
    closeRep->setEnabled(has);
    set("AWWindowClose", true);
    // Also undoes the toggle a checkable item makes by itself when it is clicked.
    for (QAction *item : m_menu->actions())
        item->setChecked(has && printerOf(item->data()) == cur);
    markZoom();
    refreshStatus();
}

// Every time the window is shown the zoom goes back to 100 percent, also when it had been hidden
// with another zoom.
void TrNewQRPreview::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_pane->current())
        m_pane->setZoom(100);
    updateActions();
}

// Closing is never refused, also during generation; onReportRemoved and the modal loop count on
// close() leading to deletion.
void TrNewQRPreview::closeEvent(QCloseEvent *event)
{
    event->accept();
}

// ---- actions ----------------------------------------------------------------------------

void TrNewQRPreview::AVFirstExecute() { m_pane->setPageNumber(1, true); }
// No check for the first page here: updateActions disables the action there, and a disabled action
// ignores its shortcut too.
void TrNewQRPreview::AVPriorExecute() { m_pane->setPageNumber(m_pane->pageNumber() - 1, true); }
void TrNewQRPreview::AVNextExecute() { m_pane->setPageNumber(m_pane->pageNumber() + 1, true); }
void TrNewQRPreview::AVLastExecute() { m_pane->setPageNumber(m_pane->pageCount(), true); }

// Scrolls one step up; at the top of a page it goes to the foot of the page before, so reading
// backwards runs on without a jump. At the top of page 1 nothing happens.
void TrNewQRPreview::AVSUpExecute()
{
    QScrollBar *v = m_pane->verticalScrollBar();
    if (v->value() <= 0) {
        if (m_pane->pageNumber() > 1) {
            m_pane->setPageNumber(m_pane->pageNumber() - 1, true);
            // The maximum is read after the page is turned, since the pages may differ in height.
            v->setValue(v->maximum());
        }
        return;
    }
    v->setValue(v->value() - v->singleStep());
}

// Finds the foot of the page by trying: the scroll bar cuts the value to its range, so a step that
// changes nothing means the end. With maximum 500, step 20 and value 490, the first press goes to
// 500 and the next one turns the page. A page that fits entirely turns at once.
void TrNewQRPreview::AVSDownExecute()
{
    QScrollBar *v = m_pane->verticalScrollBar();
    const int before = v->value();
    v->setValue(before + v->singleStep());
    if (v->value() == before && m_pane->pageNumber() < m_pane->pageCount()) {
        m_pane->setPageNumber(m_pane->pageNumber() + 1, true);
        v->setValue(0);
    }
}

void TrNewQRPreview::AVSLeftExecute()
{
    QScrollBar *h = m_pane->horizontalScrollBar();
    h->setValue(std::max(0, h->value() - h->singleStep()));
}

// Needs no limit of its own, as the scroll bar stops at its maximum.
void TrNewQRPreview::AVSRightExecute()
{
    QScrollBar *h = m_pane->horizontalScrollBar();
    h->setValue(h->value() + h->singleStep());
}

void TrNewQRPreview::AVSHomeExecute() { m_pane->horizontalScrollBar()->setValue(0); }
void TrNewQRPreview::AVSEndExecute() { m_pane->horizontalScrollBar()->setValue(m_pane->horizontalScrollBar()->maximum()); }
void TrNewQRPreview::AVSFirstLineExecute() { m_pane->verticalScrollBar()->setValue(0); }
void TrNewQRPreview::AVSLastLineExecute() { m_pane->verticalScrollBar()->setValue(m_pane->verticalScrollBar()->maximum()); }

// Steps from the present zoom without rounding, so 87 becomes 97, and stops at the pane's limit.
// After a fit to width or page, the step starts from the zoom that fit produced.
void TrNewQRPreview::AVZPlus10Execute() { m_pane->setZoom(std::min(m_pane->zoom() + 10, TQRPreview::kMaxZoom)); }
void TrNewQRPreview::AVZMinus10Execute() { m_pane->setZoom(std::max(m_pane->zoom() - 10, TQRPreview::kMinZoom)); }
void TrNewQRPreview::AVZ100Execute() { m_pane->setZoom(100); }
void TrNewQRPreview::AVZWidthExecute() { m_pane->zoomToWidth(); }
void TrNewQRPreview::AVZFitExecute() { m_pane->zoomToFit(); }

// With a printer installed it gives the default device and asks nothing. Otherwise it sets up a
// PDF file and lets the user confirm it; null means the user cancelled, and callers must then stop
// quietly.
std::unique_ptr<QPrinter> TrNewQRPreview::printDevice(TQRPrinter *printer)
{
    std::unique_ptr<QPrinter> device = TPrintServices::createPrinter();
    if (TPrintServices::printerInstalled())
        return device;
    // No paper without a printer: the dialog offers the PDF file, named after the report.
    QString name = cleanTitle(printer->title()).trimmed();
    // These characters are not allowed in Windows file names, and the slash would also split the
    // path: "Act 5/7" becomes "Act 5_7".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("Отчет");
    device->setOutputFormat(QPrinter::PdfFormat);
    // A file name the device already carries is kept; the name made from the title is only the
    // fallback, in the user's home folder.
    if (device->outputFileName().isEmpty())
        device->setOutputFileName(QDir::home().filePath(name + QStringLiteral(".pdf")));
    if (!TPrintServices::printDialog(device.get(), this))
        return nullptr;
    return device;
}

// Prints with a progress window that shows when the print takes longer than half a second;
// its button stops the print.
static bool printWithProgress(TQRPrinter *printer, QPrinter *device, int from, int to, QWidget *parent)
{
    QProgressDialog progress(QStringLiteral("Печать отчета..."), QStringLiteral("Прервать"), 0, 1, parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(printer->title());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    // The dialog must not close or reset itself when done reaches total, because its cancelled
    // state is still read after the print.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The print runs in this thread, so the window can be drawn and its button pressed only while
    // the callback handles events. Returning false asks the printer to stop.
    printer->print(device, from, to, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        // Only the progress window takes input, once it shows.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
        return !progress.wasCanceled();
    });
    // False tells the callers to leave out what follows a print: further copies, the message about
    // the file and AfterPrint.
    return !progress.wasCanceled();
}

// Prints the whole report with no question about pages. AfterPrint runs only when the print was
// not stopped, and only if the report has a form with a handler set.
void TrNewQRPreview::printReport(TQRPrinter *printer)
{
    std::unique_ptr<QPrinter> device = printDevice(printer);
    if (!device)
        return;
    // The dialog in printDevice may have left a page range on the device; it is cleared so that it
    // agrees with the full print asked for below, where 0, 0 stands for all pages.
    device->setPrintRange(QPrinter::AllPages);
    device->setFromTo(0, 0);
    if (!printWithProgress(printer, device.get(), 0, 0, this))
        return;
    if (device->outputFormat() == QPrinter::PdfFormat && !device->outputFileName().isEmpty())
        showWrittenFile(device->outputFileName());
    if (TQuickRep *form = printer->reportForm(); form && form->AfterPrint)
        form->AfterPrint(form);
}

// The message stays until another file is written. The tooltip repeats it because a long path may
// not fit into the panel.
void TrNewQRPreview::showWrittenFile(const QString &fileName)
{
    const QString text = QStringLiteral("Записан файл %1").arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()));
    m_panel[3]->setText(text);
    m_panel[3]->setToolTip(text);
}

// Answering No prints just the current report, and with a single report no question is asked.
void TrNewQRPreview::AVPrintExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur)
        return;
    if (m_pane->reportCount() > 1
        && TPrintServices::messageBox(this, QStringLiteral("Печатать все отчеты?"), QMessageBox::Question,
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // Printing handles events, so a report may disappear while an earlier one prints; the list
        // is copied up front and each entry is checked before use.
        QList<QPointer<TQRPrinter>> all;
        // Goes from the last report in the list to the first, so the first one is printed last.
        for (int i = m_pane->reportCount() - 1; i >= 0; --i)
            all.append(m_pane->report(i));
        // A report still being generated has only part of its pages: it is left out, and
        // the user is told which.
        QStringList left;
        for (const QPointer<TQRPrinter> &p : all) {
            if (!p)
                continue;
            if (!p->isGenerated()) {
                left << cleanTitle(p->title());
                continue;
            }
            // Stopping one report does not stop the rest: printReport returns nothing, and the
            // loop goes on with the next.
            printReport(p);
        }
        if (!left.isEmpty())
            TPrintServices::messageBox(this,
                QStringLiteral("Не напечатаны отчеты, которые еще создаются:\n") + left.join(QLatin1Char('\n'))
                    + QStringLiteral("\nНапечатайте их, когда они будут готовы."),
                QMessageBox::Warning);
        return;
    }
    printReport(cur);
}

// Always shows the print dialog, unlike AVPrintExecute, and prints only the current report.
void TrNewQRPreview::AVPrinterSetUpExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur)
        return;
    std::unique_ptr<QPrinter> device = TPrintServices::createPrinter();
    device->setFromTo(1, cur->pageCount());
    if (!TPrintServices::printDialog(device.get(), this))
        return;
    // 0, 0 means all pages and stays so unless the dialog returns a page range or the current
    // page.
    int from = 0, to = 0;
    if (device->printRange() == QPrinter::PageRange) {
        from = device->fromPage();
        to = device->toPage();
    } else if (device->printRange() == QPrinter::CurrentPage) {
        from = to = m_pane->pageNumber();
    }
    // A device that makes copies itself is sent the pages once. Only where it cannot is the print
    // repeated: 3 copies on such a device give three runs, on any other a single run.
    const int copies = std::max(1, device->copyCount() > 1 && !device->supportsMultipleCopies() ? device->copyCount() : 1);
    // Stopping one copy also drops the remaining ones and AfterPrint, which otherwise runs once
    // for all copies together.
    for (int i = 0; i < copies; ++i)
        if (!printWithProgress(cur, device.get(), from, to, this))
            return;
    if (TQuickRep *form = cur->reportForm(); form && form->AfterPrint)
        form->AfterPrint(form);
}

void TrNewQRPreview::AVRepreviewExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur || !cur->reportForm())
        return;
    // The new pages are made before the old ones are given up, so if this throws, the old report
    // stays in the pane.
    TQRPrinter *fresh = cur->reportForm()->regenerate();
    m_pane->replaceReport(cur, fresh);
}

void TrNewQRPreview::AVPageSetupExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur || !cur->reportForm())
        return;
    TQuickRep *form = cur->reportForm();
    // The dialog works on a copy, so cancelling leaves the form's page settings as they were.
    TQRPageSettings settings = form->Page;
    if (!TQRPageSetupDialog::execute(settings, this))
        return;
    // Must be set before regenerate(), which builds the pages from the form.
    form->Page = settings;
    TQRPrinter *fresh = form->regenerate();
    m_pane->replaceReport(cur, fresh);
}

// Picks the format by a 1-based index into the list made by saveFilter: 1 is the page file, 2 and
// up are the export filters. A typed extension can then override the type chosen in the dialog.
void TrNewQRPreview::AVSaveExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur)
        return;
    // The dialog offers the type chosen last, at first the PDF document.
    int index = s_lastSaveType;
    if (index < 1) {
        // Stays 1, the page file, if no filter has the PDF extension. Otherwise position i becomes
        // i + 2: a PDF filter at position 3 is entry 5 in the dialog.
        index = 1;
        const auto filters = TQRExportFilter::standardFilters();
        for (int i = 0; i < int(filters.size()); ++i)
            if (filters.at(size_t(i))->extension() == QLatin1String("PDF"))
                index = i + 2;
    }
    const QString fileName = TPrintServices::saveFileName(this, QStringLiteral("Сохранить отчет"), saveFilter(),
                                                          kPageFileExt, &index);
    if (fileName.isEmpty())
        return;
    // Remembers the type picked in the dialog before a typed extension can change index, so such
    // an exception does not alter the next offer.
    if (index >= 1)
        s_lastSaveType = index;
    // An extension the user typed names the format when it is not the chosen type's.
    const auto filters = TQRExportFilter::standardFilters();
    // Only the part after the last dot counts: "act.v2.html" gives HTML.
    const QString typed = QFileInfo(fileName).suffix().toUpper();
    // Empty when the index lies beyond the filter list; any typed extension then differs from it
    // and is looked up below.
    const QString chosen = index <= 1 ? kPageFileExt
        : index - 2 < int(filters.size()) ? filters.at(size_t(index - 2))->extension() : QString();
    // With PDF chosen, "act.html" is written as HTML. An extension no filter knows, as in
    // "act.v2", leaves the chosen type in force.
    if (!typed.isEmpty() && typed != chosen) {
        if (typed == kPageFileExt)
            index = 1;
        else
            for (int i = 0; i < int(filters.size()); ++i)
                if (filters.at(size_t(i))->extension() == typed) {
                    index = i + 2;
                    break;
                }
    }
    if (index <= 1) {
        cur->saveToFile(fileName);
        showWrittenFile(fileName);
        return;
    }
    // Still out of range here means that no typed extension supplied a known format; the check
    // also protects the access to the list below.
    if (index - 2 >= int(filters.size()))
        throw EReportError(QStringLiteral("Неизвестный формат файла"));
    filters.at(size_t(index - 2))->exportReport(*cur, fileName);
    showWrittenFile(fileName);
}

void TrNewQRPreview::AVLoadExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur)
        return;
    // The dialog needs a variable for the chosen type, but with one entry in the list the result
    // is not used.
    int index = 1;
    const QString filter = pageFileTitle() + QStringLiteral(" (*.") + kPageFileExt + QStringLiteral(")|*.") + kPageFileExt;
    const QString fileName = TPrintServices::openFileName(this, QStringLiteral("Загрузить отчет"), filter,
                                                          kPageFileExt, &index);
    if (fileName.isEmpty())
        return;
    if (!QFile::exists(fileName)) {
        TPrintServices::messageBox(this, QStringLiteral("Файл не создан"), QMessageBox::Warning);
        return;
    }
    // Loads into the current report's printer instead of adding a report, so the menu item and the
    // tab keep their caption.
    cur->loadFromFile(fileName);
    // The page shown before may not exist in the loaded report.
    m_pane->setPageNumber(1);
}

// Goes round in a circle. Adding n keeps the remainder from being negative, as C++ would give for
// -1 % 3: with three reports, one step left from index 0 gives (0 - 1 + 3) % 3 = 2, and one step
// right from 2 gives 0.
void TrNewQRPreview::showNeighbour(int delta)
{
    const int n = m_pane->reportCount();
    if (n < 2)
        return;
    const int i = (m_pane->currentIndex() + delta + n) % n;
    m_pane->showReport(m_pane->report(i));
}

void TrNewQRPreview::AVMMainExecute() { showNeighbour(1); }
void TrNewQRPreview::AVMLeftExecute() { showNeighbour(-1); }
void TrNewQRPreview::AVMRightExecute() { showNeighbour(1); }
void TrNewQRPreview::AVMShowTabExecute() { setTabsVisible(!m_tabsShown); }

void TrNewQRPreview::AWCloseExecute()
{
    TQRPrinter *cur = m_pane->current();
    if (!cur)
        return;
    // Taken before the removal, because afterwards the same index belongs to the report that
    // followed.
    const int index = m_pane->indexOf(cur);
    QPointer<TrNewQRPreview> self(this);
    m_pane->removeReport(cur);
    // With no reports left, onReportRemoved has already closed the window and there is nothing
    // more to show.
    if (!self || m_pane->reportCount() == 0)
        return;
    // Of A, B and C, closing B (index 1) shows C, which has moved to index 1. Closing C finds
    // nothing at index 2 and shows A.
    TQRPrinter *next = m_pane->report(index);
    m_pane->showReport(next ? next : m_pane->report(0));
}

// Qt deletes a window closed this way only later, from the event loop, so guarded() can still
// finish its refresh.
void TrNewQRPreview::AWWindowCloseExecute() { close(); }
