// The monitoring window in the program's main window: opened from the reports menu, its cells
// and totals as the register holds them, the problems filter, opening an entry's figures and
// creating a missing entry by double click, and the workbook it writes read back with an
// independent spreadsheet library.

#include "RepTestFixture.h"

#include "SpreadsheetProbe.h"

#include "catalogue/FilingMatrixModel.h"
#include "catalogue/FormFilingMonitor.h"
#include "components/widgets/DBLookupCombo.h"
#include "print/FilingMatrixExport.h"
#include "print/PrintServices.h"
#include "reports/FormRepData.h"
#include "reports/FormRepEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

// Opens the filing monitor from the main form and checks its matrix of organisations by templates
// against the fixture's entries. The helpers find cells by organisation and template code rather
// than by fixed position, so the tests hold when filters change the rows and columns. The tests
// change the database or the window's controls and then read the model again, send mouse events to
// the view to open or create entries, and export a workbook that an outside script turns into JSON
// for comparison.
class TestFormFilingMonitor : public QObject
{
    Q_OBJECT

private:
    // Returns null when the action is disabled or no window appears, so callers check the result
    // before using it. The period is selected by its id in the combo's item data.
    static TFormFilingMonitor *Open(TRepFixture &f, int period)
    {
        f.Main->UpdateActions();
        if (!f.Main->AFilingMonitor->isEnabled())
            return nullptr;
        f.Main->AFilingMonitor->trigger();
        QApplication::processEvents();
        auto *w = qobject_cast<TFormFilingMonitor *>(f.Child(QStringLiteral("FormFilingMonitor")));
        if (w)
            w->periodBox->setCurrentIndex(w->periodBox->findData(period));
        return w;
    }

    // The model index of an organisation's cell of the fixture's template.
    static QModelIndex CellOf(TFormFilingMonitor *w, int compId)
    {
        // Reads the matrix the model shows now, after filtering. An organisation that is filtered
        // out gives an invalid index, which the tests use to prove that it is hidden. Look the
        // cell up again after each refresh or filter change, as its row and column may have moved.
        const TFilingMatrix &m = w->Model()->Matrix();
        for (int r = 0; r < m.Organisations.size(); ++r)
            if (m.Organisations.at(r).CompId == compId)
                for (int c = 0; c < m.Templates.size(); ++c)
                    if (m.Templates.at(c).Code == QStringLiteral("Ф-1"))
                        return w->Model()->index(r, c + 1);
        // Reached when the organisation or the template is not in the shown matrix. Column 0 holds
        // the organisation names, which is why template 0 is found in column 1 above.
        return {};
    }

    // An invalid index yields an empty string, so a missing cell fails the text comparison instead
    // of stopping the test run.
    static QString Text(const QModelIndex &index) { return index.data().toString(); }

    // The totals row of a state: its value under the template.
    static QVariant TotalOf(TFormFilingMonitor *w, const QString &state, int column)
    {
        // Totals are rows of the same model as the organisations and are recognised by their
        // caption in column 0. If a state has no totals row the result is an invalid value, which
        // toInt() turns into 0.
        QAbstractItemModel *m = w->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == QStringLiteral("Итого: ") + state)
                return m->index(r, column).data();
        return {};
    }

    static void DoubleClick(TFormFilingMonitor *w, const QModelIndex &index)
    {
        // The click goes to a point in the viewport, so the cell has to be scrolled into view
        // before its rectangle is taken.
        w->matrixView->scrollTo(index);
        const QPoint at = w->matrixView->visualRect(index).center();
        // The view takes a double click only on the cell pressed before it.
        QTest::mouseClick(w->matrixView->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->matrixView->viewport(), Qt::LeftButton, {}, at);
        // Lets windows opened by the double click finish their pending events before the caller
        // looks for them.
        QApplication::processEvents();
    }

private slots:
    void cellsTotalsAndFilter()
    {
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        TFormFilingMonitor *w = Open(f, f.Jan);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Мониторинг сдачи: Январь 2026 года"));
        // The model's rows are the organisations followed by one row for each totals state. Taking
        // the totals away leaves the fixture's three organisations.
        QCOMPARE(w->Model()->rowCount() - int(FilingTotalStates(w->FullMatrix()).size()), 3);
        QCOMPARE(Text(w->Model()->index(0, 0)), QStringLiteral("Уральская группа (АО)"));
        // The four leading spaces are the indent of an organisation one level below the owner.
        QCOMPARE(Text(w->Model()->index(1, 0)), QStringLiteral("    Северный филиал (ООО)"));
        const QModelIndex b1 = CellOf(w, f.Branch1);
        QVERIFY(b1.isValid());
        QCOMPARE(w->Model()->headerData(b1.column(), Qt::Horizontal).toString(), QStringLiteral("Ф-1"));
        QCOMPARE(Text(b1), QStringLiteral("Новая"));
        QCOMPARE(b1.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
        QCOMPARE(Text(CellOf(w, f.Owner)), QStringLiteral("нет отчета"));
        // Only the first branch has a January entry, so of three organisations two are without a
        // report and one is new: 2 + 1 = 3.
        QCOMPARE(TotalOf(w, QStringLiteral("нет отчета"), b1.column()).toInt(), 2);
        QCOMPARE(TotalOf(w, QStringLiteral("Новая"), b1.column()).toInt(), 1);

        // A state written meanwhile shows after refreshing, in the register's colour.
        f.Db.Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = '1' WHERE DATAID = ?"), {f.JanEntry});
        // The update went past the window, straight to the database, so the matrix has to be read
        // again. The cell is then looked up afresh, not through b1, which belongs to the matrix
        // before the refresh.
        w->refreshButton->click();
        QCOMPARE(Text(CellOf(w, f.Branch1)), QStringLiteral("OK"));
        QCOMPARE(CellOf(w, f.Branch1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::green));
        // Only problems: the branch that filed a checked report goes.
        w->problemsBox->setChecked(true);
        QVERIFY(!CellOf(w, f.Branch1).isValid());
        QVERIFY(CellOf(w, f.Branch2).isValid());
        w->problemsBox->setChecked(false);
        QVERIFY(CellOf(w, f.Branch1).isValid());
        // One subtree.
        w->branchBox->setCurrentIndex(w->branchBox->findData(f.Branch2));
        // The second branch has no organisations below it, so its subtree is that one row.
        QCOMPARE(w->Model()->Matrix().Organisations.size(), 1);
        QCOMPARE(w->Model()->Matrix().Organisations.first().CompId, f.Branch2);
        QVERIFY(!w->leftOutLabel->isVisible());
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    // Opened in a main window with room for it, the whole matrix of a few organisations shows,
    // totals too, with no scrolling.
    void opensShowingTheMatrix()
    {
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        // A fixed size keeps the outcome independent of the size the main window would otherwise
        // get.
        f.Main->resize(1280, 800);
        QApplication::processEvents();
        TFormFilingMonitor *w = Open(f, f.Jan);
        QVERIFY(w);
        // The layout has to settle after the period was chosen, or the row positions and viewport
        // height below would be measured too early.
        QApplication::processEvents();
        QTableView *view = w->matrixView;
        const int last = view->model()->rowCount() - 1;
        // At least six rows, so an empty or barely filled matrix cannot pass as one that fits.
        QVERIFY(last >= 5);
        // The lower edge of the last row is its top plus its height. A row starting at 150 and 30
        // high ends at 180, so the viewport must be at least 180 high.
        QVERIFY2(view->rowViewportPosition(last) + view->rowHeight(last) <= view->viewport()->height(),
                 qPrintable(QStringLiteral("%1 rows, %2 px shown").arg(last + 1).arg(view->viewport()->height())));
        QVERIFY(w->window()->geometry().contains(w->mapTo(w->window(), QPoint(w->width() - 1, w->height() - 1))));
    }

    // A group of templates narrows the matrix to its templates; a group made meanwhile is
    // offered after refreshing.
    void groupOfTemplates()
    {
        KV_FIXTURE(f);
        TTestData data(f.Db);
        TTemplateDef def;
        // A second template that is never put into the first group gives the filter something to
        // leave out.
        def.Code = QStringLiteral("Ф-2");
        def.Name = QStringLiteral("Вторая форма");
        TTestTemplate second;
        KV_DB(second = data.Template(def));
        KV_DB(f.Db.Exec(QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Месячные')")));
        // The id is read back from the table instead of relying on the 0 given in the insert. The
        // table holds a single group at this point, so no condition is needed.
        const int monthly = f.Db.Scalar(QStringLiteral("SELECT GROUPID FROM REPGROUP")).toInt();
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPGROUP = ? WHERE REPID = ?"), {monthly, f.T.RepId}));
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        TFormFilingMonitor *w = Open(f, f.Jan);
        QVERIFY(w);
        // Reads the model at each call, so the same lambda shows the columns before and after
        // every change of the group.
        const auto shown = [w] {
            QStringList codes;
            for (const TFilingTemplate &t : w->Model()->Matrix().Templates)
                codes << t.Code;
            return codes;
        };
        // With no group chosen both templates show, including the second one, which belongs to no
        // group yet.
        QCOMPARE(shown(), (QStringList{"Ф-1", "Ф-2"}));
        // The entry for all templates plus the one group.
        QCOMPARE(w->groupBox->count(), 2);
        QCOMPARE(w->groupBox->itemText(0), QStringLiteral("Все шаблоны"));
        w->groupBox->setCurrentIndex(w->groupBox->findData(monthly));
        QCOMPARE(shown(), QStringList{"Ф-1"});
        QCOMPARE(w->FullMatrix().GroupName, QStringLiteral("Месячные"));
        // The cell is still found by its template code, so narrowing the columns has not parted it
        // from its state.
        QCOMPARE(Text(CellOf(w, f.Branch1)), QStringLiteral("Новая"));
        // Another group: the choice stays on refreshing, the new group is offered.
        KV_DB(f.Db.Exec(QStringLiteral("INSERT INTO REPGROUP (GROUPID, NAME) VALUES (0, 'Годовые')")));
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET REPGROUP = (SELECT GROUPID FROM REPGROUP WHERE NAME = "
                                       "'Годовые') WHERE REPID = ?"),
                        {second.RepId}));
        w->refreshButton->click();
        // All templates, the first group and the new one. Refreshing refills the list, yet the
        // choice is kept by group id and the matrix stays narrowed to it.
        QCOMPARE(w->groupBox->count(), 3);
        QCOMPARE(w->groupBox->currentData().toInt(), monthly);
        QCOMPARE(shown(), QStringList{"Ф-1"});
        w->groupBox->setCurrentIndex(w->groupBox->findText(QStringLiteral("Годовые")));
        QCOMPARE(shown(), QStringList{"Ф-2"});
        // Index 0 is the entry for all templates, which brings both columns back.
        w->groupBox->setCurrentIndex(0);
        QCOMPARE(shown(), (QStringList{"Ф-1", "Ф-2"}));
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void doubleClickOpensTheEntry()
    {
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        TFormFilingMonitor *w = Open(f, f.Jan);
        QVERIFY(w);
        // The first branch's January cell has an entry, so the double click must open that entry's
        // figures and not offer to create one.
        DoubleClick(w, CellOf(w, f.Branch1));
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        TFormRepData *data = TFormRepData::Instance();
        QVERIFY(data);
        // Comparing the id proves that the window holds this very entry, not merely that some
        // figures window opened.
        QCOMPARE(data->DataID.toInt(), f.JanEntry);
        QCOMPARE(int(data->Mode), int(TFormRepData::ModeEdit));
    }

    // Qt Test calls this before the test of the same name and runs that test once for each row,
    // with a new fixture each time.
    void doubleClickCreatesAMissingEntry_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("created") << true;
        QTest::newRow("declined") << false;
    }

    void doubleClickCreatesAMissingEntry()
    {
        QFETCH(bool, create);
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        // The second branch has no February entry, which makes its cell one that offers creation.
        TFormFilingMonitor *w = Open(f, f.Feb);
        QVERIFY(w);
        QStringList proposed;
        // Stands in for the user in the entry form. Any other dialog is recorded as an error and
        // rejected, so the check on f.Errors names it.
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *edit = qobject_cast<TFormRepEdit *>(&d);
            if (!edit) {
                f.Errors << QStringLiteral("unexpected dialog ") + d.objectName();
                return int(QDialog::Rejected);
            }
            edit->show();
            // The proposed keys are gathered before the button is pressed, so they are what the
            // window filled in from the cell. They are kept as text to be compared regardless of
            // their variant type.
            for (TrDBLookupCombo *box : {edit->branchCombo, edit->reportCombo, edit->periodCombo, edit->unitCombo})
                proposed << box->KeyValue().toString();
            // The button itself ends the form, so its own result is passed on. A form that refused
            // to save would not be reported as accepted.
            edit->dataButton->click();
            return edit->result();
        });
        // Answers are taken in the order they are queued, so the question about creating has to
        // come before the one about carrying figures over.
        f.Answers.push_back(create ? QMessageBox::Yes : QMessageBox::No); // create it?
        f.Answers.push_back(QMessageBox::No);                            // carry over figures?
        DoubleClick(w, CellOf(w, f.Branch2));
        TMessageService::SetDialogAnswerer({});
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // value(0) gives an empty string when no message was shown, so the check fails cleanly
        // instead of reading past the end.
        QVERIFY(f.MessageTexts().value(0).contains(QStringLiteral("не создан")));
        // Branch, report and period together pick out the entry. When no row matches, the scalar
        // is an invalid variant, and both outcomes below rely on that.
        const QVariant entry = f.Db.Scalar(
            QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ? AND REPORT = ? AND PERIOD = ?"),
            {f.Branch2, f.T.RepId, f.Feb});
        if (!create) {
            // After declining there must be no row, the entry form must not have been opened, and
            // the cell must still read as missing.
            QVERIFY(!entry.isValid());
            QVERIFY(proposed.isEmpty());
            QCOMPARE(Text(CellOf(w, f.Branch2)), QStringLiteral("нет отчета"));
            return;
        }
        QVERIFY(entry.isValid());
        // One value from each of the four combos. The checks that follow look for the expected ids
        // anywhere in the list, not at a given position.
        QCOMPARE(proposed.size(), 4);
        QVERIFY(proposed.contains(QString::number(f.T.RepId)));
        QVERIFY2(proposed.contains(QString::number(f.Branch2)) && proposed.contains(QString::number(f.Feb)),
                 qPrintable(proposed.join(',')));
        QVERIFY(TFormRepData::Instance());
        // The figures window must stand on the entry just created, whose id is known only from the
        // query above.
        QCOMPARE(TFormRepData::Instance()->DataID.toInt(), entry.toInt());
        // No refresh is pressed here: the monitor has to take up the new entry by itself.
        QVERIFY(Text(CellOf(w, f.Branch2)) != QStringLiteral("нет отчета"));
    }

    void workbookReadBack()
    {
        // The workbook is read by a Python library, so without it the test is skipped rather than
        // failed.
        if (!SpreadsheetProbe::Available())
            QSKIP("python3-openpyxl is not installed");
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        // Set before the window is opened, so the first matrix it builds already has the error
        // state and needs no refresh.
        f.Db.Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = 'E' WHERE DATAID = ?"), {f.JanEntry});
        TFormFilingMonitor *w = Open(f, f.Jan);
        QVERIFY(w);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("monitor.xlsx"));
        // Replaces the file dialog. A path is given only when the offered filter mentions xlsx;
        // for another format the name is empty and no file is there to be read back.
        TPrintServices::SaveDialogHook = [&](QWidget *, const QString &, const QString &filter, const QString &, int *) {
            return filter.contains(QStringLiteral("xlsx")) ? file : QString();
        };
        w->xlsxButton->click();
        // The hook is static and refers to the local file name, so it is cleared as soon as the
        // export is done.
        TPrintServices::SaveDialogHook = {};
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // Every cell's value and fill as a spreadsheet program reads them.
        QString error;
        // The script prints each cell as a pair of value and fill colour, with null for a cell
        // without a solid fill. Values that JSON cannot hold are written as text.
        const QByteArray json = SpreadsheetProbe::Run(QStringLiteral(R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = []
for row in ws.iter_rows():
    rows.append([[c.value, (c.fill.fgColor.rgb if c.fill and c.fill.fill_type == 'solid' else None)] for c in row])
print(json.dumps(rows, default=str))
)PY"),
                                                      {file}, &error);
        QVERIFY2(!json.isEmpty(), qPrintable(error));
        const QJsonArray rows = QJsonDocument::fromJson(json).array();
        // Rows are keyed by their trimmed first cell, so indented branches are found by plain
        // name. A repeated key keeps the last row, which also goes for rows with an empty first
        // cell.
        QHash<QString, QJsonArray> byName;
        int header = -1;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows.at(r).toArray();
            const QString first = row.at(0).toArray().at(0).toString();
            if (first == QStringLiteral("Организация"))
                header = r;
            byName.insert(first.trimmed(), row);
        }
        QVERIFY(header >= 0);
        QCOMPARE(rows.at(0).toArray().at(0).toArray().at(0).toString(),
                 QStringLiteral("Мониторинг сдачи отчетов ") + w->FullMatrix().PeriodHeading);
        const QJsonArray heads = rows.at(header).toArray();
        // The template's column is found by its heading. It must be above 0, as the first column
        // holds the organisations.
        int column = -1;
        for (int c = 0; c < heads.size(); ++c)
            if (heads.at(c).toArray().at(0).toString() == QStringLiteral("Ф-1"))
                column = c;
        QVERIFY(column > 0);
        const QJsonArray branch1 = byName.value(QStringLiteral("Северный филиал (ООО)"));
        QCOMPARE(branch1.at(column).toArray().at(0).toString(), QStringLiteral("Ошибки"));
        // The library gives colours as eight hex digits with alpha first, so the last six are
        // compared: FFFF0000 becomes FF0000.
        QCOMPARE(branch1.at(column).toArray().at(1).toString().right(6), QStringLiteral("FF0000"));
        const QJsonArray owner = byName.value(QStringLiteral("Уральская группа (АО)"));
        QCOMPARE(owner.at(column).toArray().at(0).toString(), QStringLiteral("нет отчета"));
        QCOMPARE(owner.at(column).toArray().at(1).toString().right(6), QStringLiteral("D9D9D9"));
        const QJsonArray missing = byName.value(QStringLiteral("Итого: нет отчета"));
        // JSON numbers are read as doubles. Two missing reports and one with errors again add up
        // to the three organisations.
        QCOMPARE(missing.at(column).toArray().at(0).toDouble(), 2.0);
        const QJsonArray errors = byName.value(QStringLiteral("Итого: Ошибки"));
        QCOMPARE(errors.at(column).toArray().at(0).toDouble(), 1.0);
    }
};

QTEST_MAIN(TestFormFilingMonitor)
#include "tst_formfilingmonitor.moc"
