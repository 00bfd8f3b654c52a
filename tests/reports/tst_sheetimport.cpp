// Figures in from a spreadsheet: reading workbooks and CSV texts, matching their rows and
// columns to a report, and the command that writes them into a register entry or the open
// data window.

#include "RepTestFixture.h"
#include "../print/SpreadsheetProbe.h"

#include "reports/FormRepData.h"
#include "reports/FormSheetImport.h"
#include "reports/SheetImport.h"
#include "reports/SheetReader.h"

#include "components/Errors.h"
#include "components/db/Table.h"
#include "frame/ChildWindows.h"
#include "print/PrintServices.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows 010 (code 2110), 020 (no code), 030 (computed in column 1), two columns.
TReportTable SmallTable()
{
    TReportTable t;
    t.Columns = { { 1, QStringLiteral("Графа 1"), QStringLiteral("1. Графа 1"), QStringLiteral("#,##0.##") },
        { 2, QStringLiteral("Графа 2"), QStringLiteral("2. Графа 2"), QStringLiteral("#,##0.##") } };
    auto row = [](int id, int num, const QString &code, QList<bool> computed) {
        TReportTableRow r;
        r.RowId = id;
        r.RowNum = num;
        r.RowCode = code;
        r.Name = QStringLiteral("Строка %1").arg(num);
        r.Values = { QVariant(), QVariant() };
        r.Computed = computed;
        return r;
    };
    TReportTableRow chapter;
    chapter.RowKind = TReportTableRow::Chapter;
    chapter.Name = QStringLiteral("Раздел");
    t.Rows = { chapter, row(101, 10, QStringLiteral("2110"), { false, false }),
        row(102, 20, QString(), { false, false }), row(103, 30, QString(), { true, false }) };
    return t;
}

QString Cells(const TSheetImportPlan &plan)
{
    QStringList out;
    for (const TSheetImportCell &c : plan.Cells)
        out << QStringLiteral("%1/%2=%3").arg(c.RowId.toString()).arg(c.ColNum).arg(c.Value);
    return out.join(QLatin1Char(' '));
}

QString Places(const QList<TSheetImportProblem> &problems)
{
    QStringList out;
    for (const TSheetImportProblem &p : problems)
        out << p.Place();
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestSheetImport : public QObject
{
    Q_OBJECT

private slots:
    void csvParsing_data();
    void csvParsing();
    void workbookWrittenByTheTableExportReadsBack();
    void brokenFilesAreRefused_data();
    void brokenFilesAreRefused();
    void matching_data();
    void matching();
    void userMappingForAnotherLayout();
    void blankTemplateFilledInASpreadsheetComesBackIntoAnEntry();
    void problemsAreShownAndCancelWritesNothing();
    void failedWriteLeavesTheEntryAsItWas();
    void dataWindowTakesTheFiguresAsEdits();
};

void TestSheetImport::csvParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // rows by '|', cells by '/', empty as '_'
    QTest::newRow("semicolons") << "a;b;1,5\r\nc;;2\r\n" << "a/b/1,5|c/_/2";
    QTest::newRow("quoted separator and quote") << "\"x;y\";\"say \"\"hi\"\"\"\n" << "x;y/say \"hi\"";
    QTest::newRow("line break inside quotes") << "\"two\nlines\";3\n" << "two\nlines/3";
    QTest::newRow("commas without semicolons") << "a,b\n1,2\n" << "a/b|1/2";
    QTest::newRow("tabs") << "a\tb\n" << "a/b";
    QTest::newRow("no final line break") << "a;b" << "a/b";
    QTest::newRow("trailing empty fields dropped") << "a;;\n" << "a";
}

void TestSheetImport::csvParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const TSheetCells cells = ParseCsv(text);
    QStringList rows;
    for (const QVariantList &r : cells.Rows) {
        QStringList c;
        for (const QVariant &v : r)
            c << (v.isNull() ? QStringLiteral("_") : v.toString());
        rows << c.join(QLatin1Char('/'));
    }
    QCOMPARE(rows.join(QLatin1Char('|')), expected);
}

void TestSheetImport::workbookWrittenByTheTableExportReadsBack()
{
    TReportTable t = SmallTable();
    t.TemplateCode = QStringLiteral("Ф-1");
    t.Organisation = QStringLiteral("ООО \"Север\"");
    t.Rows[1].Values = { 1234.5, QVariant() };
    t.Rows[2].Values = { -7.0, 0.125 };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    WriteReportTableXlsx({ SmallTable(), t }, file);
    // The second sheet by its name.
    const TSheetCells cells = ReadXlsx(file, QStringLiteral("ф-1"));
    QCOMPARE(cells.SheetName, QStringLiteral("Ф-1"));
    QCOMPARE(cells.SheetNames.size(), 2);
    QCOMPARE(cells.Cell(0, 0).toString(), QStringLiteral("ООО \"Север\""));
    const TSheetMapping m = AutoMapping(cells, t);
    QVERIFY(m.IsUsable());
    QCOMPARE(m.CodeColumn, 1);
    QCOMPARE(m.Columns.value(1), 2);
    QCOMPARE(m.Columns.value(2), 3);
    QCOMPARE(cells.Cell(m.HeaderRow, 0).toString(), QStringLiteral("Наименование"));
    // Codes come back as texts with their leading zeros, figures as numbers.
    const int first = m.FirstDataRow;
    QCOMPARE(cells.Cell(first, 0).toString(), QStringLiteral("Раздел"));
    QCOMPARE(cells.Cell(first + 1, 1), QVariant(QStringLiteral("2110")));
    QCOMPARE(cells.Cell(first + 1, 2), QVariant(1234.5));
    QVERIFY(cells.Cell(first + 1, 3).isNull());
    QCOMPARE(cells.Cell(first + 2, 1), QVariant(QStringLiteral("020")));
    QCOMPARE(cells.Cell(first + 2, 3), QVariant(0.125));
    // The same table as CSV.
    const QString csv = dir.filePath(QStringLiteral("t.csv"));
    WriteReportTableCsv(t, csv, QLatin1Char(','));
    const TSheetCells fromCsv = ReadCsv(csv);
    QCOMPARE(fromCsv.Cell(0, 0).toString(), QStringLiteral("Наименование"));
    QCOMPARE(Cells(PlanSheetImport(fromCsv, AutoMapping(fromCsv, t), t)), QStringLiteral("101/1=1234.5 102/1=-7 102/2=0.125"));
}

void TestSheetImport::brokenFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a workbook") << QByteArray("just text") << "xlsx" << "это не книга Excel";
    QTest::newRow("cut short") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << "xlsx" << "это не книга Excel";
    QTest::newRow("not UTF-8") << QByteArray("\xcd\xe0\xe8\xec;1\n") << "csv" << "UTF-8";
    QTest::newRow("other format") << QByteArray("x") << "ods" << "читаются только";
}

void TestSheetImport::brokenFilesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, extension);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.") + extension);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    try {
        ReadSheetFile(file);
        QFAIL("no error");
    } catch (const EAnyError &e) {
        QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        QVERIFY(e.Message().contains(file));
    }
}

void TestSheetImport::matching_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("unmatched");
    QTest::addColumn<QString>("notNumbers");
    QTest::addColumn<int>("computed");
    const QString head = QStringLiteral("Наименование;Код;1. Графа 1;2. Графа 2\n");
    QTest::newRow("form code first, then the row number")
        << head + "a;2110;1;2\nb;020;3;4\n" << "101/1=1 101/2=2 102/1=3 102/2=4" << "" << "" << 0;
    QTest::newRow("row number written without zeros") << head + "b;20;5\n" << "102/1=5" << "" << "" << 0;
    QTest::newRow("unknown code listed, not written")
        << head + "x;9999;1\nb;020;2\n" << "102/1=2" << "Строка 2" << "" << 0;
    QTest::newRow("row without code but with a figure")
        << head + "x;;1\n" << "" << "Строка 2" << "" << 0;
    QTest::newRow("text that is no number listed")
        << head + "a;2110;12а;1 234,5\n" << "101/2=1234.5" << "" << "Ячейка C2" << 0;
    QTest::newRow("computed cell left to the calculation")
        << head + "c;030;100;200\n" << "103/2=200" << "" << "" << 1;
    QTest::newRow("headings and blank rows pass quietly")
        << head + "Раздел\n;;\na;2110;;7\n" << "101/2=7" << "" << "" << 0;
    QTest::newRow("columns by title in another order")
        << "Наименование;Код;Графа 2;Графа 1\na;2110;2;1\n" << "101/1=1 101/2=2" << "" << "" << 0;
    QTest::newRow("a row twice: the later wins") << head + "a;2110;1\na;2110;9\n" << "101/1=9" << "" << "" << 0;
}

void TestSheetImport::matching()
{
    QFETCH(QString, csv);
    QFETCH(QString, cells);
    QFETCH(QString, unmatched);
    QFETCH(QString, notNumbers);
    QFETCH(int, computed);
    const TReportTable t = SmallTable();
    const TSheetCells sheet = ParseCsv(csv);
    const TSheetImportPlan plan = PlanSheetImport(sheet, AutoMapping(sheet, t), t);
    QCOMPARE(Cells(plan), cells);
    QCOMPARE(Places(plan.Unmatched), unmatched);
    QCOMPARE(Places(plan.NotNumbers), notNumbers);
    QCOMPARE(plan.SkippedComputed, computed);
    QCOMPARE(plan.HasProblems(), !unmatched.isEmpty() || !notNumbers.isEmpty());
}

void TestSheetImport::userMappingForAnotherLayout()
{
    // A branch's own sheet: codes in column C, the second value column in A, no header.
    const TReportTable t = SmallTable();
    const TSheetCells sheet = ParseCsv(QStringLiteral("Отчет филиала\n5;x;2110\n6;y;020\n"));
    QVERIFY(!AutoMapping(sheet, t).IsUsable());
    TFormSheetImport dialog(sheet, t, QStringLiteral("тест"));
    QVERIFY(!dialog.OkButton()->isEnabled());
    dialog.CodeColumn()->setCurrentIndex(dialog.CodeColumn()->findData(2));
    dialog.ValueColumn(2)->setCurrentIndex(dialog.ValueColumn(2)->findData(0));
    dialog.FirstRow()->setValue(2);
    QVERIFY2(dialog.OkButton()->isEnabled(), qPrintable(dialog.Preview()->toPlainText()));
    QCOMPARE(Cells(dialog.Plan()), QStringLiteral("101/2=5 102/2=6"));
    QVERIFY2(dialog.Preview()->toPlainText().contains(QStringLiteral("значений к загрузке: 2")),
             qPrintable(dialog.Preview()->toPlainText()));
}

void TestSheetImport::blankTemplateFilledInASpreadsheetComesBackIntoAnEntry()
{
    if (!SpreadsheetProbe::Available())
        QSKIP("python3-openpyxl is not installed");
    KV_FIXTURE(f);
    TTestData data(f.Db);
    const int entry = data.Entry(f.Branch2, f.T.RepId, f.Jan);
    KV_DB(f.Dm->ReportList->Refresh());
    // The blank template as the console or the preview writes it, filled by a spreadsheet
    // program: row r (0-based), column c gets 100 r + c + 0.5.
    TReportTable blank;
    KV_DB(blank = ReadReportTable(f.Dm->Vesk, entry));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blank.xlsx"));
    KV_DB(WriteReportTableXlsx({ blank }, file));
    const TSheetCells before = ReadXlsx(file);
    const int first = AutoMapping(before, blank).FirstDataRow;
    QJsonObject fill;
    for (int r = 0; r < blank.Rows.size(); ++r)
        for (int c = 0; c < blank.Columns.size(); ++c)
            fill.insert(QStringLiteral("Ф-1!%1%2").arg(SheetColumnName(c + 2)).arg(first + r + 1), 100 * r + c + 0.5);
    QString error;
    QVERIFY2(SpreadsheetProbe::Fill(file, fill, &error), qPrintable(error));

    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    f.Main->AListRep->trigger();
    QTRY_VERIFY(f.Main->ActiveChild() && f.Main->ActiveChild()->objectName() == QStringLiteral("FormRepList"));
    QVERIFY(f.LocateEntry(entry));
    QString offered;
    TPrintServices::OpenDialogHook = [&](QWidget *, const QString &, const QString &filter, const QString &, int *) {
        offered = filter;
        return file;
    };
    QString preview;
    TMessageService::SetDialogAnswerer([&preview](QDialog &d) {
        auto *form = qobject_cast<TFormSheetImport *>(&d);
        if (!form)
            return int(QDialog::Rejected);
        preview = form->Preview()->toPlainText();
        return form->OkButton()->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    f.Main->UpdateActions();
    QVERIFY(f.Main->ASheetImport->isEnabled());
    f.Main->ASheetImport->trigger();
    TPrintServices::OpenDialogHook = nullptr;
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(f.Errors, QStringList());
    QVERIFY(offered.contains(QStringLiteral("*.xlsx")));
    // Every figure in place but the computed row's, which is the calculation's.
    QVERIFY2(preview.contains(QStringLiteral("Вычисляемых ячеек пропущено: 2")), qPrintable(preview));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            const QVariant stored = f.Stored(entry, f.T.RowIds.at(r), c + 1);
            if (r == 2)
                QVERIFY2(stored.isNull(), qPrintable(stored.toString()));
            else
                QCOMPARE(stored.toDouble(), 100 * r + c + 0.5);
        }
    QCOMPARE(f.BufferRows(entry), 0);
    QVERIFY(f.Main->StatusText().contains(QStringLiteral("Загружено значений: 4")));
}

void TestSheetImport::problemsAreShownAndCancelWritesNothing()
{
    KV_FIXTURE(f);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("Наименование;Код;1. Графа 1;2. Графа 2\nСтрока 10;010;500;abc\nЛишняя;777;1;2\n");
    out.close();
    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    f.Main->AListRep->trigger();
    QTRY_VERIFY(f.Main->ActiveChild() && f.Main->ActiveChild()->objectName() == QStringLiteral("FormRepList"));
    QVERIFY(f.LocateEntry(f.JanEntry));
    const QVariant before = f.Stored(f.JanEntry, f.T.RowIds.at(0), 1);
    QString preview;
    TMessageService::SetDialogAnswerer([&preview](QDialog &d) {
        if (auto *form = qobject_cast<TFormSheetImport *>(&d))
            preview = form->Preview()->toPlainText();
        return int(QDialog::Rejected);
    });
    KV_DB(SheetImportExecute(f.Main.get(), file));
    TMessageService::SetDialogAnswerer({});
    QVERIFY2(preview.contains(QStringLiteral("Строка 3: код \"777\" не найден в отчете")), qPrintable(preview));
    QVERIFY2(preview.contains(QStringLiteral("Ячейка D2: \"abc\"")), qPrintable(preview));
    QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds.at(0), 1), before);
    QCOMPARE(f.Status(f.JanEntry), QStringLiteral("N"));
}

void TestSheetImport::failedWriteLeavesTheEntryAsItWas()
{
    KV_FIXTURE(f);
    TReportTable t;
    KV_DB(t = ReadReportTable(f.Dm->Vesk, f.JanEntry));
    TSheetImportPlan plan;
    plan.Cells << TSheetImportCell { f.T.RowIds.at(0), 1, 555.0 };
    plan.Cells << TSheetImportCell { 987654, 1, 1.0 };  // a row the entry does not have
    const QVariant before = f.Stored(f.JanEntry, f.T.RowIds.at(0), 1);
    QVERIFY_THROWS_EXCEPTION(std::exception, ApplyToEntry(plan, f.Dm->Vesk, f.JanEntry));
    QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds.at(0), 1), before);
    QCOMPARE(f.BufferRows(f.JanEntry), 0);
    QVERIFY(!f.Dm->Vesk->InTransaction());
}

void TestSheetImport::dataWindowTakesTheFiguresAsEdits()
{
    KV_FIXTURE(f);
    QVERIFY(f.ShowMainForm());
    RegisterSheetImport();
    QVERIFY(f.LocateEntry(f.JanEntry));
    KV_DB(OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit));
    TFormRepData *window = TFormRepData::Instance();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    f.Dm->RepBuffer->SetRecNo(2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fig.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("\xEF\xBB\xBFНаименование;Код;1. Графа 1;2. Графа 2\nСтрока 10;010;1 500,25;\nСтрока 20;020;;42\n");
    out.close();
    TMessageService::SetDialogAnswerer([](QDialog &d) {
        return qobject_cast<TFormSheetImport *>(&d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    f.Main->UpdateActions();
    QVERIFY(f.Main->ASheetImport->isEnabled());
    KV_DB(SheetImportExecute(f.Main.get(), file));
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(f.Errors, QStringList());
    // In the grid as typed figures, not yet stored; an empty cell kept the figure.
    QVERIFY(window->Modified);
    QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds.at(0)));
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL1"))->AsFloat(), 1500.25);
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->AsFloat(), 2.0);
    QVERIFY(f.Dm->RepBuffer->Locate(QStringLiteral("ROW"), f.T.RowIds.at(1)));
    QCOMPARE(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL2"))->AsFloat(), 42.0);
    QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds.at(0), 1).toDouble(), 1.0);
    // A viewing window takes no figures.
    window->SetMode(TFormRepData::ModeView);
    f.Main->UpdateActions();
    QVERIFY(!f.Main->ASheetImport->isEnabled());
}

QTEST_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
