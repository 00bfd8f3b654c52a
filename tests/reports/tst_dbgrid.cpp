// Typing figures into the data grid: Enter and Tab move on, a typed number replaces the cell,
// a value that is not a number is refused with a message and nothing else changes.

#include "components/MessageService.h"
#include "components/widgets/DBGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

// Drives the data grid over a small in-memory model, mostly with simulated keys, and checks the
// cell values, the current cell and the messages raised. A typed figure passes from the grid to a
// line editor opened in the cell, and Enter or Tab either stores it and moves on or refuses it
// with a message and stays. Messages go to a recorder set up before each test, so nothing waits
// for a user. Other tests cover how figures are shown when they do not fit, the fixed columns, the
// row indicator and the title buttons.
class TestDBGrid : public QObject
{
    Q_OBJECT

private:
    // Builds three rows of four columns: a name in column 0, figures after it. A figure is ten
    // times the row plus the column, so row 1, column 2 holds 12 and row 2, column 3 holds 23.
    // Each cell thus has its own value and a test can tell which one changed. The parent owns the
    // model.
    QStandardItemModel *MakeModel(QObject *parent)
    {
        auto *model = new QStandardItemModel(3, 4, parent);
        for (int r = 0; r < 3; ++r) {
            model->setItem(r, 0, new QStandardItem(QStringLiteral("Строка %1").arg(r + 1)));
            for (int c = 1; c < 4; ++c) {
                auto *item = new QStandardItem;
                // Stored as a double, so the tests can compare the cell with a QVariant made from
                // a double.
                item->setData(double(10 * r + c), Qt::EditRole);
                model->setItem(r, c, item);
            }
        }
        return model;
    }

    // Requests caught by the answerer in the order they came; emptied before each test.
    QList<TMessageRequest> m_messages;

private slots:
    // Qt Test calls this before every test function and again before every data row, so a message
    // from one row never counts in the next.
    void init()
    {
        m_messages.clear();
        // Answers each request with OK at once, so a refused value cannot hold up the run with a
        // dialog. The lambda keeps a pointer to the test object, which lives as long as the tests
        // run.
        TMessageService::SetAnswerer([this](const TMessageRequest &request) {
            m_messages << request;
            return QMessageBox::Ok;
        });
    }

    void typing_data()
    {
        // Typing starts at row 0, column 1, which holds 1. A refused row therefore expects 1 still
        // in the cell, the cursor still in column 1 and one message.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("expectedRow");
        QTest::addColumn<int>("expectedColumn");
        QTest::addColumn<int>("messages");

        QTest::newRow("number with comma replaces and Enter moves right")
            << "123,5" << int(Qt::Key_Return) << QVariant(123.5) << 0 << 2 << 0;
        QTest::newRow("number with point is taken too") << "7.25" << int(Qt::Key_Enter) << QVariant(7.25) << 0 << 2 << 0;
        // The space only groups the digits, so "1 234" is stored as 1234.
        QTest::newRow("grouped digits") << "1 234" << int(Qt::Key_Return) << QVariant(1234.0) << 0 << 2 << 0;
        QTest::newRow("Tab moves right") << "5" << int(Qt::Key_Tab) << QVariant(5.0) << 0 << 2 << 0;
        // No columns are fixed here, so going back from column 1 reaches the name column 0.
        QTest::newRow("Shift+Tab moves back") << "6" << int(Qt::Key_Backtab) << QVariant(6.0) << 0 << 0 << 0;
        QTest::newRow("letters are refused and the cursor stays")
            << "abc" << int(Qt::Key_Return) << QVariant(1.0) << 0 << 1 << 1;
        // Tab is held back by a bad value just as Enter is: the cell keeps its 1 and the cursor
        // does not move.
        QTest::newRow("two separators are refused") << "1,2,3" << int(Qt::Key_Tab) << QVariant(1.0) << 0 << 1 << 1;
    }

    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QVariant, expected);
        QFETCH(int, expectedRow);
        QFETCH(int, expectedColumn);
        QFETCH(int, messages);

        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 1));
        grid.setFocus();
        // The first key opens the editor; the rest go where the focus is then, as a user's do.
        QTest::keyClicks(&grid, typed.left(1));
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        // Checked before the closing key, because a refused value and an accepted one both start
        // from an open editor.
        QVERIFY(grid.IsEditing());
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        // The first key must replace the old figure and not be added to it: typing "123,5" over 1
        // gives "123,5", not "1123,5".
        QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), typed);
        // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier, so the simulated key
        // carries both.
        Qt::KeyboardModifiers mods = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(editor, Qt::Key(key), mods);
        QCOMPARE(model->index(0, 1).data(Qt::EditRole), expected);
        QCOMPARE(grid.currentIndex().row(), expectedRow);
        QCOMPARE(grid.currentIndex().column(), expectedColumn);
        QCOMPARE(int(m_messages.size()), messages);
        // Only a refusal leaves a request to look at. Its text has to repeat what was typed, so
        // the user sees which entry was meant.
        if (messages) {
            QVERIFY(m_messages.first().Text.contains(typed));
            QCOMPARE(m_messages.first().Icon, QMessageBox::Warning);
        }
        // Nothing else in the model changed.
        QCOMPARE(model->index(0, 2).data(Qt::EditRole), QVariant(2.0));
        // The neighbours to the right and below stand for the rest of the model; their values are
        // 2 and 11 by the model's rule.
        QCOMPARE(model->index(1, 1).data(Qt::EditRole), QVariant(11.0));
    }

    // Tab steps through the cells while there is a next one and the grid keeps the focus. The
    // second control in the window is there to take the focus when the cells run out.
    void tabWithoutEditorMovesBetweenCells()
    {
        QWidget window;
        auto *grid = new TrDBGrid(&window);
        auto *after = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(after);
        QStandardItemModel *model = MakeModel(grid);
        grid->setModel(model);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        grid->setCurrentIndex(model->index(0, 1));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), model->index(0, 2));
        QVERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid->currentIndex(), model->index(0, 1));
        QVERIFY(grid->hasFocus());
        // From the last cell the focus goes on to the next control.
        grid->setCurrentIndex(model->index(2, 3));
        // Nothing follows row 2, column 3, so Tab leaves the grid. The current cell stays where it
        // was.
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        QCOMPARE(grid->currentIndex(), model->index(2, 3));
    }

    // Delete works on the current cell without opening an editor. The cell becomes null, not zero,
    // and the cursor stays.
    void deleteClearsAnEditableCell()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        // Row 2, column 3 is locked, so the second half can check that Delete leaves its 23 alone
        // and raises no message.
        model->item(2, 3)->setEditable(false);
        grid.setModel(model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(1, 2));
        QTest::keyClick(&grid, Qt::Key_Delete);
        QVERIFY(model->index(1, 2).data(Qt::EditRole).isNull());
        QCOMPARE(grid.currentIndex(), model->index(1, 2));
        // A cell that cannot be edited keeps its figure.
        grid.setCurrentIndex(model->index(2, 3));
        QTest::keyClick(&grid, Qt::Key_Delete);
        QCOMPARE(model->index(2, 3).data(Qt::EditRole), QVariant(23.0));
        QVERIFY(m_messages.isEmpty());
    }

    void editorShowsEveryDigit_data()
    {
        // The editor's text has a decimal comma, no grouping and no exponent, whatever the size of
        // the figure.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction with the comma") << 123.456 << QStringLiteral("123,456");
        QTest::newRow("fifteen digits, no exponent") << 123456789012345.0 << QStringLiteral("123456789012345");
        // Sixteen digits are written out, but only the first is significant, so the figure is
        // still shown in full.
        QTest::newRow("large round figure, no exponent") << 1e15 << QStringLiteral("1000000000000000");
        QTest::newRow("small figure, no exponent") << 0.00001 << QStringLiteral("0,00001");
        QTest::newRow("negative") << -2.5 << QStringLiteral("-2,5");
        // The sum is held as roughly 0.30000000000000004. Cut to fifteen significant digits it
        // reads 0,3.
        QTest::newRow("binary noise is not shown") << 0.1 + 0.2 << QStringLiteral("0,3");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("kopecks of millions") << 1234567.89 << QStringLiteral("1234567,89");
    }

    void editorShowsEveryDigit()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        model->item(0, 1)->setData(value, Qt::EditRole);
        grid.setModel(model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 1));
        // F2 opens the editor on the existing figure, whereas typing a digit would replace it.
        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), text);
        // Committed unchanged, the figure stays exactly what it was.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(model->index(0, 1).data(Qt::EditRole).toDouble(), value);
    }

    void tooManyDigitsAreRefused_data()
    {
        // The limit is fifteen significant digits, counted over the whole and the fractional part
        // together.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("fifteen digits") << "123456789012345" << true;
        QTest::newRow("sixteen digits") << "1234567890123456" << false;
        // Thirteen digits before the comma and two after it make fifteen, just within the limit.
        // The next row has fifteen and two, seventeen in all, and is refused.
        QTest::newRow("fifteen with a fraction") << "1234567890123,45" << true;
        QTest::newRow("seventeen with a fraction") << "123456789012345,67" << false;
        // Only the 1 is significant here; the zeros on both sides of it merely place it.
        QTest::newRow("leading and trailing zeros do not count") << "0,000000000000001000" << true;
        // The grouping spaces are not counted, but sixteen digits remain, one too many.
        QTest::newRow("grouped sixteen digits") << "1 234 567 890 123 456" << false;
    }

    void tooManyDigitsAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 1));
        grid.setFocus();
        QTest::keyClicks(&grid, typed.left(1));
        QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_messages.isEmpty(), accepted);
        if (accepted) {
            // The cell held 1 and no accepted row types the value 1, so a different figure shows
            // that the entry was stored.
            QVERIFY(model->index(0, 1).data(Qt::EditRole).toDouble() != 1.0);
            return;
        }
        // A refusal leaves the old figure in place, and the message names the limit of fifteen
        // digits.
        QCOMPARE(model->index(0, 1).data(Qt::EditRole), QVariant(1.0));
        QVERIFY(m_messages.first().Text.contains(QStringLiteral("15 значащих цифр")));
    }

    void wideFigureShowsHashesAndATip()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        model->item(0, 1)->setData(QStringLiteral("12 345 678 901,25"), Qt::DisplayRole);
        model->item(0, 0)->setData(QStringLiteral("Выручка от продажи товаров, продукции, работ, услуг"), Qt::DisplayRole);
        // Tells the grid that all columns but the first hold figures. That decides what happens to
        // a text too wide for its cell: hashes for a figure, the text itself for a name.
        grid.OnIsNumericColumn = [](int column) { return column > 0; };
        grid.setModel(model);
        // Widths are set after the model, since the header has no columns to size before it.
        grid.setColumnWidth(0, 60);
        grid.setColumnWidth(1, 40);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A figure is never cut: hashes, and the figure in the tool tip.
        QVERIFY(grid.ShownText(model->index(0, 1)).startsWith(QStringLiteral("#")));
        // Gives the full text when the cell is too narrow for it and an empty string when it fits,
        // so an empty result means no tip.
        QCOMPARE(grid.CutText(model->index(0, 1)), QStringLiteral("12 345 678 901,25"));
        // A name that does not fit keeps its text and gets the whole of it as its tip.
        QCOMPARE(grid.ShownText(model->index(0, 0)), QStringLiteral("Выручка от продажи товаров, продукции, работ, услуг"));
        QCOMPARE(grid.CutText(model->index(0, 0)), QStringLiteral("Выручка от продажи товаров, продукции, работ, услуг"));
        // Wide enough, the figure shows itself and needs no tip.
        grid.setColumnWidth(1, 300);
        QCOMPARE(grid.ShownText(model->index(0, 1)), QStringLiteral("12 345 678 901,25"));
        QCOMPARE(grid.CutText(model->index(0, 1)), QString());
        // The tip appears where the user rests the pointer.
        grid.setColumnWidth(1, 40);
        // The rectangle is in the viewport's coordinates, so the event goes to the viewport and
        // not to the grid around it.
        const QRect cell = grid.visualRect(model->index(0, 1));
        QHelpEvent tip(QEvent::ToolTip, cell.center(), grid.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid.viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("12 345 678 901,25"));
    }

    // With column 0 fixed, moving on from the last column of row 0 skips the name and lands on row
    // 1, column 1. Shift+Tab takes the same way back, past the fixed column, to row 0, column 3.
    void enterWithoutEditorWrapsToNextRow()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.SetFixedCols(1);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 3));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model->index(1, 1)); // first scrolling column of the next row
        QTest::keyClick(&grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid.currentIndex(), model->index(0, 3));
    }

    // The fixed area shows the first columns on screen, also after the user moved one there.
    void fixedColumnsFollowMovedColumns()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.SetFixedCols(1);
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The fixed area is a second table view inside the grid, found by its object name. It
        // hides the columns that are not fixed and is as wide as those that are.
        auto *fixed = grid.findChild<QTableView *>(QStringLiteral("FixedColumns"));
        QVERIFY(fixed);
        QVERIFY(!fixed->isColumnHidden(0));
        QVERIFY(fixed->isColumnHidden(2));
        QCOMPARE(fixed->width(), grid.columnWidth(0));

        grid.setColumnWidth(2, 140);
        // moveSection takes positions on screen, not model columns, so column 2 is looked up
        // first. Afterwards the order on screen is 2, 0, 1, 3, and the single fixed column is
        // model column 2.
        grid.horizontalHeader()->moveSection(grid.horizontalHeader()->visualIndex(2), 0);
        QVERIFY(fixed->isColumnHidden(0));
        QVERIFY(!fixed->isColumnHidden(2));
        QCOMPARE(fixed->horizontalHeader()->visualIndex(2), 0);
        // The fixed area takes the width of the column that moved in, 140, and not that of the
        // column that left it.
        QCOMPARE(fixed->width(), 140);

        // Moving on from the last column lands on the first scrolling one: the model's column 0.
        grid.setCurrentIndex(model->index(0, 3));
        // Column 3 is still last on screen, so Return wraps to the next row. Column 2 is fixed
        // now, which makes column 0 the first one that scrolls.
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model->index(1, 0));
    }

    void firstScrollingColumnStaysClearOfTheFixedOnes_data()
    {
        // The current cell decides how far the narrow grid scrolls, so both the fixed column and
        // the wide one are tried.
        QTest::addColumn<int>("column");
        QTest::newRow("current cell in the fixed column") << 0;
        QTest::newRow("current cell in the wide column") << 1;
    }

    // A grid still narrower than its first scrolling column (before the window's layout) is
    // scrolled to the current cell; once wide, that column begins after the fixed one, not
    // beneath it.
    void firstScrollingColumnStaysClearOfTheFixedOnes()
    {
        QFETCH(int, column);
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.SetFixedCols(1);
        grid.setColumnWidth(0, 60);
        grid.setColumnWidth(1, 300);
        // Beside the fixed 60 pixels, a grid of 160 has no room for the 300 of column 1, so making
        // a cell there current can scroll it sideways.
        grid.resize(160, 150);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(1, column));
        grid.resize(420, 150); // still narrower than all columns: the grid may scroll
        // Lets pending layout and scrolling work finish before positions are measured.
        QApplication::processEvents();
        auto *fixed = grid.findChild<QTableView *>(QStringLiteral("FixedColumns"));
        QVERIFY(fixed);
        QCOMPARE(fixed->width(), 60);
        // The position is counted from the viewport's left edge. Anything below 60 would put the
        // start of column 1 under the fixed area.
        QVERIFY2(grid.columnViewportPosition(1) >= fixed->width(),
                 qPrintable(QStringLiteral("column 1 at %1").arg(grid.columnViewportPosition(1))));
    }

    // An editor cleared and committed with Return empties the cell to null. Empty text is not
    // refused the way letters are, so no message comes.
    void emptiedCellHoldsNoFigure()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(1, 2));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("12"));
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(model->index(1, 2).data(Qt::EditRole).isNull());
        QVERIFY(m_messages.isEmpty());
    }

    // The grid asks OnKeyDown first. True means the key is used up and the cursor stays; false
    // leaves the key to the grid's own handling.
    void keyHandlerRunsBeforeMovingOn()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        int handled = 0;
        grid.OnKeyDown = [&](QKeyEvent *event) {
            // Claims only a plain Return in column 2, so the same key with Shift goes through
            // uncounted.
            if (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier && grid.SelectedColumn() == 2) {
                ++handled;
                return true;
            }
            return false;
        };
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 2));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(handled, 1);
        QCOMPARE(grid.currentIndex(), model->index(0, 2));
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ShiftModifier); // not handled, not moved
        QCOMPARE(handled, 1);
    }

    void indicatorMarksTheCurrentRow()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(1, 1));
        QHeaderView *indicator = grid.verticalHeader();
        // Taken after the current cell is set, so the picture already holds the mark for row 1.
        const QImage image = indicator->viewport()->grab().toImage();
        // Counts the dark pixels in one row of the indicator, leaving out two pixels on each side
        // so that borders do not count. Positions are in logical pixels and are scaled to the
        // image: at a ratio of 2, x = 5 reads image column 10.
        auto darkPixels = [&](int row) {
            const int top = indicator->sectionViewportPosition(row);
            const int height = indicator->sectionSize(row);
            int dark = 0;
            const qreal dpr = image.devicePixelRatio();
            for (int y = top + 2; y < top + height - 2; ++y)
                for (int x = 2; x < indicator->width() - 2; ++x)
                    if (QColor(image.pixel(int(x * dpr), int(y * dpr))).lightness() < 80)
                        ++dark;
            return dark;
        };
        // The indicator has to be wide enough to leave pixels to count once the margins are off;
        // otherwise the zero counts for rows 0 and 2 would prove nothing.
        QVERIFY(indicator->width() > 8);
        QVERIFY(darkPixels(1) > 5);
        QCOMPARE(darkPixels(0), 0);
        QCOMPARE(darkPixels(2), 0);
    }

    void titleButtonsAndSortMarker()
    {
        TrDBGrid grid;
        QStandardItemModel *model = MakeModel(&grid);
        grid.setModel(model);
        int sorted = 0;
        // Columns 2 and 3 act as buttons. The marker follows "sorted", which the click handler
        // changes, so the grid has to ask OnGetBtnParams again after a click.
        grid.OnCheckButton = [](int column) { return column >= 2; };
        grid.OnTitleBtnClick = [&](int column) { sorted = column; };
        grid.OnGetBtnParams = [&](int column) { return column == sorted; };
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &TrDBGrid::TitleBtnClick);
        // The header's signal is emitted directly in place of a mouse click. Column 1 is turned
        // down by OnCheckButton, so no click is reported and no marker appears.
        emit grid.horizontalHeader()->sectionClicked(1); // not a button
        QCOMPARE(clicks.size(), 0);
        QVERIFY(!grid.horizontalHeader()->isSortIndicatorShown());
        emit grid.horizontalHeader()->sectionClicked(3);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(sorted, 3);
        QVERIFY(grid.horizontalHeader()->isSortIndicatorShown());
        // The click set "sorted" to 3, and OnGetBtnParams is now true for that column alone, which
        // is where the marker must be.
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 3);
    }
};

// Supplies main() with a QApplication and runs the slots, each _data slot feeding the test of the
// same name. The moc include below is needed because the class is declared in this source file.
QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
