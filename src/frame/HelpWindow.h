#pragma once

// The program's own help window: the HTML pages of one help file in a text browser, with its
// contents (the links of index.html), its index (the links of keywords.html, narrowed as a word
// is typed), a search over the text of every page, and back and forward. Help never depends on
// a web browser being installed. One window per program, made on first use and kept (owned by
// the application); GUI thread only.

#include <QMainWindow>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QAction;

class THelpWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The window (made when needed).
    static THelpWindow *Instance();
    // The open window, or null.
    static THelpWindow *Existing();

    // Shows `page` (a file in `folder`, the help file's folder) at `fragment`, and raises the window.
    void ShowPage(const QString &folder, const QString &page, const QString &fragment = QString());
    // Shows the index with `keyword` typed into its filter.
    void ShowIndex(const QString &folder, const QString &keyword);

    QTextBrowser *Browser() const { return m_browser; }
    QTreeWidget *Contents() const { return m_contents; }
    QListWidget *IndexList() const { return m_index; }
    QLineEdit *IndexFilter() const { return m_indexFilter; }
    QLineEdit *SearchText() const { return m_searchText; }
    QListWidget *SearchResults() const { return m_results; }
    QTabWidget *Tabs() const { return m_tabs; }
    QAction *BackAction() const { return m_back; }
    QAction *ForwardAction() const { return m_forward; }

    // The pages of the folder whose text holds every word of `words` (case-insensitive), as
    // (file, title) pairs in title order.
    static QList<QPair<QString, QString>> Search(const QString &folder, const QString &words);

private:
    explicit THelpWindow(QWidget *parent = nullptr);
    void LoadFolder(const QString &folder);
    void FilterIndex(const QString &text);
    void RunSearch();
    void Open(const QUrl &url);

    QString m_folder;
    QTextBrowser *m_browser = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTreeWidget *m_contents = nullptr;
    QListWidget *m_index = nullptr;
    QLineEdit *m_indexFilter = nullptr;
    QLineEdit *m_searchText = nullptr;
    QListWidget *m_results = nullptr;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
};
