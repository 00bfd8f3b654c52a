/*
 * Runs the program's report check and its row detail dialog against a test database and compares
 * what they print, say and store with what the database holds. A test opens a fixture, places the
 * data module's datasets on the wanted record, runs the command and then reads the captured
 * previews, messages and status text. Expected figures are mostly queried from the same database
 * instead of being written out, so the tests follow the data. Failing commands are tested as well:
 * they must show no preview, leave no open transaction and, for the dialog, no rows in the work
 * table. Positioning has to come before the command, because the commands take no arguments and
 * work on the current records and choices.
 */
#include "../print/PrintTestFixture.h"

#include "reports/FormRowDet.h"
#include "reports/PrintWindows.h"

#include "components/Guard.h"
#include "components/Resources.h"
#include "components/db/DisplayFormat.h"
#include "components/db/Table.h"
#include "components/widgets/DBLookupCombo.h"
#include "frame/ChildWindows.h"
#include "frame/MainFormMDI.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// The codes are compared with REPORT.REPCODE and the year with PERIOD.NAME by plain equality. A
// different spelling finds no record, and the key read from it becomes 0.
const QString kOfr = QStringLiteral("0710002");
const QString kBalance = QStringLiteral("0710001");
const QString kYear = QStringLiteral("2025 год");

// Keeps the texts that begin with the fragment; one that has it further in does not count. It
// serves for texts whose ending the tests do not fix, such as a title followed by more lines.
QStringList Matching(const QStringList &texts, const QString &fragment)
{
    QStringList out;
    for (const QString &t : texts)
        if (t.startsWith(fragment))
            out << t;
    return out;
}

// The figure a text prints, in the program's number format.
double Number(const QString &text)
{
    // A text that is no number becomes NaN. NaN carries through a sum and fails a "less than"
    // comparison, so an unreadable figure makes the test fail instead of counting as 0.
    return StrToFloatDef(text, std::nan(""));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Each test opens its own fixture, which is why
// the counts of previews and messages can be compared with absolute numbers.
class TestPrintWindows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. KV_BIN_DIR has to name the directory with
    // kvres.rcc; when it is unset the path shrinks to "/kvres.rcc".
    void initTestCase()
    {
        // The dialogs' glyphs, as the program registers them at start-up.
        TResources::LoadResourceLibrary(
            qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    }
    void commandsRegistered();
    void checkWithoutErrors();
    void checkListsErrorsByCondition_data();
    void checkListsErrorsByCondition();
    void errorListShowsLineCodes();
    void rowDetailTotals();
    void rowDetailPercentages();
    void rowDetailStaysOpenAndRepeats();
    void rowDetailShortOfColumns();
    void rowDetailServerErrorCleansUp();
    void rowDetailKeepsTheCauseWhenCleanUpFails();
    void checkFailureStillRefreshesRegister();
};

void TestPrintWindows::commandsRegistered()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // The registry is reached through static calls and outlives the fixture. Emptying it first
    // shows that the names found below come from RegisterPrintWindows, and emptying it at the end
    // keeps them from the tests that follow.
    TChildWindows::Clear();
    RegisterPrintWindows();
    for (const char *name : { "PrintRep", "CheckRep", "FormRowDet" })
        QVERIFY2(TChildWindows::IsRegistered(QString::fromLatin1(name)), name);
    // Printing needs a shown report whose template names a sheet code.
    f.Dm->CurReport = QVariant();
    // Without a current report there is nothing to print, so the command must be unavailable
    // although it is registered.
    QCOMPARE(TChildWindows::CanRun(QStringLiteral("PrintRep"), nullptr), false);
    f.Dm->CurReport
        = f.Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), { kOfr });
    QCOMPARE(TChildWindows::CanRun(QStringLiteral("PrintRep"), nullptr), true);
    // The update goes straight to the database, so the Report dataset has to be refreshed before
    // CanRun can see it. CurReport stays set, which leaves the emptied template as the one reason
    // for PrintRep to be refused. CheckRep does not depend on the template and must still run.
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = NULL WHERE REPCODE = ?"), { kOfr }));
    KV_DB(f.Dm->Report->Refresh());
    QCOMPARE(TChildWindows::CanRun(QStringLiteral("PrintRep"), nullptr), false);
    QCOMPARE(TChildWindows::CanRun(QStringLiteral("CheckRep"), nullptr), true);
    TChildWindows::Clear();
}

void TestPrintWindows::checkWithoutErrors()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kOfr, QStringLiteral("Уралмаш-Сервис"), kYear);
    // SBCheckClick takes no argument: the entry it checks is the one the register stands on.
    QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
    // The frame is not handed to the check, but its status text is read afterwards, so it has to
    // exist before the check starts.
    TMainFormMDI frame;
    KV_DB(SBCheckClick());
    QCOMPARE(f.Messages, QStringList { QStringLiteral("Отчет не содержит ошибок.") });
    QCOMPARE(frame.StatusText(), QStringLiteral("Проверка выполнена: ошибок нет"));
    // A check without errors ends in a message and opens no preview; one with errors does the
    // reverse.
    QCOMPARE(f.Preview.Reports.size(), 0);
    QCOMPARE(
        f.Db.Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), { entry })
            .toString(),
        QStringLiteral("1"));
    // The register shows the state the check left and stays on the entry.
    QCOMPARE(f.Dm->ReportList->FieldByName(QStringLiteral("DATAID"))->AsInteger(), entry);
    QCOMPARE(
        f.Dm->ReportList->FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("1"));
}

void TestPrintWindows::checkListsErrorsByCondition_data()
{
    // Each row runs the test once more from the start with a fixture of its own, so the check of
    // one report cannot affect the other.
    QTest::addColumn<QString>("repCode");
    QTest::addColumn<QString>("period");
    QTest::newRow("results below cost") << kOfr << kYear;
    QTest::newRow("balance out of balance") << kBalance << QStringLiteral("IV квартал 2025 года");
}

void TestPrintWindows::checkListsErrorsByCondition()
{
    QFETCH(QString, repCode);
    QFETCH(QString, period);
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry
        = f.Entry(repCode, QStringLiteral("Челябинский завод металлоконструкций"), period);
    QVERIFY(entry != 0);
    QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
    TMainFormMDI frame;
    // While the list is shown, the register already shows the state the check left.
    QString stateWhileShown;
    // The state is read inside the callback, because afterwards a register refreshed too late
    // would look the same as one refreshed in time. If no preview is shown the string stays empty
    // and the comparison with "E" fails.
    f.Preview.OnShow = [&] {
        stateWhileShown = f.Dm->ReportList->FieldByName(QStringLiteral("STATUS"))->AsString();
    };
    KV_DB(SBCheckClick());
    QCOMPARE(f.Messages, QStringList());
    QCOMPARE(stateWhileShown, QStringLiteral("E"));
    QCOMPARE(f.Preview.Reports.size(), 1);
    QVERIFY(f.Preview.Reports.at(0).Modal);
    RenderPages(QStringLiteral("errorlog-%1").arg(repCode), f.Preview.Reports.at(0).Pages);
    QCOMPARE(
        f.Db.Scalar(QStringLiteral("SELECT STATUS FROM REPORTLIST WHERE DATAID = ?"), { entry })
            .toString(),
        QStringLiteral("E"));

    // What the server reports, in its order.
    const QList<QVariantList> rows = f.Db.Rows(
        QStringLiteral("SELECT A.SUM1, A.SUM2, A.DESCRIPT, A.FORMULA FROM CheckRepCond(?) A"),
        { entry });
    // Without rows the loops below would have nothing to compare, and rows.at(0) further down
    // needs at least one.
    QVERIFY(!rows.isEmpty());
    QCOMPARE(frame.StatusText(),
        QStringLiteral("Проверка выполнена: найдено ошибок: %1").arg(rows.size()));
    QStringList formulas;
    int withRecommendations = 0;
    // A new condition starts where the formula differs from the row before. Rows with the formulas
    // A, A, B give two conditions but three errors. Only neighbours are compared, so A, B, A would
    // count as three conditions, and the order of the server's rows matters. The recommendation is
    // taken from the first row of each condition.
    for (int i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows.at(i).at(3) != rows.at(i - 1).at(3)) {
            formulas << rows.at(i).at(3).toString();
            if (!rows.at(i).at(2).toString().isEmpty())
                ++withRecommendations;
        }
    }
    const QStringList texts = f.Preview.Texts();
    QCOMPARE(texts.count(QStringLiteral("Формула:")), formulas.size());
    for (const QString &formula : formulas)
        QVERIFY2(texts.contains(formula), qPrintable(formula));
    QCOMPARE(texts.count(QStringLiteral("Рекомендации:")), withRecommendations);
    // The total counts cells, not conditions.
    const int total = texts.indexOf(QStringLiteral("Всего ошибок:"));
    QVERIFY(total >= 0);
    // Relies on the figure being the text drawn directly after its label; a text placed between
    // the two in the report would break this line.
    QCOMPARE(texts.at(total + 1), QString::number(rows.size()));
    // Each cell with its entered and computed value and their difference.
    const QString diff = FormatFloat(
        QStringLiteral("#,##0.00"), rows.at(0).at(0).toDouble() - rows.at(0).at(1).toDouble());
    // Only the first row's difference is looked for: SUM1 less SUM2, with two decimals. For 1500
    // and 1200 that is 300 with two zeros after the separator.
    QVERIFY2(texts.contains(diff), qPrintable(diff));
    for (const char *title : { "Строка", "Столбец", "Введено", "Вычислено", "Разница" })
        QVERIFY(texts.contains(QString::fromUtf8(title)));
    // Exactly one match means that the title is not repeated, however many pages the list takes.
    QCOMPARE(Matching(texts, QStringLiteral("Обнаруженные ошибки\n")).size(), 1);
    // The organisation and the period as the register shows them.
    const QString branch
        = f.Dm->ReportList->FieldByName(QStringLiteral("StrBranch"))->DisplayText();
    // An empty name could match an empty text on the page and prove nothing, so it is ruled out
    // first.
    QVERIFY(!branch.isEmpty());
    QVERIFY2(texts.contains(branch),
        qPrintable(branch + QStringLiteral(" | ") + texts.join(QStringLiteral(" | "))));
    QVERIFY(
        texts.contains(f.Dm->ReportList->FieldByName(QStringLiteral("StrPeriod"))->DisplayText()));
}

void TestPrintWindows::errorListShowsLineCodes()
{
    // The balance prints line codes (1600, 1700): its error list names the rows by their
    // number and their code, in the formula and in the row column.
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kBalance, QStringLiteral("Челябинский завод металлоконструкций"),
        QStringLiteral("IV квартал 2025 года"));
    QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
    TMainFormMDI frame;
    KV_DB(SBCheckClick());
    QCOMPARE(f.Preview.Reports.size(), 1);
    const QStringList texts = f.Preview.Texts();
    QVERIFY2(texts.contains(QStringLiteral("[300 (1600)] = [700 (1700)]")), qPrintable(texts.join(QStringLiteral(" | "))));
    QVERIFY2(texts.contains(QStringLiteral("300 (1600)")), qPrintable(texts.join(QStringLiteral(" | "))));
    // The list compares whole texts, so "300 (1600)" does not count as "300". What must not appear
    // is a row number standing without its code.
    QVERIFY(!texts.contains(QStringLiteral("300")));
}

// The database keys that make up one choice in the row detail dialog. A key stays 0 when its query
// finds nothing.
struct TRowDetCase
{
    int RepId = 0, PerId = 0, RowId = 0, ColId = 0;
};

// Looks up the keys for row 10 of the report. startColumn is a COLNUM, the column the detail
// begins with, and not a key. The report's key comes first because the row and column queries
// filter by it.
static TRowDetCase OfrRevenue(TPrintFixture &f, int startColumn)
{
    TRowDetCase c;
    c.RepId = f.Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), { kOfr })
                  .toInt();
    c.PerId
        = f.Db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), { kYear }).toInt();
    // ROW and COLUMN are reserved words in SQL, so the table names have to stay in quotes.
    c.RowId = f.Db.Scalar(QStringLiteral(
                              "SELECT ROW_ID FROM \"ROW\" WHERE REPORT = ? AND ROWNUM = 10"),
                      { c.RepId })
                  .toInt();
    c.ColId = f.Db.Scalar(QStringLiteral(
                              "SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = ?"),
                      { c.RepId, startColumn })
                  .toInt();
    return c;
}

// Fills the dialog the way a user would. The report comes first and is followed by its click
// handler, before the row and column that belong to that report are set.
static void Choose(TFormRowDet &dialog, const TRowDetCase &c)
{
    dialog.Report->SetKeyValue(c.RepId);
    dialog.ReportClick();
    dialog.Period->SetKeyValue(c.PerId);
    dialog.Row->SetKeyValue(c.RowId);
    // The datasets behind the row and column boxes are moved explicitly, so that their current
    // records agree with the chosen keys. The tests later read the current column to see that the
    // dialog put it back.
    DM1->Row->Locate(QStringLiteral("ROW_ID"), c.RowId);
    dialog.Column->SetKeyValue(c.ColId);
    DM1->Column->Locate(QStringLiteral("COLID"), c.ColId);
}

// The stored values of the row per organisation with an entry for the period.
static QList<QVariantList> StoredRow(TPrintFixture &f, const TRowDetCase &c)
{
    return f.Db.Rows(
        QStringLiteral(
            "SELECT D.COL1, D.COL2 FROM REPDATA D JOIN REPORTLIST L ON L.DATAID = D.DATAID "
            "WHERE L.REPORT = ? AND L.PERIOD = ? AND D.\"ROW\" = ?"),
        { c.RepId, c.PerId, c.RowId });
}

// Counts the work table's rows for one DATAID over the program's own connection, so that rows it
// wrote without committing would be counted too.
static int BufferRows(TPrintFixture &f, int dataId)
{
    TQuery q;
    q.SetDatabase(f.Dm->Vesk);
    q.SetSQL({ QStringLiteral("SELECT COUNT(*) AS N FROM REPBUFFER WHERE DATAID = :D") });
    q.ParamByName(QStringLiteral("D"))->SetValue(dataId);
    q.Open();
    return q.FieldByName(QStringLiteral("N"))->AsInteger();
}

void TestPrintWindows::rowDetailTotals()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const TRowDetCase c = OfrRevenue(f, 1);
    TFormRowDet dialog;
    KV_DB(Choose(dialog, c));
    KV_DB(dialog.onAcceptClicked());
    QCOMPARE(f.Preview.Reports.size(), 1);
    RenderPages(QStringLiteral("rowdet"), f.Preview.Reports.at(0).Pages);
    const QStringList texts = f.Preview.Texts();
    QVERIFY(texts.contains(QStringLiteral("Расшифровка строки")));
    QVERIFY(texts.contains(QStringLiteral("Филиал")));
    QVERIFY(texts.contains(f.Dm->OwnerName));
    QVERIFY(texts.contains(QStringLiteral("ИТОГО:")));
    // The row number is printed with three digits, so row 10 appears as "010." before the title.
    // Only the beginning is compared.
    QVERIFY2(!Matching(texts, QStringLiteral("010. Выручка")).isEmpty(),
        qPrintable(texts.join(QStringLiteral(" | "))));

    const QList<QVariantList> stored = StoredRow(f, c);
    // With a single organisation the total would equal its one row, and the test would not show
    // that anything is added up.
    QVERIFY(stored.size() >= 2);
    double sum1 = 0, sum2 = 0;
    for (const QVariantList &r : stored) {
        sum1 += r.at(0).toDouble();
        sum2 += r.at(1).toDouble();
    }
    const int total = texts.indexOf(QStringLiteral("ИТОГО:"));
    QVERIFY(total >= 0);
    // The two texts after the label are the totals of columns 1 and 2, in that order. The format
    // prints decimals only where there are some.
    QCOMPARE(texts.at(total + 1), FormatFloat(QStringLiteral("#,##0.##"), sum1));
    QCOMPARE(texts.at(total + 2), FormatFloat(QStringLiteral("#,##0.##"), sum2));
    // Only two columns exist: three slots stay empty, and nothing is left in the work table.
    QCOMPARE(BufferRows(f, TFormRowDet::DetailDataID(c.RepId)), 0);
    // The detail covers several columns, and afterwards the Column dataset must stand on the
    // starting column again.
    QCOMPARE(f.Dm->ColumnCOLNUM->AsInteger(), 1);
}

void TestPrintWindows::rowDetailPercentages()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const TRowDetCase c = OfrRevenue(f, 1);
    TFormRowDet dialog;
    KV_DB(Choose(dialog, c));
    dialog.CalcProc->setChecked(true);
    KV_DB(dialog.onAcceptClicked());
    QCOMPARE(f.Preview.Reports.size(), 1);
    RenderPages(QStringLiteral("rowdet-percent"), f.Preview.Reports.at(0).Pages);
    // Only the first page is searched, so the detail rows of the test data have to fit on it.
    const TQRPage page = f.Preview.Reports.at(0).Pages.at(0);
    // The percentage texts are the one-decimal texts right of the amounts in the detail rows.
    const QList<QVariantList> stored = StoredRow(f, c);
    // A share is the organisation's amount divided by the sum of all amounts: 250 out of 1000
    // prints as 25 with one decimal. The sum therefore has to be complete before the loop below,
    // and it must not be zero.
    double total1 = 0;
    for (const QVariantList &r : stored)
        total1 += r.at(0).toDouble();
    double percentSum = 0;
    int found = 0;
    for (const QVariantList &r : stored) {
        const QString expected
            = FormatFloat(QStringLiteral("0.0"), r.at(0).toDouble() / total1 * 100);
        QVERIFY2(page.texts().contains(expected), qPrintable(expected));
        percentSum += Number(expected);
        ++found;
    }
    QVERIFY(found >= 2);
    // Each printed share is rounded by up to 0.05, so the shares need not add up to exactly 100.
    // The margin of 0.5 covers the rounding of fewer than ten rows.
    QVERIFY2(std::abs(percentSum - 100) < 0.5, qPrintable(QString::number(percentSum)));
    // Whole texts are compared, so the blank at the end belongs to the expected heading.
    QVERIFY(page.texts().contains(QStringLiteral("Сумма ")));
    QVERIFY(page.texts().contains(QStringLiteral("%")));
    // SumColumns must be closed again once the report is done.
    QCOMPARE(f.Dm->SumColumns->Active(), false);
}

void TestPrintWindows::rowDetailStaysOpenAndRepeats()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    QStringList errors;
    // Here the detail is started by the button's click and not by a direct call, so errors are
    // collected through the sink and compared with an empty list afterwards.
    SetExceptionSink([&errors](QObject *, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            errors << TTestDatabase::Describe(x);
        }
    });
    const TRowDetCase c = OfrRevenue(f, 1);
    TFormRowDet dialog;
    KV_DB(Choose(dialog, c));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Saves a picture of the dialog only when KV_RENDER_DIR is set; the result of the test does
    // not depend on it.
    if (const QString dir = qEnvironmentVariable("KV_RENDER_DIR"); !dir.isEmpty())
        dialog.grab().save(dir + QStringLiteral("/FormRowDet.png"));
    // Two clicks with nothing in between: the first must leave the dialog open and its state such
    // that the second gives the same report.
    dialog.acceptButton()->click();
    dialog.acceptButton()->click();
    // The sink refers to the local error list, so it is removed before that list goes out of
    // scope.
    SetExceptionSink({});
    QCOMPARE(errors, QStringList());
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.Preview.Reports.size(), 2);
    // The same report twice; only the printing time may differ (a second may pass between them).
    const auto withoutPrintTime = [](QStringList texts) {
        // The pattern is anchored at both ends and drops only texts that are wholly a date and
        // time, such as "01.02.2025 10:15:30". A date alone or a time within a sentence is still
        // compared.
        static const QRegularExpression printTime(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2}$"));
        texts.removeIf([](const QString &t) { return printTime.match(t).hasMatch(); });
        return texts;
    };
    QCOMPARE(withoutPrintTime(f.Preview.Texts(1)), withoutPrintTime(f.Preview.Texts(0)));
    // Two empty lists would be equal as well, so something must be left to compare.
    QVERIFY(!withoutPrintTime(f.Preview.Texts(0)).isEmpty());
}

void TestPrintWindows::rowDetailShortOfColumns()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // Starting at the second and last column fills one slot.
    const TRowDetCase c = OfrRevenue(f, 2);
    TFormRowDet dialog;
    KV_DB(Choose(dialog, c));
    KV_DB(dialog.onAcceptClicked());
    QCOMPARE(f.Preview.Reports.size(), 1);
    const QStringList texts = f.Preview.Texts();
    const QString title1
        = f.Db.Scalar(
                  QStringLiteral("SELECT TITLE FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 1"),
                  { c.RepId })
              .toString();
    const QString title2
        = f.Db.Scalar(
                  QStringLiteral("SELECT TITLE FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 2"),
                  { c.RepId })
              .toString();
    // A column heading is the column's number, a full stop and its title. Heading 2 must be there
    // and heading 1 must not, which shows that the detail begins at the chosen column and does not
    // go back.
    QVERIFY(texts.contains(QStringLiteral("2. ") + title2));
    QVERIFY(!texts.contains(QStringLiteral("1. ") + title1));
    // The chosen column stays current.
    QCOMPARE(f.Dm->ColumnCOLNUM->AsInteger(), 2);
}

void TestPrintWindows::rowDetailServerErrorCleansUp()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    TRowDetCase c = OfrRevenue(f, 1);
    TFormRowDet dialog;
    KV_DB(Choose(dialog, c));
    // A row of another template: the server refuses the detail.
    const QVariant foreignRow = f.Db.Scalar(
        QStringLiteral("SELECT FIRST 1 ROW_ID FROM \"ROW\" WHERE REPORT <> ? ORDER BY ROW_ID"),
        { c.RepId });
    // Only the row's key is replaced. The report, period and column remain a valid choice, so the
    // foreign row is the one thing left to refuse.
    dialog.Row->SetKeyValue(foreignRow);
    bool refused = false;
    try {
        // Called directly and not through the button, so that the exception reaches this test.
        dialog.onAcceptClicked();
    } catch (const std::exception &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(f.Preview.Reports.size(), 0);
    QCOMPARE(BufferRows(f, TFormRowDet::DetailDataID(c.RepId)), 0);
    // A transaction left open would take in whatever the connection does next.
    QVERIFY(!f.Dm->Vesk->InTransaction());
}

void TestPrintWindows::rowDetailKeepsTheCauseWhenCleanUpFails()
{
    // The detail fails, and erasing its rows fails too: the error that goes on is the one
    // that made the detail fail.
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    TRowDetCase c = OfrRevenue(f, 1);
    TFormRowDet dialog;
    KV_DB(Choose(dialog, c));
    const QVariant foreignRow = f.Db.Scalar(
        QStringLiteral("SELECT FIRST 1 ROW_ID FROM \"ROW\" WHERE REPORT <> ? ORDER BY ROW_ID"),
        { c.RepId });
    dialog.Row->SetKeyValue(foreignRow);
    // The exception has to exist before the procedure that raises it is altered, because the
    // server resolves the name when it compiles the body.
    KV_DB(f.Db.Exec(QStringLiteral("CREATE EXCEPTION E_TEST_ERASE 'erasing failed'")));
    // ALTER PROCEDURE replaces the whole declaration, so the parameters and the default are
    // repeated to keep existing calls valid. Only the body changes: every call now fails.
    KV_DB(f.Db.Exec(QStringLiteral("ALTER PROCEDURE ERASEBUFFER (DATAID INTEGER, \"TYPE\" VARCHAR(1) = 'R') "
                                   "AS BEGIN EXCEPTION E_TEST_ERASE; END")));
    // The two errors are expected in different places: the clean-up's error arrives here through
    // the sink, the detail's own error is caught below as the exception.
    QStringList shown;
    SetExceptionSink([&](QObject *, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            shown << TTestDatabase::Describe(e);
        }
    });
    QString raised;
    try {
        dialog.onAcceptClicked();
    } catch (const std::exception &e) {
        raised = TTestDatabase::Describe(e);
    }
    SetExceptionSink({});
    // The server's text names the procedure in which the error arose, and that tells the two
    // failures apart.
    QVERIFY2(raised.contains(QStringLiteral("REPROWTOBUFFER")), qPrintable(raised));
    QVERIFY2(!raised.contains(QStringLiteral("E_TEST_ERASE")), qPrintable(raised));
    // The failed clean-up is not swallowed: it is shown on its own.
    QVERIFY2(shown.join(u'\n').contains(QStringLiteral("E_TEST_ERASE")), qPrintable(shown.join(u'\n')));
    QCOMPARE(f.Preview.Reports.size(), 0);
    QVERIFY(!f.Dm->Vesk->InTransaction());
}

void TestPrintWindows::checkFailureStillRefreshesRegister()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kOfr, QStringLiteral("Уралмаш-Сервис"), kYear);
    QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), entry));
    const int before = f.Dm->ReportList->RecordCount();
    // Another user removes the entry behind the register's back: the server's check fails.
    KV_DB(f.Db.Exec(QStringLiteral("DELETE FROM REPDATA WHERE DATAID = ?"), { entry }));
    // The entry's figures were deleted first because they refer to it by DATAID; the entry itself
    // goes last.
    KV_DB(f.Db.Exec(QStringLiteral("DELETE FROM REPORTLIST WHERE DATAID = ?"), { entry }));
    bool failed = false;
    try {
        SBCheckClick();
    } catch (const std::exception &) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(f.Preview.Reports.size(), 0);
    // The failure is passed on as an exception, so neither the "no errors" message nor an error
    // list may appear.
    QCOMPARE(f.Messages, QStringList());
    // The register was read again and no longer shows the entry.
    QCOMPARE(f.Dm->ReportList->RecordCount(), before - 1);
    QVERIFY(!f.Dm->Vesk->InTransaction());
}

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPrintWindows)
#include "tst_printwindows.moc"
