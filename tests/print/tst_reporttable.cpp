// The report as a table for spreadsheets: what a spreadsheet program finds in the XLSX and CSV
// files, from the demo balance sheet and from small tables.

#include "PrintTestFixture.h"
#include "SpreadsheetProbe.h"

#include "print/ReportTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kBalance = QStringLiteral("0710001");
const QString kUralmash = QStringLiteral("Уралмаш-Сервис");
const QString kQ4 = QStringLiteral("IV квартал 2025 года");

QJsonArray Row(const QJsonObject &sheet, int index)
{
    return sheet.value(QStringLiteral("rows")).toArray().at(index).toArray();
}

QString Text(const QJsonArray &row, int col)
{
    return row.at(col).toObject().value(QStringLiteral("v")).toVariant().toString();
}

// A table of two columns and three rows, one of them a chapter heading.
TReportTable SmallTable()
{
    TReportTable t;
    t.Organisation = QStringLiteral("ООО \"Север\"");
    t.Template = QStringLiteral("Сведения");
    t.Period = QStringLiteral("за 2025 год");
    t.Columns = { { 1, QStringLiteral("Всего"), QStringLiteral("1. Всего"), QStringLiteral("#,##0.##") },
        { 2, QStringLiteral("Из них; прочие"), QStringLiteral("2. Из них; прочие"), QStringLiteral("0.000") } };
    TReportTableRow chapter;
    chapter.RowKind = TReportTableRow::Chapter;
    chapter.Name = QStringLiteral("Раздел 1");
    TReportTableRow a;
    a.RowId = 11;
    a.RowNum = 10;
    a.Name = QStringLiteral("Строка \"А\"; первая");
    a.Values = { 1234567.5, QVariant() };
    a.Computed = { false, false };
    TReportTableRow b;
    b.RowId = 12;
    b.RowNum = 20;
    b.RowCode = QStringLiteral("2110");
    b.Name = QStringLiteral("Итого");
    b.Values = { -0.25, 3.0 };
    b.Computed = { true, false };
    t.Rows = { chapter, a, b };
    return t;
}

} // namespace

class TestReportTable : public QObject
{
    Q_OBJECT

private slots:
    void spreadsheetNumberFormat_data();
    void spreadsheetNumberFormat();
    void balanceSheetAsWorkbook();
    void unsavedEditsGoIntoTheTable();
    void storedEntryTableLeavesNoWorkRows();
    void csvLayout_data();
    void csvLayout();
    void sheetNamesStayUniqueAndValid();
};

void TestReportTable::spreadsheetNumberFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped, optional decimals") << "#,##0.##" << false << "#,##0.##";
    QTest::newRow("optional decimals of a whole number") << "#,##0.##" << true << "#,##0";
    QTest::newRow("fixed decimals stay for whole numbers") << "0.000" << true << "0.000";
    QTest::newRow("leading zeros") << "0000000" << false << "0000000";
    QTest::newRow("grouping written in the middle") << "###,0.0" << false << "#,##0.0";
    QTest::newRow("sections") << "#,##0.00;(#,##0.00);\"-\"" << false << "#,##0.00;(#,##0.00);\"-\"";
    QTest::newRow("literal in single quotes") << "0 'руб.'" << true << "0 \"руб.\"";
    QTest::newRow("exponent") << "0.00E+00" << false << "0.00E+00";
    QTest::newRow("percent sign is literal") << "0%" << false << "0\\%";
    QTest::newRow("no format") << "" << false << "General";
}

void TestReportTable::spreadsheetNumberFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, whole);
    QFETCH(QString, expected);
    QCOMPARE(SpreadsheetNumberFormat(format, whole), expected);
}

void TestReportTable::balanceSheetAsWorkbook()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kBalance, kUralmash, kQ4);
    KV_DB(f.OpenFigures(entry));
    TReportTable table;
    KV_DB(table = ReportTableOfWorkTable(f.Dm.get(), f.Dm->RepBuffer));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("balance.xlsx"));
    KV_DB(WriteReportTableXlsx({ table }, file));
    QString error;
    const QJsonArray book = SpreadsheetProbe::Read(file, &error);
    QVERIFY2(book.size() == 1, qPrintable(error));
    const QJsonObject sheet = book.at(0).toObject();
    QCOMPARE(sheet.value(QStringLiteral("name")).toString(), kBalance);

    // The title block, a blank line, the header row.
    QCOMPARE(Text(Row(sheet, 0), 0), f.Dm->GetObjectName(f.Db.Scalar(
        QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = ?"), { kUralmash })));
    QCOMPARE(Text(Row(sheet, 1), 0), QStringLiteral("Бухгалтерский баланс (форма 0710001)"));
    QCOMPARE(Text(Row(sheet, 2), 0), QStringLiteral("за IV квартал 2025 года"));
    QCOMPARE(Text(Row(sheet, 3), 0), QStringLiteral("Единица измерения: тыс. руб."));
    QVERIFY(Row(sheet, 4).isEmpty());
    const QJsonArray header = Row(sheet, 5);
    QCOMPARE(header.size(), 5);
    QCOMPARE(Text(header, 0), QStringLiteral("Наименование"));
    QCOMPARE(Text(header, 1), QStringLiteral("Код"));
    QCOMPARE(Text(header, 2), QStringLiteral("1. На отчетную дату"));
    QCOMPARE(Text(header, 3), QStringLiteral("2. На 31 декабря предыдущего года"));
    // The header stays in view and on every printed page; A4, one page wide.
    QCOMPARE(sheet.value(QStringLiteral("freeze")).toString(), QStringLiteral("C7"));
    QCOMPARE(sheet.value(QStringLiteral("repeat")).toString(), QStringLiteral("$6:$6"));
    QCOMPARE(sheet.value(QStringLiteral("paper")).toVariant().toInt(), 9);
    QCOMPARE(sheet.value(QStringLiteral("fitWidth")).toVariant().toInt(), 1);

    // The first section: its heading in bold, then its rows with the form's codes as texts
    // and the figures as numbers; the section total in bold.
    const QJsonArray chapter = Row(sheet, 6);
    QCOMPARE(chapter.size(), 1);
    QCOMPARE(Text(chapter, 0), QStringLiteral("I. ВНЕОБОРОТНЫЕ АКТИВЫ"));
    QVERIFY(chapter.at(0).toObject().value(QStringLiteral("bold")).toBool());
    const QJsonArray intangible = Row(sheet, 7);
    QCOMPARE(Text(intangible, 0), QStringLiteral("Нематериальные активы"));
    QCOMPARE(intangible.at(1).toObject().value(QStringLiteral("t")).toString(), QStringLiteral("s"));
    QCOMPARE(Text(intangible, 1), QStringLiteral("1110"));
    const QJsonObject value = intangible.at(2).toObject();
    QCOMPARE(value.value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    const double stored = f.Db.Scalar(
        QStringLiteral("SELECT D.COL1 FROM REPDATA D JOIN \"ROW\" R ON R.ROW_ID = D.\"ROW\" "
                       "WHERE D.DATAID = ? AND R.ROWCODE = '1110'"), { entry }).toDouble();
    QCOMPARE(value.value(QStringLiteral("v")).toDouble(), stored);
    QVERIFY(value.value(QStringLiteral("fmt")).toString().startsWith(QStringLiteral("#,##0")));
    QVERIFY(!value.value(QStringLiteral("bold")).toBool());
    const QJsonArray total = Row(sheet, 16);
    QCOMPARE(Text(total, 1), QStringLiteral("1100"));
    QVERIFY(total.at(2).toObject().value(QStringLiteral("bold")).toBool());
    QVERIFY(!Row(sheet, 8).at(2).toObject().value(QStringLiteral("bold")).toBool());

    // Every row of the template once, every section heading once.
    QStringList codes;
    int headings = 0;
    const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
    for (int i = 6; i < rows.size(); ++i) {
        const QJsonArray r = rows.at(i).toArray();
        if (r.size() == 1)
            ++headings;
        else
            codes << Text(r, 1);
    }
    QCOMPARE(headings, 5);
    QCOMPARE(codes.size(), f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"ROW\" R JOIN REPORT T "
                                                      "ON T.REPID = R.REPORT WHERE T.REPCODE = ?"),
                               { kBalance }).toInt());
    QCOMPARE(codes.first(), QStringLiteral("1110"));
    QCOMPARE(codes.last(), QStringLiteral("1700"));
}

void TestReportTable::unsavedEditsGoIntoTheTable()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    KV_DB(f.OpenFigures(f.Entry(kBalance, kUralmash, kQ4)));
    f.Dm->RepBuffer->First();
    KV_DB(f.Dm->RepBuffer->Edit());
    f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->SetAsFloat(777.5);
    KV_DB(f.Dm->RepBuffer->Post());
    f.Dm->RepBuffer->SetRecNo(3);
    TReportTable table;
    KV_DB(table = ReportTableOfWorkTable(f.Dm.get(), f.Dm->RepBuffer));
    QCOMPARE(table.Rows.at(1).Values.at(1).toDouble(), 777.5);
    // The data window's row stays where it was.
    QCOMPARE(f.Dm->RepBuffer->RecNo(), 3);
}

void TestReportTable::storedEntryTableLeavesNoWorkRows()
{
    TPrintFixture f;
    QVERIFY2(f.Open(), qPrintable(f.Db.ErrorText()));
    const int entry = f.Entry(kBalance, kUralmash, kQ4);
    KV_DB(f.OpenFigures(entry));
    TReportTable shown;
    KV_DB(shown = ReportTableOfWorkTable(f.Dm.get(), f.Dm->RepBuffer));
    // The console's way, on a connection of its own: the same table.
    TDatabase db;
    db.SetParamValue(QStringLiteral("SERVER NAME"), f.Db.Path());
    db.SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
    KV_DB(db.Open());
    TReportTable stored;
    KV_DB(stored = ReadReportTable(&db, entry));
    QCOMPARE(stored.HeaderRow(), shown.HeaderRow());
    QCOMPARE(stored.TitleBlock(), shown.TitleBlock());
    QCOMPARE(stored.Rows.size(), shown.Rows.size());
    for (int i = 0; i < stored.Rows.size(); ++i) {
        QCOMPARE(stored.Rows.at(i).Name, shown.Rows.at(i).Name);
        QCOMPARE(stored.Rows.at(i).Values, shown.Rows.at(i).Values);
        QCOMPARE(stored.Rows.at(i).Computed, shown.Rows.at(i).Computed);
    }
    TQuery left;
    left.SetDatabase(&db);
    left.SetSQLText(QStringLiteral("SELECT COUNT(*) AS N FROM REPBUFFER"));
    KV_DB(left.Open());
    QCOMPARE(left.FieldByName(QStringLiteral("N"))->AsInteger(), 0);
    left.Close();
    // An entry that is not in the register is an error, not an empty table.
    QVERIFY_THROWS_EXCEPTION(std::exception, ReadReportTable(&db, 987654));
}

void TestReportTable::csvLayout_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal comma")
        << "," << "Наименование;Код;1. Всего;\"2. Из них; прочие\"\r\nРаздел 1\r\n"
                  "\"Строка \"\"А\"\"; первая\";010;1234567,5;\r\nИтого;2110;-0,25;3\r\n";
    QTest::newRow("decimal point")
        << "." << "Наименование;Код;1. Всего;\"2. Из них; прочие\"\r\nРаздел 1\r\n"
                  "\"Строка \"\"А\"\"; первая\";010;1234567.5;\r\nИтого;2110;-0.25;3\r\n";
}

void TestReportTable::csvLayout()
{
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.csv"));
    WriteReportTableCsv(SmallTable(), file, separator.at(0));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray data = in.readAll();
    QVERIFY(data.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(data.mid(3)), expected);
}

void TestReportTable::sheetNamesStayUniqueAndValid()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    TReportTable a = SmallTable();
    a.TemplateCode = QStringLiteral("Ф-1/2 [кв]");
    TReportTable b = a;
    TReportTable c = a;
    c.TemplateCode.clear();
    c.Template = QStringLiteral("Очень длинное название отчета, длиннее тридцати одного знака");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("three.xlsx"));
    WriteReportTableXlsx({ a, b, c }, file);
    QString error;
    const QJsonArray book = SpreadsheetProbe::Read(file, &error);
    QVERIFY2(book.size() == 3, qPrintable(error));
    QCOMPARE(book.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Ф-1_2 _кв_"));
    QCOMPARE(book.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Ф-1_2 _кв_ (2)"));
    QCOMPARE(book.at(2).toObject().value(QStringLiteral("name")).toString().size(), 31);
    // A whole number in a format with optional decimals shows no bare decimal point; a row
    // without values of its own keeps its empty cell.
    const QJsonArray total = Row(book.at(0).toObject(), 7);
    QCOMPARE(total.at(3).toObject().value(QStringLiteral("fmt")).toString(), QStringLiteral("0.000"));
    QCOMPARE(total.at(2).toObject().value(QStringLiteral("fmt")).toString(), QStringLiteral("#,##0.##"));
    QVERIFY(total.at(2).toObject().value(QStringLiteral("bold")).toBool());
    const QJsonArray first = Row(book.at(0).toObject(), 6);
    QCOMPARE(first.size(), 3);
}

QTEST_MAIN(TestReportTable)
#include "tst_reporttable.moc"
