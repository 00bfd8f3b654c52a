/*
 * Shows a folder of HTML pages in one shared window, with contents, keyword index and search
 * beside the browser. ShowPage and ShowIndex are the ways in: both call LoadFolder first, which
 * fills the lists from the folder's index.html and keywords.html. Rows in the lists carry file
 * names relative to m_folder, and a click, a link or the home button ends in Open, which shows the
 * page or passes a web address to the desktop. The window is created on first use and lives until
 * the program quits.
 */
#include "frame/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the window is deleted, so Instance never returns a dangling pointer.
QPointer<THelpWindow> g_window;

// A missing or unreadable file gives an empty string; Links then finds nothing and Title returns
// its fallback, so callers need no check.
QString ReadPage(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The links of a page, in order: (target, text).
QList<QPair<QString, QString>> Links(const QString &html)
{
    // Captures the target without its fragment, the fragment, and the inner HTML up to the nearest
    // closing tag. For <a href="10200.html#top"><b>Open</b> file</a> the result is ("10200.html",
    // "Open file"). A link within the page, such as href="#top", does not match, because the
    // target needs at least one character before the hash. The href has to be the first attribute.
    static const QRegularExpression link(QStringLiteral("<a\\s+href=\"([^\"#]+)(#[^\"]*)?\"[^>]*>(.*?)</a>"),
                                         QRegularExpression::DotMatchesEverythingOption
                                             | QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, QString>> out;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QTextDocument text;
        // The text document removes inner tags and decodes entities, leaving what a reader would
        // see.
        text.setHtml(m.captured(3));
        out.append({ m.captured(1), text.toPlainText().simplified() });
    }
    return out;
}

// The fallback is used when there is no title element; an empty title element gives an empty
// string.
QString Title(const QString &html, const QString &fallback)
{
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::DotMatchesEverythingOption
                                              | QRegularExpression::CaseInsensitiveOption);
    const auto m = title.match(html);
    return m.hasMatch() ? m.captured(1).simplified() : fallback;
}

// The role under which rows of the contents, index and results keep their file name. All three
// must use it, since the handlers that open a page read it back.
constexpr int kFileRole = Qt::UserRole;

} // namespace

// Creates the window at the first call and again if it has been deleted.
THelpWindow *THelpWindow::Instance()
{
    if (!g_window) {
        g_window = new THelpWindow;
        // Closing just hides the window, so the next call finds it with its folder, lists and
        // history.
        g_window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The window has no parent to delete it, and a widget must not outlive the application
        // object, so it is deleted while the program is quitting.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_window.data(), [] { delete g_window.data(); });
    }
    return g_window;
}

// Unlike Instance it creates nothing and returns null while there is no window.
THelpWindow *THelpWindow::Existing()
{
    return g_window;
}

THelpWindow::THelpWindow(QWidget *parent)
    : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    resize(960, 680);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    // The browser must not follow links by itself: each click goes through anchorClicked to Open,
    // which keeps web addresses out of the browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::Open);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : title + QStringLiteral(" — Справка"));
    });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("HelpTabs"));
    m_contents = new QTreeWidget(m_tabs);
    m_contents->setObjectName(QStringLiteral("HelpContents"));
    m_contents->setHeaderHidden(true);
    m_tabs->addTab(m_contents, QStringLiteral("&Содержание"));

    auto *indexPage = new QWidget(m_tabs);
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(2, 2, 2, 2);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName(QStringLiteral("HelpIndexFilter"));
    m_indexFilter->setPlaceholderText(QStringLiteral("Слово для поиска в указателе"));
    m_indexFilter->setClearButtonEnabled(true);
    m_index = new QListWidget(indexPage);
    m_index->setObjectName(QStringLiteral("HelpIndex"));
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(m_index, 1);
    m_tabs->addTab(indexPage, QStringLiteral("&Указатель"));
    connect(m_indexFilter, &QLineEdit::textChanged, this, &THelpWindow::FilterIndex);
    // Enter opens the first row that FilterIndex has left visible, through the same signal as a
    // click. With no visible row nothing happens.
    connect(m_indexFilter, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < m_index->count(); ++i)
            if (!m_index->item(i)->isHidden()) {
                m_index->setCurrentRow(i);
                emit m_index->itemActivated(m_index->item(i));
                return;
            }
    });

    auto *searchPage = new QWidget(m_tabs);
    auto *searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    m_searchText = new QLineEdit(searchPage);
    m_searchText->setObjectName(QStringLiteral("HelpSearchText"));
    m_searchText->setPlaceholderText(QStringLiteral("Слова, которые есть на странице"));
    m_searchText->setClearButtonEnabled(true);
    auto *find = new QPushButton(QStringLiteral("&Найти"), searchPage);
    find->setObjectName(QStringLiteral("HelpSearchButton"));
    m_results = new QListWidget(searchPage);
    m_results->setObjectName(QStringLiteral("HelpSearchResults"));
    searchLayout->addWidget(m_searchText);
    searchLayout->addWidget(find);
    searchLayout->addWidget(m_results, 1);
    m_tabs->addTab(searchPage, QStringLiteral("&Поиск"));
    connect(m_searchText, &QLineEdit::returnPressed, this, &THelpWindow::RunSearch);
    connect(find, &QPushButton::clicked, this, &THelpWindow::RunSearch);

    // Both lists share one handler. It reads m_folder when a row is activated, not when it is
    // connected, so it follows a later LoadFolder.
    for (auto *list : { m_index, m_results })
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            Open(QUrl::fromLocalFile(QDir(m_folder).filePath(item->data(kFileRole).toString())));
        });
    // Forwards a single click as an activation, so mouse and keyboard take the same path.
    connect(m_index, &QListWidget::itemClicked, m_index, &QListWidget::itemActivated);
    connect(m_results, &QListWidget::itemClicked, m_results, &QListWidget::itemActivated);
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        Open(QUrl::fromLocalFile(QDir(m_folder).filePath(item->data(0, kFileRole).toString())));
    });
    connect(m_contents, &QTreeWidget::itemClicked, m_contents, &QTreeWidget::itemActivated);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    // The browser takes the extra width when the window grows; the tabs keep theirs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 260, 700 });
    setCentralWidget(splitter);

    auto *bar = addToolBar(QStringLiteral("Справка"));
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"));
    m_back->setObjectName(QStringLiteral("HelpBack"));
    m_back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    m_back->setEnabled(false);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперед"));
    m_forward->setObjectName(QStringLiteral("HelpForward"));
    m_forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    m_forward->setEnabled(false);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    // The buttons start disabled, as the history is empty, and from then on follow the browser's
    // own signals.
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    QAction *home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Содержание"));
    home->setObjectName(QStringLiteral("HelpHome"));
    connect(home, &QAction::triggered, this,
            [this] { Open(QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("index.html")))); });
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // The action is in no menu or toolbar, so it has to be added to the window for its Escape
    // shortcut to work.
    addAction(close);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

// Does nothing for the folder already loaded, which keeps the search results and the history while
// the user moves within one help file. The comparison is on the path text, so callers should pass
// the same spelling of a folder.
void THelpWindow::LoadFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_browser->clearHistory();
    m_browser->setSearchPaths({ folder });
    const QDir dir(folder);

    m_contents->clear();
    const QString index = ReadPage(dir.filePath(QStringLiteral("index.html")));
    // The tree has two levels: the index page as the root and its links, in page order, below it.
    // If index.html cannot be read, the root alone remains, titled "Содержание".
    auto *top = new QTreeWidgetItem(m_contents, { Title(index, QStringLiteral("Содержание")) });
    top->setData(0, kFileRole, QStringLiteral("index.html"));
    for (const auto &[target, text] : Links(index)) {
        auto *item = new QTreeWidgetItem(top, { text });
        item->setData(0, kFileRole, target);
    }
    m_contents->expandAll();

    m_index->clear();
    for (const auto &[target, text] : Links(ReadPage(dir.filePath(QStringLiteral("keywords.html"))))) {
        // A link back to the contents page is navigation and not a keyword, so it stays out of the
        // index.
        if (target == QLatin1String("index.html"))
            continue;
        auto *item = new QListWidgetItem(text, m_index);
        item->setData(kFileRole, target);
    }
    m_index->sortItems();
    // Old results hold file names relative to the previous folder and would be looked up in the
    // new one.
    m_results->clear();
}

// Rows are hidden, not removed, so a shorter filter brings them back and a blank one shows the
// whole index. "set" keeps "Print Setup" and hides "Fields".
void THelpWindow::FilterIndex(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < m_index->count(); ++i) {
        QListWidgetItem *item = m_index->item(i);
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
    }
}

// Finds the pages that contain every given word, as pairs of file name and title. Case is ignored
// and parts of words count: "print grid" finds a page with "Printing" and "grids". Each call reads
// and parses all pages of the folder, with nothing cached. No words give an empty list, not all
// pages.
QList<QPair<QString, QString>> THelpWindow::Search(const QString &folder, const QString &words)
{
    const QStringList wanted = words.simplified().split(u' ', Qt::SkipEmptyParts);
    QList<QPair<QString, QString>> found;
    if (wanted.isEmpty())
        return found;
    const QDir dir(folder);
    for (const QString &file : dir.entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name)) {
        const QString html = ReadPage(dir.filePath(file));
        QTextDocument doc;
        doc.setHtml(html);
        // Searching the plain text keeps tag and attribute names from counting as matches.
        const QString text = doc.toPlainText();
        bool all = true;
        for (const QString &w : wanted)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            found.append({ file, Title(html, file) });
    }
    // Pages are read in file name order, but the user sees titles, so they are sorted by title
    // under the rules of the locale.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    return found;
}

void THelpWindow::RunSearch()
{
    m_results->clear();
    const auto found = Search(m_folder, m_searchText->text());
    for (const auto &[file, title] : found) {
        auto *item = new QListWidgetItem(title, m_results);
        item->setData(kFileRole, file);
    }
    // The "nothing found" row appears only if words were given; a blank search just empties the
    // list.
    if (found.isEmpty() && !m_searchText->text().trimmed().isEmpty()) {
        auto *none = new QListWidgetItem(QStringLiteral("Ничего не найдено"), m_results);
        none->setFlags(Qt::NoItemFlags);
    }
}

// A relative address counts as a help page too, and the browser resolves it against the page being
// shown.
void THelpWindow::Open(const QUrl &url)
{
    // Pages of the help open here; anything else (a web address) is the desktop's to open.
    if (!url.isLocalFile() && !url.isRelative()) {
        QDesktopServices::openUrl(url);
        return;
    }
    m_browser->setSource(url);
}

// The folder is loaded before the page opens, so that the lists and m_folder match it.
void THelpWindow::ShowPage(const QString &folder, const QString &page, const QString &fragment)
{
    LoadFolder(folder);
    QUrl url = QUrl::fromLocalFile(page);
    // The fragment is set separately because fromLocalFile treats a hash in its argument as part
    // of the file name.
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    Open(url);
    show();
    raise();
    activateWindow();
}

void THelpWindow::ShowIndex(const QString &folder, const QString &keyword)
{
    LoadFolder(folder);
    // A page already on display stays; an empty browser gets the contents page, so the window does
    // not open blank.
    if (m_browser->source().isEmpty())
        Open(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("index.html"))));
    // Tab 1 is the index, by the order of the addTab calls in the constructor; moving the tabs
    // means changing this number.
    m_tabs->setCurrentIndex(1);
    // Changing the text runs FilterIndex through textChanged, so it must follow LoadFolder, which
    // fills the rows to be filtered.
    m_indexFilter->setText(keyword);
    show();
    raise();
    activateWindow();
    // With the focus in the filter the user can refine the word or press Enter to open the first
    // match.
    m_indexFilter->setFocus();
}
