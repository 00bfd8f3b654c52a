/*
 * Drives the print preview window from the outside, as a user would: it builds small reports in
 * memory, attaches them, triggers the window's named actions and compares the panels, tabs, menu
 * and written files. The preview is one shared instance reached through window(), so reports in a
 * test gather in the same window. Dialogs, message boxes and printers are replaced by hooks in
 * TPrintServices, which record what was asked and answer from the fixture's fields. Those hooks
 * are global: a test that swaps one puts it back or clears it, and the window must be gone before
 * the next test starts. Expected page numbers rest on the row heights chosen in Report.
 */
#include "print/MemoryDataSource.h"
#include "print/NewQRPreview.h"
#include "print/PrintServices.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/PageSetupDialog.h"
#include "print/QRPreview.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"
#include "print/QRExpr.h"
#include "print/ReportError.h"

#include "components/MessageService.h"
#include "components/Resources.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QRadioButton>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A report of 'records' rows of 10 mm: about 26 rows to an A4 page.
struct Report
{
    // The bands, labels and fields hang on this object, and it is given the address of the data
    // source below, so a Report has to stay where it was built.
    TQuickRep rep;
    TMemoryDataSource data{{QStringLiteral("NAME")}};
    // The title band takes 10 mm of the first page, the space of one row. So 26 rows fit there and
    // 27 on each page after it: 30 records make 2 pages, 120 make 5 (26 + 27 + 27 + 27 + 13).
    Report(const QString &title, int records)
    {
        rep.ReportTitle = title;
        rep.setDataSource(&data);
        // Rows are numbered from 1 and carry the report title, so text taken from a printed file
        // tells both the report and the exact row.
        for (int i = 1; i <= records; ++i)
            data.appendRecord({QStringLiteral("%1 строка %2").arg(title).arg(i)});
        TQRBand *t = rep.addBand(rbTitle);
        t->Height = 10;
        (new TQRLabel(t, title))->setGeometry(0, 0, 150, 6);
        TQRBand *d = rep.addBand(rbDetail);
        d->Height = 10;
        (new TQRDBText(d, QStringLiteral("NAME")))->setGeometry(0, 0, 150, 6);
    }
    // Generates to the end first and only then adds the pages to the preview, without showing the
    // window. The returned pointer holds until the report is generated again; after that it has to
    // be read anew from rep.qrPrinter().
    TQRPrinter *attach()
    {
        rep.prepare();
        rep.attachPreview();
        return rep.qrPrinter();
    }
};

// Null when no preview is open. The helpers below dereference it, so they need an attached report
// first.
TrNewQRPreview *window() { return TrNewQRPreview::instance(); }
QAction *act(const char *name) { return window()->action(QString::fromLatin1(name)); }
bool enabled(const char *name) { return act(name)->isEnabled(); }
// The enabled state is refreshed before it is checked, since it may still describe an earlier page
// or report. A failed check returns from this helper only: the test is marked as failed, but its
// next lines still run.
void trigger(const char *name)
{
    window()->updateActions();
    QVERIFY2(enabled(name), name);
    act(name)->trigger();
}

// Gives the captions as a user reads them, with each doubled '&' turned back into one. The raw
// text has to be taken from the actions themselves.
QStringList menuCaptions()
{
    QStringList out;
    for (QAction *a : window()->reportMenu()->actions())
        out.append(a->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return out;
}

// Undoes the same doubling as menuCaptions(), so both lists can be compared with the same expected
// strings.
QStringList tabCaptions()
{
    QStringList out;
    for (int i = 0; i < window()->tabs()->count(); ++i)
        out.append(window()->tabs()->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and feeds a slot from its
// namesake ending in _data, once for each row. The order matters for saving: the test of the
// remembered file type is the first one that saves anything.
class TestNewQRPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void menuNumbering_data();
    void menuNumbering();
    void tabCaptionCutting_data();
    void tabCaptionCutting();
    void oneReport();
    void zoomSteps_data();
    void zoomSteps();
    void zoomCheckMarks();
    void pageEdgeScrolling();
    void pageActionsFollowThePage();
    void printAllLastToFirst_data();
    void printAllLastToFirst();
    void busyWhileGenerating();
    void busyFollowsTheCurrentReport();
    void printAllLeavesOutReportsBeingGenerated();
    void shownReportBecomesCurrent();
    void saveRemembersTypeAndFollowsTypedExtension();
    void savedNameGetsLowerCaseExtension_data();
    void savedNameGetsLowerCaseExtension();
    void saveFilterList();
    void saveExportAndLoad();
    void loadingMissingFile();
    void closingReportShowsNeighbour();
    void reportListWrapsAround();
    void freedReportLeavesAndWindowCloses();
    void regenerationReplacesPages();
    void modalPreviewReturnsWhenClosed();
    void dragScrolling();
    void prepareShowsProgressWindow_data();
    void prepareShowsProgressWindow();
    void sampleScreenshot();
    void standardDialogsGoThroughMessageService();
    void printerSetUpPrintsTheChosenPages();
    void printTellsItsProgressAndStops_data();
    void printTellsItsProgressAndStops();
    void printWithoutPrinterGoesThroughTheDialog();
    void generationErrorReachesErrorHandler();
    void messagesGoThroughMessageService();

private:
    // Holds the printed and saved files, and is removed together with its content when the test
    // object goes.
    QTemporaryDir m_dir;
    QStringList m_questions;
    // The reply to every question box the common hook receives; cleanup() sets it back to Yes.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Collects the texts of plain messages and also the "title|extension" or "title|filter"
    // entries of the file dialogs, in the order they came.
    QStringList m_messages;
    // One entry for each printer the factory made, recorded at creation. An entry therefore does
    // not prove that anything was printed; for that the file must exist.
    QStringList m_printed;
    // What the file dialog hooks return as the chosen name. It is not reset between tests, so a
    // test that saves or loads sets it first.
    QString m_fileName;
    // The file type the save hook picks, counted from 1 in the order of saveFilter(). Like the
    // name, it keeps its value from one test to the next.
    int m_filterIndex = 1;
    // Runs on through all tests and is not reset, so a file name is not used twice and an old file
    // can't pass for a new one.
    int m_printerCount = 0;
};

// Installs the preview and the common hooks once for the whole run. The lambdas hold this object
// and read its fields when called, so a test steers them by setting m_answer, m_fileName or
// m_filterIndex just before it triggers an action.
void TestNewQRPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program's glyphs, when the resource file has been built beside the program.
    const QString rcc = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc");
    // The tests work without the glyphs too, so a missing resource file is no failure.
    if (QFile::exists(rcc))
        TResources::LoadResourceLibrary(rcc);
    TrNewQRPreview::install();
    TPrintServices::MessageBoxHook = [this](QWidget *, const QString &text, const QString &caption,
                                            QMessageBox::Icon icon, QMessageBox::StandardButtons) {
        // Questions are kept apart from messages, with their caption in front, so a test can check
        // that exactly one question was asked without counting notices.
        if (icon == QMessageBox::Question) {
            m_questions.append(caption + QStringLiteral(": ") + text);
            return m_answer;
        }
        m_messages.append(text);
        return QMessageBox::Ok;
    };
    // A printer is installed unless a test says otherwise.
    TPrintServices::PrinterNamesHook = [] { return QStringList { QStringLiteral("Тестовый") }; };
    TPrintServices::PrinterFactory = [this] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Output goes to a PDF file instead of a device, so its pages and text can be examined
        // afterwards.
        p->setOutputFormat(QPrinter::PdfFormat);
        const QString file = m_dir.filePath(QStringLiteral("print-%1.pdf").arg(++m_printerCount));
        p->setOutputFileName(file);
        m_printed.append(file);
        return p;
    };
    // The type index goes both ways: on entry it holds the type offered, on return the one chosen.
    // This hook ignores the offered value and overwrites it.
    TPrintServices::SaveDialogHook = [this](QWidget *, const QString &title, const QString &, const QString &ext, int *index) {
        m_messages.append(title + QLatin1Char('|') + ext);
        *index = m_filterIndex;
        return m_fileName;
    };
    TPrintServices::OpenDialogHook = [this](QWidget *, const QString &title, const QString &filter, const QString &, int *) {
        m_messages.append(title + QLatin1Char('|') + filter);
        return m_fileName;
    };
}

// Runs after each test, when the test's local reports are already destroyed. The window may have
// closed by itself by then; deleting a null instance does nothing.
void TestNewQRPreview::cleanup()
{
    delete TrNewQRPreview::instance();
    // Objects released with deleteLater() wait for an event loop, which is not running here, so
    // their deletion is carried out by hand before the instance is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TrNewQRPreview::instance());
    m_questions.clear();
    m_messages.clear();
    m_printed.clear();
    m_answer = QMessageBox::Yes;
}

// The number in front of a caption counts reports with the same title and is not a position in the
// list: two different titles both get 1, three equal ones get 1, 2 and 3.
void TestNewQRPreview::menuNumbering_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("different titles both carry 1") << QStringList{QStringLiteral("Баланс"), QStringLiteral("Отчет о прибылях")}
                                                   << QStringList{QStringLiteral("1 Баланс"), QStringLiteral("1 Отчет о прибылях")};
    QTest::newRow("same titles carry 1 and 2") << QStringList{QStringLiteral("Баланс"), QStringLiteral("Баланс"), QStringLiteral("Баланс")}
                                               << QStringList{QStringLiteral("1 Баланс"), QStringLiteral("2 Баланс"), QStringLiteral("3 Баланс")};
    QTest::newRow("ampersand is text") << QStringList{QStringLiteral("Доходы & расходы"), QStringLiteral("Доходы & расходы")}
                                       << QStringList{QStringLiteral("1 Доходы & расходы"), QStringLiteral("2 Доходы & расходы")};
    QTest::newRow("control characters and runs of spaces") << QStringList{QStringLiteral("Обнаруженные ошибки\r\nФорма   1")}
                                                           << QStringList{QStringLiteral("1 Обнаруженные ошибки Форма 1")};
}

void TestNewQRPreview::menuNumbering()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, captions);
    // The reports live on the heap because the vector may move its elements when it grows, while
    // each report's data source address must not change.
    std::vector<std::unique_ptr<Report>> reports;
    for (const QString &t : titles) {
        reports.push_back(std::make_unique<Report>(t, 3));
        reports.back()->attach();
    }
    QCOMPARE(menuCaptions(), captions);
    QCOMPARE(tabCaptions(), captions);
    // Shown with '&' doubled, so no letter turns into a mnemonic.
    for (QAction *a : window()->reportMenu()->actions())
        QCOMPARE(a->text().count(QStringLiteral("&&")), a->text().count(QLatin1Char('&')) / 2);
    // Checks the raw text against the plain caption: "1 Доходы & расходы" has one '&', so the menu
    // text must hold two. For a title without one both sides are 0.
    QCOMPARE(window()->reportMenu()->actions().constFirst()->text().count(QLatin1Char('&')),
             2 * int(captions.constFirst().count(QLatin1Char('&'))));
    QCOMPARE(window()->pane()->reportCount(), int(titles.size()));
    // A single report needs no tab row; it appears from the second one on.
    QCOMPARE(window()->tabsVisible(), titles.size() > 1);
    QVERIFY(!window()->isVisible());  // attaching does not show
}

// The limit applies to the whole caption, number and space included, so a title of 28 characters
// gives 30 and stays, while 29 gives 31 and is cut.
void TestNewQRPreview::tabCaptionCutting_data()
{
    QTest::addColumn<int>("titleLength");
    QTest::addColumn<bool>("cut");
    QTest::newRow("40 characters are cut") << 40 << true;
    QTest::newRow("caption of 31 is cut") << 29 << true;
    QTest::newRow("caption of 30 stays") << 28 << false;
}

void TestNewQRPreview::tabCaptionCutting()
{
    QFETCH(int, titleLength);
    QFETCH(bool, cut);
    QString title;
    // Walks through 32 consecutive letters before repeating, so a cut one character off would show
    // in the comparison.
    for (int i = 0; i < titleLength; ++i)
        title += QChar(u'А' + i % 32);
    Report r(title, 2);
    r.attach();
    const QString menu = QStringLiteral("1 ") + title;
    QCOMPARE(menuCaptions(), QStringList{menu});
    // Only the tab is shortened: 27 characters and three dots make 30 again. The menu keeps the
    // full caption, as the check before this one shows.
    QCOMPARE(tabCaptions().value(0), cut ? menu.left(27) + QStringLiteral("...") : menu);
}

// With one report the commands for moving between reports are off, but the report's own menu item
// and the closing command stay available.
void TestNewQRPreview::oneReport()
{
    Report r(QStringLiteral("Баланс"), 3);
    r.attach();
    TrNewQRPreview::showReport(r.rep.qrPrinter());
    QVERIFY(window()->isVisible());
    window()->updateActions();
    QVERIFY(!window()->tabsVisible());
    for (const char *n : {"AVMMain", "AVMLeft", "AVMRight", "AVMShowTab"})
        QVERIFY2(!enabled(n), n);
    QVERIFY(act("AVMItem")->isEnabled());
    QVERIFY(act("AWClose")->isVisible() && enabled("AWClose"));
    QVERIFY(act("AVPrint")->isEnabled());
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("LTitle"))->text(), QStringLiteral("Баланс"));
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("pagePanel"))->text(), QStringLiteral("1 из 1"));
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("zoomPanel"))->text(), QStringLiteral("100%"));
    trigger("AWClose");
    // Closing the only report closes the window as well, but the window object is deleted later,
    // so the pending deletion is run before looking for the instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TrNewQRPreview::instance());
}

// The first two rows start closer to a limit than one step of 10, so the step must end on the
// limit: 1995 + 10 gives 2000 and 7 - 10 gives 2.
void TestNewQRPreview::zoomSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("to");
    QTest::newRow("zoom in stops at 2000") << 1995 << "AVZPlus10" << 2000;
    QTest::newRow("zoom out stops at 2") << 7 << "AVZMinus10" << 2;
    QTest::newRow("zoom in by 10") << 100 << "AVZPlus10" << 110;
    QTest::newRow("zoom out by 10") << 100 << "AVZMinus10" << 90;
}

void TestNewQRPreview::zoomSteps()
{
    QFETCH(int, from);
    QFETCH(QString, action);
    QFETCH(int, to);
    Report r(QStringLiteral("Баланс"), 3);
    r.attach();
    // Sets the start value directly, since 1995 and 7 can't be reached from 100 in steps of 10.
    window()->pane()->setZoom(from);
    trigger(qPrintable(action));
    QCOMPARE(window()->pane()->zoom(), to);
    window()->updateActions();
    // At a limit the command leading past it is switched off, while the opposite one stays on. At
    // 110 or 90 both are on.
    QCOMPARE(enabled("AVZPlus10"), to < 2000);
    QCOMPARE(enabled("AVZMinus10"), to > 2);
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("zoomPanel"))->text(), QStringLiteral("%1%").arg(to));
    // The page paints at the extreme zooms too.
    QVERIFY(!window()->pane()->viewport()->grab().isNull());
}

// The three fixed zoom modes exclude one another, and a step by 10 leaves all of them unchecked.
// The marks are read right after the action, without another updateActions(), so the action itself
// has to bring them up to date.
void TestNewQRPreview::zoomCheckMarks()
{
    Report r(QStringLiteral("Баланс"), 3);
    r.attach();
    TrNewQRPreview::showReport(r.rep.qrPrinter());
    trigger("AVZWidth");
    QVERIFY(act("AVZWidth")->isChecked() && !act("AVZ100")->isChecked() && !act("AVZFit")->isChecked());
    trigger("AVZFit");
    QVERIFY(act("AVZFit")->isChecked() && !act("AVZWidth")->isChecked());
    const int fitZoom = window()->pane()->zoom();
    // If fitting the page gave 100 here, the next step could not tell the fit mode from the 100%
    // mode.
    QVERIFY(fitZoom < 100);
    trigger("AVZ100");
    QVERIFY(act("AVZ100")->isChecked() && !act("AVZFit")->isChecked() && !act("AVZWidth")->isChecked());
    trigger("AVZPlus10");
    QVERIFY(!act("AVZ100")->isChecked() && !act("AVZWidth")->isChecked() && !act("AVZFit")->isChecked());
}

// Scrolling past the edge of a page turns to the neighbouring page and lands on the side one came
// from: down from the bottom of page 3 shows the top of page 4, and up from there shows the bottom
// of page 3.
void TestNewQRPreview::pageEdgeScrolling()
{
    Report r(QStringLiteral("Пять страниц"), 120);
    TQRPrinter *p = r.attach();
    QCOMPARE(p->pageCount(), 5);
    TrNewQRPreview::showReport(p);
    // A fixed size smaller than the page at 100% gives the vertical bar a range. The short wait
    // lets the shown window lay itself out before the range is read.
    window()->resize(800, 600);
    window()->showNormal();
    QTest::qWait(10);
    TQRPreview *pane = window()->pane();
    pane->setZoom(100);
    QScrollBar *v = pane->verticalScrollBar();
    // Without a scroll range top and bottom would be the same value and the checks below would
    // prove nothing.
    QVERIFY(v->maximum() > 0);
    pane->setPageNumber(3);
    v->setValue(v->maximum());
    trigger("AVSDown");
    QCOMPARE(pane->pageNumber(), 4);
    QCOMPARE(v->value(), 0);
    trigger("AVSUp");
    QCOMPARE(pane->pageNumber(), 3);
    QCOMPARE(v->value(), v->maximum());
    pane->setPageNumber(1);
    trigger("AVSUp");
    // Page 1 has no page before it, so scrolling up ends at its top and the number stays.
    QCOMPARE(pane->pageNumber(), 1);
    QCOMPARE(v->value(), 0);
    // At the bottom of the last page there is nowhere further down.
    pane->setPageNumber(5);
    v->setValue(v->maximum());
    window()->updateActions();
    QVERIFY(!enabled("AVSDown"));
    QVERIFY(!enabled("AVSLastLine"));
    QVERIFY(enabled("AVSFirstLine"));
    trigger("AVSFirstLine");
    QCOMPARE(v->value(), 0);
}

// The first and last page switch off the commands that would lead beyond them. Turning the page by
// command keeps the scroll position, unlike scrolling over an edge, which moves it to the top or
// the bottom.
void TestNewQRPreview::pageActionsFollowThePage()
{
    Report r(QStringLiteral("Пять страниц"), 120);
    TrNewQRPreview::showReport(r.attach());
    TQRPreview *pane = window()->pane();
    window()->updateActions();
    QVERIFY(!enabled("AVFirst") && !enabled("AVPrior") && enabled("AVNext") && enabled("AVLast"));
    pane->verticalScrollBar()->setValue(5);
    trigger("AVNext");
    QCOMPARE(pane->pageNumber(), 2);
    QCOMPARE(pane->verticalScrollBar()->value(), 5);  // scroll kept
    trigger("AVLast");
    QCOMPARE(pane->pageNumber(), 5);
    // Read without calling updateActions() after the move, so the page change itself must refresh
    // the actions.
    QVERIFY(!enabled("AVNext") && !enabled("AVLast"));
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("pagePanel"))->text(), QStringLiteral("5 из 5"));
    // Out-of-range pages are ignored.
    pane->setPageNumber(9);
    QCOMPARE(pane->pageNumber(), 5);
    pane->setPageNumber(0);
    QCOMPARE(pane->pageNumber(), 5);
    // Typing into the page edit moves to that page.
    auto *edit = window()->findChild<QSpinBox *>(QStringLiteral("EPageNum"));
    // The edit's range follows the number of pages, so a number past the end can't be entered
    // there.
    QCOMPARE(edit->maximum(), 5);
    // Setting the value stands in for typing: the spin box reports the change in the same way.
    edit->setValue(3);
    QCOMPARE(pane->pageNumber(), 3);
}

void TestNewQRPreview::printAllLastToFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("yes prints all, last first") << int(QMessageBox::Yes)
                                                << QStringList{QStringLiteral("Третий"), QStringLiteral("Второй"), QStringLiteral("Первый")};
    QTest::newRow("no prints the current one") << int(QMessageBox::No) << QStringList{QStringLiteral("Первый")};
}

// Checks the order of printing through the files: the factory numbers them as they are made, and
// the text of each file begins with the title of its report.
void TestNewQRPreview::printAllLastToFirst()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    QFETCH(int, answer);
    QFETCH(QStringList, order);
    Report a(QStringLiteral("Первый"), 30), b(QStringLiteral("Второй"), 2), c(QStringLiteral("Третий"), 2);
    a.attach();
    b.attach();
    c.attach();
    // Attaching further reports does not switch the view, so the first one is current and is what
    // the answer No prints.
    QCOMPARE(window()->pane()->current(), a.rep.qrPrinter());
    m_answer = QMessageBox::StandardButton(answer);
    trigger("AVPrint");
    QCOMPARE(m_questions, QStringList{QStringLiteral("Отчетность: Печатать все отчеты?")});
    QCOMPARE(m_printed.size(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {m_printed.at(i), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // pdftotext ends each page with a form feed, so counting them counts pages: 30 records
        // give 2 (26 rows and 4), 2 records give 1.
        QVERIFY2(text.startsWith(order.at(i)), qPrintable(text.left(100)));
        // Every page of the report is printed.
        QCOMPARE(text.count(QLatin1Char('\f')), order.at(i) == QStringLiteral("Первый") ? 2 : 1);
    }
}

// preview() returns as soon as there is something to show and the rest of the pages are made while
// events are processed. Nothing may loop or wait between the call and the first checks, or the
// report could be finished already.
void TestNewQRPreview::busyWhileGenerating()
{
    Report big(QStringLiteral("Большой"), 2000);
    big.rep.preview();
    TQRPrinter *p = big.rep.qrPrinter();
    QVERIFY(window()->isVisible());
    QCOMPARE(p->state(), TQRPrinter::Generating);
    QVERIFY(p->pageCount() >= 1);  // the first page is there at once
    QVERIFY(window()->isBusy());
    auto *bar = window()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    // The bar is not required at once; the waiting macro processes events, which also lets the
    // generation go on.
    QTRY_VERIFY(!bar->isHidden());
    // 0 and 100 are excluded: the bar is on screen only while part of the work is done and part is
    // left.
    QVERIFY(bar->value() >= 1 && bar->value() <= 99);
    window()->updateActions();
    // These commands need the complete set of pages or would replace it, so they stay off until
    // the state is Ready. Zooming only changes the view and remains available.
    for (const char *n : {"AVPrint", "AVPrinterSetUp", "AVSave", "AVLoad", "AVRepreview", "AVPageSetup"})
        QVERIFY2(!enabled(n), n);
    QVERIFY(enabled("AVZ100"));
    QTRY_COMPARE_WITH_TIMEOUT(p->state(), TQRPrinter::Ready, 60000);
    QVERIFY(!window()->isBusy());
    window()->updateActions();
    for (const char *n : {"AVPrint", "AVPrinterSetUp", "AVSave", "AVLoad", "AVRepreview", "AVPageSetup"})
        QVERIFY2(enabled(n), n);
    // 2000 rows: 26 on the first page, 73 full pages of 27 make 1997, and the last 3 rows go to
    // page 75.
    QCOMPARE(p->pageCount(), 75);  // 26 rows under the title, then 27 to a page
    QVERIFY(bar->isHidden());
}

// Being busy belongs to the report on view and not to the window: switching to a finished report
// brings the commands back while the other one is still being generated.
void TestNewQRPreview::busyFollowsTheCurrentReport()
{
    Report small(QStringLiteral("Малый"), 3);
    small.attach();
    Report big(QStringLiteral("Большой"), 2000);
    big.rep.preview();
    TQRPrinter *p = big.rep.qrPrinter();
    // Unlike attaching, preview() also makes its report the current one.
    QCOMPARE(window()->pane()->current(), p);
    QTRY_VERIFY(window()->isBusy());
    window()->updateActions();
    QVERIFY(!enabled("AVPrint"));
    // Another tab while the big one generates: its commands are there.
    window()->pane()->showReport(small.rep.qrPrinter());
    window()->updateActions();
    QVERIFY(!window()->isBusy());
    for (const char *n : {"AVPrint", "AVPrinterSetUp", "AVSave"})
        QVERIFY2(enabled(n), n);
    // Back on the big one until it is done, then its commands come back too.
    window()->pane()->showReport(p);
    window()->updateActions();
    QVERIFY(!enabled("AVSave"));
    window()->pane()->showReport(small.rep.qrPrinter());
    // The big report completes while another one is on view, so its commands must be right when it
    // is shown again, without having seen the end of its generation.
    QTRY_COMPARE_WITH_TIMEOUT(p->state(), TQRPrinter::Ready, 60000);
    window()->pane()->showReport(p);
    window()->updateActions();
    QVERIFY(!window()->isBusy());
    QVERIFY(enabled("AVSave"));
}

// Answering Yes with one report unfinished prints the finished ones and tells the user by title
// which was left out, instead of waiting or printing part of it.
void TestNewQRPreview::printAllLeavesOutReportsBeingGenerated()
{
    Report small(QStringLiteral("Готовый"), 3);
    small.attach();
    Report big(QStringLiteral("Большой"), 2000);
    big.rep.preview();
    QTRY_VERIFY(window()->isBusy());
    window()->pane()->showReport(small.rep.qrPrinter());
    m_answer = QMessageBox::Yes;
    trigger("AVPrint");
    QCOMPARE(m_printed.size(), 1);
    QVERIFY(QFile::exists(m_printed.at(0)));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).contains(QStringLiteral("Большой")), qPrintable(m_messages.at(0)));
    // Being left out of printing must not disturb the generation: it still runs to its end.
    QTRY_COMPARE_WITH_TIMEOUT(big.rep.qrPrinter()->state(), TQRPrinter::Ready, 60000);
}

// showReport() takes a report that was only prepared, adds it to the window behind the one already
// there and makes it current, so its tab has index 1.
void TestNewQRPreview::shownReportBecomesCurrent()
{
    // A continuation sheet is attached first, then the main sheet is shown.
    Report continuation(QStringLiteral("(Продолжение) Отчет"), 3);
    continuation.attach();
    Report main(QStringLiteral("Отчет"), 3);
    main.rep.prepare();
    TrNewQRPreview::showReport(main.rep.qrPrinter());
    QCOMPARE(window()->pane()->current(), main.rep.qrPrinter());
    QCOMPARE(window()->pane()->pageNumber(), 1);
    QCOMPARE(window()->tabs()->currentIndex(), 1);
}

// The type chosen last is offered the next time, and an extension typed by the user outweighs the
// chosen type. The first expectation holds only while no earlier test has saved anything.
void TestNewQRPreview::saveRemembersTypeAndFollowsTypedExtension()
{
    Report a(QStringLiteral("Первый"), 3);
    a.attach();
    // Filled on entry to the hook, before the index is overwritten, so it holds what the program
    // offered and not what the hook chose.
    QList<int> offered;
    TPrintServices::SaveDialogHook = [&](QWidget *, const QString &, const QString &, const QString &, int *index) {
        offered << *index;
        *index = m_filterIndex;
        return m_fileName;
    };
    m_fileName = m_dir.filePath(QStringLiteral("types.html"));
    m_filterIndex = 5; // HTML
    trigger("AVSave");
    trigger("AVSave");
    // A fresh program offers the PDF document, then the type chosen last.
    QCOMPARE(offered, (QList<int> { 8, 5 }));
    // The PDF type chosen, but the user typed ".txt": a text file is written.
    m_fileName = m_dir.filePath(QStringLiteral("typed.txt"));
    m_filterIndex = 8;
    trigger("AVSave");
    QFile f(m_fileName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.read(5).startsWith("%PDF"));
    // Puts back a hook equal to the one from initTestCase(), because the one used here refers to a
    // local list that ends with this function.
    TPrintServices::SaveDialogHook = [this](QWidget *, const QString &title, const QString &, const QString &ext, int *index) {
        m_messages.append(title + QLatin1Char('|') + ext);
        *index = m_filterIndex;
        return m_fileName;
    };
}

// A missing extension is taken from the pattern in the brackets of the filter and written in small
// letters; one already typed keeps its case. Only when the filter names none does the default,
// passed in capitals, come in as ".qrp".
void TestNewQRPreview::savedNameGetsLowerCaseExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none typed") << "/tmp/otchet" << "Документ PDF (*.PDF)" << "/tmp/otchet.pdf";
    QTest::newRow("typed upper stays") << "/tmp/otchet.PDF" << "Документ PDF (*.PDF)" << "/tmp/otchet.PDF";
    QTest::newRow("typed lower stays") << "/tmp/otchet.pdf" << "Документ PDF (*.PDF)" << "/tmp/otchet.pdf";
    QTest::newRow("default when the filter has none") << "/tmp/otchet" << "Все" << "/tmp/otchet.qrp";
}

void TestNewQRPreview::savedNameGetsLowerCaseExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(TPrintServices::withExtension(typed, filter, QStringLiteral("QRP")), expected);
}

// The order of this list is a contract: the save code and these tests name a type by its position
// from 1, where 1 is QRP, 5 is HTML and 8 is PDF. XLSX and CSV each occur twice, so the extension
// alone does not tell the type.
void TestNewQRPreview::saveFilterList()
{
    QCOMPARE(TrNewQRPreview::saveFilter(),
             QStringLiteral("Страницы для просмотра (*.QRP)|*.QRP|Текст страниц (*.TXT)|*.TXT"
                            "|Текст страниц с разделителями (*.CSV)|*.CSV"
                            "|Рисунки страниц SVG (*.SVG)|*.SVG|Страницы в HTML (*.HTML)|*.HTML"
                            "|Рисунок страниц в книге Excel (*.XLSX)|*.XLSX"
                            "|Страницы в документе RTF (*.RTF)|*.RTF|Документ PDF (*.PDF)|*.PDF"
                            "|Таблица показателей Excel (*.XLSX)|*.XLSX|Таблица показателей CSV (*.CSV)|*.CSV"));
    // The list is made of "caption|pattern" pairs and Qt wants the captions only, so 20 parts give
    // 10 filters.
    const QStringList qt = TPrintServices::qtFilters(TrNewQRPreview::saveFilter());
    QCOMPARE(qt.value(0), QStringLiteral("Страницы для просмотра (*.QRP)"));
    QCOMPARE(qt.size(), 10);
}

// Saves one report in the viewer's own format, exports it to PDF, then reads the saved pages into
// another report. The target has one page before loading and two after it, which shows that its
// pages were replaced.
void TestNewQRPreview::saveExportAndLoad()
{
    Report a(QStringLiteral("Первый"), 30), b(QStringLiteral("Второй"), 2);
    a.attach();
    b.attach();
    m_fileName = m_dir.filePath(QStringLiteral("first.qrp"));
    m_filterIndex = 1;
    trigger("AVSave");
    QCOMPARE(m_messages.value(0), QStringLiteral("Сохранить отчет|QRP"));
    QVERIFY(QFile::exists(m_fileName));
    // Export through the seventh filter: PDF.
    m_fileName = m_dir.filePath(QStringLiteral("first.pdf"));
    // Counted from 1, PDF is the eighth entry of the filter list.
    m_filterIndex = 8;
    trigger("AVSave");
    QFile pdf(m_fileName);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The status bar says where the file went.
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("messagePanel"))->text(),
             QStringLiteral("Записан файл ") + QDir::toNativeSeparators(m_fileName));
    // Load the saved pages into the second report.
    window()->pane()->showReport(b.rep.qrPrinter());
    m_fileName = m_dir.filePath(QStringLiteral("first.qrp"));
    trigger("AVLoad");
    // The open dialog offers a single type: of all the formats written, only QRP pages are offered
    // for reading.
    QCOMPARE(m_messages.last(), QStringLiteral("Загрузить отчет|Страницы для просмотра (*.QRP)|*.QRP"));
    QCOMPARE(b.rep.qrPrinter()->pageCount(), 2);
    QVERIFY(b.rep.qrPrinter()->page(1).texts().contains(QStringLiteral("Первый")));
    // After loading, the view starts on page 1 and the page panel counts the loaded pages.
    QCOMPARE(window()->pane()->pageNumber(), 1);
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("pagePanel"))->text(), QStringLiteral("1 из 2"));
}

// A failed load must leave the report as it was, so the first page is kept by value and compared
// after the attempt.
void TestNewQRPreview::loadingMissingFile()
{
    Report a(QStringLiteral("Первый"), 3);
    a.attach();
    m_fileName = m_dir.filePath(QStringLiteral("missing.qrp"));
    const TQRPage before = a.rep.qrPrinter()->page(1);
    trigger("AVLoad");
    QCOMPARE(m_messages.last(), QStringLiteral("Файл не создан"));
    QVERIFY(a.rep.qrPrinter()->page(1) == before);
}

// Closing moves to the next report, or to the one before it when the last in the list was closed.
// From the middle of three, closing shows the third; closing that one falls back to the first.
void TestNewQRPreview::closingReportShowsNeighbour()
{
    Report a(QStringLiteral("Первый"), 2), b(QStringLiteral("Второй"), 2), c(QStringLiteral("Третий"), 2);
    a.attach();
    b.attach();
    c.attach();
    TQRPreview *pane = window()->pane();
    pane->showReport(b.rep.qrPrinter());
    trigger("AWClose");
    QCOMPARE(pane->reportCount(), 2);
    QCOMPARE(pane->current(), c.rep.qrPrinter());
    QCOMPARE(menuCaptions(), (QStringList{QStringLiteral("1 Первый"), QStringLiteral("1 Третий")}));
    QCOMPARE(window()->tabs()->count(), 2);
    // The third report has moved up into the freed place, so its tab index is now 1.
    QCOMPARE(window()->tabs()->currentIndex(), 1);
    QVERIFY(window()->tabsVisible());
    trigger("AWClose");
    QCOMPARE(pane->current(), a.rep.qrPrinter());
    window()->updateActions();
    QVERIFY(!enabled("AVMMain"));
    QVERIFY(!window()->tabsVisible());
}

// Moving left from the first report leads to the last, and right from the last to the first. The
// menu, the tabs and the commands all set the same current report, so each way of choosing is
// checked through the pane.
void TestNewQRPreview::reportListWrapsAround()
{
    Report a(QStringLiteral("Первый"), 2), b(QStringLiteral("Второй"), 2), c(QStringLiteral("Третий"), 2);
    a.attach();
    b.attach();
    c.attach();
    TQRPreview *pane = window()->pane();
    trigger("AVMLeft");
    QCOMPARE(pane->current(), c.rep.qrPrinter());
    trigger("AVMRight");
    QCOMPARE(pane->current(), a.rep.qrPrinter());
    trigger("AVMMain");
    QCOMPARE(pane->current(), b.rep.qrPrinter());
    window()->updateActions();
    const QList<QAction *> items = window()->reportMenu()->actions();
    // Exactly the current report is checked in the menu; the mark has to move along when the
    // report was changed by a command.
    QVERIFY(!items.at(0)->isChecked() && items.at(1)->isChecked() && !items.at(2)->isChecked());
    items.at(2)->trigger();
    QCOMPARE(pane->current(), c.rep.qrPrinter());
    window()->tabs()->setCurrentIndex(0);
    QCOMPARE(pane->current(), a.rep.qrPrinter());
    // The tab row can be hidden and shown again.
    QCOMPARE(act("AVMShowTab")->text(), QStringLiteral("Скрыть закладки"));
    trigger("AVMShowTab");
    QVERIFY(!window()->tabsVisible());
    // The command's text names what it will do next, so it changes together with the tab row.
    QCOMPARE(act("AVMShowTab")->text(), QStringLiteral("Показать закладки"));
}

// The connection works in both directions: a destroyed report takes itself out of the window, and
// a closed window releases its reports without destroying them. When the last report goes, the
// window goes too.
void TestNewQRPreview::freedReportLeavesAndWindowCloses()
{
    auto a = std::make_unique<Report>(QStringLiteral("Первый"), 2);
    auto b = std::make_unique<Report>(QStringLiteral("Второй"), 2);
    a->attach();
    b->attach();
    int closedA = 0;
    a->rep.AfterPreview = [&closedA](TQuickRep *) { ++closedA; };
    b.reset();
    QCOMPARE(window()->pane()->reportCount(), 1);
    QCOMPARE(menuCaptions(), QStringList{QStringLiteral("1 Первый")});
    // Closing the window lets the remaining report go and tells its form.
    window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TrNewQRPreview::instance());
    // Told once and not again when the deferred deletion of the window is carried out.
    QCOMPARE(closedA, 1);
    // A new preview makes a new window.
    a->attach();
    QVERIFY(TrNewQRPreview::instance());
    // This time the report goes first and the window has to follow, the reverse of the closing
    // above.
    a.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TrNewQRPreview::instance());
}

// Generating again creates a new set of pages, which must take over the place of the old one: same
// position in the list, same caption, still current. A pointer obtained earlier no longer stands
// for the report.
void TestNewQRPreview::regenerationReplacesPages()
{
    Report a(QStringLiteral("Первый"), 30), b(QStringLiteral("Второй"), 2);
    TQRPrinter *old = a.attach();
    b.attach();
    a.data.appendRecord({QStringLiteral("добавлена")});
    // With the row added before, 30 + 1 + 30 makes 61 rows: 26, 27 and 8, so 3 pages instead of 2.
    for (int i = 0; i < 30; ++i)
        a.data.appendRecord({QStringLiteral("ещё")});
    trigger("AVRepreview");
    TQRPrinter *fresh = a.rep.qrPrinter();
    QVERIFY(fresh != old);
    QCOMPARE(window()->pane()->current(), fresh);
    QCOMPARE(window()->pane()->indexOf(fresh), 0);
    QCOMPARE(window()->pane()->reportCount(), 2);
    QCOMPARE(menuCaptions(), (QStringList{QStringLiteral("1 Первый"), QStringLiteral("1 Второй")}));
    // The command returns before the pages are complete, so the page count may be read only after
    // waiting for Ready.
    QTRY_COMPARE(fresh->state(), TQRPrinter::Ready);
    QCOMPARE(fresh->pageCount(), 3);
    // The page set-up regenerates with the new margins.
    TPrintServices::PageSetupHook = [](TQRPageSettings &s, QWidget *) {
        s.Orientation = QPageLayout::Landscape;
        return true;
    };
    trigger("AVPageSetup");
    TPrintServices::PageSetupHook = nullptr;
    QTRY_COMPARE(a.rep.qrPrinter()->state(), TQRPrinter::Ready);
    // A4 is 210 by 297 mm; lying on its side, its width is 297.
    QCOMPARE(a.rep.qrPrinter()->page(1).sizeMm().width(), 297.0);
    QCOMPARE(window()->pane()->current(), a.rep.qrPrinter());
}

// previewModal() does not return until the window is closed, so whatever closes it has to be
// arranged beforehand.
void TestNewQRPreview::modalPreviewReturnsWhenClosed()
{
    Report a(QStringLiteral("Первый"), 100);
    int afterPreview = 0;
    a.rep.AfterPreview = [&afterPreview](TQuickRep *) { ++afterPreview; };
    bool wasModal = false;
    // The timer fires inside the event loop run by the modal preview. The window is tested for
    // null there, so a preview that failed to open gives a failed check and no crash.
    QTimer::singleShot(50, [&wasModal] {
        wasModal = window() && window()->isVisible() && window()->isModal();
        if (window())
            act("AWWindowClose")->trigger();
    });
    a.rep.previewModal();
    QVERIFY(wasModal);
    QCOMPARE(afterPreview, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TrNewQRPreview::instance());
}

// The page follows the pointer: pulling it left and up raises both scroll values by the distance
// from the press point.
void TestNewQRPreview::dragScrolling()
{
    Report r(QStringLiteral("Баланс"), 3);
    TrNewQRPreview::showReport(r.attach());
    window()->resize(600, 400);
    window()->showNormal();
    TQRPreview *pane = window()->pane();
    pane->setZoom(200);
    QScrollBar *h = pane->horizontalScrollBar();
    QScrollBar *v = pane->verticalScrollBar();
    // The drags below reach 60 across and 100 down; a smaller range would clamp the values and
    // hide a wrong sum.
    QVERIFY(h->maximum() > 100 && v->maximum() > 100);
    QWidget *vp = pane->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QVERIFY(pane->isDragging());
    QTest::mouseMove(vp, QPoint(170, 150));
    // From (200, 200) to (170, 150) is 30 to the left and 50 up.
    QCOMPARE(h->value(), 30);
    QCOMPARE(v->value(), 50);
    // The press point stays: a second move adds the whole distance again.
    QTest::mouseMove(vp, QPoint(170, 150));
    QCOMPARE(h->value(), 60);
    QCOMPARE(v->value(), 100);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(170, 150));
    QVERIFY(!pane->isDragging());
    QTest::mouseMove(vp, QPoint(100, 100));
    // Once the button is released, moving the pointer no longer scrolls.
    QCOMPARE(h->value(), 60);
    // With a modifier held no drag starts.
    QTest::mousePress(vp, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
    QVERIFY(!pane->isDragging());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::ControlModifier, QPoint(200, 200));
}

void TestNewQRPreview::prepareShowsProgressWindow_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("runs to the end") << false;
    QTest::newRow("cancelled") << true;
}

// prepare() blocks but processes events while it works, which is what lets the window be seen and
// cancelled. Cancelling makes it return false and leaves the state Cancelled.
void TestNewQRPreview::prepareShowsProgressWindow()
{
    QFETCH(bool, cancel);
    Report big(QStringLiteral("Большой"), 1500);
    QString caption;
    // Set before prepare() so that it runs inside it. If no progress window is visible at that
    // moment, the caption stays empty and the comparison below fails.
    QTimer::singleShot(0, [&caption, cancel] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible()) {
                caption = d->windowTitle() + QLatin1Char('|') + d->labelText();
                if (cancel)
                    d->cancel();
            }
    });
    QCOMPARE(big.rep.prepare(), !cancel);
    QCOMPARE(caption, QStringLiteral("Создание отчета|Создание отчета"));
    QCOMPARE(big.rep.qrPrinter()->state(), cancel ? TQRPrinter::Cancelled : TQRPrinter::Ready);
    QVERIFY(!TrNewQRPreview::instance());  // generating alone opens no preview
    // 26 rows, 54 full pages of 27 make 1484, and the last 16 rows go to page 56. After a cancel
    // the count depends on the moment, so it is not checked.
    if (!cancel)
        QCOMPARE(big.rep.qrPrinter()->pageCount(), 56);
}

void TestNewQRPreview::sampleScreenshot()
{
    // KV_PRINT_PREVIEW_SAMPLE names a PNG of the window with two reports, to look at.
    Report a(QStringLiteral("Бухгалтерский баланс за 2000 год с очень длинным названием"), 40), b(QStringLiteral("Отчет о прибылях"), 3);
    a.attach();
    b.attach();
    TrNewQRPreview::showReport(a.rep.qrPrinter());
    window()->resize(1000, 700);
    window()->showNormal();
    QTest::qWait(20);
    // The picture is taken on each run, so painting with a cut tab caption is exercised even when
    // no target file is named.
    const QImage shot = window()->grab().toImage();
    QVERIFY(!shot.isNull());
    const QByteArray target = qgetenv("KV_PRINT_PREVIEW_SAMPLE");
    if (!target.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(target)));
}

// An expression naming an unknown field breaks the generation. The error must reach the error hook
// with the field's name in it, and the report ends as Failed.
void TestNewQRPreview::generationErrorReachesErrorHandler()
{
    Report r(QStringLiteral("Сломанный"), 200);
    new TQRExpr(r.rep.bandOfType(rbDetail), QStringLiteral("NAME*NOFIELD"));
    QStringList errors;
    TPrintServices::ErrorHook = [&errors](const std::exception &e) {
        // A report error carries its text as a QString; other exceptions offer only what(), read
        // here as UTF-8.
        const auto *re = dynamic_cast<const EReportError *>(&e);
        errors.append(re ? re->message() : QString::fromUtf8(e.what()));
    };
    r.rep.preview();
    // Cleared right after preview(), since the hook refers to a local list. The error therefore
    // has to arise inside the call, while the first page is being made.
    TPrintServices::ErrorHook = nullptr;
    // One error for 200 rows: the first failing row ends the generation.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("NOFIELD")), qPrintable(errors.first()));
    QCOMPARE(r.rep.qrPrinter()->state(), TQRPrinter::Failed);
    window()->updateActions();
    // A failed report counts as unfit for printing and saving, just like an unfinished one.
    QVERIFY(!enabled("AVPrint") && !enabled("AVSave"));
}

// With no message box hook set, a message must pass through TMessageService, with caption and text
// as separate fields.
void TestNewQRPreview::messagesGoThroughMessageService()
{
    auto hook = TPrintServices::MessageBoxHook;
    TPrintServices::MessageBoxHook = nullptr;
    QStringList shown;
    TMessageService::SetAnswerer([&shown](const TMessageRequest &m) {
        shown.append(m.Caption + QStringLiteral(": ") + m.Text);
        return QMessageBox::Ok;
    });
    Report a(QStringLiteral("Первый"), 3);
    a.attach();
    m_fileName = m_dir.filePath(QStringLiteral("missing.qrp"));
    trigger("AVLoad");
    // Both global settings are put back before the comparison, because a failing QCOMPARE returns
    // at once and the following tests rely on them.
    TMessageService::SetAnswerer(nullptr);
    TPrintServices::MessageBoxHook = hook;
    QCOMPARE(shown, QStringList{QStringLiteral("Отчетность: Файл не создан")});
}

// Pages chosen in the printer dialog are the only ones printed. Rows 1 to 26 are on page 1, 27 to
// 53 on page 2, 54 to 80 on page 3, so the rows around those borders show whether the range is
// exact.
void TestNewQRPreview::printerSetUpPrintsTheChosenPages()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    Report r(QStringLiteral("Пять страниц"), 120);
    r.attach();
    int asked = 0;
    TPrintServices::PrintDialogHook = [&asked](QPrinter *printer, QWidget *) {
        ++asked;
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(2, 3);
        return true;
    };
    trigger("AVPrinterSetUp");
    TPrintServices::PrintDialogHook = [&asked](QPrinter *, QWidget *) { ++asked; return false; };
    trigger("AVPrinterSetUp");  // cancelled: nothing printed
    TPrintServices::PrintDialogHook = nullptr;
    QCOMPARE(asked, 2);
    // Two printers were made, since each dialog needs one to work on, but the cancelled one must
    // leave no file behind.
    QCOMPARE(m_printed.size(), 2);
    QVERIFY(!QFile::exists(m_printed.at(1)));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {m_printed.at(0), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // One form feed for each printed page: pages 2 and 3.
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
    QVERIFY(text.startsWith(QStringLiteral("Пять страниц строка 27\n")));   // first row of page 2
    QVERIFY(!text.contains(QStringLiteral("Пять страниц строка 26\n")));
    QVERIFY(text.contains(QStringLiteral("Пять страниц строка 80\n")));  // last row of page 3
    QVERIFY(!text.contains(QStringLiteral("Пять страниц строка 81\n")));  // page 4
}

// The callback is asked before each page, with the pages done so far and the total to print. Five
// pages thus give 0/5 to 4/5 and no 5/5, and 0 for both limits means the whole report.
void TestNewQRPreview::printTellsItsProgressAndStops_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("stopAt"); // pages done when the hook says stop; -1: never
    QTest::addColumn<QString>("calls");
    QTest::newRow("all pages") << 0 << 0 << -1 << QStringLiteral("0/5 1/5 2/5 3/5 4/5");
    QTest::newRow("a range") << 2 << 3 << -1 << QStringLiteral("0/2 1/2");
    QTest::newRow("stopped after two pages") << 0 << 0 << 2 << QStringLiteral("0/5 1/5 2/5");
    QTest::newRow("stopped before the first") << 0 << 0 << 0 << QStringLiteral("0/5");
}

// Calls print() on the pages directly, without the window or the printer factory, to see the exact
// sequence of callbacks.
void TestNewQRPreview::printTellsItsProgressAndStops()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, stopAt);
    QFETCH(QString, calls);
    Report r(QStringLiteral("Пять страниц"), 120);
    TQRPrinter *pages = r.attach();
    QCOMPARE(pages->pageCount(), 5);
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    // The row's name goes into the file name, so each row writes a file of its own.
    const QString file = m_dir.filePath(QStringLiteral("progress-%1.pdf").arg(QTest::currentDataTag()));
    device.setOutputFileName(file);
    QStringList seen;
    pages->print(&device, from, to, [&](int done, int total) {
        seen << QStringLiteral("%1/%2").arg(done).arg(total);
        // Returning false stops the printing before the next page. With stopAt 2 the calls are 0,
        // 1 and 2, so two pages are done; -1 equals no count, so that run goes to the end.
        return done != stopAt;
    });
    QCOMPARE(seen.join(QLatin1Char(' ')), calls);
    // In a full run there is one call for each page, so the calls and the pages in the file must
    // agree. Without pdftotext only this part is left out.
    if (stopAt < 0 && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).count(QLatin1Char('\f')), int(seen.size()));
    }
}

// Goes through three prints: no printer and the dialog cancelled, no printer and the dialog
// accepted, and a printer present. Each makes a printer object, so m_printed grows to 3, while the
// dialog is asked only twice.
void TestNewQRPreview::printWithoutPrinterGoesThroughTheDialog()
{
    Report r(QStringLiteral("Без принтера"), 3);
    r.attach();
    QStringList asked;
    TPrintServices::PrinterNamesHook = [] { return QStringList(); };
    TPrintServices::PrintDialogHook = [&asked](QPrinter *printer, QWidget *) {
        // The dialog opens on a PDF file.
        asked << QString::number(int(printer->outputFormat()));
        return false;
    };
    trigger("AVPrint");
    QCOMPARE(asked, QStringList { QString::number(int(QPrinter::PdfFormat)) });
    QVERIFY(!QFile::exists(m_printed.value(0))); // cancelled: nothing printed
    TPrintServices::PrintDialogHook = [&asked](QPrinter *, QWidget *) {
        asked << QStringLiteral("ok");
        return true;
    };
    trigger("AVPrint");
    QCOMPARE(asked.size(), 2);
    // The cancelled attempt holds the first entry, so the file really written is the second.
    QCOMPARE(m_printed.size(), 2);
    QFile pdf(m_printed.at(1));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // Printed to a file: the status bar names it.
    QCOMPARE(window()->findChild<QLabel *>(QStringLiteral("messagePanel"))->text(),
             QStringLiteral("Записан файл ") + QDir::toNativeSeparators(m_printed.at(1)));
    // With a printer, "Печать" prints at once, without the dialog.
    TPrintServices::PrinterNamesHook = [] { return QStringList { QStringLiteral("Тестовый") }; };
    trigger("AVPrint");
    TPrintServices::PrintDialogHook = nullptr;
    // The dialog hook is still in place during the third print and would have added an entry, so
    // an unchanged count shows that no dialog was opened.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(m_printed.size(), 3);
    QVERIFY(QFile::exists(m_printed.at(2)));
}

// Without a save hook the real dialogs are built and handed to the answerer instead of being
// shown. It fills in their controls as a user would, so the reading of the controls is tested as
// well.
void TestNewQRPreview::standardDialogsGoThroughMessageService()
{
    auto saveHook = TPrintServices::SaveDialogHook;
    TPrintServices::SaveDialogHook = nullptr;
    const QString base = m_dir.filePath(QStringLiteral("typed"));
    QStringList seen;
    TMessageService::SetDialogAnswerer([&seen, base](QDialog &dialog) {
        if (auto *fd = qobject_cast<QFileDialog *>(&dialog)) {
            seen.append(fd->windowTitle());
            // The dialog's own list counts from 0, so entry 7 here comes back as type 8 below.
            fd->selectNameFilter(fd->nameFilters().value(7));  // PDF
            fd->selectFile(base);
            return int(QDialog::Accepted);
        }
        if (dialog.objectName() == QLatin1String("QRPageSetup")) {
            seen.append(dialog.windowTitle());
            dialog.findChild<QRadioButton *>(QStringLiteral("RBLandscape"))->setChecked(true);
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("SELeft"))->setValue(25);
            auto *paper = dialog.findChild<QComboBox *>(QStringLiteral("CBPaper"));
            paper->setCurrentIndex(paper->findData(int(QPageSize::A5)));
            return int(QDialog::Accepted);
        }
        // An unexpected dialog is refused, so it can't hold up the run waiting for a user.
        return int(QDialog::Rejected);
    });
    // Passed in as the type to offer and read back as the type chosen.
    int index = 1;
    const QString chosen = TPrintServices::saveFileName(nullptr, QStringLiteral("Сохранить отчет"),
                                                        TrNewQRPreview::saveFilter(), QStringLiteral("QRP"), &index);
    TQRPageSettings settings;
    const bool ok = TQRPageSetupDialog::execute(settings, nullptr);
    // The answerer refers to local variables, so it is removed before the checks, which may leave
    // the function early.
    TMessageService::SetDialogAnswerer(nullptr);
    TPrintServices::SaveDialogHook = saveHook;
    QCOMPARE(seen, (QStringList{QStringLiteral("Сохранить отчет"), QStringLiteral("Параметры страницы")}));
    QCOMPARE(index, 8);
    QCOMPARE(chosen, base + QStringLiteral(".pdf"));  // the chosen format's extension is added
    QVERIFY(ok);
    QCOMPARE(settings.Orientation, QPageLayout::Landscape);
    QCOMPARE(settings.LeftMargin, 25.0);
    QCOMPARE(settings.PaperSize, QPageSize::A5);
    // A5 is 148 by 210 mm, and the size is given with the orientation applied.
    QCOMPARE(settings.paperSizeMm().width(), 210.0);  // A5 lying on its side
}

QTEST_MAIN(TestNewQRPreview)
#include "tst_newqrpreview.moc"
