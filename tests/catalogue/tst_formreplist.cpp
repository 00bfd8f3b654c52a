// The register window in the program's main window: its columns, status colours, sorting by
// the titles, the search dialog with its filter, description, "(Все)" lists and warning, and
// the opening of an entry's figures by double click.

#include "RepTestFixture.h"

#include "catalogue/FormRepFind.h"
#include "catalogue/FormRepList.h"
#include "components/rLocateDlg.h"
#include "components/db/DataSetModel.h"
#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBLookupCombo.h"
#include "reports/FormRepData.h"

#include <QCheckBox>
#include <QMenu>
#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

// Drives the register window inside the main window as a user would, and compares what it shows
// with what the data module and the database hold. Most tests follow one path: make the fixture,
// add entries, show the main form, open the register, then trigger actions. Modal windows are
// handled in code: a dialog answerer fills in and clicks the search dialog, and queued answers
// reply to message boxes. A search leaves its mark in the shown rows, the window title, the filter
// button and RegisterSearch, so these are checked together. The last test works on a real server
// with its own data module.
class TestFormRepList : public QObject
{
    Q_OBJECT

private:
    // Keys of the added entries, named by branch and month so the expected counts below can be
    // worked out from them.
    struct TEntries
    {
        int Branch2Jan = 0; // errors
        int Branch1Feb = 0; // checked
        int Branch2Feb = 0; // no status code
    };

    // Adds three entries to the fixture's own January entry of Branch1, so the register holds
    // four: two in January and two in February. The expected counts of the search tests rest on
    // this set.
    static TEntries AddEntries(TRepFixture &f)
    {
        TTestData data(f.Db);
        TEntries e;
        e.Branch2Jan = data.FilledEntry(f.Branch2, f.T, f.Jan, 5, QStringLiteral("E"));
        e.Branch1Feb = data.FilledEntry(f.Branch1, f.T, f.Feb, 7, QStringLiteral("1"));
        e.Branch2Feb = data.Entry(f.Branch2, f.T.RepId, f.Feb, QStringLiteral("0"));
        // The entry is made with a code first and then stripped of it, which gives a true NULL and
        // not an empty text.
        f.Db.Exec(QStringLiteral("UPDATE REPORTLIST SET STATUS = NULL WHERE DATAID = ?"), {e.Branch2Feb});
        // The rows were written past the data set, which shows them only after it reads again.
        f.Dm->ReportList->Refresh();
        return e;
    }

    // Opens the register through the menu action and returns its window, or null if no child of
    // that name and type is there. The action states are refreshed first because a disabled
    // QAction ignores trigger().
    static TFormRepList *OpenRegister(TRepFixture &f)
    {
        f.Main->UpdateActions();
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        return qobject_cast<TFormRepList *>(f.Child(QStringLiteral("FormRepList")));
    }

    // Returns the keys of the entries the register shows under its present filter, in ascending
    // order, so the result does not depend on the sorting chosen in the grid.
    static QList<int> Shown(TRepFixture &f)
    {
        QList<int> keys;
        TDataSet *list = f.Dm->ReportList;
        const TField *key = list->FieldByName(QStringLiteral("DATAID"));
        // FetchedCount covers only the rows read so far, so the rest is read before counting.
        list->FetchAll();
        for (int r = 0; r < list->FetchedCount(); ++r)
            keys << list->ValueAt(r, key).toInt();
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Looked up by name at each call, since its pressed state is the visible sign of an active
    // search.
    static QToolButton *FilterButton(TRepFixture &f)
    {
        return f.Main->ToolButton(QStringLiteral("SBFilter"));
    }

private slots:
    void columnsAndOpening()
    {
        KV_FIXTURE(f);
        QVERIFY2(f.ShowMainForm(), qPrintable(f.Errors.join('\n')));
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Введены данные для отчетов"));
        QStringList fields;
        // Reads the fields in the order of the grid's columns, so a moved column fails the test as
        // well as a missing one.
        for (int c = 0; c < w->mainGrid()->model()->columnCount(); ++c)
            fields << w->mainGrid()->ColumnField(c)->FieldName();
        QCOMPARE(fields, (QStringList{"Status_", "STATUS", "StrBranch", "StrReport", "StrPeriod"}));
        // Column 3 is StrReport, counted from zero in the list above.
        QCOMPARE(w->mainGrid()->columnWidth(3), w->mainGrid()->CharsWidth(40));
        // The popup ends with the figures commands and the dynamics; "Изменить" is never its
        // default item.
        QMenu *popup = w->popupMenu();
        const QList<QAction *> items = popup->actions();
        QVERIFY(items.size() >= 6);
        // Counted from the end, since other commands may stand before them: separator, edit, view,
        // check, separator, dynamics. That makes six items, which is why fewer than six are
        // refused first.
        QCOMPARE(items.mid(items.size() - 5, 3), (QList<QAction *>{w->editDataItem, w->viewDataItem, w->checkItem}));
        QVERIFY(items.at(items.size() - 6)->isSeparator());
        QVERIFY(items.at(items.size() - 2)->isSeparator());
        QCOMPARE(items.last(), w->dynamicsItem);
        QCOMPARE(w->editDataItem->text(), QStringLiteral("Изменить данн&ые..."));
        f.Main->UpdateActions();
        QVERIFY(w->editItem->isEnabled()); // the child window's rule would make it the default
        // The signal is sent by hand, so the menu is prepared as for a real opening without being
        // shown.
        emit popup->aboutToShow();
        QVERIFY(popup->defaultAction() != w->editItem);
        // A second request brings the same window up.
        f.Main->AListRep->trigger();
        QCOMPARE(f.Main->Children().size(), 1);
        // Double click opens the entry's figures for editing.
        QVERIFY(f.LocateEntry(f.JanEntry));
        // The register is made the active child and the action states are refreshed, so the edit
        // command is judged for this window and the located entry.
        f.Main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        f.Main->UpdateActions();
        QVERIFY(w->editDataItem->isEnabled());
        // The grid's signal is sent directly, so the test does not depend on mouse positions.
        emit w->mainGrid()->DblClick();
        QApplication::processEvents();
        TFormRepData *data = TFormRepData::Instance();
        QVERIFY2(data, qPrintable(f.Errors.join('\n')));
        QCOMPARE(data->Mode, quint8(TFormRepData::ModeEdit));
        QCOMPARE(data->DataID.toInt(), f.JanEntry);
        // Inside the frame: the navigation commands follow the work table while the window is
        // active, and Cancel on the closing question keeps the child window.
        QCOMPARE(f.Main->AFirst->DataSource(), f.Dm->DSRepBuffer);
        QCOMPARE(f.Main->rLocateDlg1()->DataSource(), f.Dm->DSRepBuffer);
        QVERIFY(f.Main->AInsert->DataSource() != f.Dm->DSRepBuffer);
        // Set by hand to bring up the closing question without editing a figure.
        data->Modified = true;
        // The answer has to be queued before close(), because the question is asked while close()
        // is running.
        f.Answers.push_back(QMessageBox::Cancel);
        data->parentWidget()->close();
        QApplication::processEvents();
        QCOMPARE(TFormRepData::Instance(), data);
        QVERIFY(f.Child(QStringLiteral("FormRepData")));
        f.Answers.push_back(QMessageBox::No);
        data->parentWidget()->close();
        // Carries out deletions put off by deleteLater() now, so the checks below do not meet a
        // window that is closed but not yet destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TFormRepData::Instance());
        QVERIFY(!f.Child(QStringLiteral("FormRepData")));
        // With the figures window gone, neither the navigation nor the locate dialog may still
        // point at its work table.
        QVERIFY(f.Main->AFirst->DataSource() != f.Dm->DSRepBuffer);
        QVERIFY(f.Main->rLocateDlg1()->DataSource() != f.Dm->DSRepBuffer);
        QVERIFY(f.Errors.isEmpty());
    }

    // Only "1", "E" and the empty code have a result of their own; the other codes tried, known or
    // not, give yellow.
    void statusColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("checked") << "1" << QColor(Qt::green);
        QTest::newRow("errors") << "E" << QColor(Qt::red);
        QTest::newRow("new") << "N" << QColor(Qt::yellow);
        QTest::newRow("changed") << "U" << QColor(Qt::yellow);
        QTest::newRow("unknown code") << "X" << QColor(Qt::yellow);
        // A default QColor is invalid, which here stands for "no colour of its own" and not for
        // black.
        QTest::newRow("empty keeps the grid's background") << "" << QColor();
    }

    void statusColours()
    {
        QFETCH(QString, code);
        QFETCH(QColor, colour);
        QCOMPARE(TFormRepList::StatusColor(code), colour);
    }

    // Takes a picture of the grid and compares single pixels: the corners of a status cell carry
    // the status colour, the inside of the oval keeps the grid's background.
    void statusCellIsAnOvalWithColouredCorners()
    {
        KV_FIXTURE(f);
        const TEntries e = AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        TrDBGrid *grid = w->mainGrid();
        const int column = grid->FieldColumn(QStringLiteral("STATUS"));
        // Gives the position of an entry in the data set, or -1 if it is not among the rows read.
        // The result is also used as a row of the grid's model, so the two have to run in step.
        auto rowOf = [&](int dataId) {
            TDataSet *list = f.Dm->ReportList;
            const TField *key = list->FieldByName(QStringLiteral("DATAID"));
            for (int r = 0; r < list->FetchedCount(); ++r)
                if (list->ValueAt(r, key).toInt() == dataId)
                    return r;
            return -1;
        };
        // A row that is not the current one, so the cell is drawn on the normal background.
        w->parentWidget()->resize(900, 400);
        QApplication::processEvents();
        grid->setCurrentIndex(grid->model()->index(rowOf(f.JanEntry), 0));
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(rowOf(e.Branch2Jan), column));
        // The picture is measured in device pixels and the cells in logical ones. At a ratio of 2,
        // the point x = 10 of a cell is pixel 20 of the picture.
        const qreal dpr = shot.devicePixelRatio();
        auto pixel = [&](int x, int y) { return QColor(shot.pixel(int(x * dpr), int(y * dpr))); };
        // One pixel in from two opposite corners is still inside the cell but outside the oval, so
        // the status colour shows there.
        QCOMPARE(pixel(cell.left() + 1, cell.top() + 1), QColor(Qt::red));
        QCOMPARE(pixel(cell.right() - 1, cell.bottom() - 1), QColor(Qt::red));
        const QColor base = grid->palette().color(QPalette::Base);
        QCOMPARE(pixel(cell.left() + 4, cell.center().y()), base); // inside the oval, left of the text
        // An empty code: only the oval and the text on the normal background.
        const QRect empty = grid->visualRect(grid->model()->index(rowOf(e.Branch2Feb), column));
        // The same corner point as above, now for the entry whose status is NULL: no colour is
        // laid under the oval.
        QCOMPARE(pixel(empty.left() + 1, empty.top() + 1), base);
        // The model hands out the status as a word, while the data set holds the code "E".
        QCOMPARE(grid->model()->index(rowOf(e.Branch2Jan), column).data().toString(), QStringLiteral("Ошибки"));
    }

    // The clicked title's key comes first and the other two follow in the order branch, report,
    // period. The status title leaves the starting order as it was.
    void titlesSort_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("order");
        QTest::newRow("Вышестоящая/Филиал") << "StrBranch" << "BRANCH;REPORT;PERIOD";
        QTest::newRow("Отчет") << "StrReport" << "REPORT;BRANCH;PERIOD";
        QTest::newRow("Период") << "StrPeriod" << "PERIOD;BRANCH;REPORT";
        QTest::newRow("Статус is not a button") << "STATUS" << "BRANCH;REPORT;PERIOD";
    }

    void titlesSort()
    {
        QFETCH(QString, field);
        QFETCH(QString, order);
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        TrDBGrid *grid = w->mainGrid();
        // Before any click the register is already sorted by branch, and the header says so.
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), grid->FieldColumn(QStringLiteral("StrBranch")));
        // Sends the header's own signal, which takes the place of a mouse click on the title.
        emit grid->horizontalHeader()->sectionClicked(grid->FieldColumn(field));
        QCOMPARE(f.Dm->ReportList->IndexFieldNames(), order);
        // The column that should carry the arrow is worked out from the first key of the order,
        // not from the clicked field. For the status title this gives StrBranch: the arrow stays
        // where it was.
        const QString marked = order.startsWith(QLatin1String("PERIOD")) ? QStringLiteral("StrPeriod")
            : order.startsWith(QLatin1String("REPORT"))                 ? QStringLiteral("StrReport")
                                                                        : QStringLiteral("StrBranch");
        QVERIFY(grid->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), grid->FieldColumn(marked));
        // Checks the rows themselves, since an order that is only named in IndexFieldNames proves
        // nothing about the data.
        if (order.startsWith(QLatin1String("PERIOD"))) {
            // Period first: both January entries come before the February ones.
            TDataSet *list = f.Dm->ReportList;
            const TField *period = list->FieldByName(QStringLiteral("PERIOD"));
            QList<int> periods;
            for (int r = 0; r < list->FetchedCount(); ++r)
                periods << list->ValueAt(r, period).toInt();
            QVERIFY(std::is_sorted(periods.begin(), periods.end()));
        }
    }

    // The words BRANCH, REPORT and PERIOD in a suffix are placeholders; the test replaces them
    // with the texts the dialog shows for the chosen values. The counts refer to the four entries
    // that AddEntries leaves in the register.
    void search_data()
    {
        QTest::addColumn<bool>("branch");
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("period");
        QTest::addColumn<bool>("unchecked");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("filterDown");

        QTest::newRow("nothing chosen: whole register, no suffix, button released")
            << false << false << false << false << 4 << QString() << false;
        // An entry without a status code is not "not 1": comparisons with an empty value fail.
        QTest::newRow("only unchecked") << false << false << false << true << 2 << " НЕпроверенные" << true;
        // Only the fixture's own entry belongs to Branch1 and January at once.
        QTest::newRow("branch and period") << true << false << true << false << 1 << "BRANCH,PERIOD" << true;
        // All four entries use the same template, so none drops out, yet the choice still counts
        // as a search: suffix in the title, button pressed.
        QTest::newRow("template") << false << true << false << false << 4 << "REPORT" << true;
    }

    void search()
    {
        QFETCH(bool, branch);
        QFETCH(bool, report);
        QFETCH(bool, period);
        QFETCH(bool, unchecked);
        QFETCH(int, shown);
        QFETCH(QString, suffix);
        QFETCH(bool, filterDown);

        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        // A copy, because the placeholders can be filled only while the dialog is open and its
        // lists can be read.
        QString expectedSuffix = suffix;
        // Stands in for the user: it is handed the dialog, makes the choices, clicks and returns
        // the dialog's result. A dialog of another type is rejected.
        TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
            auto *find = qobject_cast<TFormRepFind *>(&dialog);
            if (!find)
                return int(QDialog::Rejected);
            // The dialog shows SBFilter pressed while it is open.
            if (!FilterButton(f)->isChecked())
                f.Errors << QStringLiteral("SBFilter not down while the dialog is open");
            // An empty QVariant leaves a list without a choice, so it does not narrow the search.
            find->Branch->SetKeyValue(branch ? QVariant(f.Branch1) : QVariant());
            find->Report->SetKeyValue(report ? QVariant(f.T.RepId) : QVariant());
            find->Period->SetKeyValue(period ? QVariant(f.Jan) : QVariant());
            find->onlyUncheckedBox->setChecked(unchecked);
            // Read before the search button is clicked, with the choices just made.
            expectedSuffix.replace(QStringLiteral("BRANCH"), find->Branch->DisplayValue());
            expectedSuffix.replace(QStringLiteral("REPORT"), find->Report->DisplayValue());
            expectedSuffix.replace(QStringLiteral("PERIOD"), find->Period->DisplayValue());
            find->BBFind->click();
            return find->result();
        });
        // Refreshes the action states first, as a disabled action would not open the dialog.
        f.Main->UpdateActions();
        f.Main->AFilter->trigger();
        QApplication::processEvents();
        QCOMPARE(Shown(f).size(), shown);
        const QString base = QStringLiteral("Введены данные для отчетов");
        QCOMPARE(w->windowTitle(), expectedSuffix.isEmpty() ? base : base + QStringLiteral(" - ") + expectedSuffix);
        QCOMPARE(FilterButton(f)->isChecked(), filterDown);
        // The stored search and the button have to agree: both on after a search with a condition,
        // both off when nothing was chosen.
        QCOMPARE(f.Dm->RegisterSearch.Active, filterDown);
        QVERIFY(f.Errors.isEmpty());
        // The template filter the dialog set is gone again.
        QCOMPARE(f.Dm->Report->Filter(), QString());
    }

    void searchDialogLists()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        // A consolidating template is not offered.
        TTemplateDef parent;
        parent.Code = QStringLiteral("СВ");
        parent.Name = QStringLiteral("Свод");
        parent.Parent = true;
        // Written past the data module, so its template list is refreshed next; otherwise the new
        // template would be missing merely because it was never read.
        KV_DB(TTestData(f.Db).Template(parent));
        f.Dm->Report->Refresh();
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        // The dialog takes its first choices from the current line, so the test puts the cursor on
        // a known one.
        QVERIFY(f.LocateEntry(f.JanEntry));
        // The same answerer serves both openings of the dialog; the counter tells it which one it
        // is in.
        int round = 0;
        TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
            auto *find = qobject_cast<TFormRepFind *>(&dialog);
            ++round;
            if (round == 1) {
                // Unfiltered register: the lists start from the current line and the working period.
                if (find->Branch->KeyValue().toInt() != f.Branch1 || find->Report->KeyValue().toInt() != f.T.RepId
                    || find->Period->KeyValue().toInt() != f.Feb)
                    f.Errors << QStringLiteral("lists not preset from the current line");
                QStringList reports;
                for (int i = 0; i < find->Report->count(); ++i)
                    reports << find->Report->itemText(i);
                // Two items are right: "(Все)" and the fixture's template. A third would be the
                // consolidating one added above.
                if (reports.first() != QStringLiteral("(Все)") || reports.size() != 2)
                    f.Errors << QStringLiteral("templates offered: ") + reports.join(QStringLiteral("; "));
                // The clear buttons and the Delete key empty their lists.
                find->NullBranch->click();
                // The Delete key needs a window that is really shown and a list that has the
                // focus, so the dialog is shown and waited for before the key is sent.
                find->show();
                if (!QTest::qWaitForWindowExposed(find))
                    f.Errors << QStringLiteral("dialog not shown");
                find->Report->setFocus();
                QTest::keyClick(find->Report, Qt::Key_Delete);
                // Branch was cleared by its button and Report by the key; the text is checked too,
                // as an empty list has to read "(Все)".
                if (!find->Branch->IsEmpty() || !find->Report->IsEmpty() || find->Branch->currentText() != QStringLiteral("(Все)"))
                    f.Errors << QStringLiteral("clearing did not empty the lists: %1 %2 %3")
                                    .arg(find->Branch->IsEmpty()).arg(find->Report->IsEmpty()).arg(find->Branch->currentText());
                // February alone matches Branch1's and Branch2's entries, hence the two rows
                // expected after the first round.
                find->BBFind->click(); // the period alone: February
            } else {
                // After a search the lists keep the last choices.
                if (!find->Branch->IsEmpty() || find->Period->KeyValue().toInt() != f.Feb)
                    f.Errors << QStringLiteral("last choices not kept");
                find->closeButton->click(); // close without change
            }
            return find->result();
        });
        f.Main->AFilter->trigger();
        QApplication::processEvents();
        QCOMPARE(Shown(f).size(), 2);
        f.Main->AFilter->trigger();
        QApplication::processEvents();
        // Closing the second dialog without searching leaves the first search in force: still two
        // rows and the button still pressed.
        QCOMPARE(Shown(f).size(), 2);
        QVERIFY(FilterButton(f)->isChecked());
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    // A search without a match warns and keeps the dialog open for another try; cancelling from
    // there leads back to the whole register.
    void searchThatFindsNothingWarns()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        bool stayedOpen = false;
        TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
            auto *find = qobject_cast<TFormRepFind *>(&dialog);
            find->Branch->SetKeyValue(f.Branch1);
            find->Report->SetKeyValue(QVariant());
            find->Period->SetKeyValue(f.Feb);
            find->onlyUncheckedBox->setChecked(true); // Branch1's February entry is checked
            find->BBFind->click();
            // Read straight after the search click, before the cancel button below can give the
            // dialog a result of its own.
            stayedOpen = find->result() == 0; // not closed
            find->cancelSearchButton->click(); // "Отменить"
            return find->result();
        });
        f.Main->AFilter->trigger();
        QApplication::processEvents();
        // One message in all: cancelling afterwards asks and reports nothing.
        QCOMPARE(f.Messages.size(), 1);
        QCOMPARE(f.Messages.first().Text, QStringLiteral("Отчетов, отвечающих заданным условиям, не найдено."));
        QCOMPARE(f.Messages.first().Icon, QMessageBox::Warning);
        QCOMPARE(f.Messages.first().Caption, QStringLiteral("Выбор отчетов"));
        QVERIFY(stayedOpen);
        QCOMPARE(Shown(f).size(), 4); // back on the base filter
        QVERIFY(!FilterButton(f)->isChecked());
        QCOMPARE(w->windowTitle(), QStringLiteral("Введены данные для отчетов"));
    }

    // The first search finds Branch2's two entries, the second finds none and its dialog is then
    // closed. The register has to return to all four entries, not to the two of the first search.
    void searchFindingNothingForgetsTheEarlierSearch()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        int run = 0;
        TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
            auto *find = qobject_cast<TFormRepFind *>(&dialog);
            ++run;
            // Branch2 has one entry in January and one in February, so this run shows two.
            if (run == 1) {
                find->Branch->SetKeyValue(f.Branch2);
                find->Report->SetKeyValue(QVariant());
                find->Period->SetKeyValue(QVariant());
                find->BBFind->click();
            } else {
                find->Branch->SetKeyValue(f.Branch1);
                find->Report->SetKeyValue(QVariant());
                find->Period->SetKeyValue(f.Feb);
                find->onlyUncheckedBox->setChecked(true); // nothing is unchecked there
                find->BBFind->click();
                // Unlike a close with no search tried, this one follows a failed search, so there
                // is no earlier result left to keep.
                find->closeButton->click(); // closes without a further change
            }
            return find->result();
        });
        f.Main->AFilter->trigger();
        QApplication::processEvents();
        QCOMPARE(Shown(f).size(), 2);
        // The pressed filter button survives changes of its action.
        f.Main->AFilter->setEnabled(false);
        f.Main->AFilter->setEnabled(true);
        f.Main->UpdateActions();
        QVERIFY(FilterButton(f)->isChecked());
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("Введены данные для отчетов - ")));

        f.Main->AFilter->trigger();
        QApplication::processEvents();
        // Shows that the dialog did open a second time; otherwise the checks below would be
        // judging the first search.
        QCOMPARE(run, 2);
        QCOMPARE(f.Messages.size(), 1);
        QCOMPARE(Shown(f).size(), 4);
        QCOMPARE(w->windowTitle(), QStringLiteral("Введены данные для отчетов"));
        QVERIFY(!FilterButton(f)->isChecked());
        QVERIFY(!f.Dm->RegisterSearch.Active);
    }

    // The search belongs to the open register window: closing it releases the button, and a newly
    // opened register starts with all entries and a plain title.
    void closingReleasesTheSearch()
    {
        KV_FIXTURE(f);
        AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
            auto *find = qobject_cast<TFormRepFind *>(&dialog);
            find->Branch->SetKeyValue(f.Branch2);
            find->Report->SetKeyValue(QVariant());
            find->Period->SetKeyValue(QVariant());
            find->BBFind->click();
            return find->result();
        });
        f.Main->AFilter->trigger();
        QApplication::processEvents();
        QCOMPARE(Shown(f).size(), 2);
        QVERIFY(FilterButton(f)->isChecked());
        w->parentWidget()->close();
        QApplication::processEvents();
        QVERIFY(!FilterButton(f)->isChecked());
        // The closed window's pointer is not used again; the register is opened anew and the
        // pointer replaced.
        w = OpenRegister(f);
        QVERIFY(w);
        QCOMPARE(Shown(f).size(), 4);
        QCOMPARE(w->windowTitle(), QStringLiteral("Введены данные для отчетов"));
    }
    void closingAndReopeningThePeriod()
    {
        // The popup closes the current entry's period after a question, says so, marks the
        // register and the status bar, and opens it again the same way; "No" changes nothing.
        KV_FIXTURE(f);
        const TEntries e = AddEntries(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        TDataSet *list = f.Dm->ReportList;
        // The name is read from the database, so the messages are checked against the stored text;
        // trimming keeps padding from spoiling the comparison.
        const QString january = f.Db.Scalar(QStringLiteral("SELECT NAME FROM PERIOD WHERE PERID = ?"), {f.Jan}).toString().trimmed();
        QVERIFY(list->Locate(QStringLiteral("DATAID"), f.JanEntry));
        // Asks the database directly, so the test sees what was stored and not what the window
        // believes.
        auto closedRows = [&] {
            return f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLOSEDPERIOD WHERE PERIOD = ?"), {f.Jan}).toInt();
        };
        auto statusText = [&] { return f.Main->StatusText(); };
        emit w->popupMenu()->aboutToShow();
        // One of the two commands is visible at a time, according to the state of the current
        // entry's period.
        QVERIFY(w->closePeriodItem->isVisible() && !w->reopenPeriodItem->isVisible());
        QVERIFY2(w->closePeriodItem->text().contains(january), qPrintable(w->closePeriodItem->text()));

        // A refusal ends after the question: one message, and no row in CLOSEDPERIOD.
        f.Answers = {QMessageBox::No};
        w->closePeriodItem->trigger();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(closedRows(), 0);
        QCOMPARE(f.Messages.size(), 1);

        f.Messages.clear();
        // Answers are used in order: Yes to the question, then Ok to the notice that the period is
        // closed.
        f.Answers = {QMessageBox::Yes, QMessageBox::Ok};
        w->closePeriodItem->trigger();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(closedRows(), 1);
        QCOMPARE(f.Messages.size(), 2);
        QCOMPARE(f.Messages.at(0).Icon, QMessageBox::Question);
        QVERIFY2(f.Messages.at(0).Text.contains(january), qPrintable(f.Messages.at(0).Text));
        QVERIFY2(f.Messages.at(1).Text.contains(QStringLiteral("\"%1\" закрыт").arg(january)),
                 qPrintable(f.Messages.at(1).Text));
        // Recorded in the history of each entry of the period, as the console's closing is.
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPHISTORY WHERE KIND = 'P' AND NEWTEXT = '1' "
                                            "AND DATAID IN (?, ?)"),
                             {f.JanEntry, e.Branch2Jan})
                     .toInt(),
                 2);
        // Closing January must leave February open, which shows that the state is kept per period.
        QVERIFY(w->PeriodClosure(f.Jan).Closed);
        QVERIFY(!w->PeriodClosure(f.Feb).Closed);
        QVERIFY2(statusText().contains(january) && statusText().contains(QStringLiteral("закрыт")),
                 qPrintable(statusText()));
        emit w->popupMenu()->aboutToShow();
        QVERIFY(!w->closePeriodItem->isVisible() && w->reopenPeriodItem->isVisible());

        // An entry of an open period: the status bar no longer speaks of a closed one.
        QVERIFY(list->Locate(QStringLiteral("DATAID"), e.Branch1Feb));
        // Lets pending events run, so the status bar has followed the cursor before its text is
        // read.
        QApplication::processEvents();
        QVERIFY2(!statusText().contains(QStringLiteral("закрыт")), qPrintable(statusText()));
        // Another January entry than the one the period was closed from: the notice depends on the
        // period, not on the entry.
        QVERIFY(list->Locate(QStringLiteral("DATAID"), e.Branch2Jan));
        QApplication::processEvents();
        QVERIFY2(statusText().contains(january), qPrintable(statusText()));
        // Another window active: the register's word on its period goes, and comes back with it.
        auto *other = new QWidget;
        other->setObjectName(QStringLiteral("Other"));
        QMdiSubWindow *otherWindow = f.Main->AddChild(other);
        otherWindow->show();
        f.Main->MdiArea()->setActiveSubWindow(otherWindow);
        QApplication::processEvents();
        QVERIFY2(!statusText().contains(january), qPrintable(statusText()));
        f.Main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        QApplication::processEvents();
        QVERIFY2(statusText().contains(january), qPrintable(statusText()));
        otherWindow->close();
        QApplication::processEvents();

        // Emptied so that the positions 0 and 1 below count from the reopening.
        f.Messages.clear();
        f.Answers = {QMessageBox::Yes, QMessageBox::Ok};
        w->reopenPeriodItem->trigger();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // Reopening removes the row from CLOSEDPERIOD, so an open period is one without a row
        // there.
        QCOMPARE(closedRows(), 0);
        QCOMPARE(f.Messages.size(), 2);
        QVERIFY2(f.Messages.at(1).Text.contains(QStringLiteral("\"%1\" открыт").arg(january)),
                 qPrintable(f.Messages.at(1).Text));
        QVERIFY(!w->PeriodClosure(f.Jan).Closed);
        QVERIFY2(!statusText().contains(QStringLiteral("закрыт")), qPrintable(statusText()));
    }

    void periodClosedElsewhereIsSeenBeforeClosing()
    {
        // Closed by the console meanwhile: the window reads the server again and says so
        // instead of asking.
        KV_FIXTURE(f);
        QVERIFY(f.ShowMainForm());
        TFormRepList *w = OpenRegister(f);
        QVERIFY(w);
        QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), f.JanEntry));
        // Closes the period past the window, which has not read the server since it was opened and
        // still offers the closing command.
        KV_DB(f.Db.Exec(QStringLiteral("EXECUTE PROCEDURE SETPERIODCLOSED(?, 1)"), {f.Jan}));
        f.Messages.clear();
        w->closePeriodItem->trigger();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Messages.size(), 1);
        QCOMPARE(f.Messages.at(0).Icon, QMessageBox::Information);
        QVERIFY2(f.Messages.at(0).Text.contains(QStringLiteral("уже закрыт")), qPrintable(f.Messages.at(0).Text));
        // The fixture has a single January entry, so the procedure's closing leaves one record. A
        // second one would mean that the window had closed the period again.
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPHISTORY WHERE KIND = 'P'")).toInt(), 1);
    }
    void closingNeedsTheRightOnAServer()
    {
        // A user bound by rights: without the right to close periods the window refuses in
        // Russian and writes nothing; given the right (not an administrator), it closes.
        const QString server = qEnvironmentVariable("KV_TEST_SERVER");
        // Without a configured server the test is skipped, not failed.
        if (server.isEmpty())
            QSKIP("no Firebird test server (KV_TEST_SERVER is unset)");
        TTestDatabase db(TTestDatabase::WithDemo, server, qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"));
        QVERIFY2(db.IsValid(), qPrintable(db.ErrorText()));
        const QString login = QStringLiteral("KVR_CLOSER");
        const QString password = QStringLiteral("Kv-close-5");
        // CREATE OR ALTER also works when an earlier run has left the user behind.
        KV_DB(db.Exec(QStringLiteral("CREATE OR ALTER USER KVR_CLOSER PASSWORD 'Kv-close-5' USING PLUGIN Srp")));
        KV_DB(db.Exec(QStringLiteral("INSERT INTO R_USERS (USERNAME) VALUES (?)"), {login}));
        // The right is given on the owner branch named in CONFIG and reaches the branches below
        // it. It covers the entries only; closing periods is a separate flag, set further down.
        KV_DB(db.Exec(QStringLiteral("INSERT INTO R_RIGHTS (USERNAME, BRANCH, SUBTREE, RIGHTLEVEL) "
                                     "SELECT ?, OWNER, '1', 3 FROM CONFIG"),
                      {login}));
        QList<TMessageRequest> messages;
        QStringList errors;
        // This test does not use the fixture, so it collects messages and errors itself.
        TMessageService::SetAnswerer([&](const TMessageRequest &r) {
            messages << r;
            return r.Icon == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        SetExceptionSink([&](QObject *, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                errors << TTestDatabase::Describe(e);
            }
        });
        auto closed = [&] { return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLOSEDPERIOD")).toInt(); };
        {
            TDM1 dm;
            // The window is made without being handed a data module, so the global pointer has to
            // be set first.
            DM1 = &dm;
            KV_DB({
                dm.Vesk->SetParamValue(QStringLiteral("SERVER NAME"), db.Path());
                dm.Vesk->SetParamValue(QStringLiteral("USER NAME"), login);
                dm.Vesk->SetParamValue(QStringLiteral("PASSWORD"), password);
                dm.Vesk->Open();
                dm.OpenTables();
            });
            // The rest means something only if the login is really restricted by rights.
            QVERIFY(dm.Rights.Bound());
            auto w = std::make_unique<TFormRepList>();
            // The command works on the period of the current entry, so the register must have one.
            QVERIFY(!dm.ReportList->IsEmpty());
            w->closePeriodItem->trigger();
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            // A single warning and no question: the right is checked before the user is asked
            // anything.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).Icon, QMessageBox::Warning);
            QVERIFY2(messages.at(0).Text.contains(QStringLiteral("Нет права закрывать и открывать периоды")),
                     qPrintable(messages.at(0).Text));
            QCOMPARE(closed(), 0);

            // Written over the test's own connection, since the user under test is the one being
            // restricted.
            KV_DB(db.Exec(QStringLiteral("UPDATE R_USERS SET CLOSEPERIODS = '1' WHERE USERNAME = ?"), {login}));
            // The data module holds the rights it loaded when it was opened, so they have to be
            // read again for the new flag to count.
            KV_DB(dm.Rights.Load(dm.Vesk));
            messages.clear();
            w->closePeriodItem->trigger();
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            // The question and the notice of success, as for any user who may close periods.
            QCOMPARE(messages.size(), 2);
            QCOMPARE(closed(), 1);
            // The period is recorded under the login of the connected user, not under that of the
            // connection that prepared the data.
            QCOMPARE(db.Scalar(QStringLiteral("SELECT CLOSEDBY FROM CLOSEDPERIOD")).toString().trimmed(), login);
            // The window goes first, then the global pointer, then the connection they rely on.
            w.reset();
            DM1 = nullptr;
            dm.CloseDatabase();
        }
        // Both handlers hold references to local variables of this test, so they are removed
        // before those variables go out of scope.
        SetExceptionSink({});
        TMessageService::SetAnswerer({});
        // Tidying up only: if the user cannot be dropped the result stands, and the next run's
        // CREATE OR ALTER copes with the leftover.
        try {
            db.Exec(QStringLiteral("DROP USER KVR_CLOSER"));
        } catch (const std::exception &) {
        }
    }
};

QTEST_MAIN(TestFormRepList)
#include "tst_formreplist.moc"
