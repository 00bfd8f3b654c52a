// The data window's comparison columns in its grid: the previous period's and the same period
// a year earlier's figures of every value column with their changes, against the two earlier
// entries; read-only, marked as comparisons, fieldless (the grid's own fields keep their
// columns); a typed figure changes the comparison at once; what is saved holds only the entry's
// own figures and leaves the earlier entries untouched; the window's grid print carries the
// columns while they are shown and not after; a consolidation is not compared.

#include "RepTestFixture.h"

#include "components/db/DataSetModel.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "print/QRDBGridReport.h"
#include "print/QRPage.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"
#include "reports/FormRepData.h"
#include "reports/RepDataComparison.h"

#include <QBrush>
#include <QSignalSpy>

class TestRepDataComparison : public QObject
{
    Q_OBJECT

private:
    static QModelIndex Cell(TFormRepData *w, int rowNum, int colNum)
    {
        TrDBGrid *grid = w->mainGrid;
        const int column = grid->FieldColumn(QStringLiteral("COL%1").arg(colNum));
        TDataSet *buffer = DM1->RepBuffer;
        const TField *code = buffer->FieldByName(QStringLiteral("ROWNUM"));
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (buffer->ValueAt(r, code).toInt() == rowNum)
                return grid->model()->index(r, column);
        return {};
    }

    static void Type(TFormRepData *w, int rowNum, int colNum, const QString &text)
    {
        TrDBGrid *grid = w->mainGrid;
        w->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->window()));
        grid->setFocus();
        grid->setCurrentIndex(Cell(w, rowNum, colNum));
        QTest::keyClicks(grid, text.left(1));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // The text of a comparison column (part 0..5 of value column colNum) in the row of a
    // template row number.
    static QString Text(TFormRepData *w, TRepDataComparison *c, int rowNum, int colNum, int part)
    {
        const QModelIndex row = Cell(w, rowNum, 1);
        const int column = c->ComparisonColumn(colNum, part);
        if (!row.isValid() || column < 0)
            return QStringLiteral("<none>");
        return w->mainGrid->model()->index(row.row(), column).data().toString();
    }

    // Every text the window's grid print puts on its pages.
    static QStringList PrintedTexts(TFormRepData *w)
    {
        TQRDBGridReport report;
        SetUpWindowPrint(report, w->mainGrid, w->windowTitle());
        QStringList texts;
        if (!report.Build())
            return texts;
        TQRPrinter *pages = report.Report()->generate();
        for (const TQRPage &page : pages->pages())
            for (const TQRDrawCommand &c : page.commands())
                if (c.kind == TQRDrawCommand::Text)
                    texts << c.text;
        return texts;
    }

private slots:
    void comparesWithTheTwoEarlierEntries()
    {
        // Branch1: January 2026 (the fixture's: row r column c 1 + 10 r + c), February 2026
        // (100 + ...), February 2025 (50 + ...); column 1 of row 010: 1, 100, 50.
        KV_FIXTURE(f);
        TTestData data(f.Db);
        const int feb = data.FilledEntry(f.Branch1, f.T, f.Feb, 100, QStringLiteral("N"));
        const int feb25Period = data.Month(2025, 2);
        const int feb25 = data.FilledEntry(f.Branch1, f.T, feb25Period, 50, QStringLiteral("1"));
        f.Dm->ReportList->Refresh();
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(feb));
        f.Main->UpdateActions();
        QVERIFY(!f.Main->ARepDataComparison->isEnabled()); // no data window yet
        f.Main->AEditRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY2(w, qPrintable(f.Errors.join('\n')));
        f.Main->UpdateActions();
        QVERIFY(f.Main->ARepDataComparison->isEnabled());
        const int ownColumns = w->mainGrid->model()->columnCount();
        const int col1 = w->mainGrid->FieldColumn(QStringLiteral("COL1"));
        f.Main->ARepDataComparison->trigger();
        TRepDataComparison *c = TRepDataComparison::Of(w);
        QVERIFY2(c, qPrintable(f.Errors.join('\n')));
        QCOMPARE(w->mainGrid->model(), c);
        QCOMPARE(c->Comparison().Previous.DataId, f.JanEntry);
        QCOMPARE(c->Comparison().YearAgo.DataId, feb25);
        // Six columns for every value column, after the grid's own; those keep their fields.
        QCOMPARE(c->Compared(), (QList<int>{1, 2}));
        QCOMPARE(c->columnCount(), ownColumns + 12);
        QCOMPARE(w->mainGrid->FieldColumn(QStringLiteral("COL1")), col1);
        QCOMPARE(c->ComparisonColumn(1, 0), ownColumns);
        QCOMPARE(c->ComparisonColumn(2, 3), ownColumns + 9);
        for (int k = ownColumns; k < c->columnCount(); ++k)
            QVERIFY(!w->mainGrid->ColumnField(k));
        const auto title = [c](int colNum, int part) {
            return c->headerData(c->ComparisonColumn(colNum, part), Qt::Horizontal).toString();
        };
        QCOMPARE(title(1, 0), QStringLiteral("гр. 1: Январь 2026 года"));
        QCOMPARE(title(1, 2), QStringLiteral("гр. 1: изм., %"));
        QCOMPARE(title(1, 3), QStringLiteral("гр. 1: Февраль 2025 года"));
        QCOMPARE(title(2, 4), QStringLiteral("гр. 2: изм."));
        QCOMPARE(c->rowCount(), w->mainGrid->DataSetModel()->rowCount());
        // Row 020: 110 now, 11 before (+99, +900 %), 60 a year ago (+50, +83,3 %).
        QCOMPARE(Text(w, c, 20, 1, 0), QStringLiteral("11"));
        QCOMPARE(Text(w, c, 20, 1, 1), QStringLiteral("99"));
        QCOMPARE(Text(w, c, 20, 1, 2), QStringLiteral("900,0"));
        QCOMPARE(Text(w, c, 20, 1, 3), QStringLiteral("60"));
        QCOMPARE(Text(w, c, 20, 1, 4), QStringLiteral("50"));
        QCOMPARE(Text(w, c, 20, 1, 5), QStringLiteral("83,3"));
        // Column 2: 2 + 10 r.
        QCOMPARE(Text(w, c, 20, 2, 0), QStringLiteral("12"));
        QCOMPARE(Text(w, c, 20, 2, 3), QStringLiteral("61"));
        // Marked as comparisons and read-only.
        const QModelIndex compared = c->index(Cell(w, 20, 1).row(), c->ComparisonColumn(1, 0));
        QVERIFY(!(c->flags(compared) & Qt::ItemIsEditable));
        QVERIFY(c->flags(Cell(w, 20, 1)) & Qt::ItemIsEditable);
        QVERIFY(compared.data(Qt::BackgroundRole).value<QBrush>().color() != QColor(Qt::white));
        QVERIFY2(compared.data(Qt::ToolTipRole).toString().contains(QStringLiteral("не сохраняется")),
                 qPrintable(compared.data(Qt::ToolTipRole).toString()));
        QVERIFY(compared.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Январь 2026 года")));
        // The window's print carries the columns shown.
        const QStringList printed = PrintedTexts(w);
        QVERIFY2(printed.contains(QStringLiteral("гр. 1: Февраль 2025 года")), qPrintable(printed.join('|')));
        QVERIFY2(printed.contains(QStringLiteral("900,0")), qPrintable(printed.join('|')));
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));

        // A typed figure changes the comparison before it is saved, and the grid is told so.
        QSignalSpy changed(c, &QAbstractItemModel::dataChanged);
        Type(w, 10, 1, QStringLiteral("201"));
        bool toldComparison = false;
        for (const QList<QVariant> &args : changed)
            toldComparison = toldComparison
                || (args.at(0).toModelIndex().row() <= Cell(w, 10, 1).row()
                    && args.at(1).toModelIndex().row() >= Cell(w, 10, 1).row()
                    && args.at(1).toModelIndex().column() >= c->ComparisonColumn(1, 2));
        QVERIFY(toldComparison);
        QCOMPARE(Text(w, c, 10, 1, 1), QStringLiteral("200"));
        QCOMPARE(Text(w, c, 10, 1, 4), QStringLiteral("151"));
        // Keys typed on a comparison column change nothing.
        const QModelIndex typedOn = c->index(Cell(w, 20, 1).row(), c->ComparisonColumn(1, 1));
        w->mainGrid->setFocus();
        w->mainGrid->setCurrentIndex(typedOn);
        QTest::keyClicks(w->mainGrid, QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(Text(w, c, 20, 1, 1), QStringLiteral("99"));
        QCOMPARE(Cell(w, 20, 1).data().toString(), QStringLiteral("110"));
        // Saving stores the entry's own figures only; the earlier entries stay as they were.
        const auto snapshot = [&f](int dataId) {
            return f.Db.Rows(QStringLiteral("SELECT \"ROW\", COL1, COL2 FROM REPDATA WHERE DATAID = ? ORDER BY \"ROW\""),
                             {dataId});
        };
        const auto janBefore = snapshot(f.JanEntry);
        const auto yearBefore = snapshot(feb25);
        f.Main->UpdateActions();
        QVERIFY(f.Main->ASaveRep->isEnabled());
        f.Main->ASaveRep->trigger();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(201.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[1], 1), QVariant(110.0));
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPDATA WHERE DATAID = ?"), {feb}).toInt(),
                 int(f.T.RowIds.size()));
        QCOMPARE(snapshot(f.JanEntry), janBefore);
        QCOMPARE(snapshot(feb25), yearBefore);
        // The same command takes the columns away: the grid and its print are the report's own.
        f.Main->ARepDataComparison->trigger();
        QVERIFY(!TRepDataComparison::Of(w));
        QCOMPARE(w->mainGrid->model(), w->mainGrid->DataSetModel());
        QCOMPARE(w->mainGrid->model()->columnCount(), ownColumns);
        QVERIFY(!PrintedTexts(w).contains(QStringLiteral("гр. 1: Февраль 2025 года")));
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void entryWithoutEarlierOnes()
    {
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->UpdateActions();
        f.Main->AViewRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        f.Main->UpdateActions();
        f.Main->ARepDataComparison->trigger();
        TRepDataComparison *c = TRepDataComparison::Of(w);
        QVERIFY2(c, qPrintable(f.Errors.join('\n')));
        QCOMPARE(c->Comparison().Previous.DataId, 0);
        QCOMPARE(c->Comparison().YearAgo.DataId, 0);
        // Named by the period rules though the database has no such period.
        QCOMPARE(c->Comparison().Previous.PeriodName, QStringLiteral("Декабрь 2025 года"));
        QCOMPARE(Text(w, c, 10, 1, 0), QString());
        QCOMPARE(Text(w, c, 10, 1, 2), QString());
        QCOMPARE(Text(w, c, 10, 1, 3), QString());
        QVERIFY(c->headerData(c->ComparisonColumn(1, 0), Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("такого отчета нет")));
    }

    void shownWhereTheUserLooks()
    {
        // Run from the menu while the register is the active window: the data window comes to
        // the top, so that the user sees the columns the command added.
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->UpdateActions();
        f.Main->AViewRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QWidget *list = f.Main->ChildByName(QStringLiteral("FormRepList"));
        QVERIFY(list);
        f.Main->RevealChild(list);
        QApplication::processEvents();
        QCOMPARE(f.Main->ActiveChild(), list);
        f.Main->UpdateActions();
        f.Main->ARepDataComparison->trigger();
        QApplication::processEvents();
        TRepDataComparison *c = TRepDataComparison::Of(w);
        QVERIFY2(c, qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Main->ActiveChild(), w);
    }

    void firstComparisonInSight()
    {
        // At a narrow window the added columns lie beyond the grid's right edge: the command
        // brings the first of them into sight on the current line, clear of the fixed columns.
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QVERIFY(f.LocateEntry(f.JanEntry));
        f.Main->UpdateActions();
        f.Main->AViewRep->trigger();
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QWidget *sub = w->parentWidget() ? w->parentWidget() : w;
        sub->resize(320, 300);
        QApplication::processEvents();
        TrDBGrid *grid = w->mainGrid;
        const QModelIndex start = Cell(w, 20, 1);
        QVERIFY(start.isValid());
        grid->setCurrentIndex(start);
        QApplication::processEvents();
        f.Main->UpdateActions();
        f.Main->ARepDataComparison->trigger();
        QApplication::processEvents();
        TRepDataComparison *c = TRepDataComparison::Of(w);
        QVERIFY2(c, qPrintable(f.Errors.join('\n')));
        const QModelIndex first = grid->model()->index(start.row(), c->ComparisonColumn(1, 0));
        QVERIFY(first.isValid());
        const QRect cell = grid->visualRect(first);
        const QWidget *fixed = grid->findChild<QWidget *>(QStringLiteral("FixedColumns"));
        const int fixedWidth = fixed && fixed->isVisible() ? fixed->width() : 0;
        const QRect seen = grid->viewport()->rect().adjusted(fixedWidth, 0, 0, 0);
        QVERIFY2(seen.intersects(cell), qPrintable(QStringLiteral("cell at x=%1..%2, row y=%3, room x=%4..%5 h=%6")
                                                       .arg(cell.left()).arg(cell.right()).arg(cell.top())
                                                       .arg(seen.left()).arg(seen.right()).arg(seen.height())));
        QCOMPARE(grid->currentIndex().row(), start.row());
    }
};

QTEST_MAIN(TestRepDataComparison)
#include "tst_repdatacomparison.moc"
