// The report data window on a real (throwaway) database: the grid built from the template,
// typing figures, recomputing a computed cell, saving, the closing question, the second opening,
// a failing save, and the calculation of a stored entry.

#include "RepTestFixture.h"

#include "components/Errors.h"
#include "components/db/DBUtils.h"
#include "components/db/DataSetModel.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "reports/FormRepData.h"
#include "reports/RepDataCommands.h"
#include "print/FormQRList2.h"
#include "print/PrintReport.h"
#include "print/QRPage.h"
#include "print/QRPrinter.h"
#include "print/ReportTable.h"

#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QLineEdit>
#include <QTemporaryDir>

// Each slot that needs data builds its own fixture with KV_FIXTURE, opens the data window on a
// register entry through Open(), and drives it by key presses or direct command calls. Results are
// then read in three places: the work table behind the grid (CellValue, BufferRows), the stored
// figures (f.Stored), and the messages and errors the fixture collects. The expected numbers rest
// on the fixture's January entry: row 010 holds 1 and 2, row 020 holds 11 and 12, and row 030 is
// their total, 12 and 14. A figure passes through three stages the tests keep apart: typed into a
// cell, posted when its row is left, and saved to the stored entry. Answers to questions are
// queued in f.Answers before the call that asks.
class TestFormRepData : public QObject
{
    Q_OBJECT

private:
    // Moves the register to the entry first, because OpenFromRegister works from the register's
    // current record. Gives null when the entry is not found, when opening throws, when no window
    // results, or when the window is not exposed in time, so callers check the pointer with
    // QVERIFY before using it.
    static TFormRepData *Open(TRepFixture &f, int dataId, int mode)
    {
        if (!f.LocateEntry(dataId))
            return nullptr;
        // An exception leaving a test slot would end the whole run, so it is turned into a warning
        // with the error's text and a null result. Tests that expect opening to fail call
        // OpenFromRegister themselves.
        try {
            OpenFromRegister(f.Dm->ReportList, mode);
        } catch (const std::exception &e) {
            qWarning("%s", qPrintable(TTestDatabase::Describe(e)));
            return nullptr;
        }
        TFormRepData *w = TFormRepData::Instance();
        // Key presses and focus changes need a window that is really on screen, so the helper
        // waits for it here rather than in each test.
        if (w && !QTest::qWaitForWindowExposed(w))
            return nullptr;
        return w;
    }

    // The grid cell of a row (by its code) and a value column.
    static QModelIndex Cell(TFormRepData *w, int rowNum, int colNum)
    {
        TrDBGrid *grid = w->mainGrid;
        const int column = grid->FieldColumn(QStringLiteral("COL%1").arg(colNum));
        TDataSet *buffer = DM1->RepBuffer;
        const TField *code = buffer->FieldByName(QStringLiteral("ROWNUM"));
        // Grid rows and buffer rows share the same numbering, so the row found in the buffer
        // serves directly as the model row. The search goes by ROWNUM (10, 20, 30) and not by
        // position.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (buffer->ValueAt(r, code).toInt() == rowNum)
                return grid->model()->index(r, column);
        // With no row of that number the result is an invalid index, whose row and column are both
        // -1.
        return {};
    }

    // Reads the value from the data set, not the text the grid paints, so display formats play no
    // part: a typed "100,5" compares as the number 100.5, while Cell().data() would give formatted
    // text.
    static QVariant CellValue(TFormRepData *w, int rowNum, int colNum)
    {
        const QModelIndex index = Cell(w, rowNum, colNum);
        return DM1->RepBuffer->ValueAt(index.row(), w->mainGrid->ColumnField(index.column()));
    }

    // Types a text into a cell as a user does and presses Enter.
    static void Type(TFormRepData *w, int rowNum, int colNum, const QString &text)
    {
        TrDBGrid *grid = w->mainGrid;
        grid->setFocus();
        grid->setCurrentIndex(Cell(w, rowNum, colNum));
        // The first character goes to the grid and opens the cell editor, which then takes the
        // focus; the rest goes to whatever has the focus now. For "100,5" the grid gets "1" and
        // the editor "00,5". A one-character text leaves nothing for the second call.
        QTest::keyClicks(grid, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        // The focus widget is asked for again because Return has to reach the open editor, which
        // commits the text. The cursor then moves to the next column of the same row, so the row
        // is still not posted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // Leaves the current row, which posts it.
    static void LeaveRow(TFormRepData *w)
    {
        TrDBGrid *grid = w->mainGrid;
        const QModelIndex current = grid->currentIndex();
        // Any other row will do: from the first row the cursor goes to the second, from all others
        // to the first. The grid therefore needs at least two rows. The column is kept.
        const int other = current.row() == 0 ? 1 : 0;
        grid->setCurrentIndex(grid->model()->index(other, current.column()));
    }

    static void CloseWindow(TFormRepData *w)
    {
        w->close();
        // Lets work that closing has left queued run before a test asks for Instance() or counts
        // work table rows. When the close goes through, Instance() is null afterwards and w must
        // not be used again; only a refused close leaves it valid.
        QApplication::processEvents();
    }

private slots:
    // Modes are written as numbers here and in the other tables: 0 is new, 1 is edit, 2 is view.
    // Only new and view have a suffix; edit shows the bare caption.
    void captionForMode_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("Ф1 за 2025 год - ООО Север");
        QTest::newRow("new replaces the suffix") << base + " [Просмотр]" << 0 << base + " [Новый]";
        QTest::newRow("new appends when there is none") << base << 0 << base + " [Новый]";
        QTest::newRow("edit removes the suffix") << base + " [Новый]" << 1 << base;
        QTest::newRow("view replaces the suffix") << base + " [Новый]" << 2 << base + " [Просмотр]";
        // The caption is cut at the first " [", not the last, so the bracketed part of the name
        // goes together with the old suffix before the new one is added.
        QTest::newRow("a name holding \" [\" loses the rest")
            << "Ф1 за 2025 год - ООО Север [бывш. Юг] [Новый]" << 2 << "Ф1 за 2025 год - ООО Север [Просмотр]";
    }

    void captionForMode()
    {
        QFETCH(QString, caption);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // The table holds the mode as int because that is simple to fetch; the function takes a
        // quint8.
        QCOMPARE(TFormRepData::CaptionForMode(caption, quint8(mode)), expected);
    }

    // In the sheet column "-" stands for a template without a print form and an empty text for the
    // generic sheet; the test turns them into NULL and a generated sheet code. Null titles must
    // lead to the default words, and the author's own words must replace those defaults
    // everywhere.
    void sameColumnSameWordEverywhere_data()
    {
        QTest::addColumn<QString>("sheet");       // the template's print form
        QTest::addColumn<QVariant>("numberTitle"); // the template's titles of the two row columns
        QTest::addColumn<QVariant>("codeTitle");
        QTest::addColumn<QString>("numberWord");  // what the data window heads them with
        QTest::addColumn<QString>("codeWord");
        QTest::addColumn<bool>("printsCodes");    // the print's code column holds the form's codes
        const QString number = QStringLiteral("№ строки");
        const QString code = QStringLiteral("Код");
        QTest::newRow("statutory balance sheet") << "F1" << QVariant(number) << QVariant(code) << number << code << true;
        // The same titles as the row above but another form: here the print's code column carries
        // the row numbers, so its heading has to be the number word although the rows do have
        // codes.
        QTest::newRow("statutory form with numbers in the code column")
            << "F22" << QVariant(number) << QVariant(code) << number << code << false;
        QTest::newRow("generic sheet") << "" << QVariant(number) << QVariant(code) << number << code << false;
        QTest::newRow("no print form, a table only") << "-" << QVariant(number) << QVariant(code) << number << code << false;
        QTest::newRow("statutory, the template names none") << "F1" << QVariant() << QVariant() << number << code << true;
        QTest::newRow("generic, the template names none") << "" << QVariant() << QVariant() << number << code << false;
        QTest::newRow("statutory, the author's own words")
            << "F1" << QVariant(QStringLiteral("Стр.")) << QVariant(QStringLiteral("Шифр")) << "Стр." << "Шифр" << true;
        QTest::newRow("generic, the author's own words")
            << "" << QVariant(QStringLiteral("Стр.")) << QVariant(QStringLiteral("Шифр")) << "Стр." << "Шифр" << false;
    }

    void sameColumnSameWordEverywhere()
    {
        // The data window, the printed page and the exported table name the row's number and
        // the form's code of a row each by one word, and the column a word heads holds the
        // same thing in all three.
        QFETCH(QString, sheet);
        QFETCH(QVariant, numberTitle);
        QFETCH(QVariant, codeTitle);
        QFETCH(QString, numberWord);
        QFETCH(QString, codeWord);
        QFETCH(bool, printsCodes);
        KV_FIXTURE(f);
        const bool printed = sheet != QLatin1String("-");
        const QVariant sheetCode = !printed ? QVariant() : QVariant(sheet.isEmpty() ? GenericSheetCode(2) : sheet);
        // Both row columns are switched on, so the data window shows number and code side by side
        // and the test can tell which of the two the print has taken.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPORT = ?, SHOWROWNUM = '1', SHOWROWCODE = '1', "
                                       "NAMEROWNUM = ?, NAMEROWCODE = ? WHERE REPID = ?"),
                        {sheetCode, numberTitle, codeTitle, f.T.RepId}));
        // The codes differ from the row numbers 10, 20 and 30, so a mix-up of the two columns
        // shows. They are also not in ascending order, which lets the later comparison prove that
        // codes follow their rows.
        const QStringList formCodes{QStringLiteral("2110"), QStringLiteral("2120"), QStringLiteral("2100")};
        for (int i = 0; i < f.T.RowIds.size() && i < formCodes.size(); ++i)
            KV_DB(f.Db.Exec(QStringLiteral("UPDATE \"ROW\" SET ROWCODE = ? WHERE ROW_ID = ?"),
                            {formCodes.at(i), f.T.RowIds.at(i)}));
        // The updates went straight to the database, past the data sets. Without these refreshes
        // the window would be built from the template and rows read earlier.
        f.Dm->Report->Refresh();
        f.Dm->Row->Refresh();
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);

        // The data window: word -> the texts of its column, by row number.
        QAbstractItemModel *model = w->mainGrid->model();
        TDataSet *buffer = DM1->RepBuffer;
        const TField *rowNum = buffer->FieldByName(QStringLiteral("ROWNUM"));
        // Outer key is the column's heading, inner key the row number. Two columns under the same
        // heading would overwrite each other's texts here, and the checks below would then fail.
        QMap<QString, QMap<int, QString>> window;
        for (int c = 0; c < model->columnCount(); ++c)
            for (int r = 0; r < model->rowCount(); ++r)
                window[model->headerData(c, Qt::Horizontal).toString()].insert(
                    buffer->ValueAt(r, rowNum).toInt(), model->index(r, c).data().toString());
        // Checked first, and with the headings found in the message, because value() on a missing
        // word would quietly give an empty map and a failure that is hard to read.
        QVERIFY2(window.contains(numberWord) && window.contains(codeWord),
                 qPrintable(QStringList(window.keys()).join(QStringLiteral(" | "))));
        // QMap returns its values in key order, so the codes come out by row number: 10 gives
        // 2110, 20 gives 2120, 30 gives 2100.
        QCOMPARE(window.value(codeWord).values(), formCodes);

        TReportSheets sheets;
        TReportTable table;
        // With a print form the table is taken from the main sheet, the one that is also printed
        // below. Without one it is built from the work table directly, and there is no page to
        // look at.
        if (printed) {
            KV_DB(sheets = BuildReportSheets(DM1, buffer));
            QVERIFY(sheets.Main && sheets.Main->Table);
            table = *sheets.Main->Table;
        } else {
            KV_DB(table = ReportTableOfWorkTable(DM1, buffer));
        }
        QCOMPARE(table.CodeIsRowCode, printsCodes);
        // The exported table's header, as a spreadsheet program reads it.
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("t.csv"));
        KV_DB(WriteReportTableCsv(table, csv, QLatin1Char(',')));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The byte order mark at the start of the file would otherwise stick to the first heading.
        // The headings are parted by semicolons; the comma passed to the writer above is not the
        // field separator.
        const QStringList header = QString::fromUtf8(file.readLine()).remove(QChar(0xFEFF)).trimmed().split(QLatin1Char(';'));
        // The code column stands directly before the first value column. value() gives an empty
        // text when the header is too short, so a wrong file fails the comparison instead of
        // stopping the program.
        const QString heading = header.value(table.FirstValueColumn() - 1);
        QCOMPARE(heading, printsCodes ? codeWord : numberWord);
        int rows = 0;
        for (const TReportTableRow &row : table.Rows) {
            if (row.RowKind != TReportTableRow::Data)
                continue;
            // Compares texts, so the number has to be formatted alike on both sides. With
            // printsCodes row 10 must read "2110" in both; without it both must show the same row
            // number text.
            QCOMPARE(table.CodeOf(row), window.value(heading).value(row.RowNum));
            ++rows;
        }
        // Without this count the loop above would also succeed on a table that has no data rows at
        // all.
        QCOMPARE(rows, int(formCodes.size()));
        // The printed page heads its code column so too, and never names the other column.
        if (!printed) {
            CloseWindow(w);
            return;
        }
        TQRPrinter *pages = nullptr;
        KV_DB(pages = sheets.Main->generate());
        QStringList texts;
        for (const TQRPage &p : pages->pages())
            texts << p.texts();
        QVERIFY2(texts.contains(heading), qPrintable(texts.join(QStringLiteral(" | "))));
        // The list is searched for a whole text equal to the word, so a longer title that merely
        // contains it does not count as naming the other column.
        QVERIFY2(!texts.contains(printsCodes ? numberWord : codeWord), qPrintable(texts.join(QStringLiteral(" | "))));
        CloseWindow(w);
    }

    // With its column records deleted the template has no figure columns, yet the window must
    // still open. Left are the name column and the code column, both fixed; the number column is
    // absent because SHOWROWNUM is '0'. The code column takes its title from NAMEROWCODE and a
    // width of 11 characters.
    void templateWithoutColumnRecords()
    {
        KV_FIXTURE(f);
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET SHOWROWNUM = '0', SHOWROWCODE = '1', NAMEROWCODE = 'Обозн.' "
                                       "WHERE REPID = ?"),
                        {f.T.RepId}));
        KV_DB(f.Db.Exec(QStringLiteral("DELETE FROM \"COLUMN\" WHERE REPORT = ?"), {f.T.RepId}));
        f.Dm->Report->Refresh();
        f.Dm->Column->Refresh();
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        QStringList titles;
        for (int c = 0; c < w->mainGrid->model()->columnCount(); ++c)
            titles << w->mainGrid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("Показатель"), QStringLiteral("Обозн.")}));
        QCOMPARE(w->mainGrid->FixedCols(), 2);
        QCOMPARE(w->mainGrid->columnWidth(1), w->mainGrid->CharsWidth(11));
        CloseWindow(w);
    }

    void gridIsBuiltFromTheTemplate()
    {
        KV_FIXTURE(f);
        // Column 2 has two records: the later one gives label and format; column 1 has no format.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET DATE2 = '2025-12-31' WHERE COLID = ?"), {f.T.ColIds[1]}));
        // Both records carry COLNUM 2 and follow each other in time: the first ends with 2025, the
        // second starts with 2026. They have to give one grid column, so the title list below has
        // four entries and not five.
        KV_DB(f.Db.Exec(QStringLiteral("INSERT INTO \"COLUMN\" (COLID, REPORT, SUMMARY, COLNUM, TITLE, FORMAT, DATE1) "
                                       "VALUES (1, ?, '0', 2, 'Новая графа', '0.0', '2026-01-01')"),
                        {f.T.RepId}));
        f.Dm->Column->Refresh();
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        TDataSet *buffer = f.Dm->RepBuffer;
        // The work table is shared between entries, so the filter on DATAID is what limits the
        // window to its own three rows.
        QCOMPARE(buffer->Filter(), QStringLiteral("DATAID=%1").arg(f.JanEntry));
        QCOMPARE(w->mainGrid->model()->rowCount(), 3);
        QStringList titles;
        for (int c = 0; c < w->mainGrid->model()->columnCount(); ++c)
            titles << w->mainGrid->model()->headerData(c, Qt::Horizontal).toString();
        // A figure column's title is its number, a point and the label, as in "1. Графа 1". The
        // two row columns carry no number.
        QCOMPARE(titles, (QStringList{QStringLiteral("Показатель"), QStringLiteral("№ строки"), QStringLiteral("1. Графа 1"),
                                      QStringLiteral("2. Новая графа")}));
        QCOMPARE(w->mainGrid->FixedCols(), 2);
        // Columns 0 and 1 are fixed, so the cursor starts on the first column that holds figures.
        QCOMPARE(w->mainGrid->SelectedColumn(), 2);
        // A column without a format of its own gets this default, which drops empty decimals: 1
        // shows as "1" below. Column 2 with '0.0' shows its 2 as "2,0".
        QCOMPARE(buffer->FieldByName(QStringLiteral("COL1"))->DisplayFormat(), QStringLiteral("#,##0.##"));
        QCOMPARE(buffer->FieldByName(QStringLiteral("COL2"))->DisplayFormat(), QStringLiteral("0.0"));
        QCOMPARE(buffer->FieldByName(QStringLiteral("ROWNUM"))->DisplayFormat(), QStringLiteral("000"));
        QCOMPARE(Cell(w, 10, 1).data().toString(), QStringLiteral("1"));
        QCOMPARE(Cell(w, 10, 2).data().toString(), QStringLiteral("2,0"));
        QCOMPARE(w->mainGrid->columnWidth(2), w->mainGrid->CharsWidth(18));
        QCOMPARE(w->mainGrid->columnWidth(0), w->mainGrid->CharsWidth(41));
        // Four digits, or wider where the title's longest word needs it.
        QVERIFY(w->mainGrid->columnWidth(1) >= w->mainGrid->CharsWidth(4));
        // Only the figures can be typed; the row's name and code come from the template.
        QVERIFY(!(w->mainGrid->model()->flags(w->mainGrid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(w->mainGrid->model()->flags(Cell(w, 10, 1)) & Qt::ItemIsEditable);
        // The expected caption is put together from the current records of these two data sets, so
        // they must stand on the entry's template and period before the comparison.
        f.Dm->Report->Locate(QStringLiteral("REPID"), f.T.RepId);
        f.Dm->Period->Locate(QStringLiteral("PERID"), f.Jan);
        QCOMPARE(w->windowTitle(), f.Dm->ReportCodeName->AsString() + QLatin1Char(' ') + f.Dm->PeriodNAME1->AsString()
                                       + QStringLiteral(" - ") + f.Dm->GetObjectName(f.Branch1));
        // Computed cells in the button face colour, the others on the grid's own background.
        QFont font;
        QColor background;
        w->DBGrid1GetCellParams(Cell(w, 30, 1), font, background, false);
        QCOMPARE(background, QApplication::palette().color(QPalette::Button));
        // Reset to an invalid colour, because the handler leaves the colour alone for an ordinary
        // cell. Otherwise the button colour from the call before would still be there and the next
        // check would prove nothing.
        background = QColor();
        w->DBGrid1GetCellParams(Cell(w, 10, 1), font, background, false);
        QVERIFY(!background.isValid());
        QVERIFY(!font.bold());
        CloseWindow(w);
    }

    void headersReadableAtNormalSize()
    {
        // Every word of a column's title is seen whole: the section is as wide as its longest
        // word and the title row as tall as the wrapped lines ("№ строки" in a column of four
        // digits, a long title over a figure column).
        KV_FIXTURE(f);
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET TITLE = 'На 31 декабря года, предшествующего предыдущему' "
                                       "WHERE COLID = ?"),
                        {f.T.ColIds[0]}));
        f.Dm->Column->Refresh();
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        // The header's sizes are measured below, so pending layout events have to be handled
        // first.
        QApplication::processEvents();
        TrDBGrid *grid = w->mainGrid;
        QHeaderView *header = grid->horizontalHeader();
        const QFontMetrics metrics(header->font());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            // The style keeps a margin on both sides of the text, so a title has two margins less
            // than the section's width to itself.
            const int room = header->sectionSize(c) - 2 * margin;
            // Wrapping breaks lines at spaces, so a title can be wrapped without loss only if its
            // longest single word fits.
            for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                QVERIFY2(metrics.horizontalAdvance(word) <= room,
                         qPrintable(QStringLiteral("%1: '%2' %3 > %4").arg(title, word).arg(metrics.horizontalAdvance(word)).arg(room)));
            // The rectangle's height of 100000 is meant as no limit at all: the result is the
            // height the title takes when wrapped to the real width, and that must fit into the
            // header row.
            const int lines = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::AlignCenter | Qt::TextWordWrap, title).height();
            QVERIFY2(lines <= header->height() - 2 * margin,
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(title).arg(lines).arg(header->height() - 2 * margin)));
        }
        CloseWindow(w);
    }

    // One long session in which the steps build on each other: the recomputed total needs the
    // figure typed at the start, and the reopening at the end needs the save. Changing a figure
    // early on changes the numbers expected later.
    void typicalWork()
    {
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        QVERIFY(!w->Modified);
        // A figure typed into row 010 replaces the cell; Enter moves on to the next column.
        Type(w, 10, 1, QStringLiteral("100,5"));
        QCOMPARE(CellValue(w, 10, 1), QVariant(100.5));
        QCOMPARE(w->mainGrid->currentIndex(), Cell(w, 10, 2));
        // A text that is not a number is refused and changes nothing.
        Type(w, 20, 1, QStringLiteral("1o0"));
        QCOMPARE(CellValue(w, 20, 1), QVariant(11.0));
        QCOMPARE(f.Messages.size(), 1);
        QVERIFY(f.Messages.last().Text.contains(QStringLiteral("1o0")));
        // Type() ends inside row 020, and only leaving that row is sure to post what is still
        // being edited. Modified and PendingUpdates are checked after that.
        LeaveRow(w);
        QVERIFY(w->Modified);
        QVERIFY(w->PendingUpdates);
        // Edited cells are bold in edit mode until the edits are applied.
        QFont font;
        QColor background;
        w->DBGrid1GetCellParams(Cell(w, 10, 1), font, background, false);
        QVERIFY(font.bold());
        // Enter on the computed cell recomputes it on the server: 100.5 + 11.
        w->mainGrid->setCurrentIndex(Cell(w, 30, 1));
        // On a computed cell the first Enter recomputes and keeps the cursor in place so the
        // result can be seen. Only a second Enter moves on. Coming back to the cell starts this
        // over, as the lines below check.
        QTest::keyClick(w->mainGrid, Qt::Key_Return);
        QCOMPARE(CellValue(w, 30, 1), QVariant(111.5));
        QCOMPARE(w->mainGrid->currentIndex(), Cell(w, 30, 1));
        // The next Enter moves on; coming back, Enter recomputes again.
        QTest::keyClick(w->mainGrid, Qt::Key_Return);
        QCOMPARE(w->mainGrid->currentIndex(), Cell(w, 30, 2));
        w->mainGrid->setCurrentIndex(Cell(w, 30, 1));
        QTest::keyClick(w->mainGrid, Qt::Key_Return);
        QCOMPARE(w->mainGrid->currentIndex(), Cell(w, 30, 1));
        // Delete empties a figure typed by the user.
        w->mainGrid->setCurrentIndex(Cell(w, 20, 2));
        QTest::keyClick(w->mainGrid, Qt::Key_Delete);
        QVERIFY(CellValue(w, 20, 2).isNull());
        QVERIFY(f.Errors.isEmpty());
        // Saving writes the figures back and keeps the window open.
        LeaveRow(w);
        QVERIFY(ASaveRepEnabled());
        ASaveRepExecute();
        QVERIFY(!ASaveRepEnabled());
        // Both the typed 100.5 and the recomputed 111.5 must have reached the stored entry. The
        // total is stored as the window held it.
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(100.5));
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[2], 1), QVariant(111.5));
        QVERIFY(TFormRepData::Instance());
        // Closing asks nothing now and erases the window's rows.
        const qsizetype asked = f.Messages.size();
        CloseWindow(w);
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.Messages.size(), asked);
        QCOMPARE(f.BufferRows(f.JanEntry), 0);
        // Reopened, the window shows the saved figures.
        w = Open(f, f.JanEntry, TFormRepData::ModeView);
        QVERIFY(w);
        QCOMPARE(CellValue(w, 10, 1), QVariant(100.5));
        QCOMPARE(CellValue(w, 30, 1), QVariant(111.5));
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" [Просмотр]")));
        CloseWindow(w);
        QVERIFY(f.Errors.isEmpty());
    }

    // Enter keeps the cursor in the row, whereas Down leaves it. So this one key has to commit the
    // editor's text, move to row 020 in the same column and post row 010.
    void arrowDownCommitsAndPosts()
    {
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        TrDBGrid *grid = w->mainGrid;
        grid->setFocus();
        grid->setCurrentIndex(Cell(w, 10, 2));
        // The first "3" opens the editor and the second goes into it, which makes 33.
        QTest::keyClicks(grid, QStringLiteral("3"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(grid->currentIndex(), Cell(w, 20, 2));
        QCOMPARE(CellValue(w, 10, 2), QVariant(33.0));
        QCOMPARE(f.Dm->RepBuffer->State(), dsBrowse); // leaving the row posted it
        QVERIFY(w->Modified);
        QVERIFY(w->PendingUpdates);
        CloseWindow(w);
    }

    void recomputeTakesTheRowBeingEdited()
    {
        // Column 3 = column 1 + column 2 in every row. A figure typed into column 1 and not yet
        // posted (the cursor is still in the row) counts when column 3 of the row is recomputed.
        KV_FIXTURE(f);
        TTestTemplate t;
        int entry = 0;
        try {
            TTestData data(f.Db);
            TTemplateDef def;
            def.Code = QStringLiteral("Ф-2");
            def.Rows = 2;
            def.Columns = 3;
            // SummaryColumns counts from zero, so 2 marks the third column as computed. The
            // condition below names the same column as t.ColIds[2] and takes the first two columns
            // as its elements.
            def.SummaryColumns = {2};
            t = data.Template(def);
            data.Condition(t.RepId, QVariant(), t.ColIds[2], QStringLiteral("E"), true,
                           {TTestElement{0, t.ColIds[0], 1}, TTestElement{0, t.ColIds[1], 1}});
            entry = data.FilledEntry(f.Branch1, t, f.Jan, 1); // row 010: 1 2 3
        } catch (const std::exception &e) {
            QFAIL(qPrintable(TTestDatabase::Describe(e)));
        }
        // The template and its entry were written directly to the database after the fixture was
        // set up, so the data sets must read them before Open() can find the entry.
        f.Dm->Report->Refresh();
        f.Dm->Column->Refresh();
        f.Dm->ReportList->Refresh();
        TFormRepData *w = Open(f, entry, TFormRepData::ModeEdit);
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("100"));
        QCOMPARE(f.Dm->RepBuffer->State(), dsEdit); // still in the row
        // Column 3 is in the same row, so moving there does not post it and the 100 is still an
        // unposted edit.
        w->mainGrid->setCurrentIndex(Cell(w, 10, 3));
        QTest::keyClick(w->mainGrid, Qt::Key_Return);
        // 100 + 2 = 102. A computation from the posted figures alone would give 1 + 2 = 3, the
        // value the cell had already.
        QCOMPARE(CellValue(w, 10, 3), QVariant(102.0));
        QVERIFY(f.Errors.isEmpty());
        CloseWindow(w);
    }

    void saveTakesTheFigureBeingTyped_data()
    {
        QTest::addColumn<bool>("editorOpen");
        QTest::newRow("typed and taken with Enter, row not left") << false;
        QTest::newRow("still in the cell editor") << true;
    }

    void saveTakesTheFigureBeingTyped()
    {
        // The save command is there as soon as a figure is typed, and saves it.
        QFETCH(bool, editorOpen);
        KV_FIXTURE(f);
        QVERIFY(f.ShowMainForm());
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        // The enabled state is read right after each step, so the actions are updated by hand
        // instead of waiting for the frame to do it.
        f.Main->UpdateActions();
        QVERIFY(!f.Main->ASaveRep->isEnabled());
        TrDBGrid *grid = w->mainGrid;
        grid->setFocus();
        grid->setCurrentIndex(Cell(w, 10, 1));
        QTest::keyClicks(grid, QStringLiteral("7"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        // This is the only difference between the two cases. With Enter the figure is in the row
        // but the row is not posted; without it the "75" exists only in the editor, and saving has
        // to commit it, post the row and store it.
        if (!editorOpen)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Makes sure the case really starts from the state its name promises. If the editor had
        // closed by itself, both cases would test the same thing.
        QCOMPARE(grid->IsEditing(), editorOpen);
        f.Main->UpdateActions();
        QVERIFY(f.Main->ASaveRep->isEnabled());
        f.Main->ASaveRep->trigger();
        QVERIFY(f.Errors.isEmpty());
        // The value has to be in the stored entry, not just in the work table. Modified false and
        // the disabled action then show that nothing is left to save.
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(75.0));
        QVERIFY(!w->Modified);
        f.Main->UpdateActions();
        QVERIFY(!f.Main->ASaveRep->isEnabled());
        CloseWindow(w);
        QVERIFY(f.Messages.isEmpty()); // saved: closing asks nothing
    }

    void refreshKeepsTheEdits()
    {
        // The frame's Refresh on the data window re-reads the work table: the figures typed and
        // posted stay, and a later save writes them.
        KV_FIXTURE(f);
        QVERIFY(f.ShowMainForm());
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("42"));
        // Only posted figures are in the work table that Refresh reads again, so the row is left
        // before refreshing.
        LeaveRow(w);
        QVERIFY(w->PendingUpdates);
        f.Main->UpdateActions();
        QVERIFY(f.Main->ARefresh->isEnabled());
        f.Main->ARefresh->trigger();
        QApplication::processEvents();
        QVERIFY(f.Errors.isEmpty());
        QCOMPARE(CellValue(w, 10, 1), QVariant(42.0));
        // Re-reading must not clear the window's knowledge of unsaved edits, or the save command
        // would be disabled and closing would drop the 42 without asking.
        QVERIFY(w->Modified);
        f.Main->UpdateActions();
        QVERIFY(f.Main->ASaveRep->isEnabled());
        f.Main->ASaveRep->trigger();
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(42.0));
        CloseWindow(w);
    }

    void calculatingTheEntryBeingEdited_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("calculated");
        QTest::newRow("edit mode: refused, the edits stay") << 1 << false;
        QTest::newRow("view mode: the window closes, the entry is calculated") << 2 << true;
    }

    void calculatingTheEntryBeingEdited()
    {
        // The stored total is wrong (0); the window holds a typed figure. Calculating the entry
        // while its figures are being edited would be overwritten by the window's save.
        QFETCH(int, mode);
        QFETCH(bool, calculated);
        KV_FIXTURE(f);
        // With the stored total at 0 instead of 12 the test can tell whether the calculation ran:
        // 1 + 11 = 12 if it did, still 0 if it was refused.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 0 WHERE DATAID = ? AND \"ROW\" = ?"),
                        {f.JanEntry, f.T.RowIds[2]}));
        TFormRepData *w = Open(f, f.JanEntry, mode);
        QVERIFY(w);
        if (mode == TFormRepData::ModeEdit) {
            Type(w, 10, 2, QStringLiteral("50"));
            LeaveRow(w);
        }
        // The calculation has no argument and works on the register's current entry, so the
        // register is placed on it again just before the call.
        QVERIFY(f.LocateEntry(f.JanEntry));
        SBCalcClick();
        QApplication::processEvents();
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[2], 1), calculated ? QVariant(12.0) : QVariant(0.0));
        QCOMPARE(TFormRepData::Instance() != nullptr, !calculated);
        if (!calculated) {
            QCOMPARE(f.Messages.size(), 1);
            QCOMPARE(f.Messages.first().Icon, QMessageBox::Warning);
            QCOMPARE(CellValue(w, 10, 2), QVariant(50.0));
            // Saving after the refusal shows that the edits were not only still visible but still
            // known as changes to be written.
            ASaveRepExecute();
            QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 2), QVariant(50.0));
            CloseWindow(w);
        }
        QVERIFY(f.Errors.isEmpty());
    }

    // When the recomputed value equals the one in the cell, the row must not go into editing.
    // Otherwise looking at a correct total would mark the window as modified and closing it would
    // ask about saving.
    void recomputeLeavesEqualCellAlone()
    {
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        w->mainGrid->setCurrentIndex(Cell(w, 30, 2));
        w->onGridDoubleClicked(); // 2 + 12 = 14 already
        QVERIFY(!w->Modified);
        QCOMPARE(f.Dm->RepBuffer->State(), dsBrowse);
        // Double click on a cell that is not computed does nothing either.
        w->mainGrid->setCurrentIndex(Cell(w, 10, 2));
        w->onGridDoubleClicked();
        QVERIFY(!w->Modified);
        // Enter with Shift held does not recompute.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPDATA SET COL2 = 50 WHERE DATAID = ? AND \"ROW\" = ?"),
                        {f.JanEntry, f.T.RowIds[0]}));
        CloseWindow(w);
        w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        w->mainGrid->setCurrentIndex(Cell(w, 30, 2));
        QTest::keyClick(w->mainGrid, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(CellValue(w, 30, 2), QVariant(14.0));
        // Plain Enter gives 50 + 12 = 62. That the cell still held 14 just before shows that
        // Shift+Enter had not computed anything.
        QTest::keyClick(w->mainGrid, Qt::Key_Return);
        QCOMPARE(CellValue(w, 30, 2), QVariant(62.0));
        QVERIFY(w->Modified);
        CloseWindow(w);
    }

    void recomputeWithEmptyElements()
    {
        KV_FIXTURE(f);
        // Both elements of the total are empty: the total becomes empty too.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPDATA SET COL1 = NULL WHERE DATAID = ? AND \"ROW\" IN (?, ?)"),
                        {f.JanEntry, f.T.RowIds[0], f.T.RowIds[1]}));
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        QCOMPARE(CellValue(w, 30, 1), QVariant(12.0));
        w->mainGrid->setCurrentIndex(Cell(w, 30, 1));
        w->onGridDoubleClicked();
        // Empty elements are not taken as zeros: the sum of nothing is empty, not 0. The change
        // from 12 to empty counts as an edit like any other.
        QVERIFY(CellValue(w, 30, 1).isNull());
        QVERIFY(w->Modified);
        QVERIFY(f.Errors.isEmpty());
        CloseWindow(w);
    }

    // The stored column tells the outcomes apart: 7 is the figure typed in the test, 1 the one the
    // entry had. New mode asks in other words but follows the same rule.
    void closingQuestion_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<double>("stored");

        QTest::newRow("edit, Yes saves and closes") << 1 << int(QMessageBox::Yes) << "Сохранить сделанные изменения?" << false << 7.0;
        QTest::newRow("edit, No drops and closes") << 1 << int(QMessageBox::No) << "Сохранить сделанные изменения?" << false << 1.0;
        QTest::newRow("edit, Cancel keeps the window") << 1 << int(QMessageBox::Cancel) << "Сохранить сделанные изменения?" << true << 1.0;
        QTest::newRow("new, Yes saves") << 0 << int(QMessageBox::Yes) << "Сохранить новые данные?" << false << 7.0;
    }

    void closingQuestion()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, stays);
        QFETCH(double, stored);

        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, mode);
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("7"));
        // The question is asked and answered while close() is still running, so the answer has to
        // be waiting before that.
        f.Answers.push_back(QMessageBox::StandardButton(answer));
        CloseWindow(w); // the edited row is posted by the closing itself
        QCOMPARE(f.Messages.size(), 1);
        QCOMPARE(f.Messages.first().Text, question);
        QCOMPARE(f.Messages.first().Icon, QMessageBox::Question);
        QCOMPARE(f.Messages.first().Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(TFormRepData::Instance() != nullptr, stays);
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1).toDouble(), stored);
        // A window that stays keeps its three rows in the work table; a closed one has erased
        // them, whether its edits were saved or dropped.
        QCOMPARE(f.BufferRows(f.JanEntry), stays ? 3 : 0);
        if (stays) {
            QCOMPARE(CellValue(w, 10, 1), QVariant(7.0)); // the edits are still there
            // After Cancel the window still has its edits, so the next closing asks again and
            // needs an answer of its own.
            f.Answers.push_back(QMessageBox::No);
            CloseWindow(w);
            QVERIFY(!TFormRepData::Instance());
        }
        QVERIFY(f.Errors.isEmpty());
    }

    // Even a window opened as new has nothing to ask about while no figure has been typed. Edit
    // mode without edits is covered by the end of typicalWork().
    void closingWithoutEditsAsksNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("new") << 0;
        QTest::newRow("view") << 2;
    }

    void closingWithoutEditsAsksNothing()
    {
        QFETCH(int, mode);
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, mode);
        QVERIFY(w);
        QCOMPARE(f.BufferRows(f.JanEntry), 3);
        CloseWindow(w);
        QVERIFY(f.Messages.isEmpty());
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.BufferRows(f.JanEntry), 0);
    }

    void viewModeIsReadOnly()
    {
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeView);
        QVERIFY(w);
        const QModelIndex cell = Cell(w, 10, 1);
        QVERIFY(!(w->mainGrid->model()->flags(cell) & Qt::ItemIsEditable));
        w->mainGrid->setCurrentIndex(cell);
        // The key that would open the editor in edit mode is sent here. No editor may open, and
        // the figure stays 1.
        QTest::keyClicks(w->mainGrid, QStringLiteral("5"));
        QVERIFY(!w->mainGrid->IsEditing());
        QCOMPARE(CellValue(w, 10, 1), QVariant(1.0));
        CloseWindow(w);
    }

    void secondOpening_data()
    {
        QTest::addColumn<int>("firstMode");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("editing window blocks with a warning") << 1 << false;
        QTest::newRow("new-mode window blocks with a warning") << 0 << false;
        QTest::newRow("viewing window is replaced") << 2 << true;
    }

    void secondOpening()
    {
        QFETCH(int, firstMode);
        QFETCH(bool, replaced);
        KV_FIXTURE(f);
        int second = 0;
        // Gives the second branch an entry for the same template and month with figures from 100
        // upwards. The register is refreshed below so that the new entry can be located.
        KV_DB(second = TTestData(f.Db).FilledEntry(f.Branch2, f.T, f.Jan, 100));
        f.Dm->ReportList->Refresh();
        TFormRepData *first = Open(f, f.JanEntry, firstMode);
        QVERIFY(first);
        QVERIFY(f.LocateEntry(second));
        // A blocked opening is no error: it warns and returns, leaving the first window as the
        // current one. A window that only views gives way without a question.
        OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit);
        QApplication::processEvents();
        TFormRepData *now = TFormRepData::Instance();
        QVERIFY(now);
        if (replaced) {
            // DataID decides which entry the window shows. The old entry's rows must be gone as
            // well, or they would stay in the shared work table with no window to erase them.
            QCOMPARE(now->DataID.toInt(), second);
            QCOMPARE(f.BufferRows(f.JanEntry), 0);
            QCOMPARE(f.BufferRows(second), 3);
            QVERIFY(f.Messages.isEmpty());
        } else {
            QCOMPARE(now, first);
            QCOMPARE(now->DataID.toInt(), f.JanEntry);
            QCOMPARE(f.BufferRows(second), 0); // nothing was loaded
            QCOMPARE(f.BufferRows(f.JanEntry), 3);
            QCOMPARE(f.Messages.size(), 1);
            QCOMPARE(f.Messages.first().Icon, QMessageBox::Warning);
            QCOMPARE(f.Messages.first().Text,
                     QStringLiteral("Не могу выполнить требуемое действие, так как\n"
                                    "в этот момент выполняется корректировка данных.\n\n"
                                    "Закройте окно с данными, а затем повторите действие."));
        }
        // Closes the window that is there now; in the replaced case first no longer points to an
        // open window.
        CloseWindow(now);
    }

    void consolidations_data()
    {
        // The source selects which procedure fills the work table and how the window names the
        // owner of the figures. OBJECT and OWNER in the last column are placeholders, replaced in
        // the test by names known only at run time.
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("curBranch"); // 0: the owner's COMPID
        QTest::addColumn<QString>("whose");
        QTest::newRow("one organisation with its branches") << 1 << 0 << "OBJECT";
        QTest::newRow("sum over the branches") << 2 << -1 << "Филиалы";
        QTest::newRow("owner with its branches") << 3 << -10 << "OWNER с филиалами";
    }

    void consolidations()
    {
        QFETCH(int, source);
        QFETCH(int, curBranch);
        QFETCH(QString, whose);
        KV_FIXTURE(f);
        KV_DB(TTestData(f.Db).FilledEntry(f.Branch2, f.T, f.Jan, 100));
        TDM1 &dm = *f.Dm;
        int dataId = 0;
        try {
            QVERIFY(CanOpenRepData());
            // One organisation's consolidation is prepared by ParentBuffer and its rows are kept
            // under the negated organisation id. The two sums come from SumBuffer, told apart by
            // TYPE -2 or -1, and are kept under the negated template id.
            if (source == 1) {
                dm.ParentBuffer->ParamByName(QStringLiteral("BRANCH"))->SetValue(f.Owner);
                dm.ParentBuffer->ParamByName(QStringLiteral("REPORT"))->SetValue(f.T.RepId);
                dm.ParentBuffer->ParamByName(QStringLiteral("PERIOD"))->SetValue(f.Jan);
                ExecProcInTransaction(dm.ParentBuffer);
                dataId = -f.Owner;
            } else {
                dm.SumBuffer->ParamByName(QStringLiteral("TYPE"))->SetValue(source == 2 ? -2 : -1);
                dm.SumBuffer->ParamByName(QStringLiteral("BRANCH"))->SetValue(f.Owner);
                dm.SumBuffer->ParamByName(QStringLiteral("REPORT"))->SetValue(f.T.RepId);
                dm.SumBuffer->ParamByName(QStringLiteral("PERIOD"))->SetValue(f.Jan);
                ExecProcInTransaction(dm.SumBuffer);
                dataId = -f.T.RepId;
            }
            // Shows rows that are already in the work table, so the procedure above must have run
            // before this call. A register opening copies the entry's rows itself.
            OpenRepData(TFormRepData::ModeView, source);
        } catch (const std::exception &e) {
            QFAIL(qPrintable(TTestDatabase::Describe(e)));
        }
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QCOMPARE(w->Mode, quint8(TFormRepData::ModeView));
        QCOMPARE(w->DataID.toInt(), dataId);
        QCOMPARE(dm.CurBranch.toInt(), curBranch == 0 ? f.Owner : curBranch);
        QCOMPARE(dm.CurReport.toInt(), f.T.RepId);
        QCOMPARE(dm.CurPeriod.toInt(), f.Jan);
        QCOMPARE(dm.CurUnit.toInt(), f.Unit);
        whose.replace(QStringLiteral("OBJECT"), dm.GetObjectName(f.Owner));
        whose.replace(QStringLiteral("OWNER"), dm.OwnerName);
        QVERIFY2(w->windowTitle().endsWith(QStringLiteral(" - ") + whose + QStringLiteral(" [Просмотр]")),
                 qPrintable(w->windowTitle()));
        // Both branches' January figures summed: 1 + 100 in row 010, column 1.
        QCOMPARE(CellValue(w, 10, 1), QVariant(101.0));
        // A sum over several entries has no single stored entry to write back to, so even its
        // ordinary cells cannot be typed into.
        QVERIFY(!(w->mainGrid->model()->flags(Cell(w, 10, 1)) & Qt::ItemIsEditable));
        QCOMPARE(f.BufferRows(dataId), 3);
        CloseWindow(w);
        QVERIFY(f.Messages.isEmpty());
        QCOMPARE(f.BufferRows(dataId), 0);
    }

    void openingATemplateNotShownFails()
    {
        KV_FIXTURE(f);
        // Another window has narrowed the template table so that the entry's template is not in it.
        SetDataSetFilter(f.Dm->Report, QStringLiteral("REPID<>%1").arg(f.T.RepId));
        QVERIFY(f.LocateEntry(f.JanEntry));
        bool failed = false;
        try {
            OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit);
        } catch (const EDatabaseError &e) {
            // The message has to name the template by its id, so an unrelated database error does
            // not pass for the expected one.
            failed = e.Message().contains(QString::number(f.T.RepId));
        }
        QVERIFY(failed);
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.BufferRows(f.JanEntry), 0); // the copied rows are erased again
        SetDataSetFilter(f.Dm->Report, QString());
        // With the filter taken off the same entry opens normally, so the failed attempt has left
        // nothing behind that blocks the next one.
        QVERIFY(Open(f, f.JanEntry, TFormRepData::ModeEdit));
    }

    void failingSaveKeepsTheEdits()
    {
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("42"));
        LeaveRow(w);
        QVERIFY(w->PendingUpdates);
        // Another user holds the stored row, so writing the figures back fails.
        auto other = f.Db.Connect();
        // The lock lives as long as this transaction, so it is held by a pointer outside the block
        // below and ended by hand later.
        auto lock = std::make_unique<fb::Transaction>(other);
        {
            // Setting COL1 to itself changes no figure but makes the row belong to the uncommitted
            // transaction. The block ends the statement before its transaction is rolled back.
            fb::Statement update(*lock, QStringLiteral("UPDATE REPDATA SET COL1 = COL1 WHERE DATAID = ? AND \"ROW\" = ?"));
            update.setParam(0, f.JanEntry);
            update.setParam(1, f.T.RowIds[0]);
            update.execute();
        }
        bool failed = false;
        try {
            ASaveRepExecute();
        } catch (const EAnyError &e) {
            // The busy entry is named; the server's text is the detail.
            failed = e.Message().contains(QStringLiteral("другой пользователь"));
        }
        QVERIFY(failed);
        // A failed save must leave everything as if it had not been tried: the window is still
        // modified, the command is still available, the cell shows 42 and the stored figure is
        // still 1.
        QVERIFY(w->Modified);
        QVERIFY(ASaveRepEnabled());
        QCOMPARE(CellValue(w, 10, 1), QVariant(42.0));
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(1.0));
        // Closing with Yes fails the same way and the window stays with its edits.
        f.Answers.push_back(QMessageBox::Yes);
        CloseWindow(w);
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(f.Errors.size(), 1);
        QCOMPARE(CellValue(w, 10, 1), QVariant(42.0));
        // Once the other user is done, another try saves.
        lock->rollback();
        // The same edits are saved with nothing typed again, which shows that the two failed
        // attempts did not use up the pending changes.
        ASaveRepExecute();
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(42.0));
        QVERIFY(!w->Modified);
        CloseWindow(w);
        QVERIFY(!TFormRepData::Instance());
    }

    void savingTellsTheStatusBar()
    {
        KV_FIXTURE(f);
        QVERIFY(f.ShowMainForm());
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        // In the frame, Delete empties the cell too (the frame's record commands do not take it).
        w->mainGrid->setCurrentIndex(Cell(w, 20, 2));
        w->mainGrid->setFocus();
        // Brings the frame's actions up to date with the focused grid, so that Delete is sent
        // under the same conditions as in real use.
        f.Main->UpdateActions();
        QTest::keyClick(w->mainGrid, Qt::Key_Delete);
        QVERIFY(CellValue(w, 20, 2).isNull());
        Type(w, 10, 1, QStringLiteral("42"));
        LeaveRow(w);
        // The status text is cleared first, so that the text found afterwards can only come from
        // this save. The same is done again before the closing below.
        f.Main->ShowStatus(QString());
        ASaveRepExecute();
        QCOMPARE(f.Main->StatusText(), QStringLiteral("Данные сохранены"));
        // Saving on closing says so too.
        Type(w, 10, 1, QStringLiteral("43"));
        LeaveRow(w);
        f.Main->ShowStatus(QString());
        f.Answers.push_back(QMessageBox::Yes);
        CloseWindow(w);
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(43.0));
        QCOMPARE(f.Main->StatusText(), QStringLiteral("Данные сохранены"));
        QVERIFY(f.Errors.isEmpty());
    }

    void calculationChangesTheState()
    {
        KV_FIXTURE(f);
        // The entry starts in state '1' and with a wrong total, so both the change of state to U
        // and the new figure can only come from the calculation.
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {f.JanEntry}));
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPDATA SET COL1 = 0 WHERE DATAID = ? AND \"ROW\" = ?"),
                        {f.JanEntry, f.T.RowIds[2]}));
        f.Dm->ReportList->Refresh();
        QVERIFY(f.ShowMainForm());
        QVERIFY(f.LocateEntry(f.JanEntry));
        SBCalcClick();
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[2], 1), QVariant(12.0));
        QCOMPARE(f.Status(f.JanEntry), QStringLiteral("U"));
        // The register shows the new state at once, on the same entry, and the status bar says
        // what was done: row 030 computed in both columns.
        QCOMPARE(f.Dm->ReportList->FieldByName(QStringLiteral("DATAID"))->AsInteger(), f.JanEntry);
        QCOMPARE(f.Dm->ReportListSTATUS->DisplayText(), QStringLiteral("Изменена"));
        // Row 030 is the one computed row and has two columns, so the count is 2, which also takes
        // the word form "ячейки".
        QCOMPARE(f.Main->StatusText(), QStringLiteral("Расчет выполнен: 2 ячейки"));
    }

    // Russian picks the word form by the last digits: 1 and 21 take "ячейка", 3 and 124 take
    // "ячейки", 0 and 5 take "ячеек". Numbers ending in 11 to 14 are the exception and take
    // "ячеек", so 112 goes by its last two digits, 12, and not by the final 2.
    void calcDoneText_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("Расчет выполнен: 0 ячеек");
        QTest::newRow("one") << 1 << QStringLiteral("Расчет выполнен: 1 ячейка");
        QTest::newRow("three") << 3 << QStringLiteral("Расчет выполнен: 3 ячейки");
        QTest::newRow("five") << 5 << QStringLiteral("Расчет выполнен: 5 ячеек");
        QTest::newRow("eleven") << 11 << QStringLiteral("Расчет выполнен: 11 ячеек");
        QTest::newRow("twelve") << 12 << QStringLiteral("Расчет выполнен: 12 ячеек");
        QTest::newRow("twenty-one") << 21 << QStringLiteral("Расчет выполнен: 21 ячейка");
        QTest::newRow("one hundred twelve") << 112 << QStringLiteral("Расчет выполнен: 112 ячеек");
        QTest::newRow("one hundred twenty-four") << 124 << QStringLiteral("Расчет выполнен: 124 ячейки");
    }

    void calcDoneText()
    {
        QFETCH(int, cells);
        QFETCH(QString, text);
        QCOMPARE(CalcDoneText(cells), text);
    }

    // The calculation refuses to run inside a transaction somebody else has started. It must
    // report this with an exception and leave that transaction open, because ending it would
    // decide over the caller's other changes.
    void calculationInsideATransactionFails()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Dm->Vesk->StartTransaction();
        bool failed = false;
        try {
            SBCalcClick();
        } catch (const EDatabaseError &) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(f.Dm->Vesk->InTransaction()); // the caller's transaction is not touched
        f.Dm->Vesk->Rollback();
    }

    void clearingTheWorkTableWhileEditing()
    {
        // Emptying the work table under a window whose figures are being edited would leave it
        // nothing to save: the window's rule refuses, and the edits are saved later.
        KV_FIXTURE(f);
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeEdit);
        QVERIFY(w);
        Type(w, 10, 1, QStringLiteral("9"));
        LeaveRow(w);
        // Yes agrees to the clearing itself, so the refusal that follows comes from the open edits
        // and not from the answer. This makes two messages: the question and then the warning.
        f.Answers.push_back(QMessageBox::Yes);
        onClearWorkTable();
        QCOMPARE(f.Messages.size(), 2);
        QCOMPARE(f.Messages.last().Icon, QMessageBox::Warning);
        QCOMPARE(f.BufferRows(f.JanEntry), 3);
        ASaveRepExecute();
        QVERIFY(f.Errors.isEmpty());
        // The rows were still there to be saved, so the 9 reaches the stored entry after the
        // refused clearing.
        QCOMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(9.0));
        CloseWindow(w);
    }

    void clearingTheWorkTable_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("Yes empties it") << int(QMessageBox::Yes) << 0;
        QTest::newRow("No leaves every row") << int(QMessageBox::No) << 3;
    }

    void clearingTheWorkTable()
    {
        QFETCH(int, answer);
        QFETCH(int, rowsLeft);
        KV_FIXTURE(f);
        // A window that only views does not stand in the way of clearing, so the answer alone
        // decides how many rows are left.
        TFormRepData *w = Open(f, f.JanEntry, TFormRepData::ModeView);
        QVERIFY(w);
        f.Answers.push_back(QMessageBox::StandardButton(answer));
        onClearWorkTable();
        QCOMPARE(f.Messages.size(), 1);
        QCOMPARE(f.Messages.first().Buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(f.Messages.first().Text.endsWith(QStringLiteral("Выполнить очистку?")));
        QCOMPARE(f.BufferRows(f.JanEntry), rowsLeft);
        // Holds for both answers: after Yes the work has been finished, and after No no
        // transaction may be left open.
        QVERIFY(!f.Dm->Vesk->InTransaction());
        CloseWindow(w);
    }
};

// Supplies main() with an application object and runs the slots. The moc file has to be included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestFormRepData)
#include "tst_formrepdata.moc"
