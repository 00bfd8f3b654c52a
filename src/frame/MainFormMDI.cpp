/*
 * Builds the main window of an MDI program and runs its commands. Actions are made first, then the
 * menus and tool bars that show them, then the status bar and the glyphs. Child windows come in
 * through AddChild, and the area's activation signal leads to FormDeactivate on the old form and
 * FormActivate on the new one. The active grid, its report and the data source are shared state:
 * the commands read them when triggered, and UpdateActions enables commands from them, on a timer
 * as well as after a change of child, grid or source. Saving and loading settings is handed to a
 * separate tool.
 */
#include "frame/MainFormMDI.h"

#include "components/ErrorHandler.h"
#include "components/Errors.h"
#include "components/Guard.h"
#include "components/Launcher.h"
#include "components/LayoutShortcuts.h"
#include "components/MessageService.h"
#include "components/ProgramFiles.h"
#include "components/Registry.h"
#include "components/Translations.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/rBackground.h"
#include "components/rColors.h"
#include "components/rDBActions.h"
#include "components/rLocateDlg.h"
#include "components/rSetupFields.h"
#include "components/widgets/DBGrid.h"
#include "frame/AboutBox.h"
#include "frame/AppSettings.h"
#include "frame/BandGripStyle.h"
#include "frame/DialogHelp.h"
#include "frame/FormDBInfo.h"
#include "frame/FormMDI.h"
#include "frame/HelpSystem.h"
#include "frame/SystemUser.h"
#include "print/QRDBGridReport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// The items of a child window's icon menu in the program's words, each with a letter of its
// own (Qt's Russian gives "Свернуть" and "Оставаться сверху" the same one). An item is known
// by the text Qt gave it.
void NameWindowMenuItems(QMenu *menu)
{
    // Each entry pairs Qt's own English text, mnemonic included, with the Russian replacement. The
    // English text must match Qt's exactly, since it also serves as the key of the translation
    // lookup below.
    static const struct
    {
        const char *Qt;
        const char *Ours;
    } names[] = {
        { "&Restore", "&Восстановить" }, { "&Move", "&Переместить" }, { "&Size", "&Размер" },
        { "Mi&nimize", "&Свернуть" },     { "Ma&ximize", "Р&азвернуть" },
        { "Stay on &Top", "Поверх &остальных" }, { "&Close", "&Закрыть" },
    };
    for (QAction *item : menu->actions()) {
        // A menu text may carry its key after a tab, so "&Close\tCtrl+F4" is compared as "&Close".
        // A renamed item loses that tail, because setText replaces the whole text.
        const QString text = item->text().section(QLatin1Char('\t'), 0, 0);
        // The translated and the English text are both tried, so the renaming works whether or not
        // a Qt translation is installed.
        for (const auto &name : names)
            if (text == QMdiSubWindow::tr(name.Qt) || text == QLatin1String(name.Qt))
                item->setText(QString::fromUtf8(name.Ours));
    }
}

// Dynamic property that holds an action's position in the main image list: SetActionImage writes
// it and ActionImageIndex reads it back.
const char *const kImageIndexProperty = "kvImageIndex";
// The filter of the settings files, in the suite's "description|pattern" form.
const QString kRegFilter = QStringLiteral("Файлы реестра (*.reg)|*.reg");

// "description|pattern|..." as a Qt name filter list.
QStringList QtNameFilters(const QString &filter)
{
    // The parts are taken in pairs, and a last part without a partner is dropped. "Text|*.txt"
    // becomes "Text (*.txt)", the form from which Qt reads the pattern; a description that already
    // has a bracket, as in kRegFilter, is kept as it is.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
        result.append(description);
    }
    return result;
}

// A file dialog the message service can answer in tests.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget *parent, const QString &filter, bool save)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(QtNameFilters(filter));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet, while opening accepts a single existing
    // file.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return dialog;
}

// Runs the dialog through the message service. Cancelling and an empty selection both give an
// empty string, which the callers take as the sign to stop.
QString ChosenFile(QFileDialog &dialog)
{
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

TMainFormMDI::TMainFormMDI(QWidget *parent)
    : QMainWindow(parent)
    , m_errorHandler(std::make_unique<TErrorHandler>())
    , m_locateDlg(std::make_unique<TrLocateDlg>())
    , m_regLauncher(std::make_unique<TLauncher>())
    , m_newsLauncher(std::make_unique<TLauncher>())
{
    m_locateDlg->setObjectName(QStringLiteral("rLocateDlg1"));
    m_regLauncher->setObjectName(QStringLiteral("RegLauncher"));
    m_newsLauncher->setObjectName(QStringLiteral("NewsLauncher"));
    // This launcher is given a text file by onNews, not a program, and so uses the shell method.
    m_newsLauncher->LaunchMethod = lmShellExecute;
    setObjectName(QStringLiteral("MainFormMDI"));
    // With this attribute off, closing the frame hides it and does not delete the object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A first start takes most of the screen; afterwards the keeper restores the user's own
    // placement.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(qMax(576, available.width() * 4 / 5), qMax(464, available.height() * 4 / 5));
    setMinimumSize(300, 200);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("ClientArea"));
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // The frame's popup menu ("Свойства...") on the empty client area; a child's own area
    // keeps its own menu.
    m_mdiArea->viewport()->installEventFilter(this);
    // The frame's placement is kept per user and its empty client area painted with the colour
    // or picture the user chose ("Свойства...").
    TrBackground *keeper = TrBackground::Attach(
        this, AppSettings::SettingsKey() + QStringLiteral("\\Background"), TrBackground::Painting);
    keeper->setObjectName(QStringLiteral("rBackground1"));
    keeper->SetColor(rColors::clBtnShadow);

    // Qt's own dialogs and buttons in Russian, and Ctrl-shortcuts under the Russian layout.
    InstallQtTranslations();
    LayoutShortcuts::Install();

    m_errorHandler->setObjectName(QStringLiteral("errorHandler"));
    m_errorHandler->SetIniLocation(flDefault);
    // The log lies in the user's data folder unless the installation names another path.
    m_errorHandler->SetLogLocation(flUserData);
    m_errorHandler->SetSaveLog(false);

    // The order matters: menus and tool bars take the actions by pointer, so those must exist
    // first, and the status panels must exist before the first ShowStatus.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();

    // APrintFormExecute asks this function for a new printer for each job; SetPrinterFactory can
    // put another one in its place.
    m_printerFactory = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
        [this](QMdiSubWindow *window) { Guarded([&] { ChildActivated(window); }, this); });
    // Polling catches changes that send the frame no signal of their own, such as a list that has
    // become empty. A command may therefore lag behind the state by up to a quarter of a second.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(250);
    connect(m_updateTimer, &QTimer::timeout, this,
        [this] { Guarded([this] { UpdateActions(); }, this); });
    m_updateTimer->start();

    // Comes last because it sets icons on the actions made above.
    FormCreate();
}

TMainFormMDI::~TMainFormMDI()
{
    // The area reports activation changes while its children go; the frame is gone by then.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    m_updateTimer->stop();
    // The child windows are deleted after this body, by the base class destructors, when the
    // members of this class are already destroyed. The forms are therefore told now, while the
    // frame is still whole.
    for (QWidget *child : Children())
        if (auto *form = qobject_cast<TFormMDI *>(child))
            form->DetachFrame();
}

// Knows no commands here and gives null for any name, so a caller must test the result.
QAction *TMainFormMDI::ProgramCommand(const QString &) const
{
    return nullptr;
}

// Searches the top-level widgets instead of keeping a pointer, so the result is null when no frame
// exists, and there is no pointer to reset when one is destroyed. With several frames the first
// one found is returned.
TMainFormMDI *TMainFormMDI::Instance()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *frame = qobject_cast<TMainFormMDI *>(w))
            return frame;
    return nullptr;
}

// --- creation ------------------------------------------------------------------------------

void TMainFormMDI::ReadInstallationErrorFiles()
{
    // The suite's installation names the error rules and the log under the suite's key.
    const QString programKey = AppSettings::ProgramKey();
    // Only "\Vesk" itself or a key below it goes on, whatever the letter case. The closing
    // backslash in the second test keeps out a key such as "\Vesk2", which merely begins with the
    // same letters.
    if (programKey.compare(QStringLiteral("\\Vesk"), Qt::CaseInsensitive) != 0
        && !programKey.startsWith(QStringLiteral("\\Vesk\\"), Qt::CaseInsensitive))
        return;
    TRegistry registry;
    if (!registry.OpenKey(AppSettings::SuiteKey(), false))
        return;
    const QString ini = registry.ReadString(QStringLiteral("IniErrors"));
    const QString log = registry.ReadString(QStringLiteral("LogErrors"));
    // An empty value leaves the handler's current file in force, so the installation may name
    // either file without the other.
    if (!ini.isEmpty())
        m_errorHandler->SetIniFile(ini);
    if (!log.isEmpty())
        m_errorHandler->SetLogFile(log);
    registry.CloseKey();
}

void TMainFormMDI::FormCreate()
{
    // The handler gets its rule file, log file and user name before Install, so that it is not put
    // to work half configured.
    ReadInstallationErrorFiles();
    m_errorHandler->SetUserName(DBUserName());
    m_errorHandler->Install();
    InstallHelpRequests();

    SetTitleText(QStringLiteral("База данных не подключена"));
    LoadGlyphs();
}

// Makes an action owned by the frame. The hint serves as tool tip and as status tip; the latter
// reaches event() as a StatusTip event and ends up in the first status panel. An empty shortcut
// leaves the action without a key.
QAction *TMainFormMDI::MakeAction(
    const QString &name, const QString &caption, const QString &hint, const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

TrDBActions *TMainFormMDI::MakeDBAction(const QString &name, int kind)
{
    // Caption, hint, shortcut and state tests come from the kind.
    auto *action = new TrDBActions(TrDBAction(kind), this);
    action->setObjectName(name);
    return action;
}

void TMainFormMDI::CreateActions()
{
    AFirst = MakeDBAction(QStringLiteral("AFirst"), tbaFirst);
    ALast = MakeDBAction(QStringLiteral("ALast"), tbaLast);
    ARefresh = MakeDBAction(QStringLiteral("ARefresh"), tbaRefresh);
    AInsert = MakeDBAction(QStringLiteral("AInsert"), tbaInsert);
    ADelete = MakeDBAction(QStringLiteral("ADelete"), tbaConfirmDelete);
    AEdit = MakeDBAction(QStringLiteral("AEdit"), tbaEdit);
    AView = MakeDBAction(QStringLiteral("AView"), tbaView);
    AFilter = MakeDBAction(QStringLiteral("AFilter"), tbaCustom);
    AFilter->setText(QStringLiteral("&Выбрать..."));
    AFilter->SetHint(QStringLiteral("Выбрать записи"));
    AFilter->SetNegative(DBOptions({ tboEditing }));
    // The action, not its tool button, holds whether the register is narrowed by a search:
    // Qt gives a button its action's state whenever the action changes.
    AFilter->setCheckable(true);
    // Record shortcuts act only where a grid or the frame has the focus, so that Del and Ins
    // keep working in the editors of dialogs.
    for (QAction *a : { AInsert, ADelete, AEdit })
        a->setShortcutContext(Qt::WindowShortcut);

    ADeleteGroup = MakeAction(QStringLiteral("ADeleteGroup"), QStringLiteral("Удалить &группу"),
        QStringLiteral("Удалить группу записей"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ADeleteGroup->setEnabled(false);
    AFind = MakeAction(QStringLiteral("AFind"), QStringLiteral("Н&айти..."),
        QStringLiteral("Найти запись"), QKeySequence(Qt::CTRL | Qt::Key_F));
    AFind->setData(0);
    AFindNext = MakeAction(QStringLiteral("AFindNext"), QStringLiteral("На&йти далее"),
        QStringLiteral("Продолжить поиск"), QKeySequence(Qt::Key_F3));
    AFindNext->setData(1);
    APrintForm = MakeAction(QStringLiteral("APrintForm"), QStringLiteral("&Напечатать"),
        QStringLiteral("Напечатать экранную форму"));
    APrintGrid = MakeAction(QStringLiteral("APrintGrid"), QStringLiteral("Напе&чатать..."),
        QStringLiteral("Напечатать таблицу..."));
    ASetupGrid = MakeAction(QStringLiteral("ASetupGrid"), QStringLiteral("На&стройка..."),
        QStringLiteral("Настроить просмотр"));
    APropForm = MakeAction(QStringLiteral("APropForm"), QStringLiteral("С&войства..."),
        QStringLiteral("Свойства формы"));
    ACut = MakeAction(QStringLiteral("ACut"), QStringLiteral("&Вырезать"),
        QStringLiteral("Вырезать выделенный фрагмент в буфер"), QKeySequence(Qt::CTRL | Qt::Key_X));
    ACopy = MakeAction(QStringLiteral("ACopy"), QStringLiteral("&Копировать"),
        QStringLiteral("Копировать выделенный фрагмент в буфер"),
        QKeySequence(Qt::CTRL | Qt::Key_C));
    APaste = MakeAction(QStringLiteral("APaste"), QStringLiteral("В&ставить"),
        QStringLiteral("Поместить фрагмент из буфера"), QKeySequence(Qt::CTRL | Qt::Key_V));
    // The clipboard keys belong to the focused editor; the actions only offer them in the menu.
    for (QAction *a : { ACut, ACopy, APaste })
        a->setShortcutContext(Qt::WidgetShortcut);
    ATileVertical = MakeAction(QStringLiteral("ATileVertical"), QStringLiteral("&Рядом"),
        QStringLiteral("Расположить окна рядом"));
    ATileHorizontal = MakeAction(QStringLiteral("ATileHorizontal"),
        QStringLiteral("&Друг под другом"), QStringLiteral("Расположить окна друг под другом"));
    ACascade = MakeAction(QStringLiteral("ACascade"), QStringLiteral("&Каскадом"),
        QStringLiteral("Расположить окна каскадом"));
    AArrange = MakeAction(QStringLiteral("AArrange"), QStringLiteral("&Упорядочить значки"),
        QStringLiteral("Упорядочить свернутые окна"));
    AClose = MakeAction(QStringLiteral("AClose"), QStringLiteral("&Закрыть"),
        QStringLiteral("Закрыть активное окно"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    ADict = MakeAction(
        QStringLiteral("ADict"), QStringLiteral("&Справочники"), QStringLiteral("Справочники"));
    ADict->setEnabled(false);
    AExit = MakeAction(QStringLiteral("AExit"), QStringLiteral("&Выход"),
        QStringLiteral("Выйти из программы"), QKeySequence(Qt::ALT | Qt::Key_F4));
    ARegFrom = MakeAction(QStringLiteral("ARegFrom"), QStringLiteral("Со&хранить настройки..."),
        QStringLiteral("Сохранить настройки"));
    ARegFrom->setStatusTip(QStringLiteral("Сохранить личные настройки в файл"));
    ARegTo = MakeAction(QStringLiteral("ARegTo"), QStringLiteral("&Загрузить настройки..."),
        QStringLiteral("Загрузить настройки"));
    ARegTo->setStatusTip(QStringLiteral("Загрузить личные настройки из файла"));

    openAction = MakeAction(QStringLiteral("openAction"), QStringLiteral("&Подключить..."), QString());
    databasePropertiesAction = MakeAction(QStringLiteral("databasePropertiesAction"), QStringLiteral("&Свойства..."), QString());
    deleteSettingsAction = MakeAction(QStringLiteral("deleteSettingsAction"), QStringLiteral("&Удалить настройки"),
        QStringLiteral("Удалить личные настройки из системного реестра"));
    helpContentsAction = MakeAction(QStringLiteral("helpContentsAction"), QStringLiteral("&Содержание"), QString());
    helpIndexAction = MakeAction(QStringLiteral("helpIndexAction"), QStringLiteral("&Указатель"), QString());
    newsAction = MakeAction(QStringLiteral("newsAction"), QStringLiteral("&Что нового?"), QString());
    aboutAction = MakeAction(QStringLiteral("aboutAction"), QStringLiteral("&О программе"), QString());

    ConnectGuarded(openAction, &QAction::triggered, this, [this] { onOpenDatabase(openAction); });
    ConnectGuarded(databasePropertiesAction, &QAction::triggered, this, &TMainFormMDI::onDatabaseProperties);
    ConnectGuarded(AFilter, &QAction::triggered, this, [this] {
        // A click does not change the state by itself; the search dialog decides it.
        AFilter->setChecked(!AFilter->isChecked());
        AFilterExecute();
    });
    ConnectGuarded(APrintForm, &QAction::triggered, this, &TMainFormMDI::APrintFormExecute);
    ConnectGuarded(AFind, &QAction::triggered, this, [this] { m_locateDlg->Execute(false); });
    ConnectGuarded(AFindNext, &QAction::triggered, this, [this] { m_locateDlg->Execute(true); });
    ConnectGuarded(APropForm, &QAction::triggered, this, [this] {
        if (TrBackground *keeper = TrBackground::Of(this))
            keeper->Execute();
    });
    // GridSetup returns null for a null grid, so the command does nothing while no grid is active.
    ConnectGuarded(ASetupGrid, &QAction::triggered, this, [this] {
        if (TrSetupFields *setup = GridSetup(m_activeGrid))
            setup->Execute();
    });
    // The cast gives null both when there is no report and when the object is of another type.
    // UpdateActions makes the same test to enable the command.
    ConnectGuarded(APrintGrid, &QAction::triggered, this, [this] {
        if (auto *report = qobject_cast<TQRDBGridReport *>(m_activeGridReport.data()))
            report->Preview();
    });
    ConnectGuarded(ACut, &QAction::triggered, this, [this] { RunClipboard("cut"); });
    ConnectGuarded(ACopy, &QAction::triggered, this, [this] { RunClipboard("copy"); });
    ConnectGuarded(APaste, &QAction::triggered, this, [this] { RunClipboard("paste"); });
    ConnectGuarded(ATileVertical, &QAction::triggered, this, [this] {
        // Side by side: each child the full height, the widths shared.
        const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
        const QList<QMdiSubWindow *> shown = [&] {
            QList<QMdiSubWindow *> list;
            for (QMdiSubWindow *w : windows)
                if (!w->isMinimized() && w->isVisible())
                    list.append(w);
            return list;
        }();
        if (shown.isEmpty())
            return;
        const QSize area = m_mdiArea->viewport()->size();
        // Integer division may leave a few pixels free at the right: three children in 1000 pixels
        // get 333 each, and one pixel stays empty. The list is not empty here, so there is no
        // division by zero.
        const int width = area.width() / int(shown.size());
        int x = 0;
        for (QMdiSubWindow *w : shown) {
            // A maximized child has to return to its normal state first, so that the geometry set
            // next applies to a normal window.
            w->showNormal();
            w->setGeometry(x, 0, width, area.height());
            x += width;
        }
    });
    // One above the other: full width, the height shared. Minimized and hidden children are left
    // where they are.
    ConnectGuarded(ATileHorizontal, &QAction::triggered, this, [this] {
        const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
        QList<QMdiSubWindow *> shown;
        for (QMdiSubWindow *w : windows)
            if (!w->isMinimized() && w->isVisible())
                shown.append(w);
        if (shown.isEmpty())
            return;
        const QSize area = m_mdiArea->viewport()->size();
        // Rounded down as in the side-by-side layout: four children in 702 pixels get 175 each,
        // and two pixels stay free at the bottom.
        const int height = area.height() / int(shown.size());
        int y = 0;
        for (QMdiSubWindow *w : shown) {
            w->showNormal();
            w->setGeometry(0, y, area.width(), height);
            y += height;
        }
    });
    ConnectGuarded(ACascade, &QAction::triggered, this, [this] { CascadeChildren(); });
    ConnectGuarded(AArrange, &QAction::triggered, this, [this] {
        // Minimized children in a row along the bottom of the area.
        const QSize area = m_mdiArea->viewport()->size();
        int x = 0;
        for (QMdiSubWindow *w : m_mdiArea->subWindowList()) {
            if (!w->isMinimized())
                continue;
            const QSize s = w->size();
            // The place is worked out from the child's own height, so that bars of different
            // heights still stand on the same bottom edge.
            w->move(x, area.height() - s.height());
            x += s.width();
        }
    });
    ConnectGuarded(AClose, &QAction::triggered, this, [this] {
        // The child may refuse to close. If it accepts, the sub-window and its form are deleted,
        // because AddChild sets WA_DeleteOnClose on the sub-window.
        if (QMdiSubWindow *w = m_mdiArea->activeSubWindow())
            w->close();
    });
    ConnectGuarded(ADict, &QAction::triggered, this, &TMainFormMDI::ADictExecute);
    ConnectGuarded(AExit, &QAction::triggered, this, &TMainFormMDI::AExitExecute);
    ConnectGuarded(ARegFrom, &QAction::triggered, this, &TMainFormMDI::ARegFromExecute);
    ConnectGuarded(ARegTo, &QAction::triggered, this, &TMainFormMDI::ARegToExecute);
    ConnectGuarded(deleteSettingsAction, &QAction::triggered, this, &TMainFormMDI::onDeleteSettings);
    ConnectGuarded(helpContentsAction, &QAction::triggered, this, &TMainFormMDI::onHelpContents);
    ConnectGuarded(helpIndexAction, &QAction::triggered, this, &TMainFormMDI::onHelpIndex);
    // F1 in the frame: the page of the active child window; a dialog has its own F1.
    auto *helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("helpKey"));
    helpKey->setContext(Qt::WindowShortcut);
    ConnectGuarded(helpKey, &QShortcut::activated, this, &TMainFormMDI::onHelpKey);
    ConnectGuarded(newsAction, &QAction::triggered, this, &TMainFormMDI::onNews);
    ConnectGuarded(aboutAction, &QAction::triggered, this, &TMainFormMDI::onAbout);

    // A shortcut works through a widget that holds its action, so the actions are added to the
    // frame itself and do not depend on a menu or tool bar for their keys. Cut, copy and paste are
    // left out on purpose: their keys must stay with the focused editor.
    addActions({ AFirst, ALast, ARefresh, AInsert, ADelete, AEdit, AView, AFilter, ADeleteGroup,
        AFind, AFindNext, APrintForm, APrintGrid, ASetupGrid, APropForm, ATileVertical,
        ATileHorizontal, ACascade, AArrange, AClose, ADict, AExit, ARegFrom, ARegTo });
}

void TMainFormMDI::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    databaseMenu = bar->addMenu(QStringLiteral("&База данных"));
    databaseMenu->setObjectName(QStringLiteral("databaseMenu"));
    databaseMenu->addAction(openAction);
    databaseMenu->addSeparator();
    databaseMenu->addAction(databasePropertiesAction);
    databaseMenu->addSeparator();
    databaseMenu->addAction(AExit);

    editMenu = bar->addMenu(QStringLiteral("&Правка"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    editMenu->addActions({ AInsert, AEdit, AView });
    editMenu->addSeparator();
    editMenu->addActions({ ADelete, ADeleteGroup });
    editMenu->addSeparator();
    editMenu->addActions({ ACut, ACopy, APaste });

    viewMenu = bar->addMenu(QStringLiteral("П&росмотр"));
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    viewMenu->addActions({ AFirst, ALast, ARefresh, AFilter });
    viewMenu->addSeparator();
    viewMenu->addActions({ AFind, AFindNext });
    viewMenu->addSeparator();
    viewMenu->addAction(APrintGrid);
    viewMenu->addAction(ASetupGrid);
    // A second name for the same action, not a second menu item.
    SetupGridItem = ASetupGrid;

    windowsMenu = bar->addMenu(QStringLiteral("&Окна"));
    windowsMenu->setObjectName(QStringLiteral("windowsMenu"));
    windowsMenu->addActions({ ATileVertical, ATileHorizontal, ACascade, AArrange });
    windowsMenu->addSeparator();
    windowsMenu->addAction(AClose);
    windowsMenu->addSeparator();
    windowsMenu->addAction(APrintForm);
    // UpdateWindowMenu deletes whatever follows this separator, so a fixed item of this menu must
    // be added before it.
    m_windowListSeparator = windowsMenu->addSeparator();
    // The list of children is made anew whenever the menu opens, so opening, closing or renaming a
    // child needs no bookkeeping here.
    connect(windowsMenu, &QMenu::aboutToShow, this,
        [this] { Guarded([this] { UpdateWindowMenu(); }, this); });

    setupMenu = bar->addMenu(QStringLiteral("&Настройка"));
    setupMenu->setObjectName(QStringLiteral("setupMenu"));
    setupMenu->addAction(ADict);
    setupMenu->addSeparator();
    setupMenu->addActions({ ARegFrom, ARegTo, deleteSettingsAction });
    setupMenu->addSeparator();
    setupMenu->addAction(APropForm);

    helpMenu = bar->addMenu(QStringLiteral("&Справка"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addActions({ helpContentsAction, helpIndexAction, newsAction });
    helpMenu->addSeparator();
    helpMenu->addAction(aboutAction);

    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("popupMenu"));
    popupMenu->addAction(APropForm);
    for (QMenu *menu : { databaseMenu, editMenu, viewMenu, windowsMenu, setupMenu, helpMenu, popupMenu })
        menu->setToolTipsVisible(false);
}

void TMainFormMDI::UpdateWindowMenu()
{
    // The list of open children follows the last separator, the active one checked.
    const QList<QAction *> actions = windowsMenu->actions();
    const qsizetype start = actions.indexOf(m_windowListSeparator);
    // The list of actions is a copy, so removing items does not disturb the walk. Removing only
    // takes an item out of the menu; without the delete the old items would pile up as children of
    // the menu.
    for (qsizetype i = start + 1; i < actions.size(); ++i) {
        windowsMenu->removeAction(actions.at(i));
        delete actions.at(i);
    }
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList();
    // With no children open the separator would stand at the end of the menu with nothing below
    // it, so it is hidden.
    m_windowListSeparator->setVisible(!windows.isEmpty());
    int number = 1;
    for (QMdiSubWindow *w : windows) {
        // The whole caption, as the child has it (its title bar may show it shortened).
        const QString title = w->widget() ? w->widget()->windowTitle() : w->windowTitle();
        // The first nine children get their digit as a mnemonic: the ninth reads "&9 Title", the
        // tenth "10 Title". A two-digit number has no single key to stand for it.
        const QString text = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                         : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction *item = windowsMenu->addAction(text);
        item->setCheckable(true);
        item->setChecked(w == m_mdiArea->activeSubWindow());
        // The item outlives the menu's closing, so the child may already be deleted when it is
        // triggered. The weak pointer is null then, and nothing happens.
        connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(w)] {
            Guarded(
                [&] {
                    if (window)
                        RevealChild(window->widget());
                },
                this);
        });
        ++number;
    }
}

// The tool bar makes the button itself when the action is added, and widgetForAction gives it
// back; the result is null if that widget is no QToolButton. The button follows the action's icon,
// enabled and checked state, so those are to be changed on the action, not on the button.
QToolButton *TMainFormMDI::AddToolButton(QToolBar *bar, QAction *action, const QString &name)
{
    bar->addAction(action);
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
    if (button) {
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setFixedSize(23, 22);
    }
    return button;
}

// Looks among the direct children of the three bars first and then through the whole frame, which
// also reaches buttons inside child windows. Gives null when no button has the name.
QToolButton *TMainFormMDI::ToolButton(const QString &name) const
{
    for (QToolBar *bar : { ToolBarDB, ToolBarSpecial, ToolBarPrint })
        if (auto *b = bar->findChild<QToolButton *>(name, Qt::FindDirectChildrenOnly))
            return b;
    return findChild<QToolButton *>(name);
}

void TMainFormMDI::CreateToolBars()
{
    auto makeBar = [this](const QString &name, const QString &title) {
        auto *bar = new QToolBar(title, this);
        bar->setObjectName(name);
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        // setStyle does not take ownership of a style. Making the style a child of its bar ties
        // their lifetimes together.
        auto *style = new TBandGripStyle;
        style->setParent(bar);
        bar->setStyle(style);
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    ToolBarDB = makeBar(QStringLiteral("ToolBarDB"), QStringLiteral("Данные"));
    AddToolButton(ToolBarDB, AFirst, QStringLiteral("SBFirst"));
    AddToolButton(ToolBarDB, ALast, QStringLiteral("SBLast"));
    AddToolButton(ToolBarDB, ARefresh, QStringLiteral("SBRefresh"));
    ToolBarDB->addSeparator();
    AddToolButton(ToolBarDB, AInsert, QStringLiteral("SBInsert"));
    AddToolButton(ToolBarDB, ADelete, QStringLiteral("SBDelete"));
    AddToolButton(ToolBarDB, AEdit, QStringLiteral("SBEdit"));
    AddToolButton(ToolBarDB, AView, QStringLiteral("SBView"));
    ToolBarDB->addSeparator();
    QToolButton *filter = AddToolButton(ToolBarDB, AFilter, QStringLiteral("SBFilter"));
    // The register's new-record rule reads whether this button is down; it stays down while the
    // register is filtered.
    if (filter)
        filter->setCheckable(true);
    AddToolButton(ToolBarDB, AFind, QStringLiteral("SBFind"));
    AddToolButton(ToolBarDB, AFindNext, QStringLiteral("SBFindNext"));

    ToolBarSpecial = makeBar(QStringLiteral("ToolBarSpecial"), QStringLiteral("Сервис"));
    AddToolButton(ToolBarSpecial, ADict, QStringLiteral("SBDict"));

    ToolBarPrint = makeBar(QStringLiteral("ToolBarPrint"), QStringLiteral("Печать"));
    AddToolButton(ToolBarPrint, APrintGrid, QStringLiteral("SBPrintGrid"));
}

void TMainFormMDI::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    // The message and the work period; formerly StatusBar1, StatusPanel0, StatusPanel1
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(true);
    m_panels[0] = new QLabel(QStringLiteral("Запуск программы ..."), bar);
    m_panels[0]->setObjectName(QStringLiteral("messagePanel"));
    m_panels[0]->setFixedWidth(250);
    m_panels[0]->setFrameShape(QFrame::Panel);
    m_panels[0]->setFrameShadow(QFrame::Sunken);
    m_panels[1] = new QLabel(bar);
    m_panels[1]->setObjectName(QStringLiteral("periodPanel"));
    m_panels[1]->setMinimumWidth(60);
    m_panels[1]->setFrameShape(QFrame::Panel);
    m_panels[1]->setFrameShadow(QFrame::Sunken);
    // Permanent widgets are not covered by the temporary messages of QStatusBar. The first panel
    // has a fixed width; the stretch factor of 1 gives the second one the room that is left.
    bar->addPermanentWidget(m_panels[0]);
    bar->addPermanentWidget(m_panels[1], 1);
}

QLabel *TMainFormMDI::StatusPanel(int index) const
{
    return index >= 0 && index < 2 ? m_panels[index] : nullptr;
}

int TMainFormMDI::AppendStrip(const QString &resourceName)
{
    return m_mainImages.AddStrip(resourceName);
}

// Keeps the index as a property beside the icon, so that ActionImageIndex can tell it later. A
// null action is ignored, and an index outside the list gives an empty icon instead of an error. A
// database action is handed the index as well.
void TMainFormMDI::SetActionImage(QAction *action, int index)
{
    if (!action)
        return;
    action->setProperty(kImageIndexProperty, index);
    action->setIcon(m_mainImages.Icon(index));
    if (auto *db = qobject_cast<TrCustomDBActions *>(action))
        db->SetImageIndex(index);
}

// Gives -1 for a null action or one that never got an image, since 0 is a valid position.
int TMainFormMDI::ActionImageIndex(const QAction *action)
{
    const QVariant v = action ? action->property(kImageIndexProperty) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void TMainFormMDI::LoadGlyphs()
{
    // Each index counts the images before its strip, so a strip may hold any number of them.
    int base = AppendStrip(QStringLiteral("RTB_DB"));
    // The offsets count from the strip's own first image. This strip is the first one loaded, so
    // its base is 0 and ARefresh gets image 4; if it held nine images, the next base would be 9.
    // Offsets 1 and 2 are not used here.
    SetActionImage(AFirst, base + 0);
    SetActionImage(ALast, base + 3);
    SetActionImage(ARefresh, base + 4);
    SetActionImage(AInsert, base + 5);
    SetActionImage(ADelete, base + 6);
    SetActionImage(AEdit, base + 7);
    SetActionImage(AView, base + 8);

    base = AppendStrip(QStringLiteral("RTB_FIND"));
    SetActionImage(AFilter, base + 0);
    SetActionImage(AFind, base + 1);
    SetActionImage(AFindNext, base + 2);

    base = AppendStrip(QStringLiteral("RTB_EDIT"));
    SetActionImage(ACut, base + 0);
    SetActionImage(ACopy, base + 1);
    SetActionImage(APaste, base + 2);

    base = AppendStrip(QStringLiteral("RTB_PRINT"));
    // Positions inside this strip can be remembered for good, because later strips are appended
    // behind it and do not move them.
    m_firstPrintImage = base;
    SetActionImage(APrintForm, base + 2);
    m_secondPrintImage = base + 4;
    // Takes the last image of the print strip, however long the strip is. This must run before the
    // next strip is added, as Count() then points past that one.
    SetActionImage(APrintGrid, m_mainImages.Count() - 1);

    base = AppendStrip(QStringLiteral("RTB_SETUP"));
    SetActionImage(APropForm, base + 0);
    SetActionImage(ASetupGrid, base + 1);
    SetActionImage(ARegFrom, base + 2);
    SetActionImage(ARegTo, base + 3);

    base = AppendStrip(QStringLiteral("RTB_DICT"));
    SetActionImage(ADict, base + 0);
    // One past the last image of this strip, which is also where the next strip begins.
    m_dictStripEnd = m_mainImages.Count();

    base = AppendStrip(QStringLiteral("RTB_EXIT"));
    SetActionImage(AExit, base + 0);

    // The position that the next strip appended after this will start at.
    m_nextImageIndex = m_mainImages.Count();
}

// --- services ------------------------------------------------------------------------------

void TMainFormMDI::BindDataSource(TDataSource *source)
{
    m_dataSource = source;
    m_locateDlg->SetDataSource(source);
    // The source goes to the search dialog and to these seven record actions; AFilter is not among
    // them. Actions and dialog must change together, or they would work on different data.
    for (TrDBActions *a : { AFirst, ALast, ARefresh, AInsert, AEdit, ADelete, AView }) {
        a->SetDataSource(source);
        a->UpdateTarget();
    }
    // Brings the search commands up to date at once instead of at the next timer tick.
    UpdateActions();
}

void TMainFormMDI::SetActiveGrid(TrDBGrid *grid)
{
    m_activeGrid = grid;
    m_locateDlg->SetDBGrid(grid);
    // The columns a user chose for a list window's grid come back as soon as the grid is used,
    // not only after the next column setup. The report data window builds its columns from the
    // template and keeps them.
    for (QWidget *w = grid; w; w = w->parentWidget()) {
        // The grid counts as a list window's grid when a TFormMDI is found on the way up through
        // its parents. GridSetup is called for its effect, so its result is dropped. A null grid
        // ends the loop before it starts.
        if (qobject_cast<TFormMDI *>(w)) {
            GridSetup(grid);
            break;
        }
    }
    UpdateActions();
}

// Returns the column setup of a grid, kept under the "\Grids" part of the settings key, or null
// without a grid. AddChild, SetActiveGrid and the ASetupGrid command all come through here, so
// they share one key and the same access to the fixed columns.
TrSetupFields *TMainFormMDI::GridSetup(TrDBGrid *grid)
{
    if (!grid)
        return nullptr;
    TrSetupFields *setup
        = TrSetupFields::ForGrid(grid, AppSettings::SettingsKey() + QStringLiteral("\\Grids"));
    // Both functions hold a bare pointer to the grid and must not be called once it is gone.
    // Setting them again on a repeated call changes nothing, as they capture the same grid.
    setup->FixedColsGetter = [grid] { return grid->FixedCols(); };
    setup->FixedColsSetter = [grid](int count) { grid->SetFixedCols(count); };
    return setup;
}

// Replaces whatever follows the first " - ": "App - old" with the text "new" gives "App - new",
// and with an empty text just "App". Cutting first keeps repeated calls from piling up texts; it
// also means that the program's own title must not contain " - ".
QString TMainFormMDI::TitleWithText(const QString &title, const QString &text)
{
    const qsizetype cut = title.indexOf(QStringLiteral(" - "));
    QString result = cut >= 0 ? title.left(cut) : title;
    if (!text.isEmpty())
        result += QStringLiteral(" - ") + text;
    return result;
}

// Starts from the current application title and stores the result as the new one, so the next call
// replaces the text set by this one.
void TMainFormMDI::SetTitleText(const QString &text)
{
    const QString title = TitleWithText(TMessageService::ApplicationTitle(), text);
    TMessageService::SetApplicationTitle(title);
    // Qt can add the application's display name to window titles. Clearing it leaves the caption
    // as it was put together here.
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(title);
}

void TMainFormMDI::ShowStatus(const QString &text)
{
    // A text longer than the panel is shortened with "…" and shown whole in its tool tip.
    m_statusText = text;
    const QLabel *panel = m_panels[0];
    // The width inside the panel's border, less its margins and 4 spare pixels. The next line does
    // not let it fall below 20, so the shortening has some width to work with even in a very
    // narrow panel.
    const int room = panel->contentsRect().width() - 2 * panel->margin() - 4;
    const QString shown = panel->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 20));
    m_panels[0]->setText(shown);
    m_panels[0]->setToolTip(shown == text ? QString() : text);
    // Painted at once, because the text may announce work that keeps the event loop from running,
    // as in APrintFormExecute; an ordinary update would appear only after that work.
    m_panels[0]->repaint();
    statusBar()->repaint();
}

// Gives the whole text, while the panel itself may show a shortened one.
QString TMainFormMDI::StatusText() const
{
    return m_statusText;
}

QMessageBox::StandardButton TMainFormMDI::ShowMessageBox(const QString &text,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    return TMessageService::ShowMessageBox(text, icon, buttons, defaultButton, QString(), this);
}

// Gives the forms, not the sub-windows around them, and passes over a sub-window without a widget.
// The list is a snapshot: it does not follow children opened or closed later.
QList<QWidget *> TMainFormMDI::Children() const
{
    QList<QWidget *> list;
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        if (w->widget())
            list.append(w->widget());
    return list;
}

// Names are compared without regard to letter case. If two children share a name, the first in the
// area's list is returned.
QWidget *TMainFormMDI::ChildByName(const QString &name) const
{
    for (QWidget *w : Children())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

bool TMainFormMDI::FindChildByName(const QString &name) const
{
    return ChildByName(name) != nullptr;
}

QWidget *TMainFormMDI::ActiveChild() const
{
    // The current child stays current while a dialog of the program has the focus.
    QMdiSubWindow *w = m_mdiArea->currentSubWindow();
    return w ? w->widget() : nullptr;
}

void TMainFormMDI::ChildActivated(QMdiSubWindow *window)
{
    // The area reports no active child while another window of the program (a dialog) is
    // active; the current child keeps its grid and data then.
    if (!window)
        window = m_mdiArea->currentSubWindow();
    QWidget *child = window ? window->widget() : nullptr;
    // The signal can also come for the child that is already current, for instance after a dialog
    // closes, and the forms must not be told again then. The old form hears of the change first,
    // and m_activeChild already names the new child when its FormActivate runs.
    if (child != m_activeChild) {
        if (auto *old = qobject_cast<TFormMDI *>(m_activeChild.data()))
            old->FormDeactivate();
        m_activeChild = child;
        if (auto *form = qobject_cast<TFormMDI *>(child))
            form->FormActivate();
    }
    UpdateActions();
}

void TMainFormMDI::CascadeChildren()
{
    // Each child keeps its own size (cut back only where the area is smaller), one step right
    // and down from the one before. Qt's own cascade shrinks windows to their size hints, which
    // the placement keepers then saved as the user's placement.
    constexpr int step = 24;
    const QRect area = m_mdiArea->viewport()->rect();
    int index = 0;
    // Creation order makes the cascade come out in the same sequence, whichever child is active.
    for (QMdiSubWindow *w : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isMinimized() || !w->isVisible())
            continue;
        // Brought back to normal first, so that the size read below is the child's own and not
        // that of the whole area.
        if (w->isMaximized())
            w->showNormal();
        QPoint at(step * index, step * index);
        // At least 200 by 150 pixels must remain at the new corner, or the cascade starts again at
        // the top left. In an area of 800 by 400 the eleventh child stands at 240, as 240 + 150
        // fits into 400; the twelfth would need 264 + 150 = 414 and goes back to 0.
        if (at.x() + 200 > area.width() || at.y() + 150 > area.height()) {
            index = 0;
            at = QPoint(0, 0);
        }
        // Limits the size to what is left from this corner: at 48, 48 in an area of 800 by 400
        // that is 752 by 352. A smaller child is not enlarged.
        QSize size = w->size().boundedTo(QSize(area.width() - at.x(), area.height() - at.y()));
        w->setGeometry(QRect(at, size));
        // Raising the children in turn lays each on top of the one before, so the title bars stay
        // visible in steps.
        w->raise();
        ++index;
    }
}

// Wraps a window in a sub-window and settles its geometry in stages: show it, bring it back from
// maximized, apply the given size, then use the stored placement or fit it into the area, and only
// after that maximize and activate it. The later stages rely on the earlier ones, because the size
// of the border can be measured only once both windows are shown.
QMdiSubWindow *TMainFormMDI::AddChild(QWidget *window)
{
    // Beside a maximized child a new one opens maximized too, filling the area.
    bool besideMaximized = false;
    // Asked before the new sub-window is added, so the answer concerns the other children alone.
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        besideMaximized = besideMaximized || w->isMaximized();
    // A window that was given a size keeps it as its client area.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    // Read before the window is added and shown, since both can change its size.
    const QSize wanted = window->size();
    // Whether the user placed this window before: its keeper saves a first state as soon as
    // the window shows, so ask before that.
    TrBackground *keeper = TrBackground::Of(window);
    bool placed = false;
    if (keeper && !keeper->RegKey().isEmpty() && !window->objectName().isEmpty()) {
        TRegistry reg;
        // The placement is looked up under the window's object name, which is why a window without
        // a name counts as never placed. The value is asked for only if the key could be opened.
        placed = reg.OpenKey(keeper->RegKey(), false) && reg.ValueExists(window->objectName());
    }
    // The sub-window becomes the parent of the window, so with WA_DeleteOnClose closing it deletes
    // both. A pointer to the form must not be used after that unless it is guarded.
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A caption too long for its title bar keeps its trailing tag ("[Новый]") and shows its
    // whole text as the title bar's tool tip.
    sub->installEventFilter(this);
    window->installEventFilter(this);
    // Every grid of a list window shows the columns the user chose from the start, not only
    // the grid that first gets the focus.
    if (qobject_cast<TFormMDI *>(window))
        for (TrDBGrid *grid : window->findChildren<TrDBGrid *>())
            GridSetup(grid);
    // Ctrl+F4 belongs to the frame's "Закрыть": the same key on every child's window menu would
    // make it ambiguous as soon as two children are open, and then nothing closes. The menu's
    // item still names the key, which closes this window too while it is the active one.
    if (QMenu *menu = sub->systemMenu()) {
        // The renaming has to come first: it replaces the whole text of an item and would wipe out
        // the key name that is added below.
        NameWindowMenuItems(menu);
        for (QAction *item : menu->actions())
            if (item->shortcuts().contains(AClose->shortcut())) {
                item->setShortcuts({});
                item->setText(item->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t')
                              + AClose->shortcut().toString(QKeySequence::NativeText));
            }
    }
    sub->setObjectName(window->objectName() + QStringLiteral("_Frame"));
    sub->setWindowIcon(window->windowIcon());
    window->show();
    sub->show();
    // The area maximizes a child shown beside a maximized one at once; sized while maximized it
    // would keep a sliver as the size to restore to. It is sized normal and maximized after.
    if (sub->isMaximized())
        sub->showNormal();
    // The wanted size is that of the window itself, so the border and title bar are added to it,
    // measured as the difference between the two shown windows. For a window of 400 by 300 and a
    // difference of 8 by 30 the sub-window becomes 408 by 330.
    if (sized)
        sub->resize(wanted + (sub->size() - window->size()));
    // The keeper cannot be null here, as `placed` is set only where one was found. If the stored
    // setting cannot be read, the window is treated like one opened for the first time.
    if (placed && keeper->ReadSetting()) {
        // The user's own placement of this window wins over its designed size.
        keeper->ApplyPlacement();
    } else {
        // A first opening stays inside the client area, cascaded below the windows already open.
        const QRect area = m_mdiArea->viewport()->rect();
        QRect bounds = sub->geometry();
        // A window that already lies wholly inside the area stays where it was put; only one that
        // sticks out is cut and moved.
        if (!area.contains(bounds)) {
            // The new sub-window is already in the list, hence the minus one. With three children
            // the step is 48; after eight it starts over, so the ninth child has step 0 again.
            const int step = 24 * ((int(m_mdiArea->subWindowList().size()) - 1) % 8);
            bounds.setSize(bounds.size().boundedTo(area.size()));
            bounds.moveTopLeft(QPoint(step, step));
            // The step may push the window over the right or bottom edge, so it is slid back, but
            // not beyond 0. In an area 800 wide (right edge 799) a window 780 wide at 48 ends at
            // 827 and moves to 799 - 780 = 19.
            if (bounds.right() > area.right())
                bounds.moveLeft(qMax(0, area.right() - bounds.width()));
            if (bounds.bottom() > area.bottom())
                bounds.moveTop(qMax(0, area.bottom() - bounds.height()));
            sub->setGeometry(bounds);
        }
        // Records the final place, after any state the keeper stored when the window first showed
        // and before the window may be maximized below.
        if (keeper)
            keeper->Save();
    }
    if (besideMaximized)
        sub->showMaximized();
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

// Brings a window to the front whether or not it sits in the client area. It climbs from the
// window to the sub-window around it; when there is none, the window itself is shown and
// activated.
void TMainFormMDI::RevealChild(QWidget *window)
{
    if (!window)
        return;
    QWidget *frame = window;
    for (QWidget *p = window; p; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(p)) {
            frame = p;
            break;
        }
    // A maximized window stays maximized and a minimized one is restored. A plain show() would
    // leave the latter minimized.
    if (frame->isMaximized())
        frame->showMaximized();
    else if (frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
    frame->raise();
    // The area has to switch its active child itself, which in turn leads to ChildActivated.
    // activateWindow serves only a window that stands outside the area.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame))
        m_mdiArea->setActiveSubWindow(sub);
    else
        frame->activateWindow();
}

QString TMainFormMDI::DBUserName() const
{
    return SystemUserName() + QStringLiteral(" (ОС)");
}

void TMainFormMDI::SetPrinterFactory(std::function<std::unique_ptr<QPrinter>()> factory)
{
    m_printerFactory = std::move(factory);
}

// Works out the enabled states anew from the current state and keeps nothing between calls, so it
// can be called at any moment and as often as needed. It needs the actions, the area and the
// search dialog to exist.
void TMainFormMDI::UpdateActions()
{
    APrintForm->setEnabled(ActiveChild() != nullptr);
    APropForm->setEnabled(TrBackground::Of(this) != nullptr);
    APrintGrid->setEnabled(qobject_cast<TQRDBGridReport *>(m_activeGridReport.data()) != nullptr);
    ASetupGrid->setEnabled(m_activeGrid != nullptr);
    m_locateDlg->UpdateAvailability();
    // Nothing to find in an empty list.
    TDataSource *located = m_locateDlg->DataSource();
    const bool findable = m_locateDlg->Available() && located && located->DataSet()
        && !located->DataSet()->IsEmpty();
    AFind->setEnabled(findable);
    // Continuing a search needs an earlier search as well as something to look through.
    AFindNext->setEnabled(findable && m_locateDlg->HasSearch());
    // These do not depend on the state: RunClipboard hands the command to the focused widget and
    // does nothing when there is none.
    ACut->setEnabled(true);
    ACopy->setEnabled(true);
    APaste->setEnabled(true);
    // Minimized and hidden children count too, so tiling can be enabled with nothing to tile; the
    // two tiling handlers return early in that case.
    const bool hasChildren = !m_mdiArea->subWindowList().isEmpty();
    for (QAction *a : { ATileVertical, ATileHorizontal, ACascade, AArrange, AClose })
        a->setEnabled(hasChildren);
}

// --- command handlers ----------------------------------------------------------------------

void TMainFormMDI::onOpenDatabase(QObject *) { }

void TMainFormMDI::AFilterExecute() { }

void TMainFormMDI::ADictExecute() { }

void TMainFormMDI::onDatabaseProperties()
{
    TFormDBInfo dialog(ConnectedDatabase(), this);
    TMessageService::ExecDialog(dialog);
}

// Prints a picture of the window on one page. The caller owns the printer, which must stay alive
// until the painter has ended.
void TMainFormMDI::PrintWindowImage(QWidget *window, QPrinter &printer)
{
    const QPixmap image = window->grab();
    QPainter painter;
    // begin() fails when the printer cannot be started. The exception leaves before anything is
    // drawn and names the printer for the message.
    if (!painter.begin(&printer))
        throw EInOutError(
            QStringLiteral("Не удалось начать печать на принтере %1.").arg(printer.printerName()));
    const QRect page = painter.viewport();
    QSize size = image.size();
    // As large as the page allows, keeping the window's proportions.
    size.scale(page.size(), Qt::KeepAspectRatio);
    // Drawn from the top left corner of the page. A window of 800 by 600 on a page of 4800 by 6800
    // units becomes 4800 by 3600, and the rest of the page stays empty.
    painter.drawPixmap(QRect(page.topLeft(), size), image);
    painter.end();
}

void TMainFormMDI::APrintFormExecute()
{
    QWidget *child = ActiveChild();
    if (!child)
        return;
    if (ShowMessageBox(QStringLiteral("Напечатать экранную форму?"), QMessageBox::Question,
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    ShowStatus(QStringLiteral("Идет печать формы ..."));
    // The destructor clears the status text on any way out of this function, also when the
    // printing throws.
    struct ClearStatus
    {
        TMainFormMDI *frame;
        ~ClearStatus() { frame->ShowStatus(QString()); }
    } clear { this };
    std::unique_ptr<QPrinter> printer = m_printerFactory();
    // The parent of a child form is its sub-window, so the title bar and border are printed along
    // with the form.
    QWidget *frame = child->parentWidget() ? child->parentWidget() : child;
    PrintWindowImage(frame, *printer);
}

// Goes through closeEvent, so a child that refuses to close also stops the exit.
void TMainFormMDI::AExitExecute()
{
    close();
}

// Calls the slot by name, so any focused editor with cut, copy or paste slots will do and its type
// need not be known here. On a widget without such a slot the call fails and nothing is changed.
void TMainFormMDI::RunClipboard(const char *slot)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    QMetaObject::invokeMethod(focus, slot);
}

QString TMainFormMDI::SettingsToolProgram()
{
    return QDir(AppSettings::ToolsDir()).filePath(QStringLiteral("kvreg"));
}

// The quotes keep a path with blanks together as one parameter. Both values go in with a single
// call of arg, so a "%2" inside the file name is not mistaken for a place to fill.
QString TMainFormMDI::RegExportParameters(const QString &fileName)
{
    return QStringLiteral("/e \"%1\" %2").arg(fileName, AppSettings::FullSettingsKeyName());
}

// Passes the quoted file alone; the "/e" switch belongs to the export.
QString TMainFormMDI::RegImportParameters(const QString &fileName)
{
    return QStringLiteral("\"%1\"").arg(fileName);
}

QString TMainFormMDI::RegExportFileName()
{
    // The extension is the filter's text after "|*.", with the dot.
    const qsizetype at = kRegFilter.indexOf(QStringLiteral("|*."));
    // Starts two characters after the bar, at the dot: "|*.reg" gives ".reg", so a user named ivan
    // is offered "ivan.reg". Without such a pattern the name stays without an extension.
    const QString extension = at >= 0 ? kRegFilter.mid(at + 2) : QString();
    return SystemUserName() + extension;
}

void TMainFormMDI::ARegFromExecute()
{
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(this, kRegFilter, true);
    // Added when the user types a name without an extension, so that the file matches the filter
    // when it is to be loaded again.
    dialog->setDefaultSuffix(QStringLiteral("reg"));
    dialog->selectFile(RegExportFileName());
    const QString fileName = ChosenFile(*dialog);
    if (fileName.isEmpty())
        return;
    // The launcher is kept between runs and shared with ARegToExecute, so program and parameters
    // are both set anew before Execute.
    m_regLauncher->ProgramName = SettingsToolProgram();
    m_regLauncher->Parameters = RegExportParameters(fileName);
    m_regLauncher->Execute();
}

void TMainFormMDI::ARegToExecute()
{
    TRegistry registry;
    // When no settings are stored, the question is skipped and the file dialog comes at once.
    if (registry.KeyExists(AppSettings::SettingsKey())) {
        if (ShowMessageBox(
                QStringLiteral(
                    "В системном реестре уже есть сохраненные настройки программы. Продолжить?"),
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        onDeleteSettings();
    }
    std::unique_ptr<QFileDialog> dialog = MakeFileDialog(this, kRegFilter, false);
    const QString fileName = ChosenFile(*dialog);
    if (fileName.isEmpty())
        return;
    m_regLauncher->ProgramName = SettingsToolProgram();
    m_regLauncher->Parameters = RegImportParameters(fileName);
    m_regLauncher->Execute();
}

void TMainFormMDI::onDeleteSettings()
{
    if (ShowMessageBox(QStringLiteral("Удалить текущие настройки программы из системного реестра?"),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    TRegistry registry;
    // The frame's own placement ("\Background") and the columns of the grids ("\Grids") are kept
    // below this same key.
    registry.DeleteKey(AppSettings::SettingsKey());
}

void TMainFormMDI::onHelpContents()
{
    ShowHelpContents(AppSettings::ProgramHelpFile());
}

void TMainFormMDI::onHelpKey()
{
    // The focused control's context, else the nearest of its parents' up to the child window.
    QWidget *child = ActiveChild();
    QWidget *focus = QApplication::focusWidget();
    // A focus outside the active child, say in a tool bar, does not count, and the child itself is
    // asked. Without an active child the pointer is null, the context becomes 0 and the contents
    // are shown.
    QWidget *from = child && focus && child->isAncestorOf(focus) ? focus : child;
    if (const int context = from ? HelpContext(from) : 0; context != 0)
        ShowHelpContext(HelpFile(from), context);
    else
        onHelpContents();
}

void TMainFormMDI::onHelpIndex()
{
    ShowHelpIndex(AppSettings::ProgramHelpFile(), QString());
}

void TMainFormMDI::onNews()
{
    m_newsLauncher->ProgramName
        = ProgramFiles::DataFile(QStringLiteral("R") + QStringLiteral("changes.txt"));
    m_newsLauncher->Execute();
}

void TMainFormMDI::onAbout()
{
    TAboutBox box(this);
    TMessageService::ExecDialog(box);
}

// --- closing and events --------------------------------------------------------------------

bool TMainFormMDI::CloseChildren()
{
    // Stops at the first child that refuses; the children closed before it stay closed.
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        if (!w->close())
            return false;
    return true;
}

void TMainFormMDI::closeEvent(QCloseEvent *event)
{
    // One refusing child keeps the whole frame open.
    if (!CloseChildren()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Shortens the caption of the sub-window only. The form's own windowTitle stays whole, and the
// window menu and the title bar's tool tip read it from there. A maximized child gets the full
// caption.
void TMainFormMDI::FitChildTitle(QMdiSubWindow *sub)
{
    QWidget *widget = sub ? sub->widget() : nullptr;
    if (!widget)
        return;
    const QString full = widget->windowTitle();
    QString shown = full;
    if (!sub->isMaximized()) {
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.text = full;
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = int(sub->windowState());
        option.subControls = QStyle::SC_All;
        option.rect = QRect(0, 0, sub->width(),
            sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
        // The style tells how much of the title bar is left for the text beside the icon and the
        // buttons, so the fitting follows whatever style is in use.
        const QRect label = sub->style()->subControlRect(
            QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, sub);
        QFont font = sub->font();
        font.setBold(true); // the widest the title is drawn
        const QFontMetrics metrics(font);
        const int room = label.width() - 6;
        // When the style leaves no room at all, the caption is kept whole instead of being cut
        // down to nothing.
        if (room > 0 && metrics.horizontalAdvance(full) > room) {
            // A tag is the last bracketed part of a caption that ends in "]": "Счет 15 [Новый]"
            // splits into "Счет 15" and " [Новый]". Without a closing bracket at the end there is
            // no tag, and the whole caption may be shortened.
            const qsizetype tagAt
                = full.endsWith(QLatin1Char(']')) ? full.lastIndexOf(QStringLiteral(" [")) : -1;
            const QString tag = tagAt >= 0 ? full.mid(tagAt) : QString();
            const QString base = tagAt >= 0 ? full.left(tagAt) : full;
            // Only the part before the tag is shortened, to the width the tag leaves free. The
            // lower limit of 0 covers a tag that is wider than the whole room.
            shown = metrics.elidedText(base, Qt::ElideRight, qMax(0, room - metrics.horizontalAdvance(tag)))
                + tag;
        }
    }
    // Fitting runs on each resize event, so a caption that has not changed is not set again.
    if (sub->windowTitle() != shown)
        sub->setWindowTitle(shown);
}

// Watches three kinds of objects: the sub-windows and their forms, both hooked up in AddChild, and
// the viewport of the area. Returning true ends an event here; the others go on to their normal
// handling.
bool TMainFormMDI::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(watched)) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)
            FitChildTitle(sub);
        if (event->type() == QEvent::ToolTip && sub->widget()) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString full = sub->widget()->windowTitle();
            // Positions above the top of the form belong to the title bar. The tip appears only
            // there and only while the caption is shown shortened.
            if (help->pos().y() < sub->widget()->geometry().top() && sub->windowTitle() != full) {
                QToolTip::showText(help->globalPos(), full, sub);
                return true;
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() == QEvent::WindowTitleChange) {
        // The sub-window copies its widget's new caption after this; fit it once it has.
        for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
            if (sub->widget() == watched)
                QMetaObject::invokeMethod(this, [this, target = QPointer<QMdiSubWindow>(sub)] {
                    // The queued call runs later, when the sub-window may already be deleted; the
                    // weak pointer is null then.
                    if (target)
                        FitChildTitle(target);
                }, Qt::QueuedConnection);
    }
    if (watched == m_mdiArea->viewport() && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // childAt returns null only where no child lies under the mouse. Over a child the event
        // passes on.
        if (!m_mdiArea->viewport()->childAt(menuEvent->pos())) {
            popupMenu->popup(menuEvent->globalPos());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainFormMDI::event(QEvent *event)
{
    // Hints of menus and tool buttons go into the first status panel.
    if (event->type() == QEvent::StatusTip) {
        // Ending the event here keeps QMainWindow from also showing the tip as a temporary message
        // of the status bar. An empty tip clears the panel.
        ShowStatus(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}
