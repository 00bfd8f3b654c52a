/*
 * Builds the printed sheets of report forms and checks their texts, column bindings, font sizes,
 * positions and page counts. Tests on stored figures open a TPrintFixture, change template or
 * company rows by SQL and refresh the dataset concerned, then load the figures. After that they
 * print through PrintReportForm(), whose result is read from f.Preview, or take the sheets from
 * BuildReportSheets() and generate them themselves. Other tests give a sheet records held in
 * memory, or call a static helper directly. Two balance sheet tests export to PDF and measure the
 * words found there.
 */
#include "PdfProbe.h"
#include "PrintTestFixture.h"

#include "components/db/DisplayFormat.h"
#include "print/FormQRListSheets.h"
#include "print/MemoryDataSource.h"
#include "print/PrintReport.h"
#include "print/QRDBText.h"
#include "print/QRFRowDet1.h"
#include "print/PDFFilter.h"
#include "print/QRForm2.h"
#include "print/QRForm2N.h"
#include "print/QRForm2_2.h"
#include "print/QRForm4.h"
#include "print/QRLabel.h"

#include <QTest>

namespace {

const QString kOfr = QStringLiteral("0710002"); // "F2N", two columns
const QString kFixedAssets = QStringLiteral("ОС-15"); // "12", fifteen columns, row codes
const QString kUralmash = QStringLiteral("Уралмаш-Сервис");

// The text commands of pages that contain a fragment.
QStringList Matching(const QStringList &texts, const QString &fragment)
{
    // This looks for a part of a text, while contains() on a QStringList compares whole texts. It
    // is needed where a line mixes a known part with others, such as a time printed next to a
    // date.
    QStringList out;
    for (const QString &t : texts)
        if (t.contains(fragment))
            out << t;
    return out;
}

// The data fields bound to a sheet's value columns 1..n.
QStringList BoundFields(const TFormQRList2 *sheet)
{
    // The result has an entry for every value column the sheet counts, with an empty string for an
    // unbound one. The control found is used without a check, so LValue1 up to LValue of
    // ValueColumnCount() must all exist.
    QStringList out;
    for (int i = 1; i <= sheet->ValueColumnCount(); ++i)
        out << sheet->findChild<TQRDBText *>(QStringLiteral("LValue%1").arg(i))->DataField;
    return out;
}

// Records of a column sheet: n rows named "Строка i" with ROWNUM i and COL1 = i * 1000.5.
std::unique_ptr<TMemoryDataSource> SheetRows(int n, const QString &nameSuffix = QString())
{
    auto d = std::make_unique<TMemoryDataSource>(QStringList { QStringLiteral("NAME"),
        QStringLiteral("ROWNUM"), QStringLiteral("ROWCODE"), QStringLiteral("COL1") });
    for (int i = 1; i <= n; ++i)
        d->appendRecord(
            { QStringLiteral("Строка %1").arg(i) + nameSuffix, i, QVariant(), i * 1000.5 });
    // The format belongs to the field and not to the sheet's control, so a control bound to COL1
    // takes it over. Row 1 prints 1000.5 with two decimals and a thousands separator.
    d->setDisplayFormat(QStringLiteral("COL1"), QStringLiteral("#,##0.00"));
    return d;
}

} // namespace

// The type travels through test data columns inside a QVariant, which requires it to be declared
// as a metatype at namespace scope.
Q_DECLARE_METATYPE(TQRFormStatement::TTotalElement)

class TestReportSheets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the rows filled in by a _data slot each run the slot without
    // that suffix once. Renaming one of a pair separates the test from its rows.
    void sheetByCode_data();
    void sheetByCode();
    void shortName_data();
    void shortName();
    void headingsFromDemo();
    void valueColumnsBoundAndFormatted();
    void wideReportContinues();
    void columnsBySheetCapacity_data();
    void columnsBySheetCapacity();
    void twoVersionsOfOneColumn();
    void consolidatedModes_data();
    void consolidatedModes();
    void codeWithoutSheetPrintsOnGenericSheet_data();
    void codeWithoutSheetPrintsOnGenericSheet();
    void genericSheetByColumns_data();
    void genericSheetByColumns();
    void printingKeepsTheWorkTablePosition();
    void emptyWorkTablePrintsNoPages();
    void pageHeaderAndFooterFromPageTwo();
    void rowCodeSuffix();
    void valuesLineUpOnTheDecimalComma();
    void titlesShrinkToTheirLongestWord_data();
    void titlesShrinkToTheirLongestWord();
    void statutoryDates_data();
    void statutoryDates();
    void f22RowNamesAndCodes();
    void f4SpanningHeading();
    void balanceSheetForm();
    void balanceSheetGeometry();
    void auditBlockFromTheOrganisation_data();
    void auditBlockFromTheOrganisation();
    void profitAndLossForm();
    void statementFigures_data();
    void statementFigures();
    void subtractedRows_data();
    void subtractedRows();
    void profitAndLossPeriods_data();
    void profitAndLossPeriods();
    void percentage_data();
    void percentage();
};

void TestReportSheets::sheetByCode_data()
{
    // An empty object name in a row stands for a code that has no sheet; the other columns of that
    // row are then not looked at.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("valueColumns");
    QTest::addColumn<bool>("official");
    // ValueColumnCount() also counts the disabled column, so this sheet reports 2.
    // columnsBySheetCapacity() shows that the second one is bound but does not print.
    QTest::newRow("1 has a disabled second column") << "1"
                                                    << "FormQRList1" << 2 << false;
    QTest::newRow("2") << "2"
                       << "FormQRList2" << 2 << false;
    QTest::newRow("3") << "3"
                       << "FormQRList3" << 3 << false;
    QTest::newRow("4") << "4"
                       << "FormQRList4" << 4 << false;
    QTest::newRow("5") << "5"
                       << "FormQRList5" << 5 << false;
    QTest::newRow("6") << "6"
                       << "FormQRList6" << 6 << false;
    QTest::newRow("8") << "8"
                       << "FormQRList8" << 8 << false;
    QTest::newRow("10") << "10"
                        << "FormQRList10" << 10 << false;
    QTest::newRow("12") << "12"
                        << "FormQRList12" << 12 << false;
    QTest::newRow("F2") << "F2"
                        << "QRForm2" << 2 << true;
    QTest::newRow("F22") << "F22"
                         << "QRForm2_2" << 3 << true;
    QTest::newRow("F4") << "F4"
                        << "QRForm4" << 4 << true;
    // Only exact codes have a sheet. A number between two existing ones is not rounded to the next
    // larger sheet here; choosing a substitute is the business of BuildReportSheets().
    QTest::newRow("7 names no sheet") << "7"
                                      << "" << 0 << false;
    QTest::newRow("9 names no sheet") << "9"
                                      << "" << 0 << false;
    QTest::newRow("11 names no sheet") << "11"
                                       << "" << 0 << false;
    QTest::newRow("F3 names no sheet") << "F3"
                                       << "" << 0 << false;
    QTest::newRow("F1") << "F1"
                        << "QRForm1" << 3 << true;
    QTest::newRow("F2N, the current profit and loss form") << "F2N"
                                                           << "QRForm2N" << 2 << true;
    // The code is compared as it stands, without trimming and with its case, so " 2" and "f2" find
    // nothing although "2" and "F2" exist.
    QTest::newRow("leading space") << " 2"
                                   << "" << 0 << false;
    QTest::newRow("lower case") << "f2"
                                << "" << 0 << false;
    QTest::newRow("empty") << ""
                           << "" << 0 << false;
}

void TestReportSheets::sheetByCode()
{
    QFETCH(QString, code);
    QFETCH(QString, objectName);
    QFETCH(int, valueColumns);
    QFETCH(bool, official);
    auto sheet = CreateReportSheet(code);
    // Both sides are booleans: a sheet must exist exactly when the row names one.
    QCOMPARE(sheet != nullptr, !objectName.isEmpty());
    // The rows without a sheet end here, since everything below uses the pointer.
    if (!sheet)
        return;
    QCOMPARE(sheet->objectName(), objectName);
    QCOMPARE(sheet->SheetCode(), code);
    QCOMPARE(sheet->ValueColumnCount(), valueColumns);
    QCOMPARE(sheet->IsOfficial(), official);
    // Every sheet prints from page 2 on only its page header, on every page its footer, and
    // nothing at all without rows.
    QCOMPARE(sheet->FirstPageHeader, false);
    QCOMPARE(sheet->LastPageFooter, true);
    QCOMPARE(sheet->PrintIfEmpty, false);
    // The table fits the printable width of the paper.
    QVERIFY2(sheet->TableWidth() <= sheet->Page.usableWidth() + 0.01,
        qPrintable(
            QStringLiteral("%1 > %2").arg(sheet->TableWidth()).arg(sheet->Page.usableWidth())));
}

void TestReportSheets::shortName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three words") << "Петров Алексей Николаевич"
                                 << "Петров А. Н.";
    // The second word starts with a small letter here, and its initial is still printed as a
    // capital.
    QTest::newRow("two words") << "Петров алексей"
                               << "Петров А.";
    QTest::newRow("one word") << "Петров"
                              << "Петров";
    // At most two initials follow the surname, so "Оглы" is left out.
    QTest::newRow("fourth word dropped") << "Петров Алексей Николаевич Оглы"
                                         << "Петров А. Н.";
    // Leading, trailing and repeated spaces yield no empty words and so no stray dots.
    QTest::newRow("extra spaces") << "  Петров   Алексей  "
                                  << "Петров А.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestReportSheets::shortName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ShortPersonName(name), expected);
}

void TestReportSheets::headingsFromDemo()
{
    // The older form "F2" stays for the templates that name it.
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // The template otherwise names "F2N". Its sheet code is changed in the database first, and the
    // template dataset is then read again so that printing sees the new code.
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = 'F2' WHERE REPCODE = ?"), { kOfr }));
    KV_DB(f.Dm->Report->Refresh());
    KV_DB(f.OpenFigures(f.Entry(kOfr, kUralmash, QStringLiteral("2025 год"))));
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    QCOMPARE(f.Preview.Reports.size(), 1);
    QVERIFY(f.Preview.Reports.at(0).Modal);
    RenderPages(QStringLiteral("F2-demo"), f.Preview.Reports.at(0).Pages);
    const QStringList texts = f.Preview.Texts();
    // The expected owner is looked up by the same data module call the application offers, and the
    // check below makes sure it is not empty before it is searched for.
    const QString owner = f.Dm->GetObjectName(
        f.Db.Scalar(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = ?"), { kUralmash }));
    QVERIFY(!owner.isEmpty());
    // Besides fixed headings the list holds derived texts. The people appear as surname and
    // initials, and "2026" is the year box of the form's date, which is the day after the period:
    // 31 December 2025 gives 1 January 2026.
    for (const QString &expected : { QStringLiteral("Отчет о финансовых результатах"), owner,
             QStringLiteral("КОДЫ"), QStringLiteral("0710002"),
             QStringLiteral("Форма № 0710002 по ОКУД"), QStringLiteral("40112301"),
             QStringLiteral("71100"), QStringLiteral("0384"), QStringLiteral("тыс. руб."),
             QStringLiteral("Руководитель"), QStringLiteral("Волков Д. И."),
             QStringLiteral("Главный бухгалтер"), QStringLiteral("Кузнецова М. С."),
             QStringLiteral("Наименование показателя"), QStringLiteral("Код"),
             QStringLiteral("Для квартальной бухгалтерской отчетности за 2025 г."),
             QStringLiteral("2026"), QStringLiteral("с 1 января по 31 декабря 2025 г.") })
        QVERIFY2(texts.contains(expected),
            qPrintable(expected + QStringLiteral(" not in: ") + texts.join(QStringLiteral(" | "))));
    QCOMPARE(f.Preview.Reports.at(0).Title, QStringLiteral("Отчет о финансовых результатах"));
}

void TestReportSheets::valueColumnsBoundAndFormatted()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kOfr, kUralmash, QStringLiteral("2025 год"));
    KV_DB(f.OpenFigures(entry));
    // One column of the template in a format of its own.
    f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->SetDisplayFormat(QStringLiteral("0.000"));
    TReportSheets sheets;
    // KV_DB only assigns to the variable. It is declared outside so that it can still be used
    // after the macro's statement.
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    QVERIFY(sheets.Main);
    QCOMPARE(BoundFields(sheets.Main.get()), (QStringList { "COL1", "COL2" }));
    // COLUMN and ROW are reserved words in SQL, so these table names have to be quoted. Ordering
    // by COLNUM lines the titles up with value columns 1 and 2.
    const QList<QVariantList> titles
        = f.Db.Rows(QStringLiteral("SELECT C.TITLE FROM \"COLUMN\" C JOIN REPORT R ON R.REPID = "
                                   "C.REPORT WHERE R.REPCODE = ? ORDER BY C.COLNUM"),
            { kOfr });
    QCOMPARE(
        sheets.Main->Label(QStringLiteral("LTitleValue1"))->Caption, titles.at(0).at(0).toString());
    QCOMPARE(sheets.Main->Label(QStringLiteral("LNumberValue2"))->Caption, QStringLiteral("2"));

    TQRPrinter *pages = nullptr;
    KV_DB(pages = sheets.Main->generate());
    QStringList texts;
    for (const TQRPage &p : pages->pages())
        texts << p.texts();
    // The expected figures come from the stored data of the same entry and are formatted below, so
    // the test does not depend on particular amounts.
    const QVariant revenue1 = f.Db.Scalar(
        QStringLiteral("SELECT D.COL1 FROM REPDATA D JOIN \"ROW\" R ON R.ROW_ID = D.\"ROW\" "
                       "WHERE D.DATAID = ? AND R.ROWNUM = 10"),
        { entry });
    const QVariant revenue2 = f.Db.Scalar(
        QStringLiteral("SELECT D.COL2 FROM REPDATA D JOIN \"ROW\" R ON R.ROW_ID = D.\"ROW\" "
                       "WHERE D.DATAID = ? AND R.ROWNUM = 10"),
        { entry });
    // Without a stored value the conversion would give 0, and a "0" printed in some other cell
    // could satisfy the search.
    QVERIFY(revenue1.isValid() && !revenue1.isNull());
    const QString text1 = FormatFloat(QStringLiteral("#,##0.##"), revenue1.toDouble());
    const QString text2 = FormatFloat(QStringLiteral("0.000"), revenue2.toDouble());
    QVERIFY2(texts.contains(text1), qPrintable(text1));
    QVERIFY2(texts.contains(text2), qPrintable(text2));
    // A statutory form prints the form's own four-digit code in the code column, and the
    // name alone.
    QVERIFY(!texts.contains(QStringLiteral("Выручка(2110)")));
    // Cells of a row are recorded one after the other, so the text after the name is the code
    // column. The position is checked first, because with -1 the lookup would read the first text
    // of the report.
    const qsizetype at = texts.indexOf(QStringLiteral("Выручка"));
    QVERIFY(at >= 0);
    QCOMPARE(texts.value(at + 1), QStringLiteral("2110"));
}

void TestReportSheets::wideReportContinues()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(kFixedAssets, kUralmash, QStringLiteral("2025 год"))));
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    // The continuation is added first without showing, then the main sheet modally.
    QCOMPARE(f.Preview.Reports.size(), 2);
    QCOMPARE(f.Preview.Reports.at(0).Modal, false);
    QCOMPARE(
        f.Preview.Reports.at(0).Title, QStringLiteral("(Продолжение) Движение основных средств"));
    QCOMPARE(f.Preview.Reports.at(1).Modal, true);
    QCOMPARE(f.Preview.Reports.at(1).Title, QStringLiteral("Движение основных средств"));
    RenderPages(QStringLiteral("12-continuation"), f.Preview.Reports.at(0).Pages);
    RenderPages(QStringLiteral("12-main"), f.Preview.Reports.at(1).Pages);

    // Index 0 is the continuation, in the order of adding. The period, the consolidation mark and
    // the signatures are printed by the main sheet, so they must not appear here.
    const QStringList cont = f.Preview.Texts(0);
    QVERIFY(cont.contains(QStringLiteral("(Продолжение)")));
    QVERIFY(!cont.contains(QStringLiteral("2025 год")));
    QVERIFY(!cont.contains(QStringLiteral("Сводный")));
    QVERIFY(cont.contains(QStringLiteral("Группа основных средств")));
    // Columns 13 to 15 as value columns 1 to 3.
    for (const QString &n : { QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15") })
        QVERIFY2(cont.contains(n), qPrintable(n));
    QVERIFY(!cont.contains(QStringLiteral("Волков Д. И.")));

    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    QStringList expectedMain;
    for (int i = 1; i <= 12; ++i)
        expectedMain << QStringLiteral("COL%1").arg(i);
    QCOMPARE(BoundFields(sheets.Main.get()), expectedMain);
    // The continuation is again a sheet of twelve value columns. Columns 13 to 15 take the first
    // three, and the remaining nine stay unbound, which BoundFields() reports as empty strings.
    QStringList expectedCont { "COL13", "COL14", "COL15" };
    for (int i = 4; i <= 12; ++i)
        expectedCont << QString();
    QCOMPARE(BoundFields(sheets.Continuation.get()), expectedCont);
    QCOMPARE(sheets.Continuation->LFormCode->Caption, QString());
    QCOMPARE(sheets.Continuation->LUnit->Caption, QString());
    QCOMPARE(sheets.Continuation->LChiefName->Caption, QString());
}

void TestReportSheets::columnsBySheetCapacity_data()
{
    // The rows run one template of 15 columns through sheets of different sizes. A sheet smaller
    // than twelve columns takes what fits from the left and drops the rest; only the twelve-column
    // sheet gets a continuation.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("bound");
    QTest::addColumn<bool>("continuation");
    QTest::newRow("3 takes the first three of 15")
        << "3" << QStringList { "COL1", "COL2", "COL3" } << false;
    QTest::newRow("1 binds the second to its disabled control")
        << "1" << QStringList { "COL1", "COL2" } << false;
    QTest::newRow("F4 takes four")
        << "F4" << QStringList { "COL1", "COL2", "COL3", "COL4" } << false;
    QTest::newRow("2 takes two") << "2" << QStringList { "COL1", "COL2" } << false;
    QTest::newRow("4 takes four") << "4" << QStringList { "COL1", "COL2", "COL3", "COL4" } << false;
    QTest::newRow("5 takes five") << "5" << QStringList { "COL1", "COL2", "COL3", "COL4", "COL5" }
                                  << false;
    QTest::newRow("6 takes six") << "6"
                                 << QStringList { "COL1", "COL2", "COL3", "COL4", "COL5", "COL6" }
                                 << false;
    QTest::newRow("8 takes eight")
        << "8" << QStringList { "COL1", "COL2", "COL3", "COL4", "COL5", "COL6", "COL7", "COL8" }
        << false;
    QTest::newRow("10 takes ten") << "10"
                                  << QStringList { "COL1", "COL2", "COL3", "COL4", "COL5", "COL6",
                                         "COL7", "COL8", "COL9", "COL10" }
                                  << false;
    QTest::newRow("12 continues") << "12"
                                  << QStringList { "COL1", "COL2", "COL3", "COL4", "COL5", "COL6",
                                         "COL7", "COL8", "COL9", "COL10", "COL11", "COL12" }
                                  << true;
}

void TestReportSheets::columnsBySheetCapacity()
{
    QFETCH(QString, code);
    QFETCH(QStringList, bound);
    QFETCH(bool, continuation);
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // The same report is kept and only its sheet code is replaced, so any difference between the
    // rows comes from the sheet.
    KV_DB(f.Db.Exec(
        QStringLiteral("UPDATE REPORT SET REPORT = ? WHERE REPCODE = ?"), { code, kFixedAssets }));
    KV_DB(f.Dm->Report->Refresh());
    KV_DB(f.OpenFigures(f.Entry(kFixedAssets, kUralmash, QStringLiteral("2025 год"))));
    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    QVERIFY(sheets.Main);
    QCOMPARE(sheets.Main->SheetCode(), code);
    QCOMPARE(BoundFields(sheets.Main.get()), bound);
    QCOMPARE(sheets.Continuation != nullptr, continuation);
    RenderPages(QStringLiteral("sheet-%1").arg(code), sheets.Main->generate()->pages());
    if (code == QLatin1String("1")) {
        // The second column is bound but does not print.
        TQRPrinter *pages = sheets.Main->generate();
        // An empty title would make the check that it is not printed pass without proving
        // anything, so it is tested for content first.
        const QString title2 = sheets.Main->Label(QStringLiteral("LTitleValue2"))->Caption;
        QVERIFY(!title2.isEmpty());
        QVERIFY(!pages->page(1).texts().contains(title2));
        QVERIFY(pages->page(1).texts().contains(
            sheets.Main->Label(QStringLiteral("LTitleValue1"))->Caption));
    }
}

void TestReportSheets::twoVersionsOfOneColumn()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // Column 1 of the template in two validity versions, on a sheet of three columns.
    const int repId = f.Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"),
                              { kFixedAssets })
                          .toInt();
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = '3' WHERE REPID = ?"), { repId }));
    // The existing version of column 1 now ends on 30 June 2025 and the inserted one starts on 1
    // July. Both dates lie within the year printed, so both versions belong on the sheet.
    KV_DB(
        f.Db.Exec(QStringLiteral(
                      "UPDATE \"COLUMN\" SET DATE2 = '2025-06-30' WHERE REPORT = ? AND COLNUM = 1"),
            { repId }));
    KV_DB(f.Db.Exec(
        QStringLiteral(
            "INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, TITLE, COPYMODE, DATE1) "
            "VALUES (1, ?, '0', 1, 'Стоимость на начало года', '3', '2025-07-01')"),
        { repId }));
    KV_DB(f.Dm->Report->Refresh());
    KV_DB(f.OpenFigures(f.Entry(kFixedAssets, kUralmash, QStringLiteral("2025 год"))));
    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    // Both versions show the same data field and take a place each. On three places that leaves
    // room for column 2, and column 3 no longer fits.
    QCOMPARE(BoundFields(sheets.Main.get()), (QStringList { "COL1", "COL1", "COL2" }));
    QCOMPARE(sheets.Main->Label(QStringLiteral("LTitleValue2"))->Caption,
        QStringLiteral("Стоимость на начало года"));
    // The number under the title is the template's column number, so the second place on the sheet
    // carries a 1 and not a 2.
    QCOMPARE(sheets.Main->Label(QStringLiteral("LNumberValue2"))->Caption, QStringLiteral("1"));
}

void TestReportSheets::consolidatedModes_data()
{
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("summaryMark");
    // Branch -1 prints the owner's branches without the owner, marked by a suffix to the name.
    // Branch -10 includes the owner; there the name stays plain and the mark "Сводный" is printed.
    QTest::newRow("branches of the owner") << -1 << " (филиалы)" << false;
    QTest::newRow("owner with its branches") << -10 << "" << true;
}

void TestReportSheets::consolidatedModes()
{
    QFETCH(int, branch);
    QFETCH(QString, suffix);
    QFETCH(bool, summaryMark);
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int repId
        = f.Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), { kOfr })
              .toInt();
    const int period
        = f.Db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = '2025 год'")).toInt();
    // The consolidated figures have to be computed before they can be shown. The procedure takes
    // TYPE -2 for the branches alone and -1 for the owner with its branches, and BRANCH is the
    // owner in both cases.
    f.Dm->SumBuffer->ParamByName(QStringLiteral("REPORT"))->SetValue(repId);
    f.Dm->SumBuffer->ParamByName(QStringLiteral("PERIOD"))->SetValue(period);
    f.Dm->SumBuffer->ParamByName(QStringLiteral("TYPE"))->SetValue(branch == -1 ? -2 : -1);
    f.Dm->SumBuffer->ParamByName(QStringLiteral("BRANCH"))->SetValue(f.Dm->OwnerID);
    KV_DB(f.Dm->ExecProcInTransaction(f.Dm->SumBuffer));
    // This test does not go through OpenFigures(), so the current report, period, branch and unit
    // are set by hand before the rows are shown and printed.
    f.Dm->CurReport = repId;
    f.Dm->CurPeriod = period;
    f.Dm->CurBranch = branch;
    f.Dm->CurUnit
        = f.Db.Scalar(QStringLiteral("SELECT UNIT FROM REPORT WHERE REPID = ?"), { repId });
    // The consolidated rows are asked for under the negated template id, for example -5 for
    // template 5.
    KV_DB(f.ShowRows(-repId));
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    QCOMPARE(f.Preview.Reports.size(), 1);
    RenderPages(QStringLiteral("F2-consolidated%1").arg(branch), f.Preview.Reports.at(0).Pages);
    const QStringList texts = f.Preview.Texts();
    // The whole text is compared, so in the first case the plain owner name without its suffix is
    // not enough.
    QVERIFY2(
        texts.contains(f.Dm->OwnerName + suffix), qPrintable(texts.join(QStringLiteral(" | "))));
    QCOMPARE(texts.contains(QStringLiteral("Сводный")), summaryMark);
    // The signatures are the owner's.
    QVERIFY(texts.contains(QStringLiteral("Петров А. Н.")));
}

void TestReportSheets::codeWithoutSheetPrintsOnGenericSheet_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown statutory code") << "F3";
    QTest::newRow("no sheet of seven") << "7";
    QTest::newRow("leading space") << " 2";
}

void TestReportSheets::codeWithoutSheetPrintsOnGenericSheet()
{
    QFETCH(QString, code);
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // The code is stored as it is, including the leading space of the last row, which has to
    // survive up to the note.
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = ? WHERE REPCODE = ?"), { code, kOfr }));
    KV_DB(f.Dm->Report->Refresh());
    KV_DB(f.OpenFigures(f.Entry(kOfr, kUralmash, QStringLiteral("2025 год"))));
    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    // Two template columns: the two-column sheet, told about rather than nothing at all.
    QVERIFY(sheets.Main);
    // The template has two columns, for which GenericSheetCode() gives "2".
    QCOMPARE(sheets.Main->SheetCode(), QStringLiteral("2"));
    QCOMPARE(sheets.MissingCode, code);
    // The note quotes the code, so a leading space remains visible to the reader: " 2" and not 2.
    QVERIFY2(sheets.Note.contains(QLatin1Char('"') + code + QLatin1Char('"')), qPrintable(sheets.Note));
    QCOMPARE(BoundFields(sheets.Main.get()), (QStringList { "COL1", "COL2" }));
    QString note;
    KV_DB(note = PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    // Printing returns the same note as building the sheets. It is handed to the caller and not
    // shown on the way, which is why the list of messages stays empty below.
    QCOMPARE(note, sheets.Note);
    QCOMPARE(f.Preview.Reports.size(), 1);
    QVERIFY(f.Preview.Texts().contains(QStringLiteral("Отчет о финансовых результатах")));
    QCOMPARE(f.Messages, QStringList());
}

void TestReportSheets::genericSheetByColumns_data()
{
    // The expected sheet is the smallest one with enough columns. As there are none of 7, 9 or 11,
    // seven columns take 8 and eleven take 12. No columns at all still get the sheet for one, and
    // anything above twelve stays on 12 and relies on the continuation.
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("code");
    QTest::newRow("none") << 0 << "1";
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("two") << 2 << "2";
    QTest::newRow("seven takes eight") << 7 << "8";
    QTest::newRow("eleven takes twelve") << 11 << "12";
    QTest::newRow("twelve") << 12 << "12";
    QTest::newRow("fifteen continue on twelve") << 15 << "12";
}

void TestReportSheets::genericSheetByColumns()
{
    QFETCH(int, columns);
    QFETCH(QString, code);
    QCOMPARE(GenericSheetCode(columns), code);
}

void TestReportSheets::printingKeepsTheWorkTablePosition()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(kOfr, kUralmash, QStringLiteral("2025 год"))));
    // A record in the middle is chosen because printing runs through the whole table: a cursor
    // left at the first or last record would be noticed.
    f.Dm->RepBuffer->SetRecNo(3);
    // The row's key is kept as well as its number, since record 3 could be a different row if the
    // order had changed.
    const QVariant row = f.Dm->RepBuffer->FieldByName(QStringLiteral("ROW"))->AsVariant();
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    QCOMPARE(f.Preview.Reports.size(), 1);
    QCOMPARE(f.Dm->RepBuffer->RecNo(), 3);
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("ROW"))->AsVariant(), row);
}

void TestReportSheets::emptyWorkTablePrintsNoPages()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(kOfr, kUralmash, QStringLiteral("2025 год"))));
    // No entry has this id, so the filter leaves the work table open but without records.
    SetDataSetFilter(f.Dm->RepBuffer, QStringLiteral("DATAID=-999999"));
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    // The report still reaches the preview, with an empty list of pages. This differs from not
    // being added at all and agrees with PrintIfEmpty being off in every sheet.
    QCOMPARE(f.Preview.Reports.size(), 1);
    QCOMPARE(f.Preview.Reports.at(0).Pages.size(), 0);
}

void TestReportSheets::pageHeaderAndFooterFromPageTwo()
{
    TFormQRList2 sheet;
    // 90 rows are more than one page can take, so there is a page 2 to look at. The sheet takes
    // over the records, which have no other owner here.
    sheet.SetRecords(SheetRows(90));
    sheet.ReportTitle = QStringLiteral("Сведения");
    sheet.LPeriod->Caption = QStringLiteral("за январь 2026 г.");
    sheet.LOwner->Caption = QStringLiteral("ООО \"Север\"");
    // A sheet made directly has no template behind it, so its value columns have to be bound by
    // hand.
    sheet.findChild<TQRDBText *>(QStringLiteral("LValue1"))->DataField = QStringLiteral("COL1");
    TQRPrinter *pages = sheet.generate();
    QVERIFY(pages->pageCount() >= 2);
    RenderPages(QStringLiteral("2-pages"), pages->pages());
    const QStringList p1 = pages->page(1).texts();
    const QStringList p2 = pages->page(2).texts();
    // The page header is off on page 1, and so is its page number; the header of page 2 joins the
    // report title and the period into one line.
    QVERIFY(Matching(p1, QStringLiteral("Стр.")).isEmpty());
    QCOMPARE(Matching(p2, QStringLiteral("Стр.")), QStringList { QStringLiteral("Стр. 2") });
    QVERIFY(p2.contains(QStringLiteral("Сведения за январь 2026 г.")));
    // The organisation line of the footer from page 2 on; the title's own on page 1.
    QCOMPARE(p1.count(QStringLiteral("ООО \"Север\"")), 1);
    QCOMPARE(p2.count(QStringLiteral("ООО \"Север\"")), 1);
    // The date and time on every page; the column numbers on every page.
    const QString time = sheet.printDateTime().time().toString(QStringLiteral("hh:mm"));
    QCOMPARE(Matching(p1, time).size(), 1);
    QCOMPARE(Matching(p2, time).size(), 1);
    QVERIFY(p2.contains(QStringLiteral("1")) && p2.contains(QStringLiteral("2")));
    // Values in their field's display format.
    QVERIFY2(p1.contains(FormatFloat(QStringLiteral("#,##0.00"), 1000.5)),
        qPrintable(p1.join(QStringLiteral(" | "))));
}

void TestReportSheets::rowCodeSuffix()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(kFixedAssets, kUralmash, QStringLiteral("2025 год"))));
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    // The main sheet is the second report in the preview; index 0 would give the continuation.
    const QStringList texts = f.Preview.Texts(1);
    QVERIFY2(texts.contains(QStringLiteral("Здания(01.1)")),
        qPrintable(texts.join(QStringLiteral(" | "))));
    QVERIFY(texts.contains(QStringLiteral("Итого основных средств(01)")));

    // SheetRows() leaves ROWCODE null, and the name must then print alone, without empty
    // parentheses. The whole-text search would not accept "Строка 1()".
    TFormQRList2 sheet;
    sheet.SetRecords(SheetRows(1));
    QVERIFY(sheet.generate()->page(1).texts().contains(QStringLiteral("Строка 1")));
}

void TestReportSheets::valuesLineUpOnTheDecimalComma()
{
    auto d = std::make_unique<TMemoryDataSource>(QStringList { QStringLiteral("NAME"),
        QStringLiteral("ROWNUM"), QStringLiteral("ROWCODE"), QStringLiteral("COL1"), QStringLiteral("COL2") });
    // In COL1 the value 0.25 needs two decimals, 1234.5 needs one and 12 none, so the mask alone
    // would print three different lengths. The null in COL2 also checks that an empty cell does
    // not disturb its column.
    d->appendRecord({ QStringLiteral("А"), 1, QVariant(), 1234.5, 5.0 });
    d->appendRecord({ QStringLiteral("Б"), 2, QVariant(), 12.0, 1000.0 });
    d->appendRecord({ QStringLiteral("В"), 3, QVariant(), 0.25, QVariant() });
    d->setDisplayFormat(QStringLiteral("COL1"), QStringLiteral("#,##0.##"));
    d->setDisplayFormat(QStringLiteral("COL2"), QStringLiteral("#,##0"));
    TFormQRList2 sheet;
    sheet.SetRecords(std::move(d));
    sheet.findChild<TQRDBText *>(QStringLiteral("LValue1"))->DataField = QStringLiteral("COL1");
    sheet.findChild<TQRDBText *>(QStringLiteral("LValue2"))->DataField = QStringLiteral("COL2");
    TQRPrinter *pages = sheet.generate();
    const QStringList texts = pages->page(1).texts();
    // Column 1 prints two decimals throughout, as its longest value needs; column 2 has none.
    for (const QString &expected : { FormatFloat(QStringLiteral("#,##0.00"), 1234.5),
             QStringLiteral("12,00"), QStringLiteral("0,25"), QStringLiteral("5"),
             FormatFloat(QStringLiteral("#,##0"), 1000) })
        QVERIFY2(texts.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + texts.join(QStringLiteral(" | "))));
    // "12" is how the optional decimals of the mask would print this value, so its absence shows
    // that the column's common number of decimals was used.
    QVERIFY(!texts.contains(QStringLiteral("12")));
    // Right-aligned in one box, so the commas stand one above the other.
    QList<double> rights;
    const TQRPage page = pages->page(1);
    // The two values differ in length. Equal right edges together with equally many decimals are
    // what puts their commas at the same place.
    for (const TQRDrawCommand &c : page.commands())
        if (c.kind == TQRDrawCommand::Text && (c.text == QStringLiteral("12,00") || c.text == QStringLiteral("0,25")))
            rights << c.rect.right();
    QCOMPARE(rights.size(), 2);
    // QCOMPARE on doubles allows for rounding, so no tolerance is needed here.
    QCOMPARE(rights.at(0), rights.at(1));
}

void TestReportSheets::titlesShrinkToTheirLongestWord_data()
{
    // Generic sheet: row name 89.2 mm, row number 12.4 mm, two value columns of 36.8 mm.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("valuesShrink");
    QTest::addColumn<bool>("rowNoShrinks");
    // The caption is one word without a place to break, and it is wider than the column of 36.8 mm
    // at the design size. The neighbouring value title shrinks with it although its own word is
    // short.
    QTest::newRow("a value column's long word: every value title alike")
        << "LTitleValue1" << "Первоначальнаястоимость" << true << false;
    // The row number column is only 12.4 mm wide. Its title is sized for itself, so the value
    // titles keep the design size.
    QTest::newRow("the row number's long word: that title alone")
        << "LTitleRowNo" << "Номерстроки" << false << true;
    QTest::newRow("words that fit: nothing shrinks") << "LTitleValue1" << "На начало года" << false << false;
}

void TestReportSheets::titlesShrinkToTheirLongestWord()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(bool, valuesShrink);
    QFETCH(bool, rowNoShrinks);
    TFormQRList2 sheet;
    sheet.SetRecords(SheetRows(2));
    // The titles get short, distinct captions so that each can be found on the page by its text.
    // The caption under test then replaces one of them, which is why it has to be set last.
    sheet.Label(QStringLiteral("LTitleName"))->Caption = QStringLiteral("Наименование показателя");
    sheet.Label(QStringLiteral("LTitleRowNo"))->Caption = QStringLiteral("Код");
    sheet.Label(QStringLiteral("LTitleValue1"))->Caption = QStringLiteral("Графа");
    sheet.Label(QStringLiteral("LTitleValue2"))->Caption = QStringLiteral("Итог");
    sheet.Label(control)->Caption = caption;
    const TQRPage page = sheet.generate()->page(1);
    const auto sizeOf = [&page](const QString &text) {
        for (const TQRDrawCommand &c : page.commands())
            if (c.kind == TQRDrawCommand::Text && c.text == text)
                return c.pointSize;
        // A title that was not printed gives -1, which is also below the design size. The check
        // for a size above zero at the end keeps a missing row number title from passing as a
        // shrunk one.
        return -1.0;
    };
    const double design = sheet.Geometry().TitleSize;
    // The captions are read back because either of the two controls may carry the caption under
    // test.
    const QString value1 = sheet.Label(QStringLiteral("LTitleValue1"))->Caption;
    const QString rowNo = sheet.Label(QStringLiteral("LTitleRowNo"))->Caption;
    QCOMPARE(sizeOf(QStringLiteral("Наименование показателя")), design);
    QCOMPARE(sizeOf(value1) < design, valuesShrink);
    // Value titles share one size, so the short "Итог" follows the first column's title whether
    // that was shrunk or not.
    QCOMPARE(sizeOf(QStringLiteral("Итог")), sizeOf(value1));
    QCOMPARE(sizeOf(rowNo) < design, rowNoShrinks);
    QVERIFY(sizeOf(rowNo) > 0);
}

void TestReportSheets::statutoryDates_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QStringList>("boxes"); // day, month, year
    QTest::addColumn<QString>("period");
    // The boxes hold the day after the period's end: 31 December 2000 gives 01, 01, 2001. The line
    // below the title still names the period itself.
    QTest::newRow("F2 year 2000") << "F2" << QDate(2000, 12, 31)
                                  << QStringList { "01", "01", "2001" }
                                  << QStringLiteral("с 1 января по 31 декабря 2000 г.");
    // This form prints a single date instead of a range, and it is the day after the end as well.
    QTest::newRow("F22 year 2000")
        << "F22" << QDate(2000, 12, 31) << QStringList { "01", "01", "2001" }
        << QStringLiteral("на 1 января 2001 г.");
    QTest::newRow("F4 half-year") << "F4" << QDate(2001, 6, 30)
                                  << QStringList { "01", "07", "2001" }
                                  << QStringLiteral("с 1 января по 30 июня 2001 г.");
    // The month has to be in the genitive. "март" takes an added а, while "май" in the next row
    // changes its last letter and becomes "мая".
    QTest::newRow("F2 March ends in t")
        << "F2" << QDate(2001, 3, 31) << QStringList { "01", "04", "2001" }
        << QStringLiteral("с 1 января по 31 марта 2001 г.");
    QTest::newRow("F22 May ends in i")
        << "F22" << QDate(2001, 4, 30) << QStringList { "01", "05", "2001" }
        << QStringLiteral("на 1 мая 2001 г.");
}

void TestReportSheets::statutoryDates()
{
    QFETCH(QString, code);
    QFETCH(QDate, end);
    QFETCH(QStringList, boxes);
    QFETCH(QString, period);
    auto sheet = CreateReportSheet(code);
    // The cast is not checked at run time. It holds because every code in the table belongs to an
    // official form; a generic sheet's code must not be added to these rows.
    auto *official = static_cast<TFormQROfficial *>(sheet.get());
    // The end date has to be set before generate(). The boxes are compared only afterwards, when
    // their captions have been filled in from it.
    official->RepDate2 = end;
    official->LOKUD->Caption = QStringLiteral("0710002");
    official->LOKONH->Caption = QStringLiteral("71100");
    sheet->SetRecords(SheetRows(3));
    TQRPrinter *pages = sheet->generate();
    RenderPages(QStringLiteral("%1-dates").arg(code), pages->pages());
    QCOMPARE((QStringList { sheet->Label(QStringLiteral("LDateDay"))->Caption,
                 sheet->Label(QStringLiteral("LDateMonth"))->Caption,
                 sheet->Label(QStringLiteral("LDateYear"))->Caption }),
        boxes);
    const QStringList texts = pages->page(1).texts();
    QVERIFY2(texts.contains(period), qPrintable(texts.join(QStringLiteral(" | "))));
    // The year is that of the period and not of the date boxes. For a period ending on 31 December
    // 2000 this line says 2000, while the year box says 2001.
    QVERIFY(texts.contains(
        QStringLiteral("Для квартальной бухгалтерской отчетности за %1 г.").arg(end.year())));
    for (const QString &b : boxes)
        QVERIFY(texts.contains(b));
    // Form F22 leaves the branch code empty.
    QCOMPARE(texts.contains(QStringLiteral("71100")), code != QLatin1String("F22"));
    // The running header names the form by its classifier code (from page 2 on).
    QCOMPARE(sheet->LPageHeader->Caption, QStringLiteral("Форма 0710002"));
}

void TestReportSheets::f22RowNamesAndCodes()
{
    TQRForm2_2 sheet;
    auto rows
        = std::make_unique<TMemoryDataSource>(QStringList { "NAME", "ROWNUM", "ROWCODE", "COL1" });
    // The stored name carries two parts, divided by "//": the row's name and its indicator code.
    // The code has seven digits here, and the form prints the first six.
    rows->appendRecord({ QStringLiteral("Оплата труда//1234567"), 10, QStringLiteral("X"), 5.0 });
    rows->appendRecord({ QStringLiteral("Прочие расходы"), 20, QStringLiteral("Y"), 6.0 });
    sheet.SetRecords(std::move(rows));
    const QStringList texts = sheet.generate()->page(1).texts();
    QVERIFY(texts.contains(QStringLiteral("Оплата труда")));
    QVERIFY(texts.contains(QStringLiteral("123456")));
    // The fragment search also rules out the full code inside a longer text, such as the undivided
    // name.
    QVERIFY(!Matching(texts, QStringLiteral("1234567")).size());
    QVERIFY(texts.contains(QStringLiteral("Прочие расходы")));
    // The row code suffix is not printed on this form.
    QVERIFY(Matching(texts, QStringLiteral("(X)")).isEmpty());
    QVERIFY(texts.contains(QStringLiteral("Код показателя")));
    QCOMPARE(TQRForm2_2::IndicatorCode(QStringLiteral("A//12")), QStringLiteral("12"));
    // A name without the divider is all name, and its code is empty.
    QCOMPARE(TQRForm2_2::IndicatorCode(QStringLiteral("A")), QString());
    // The name ends at the first "//", whatever follows it.
    QCOMPARE(TQRForm2_2::RowNamePart(QStringLiteral("A//B//C")), QStringLiteral("A"));
}

void TestReportSheets::balanceSheetForm()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // The codes are set to known values and the company dataset is read again, so that the boxes
    // of the form can be compared with exact texts.
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE COMPANY SET OKVED2 = '33.12', OKOPF = '12300', OKFS = '16' "
                                   "WHERE NAME = ?"), { kUralmash }));
    KV_DB(f.Dm->Branch->Refresh());
    KV_DB(f.OpenFigures(
        f.Entry(QStringLiteral("0710001"), kUralmash, QStringLiteral("IV квартал 2025 года"))));
    QString note;
    KV_DB(note = PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    // An empty note means that the template's code has a sheet of its own and no generic one had
    // to stand in.
    QCOMPARE(note, QString());
    QCOMPARE(f.Preview.Reports.size(), 1);
    RenderPages(QStringLiteral("F1-demo"), f.Preview.Reports.at(0).Pages);
    const QStringList texts = f.Preview.Texts();
    // The helper returns an empty string when the text is there and the failure message when it is
    // not, so the loop below can use it both as the condition and as the explanation.
    auto has = [&texts](const QString &t) {
        return texts.contains(t) ? QString() : t + QStringLiteral(" not in: ") + texts.join(QStringLiteral(" | "));
    };
    // The three column headings are derived from the period: its end, 31 December 2025, and the
    // same day one and two years earlier. The date boxes show the end itself, 31, 12 and 2025, and
    // not the day after it as on the older forms.
    for (const QString &expected : { QStringLiteral("Бухгалтерский баланс"),
             QStringLiteral("на 31 декабря 2025 г."), QStringLiteral("КОДЫ"),
             QStringLiteral("Форма по ОКУД"), QStringLiteral("0710001"),
             QStringLiteral("Дата (число, месяц, год)"), QStringLiteral("31"), QStringLiteral("12"),
             QStringLiteral("2025"), QStringLiteral("по ОКПО"), QStringLiteral("40112301"),
             QStringLiteral("Идентификационный номер налогоплательщика"), QStringLiteral("ИНН"),
             QStringLiteral("6673123455"), QStringLiteral("по ОКВЭД 2"), QStringLiteral("33.12"),
             QStringLiteral("по ОКОПФ / ОКФС"), QStringLiteral("12300"), QStringLiteral("16"),
             QStringLiteral("по ОКЕИ"), QStringLiteral("384"),
             QStringLiteral("в тыс. руб."), QStringLiteral("Пояснения"), QStringLiteral("Наименование показателя"),
             QStringLiteral("Код"), QStringLiteral("На 31 декабря 2025 г."),
             QStringLiteral("На 31 декабря 2024 г."), QStringLiteral("На 31 декабря 2023 г."),
             QStringLiteral("Бухгалтерская отчетность подлежит обязательному аудиту"),
             QStringLiteral("ДА"), QStringLiteral("НЕТ"), QStringLiteral("ОГРН/ОГРНИП"),
             QStringLiteral("Руководитель"), QStringLiteral("Волков Д. И."), QStringLiteral("(подпись)"),
             QStringLiteral("(расшифровка подписи)"), QStringLiteral("«____» ________________ 20___ г."),
             QStringLiteral("Местонахождение (адрес)"),
             QStringLiteral("620017, Свердловская обл., Екатеринбург, ул. Фронтовых бригад, д. 18, корп. 2") })
        QVERIFY2(has(expected).isEmpty(), qPrintable(has(expected)));
    // The edition has no chief accountant's signature, no control sum, no old unit classifier
    // and no column numbers.
    for (const QString &absent : { QStringLiteral("Главный бухгалтер"), QStringLiteral("Кузнецова М. С."),
             QStringLiteral("Контрольная сумма"), QStringLiteral("по СОЕИ"), QStringLiteral("по ОКОНХ"),
             QStringLiteral("71100") })
        QVERIFY2(!texts.contains(absent), qPrintable(absent));
    // The sides and sections head their rows, and every row prints its form code.
    auto at = [&texts](const QString &t) { return texts.indexOf(t); };
    // A missing text has the position -1, which would satisfy the "less than" comparisons that
    // follow, so the first heading is checked for presence.
    QVERIFY(at(QStringLiteral("АКТИВ")) >= 0);
    QVERIFY(at(QStringLiteral("АКТИВ")) < at(QStringLiteral("I. ВНЕОБОРОТНЫЕ АКТИВЫ")));
    QVERIFY(at(QStringLiteral("I. ВНЕОБОРОТНЫЕ АКТИВЫ")) < at(QStringLiteral("Нематериальные активы")));
    QCOMPARE(texts.value(at(QStringLiteral("Нематериальные активы")) + 1), QStringLiteral("1110"));
    QVERIFY(at(QStringLiteral("II. ОБОРОТНЫЕ АКТИВЫ")) > at(QStringLiteral("Итого по разделу I")));
    QVERIFY(at(QStringLiteral("ПАССИВ")) > at(QStringLiteral("Итого по разделу II")));
    QVERIFY(at(QStringLiteral("ПАССИВ")) < at(QStringLiteral("III. КАПИТАЛ И РЕЗЕРВЫ")));
    QCOMPARE(texts.count(QStringLiteral("АКТИВ")), 1);
    QCOMPARE(texts.count(QStringLiteral("ПАССИВ")), 1);
    // The search goes from the end, so it takes the last row called "Баланс", the one that closes
    // the liabilities.
    QCOMPARE(texts.value(texts.lastIndexOf(QStringLiteral("Баланс")) + 1), QStringLiteral("1700"));
    QVERIFY(!texts.contains(QStringLiteral("Нематериальные активы(1110)")));
    // Own shares bought back are subtracted: in parentheses, as the stored 100 is.
    const qsizetype shares = at(QStringLiteral("Собственные акции, выкупленные у акционеров"));
    // The texts after a row's name are its code and then its first figure, which is why the code
    // is expected at +1 and the amount at +2.
    QVERIFY(shares >= 0);
    QCOMPARE(texts.value(shares + 1), QStringLiteral("1320"));
    QCOMPARE(texts.value(shares + 2), QStringLiteral("(100)"));
}

void TestReportSheets::balanceSheetGeometry()
{
    // The page as a reader of the PDF sees it: the code block's boxes in one column at the
    // right edge of the table, the audit block between the address and the table, the five
    // columns of the table in their order, and the head's signature under the table.
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(
        f.Entry(QStringLiteral("0710001"), kUralmash, QStringLiteral("IV квартал 2025 года"))));
    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    TQRPrinter *pages = nullptr;
    KV_DB(pages = sheets.Main->generate());
    // The directory and the PDF in it are removed when the test ends, on a failed check too.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("balance.pdf"));
    KV_DB(TQRPDFFilter().exportReport(*pages, pdf));
    QString error;
    const QList<TPdfWord> words = PdfWords(pdf, &error);
    // Only a missing pdftotext skips the test. An empty result for another reason fails on the
    // next check and shows the error.
    if (words.isEmpty() && error.contains(QStringLiteral("not installed")))
        QSKIP("pdftotext is not installed");
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    // The first word with this text on the page is returned, or a default one if there is none.
    // Callers therefore check the page number before they rely on a position.
    auto first = [&words](const QString &text, int page = 1) {
        for (const TPdfWord &w : words)
            if (w.Text == text && w.Page == page)
                return w;
        return TPdfWord();
    };
    // A4 portrait in points; the table runs from the left margin (20 mm) to 200 mm, the box
    // column is its last 26 mm.
    const TPdfWord codes = first(QStringLiteral("КОДЫ"));
    const TPdfWord okud = first(QStringLiteral("0710001"));
    const TPdfWord okei = first(QStringLiteral("384"));
    QVERIFY(codes.Page == 1 && okud.Page == 1 && okei.Page == 1);
    for (const TPdfWord &w : { codes, okud, okei }) {
        // The box column runs from 200 - 26 = 174 mm to 200 mm, about 493 to 567 points. A word
        // counts as inside only with both of its edges.
        QVERIFY2(w.Left > MmToPt(174) && w.Right < MmToPt(200), qPrintable(w.Text));
    }
    // Top is measured downwards, so a smaller value is higher on the page.
    QVERIFY(codes.Top < okud.Top && okud.Top < okei.Top);
    const TPdfWord audit = first(QStringLiteral("аудиту"));
    const TPdfWord address = first(QStringLiteral("Местонахождение"));
    const TPdfWord notes = first(QStringLiteral("Пояснения"));
    QVERIFY(address.Top > okei.Top);
    QVERIFY(audit.Top > address.Top);
    QVERIFY(notes.Top > audit.Top);
    // Columns left to right: explanations, name, code, the three dates.
    const TPdfWord name = first(QStringLiteral("показателя")); // "Наименование показателя"
    const TPdfWord code = first(QStringLiteral("Код"));
    QVERIFY(notes.Left < MmToPt(36));
    QVERIFY(name.Left > notes.Right && name.Right < code.Left);
    // The code column lies between 116 and 128 mm. The row code 1110 below has to fall within the
    // same limits as the heading, which ties the table's rows to its header.
    QVERIFY(code.Left > MmToPt(116) && code.Right < MmToPt(128));
    const TPdfWord intangible = first(QStringLiteral("1110"));
    QVERIFY(intangible.Left > MmToPt(116) && intangible.Right < MmToPt(128));
    // The head signs below the last row; nobody else does.
    const TPdfWord head = first(QStringLiteral("Руководитель"), words.constLast().Page);
    QVERIFY(head.Page >= 1);
    const TPdfWord liabilities = first(QStringLiteral("1700"), head.Page);
    QVERIFY(liabilities.Page == head.Page && head.Top > liabilities.Top);
    // Whole words are compared with their case, so "Бухгалтерский" in the title does not count.
    for (const TPdfWord &w : words)
        QVERIFY2(w.Text != QLatin1String("бухгалтер"), "a chief accountant's line is printed");
}

void TestReportSheets::auditBlockFromTheOrganisation_data()
{
    QTest::addColumn<QString>("audited"); // COMPANY.AUDITED, empty: null
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("ogrn");
    QTest::addColumn<double>("crossAt"); // mm from the page's left of the crossed box, 0: none
    // An organisation has an ИНН of 10 digits and an ОГРН of 13, an individual auditor 12 and 15.
    // The two rows thus check both lengths against the same boxes.
    QTest::newRow("audited by an audit organisation")
        << "1" << "ООО \"Аудит-Урал\"" << "7707083893" << "1027700132195" << 117.0;
    QTest::newRow("audited by an individual auditor")
        << "1" << "Петров Илья Сергеевич" << "500100732259" << "304500200000003" << 117.0;
    QTest::newRow("not subject to a mandatory audit") << "0" << "" << "" << "" << 133.0;
    // Nothing stored is different from "0": neither box is crossed, while "0" crosses the second
    // one.
    QTest::newRow("not stated") << "" << "" << "" << "" << 0.0;
}

void TestReportSheets::auditBlockFromTheOrganisation()
{
    // The balance's audit block says what the organisation's card holds: the answer's box
    // crossed, the auditor's name on its line, the ИНН and ОГРН/ОГРНИП whole in their boxes.
    QFETCH(QString, audited);
    QFETCH(QString, name);
    QFETCH(QString, inn);
    QFETCH(QString, ogrn);
    QFETCH(double, crossAt);
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    // Empty test values are written as NULL. An empty string would not be the state of a company
    // for which nothing was entered.
    auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE COMPANY SET AUDITED = ?, AUDITORNAME = ?, AUDITORINN = ?, "
                                   "AUDITOROGRN = ? WHERE NAME = ?"),
        { orNull(audited), orNull(name), orNull(inn), orNull(ogrn), kUralmash }));
    KV_DB(f.Dm->Branch->Refresh());
    KV_DB(f.OpenFigures(
        f.Entry(QStringLiteral("0710001"), kUralmash, QStringLiteral("IV квартал 2025 года"))));
    TReportSheets sheets;
    KV_DB(sheets = BuildReportSheets(f.Dm.get(), f.Dm->RepBuffer));
    TQRPrinter *pages = nullptr;
    KV_DB(pages = sheets.Main->generate());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("balance.pdf"));
    KV_DB(TQRPDFFilter().exportReport(*pages, pdf));
    QString error;
    const QList<TPdfWord> words = PdfWords(pdf, &error);
    if (words.isEmpty() && error.contains(QStringLiteral("not installed")))
        QSKIP("pdftotext is not installed");
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    auto first = [&words](const QString &text) {
        for (const TPdfWord &w : words)
            if (w.Text == text && w.Page == 1)
                return w;
        return TPdfWord();
    };
    // The question and the table's first heading mark the top and bottom of the audit block; the
    // searches below use them as limits, so both must have been found.
    const TPdfWord question = first(QStringLiteral("аудиту"));
    const TPdfWord table = first(QStringLiteral("Пояснения"));
    QVERIFY(question.Page == 1 && table.Page == 1);
    // The crosses of the audit line, in the box of the answer.
    QList<TPdfWord> crosses;
    // A cross belongs to the answer if its top is within 3 mm, about 8.5 points, of the question's
    // line. An X elsewhere on the page is left out.
    for (const TPdfWord &w : words)
        if (w.Page == 1 && w.Text == QLatin1String("X") && qAbs(w.Top - question.Top) < MmToPt(3))
            crosses << w;
    if (crossAt == 0) {
        QVERIFY(crosses.isEmpty());
    } else {
        QCOMPARE(crosses.size(), 1);
        // The limits are those of a box 5 mm wide. For the answer "yes" it runs from 117 to 122
        // mm, about 332 to 346 points.
        QVERIFY2(crosses.first().Left > MmToPt(crossAt) && crosses.first().Right < MmToPt(crossAt + 5),
            qPrintable(QStringLiteral("%1-%2 pt").arg(crosses.first().Left).arg(crosses.first().Right)));
    }
    // The auditor's name between the question and the table, its numbers in the box column.
    auto inBlock = [&](const QString &text) {
        for (const TPdfWord &w : words)
            if (w.Page == 1 && w.Text == text && w.Top > question.Top && w.Bottom < table.Top)
                return w;
        return TPdfWord();
    };
    // The name is searched word by word, as that is how the PDF is read. With an empty name the
    // loop has nothing to check.
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(inBlock(word).Page == 1, qPrintable(word));
    for (const QString &number : { inn, ogrn }) {
        if (number.isEmpty())
            continue;
        // The number has to come back as one word. Digits spread over separate pieces or a number
        // cut at the edge of its box would not be found.
        const TPdfWord w = inBlock(number);
        QVERIFY2(w.Page == 1, qPrintable(number + QStringLiteral(" not printed whole")));
        QVERIFY2(w.Left > MmToPt(174) && w.Right < MmToPt(200), qPrintable(number));
    }
    // Without an auditor no word starting with a digit may stand in the box column within the
    // block. Other words are allowed there, as the labels remain.
    if (inn.isEmpty()) {
        for (const TPdfWord &w : words)
            QVERIFY2(!(w.Page == 1 && w.Top > question.Top && w.Bottom < table.Top && w.Left > MmToPt(174)
                         && w.Text.front().isDigit()),
                qPrintable(w.Text));
    }
}

void TestReportSheets::profitAndLossForm()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.Db.Exec(QStringLiteral("UPDATE COMPANY SET OKVED2 = '33.12', OKOPF = '12300', OKFS = '16' "
                                   "WHERE NAME = ?"), { kUralmash }));
    KV_DB(f.Dm->Branch->Refresh());
    const int entry = f.Entry(kOfr, kUralmash, QStringLiteral("2025 год"));
    KV_DB(f.OpenFigures(entry));
    KV_DB(PrintReportForm(f.Dm.get(), f.Dm->RepBuffer));
    QCOMPARE(f.Preview.Reports.size(), 1);
    RenderPages(QStringLiteral("F2N-demo"), f.Preview.Reports.at(0).Pages);
    const QStringList texts = f.Preview.Texts();
    for (const QString &expected : { QStringLiteral("Отчет о финансовых результатах"),
             QStringLiteral("за 2025 г."), QStringLiteral("КОДЫ"), QStringLiteral("Форма по ОКУД"),
             QStringLiteral("0710002"), QStringLiteral("Дата (число, месяц, год)"),
             QStringLiteral("по ОКПО"), QStringLiteral("40112301"), QStringLiteral("ИНН"),
             QStringLiteral("6673123455"), QStringLiteral("по ОКВЭД 2"), QStringLiteral("33.12"),
             QStringLiteral("по ОКОПФ / ОКФС"), QStringLiteral("12300"), QStringLiteral("16"),
             QStringLiteral("по ОКЕИ"), QStringLiteral("384"), QStringLiteral("Пояснения"),
             QStringLiteral("Наименование показателя"), QStringLiteral("Код"),
             QStringLiteral("За 2025 г."), QStringLiteral("За 2024 г."),
             QStringLiteral("Руководитель"), QStringLiteral("(расшифровка подписи)"),
             QStringLiteral("Совокупный финансовый результат периода"),
             QStringLiteral("Базовая прибыль (убыток) на акцию"),
             QStringLiteral("Разводненная прибыль (убыток) на акцию") })
        QVERIFY2(texts.contains(expected),
            qPrintable(expected + QStringLiteral(" not in: ") + texts.join(QStringLiteral(" | "))));
    // Nothing of the older form: no period from the first of January, no day after the
    // period, no ОКОНХ or СОЕИ, no column numbers, no chief accountant.
    for (const QString &absent : { QStringLiteral("с 1 января по 31 декабря 2025 г."),
             QStringLiteral("Дата (год, месяц, число)"), QStringLiteral("по ОКОНХ"),
             QStringLiteral("по СОЕИ"), QStringLiteral("0384"), QStringLiteral("Главный бухгалтер"),
             QStringLiteral("Для квартальной бухгалтерской отчетности за 2025 г.") })
        QVERIFY2(!texts.contains(absent), qPrintable(absent));
    // Expenses in parentheses, incomes and profits without; each figure is the stored one.
    auto figureOf = [&](const QString &code) {
        const QVariant v = f.Db.Scalar(QStringLiteral("SELECT D.COL1 FROM REPDATA D JOIN \"ROW\" R "
                                                      "ON R.ROW_ID = D.\"ROW\" WHERE D.DATAID = ? AND R.ROWCODE = ?"),
            { entry, code });
        return FormatFloat(QStringLiteral("#,##0"), v.toDouble());
    };
    // The text after the code is the figure of the first value column. A code that was not printed
    // gives an empty string, which matches no formatted figure.
    auto printedOf = [&](const QString &code) {
        const qsizetype at = texts.indexOf(code);
        return at < 0 ? QString() : texts.value(at + 1);
    };
    // These rows are subtracted in a total, directly or as part of a subtracted one. The stored
    // figures must not be zero for this check, since a zero expense prints as a plain 0, as
    // statementFigures_data() shows.
    for (const char *expense : { "2120", "2210", "2220", "2330", "2350", "2410", "2411", "2412", "2530" })
        QCOMPARE(printedOf(QString::fromLatin1(expense)), QLatin1Char('(') + figureOf(QString::fromLatin1(expense)) + QLatin1Char(')'));
    for (const char *income : { "2110", "2100", "2200", "2310", "2320", "2340", "2300", "2400", "2510", "2500" })
        QCOMPARE(printedOf(QString::fromLatin1(income)), figureOf(QString::fromLatin1(income)));
}

void TestReportSheets::statementFigures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subtracted");
    QTest::addColumn<QString>("printed");
    QTest::newRow("income") << "12 500" << false << "12 500";
    // A figure below zero loses its minus and goes into parentheses. The function works on the
    // formatted text, so the separators stay as they are.
    QTest::newRow("loss") << "-1 234" << false << "(1 234)";
    QTest::newRow("expense") << "9 800" << true << "(9 800)";
    // The two signs cancel each other: a negative figure that is subtracted increases the total,
    // so it prints without parentheses.
    QTest::newRow("negative expense adds") << "-50" << true << "50";
    QTest::newRow("decimals") << "-0,5" << false << "(0,5)";
    // Zero never gets parentheses, and a negative zero left over from rounding loses its minus.
    QTest::newRow("zero expense") << "0" << true << "0";
    QTest::newRow("negative zero") << "-0" << false << "0";
    QTest::newRow("empty") << "" << true << "";
    // A text that is not a number is passed through, even in a subtracted row.
    QTest::newRow("text stays") << "н/д" << true << "н/д";
}

void TestReportSheets::statementFigures()
{
    QFETCH(QString, text);
    QFETCH(bool, subtracted);
    QFETCH(QString, printed);
    QCOMPARE(TQRFormStatement::StatementFigure(text, subtracted), printed);
}

void TestReportSheets::subtractedRows_data()
{
    using E = TQRFormStatement::TTotalElement;
    // Each element names a total, a row in it and the sign of that row. The expected codes are in
    // ascending order, because subtractedRows() sorts the result before comparing.
    QTest::addColumn<QList<E>>("elements");
    QTest::addColumn<QList<qint64>>("subtracted");
    // Rows by their codes: 2100 = 2110 - 2120; 2200 = 2100 - 2210; 2410 = 2411 + 2412;
    // 2400 = 2200 - 2410.
    const QList<E> results { { 2100, 2110, 1 }, { 2100, 2120, -1 }, { 2200, 2100, 1 }, { 2200, 2210, -1 },
        { 2410, 2411, 1 }, { 2410, 2412, 1 }, { 2400, 2200, 1 }, { 2400, 2410, -1 } };
    // 2120, 2210 and 2410 carry a minus themselves. 2411 and 2412 are added to 2410, but 2410 is
    // subtracted in 2400, so they count as subtracted too. 2110 reaches the result through plus
    // signs only.
    QTest::newRow("expenses, and the parts of a subtracted total")
        << results << QList<qint64> { 2120, 2210, 2410, 2411, 2412 };
    // Row 2 is subtracted in total 1. Row 3 is subtracted in row 2, and two minuses make it an
    // addition; row 4 is added there and so is subtracted in the end.
    QTest::newRow("a minus in a subtracted total adds")
        << QList<E> { { 1, 2, -1 }, { 2, 3, -1 }, { 2, 4, 1 } } << QList<qint64> { 2, 4 };
    // Row 3 is added in total 1 and subtracted in total 2. The element that comes first in the
    // list wins, so the result is empty.
    QTest::newRow("the first total decides") << QList<E> { { 1, 3, 1 }, { 2, 3, -1 } } << QList<qint64> {};
    // Rows 1 and 2 are each a part of the other, so following the totals upwards would never end
    // without a stop. There is one minus in the loop, and both rows come out as subtracted.
    QTest::newRow("a cycle ends") << QList<E> { { 1, 2, -1 }, { 2, 1, 1 } } << QList<qint64> { 1, 2 };
    QTest::newRow("no totals") << QList<E> {} << QList<qint64> {};
}

void TestReportSheets::subtractedRows()
{
    using E = TQRFormStatement::TTotalElement;
    QFETCH(QList<E>, elements);
    QFETCH(QList<qint64>, subtracted);
    QList<qint64> got = TQRFormStatement::SubtractedRowsOf(elements).values();
    // The values of a set come in no fixed order, so they are sorted to match the expected list.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, subtracted);
}

void TestReportSheets::profitAndLossPeriods_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("headings");
    // The second heading is the same period one year earlier, here and in the rows below. A full
    // calendar year is named by its number alone.
    QTest::newRow("year") << QDate(2025, 1, 1) << QDate(2025, 12, 31)
                          << QStringList { "За 2025 г.", "За 2024 г." };
    QTest::newRow("first quarter") << QDate(2026, 1, 1) << QDate(2026, 3, 31)
                                   << QStringList { "За январь - март 2026 г.", "За январь - март 2025 г." };
    // A period within one month prints that month once and not as a range.
    QTest::newRow("one month") << QDate(2026, 5, 1) << QDate(2026, 5, 31)
                               << QStringList { "За май 2026 г.", "За май 2025 г." };
    // A year before 29 February 2024 there is no such day. The period must still be recognised as
    // two whole months, so the heading of 2023 keeps the month names.
    QTest::newRow("leap February") << QDate(2024, 1, 1) << QDate(2024, 2, 29)
                                   << QStringList { "За январь - февраль 2024 г.", "За январь - февраль 2023 г." };
    // A period that does not start on the first of a month cannot be named by months, so both
    // headings give the exact days.
    QTest::newRow("days") << QDate(2026, 3, 15) << QDate(2026, 6, 30)
                          << QStringList { "За с 15 марта 2026 г. по 30 июня 2026 г.",
                                 "За с 15 марта 2025 г. по 30 июня 2025 г." };
}

void TestReportSheets::profitAndLossPeriods()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, headings);
    QCOMPARE(TQRForm2N::ColumnHeadings(first, last), headings);
}

void TestReportSheets::f4SpanningHeading()
{
    TQRForm4 sheet;
    sheet.SetRecords(SheetRows(2));
    // Each title gets its own caption, so that its rectangle can be found on the page by the text.
    for (int i = 1; i <= 4; ++i)
        sheet.Label(QStringLiteral("LTitleValue%1").arg(i))->Caption
            = QStringLiteral("Графа %1").arg(i);
    const TQRPage page = sheet.generate()->page(1);
    RenderPages(QStringLiteral("F4-heading"), { page });
    QRectF heading, title2, title4, title1;
    for (const TQRDrawCommand &c : page.commands()) {
        if (c.kind != TQRDrawCommand::Text)
            continue;
        if (c.text == QStringLiteral("В том числе"))
            heading = c.rect;
        else if (c.text == QStringLiteral("Графа 1"))
            title1 = c.rect;
        else if (c.text == QStringLiteral("Графа 2"))
            title2 = c.rect;
        else if (c.text == QStringLiteral("Графа 4"))
            title4 = c.rect;
    }
    // A rectangle that was never assigned is invalid. Checking this first keeps the comparisons
    // below from working on empty rectangles at the origin.
    QVERIFY(heading.isValid() && title2.isValid() && title4.isValid());
    // Over columns 2 to 4, not over column 1; the titles below it.
    QVERIFY(heading.left() <= title2.left() && heading.right() >= title4.right());
    // Touching edges are allowed: the heading may begin exactly where column 1 ends.
    QVERIFY(heading.left() >= title1.right());
    QVERIFY(title2.top() >= heading.bottom());
}

void TestReportSheets::percentage_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a quarter") << QVariant(50.0) << QVariant(200.0)
                               << FormatFloat(QStringLiteral("0.0"), 25.0);
    // 1 of 3 is 33.33 percent and prints with one decimal, as 33,3.
    QTest::newRow("one decimal") << QVariant(1.0) << QVariant(3.0)
                                 << FormatFloat(QStringLiteral("0.0"), 33.3);
    QTest::newRow("negative share")
        << QVariant(-10.0) << QVariant(40.0) << FormatFloat(QStringLiteral("0.0"), -25.0);
    // A total of zero cannot be divided by, and a missing value or total leaves nothing to
    // compare. All three cases print a bare "0", not the "0,0" that the format of the other rows
    // would give.
    QTest::newRow("zero total") << QVariant(5.0) << QVariant(0.0) << "0";
    QTest::newRow("empty value") << QVariant() << QVariant(10.0) << "0";
    QTest::newRow("empty total") << QVariant(5.0) << QVariant() << "0";
}

void TestReportSheets::percentage()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, total);
    QFETCH(QString, expected);
    QCOMPARE(TQRFRowDet1::Percentage(value, total), expected);
}

QTEST_MAIN(TestReportSheets)
#include "tst_reportsheets.moc"
