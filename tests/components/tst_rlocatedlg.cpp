// Locating records: a first search, continuing from the record found or from where the user
// moved, running past the end, the refusals, the value history and the matching rules.

#include "MemDataSet.h"

#include "components/MessageService.h"
#include "components/rCommonFindDlg.h"
#include "components/rLocateDlg.h"

#include "components/db/DBErrors.h"
#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Columns are CODE, NAME, AMOUNT and NOTE. CODE equals the record's position, so the tests can
// tell from it where a search ended. Records 2 and 4 both begin with "бет" but differ in case,
// which gives two hits for a search that ignores case.
QList<QVariantList> Rows()
{
    return {{1, QStringLiteral("Альфа"), 1.0, QString()},
            {2, QStringLiteral("Бета"), 2.0, QString()},
            {3, QStringLiteral("Гамма"), 3.0, QString()},
            {4, QStringLiteral("бетон"), 4.0, QString()},
            {5, QStringLiteral("Дельта"), 5.0, QString()}};
}

// Drives the locate component without a user: message boxes are recorded and the find dialog is
// filled in from Field, Value and AtEntry. A test sets these before calling Execute, then checks
// Code and Messages.
struct TFixture
{
    // Declaration order matters: Source takes the address of DataSet, and Locate is given Source
    // in the constructor, so destruction in reverse order removes the users first.
    TMemDataSet DataSet{Rows()};
    TDataSource Source{&DataSet};
    TrLocateDlg Locate;
    QStringList Messages;
    QList<QMessageBox::Icon> Icons;
    QString Field = QStringLiteral("NAME");
    QString Value;
    bool AtEntry = false;

    TFixture()
    {
        DataSet.Open();
        Locate.SetDataSource(&Source);
        TMessageService::SetAnswerer([this](const TMessageRequest &r) {
            Messages << r.Text;
            Icons << r.Icon;
            return QMessageBox::Ok;
        });
        // Stands in for running the dialog. Any dialog other than the find dialog is rejected, so
        // an unexpected one counts as a cancel.
        TMessageService::SetDialogAnswerer([this](QDialog &d) {
            auto *dlg = qobject_cast<TrCommonFindDlg *>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            auto *field = d.findChild<QComboBox *>(QStringLiteral("FieldCombo"));
            auto *value = d.findChild<QComboBox *>(QStringLiteral("ValueCombo"));
            // With the criteria group disabled, the values already in the dialog are left alone
            // and only the find button is pressed.
            if (d.findChild<QWidget *>(QStringLiteral("CriteriaGroup"))->isEnabled()) {
                // The field is looked up by item data, the field name, because the visible text
                // may be a display label. An unknown name gives -1 and clears the selection.
                field->setCurrentIndex(field->findData(Field));
                value->setEditText(Value);
                d.findChild<QCheckBox *>(QStringLiteral("EntryCheck"))->setChecked(AtEntry);
            }
            dlg->FindBtnClick();
            return d.result();
        });
    }
    // Both answerers are set through static functions and capture this, so they must be cleared
    // before the fixture goes away. That also removes a dialog answerer a test put in place of the
    // fixture's own.
    ~TFixture()
    {
        TMessageService::SetAnswerer({});
        TMessageService::SetDialogAnswerer({});
    }
    int Code() const { return DataSet.FieldByName(QStringLiteral("CODE"))->Value().toInt(); }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class TestRLocateDlg : public QObject
{
    Q_OBJECT
private slots:
    void firstSearchAndContinuation();
    void continuationStartsWhereTheUserMoved();
    void notFoundReturnsAndNames();
    void continuationBeforeSearch();
    void unavailable();
    void otherDataSetForgetsTheSearch();
    void historyIsBounded();
    void matching_data();
    void matching();
    void gridColumnsOffered();
    void escapeStopsARunningSearch_data();
    void escapeStopsARunningSearch();
    void focusInWhatAndBackOnTheGrid_data();
    void focusInWhatAndBackOnTheGrid();
};

void TestRLocateDlg::firstSearchAndContinuation()
{
    TFixture f;
    f.Value = QStringLiteral("бет");
    // Starting on record 5 shows that a first search begins at the top: nothing after the last
    // record could match, yet record 2 is found.
    f.DataSet.Last();
    f.Locate.Execute(false);
    QCOMPARE(f.Code(), 2);
    QVERIFY(f.Locate.HasSearch());
    QCOMPARE(f.Locate.LastFieldName(), QStringLiteral("NAME"));
    QCOMPARE(f.Locate.LastValue(), QStringLiteral("бет"));
    // Continuing from the record found finds the next match, not the same one.
    f.Locate.Execute(true);
    QCOMPARE(f.Code(), 4);
    QCOMPARE(f.Messages, QStringList());
}

void TestRLocateDlg::continuationStartsWhereTheUserMoved()
{
    TFixture f;
    f.Value = QStringLiteral("бет");
    f.Locate.Execute(false);
    QCOMPARE(f.Code(), 2);
    // Two steps lead from record 2 to record 4. Continuing skips the current record only while it
    // is the one last found; here the user chose it, so it is examined and the search stays on 4.
    f.DataSet.Next();
    f.DataSet.Next(); // on 4, itself a match
    f.Locate.Execute(true);
    QCOMPARE(f.Code(), 4);
}

void TestRLocateDlg::notFoundReturnsAndNames()
{
    TFixture f;
    f.Value = QStringLiteral("бет");
    f.Locate.Execute(false);
    f.Locate.Execute(true);
    QCOMPARE(f.Code(), 4);
    // The hits 2 and 4 are used up. The search does not wrap round to 2; it stays on 4 and reports
    // the value and the field.
    f.Locate.Execute(true);
    QCOMPARE(f.Code(), 4);
    QCOMPARE(f.Messages, QStringList{QStringLiteral("Подстрока \"бет\" в поле \"NAME\" не найдена.")});
    QCOMPARE(f.Icons.value(0), QMessageBox::Information);
    // A first search for what nobody has leaves the record where it was.
    f.Value = QStringLiteral("Омега");
    // Moves to record 2, so that a failed search returning to the first record instead would be
    // noticed.
    f.DataSet.First();
    f.DataSet.Next();
    f.Locate.Execute(false);
    QCOMPARE(f.Code(), 2);
    QCOMPARE(f.Messages.size(), 2);
}

// Continuing with no earlier search is answered by an error message, not by an exception as on a
// closed data set.
void TestRLocateDlg::continuationBeforeSearch()
{
    TFixture f;
    f.Locate.Execute(true);
    QCOMPARE(f.Messages, QStringList{QStringLiteral("Необходимо провести первый поиск.")});
    QCOMPARE(f.Icons.value(0), QMessageBox::Critical);
}

void TestRLocateDlg::unavailable()
{
    TFixture f;
    QAction find, next;
    f.Locate.SetFindControl(&find);
    f.Locate.SetNextControl(&next);
    QVERIFY(find.isEnabled());
    // Continuing needs both an open data set and a completed first search, so its control is still
    // disabled here while the find control is already enabled.
    QVERIFY(!next.isEnabled());
    f.Value = QStringLiteral("Г");
    f.Locate.Execute(false);
    QVERIFY(next.isEnabled());
    f.DataSet.Close();
    QVERIFY(!find.isEnabled());
    QVERIFY(!next.isEnabled());
    try {
        f.Locate.Execute(false);
        // Reached only if Execute did not throw; without it the test would pass silently when no
        // exception came.
        QFAIL("a search on a closed data set ran");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Поиск недоступен."));
    }
}

void TestRLocateDlg::otherDataSetForgetsTheSearch()
{
    TFixture f;
    f.Value = QStringLiteral("Г");
    f.Locate.Execute(false);
    QVERIFY(f.Locate.HasSearch());
    TMemDataSet other(Rows(), QStringLiteral("Other"));
    TDataSource source(&other);
    other.Open();
    // Changing the data set drops the search and its last value, but the history of typed values
    // is kept.
    f.Locate.SetDataSource(&source);
    QVERIFY(!f.Locate.HasSearch());
    QCOMPARE(f.Locate.LastValue(), QString());
    QCOMPARE(f.Locate.History(), QStringList{QStringLiteral("Г")});
}

void TestRLocateDlg::historyIsBounded()
{
    TFixture f;
    // No name begins with "v", so each search fails, and its value still enters the history. Of v0
    // to v19 only 16 entries remain, with the latest, v19, at the front.
    for (int i = 0; i < 20; ++i) {
        f.Value = QStringLiteral("v%1").arg(i);
        f.Locate.Execute(false);
    }
    QCOMPARE(f.Locate.History().size(), 16);
    QCOMPARE(f.Locate.History().first(), QStringLiteral("v19"));
}

void TestRLocateDlg::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("atEntry");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("matches");
    QTest::newRow("beginning") << "Бетон" << "Бет" << false << false << true;
    // "тон" starts at the third letter of "Бетон". With atEntry false a value has to match from
    // the beginning of the text; with it true, as in the next row, it may match anywhere.
    QTest::newRow("inside, not at entry") << "Бетон" << "тон" << false << false << false;
    QTest::newRow("inside, at entry") << "Бетон" << "тон" << true << false << true;
    QTest::newRow("case differs, sensitive") << "бетон" << "Бет" << false << false << false;
    QTest::newRow("case differs, insensitive") << "бетон" << "БЕТ" << false << true << true;
}

void TestRLocateDlg::matching()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(bool, atEntry);
    QFETCH(bool, caseInsensitive);
    QTEST(TrCommonFindDlg::Matches(text, value, atEntry, caseInsensitive), "matches");
}

void TestRLocateDlg::gridColumnsOffered()
{
    TMemDataSet ds(Rows());
    TDataSource source(&ds);
    QTableView grid;
    // The grid owns the model and is declared after the source, so the model is destroyed before
    // the source it reads.
    auto *model = new TDataSetModel(&source, &grid);
    grid.setModel(model);
    ds.Open();
    // The padded label checks that the list shows it trimmed. CODE and NOTE have no label set and
    // appear under their field names.
    ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("  Наименование "));
    // A column hidden in the grid must not be offered, so AMOUNT is absent from the expected list.
    grid.horizontalHeader()->hideSection(model->ColumnOfField(ds.FieldByName(QStringLiteral("AMOUNT"))));
    TrCommonFindDlg dlg;
    dlg.Prepare(&grid, &ds, 15, QStringLiteral("NAME"), QString(), {}, false, true, true, true);
    auto *field = dlg.findChild<QComboBox *>(QStringLiteral("FieldCombo"));
    QStringList items;
    for (int i = 0; i < field->count(); ++i)
        items << field->itemText(i);
    QCOMPARE(items, (QStringList{"CODE", QStringLiteral("Наименование"), "NOTE"}));
    QCOMPARE(field->currentText(), QStringLiteral("Наименование"));
}

void TestRLocateDlg::escapeStopsARunningSearch_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("Esc") << false;
    QTest::newRow("the window's close button") << true;
}

void TestRLocateDlg::escapeStopsARunningSearch()
{
    QFETCH(bool, closeButton);
    QList<QVariantList> rows;
    // There must be enough records for the search to be still running when the timer below fires.
    for (int i = 1; i <= 5000; ++i)
        rows.append({ i, QStringLiteral("Запись %1").arg(i), double(i), QString() });
    TFixture f;
    TMemDataSet many(rows, QStringLiteral("Many"));
    many.Open();
    TDataSource source(&many);
    f.Locate.SetDataSource(&source);
    many.First();
    many.Next(); // the user stands on record 2
    int examinedAtStop = -1;
    // Replaces the fixture's answerer, since this test has to interrupt the search from inside the
    // dialog.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *dlg = qobject_cast<TrCommonFindDlg *>(&d);
        d.findChild<QComboBox *>(QStringLiteral("FieldCombo"))->setCurrentIndex(
            d.findChild<QComboBox *>(QStringLiteral("FieldCombo"))->findData(QStringLiteral("NAME")));
        // No record contains this text, so the search cannot end early by finding something.
        d.findChild<QComboBox *>(QStringLiteral("ValueCombo"))->setEditText(QStringLiteral("нет такой"));
        d.show();
        // The user gives up as soon as the search runs.
        QTimer::singleShot(0, &d, [&] {
            // Read before the stop, while the data set is still on the record being examined. A
            // value strictly between 0 and 5000 proves the search was interrupted midway.
            examinedAtStop = many.RecNo();
            if (closeButton)
                d.close();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        dlg->FindBtnClick();
        return d.result();
    });
    f.Locate.Execute(false);
    // The search stopped there: no "not found", and the record is the one the user stood on.
    QVERIFY(examinedAtStop > 0 && examinedAtStop < 5000);
    QCOMPARE(f.Messages, QStringList());
    QCOMPARE(many.FieldByName(QStringLiteral("CODE"))->AsInteger(), 2);
    // A search that was stopped does not count as a first search, so there is nothing to continue
    // from.
    QVERIFY(!f.Locate.HasSearch());
}

void TestRLocateDlg::focusInWhatAndBackOnTheGrid_data()
{
    QTest::addColumn<bool>("found");
    QTest::newRow("found") << true;
    QTest::newRow("not found") << false;
    QTest::newRow("cancelled") << false;
}

// The find dialog opens in "Что:" (the field to search is preset from the grid's column) and,
// found or not, gives the focus back to the grid it searched.
void TestRLocateDlg::focusInWhatAndBackOnTheGrid()
{
    QFETCH(bool, found);
    // The "cancelled" and "not found" rows carry the same data, so the row's tag tells them apart.
    const bool cancelled = QByteArray(QTest::currentDataTag()) == "cancelled";
    TFixture f;
    QTableView grid;
    grid.setModel(new TDataSetModel(&f.Source, &grid));
    f.Locate.SetDBGrid(&grid);
    grid.show();
    grid.activateWindow();
    // Keyboard focus is only given to a widget in the active window, so the test waits for
    // activation before setting it.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    QString focusInDialog;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *dlg = qobject_cast<TrCommonFindDlg *>(&d);
        d.show();
        d.activateWindow();
        auto *what = d.findChild<QComboBox *>(QStringLiteral("ValueCombo"));
        QTest::qWaitForWindowActive(&d);
        if (QWidget *focus = d.focusWidget()) {
            // An editable combo box may hand the focus to its inner line edit, so a descendant
            // counts too. Otherwise the class and object name are kept, and a failed comparison
            // shows where the focus went.
            focusInDialog = focus == what || what->isAncestorOf(focus) ? QStringLiteral("Что")
                                                                       : QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName();
        }
        if (cancelled)
            return int(QDialog::Rejected);
        d.findChild<QComboBox *>(QStringLiteral("FieldCombo"))->setCurrentIndex(
            d.findChild<QComboBox *>(QStringLiteral("FieldCombo"))->findData(QStringLiteral("NAME")));
        d.findChild<QComboBox *>(QStringLiteral("ValueCombo"))->setEditText(
            found ? QStringLiteral("Гамма") : QStringLiteral("нет такой"));
        dlg->FindBtnClick();
        return d.result();
    });
    f.Locate.Execute(false);
    QCOMPARE(focusInDialog, QStringLiteral("Что"));
    // Focus may return only after further window events, so the check is repeated while events are
    // processed.
    QTRY_COMPARE(QApplication::focusWidget(), &grid);
    // "Гамма" is record 3. A failed or cancelled search leaves the data set on record 1.
    QCOMPARE(f.Code(), found ? 3 : 1);
}

// Supplies main with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestRLocateDlg)
#include "tst_rlocatedlg.moc"
