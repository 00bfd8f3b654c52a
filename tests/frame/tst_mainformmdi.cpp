// The MDI frame: title, actions and their texts, glyph indexes, children found by name,
// printing of a window's image, settings export, import and deletion through the settings tool.

#include "components/Guard.h"
#include "components/Launcher.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/Resources.h"
#include "components/rBackground.h"
#include "components/rBackgroundDlg.h"
#include "components/rCommonFindDlg.h"
#include "components/rDBActions.h"
#include "frame/AppSettings.h"
#include "frame/BandGripStyle.h"
#include "frame/HelpSystem.h"
#include "frame/HelpWindow.h"
#include "frame/DialogHelp.h"
#include "frame/MainFormMDI.h"
#include "frame/SystemUser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QToolTip>
#include <QHelpEvent>
#include <QWhatsThis>
#include <QUrl>
#include <QPushButton>
#include <QDesktopServices>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

// Exercises the MDI main frame through its actions, menus, status bar, child windows, help,
// printing and settings commands. Message boxes are answered by a function that init installs: it
// records each request in m_questions and replies from m_answers or, when that list is empty, with
// m_answer. Tests that meet a file or properties dialog add a dialog answerer of their own. After
// each test both answerers are removed and the registry file is deleted. Each data function feeds
// the test of the same name, and THelpPages supplies the help tests with pages and reports which
// one is shown.
class tst_MainFormMDI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleWithText_data();
    void titleWithText();
    void setTitleTextSetsCaptionAndApplicationTitle();
    void actionTexts_data();
    void actionTexts();
    void propertiesCommandOpensKeeperDialog();
    void glyphIndexes();
    void menus();
    void statusAndHints();
    void childrenByName();
    void closeActiveChildFromKeyboard();
    void childOpenedBesideAMaximizedOneIsMaximized();
    void cascadeKeepsUsableSizes();
    void longCaptionKeepsItsTag();
    void popupMenuOnEmptyClientArea();
    void componentDialogsOpenTheirHelp_data();
    void componentDialogsOpenTheirHelp();
    void titleBarHelpOpensWindowPage();
    void f1OpensTheActiveChildsPage();
    void revealChild();
    void printForm();
    void bandGripRect_data();
    void bandGripRect();
    void settingsExport();
    void settingsImportAfterKeepingExisting();
    void settingsDeletion();
    void helpPages_data();
    void helpPages();

private:
    // Holds the registry file, the exported and imported settings, the printed PDF and the help
    // pages; the directory goes when the test object is destroyed.
    QTemporaryDir m_dir;
    // Requests in the order they were made. The list is emptied before every test, so the counts
    // checked in a test are its own.
    QList<TMessageRequest> m_questions;
    // The standing reply. It is not reset between tests and keeps the value last assigned, so a
    // test whose result depends on it assigns it first.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Replies taken from the front, one for each question, for a test whose questions need
    // different answers.
    QList<QMessageBox::StandardButton> m_answers;
};

void tst_MainFormMDI::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before any frame is built, so that the settings commands work on a file in the temporary
    // directory.
    qputenv("KV_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.reg")).toUtf8());
    qputenv("KV_TOOLS_DIR", qgetenv("KV_BIN_DIR"));
    // Has to come before the first frame: the icons compared in glyphIndexes are cut from glyph
    // strips that are loaded by name.
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
}

void tst_MainFormMDI::init()
{
    m_questions.clear();
    m_answers.clear();
    // With m_answers = { Yes, No } the first question gets Yes, the second No and a third one
    // m_answer. The request is stored before the reply is chosen, so every question is counted.
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_questions.append(r);
        return m_answers.isEmpty() ? m_answer : m_answers.takeFirst();
    });
    // The title belongs to the whole process and SetTitleText changes it. Each test starts again
    // from the bare name, which the caption of a new frame is expected to begin with.
    TMessageService::SetApplicationTitle(QStringLiteral("Отчетность"));
}

void tst_MainFormMDI::cleanup()
{
    // Both answerers are static and outlive the test. Dialog answerers often refer to a test's
    // local variables, so they must not stay installed.
    TMessageService::SetAnswerer({});
    TMessageService::SetDialogAnswerer({});
    // Removes the settings a test has written; otherwise the import test's question about existing
    // settings could be caused by another test.
    QFile::remove(m_dir.filePath(QStringLiteral("registry.reg")));
}

// The rule under test: the title is cut at its first " - ", then " - " and the new text are added
// unless the text is empty.
void tst_MainFormMDI::titleWithText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain title gets the text") << "Отчетность"
                                               << "Demo"
                                               << "Отчетность - Demo";
    QTest::newRow("text after the first dash is replaced") << "Отчетность - Old"
                                                           << "New"
                                                           << "Отчетность - New";
    // The cut is made at the first separator, not the last: "Отчетность - a - b" becomes
    // "Отчетность", and adding "c" gives "Отчетность - c". Cutting at the last one would leave "a"
    // behind.
    QTest::newRow("everything after the first dash goes") << "Отчетность - a - b"
                                                          << "c"
                                                          << "Отчетность - c";
    QTest::newRow("empty text reduces the title") << "Отчетность - Demo"
                                                  << ""
                                                  << "Отчетность";
    QTest::newRow("empty text on a plain title") << "Отчетность"
                                                 << ""
                                                 << "Отчетность";
    // Only a dash with a blank on each side separates, so nothing is cut from "Отчет-ность" and
    // the text is simply added.
    QTest::newRow("a dash without blanks is kept") << "Отчет-ность"
                                                   << "X"
                                                   << "Отчет-ность - X";
}

void tst_MainFormMDI::titleWithText()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The function is static, so the rule can be tested without building a frame.
    QCOMPARE(TMainFormMDI::TitleWithText(title, text), expected);
}

void tst_MainFormMDI::setTitleTextSetsCaptionAndApplicationTitle()
{
    TMainFormMDI frame;
    // A new frame already carries a text after the separator, the one for no connected database;
    // the next call has to replace it, not add to it.
    QCOMPARE(frame.windowTitle(), QStringLiteral("Отчетность - База данных не подключена"));
    frame.SetTitleText(QStringLiteral("Demo"));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Отчетность - Demo"));
    QCOMPARE(TMessageService::ApplicationTitle(), QStringLiteral("Отчетность - Demo"));
    // Message boxes carry the application title.
    frame.ShowMessageBox(QStringLiteral("x"), QMessageBox::Information);
    QCOMPARE(m_questions.last().Caption, QStringLiteral("Отчетность - Demo"));
    // An empty text takes the separator away as well, so the caption does not end in a dangling
    // dash.
    frame.SetTitleText(QString());
    QCOMPARE(frame.windowTitle(), QStringLiteral("Отчетность"));
}

// The captions are compared with their ampersands, so a mnemonic that moves to another letter
// fails the row. An empty QKeySequence means that the action must have no shortcut.
void tst_MainFormMDI::actionTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("AFirst") << "AFirst"
                            << "&Первая"
                            << "Перейти на первую запись" << QKeySequence();
    QTest::newRow("ALast") << "ALast"
                           << "Послед&няя"
                           << "Перейти на последнюю запись" << QKeySequence();
    QTest::newRow("ARefresh") << "ARefresh"
                              << "О&бновить"
                              << "Обновить данные" << QKeySequence();
    QTest::newRow("AInsert") << "AInsert"
                             << "&Добавить..."
                             << "Добавить запись" << QKeySequence(Qt::Key_Insert);
    QTest::newRow("ADelete") << "ADelete"
                             << "&Удалить"
                             << "Удалить текущую запись" << QKeySequence(Qt::Key_Delete);
    QTest::newRow("AEdit") << "AEdit"
                           << "&Изменить..."
                           << "Изменить текущую запись" << QKeySequence(Qt::Key_F4);
    QTest::newRow("AView") << "AView"
                           << "Прос&мотреть"
                           << "Просмотреть текущую запись" << QKeySequence();
    QTest::newRow("AFilter") << "AFilter"
                             << "&Выбрать..."
                             << "Выбрать записи" << QKeySequence();
    // Ctrl+Delete stands beside the plain Delete of ADelete. The two sequences must stay
    // different, because Qt runs neither action when a shortcut is ambiguous.
    QTest::newRow("ADeleteGroup") << "ADeleteGroup"
                                  << "Удалить &группу"
                                  << "Удалить группу записей"
                                  << QKeySequence(Qt::CTRL | Qt::Key_Delete);
    QTest::newRow("AFind") << "AFind"
                           << "Н&айти..."
                           << "Найти запись" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("AFindNext") << "AFindNext"
                               << "На&йти далее"
                               << "Продолжить поиск" << QKeySequence(Qt::Key_F3);
    QTest::newRow("APrintForm") << "APrintForm"
                                << "&Напечатать"
                                << "Напечатать экранную форму" << QKeySequence();
    QTest::newRow("APrintGrid") << "APrintGrid"
                                << "Напе&чатать..."
                                << "Напечатать таблицу..." << QKeySequence();
    QTest::newRow("ASetupGrid") << "ASetupGrid"
                                << "На&стройка..."
                                << "Настроить просмотр" << QKeySequence();
    QTest::newRow("APropForm") << "APropForm"
                               << "С&войства..."
                               << "Свойства формы" << QKeySequence();
    QTest::newRow("ACut") << "ACut"
                          << "&Вырезать"
                          << "Вырезать выделенный фрагмент в буфер"
                          << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("ACopy") << "ACopy"
                           << "&Копировать"
                           << "Копировать выделенный фрагмент в буфер"
                           << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("APaste") << "APaste"
                            << "В&ставить"
                            << "Поместить фрагмент из буфера" << QKeySequence(Qt::CTRL | Qt::Key_V);
    QTest::newRow("ATileVertical") << "ATileVertical"
                                   << "&Рядом"
                                   << "Расположить окна рядом" << QKeySequence();
    QTest::newRow("ATileHorizontal") << "ATileHorizontal"
                                     << "&Друг под другом"
                                     << "Расположить окна друг под другом" << QKeySequence();
    QTest::newRow("ACascade") << "ACascade"
                              << "&Каскадом"
                              << "Расположить окна каскадом" << QKeySequence();
    QTest::newRow("AArrange") << "AArrange"
                              << "&Упорядочить значки"
                              << "Упорядочить свернутые окна" << QKeySequence();
    // Ctrl+F4 closes one child window, while Alt+F4 on AExit leaves the program.
    // closeActiveChildFromKeyboard presses this shortcut.
    QTest::newRow("AClose") << "AClose"
                            << "&Закрыть"
                            << "Закрыть активное окно" << QKeySequence(Qt::CTRL | Qt::Key_F4);
    QTest::newRow("ADict") << "ADict"
                           << "&Справочники"
                           << "Справочники" << QKeySequence();
    QTest::newRow("AExit") << "AExit"
                           << "&Выход"
                           << "Выйти из программы" << QKeySequence(Qt::ALT | Qt::Key_F4);
    QTest::newRow("ARegFrom") << "ARegFrom"
                              << "Со&хранить настройки..."
                              << "Сохранить настройки" << QKeySequence();
    QTest::newRow("ARegTo") << "ARegTo"
                            << "&Загрузить настройки..."
                            << "Загрузить настройки" << QKeySequence();
}

void tst_MainFormMDI::actionTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QKeySequence, shortcut);

    TMainFormMDI frame;
    // The action is found by its object name, so the name is part of what is tested and must stay
    // equal to the first column.
    auto *action = frame.findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    // QAction returns its caption without the ampersand when no tool tip is set, so a forgotten
    // hint shows up here as the wrong text. For ADict both texts are the same.
    QCOMPARE(action->toolTip(), hint);
    QCOMPARE(action->shortcut(), shortcut);
}

void tst_MainFormMDI::propertiesCommandOpensKeeperDialog()
{
    TMainFormMDI frame;
    // The properties command depends on this object being attached to the frame, so it is checked
    // before the command is triggered.
    QVERIFY(TrBackground::Of(&frame));
    frame.UpdateActions();
    QVERIFY(frame.APropForm->isEnabled());
    int shown = 0;
    QString caption;
    // The caption is read inside the answerer, while the dialog certainly exists; after trigger
    // returns there is nothing left to ask.
    TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
        ++shown;
        caption = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    frame.APropForm->trigger();
    // The lambda refers to the local counter and caption, so it is removed as soon as the command
    // has run.
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(shown, 1);
    QCOMPARE(caption, QStringLiteral("Свойства"));
}

void tst_MainFormMDI::glyphIndexes()
{
    TMainFormMDI frame;
    const QSize size(16, 16);
    const int db = 0;
    // The strips lie one after another in a single image list, so each one starts where the
    // previous one ends. If the first strip held 9 glyphs, find would be 9 and AFind, at find + 1,
    // would be 10. Counting the loaded glyphs keeps the test right when a strip grows.
    const int find = db + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_DB"), size).size());
    const int edit
        = find + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_FIND"), size).size());
    const int print
        = edit + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_EDIT"), size).size());
    const int setup
        = print + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_PRINT"), size).size());
    const int dict
        = setup + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_SETUP"), size).size());
    const int exit
        = dict + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_DICT"), size).size());
    const int end = exit + int(TResources::LoadGlyphStrip(QStringLiteral("RTB_EXIT"), size).size());

    // The offsets are places within a strip and may skip glyphs: after AFirst at 0 comes ALast at
    // 3. APrintGrid is given as setup - 1, which is the last glyph of the print strip however long
    // that strip is.
    const QList<QPair<QAction *, int>> expected = {
        { frame.AFirst, db + 0 },
        { frame.ALast, db + 3 },
        { frame.ARefresh, db + 4 },
        { frame.AInsert, db + 5 },
        { frame.ADelete, db + 6 },
        { frame.AEdit, db + 7 },
        { frame.AView, db + 8 },
        { frame.AFilter, find + 0 },
        { frame.AFind, find + 1 },
        { frame.AFindNext, find + 2 },
        { frame.ACut, edit + 0 },
        { frame.ACopy, edit + 1 },
        { frame.APaste, edit + 2 },
        { frame.APrintForm, print + 2 },
        { frame.APrintGrid, setup - 1 },
        { frame.APropForm, setup + 0 },
        { frame.ASetupGrid, setup + 1 },
        { frame.ARegFrom, setup + 2 },
        { frame.ARegTo, setup + 3 },
        { frame.ADict, dict + 0 },
        { frame.AExit, exit + 0 },
    };
    for (const auto &[action, index] : expected) {
        QCOMPARE(TMainFormMDI::ActionImageIndex(action), index);
        // A valid index alone does not prove that a picture was set, so the icon itself is checked
        // too.
        QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
    }
    QCOMPARE(frame.FirstPrintImage(), print);
    QCOMPARE(frame.SecondPrintImage(), print + 4);
    // The next free index equals the number of images, which shows that the seven strips fill the
    // list without a gap and that nothing follows them.
    QCOMPARE(frame.NextImageIndex(), end);
    QCOMPARE(frame.MainImages().Count(), end);
}

void tst_MainFormMDI::menus()
{
    TMainFormMDI frame;
    // Separators are turned into "-", so that one list comparison covers the captions, their order
    // and their grouping.
    auto texts = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    QStringList top;
    for (QAction *a : frame.menuBar()->actions())
        top << a->text();
    QCOMPARE(top,
        QStringList({ "&База данных", "&Правка", "П&росмотр", "&Окна", "&Настройка", "&Справка" }));
    QCOMPARE(texts(frame.databaseMenu),
        QStringList({ "&Подключить...", "-", "&Свойства...", "-", "&Выход" }));
    QCOMPARE(texts(frame.editMenu),
        QStringList({ "&Добавить...", "&Изменить...", "Прос&мотреть", "-", "&Удалить",
            "Удалить &группу", "-", "&Вырезать", "&Копировать", "В&ставить" }));
    QCOMPARE(texts(frame.viewMenu),
        QStringList({ "&Первая", "Послед&няя", "О&бновить", "&Выбрать...", "-", "Н&айти...",
            "На&йти далее", "-", "Напе&чатать...", "На&стройка..." }));
    // With no child window open the menu ends in a separator, which is why the expected list ends
    // in "-".
    QCOMPARE(texts(frame.windowsMenu),
        QStringList({ "&Рядом", "&Друг под другом", "&Каскадом", "&Упорядочить значки", "-",
            "&Закрыть", "-", "&Напечатать", "-" }));
    QCOMPARE(texts(frame.setupMenu),
        QStringList({ "&Справочники", "-", "Со&хранить настройки...", "&Загрузить настройки...",
            "&Удалить настройки", "-", "С&войства..." }));
    QCOMPARE(texts(frame.helpMenu),
        QStringList({ "&Содержание", "&Указатель", "&Что нового?", "-", "&О программе" }));
    // The status tip is a text of its own, longer than the tool tip: actionTexts expects only
    // "Сохранить настройки" for the same action.
    QCOMPARE(frame.ARegFrom->statusTip(), QStringLiteral("Сохранить личные настройки в файл"));
    QCOMPARE(frame.deleteSettingsAction->statusTip(),
        QStringLiteral("Удалить личные настройки из системного реестра"));

    // The tool buttons carry the actions of the same name.
    const QList<QPair<QString, QAction *>> buttons = {
        { "SBFirst", frame.AFirst },
        { "SBLast", frame.ALast },
        { "SBRefresh", frame.ARefresh },
        { "SBInsert", frame.AInsert },
        { "SBDelete", frame.ADelete },
        { "SBEdit", frame.AEdit },
        { "SBView", frame.AView },
        { "SBFilter", frame.AFilter },
        { "SBFind", frame.AFind },
        { "SBFindNext", frame.AFindNext },
        { "SBDict", frame.ADict },
        { "SBPrintGrid", frame.APrintGrid },
    };
    for (const auto &[name, action] : buttons) {
        QToolButton *button = frame.ToolButton(name);
        QVERIFY2(button, qPrintable(name));
        // Button and menu item share one QAction, so text, icon and enabled state cannot drift
        // apart between them.
        QCOMPARE(button->defaultAction(), action);
    }
    // The parent tells which tool bar a button sits on; looking the button up by name would
    // succeed on any of them.
    QCOMPARE(frame.ToolButton(QStringLiteral("SBDict"))->parentWidget(), frame.ToolBarSpecial);
    QCOMPARE(frame.ToolButton(QStringLiteral("SBPrintGrid"))->parentWidget(), frame.ToolBarPrint);
}

void tst_MainFormMDI::statusAndHints()
{
    TMainFormMDI frame;
    // The long text further down has to be fitted into this width.
    QCOMPARE(frame.StatusPanel(0)->width(), 250);
    frame.ShowStatus(QStringLiteral("Открытие таблиц ..."));
    QCOMPARE(frame.StatusText(), QStringLiteral("Открытие таблиц ..."));
    // A hint of a menu item goes into the first panel (a menu sends it to its menu bar, which
    // passes it up).
    QStatusTipEvent tip(frame.ARegFrom->statusTip());
    QApplication::sendEvent(frame.menuBar(), &tip);
    QCOMPARE(frame.StatusText(), QStringLiteral("Сохранить личные настройки в файл"));
    // A text that fits needs no tool tip; only a shortened one gets it.
    QVERIFY(frame.StatusPanel(0)->toolTip().isEmpty());
    // A text too long for the panel is shortened there and whole in its tool tip.
    const QString longText = QStringLiteral("Загружены данные из файла balance-2026-first-quarter.xlsx: "
                                            "найдено ошибок в строках 110, 120 и 130");
    frame.ShowStatus(longText);
    QCOMPARE(frame.StatusText(), longText);
    QCOMPARE(frame.StatusPanel(0)->toolTip(), longText);
    // 0x2026 is the single ellipsis character, not three dots. StatusText still returns the whole
    // text, so code that reads the status back is not affected by the shortening.
    QVERIFY(frame.StatusPanel(0)->text().endsWith(QChar(0x2026)));
    // Measured with the panel's own font against the area inside its border, so the ellipsis is
    // really visible and not cut off at the edge.
    QVERIFY(frame.StatusPanel(0)->fontMetrics().horizontalAdvance(frame.StatusPanel(0)->text())
            <= frame.StatusPanel(0)->contentsRect().width());
    // Clearing the status must clear the tool tip as well, or the panel would be empty and still
    // show the old long text under the mouse.
    frame.ShowStatus(QString());
    QCOMPARE(frame.StatusText(), QString());
    QVERIFY(frame.StatusPanel(0)->toolTip().isEmpty());
}

void tst_MainFormMDI::childrenByName()
{
    TMainFormMDI frame;
    auto *rep = new QWidget;
    rep->setObjectName(QStringLiteral("FormRep"));
    frame.AddChild(rep);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("FormRepList"));
    frame.AddChild(list);

    // The name is compared without regard to case but as a whole: "formrep" finds FormRep, while
    // FormRepData is not found although FormRep is its beginning.
    QVERIFY(frame.FindChildByName(QStringLiteral("formrep")));
    QVERIFY(frame.FindChildByName(QStringLiteral("FORMREPLIST")));
    QVERIFY(!frame.FindChildByName(QStringLiteral("FormRepData")));
    // The result is the widget that was handed to AddChild, not the subwindow the frame wrapped
    // around it.
    QCOMPARE(frame.ChildByName(QStringLiteral("FormRep")), rep);

    // Closing a child frees it; it is not found any more.
    QPointer<QWidget> watch(rep);
    rep->parentWidget()->close();
    // Qt deletes a closed window later, from the event loop. The guarded pointer turns null at
    // that moment, so it is polled instead of being checked once.
    QTRY_VERIFY(watch.isNull());
    QVERIFY(!frame.FindChildByName(QStringLiteral("FormRep")));
}

void tst_MainFormMDI::closeActiveChildFromKeyboard()
{
    TMainFormMDI frame;
    frame.show();
    // Shortcuts and keyboard focus work only in the active window, so the key press below would do
    // nothing without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("First"));
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("Second"));
    auto *editor = new QLineEdit(second);
    frame.AddChild(first);
    frame.AddChild(second);
    // Focus is given after both children are added, because adding a child changes which window is
    // active.
    editor->setFocus();
    QCOMPARE(frame.ActiveChild(), second);
    // Brings the enabled states up to date for the active child; the shortcut of a disabled action
    // does not fire.
    frame.UpdateActions();

    // Ctrl+F4 closes the active child only, also while an editor inside it has the focus.
    QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(!frame.FindChildByName(QStringLiteral("Second")));
    // One key press closes one window: the child that becomes active after it must stay open.
    QVERIFY(frame.FindChildByName(QStringLiteral("First")));
}

void tst_MainFormMDI::popupMenuOnEmptyClientArea()
{
    TMainFormMDI frame;
    frame.resize(800, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto *child = new QWidget;
    child->setObjectName(QStringLiteral("Child"));
    child->resize(200, 150);
    frame.AddChild(child);
    QWidget *viewport = frame.MdiArea()->viewport();
    QMdiSubWindow *sub = frame.MdiArea()->subWindowList().first();
    // Placed in the corner, the small child leaves the bottom right of the client area free for
    // the second click.
    sub->move(0, 0);

    // On a child the frame's menu stays away.
    const QPoint onChild = sub->geometry().center();
    QContextMenuEvent inside(QContextMenuEvent::Mouse, onChild, viewport->mapToGlobal(onChild));
    // The event goes straight to the viewport, with its position in viewport coordinates. A
    // subwindow's geometry uses the same coordinates, so its centre needs no conversion.
    QApplication::sendEvent(viewport, &inside);
    QVERIFY(!frame.popupMenu->isVisible());

    // On the empty area it offers "Свойства...".
    const QPoint empty(viewport->width() - 10, viewport->height() - 10);
    // Guards the test itself: if the child covered this point, the menu would be missing for a
    // different reason.
    QVERIFY(!sub->geometry().contains(empty));
    QContextMenuEvent outside(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &outside);
    QTRY_VERIFY(frame.popupMenu->isVisible());
    QCOMPARE(frame.popupMenu->actions(), QList<QAction *> { frame.APropForm });
    // An open popup menu grabs mouse and keyboard, so it is closed before the frame is destroyed.
    frame.popupMenu->hide();
}

namespace {
// The help pages the program shows, in its own help window (never a browser).
class THelpPages : public QObject
{
    Q_OBJECT
public:
    // Help pages of the component library for the given contexts, in a folder of their own.
    THelpPages(const QString &root)
    {
        QDir().mkpath(root + QStringLiteral("/kvcomp"));
        // The tests look only at which page is opened, so a stub is enough. A test that uses
        // another context needs its page added here.
        for (const char *page : { "index", "10100", "10500", "10600" }) {
            QFile file(root + QStringLiteral("/kvcomp/%1.html").arg(QLatin1String(page)));
            if (file.open(QIODevice::WriteOnly))
                file.write("<html></html>");
        }
        // Remembered so that the destructor can put the folder back for the tests that follow.
        m_oldRoot = qgetenv("KV_HELP_DIR");
        qputenv("KV_HELP_DIR", root.toUtf8());
        // Removes a window left by an earlier test, whose page would otherwise be counted by
        // Pages. Deleting a null pointer does nothing when there is none.
        delete THelpWindow::Existing();
        // Catches file addresses that are handed to the desktop, so a page that bypasses the help
        // window is recorded in m_outside instead of starting another program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
    }
    ~THelpPages() override
    {
        // The handler is registered with a pointer to this object, so it has to be removed before
        // the object is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("KV_HELP_DIR", m_oldRoot);
        delete THelpWindow::Existing();
    }
    // The page the help window shows (none while it is closed); a page handed to the desktop
    // instead would be listed too.
    QStringList Pages() const
    {
        // Pages given to the desktop come first and the window's page last. While the window is
        // open, a size of 1 therefore means that nothing went outside, and last() is the page on
        // view.
        QStringList pages = m_outside;
        if (THelpWindow *w = THelpWindow::Existing(); w && w->isVisible())
            pages << w->Browser()->source().toLocalFile();
        return pages;
    }
public slots:
    // Called by its name from QDesktopServices, so it must remain a slot that takes one QUrl.
    void Open(const QUrl &url) { m_outside << url.toLocalFile(); }

private:
    QByteArray m_oldRoot;
    QStringList m_outside;
};
} // namespace

void tst_MainFormMDI::componentDialogsOpenTheirHelp_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("page");
    QTest::newRow("find") << "TrCommonFindDlg" << "kvcomp/10100.html";
    QTest::newRow("window properties") << "TrBackgroundDlg" << "kvcomp/10600.html";
}

void tst_MainFormMDI::componentDialogsOpenTheirHelp()
{
    QFETCH(QString, dialog);
    QFETCH(QString, page);
    TMainFormMDI frame;
    THelpPages help(m_dir.filePath(QStringLiteral("help")));
    std::unique_ptr<QDialog> window;
    // The row's text picks the class to build; any other text than the first name gives the
    // properties dialog, so a third dialog needs a branch of its own.
    if (dialog == u"TrCommonFindDlg")
        window = std::make_unique<TrCommonFindDlg>(nullptr);
    else
        window = std::make_unique<TrBackgroundDlg>(nullptr);
    auto *button = window->findChild<QPushButton *>(QStringLiteral("HelpBtn"));
    QVERIFY(button);
    // The ampersand is removed first, so only the word is compared and not the place of the
    // mnemonic.
    QCOMPARE(button->text().remove(QLatin1Char('&')), QStringLiteral("Справка"));
    button->click();
    QCOMPARE(help.Pages().size(), 1);
    QVERIFY2(help.Pages().first().endsWith(page), qPrintable(help.Pages().first()));
}

void tst_MainFormMDI::titleBarHelpOpensWindowPage()
{
    TMainFormMDI frame;
    THelpPages help(m_dir.filePath(QStringLiteral("help")));
    QDialog dialog;
    // The dialog says which page it wants through two dynamic properties. KVCOMP.HLP and 10600
    // together lead to kvcomp/10600.html: the file name without its extension, in lower case, is
    // the folder.
    dialog.setProperty("HelpContext", 10600);
    dialog.setProperty("HelpFile", QStringLiteral("KVCOMP.HLP"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // What the window manager's "?" sends.
    QEvent enter(QEvent::EnterWhatsThisMode);
    // Qt reports the title bar's question mark to the application object, not to the dialog, so
    // the page has to be found from the active window. That is why the dialog is made active
    // first.
    QApplication::sendEvent(qApp, &enter);
    // The page opens in place of Qt's own mode, in which the pointer would change and the next
    // click would be taken as a question.
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    QCOMPARE(help.Pages().size(), 1);
    QVERIFY2(help.Pages().first().endsWith(QStringLiteral("kvcomp/10600.html")), qPrintable(help.Pages().first()));
}

void tst_MainFormMDI::f1OpensTheActiveChildsPage()
{
    // Two child windows with pages of their own: F1 opens the page of the active one, also
    // while an editor inside it has the focus.
    TMainFormMDI frame;
    THelpPages help(m_dir.filePath(QStringLiteral("help")));
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("First"));
    // Each child gets a different context, so the page that opens tells which of the two was
    // asked.
    SetHelpContext(first, 10100);
    SetHelpFile(first, QStringLiteral("KVCOMP.HLP"));
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("Second"));
    SetHelpContext(second, 10500);
    SetHelpFile(second, QStringLiteral("KVCOMP.HLP"));
    auto *editor = new QLineEdit(second);
    frame.AddChild(first);
    frame.AddChild(second);
    editor->setFocus();
    QCOMPARE(frame.ActiveChild(), second);
    // The key is sent to the editor, which has no help of its own; the page must come from the
    // child window around it.
    QTest::keyClick(editor, Qt::Key_F1);
    QCOMPARE(help.Pages().size(), 1);
    QVERIFY2(help.Pages().first().endsWith(QStringLiteral("kvcomp/10500.html")), qPrintable(help.Pages().first()));
    // The parent of a child widget is its subwindow, and that is what the MDI area activates.
    frame.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    QCOMPARE(frame.ActiveChild(), first);
    QTest::keyClick(frame.MdiArea(), Qt::Key_F1);
    // The window shows one page at a time, so after the second key press the list ends in the page
    // of the newly active child.
    QVERIFY2(help.Pages().last().endsWith(QStringLiteral("kvcomp/10100.html")), qPrintable(help.Pages().last()));
}

void tst_MainFormMDI::childOpenedBesideAMaximizedOneIsMaximized()
{
    TMainFormMDI frame;
    frame.resize(900, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("First"));
    first->resize(300, 200);
    // AddChild returns the subwindow, which is the object that is maximized; the widget inside
    // only follows it.
    frame.AddChild(first)->showMaximized();
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("Second"));
    second->resize(320, 240);
    QMdiSubWindow *sub = frame.AddChild(second);
    // Lets the pending resize and layout events run before the sizes are compared.
    QApplication::processEvents();
    QVERIFY(sub->isMaximized());
    QCOMPARE(sub->geometry(), frame.MdiArea()->viewport()->rect());
    // The content must fill the subwindow as well; a maximized frame around a widget still at 320
    // by 240 would pass the two checks above.
    QCOMPARE(second->size(), sub->contentsRect().size());
    // Restored, it has its own size, not a sliver.
    sub->showNormal();
    QApplication::processEvents();
    // The 320 by 240 set before AddChild has to survive being opened maximized. The check is a
    // lower limit because the subwindow may give its content more room.
    QVERIFY(second->width() >= 320 && second->height() >= 240);
}

void tst_MainFormMDI::cascadeKeepsUsableSizes()
{
    TMainFormMDI frame;
    frame.resize(900, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QList<QMdiSubWindow *> subs;
    QList<QSize> sizes;
    for (int i = 0; i < 3; ++i) {
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("Child%1").arg(i));
        // The widths are 400, 420 and 440, so a size handed to the wrong window would be noticed.
        child->resize(400 + 20 * i, 300);
        subs << frame.AddChild(child);
        // The size of the whole subwindow with its border, taken before anything is maximized.
        sizes << subs.last()->size();
    }
    subs.first()->showMaximized();
    frame.ACascade->trigger();
    QApplication::processEvents();
    const QRect area = frame.MdiArea()->viewport()->rect();
    // Starts below zero so that the first window, which may stand at 0, 0, also passes the strict
    // comparison. After that each window must lie further right and further down than the one
    // before it.
    QPoint previous(-1, -1);
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow *sub = subs.at(i);
        QVERIFY(!sub->isMaximized());
        QVERIFY2(area.contains(sub->geometry()), qPrintable(QStringLiteral("child %1 outside").arg(i)));
        if (i > 0) // the first was maximized: it gets back its own size
            QCOMPARE(sub->size(), sizes.at(i));
        // Holds for all three, the formerly maximized one included: 400 by 300 is the smallest
        // content size given above, and the border only adds to it.
        QVERIFY(sub->width() >= 400 && sub->height() >= 300);
        QVERIFY(sub->x() > previous.x() && sub->y() > previous.y());
        previous = sub->pos();
    }
}

void tst_MainFormMDI::longCaptionKeepsItsTag()
{
    TMainFormMDI frame;
    frame.resize(900, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QString full = QStringLiteral(
        "0710002 Отчет о финансовых результатах 2025 год - Общество с ограниченной ответственностью "
        "\"Уралмаш-Сервис\" [Новый]");
    auto *child = new QWidget;
    child->setObjectName(QStringLiteral("FormRepData"));
    child->setWindowTitle(full);
    // At this width the caption cannot fit, so the title bar has to shorten it.
    child->resize(300, 200);
    QMdiSubWindow *sub = frame.AddChild(child);
    QApplication::processEvents();
    // The title bar shows the tag whole, the rest shortened; the window keeps its caption.
    QVERIFY2(sub->windowTitle().endsWith(QStringLiteral("… [Новый]")), qPrintable(sub->windowTitle()));
    // Together with the check of the ending this shows that the text was cut in the middle, before
    // the tag in brackets, and not at its end.
    QVERIFY(sub->windowTitle().size() < full.size());
    QCOMPARE(child->windowTitle(), full);
    // Its whole text is the title bar's tool tip.
    QHelpEvent tip(QEvent::ToolTip, QPoint(40, 5), sub->mapToGlobal(QPoint(40, 5)));
    // The point 40, 5 lies within the title bar; the tool tip with the whole caption belongs to
    // that strip.
    QApplication::sendEvent(sub, &tip);
    QTRY_COMPARE(QToolTip::text(), full);
    // A new caption is fitted too; with room enough it shows whole.
    child->setWindowTitle(full.left(7) + QStringLiteral(" [Просмотр]"));
    // The first seven characters are "0710002", so the caption is "0710002 [Просмотр]" and fits
    // without an ellipsis. The title follows the child's caption through an event, hence the
    // polling.
    QTRY_COMPARE(sub->windowTitle(), full.left(7) + QStringLiteral(" [Просмотр]"));
    child->setWindowTitle(full);
    // Widening the window alone must bring the whole text back, so the title is fitted again on
    // every resize and from the full caption, not from the shortened one.
    sub->resize(1200, 300);
    QTRY_COMPARE(sub->windowTitle(), full);
}

void tst_MainFormMDI::revealChild()
{
    TMainFormMDI frame;
    frame.show();
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("First"));
    QMdiSubWindow *firstSub = frame.AddChild(first);
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("Second"));
    frame.AddChild(second);

    firstSub->showMinimized();
    // Revealing has two parts, both checked below: a minimized window is restored, and it becomes
    // the current one.
    frame.RevealChild(first);
    QVERIFY(!firstSub->isMinimized());
    QCOMPARE(frame.MdiArea()->currentSubWindow(), firstSub);

    firstSub->showMaximized();
    frame.RevealChild(second);
    frame.RevealChild(first);
    // Restoring applies to minimized windows only. Going to another child and back must not reduce
    // a maximized one to its normal size.
    QVERIFY(firstSub->isMaximized());
    // Null is accepted: the call has to return without touching any window.
    frame.RevealChild(nullptr);
}

void tst_MainFormMDI::printForm()
{
    TMainFormMDI frame;
    frame.show();
    const QString pdf = m_dir.filePath(QStringLiteral("form.pdf"));
    QString statusWhilePrinting;
    // The factory runs in the middle of the print command, which makes it the place to see the
    // status text shown while printing. It also sends the output to a PDF file, so no real printer
    // is needed.
    frame.SetPrinterFactory([&] {
        statusWhilePrinting = frame.StatusText();
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    frame.UpdateActions();
    QVERIFY(!frame.APrintForm->isEnabled()); // no child

    auto *child = new QLabel(QStringLiteral("Форма для печати"));
    child->setObjectName(QStringLiteral("Child"));
    frame.AddChild(child);
    // Action states are refreshed only by this call here, so it is repeated after the child is
    // added.
    frame.UpdateActions();
    QVERIFY(frame.APrintForm->isEnabled());

    m_answer = QMessageBox::Cancel;
    frame.APrintForm->trigger();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.first().Text, QStringLiteral("Напечатать экранную форму?"));
    QCOMPARE(m_questions.first().Icon, QMessageBox::Question);
    // Cancel must stop the command before it prints: no file may appear.
    QVERIFY(!QFile::exists(pdf));

    m_answer = QMessageBox::Ok;
    frame.APrintForm->trigger();
    QVERIFY(QFile::exists(pdf));
    // A rough lower limit that tells a page with an image from an empty document; the exact size
    // depends on fonts and on the Qt version.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QCOMPARE(statusWhilePrinting, QStringLiteral("Идет печать формы ..."));
    // The printing message has to be taken away once the job is done.
    QCOMPARE(frame.StatusText(), QString());
}

void tst_MainFormMDI::bandGripRect_data()
{
    QTest::addColumn<QRect>("band");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QRect>("grip");

    // The band starts at x 10, so the grip is 4 in from its left edge at 14 and 3 wide. It keeps 3
    // free above and below: 26 - 6 = 20 high.
    QTest::newRow("horizontal band") << QRect(10, 0, 200, 26) << false << QRect(14, 3, 3, 20);
    // Turned round, the grip is 2 below the band's top, 40 + 2 = 42, and 3 high. With 3 free on
    // each side its width is 28 - 6 = 22.
    QTest::newRow("vertical band") << QRect(0, 40, 28, 150) << true << QRect(3, 42, 22, 3);
}

void tst_MainFormMDI::bandGripRect()
{
    QFETCH(QRect, band);
    QFETCH(bool, vertical);
    QFETCH(QRect, grip);
    QCOMPARE(BandGripRect(band, vertical), grip);
}

namespace {
// Answers the next file dialog with a file name.
void AnswerFileDialog(const QString &fileName, QString *proposed = nullptr)
{
    // The name is captured by value because the lambda runs after this function has returned. The
    // string behind proposed must live until the dialog has been answered.
    TMessageService::SetDialogAnswerer([fileName, proposed](QDialog &d) {
        auto *dialog = qobject_cast<QFileDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        // The program's suggestion has to be read before selectFile replaces it. Only the file
        // name is kept, since the folder varies from machine to machine.
        if (proposed) {
            const QStringList selected = dialog->selectedFiles();
            *proposed = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
        }
        // What the user confirms: the chosen file becomes the selected one.
        dialog->selectFile(fileName);
        // The method is protected in QFileDialog, so it is reached by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        // The dialog may refuse the file and stay unaccepted, for instance when a file to be
        // opened does not exist; the caller then sees a cancelled dialog.
        return dialog->result() == QDialog::Accepted ? int(QDialog::Accepted)
                                                     : int(QDialog::Rejected);
    });
}
} // namespace

void tst_MainFormMDI::settingsExport()
{
    {
        TRegistry registry;
        // With true the key is created when it is missing, as it is here after the registry file
        // was deleted.
        QVERIFY(registry.OpenKey(AppSettings::SettingsKey(), true));
        registry.WriteString(QStringLiteral("Database"), QStringLiteral("Demo"));
    }
    TMainFormMDI frame;
    const QString file = m_dir.filePath(QStringLiteral("exported.reg"));
    QString proposed;
    AnswerFileDialog(file, &proposed);
    frame.ARegFrom->trigger();
    QCOMPARE(proposed, SystemUserName() + QStringLiteral(".reg"));
    // The switch /e asks for an export to the quoted file, followed by the key to write out; the
    // import test expects the file name alone.
    QCOMPARE(frame.RegLauncher()->Parameters,
        QStringLiteral("/e \"%1\" HKEY_CURRENT_USER\\Software\\KV\\Vesk\\Kestrum").arg(file));
    // The settings tool writes the registry editor's format; reading the file back into a store
    // of its own shows what was exported.
    auto exportedAlias = [&] {
        // The tool runs on its own and may not have written yet. A missing file also has size 0,
        // so both cases return an empty text and the polling goes on.
        if (QFileInfo(file).size() == 0)
            return QString();
        // A separate store keeps the imported values out of the settings under test, where "Demo"
        // is present anyway and would prove nothing.
        TRegistryStore store(m_dir.filePath(QStringLiteral("check.reg")));
        store.ImportFile(file);
        return store.ReadString(AppSettings::SettingsKey(), QStringLiteral("Database"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(exportedAlias(), QStringLiteral("Demo"), 10000);
}

void tst_MainFormMDI::settingsImportAfterKeepingExisting()
{
    // A file with a setting of its own.
    const QString file = m_dir.filePath(QStringLiteral("import.reg"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file sets only User and does not mention Database, so the two values can show
        // whether the import merges or replaces.
        out.write("Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\KV\\Vesk\\Kestrum]\r\n\"User\"=\"BORIS\"\r\n");
    }
    {
        TRegistry registry;
        // An existing settings key is what makes the command ask its first question.
        QVERIFY(registry.OpenKey(AppSettings::SettingsKey(), true));
        registry.WriteString(QStringLiteral("Database"), QStringLiteral("Demo"));
    }
    TMainFormMDI frame;
    // Yes to going on, No to deleting the settings: the file is merged into them.
    m_answers = { QMessageBox::Yes, QMessageBox::No };
    AnswerFileDialog(file);
    frame.ARegTo->trigger();
    // Exactly two: both prepared answers are used up, and the standing reply is not needed.
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(m_questions.at(0).Text,
        QStringLiteral(
            "В системном реестре уже есть сохраненные настройки программы. Продолжить?"));
    QCOMPARE(m_questions.at(1).Text,
        QStringLiteral("Удалить текущие настройки программы из системного реестра?"));
    QCOMPARE(m_questions.at(1).Icon, QMessageBox::Warning);
    QCOMPARE(frame.RegLauncher()->Parameters, QStringLiteral("\"%1\"").arg(file));
    auto importedUser = [] {
        // A new registry object for every poll, because the value is written by another process
        // while this test waits.
        TRegistry r;
        return r.OpenKey(AppSettings::SettingsKey(), false) ? r.ReadString(QStringLiteral("User"))
                                                            : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(importedUser(), QStringLiteral("BORIS"), 10000);
    TRegistry registry;
    QVERIFY(registry.OpenKey(AppSettings::SettingsKey(), false));
    // The value that was there before is still present beside the imported one, as it must be
    // after No to the deletion.
    QCOMPARE(registry.ReadString(QStringLiteral("Database")), QStringLiteral("Demo"));
}

void tst_MainFormMDI::settingsDeletion()
{
    {
        TRegistry registry;
        // Writing into a subkey creates the settings key above it too, so the deletion has to
        // remove a key that still has subkeys.
        QVERIFY(registry.OpenKey(AppSettings::SettingsKey() + QStringLiteral("\\Grids"), true));
        registry.WriteString(QStringLiteral("x"), QStringLiteral("1"));
    }
    TMainFormMDI frame;
    m_answer = QMessageBox::No;
    frame.deleteSettingsAction->trigger();
    // Answering No has to leave everything as it was; the same command is then repeated with Yes.
    QVERIFY(TRegistry().KeyExists(AppSettings::SettingsKey()));
    m_answer = QMessageBox::Yes;
    frame.deleteSettingsAction->trigger();
    QVERIFY(!TRegistry().KeyExists(AppSettings::SettingsKey()));
}

void tst_MainFormMDI::helpPages_data()
{
    QTest::addColumn<QString>("helpFile");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("page");

    QTest::newRow("a window's own page") << "KVCOMP.HLP" << 10200 << "kvcomp/10200.html";
    // 10203 has no page of its own and leads to 10200, the page of the window its control belongs
    // to.
    QTest::newRow("a control shares its window's page")
        << "KVCOMP.HLP" << 10203 << "kvcomp/10200.html";
    // The folder is in lower case whatever the spelling of the help file: KVCommon.hlp gives
    // kvcommon.
    QTest::newRow("the properties window") << "KVCommon.hlp" << 30200 << "kvcommon/30200.html";
    QTest::newRow("a context without a page gives the contents")
        << "kestrum.hlp" << 99999 << "kestrum/index.html";
    QTest::newRow("the contents") << "kestrum.hlp" << 0 << "kestrum/index.html";
    // An unknown help file gives an empty result and not the contents page of another one, unlike
    // an unknown context in a known file.
    QTest::newRow("a help file that is not installed") << "other.hlp" << 1 << "";
}

void tst_MainFormMDI::helpPages()
{
    QFETCH(QString, helpFile);
    QFETCH(int, context);
    QFETCH(QString, page);

    // Uses the help folder beside the built program, not the stub pages of THelpPages, so the
    // pages named in the rows must exist there.
    const QString root = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/help");
    qputenv("KV_HELP_DIR", root.toUtf8());
    // An empty expectation stays empty; without this case the root folder and a slash would be
    // expected for the help file that is not installed.
    QCOMPARE(
        HelpPage(helpFile, context), page.isEmpty() ? QString() : root + QLatin1Char('/') + page);
}

// Creates the QApplication that widgets need and runs the private slots. The classes with Q_OBJECT
// are declared in this source file, so the generated moc code has to be included after them.
QTEST_MAIN(tst_MainFormMDI)
#include "tst_mainformmdi.moc"
