// Printing the report the data window shows, through the main window's command.

#include "RepTestFixture.h"

#include "reports/FormRepData.h"
#include "reports/PrintWindows.h"

#include "components/db/DisplayFormat.h"
#include "components/db/Table.h"
#include "frame/ChildWindows.h"
#include "print/QRPreviewInterface.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include <QAction>
#include <QTest>

namespace {

// Takes the place of the print preview, so a test can read what a report printed without showing a
// window. The three ways of handing over a printer all end in keep(), so it does not matter which
// one the print code picks.
class TCapture : public TQRPreviewInterface
{
public:
    // One entry per hand-over, with the texts of all its pages in page order; the size therefore
    // tells how many previews were asked for.
    QList<QStringList> Texts;
    void attach(TQRPrinter *p) override { keep(p); }
    void show(TQRPrinter *p) override { keep(p); }
    void showModal(TQRPrinter *p) override { keep(p); }

private:
    void keep(TQRPrinter *p)
    {
        // The pages may still be in the making at the hand-over, so events are run until the state
        // leaves Generating. The bound counts rounds, not time, and keeps a report that never
        // finishes from hanging the test.
        for (int i = 0; i < 10000 && p->state() == TQRPrinter::Generating; ++i)
            QCoreApplication::processEvents();
        QStringList texts;
        for (const TQRPage &page : p->pages())
            texts << page.texts();
        Texts << texts;
    }
};

} // namespace

// Each test sets the sheet code in REPORT.REPORT, opens the data window on the January entry and
// looks at the print command of the main window.
class TestPrintRep : public QObject
{
    Q_OBJECT

private slots:
    void printsTheShownReport();
    void codeWithoutSheetPrintsOnTheGenericSheet();
    void commandState_data();
    void commandState();
};

void TestPrintRep::printsTheShownReport()
{
    KV_FIXTURE(f);
    KV_DB(
        f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = '2' WHERE REPID = ?"), { f.T.RepId }));
    // The UPDATE went past the dataset, so it is read again to bring in the new code.
    KV_DB(f.Dm->Report->Refresh());
    QVERIFY(f.ShowMainForm());
    RegisterPrintWindows();
    TCapture capture;
    TQuickRep::setPreviewInterface(&capture);

    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit));
    TFormRepData *window = TFormRepData::Instance();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A figure typed into the grid and not saved yet prints as shown.
    f.Dm->RepBuffer->First();
    KV_DB(f.Dm->RepBuffer->Edit());
    f.Dm->RepBuffer->FieldByName(QStringLiteral("COL1"))->SetAsFloat(1234.5);
    // Post leaves the figure in RepBuffer and no save follows, so 1234.5 in the print can only
    // come from the buffer.
    KV_DB(f.Dm->RepBuffer->Post());
    // Moves off the first row, so that a print run leaving the buffer on row 1 fails the RecNo
    // check at the end.
    f.Dm->RepBuffer->SetRecNo(2);
    f.Main->UpdateActions();
    // Checked first because trigger() does nothing on a disabled action.
    QVERIFY(f.Main->APrintRep->isEnabled());
    f.Main->APrintRep->trigger();
    TQuickRep::setPreviewInterface(nullptr);
    QCOMPARE(f.Errors, QStringList());
    QCOMPARE(capture.Texts.size(), 1);
    const QStringList texts = capture.Texts.at(0);
    QVERIFY(texts.contains(QStringLiteral("Сведения о выручке")));
    QVERIFY(texts.contains(f.Dm->GetObjectName(f.Branch1)));
    QVERIFY(texts.contains(QStringLiteral("Показатель")));
    QVERIFY(texts.contains(QStringLiteral("Форма Ф-1")));
    // The list is searched for a whole text, not a part of one, so the cell must print exactly as
    // this format writes it.
    QVERIFY2(texts.contains(FormatFloat(QStringLiteral("#,##0.##"), 1234.5)),
        qPrintable(texts.join(QStringLiteral(" | "))));
    // The window's row stays where the user left it.
    QCOMPARE(f.Dm->RepBuffer->RecNo(), 2);
}

void TestPrintRep::codeWithoutSheetPrintsOnTheGenericSheet()
{
    KV_FIXTURE(f);
    KV_DB(f.Db.Exec(
        QStringLiteral("UPDATE REPORT SET REPORT = 'F3' WHERE REPID = ?"), { f.T.RepId }));
    KV_DB(f.Dm->Report->Refresh());
    QVERIFY(f.ShowMainForm());
    RegisterPrintWindows();
    TCapture capture;
    TQuickRep::setPreviewInterface(&capture);
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeView));
    QVERIFY(QTest::qWaitForWindowExposed(TFormRepData::Instance()));
    f.Main->UpdateActions();
    QVERIFY(f.Main->APrintRep->isEnabled());
    f.Main->APrintRep->trigger();
    TQuickRep::setPreviewInterface(nullptr);
    QCOMPARE(f.Errors, QStringList());
    // The report prints on the two-column sheet, and the status bar names the code.
    QCOMPARE(capture.Texts.size(), 1);
    QVERIFY(capture.Texts.at(0).contains(QStringLiteral("Сведения о выручке")));
    // The quotes are part of the search: a bare 2 elsewhere in the status text would not pass for
    // the sheet's code.
    QVERIFY2(f.Main->StatusText().contains(QStringLiteral("\"F3\"")), qPrintable(f.Main->StatusText()));
    QVERIFY2(f.Main->StatusText().contains(QStringLiteral("\"2\"")), qPrintable(f.Main->StatusText()));
}

void TestPrintRep::commandState_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("enabled");
    // No printer is asked about: the preview prints to paper or to a PDF file and exports.
    QTest::newRow("sheet code") << "3" << true;
    // Enabled although F3 has no sheet of its own, since the generic one is used.
    QTest::newRow("code without a sheet") << "F3" << true;
    QTest::newRow("no sheet code") << "" << false;
}

void TestPrintRep::commandState()
{
    QFETCH(QString, code);
    QFETCH(bool, enabled);
    KV_FIXTURE(f);
    // An empty code is stored as NULL: "" binds a null QVariant, "3" binds the text.
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = ? WHERE REPID = ?"),
        { code.isEmpty() ? QVariant() : QVariant(code), f.T.RepId }));
    KV_DB(f.Dm->Report->Refresh());
    QVERIFY(f.ShowMainForm());
    RegisterPrintWindows();
    // Without the data window the command is off.
    f.Main->UpdateActions();
    // Holds for all the rows, also those whose code can be printed.
    QCOMPARE(f.Main->APrintRep->isEnabled(), false);
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeView));
    QVERIFY(TFormRepData::Instance());
    QVERIFY(QTest::qWaitForWindowExposed(TFormRepData::Instance()));
    f.Main->UpdateActions();
    QCOMPARE(f.Main->APrintRep->isEnabled(), enabled);
}

QTEST_MAIN(TestPrintRep)
#include "tst_printrep.moc"
