// Help in the program's own window, with no web browser: a context opens its page, the
// contents list the pages of index.html, the index narrows to a typed word and opens its page
// with Enter, the search finds the pages holding every word, back and forward retrace the
// pages; nothing is handed to the desktop.

#include "frame/AppSettings.h"
#include "frame/HelpSystem.h"
#include "frame/HelpWindow.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

class TestHelpWindow : public QObject
{
    Q_OBJECT

public slots:
    void openedOutside(const QUrl &url) { m_outside << url.toString(); }

private slots:
    void initTestCase();
    void contextContentsAndHistory();
    void indexAndSearch();
    void cleanupTestCase();

private:
    QStringList m_outside;
    QString m_folder;
};

void TestHelpWindow::initTestCase()
{
    const QString root = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src/app/help");
    qputenv("KV_HELP_DIR", root.toUtf8());
    m_folder = root + QStringLiteral("/kestrum");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedOutside");
}

void TestHelpWindow::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(m_outside, QStringList());
}

void TestHelpWindow::contextContentsAndHistory()
{
    ShowHelpContext(AppSettings::ProgramHelpFile(), 40410); // a control of the row dialog
    THelpWindow *help = THelpWindow::Existing();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY2(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/40400.html")),
             qPrintable(help->Browser()->source().toString()));
    QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("строк"), Qt::CaseInsensitive));

    // The contents: the page list of index.html under its title.
    QTreeWidgetItem *top = help->Contents()->topLevelItem(0);
    QVERIFY(top);
    QVERIFY(top->childCount() >= 10);
    QTreeWidgetItem *data = nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == QStringLiteral("Окно данных отчета"))
            data = top->child(i);
    QVERIFY(data);
    emit help->Contents()->itemActivated(data, 0);
    QVERIFY(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/data.html")));

    QVERIFY(help->BackAction()->isEnabled());
    help->BackAction()->trigger();
    QVERIFY(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/40400.html")));
    QVERIFY(help->ForwardAction()->isEnabled());
    help->ForwardAction()->trigger();
    QVERIFY(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/data.html")));

    // A link inside a page opens in the window too.
    ShowHelpContents(AppSettings::ProgramHelpFile());
    QVERIFY(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/index.html")));
    emit help->Browser()->anchorClicked(QUrl(QStringLiteral("register.html")));
    QVERIFY2(help->Browser()->source().toString().endsWith(QStringLiteral("register.html")),
             qPrintable(help->Browser()->source().toString()));
    QVERIFY(!help->Browser()->toPlainText().isEmpty());
}

void TestHelpWindow::indexAndSearch()
{
    ShowHelpIndex(AppSettings::ProgramHelpFile(), QStringLiteral("строка"));
    THelpWindow *help = THelpWindow::Existing();
    QVERIFY(help);
    QCOMPARE(help->Tabs()->currentIndex(), 1);
    QStringList shown;
    for (int i = 0; i < help->IndexList()->count(); ++i)
        if (!help->IndexList()->item(i)->isHidden())
            shown << help->IndexList()->item(i)->text();
    QCOMPARE(shown, QStringList { QStringLiteral("Строка") });
    QTest::keyClick(help->IndexFilter(), Qt::Key_Return);
    QVERIFY(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/40400.html")));
    help->IndexFilter()->clear();
    int all = 0;
    for (int i = 0; i < help->IndexList()->count(); ++i)
        all += help->IndexList()->item(i)->isHidden() ? 0 : 1;
    QVERIFY(all >= 10);

    // Every word must be on the page, in any case.
    QStringList files;
    for (const auto &[file, title] : THelpWindow::Search(m_folder, QStringLiteral("ПЕРЕНОС колонка")))
        files << file;
    QVERIFY2(files.contains(QStringLiteral("40500.html")), qPrintable(files.join(u' ')));
    QVERIFY(!files.contains(QStringLiteral("console.html")));
    QVERIFY(THelpWindow::Search(m_folder, QStringLiteral("перенос нетакогослова")).isEmpty());

    help->Tabs()->setCurrentIndex(2);
    help->SearchText()->setText(QStringLiteral("перенос колонка"));
    QTest::keyClick(help->SearchText(), Qt::Key_Return);
    QCOMPARE(help->SearchResults()->count(), int(files.size()));
    emit help->SearchResults()->itemActivated(help->SearchResults()->item(0));
    QVERIFY(files.contains(QFileInfo(help->Browser()->source().toLocalFile()).fileName()));
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
