// "История отчета" of the register: filters by command and user, the entry as of a moment,
// that view printed through the preview and written to a file, and its restore as a new
// recorded change.

#include "PdfProbe.h"
#include "TestData.h"
#include "TestDatabase.h"

#include "catalogue/FormRepHistory.h"
#include "components/Guard.h"
#include "frame/DialogHelp.h"
#include "frame/HelpWindow.h"
#include "components/MessageService.h"
#include "components/db/Database.h"
#include "model/ChangeHistory.h"
#include "print/PDFFilter.h"
#include "print/QRPreviewInterface.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Stores the figures 100 and 110 in a Firebird test database, notes the server time, doubles the
// figures, and checks that the history window can bring the earlier state back on screen, on
// paper, in a file and in the table. Two connections are at work: the test database writes and
// reads rows directly, while a second one, opened on the same path, serves the window. The noted
// moment has to fall between the two writes, and ShowAsOf runs before the view is exported,
// printed or restored. Message answers, exception sink and preview are shared settings, put back
// after use.
class TestFormRepHistory : public QObject
{
    Q_OBJECT

private slots:
    void filtersAsOfExportRestore();
    void asOfViewPrintsThroughThePreview();
};

namespace {

// The preview's place: the pages it is given go into a PDF file.
class TPdfPreview : public TQRPreviewInterface
{
public:
    explicit TPdfPreview(QString file)
        : m_file(std::move(file))
    {
    }
    // Counts the calls, so the test can tell that one print led to exactly one preview.
    int Shown = 0;
    void attach(TQRPrinter *) override {}
    void show(TQRPrinter *printer) override { showModal(printer); }
    void showModal(TQRPrinter *printer) override
    {
        ++Shown;
        // Runs the event loop until the pages are ready. On a timeout the macro records a failure
        // and returns from here, so neither the PDF nor the closing notice below is made.
        QTRY_VERIFY_WITH_TIMEOUT(printer->state() == TQRPrinter::Ready, 10000);
        TQRPDFFilter().exportReport(*printer, m_file);
        // No user closes a window here, so the report form is told at once that its preview has
        // ended.
        if (TQuickRep *form = printer->reportForm())
            form->previewClosed(printer);
    }

private:
    QString m_file;
};

} // namespace

void TestFormRepHistory::filtersAsOfExportRestore()
{
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int owner = 0, period = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(period = d.Month(2026, 1));
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 1;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int entry = 0;
    KV_DB(entry = d.FilledEntry(owner, t, period, 100)); // rows hold 100 and 110
    // The pauses on both sides keep the moment clear of the two writes; with equal timestamps it
    // would be open which state belongs to it.
    QThread::msleep(20);
    QDateTime moment;
    // Taken from the server, so the moment does not depend on the test program's own clock.
    KV_DB(moment = db.Scalar(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE")).toDateTime());
    QThread::msleep(20);
    // The command is set in the same transaction as the update, so both changes (100 to 200, 110
    // to 220) are recorded as an import and the IMPORT_XML filter below finds exactly two rows.
    KV_DB({
        fb::Transaction tr(db.Attachment());
        ChangeHistory::SetCommand(tr, TChangeCommand::ImportFile);
        fb::Statement st(tr, QStringLiteral("UPDATE REPDATA SET COL1 = COL1 * 2 WHERE DATAID = ?"));
        st.setParam(0, entry);
        st.execute();
        tr.commit();
    });

    TDatabase program;
    program.SetParams({QStringLiteral("SERVER NAME=") + db.Path(), QStringLiteral("USER NAME=SYSDBA"),
                       QStringLiteral("PASSWORD=masterkey")});
    KV_DB(program.Open());
    std::unique_ptr<TFormRepHistory> w;
    KV_DB(w = std::make_unique<TFormRepHistory>(program, entry, QStringLiteral("Тест")));
    const int all = w->changesTable->rowCount();
    QVERIFY(all >= 4); // two figures made, the entry made, two figures imported
    // findData looks for the stored command code and not for the caption the user sees.
    w->commandBox->setCurrentIndex(w->commandBox->findData(QStringLiteral("IMPORT_XML")));
    QCOMPARE(w->changesTable->rowCount(), 2);
    QCOMPARE(w->changesTable->item(0, 5)->text(), QStringLiteral("100"));
    QCOMPARE(w->changesTable->item(0, 6)->text(), QStringLiteral("200"));
    // Rows by the numbers the form gives them, not by their keys.
    QCOMPARE(w->changesTable->horizontalHeaderItem(3)->text(), QStringLiteral("Строка"));
    // Sorted as text, so this check does not depend on which of the two changes is listed first.
    QStringList rowsShown{w->changesTable->item(0, 3)->text(), w->changesTable->item(1, 3)->text()};
    rowsShown.sort();
    QCOMPARE(rowsShown, (QStringList{QString::number(t.RowNums[0]), QString::number(t.RowNums[1])}));

    w->asOfEdit->setDateTime(moment);
    KV_DB(w->ShowAsOf());
    QCOMPARE(w->asOfTable->rowCount(), 2);
    QCOMPARE(w->asOfTable->item(0, 2)->text(), QStringLiteral("100"));
    QCOMPARE(w->asOfTable->item(1, 2)->text(), QStringLiteral("110"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("asof.csv"));
    KV_DB(w->ExportAsOf(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral(";100")) && text.contains(QStringLiteral(";110")), qPrintable(text));

    // Agrees to questions and acknowledges everything else, so the restore runs through without a
    // user.
    TMessageService::SetAnswerer([](const TMessageRequest &r) {
        return r.Icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    KV_DB(w->RestoreAsOf());
    TMessageService::SetAnswerer({});
    // Back to 100 + 110 = 210; without the restore the sum would be 200 + 220 = 420.
    QCOMPARE(db.Scalar(QStringLiteral("SELECT SUM(COL1) FROM REPDATA WHERE DATAID = ?"), {entry}).toDouble(), 210.0);
    w->commandBox->setCurrentIndex(w->commandBox->findData(QStringLiteral("RESTORE")));
    QCOMPARE(w->changesTable->rowCount(), 2); // two figures back (a new entry stays new)
    // The window was built on this connection, so it goes before the connection is closed.
    w.reset();
    program.Close();
}

void TestFormRepHistory::asOfViewPrintsThroughThePreview()
{
    // Figures 100 and 110 were stored, then doubled: the view as of the moment between prints
    // 100 and 110 under the entry's title and the moment, not today's 200 and 220.
    TTestDatabase db;
    QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
    TTestData d(db);
    int owner = 0, period = 0;
    KV_DB(owner = d.Owner(QStringLiteral("Головная")));
    KV_DB(period = d.Month(2026, 1));
    TTemplateDef def;
    def.Rows = 2;
    def.Columns = 1;
    TTestTemplate t;
    KV_DB(t = d.Template(def));
    int entry = 0;
    KV_DB(entry = d.FilledEntry(owner, t, period, 100));
    QThread::msleep(20);
    QDateTime moment;
    KV_DB(moment = db.Scalar(QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE")).toDateTime());
    QThread::msleep(20);
    KV_DB(db.Exec(QStringLiteral("UPDATE REPDATA SET COL1 = COL1 * 2 WHERE DATAID = ?"), {entry}));

    TDatabase program;
    program.SetParams({QStringLiteral("SERVER NAME=") + db.Path(), QStringLiteral("USER NAME=SYSDBA"),
                       QStringLiteral("PASSWORD=masterkey")});
    KV_DB(program.Open());
    std::unique_ptr<TFormRepHistory> w;
    KV_DB(w = std::make_unique<TFormRepHistory>(program, entry, QStringLiteral("Баланс Январь")));
    w->asOfEdit->setDateTime(moment);
    KV_DB(w->ShowAsOf());
    // Had the print taken its date from the editor, the title would carry the previous day and the
    // title check below would fail.
    w->asOfEdit->setDateTime(moment.addDays(-1)); // changed, not shown: the print keeps what is shown

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("asof.pdf"));
    TPdfPreview preview(pdf);
    // The preview is a local object, so the pointer is cleared again after the click, before the
    // object goes out of scope.
    TQuickRep::setPreviewInterface(&preview);
    QStringList errors;
    // Errors raised while the click is handled arrive here and not at the test, so they are
    // collected and checked afterwards.
    SetExceptionSink([&](QObject *, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            errors << TTestDatabase::Describe(e);
        }
    });
    w->printButton->click();
    SetExceptionSink({});
    TQuickRep::setPreviewInterface(nullptr);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QCOMPARE(preview.Shown, 1);

    QString error;
    const QList<TPdfWord> words = PdfWords(pdf, &error);
    if (words.isEmpty() && error.contains(QStringLiteral("not installed")))
        QSKIP("pdftotext is not installed");
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    QStringList texts;
    for (const TPdfWord &word : words)
        texts << word.Text;
    // Joined by single spaces, so a title that the PDF yields word by word can be found as one
    // phrase.
    const QString all = texts.join(QLatin1Char(' '));
    QVERIFY2(all.contains(QStringLiteral("Баланс Январь на ") + moment.toString(QStringLiteral("dd.MM.yyyy"))),
             qPrintable(all));
    QVERIFY2(texts.contains(QStringLiteral("Строка")), qPrintable(all));
    QVERIFY2(texts.contains(QStringLiteral("100")) && texts.contains(QStringLiteral("110")), qPrintable(all));
    // The list is searched for whole words, so a longer number that contains 200 would not count.
    QVERIFY2(!texts.contains(QStringLiteral("200")) && !texts.contains(QStringLiteral("220")), qPrintable(all));
    // One printed line per row, in the rows' order.
    TPdfWord hundred, hundredTen;
    for (const TPdfWord &word : words) {
        if (word.Text == QLatin1String("100"))
            hundred = word;
        if (word.Text == QLatin1String("110"))
            hundredTen = word;
    }
    // A smaller Top is higher on the page, so 100 has to stand above 110.
    QVERIFY(hundred.Top < hundredTen.Top);

    // F1 opens the window's help page.
    qputenv("KV_HELP_DIR", (qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/help")).toUtf8());
    InstallHelpRequests();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->asOfTable, Qt::Key_F1);
    THelpWindow *help = THelpWindow::Existing();
    QVERIFY(help);
    QVERIFY2(help->Browser()->source().toLocalFile().endsWith(QStringLiteral("/kestrum/60100.html")),
             qPrintable(help->Browser()->source().toString()));
    w.reset();
    program.Close();
}

QTEST_MAIN(TestFormRepHistory)
#include "tst_formrephistory.moc"
