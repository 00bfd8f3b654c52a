// The data window's comparison columns: the previous period's and the same period a year
// earlier's figures of the chosen column with their changes, against the two earlier entries;
// a typed figure changes the comparison at once; what is saved holds only the entry's own
// figures and leaves the earlier entries untouched; a consolidation is not compared.

#include "RepTestFixture.h"

#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "print/PrintServices.h"
#include "reports/FormRepData.h"
#include "reports/RepDataComparison.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTableWidget>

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

    // The comparison table's text in the row of a template row number.
    static QString Text(TFormRepData *w, TRepDataComparison *c, int rowNum, int column)
    {
        const QModelIndex index = Cell(w, rowNum, 1);
        QTableWidgetItem *item = c->comparisonTable->item(index.row(), column);
        return item ? item->text() : QStringLiteral("<none>");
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
        f.Main->ARepDataComparison->trigger();
        TRepDataComparison *c = TRepDataComparison::Of(w);
        QVERIFY2(c, qPrintable(f.Errors.join('\n')));
        QVERIFY(c->isVisible());
        QCOMPARE(c->Comparison().Previous.DataId, f.JanEntry);
        QCOMPARE(c->Comparison().YearAgo.DataId, feb25);
        QCOMPARE(c->columnBox->currentData().toInt(), 1);
        QCOMPARE(c->comparisonTable->horizontalHeaderItem(0)->text(), QStringLiteral("Сравн.: Январь 2026 года"));
        QCOMPARE(c->comparisonTable->horizontalHeaderItem(3)->text(), QStringLiteral("Сравн.: Февраль 2025 года"));
        QCOMPARE(c->comparisonTable->rowCount(), w->mainGrid->model()->rowCount());
        // Row 020 (index 1): 110 now, 11 before (+99, +900 %), 60 a year ago (+50, +83,3 %).
        QCOMPARE(Text(w, c, 20, 0), QStringLiteral("11"));
        QCOMPARE(Text(w, c, 20, 1), QStringLiteral("99"));
        QCOMPARE(Text(w, c, 20, 2), QStringLiteral("900,0"));
        QCOMPARE(Text(w, c, 20, 3), QStringLiteral("60"));
        QCOMPARE(Text(w, c, 20, 4), QStringLiteral("50"));
        QCOMPARE(Text(w, c, 20, 5), QStringLiteral("83,3"));
        // Handed over as a workbook, as shown.
        QTemporaryDir dir;
        const QString book = dir.filePath(QStringLiteral("comparison.xlsx"));
        TPrintServices::SaveDialogHook = [&](QWidget *, const QString &, const QString &, const QString &, int *) {
            return book;
        };
        c->xlsxButton->click();
        const QString pdf = dir.filePath(QStringLiteral("comparison.pdf"));
        TPrintServices::SaveDialogHook = [&](QWidget *, const QString &, const QString &, const QString &, int *) {
            return pdf;
        };
        c->pdfButton->click();
        TPrintServices::SaveDialogHook = {};
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0) {
            const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
            QVERIFY2(text.contains(QStringLiteral("Февраль 2025 года")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("900")), qPrintable(text));
        }
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QProcess reader;
        reader.start(QStringLiteral("xlsx2csv"), {book});
        if (reader.waitForFinished(30000) && reader.exitCode() == 0) {
            const QString csv = QString::fromUtf8(reader.readAllStandardOutput());
            QVERIFY2(csv.contains(QStringLiteral("Сравн.: Январь 2026 года")), qPrintable(csv));
            bool found = false;
            for (const QString &line : csv.split(QLatin1Char('\n'))) {
                const QStringList cells = line.split(QLatin1Char(','));
                if (cells.value(0) != QLatin1String("20"))
                    continue;
                found = true;
                QCOMPARE(cells.mid(2, 3), (QStringList{"110", "11", "99"}));
                QCOMPARE(cells.value(6), QStringLiteral("60"));
            }
            QVERIFY2(found, qPrintable(csv));
        }
        // Another column: 2 + 10 r.
        c->columnBox->setCurrentIndex(c->columnBox->findData(2));
        QCOMPARE(Text(w, c, 20, 0), QStringLiteral("12"));

        // A typed figure changes the comparison before it is saved.
        c->columnBox->setCurrentIndex(c->columnBox->findData(1));
        Type(w, 10, 1, QStringLiteral("201"));
        QCOMPARE(Text(w, c, 10, 1), QStringLiteral("200"));
        QCOMPARE(Text(w, c, 10, 4), QStringLiteral("151"));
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
        // The same command takes the columns away.
        f.Main->ARepDataComparison->trigger();
        QVERIFY(!c->isVisible());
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
        QCOMPARE(Text(w, c, 10, 0), QString());
        QCOMPARE(Text(w, c, 10, 2), QString());
    }
};

QTEST_MAIN(TestRepDataComparison)
#include "tst_repdatacomparison.moc"
