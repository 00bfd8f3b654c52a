// The field-bound editors the dialogs are built from, on a real table: what they show, what
// they write, when they are read-only, and how a lookup list follows its field.

#include "components/db/DataSource.h"
#include "components/db/Database.h"
#include "components/db/Table.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBLookupCombo.h"
#include "components/widgets/DBMemo.h"

#include "TestData.h"
#include "TestDatabase.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QTest>

#include <memory>

// Each test binds one kind of editor to a field of the REPORT table through a data source, then
// drives the editor with keys, clicks or setters and compares the widget with the field. A change
// goes from the editor into the current record, which enters edit state; Post takes it to the
// database and Cancel drops it. In the other direction, moving to another record, cancelling or
// closing the table makes the editor show the new state. The tests share no data: each one builds
// its own database and must open it before binding anything.
class TestDBEditors : public QObject
{
    Q_OBJECT

private:
    // Member order matters. The sources take the addresses of Report and Units, so they come after
    // the tables, and destruction runs backwards: sources, tables, Database, and the test database
    // last. Tests declare their editors after the fixture, so the editors are gone before the
    // tables they are bound to.
    struct TFixture
    {
        TTestDatabase Db{TTestDatabase::SchemaOnly};
        TDatabase Database;
        TTable Report;
        TTable Units;
        TDataSource Source{&Report};
        TDataSource UnitSource{&Units};
        // Keys of the two reports and two units. They stay 0 until Open has inserted the rows.
        int RepA = 0, RepB = 0, Thousand = 0, Piece = 0;

        // Fills the tables through Db first and opens Report and Units afterwards, so the rows are
        // there at the first read. An exception is logged and turned into false, so the caller's
        // QVERIFY ends the test at that point.
        bool Open()
        {
            try {
                TTestData data(Db);
                Thousand = data.Unit(QStringLiteral("тыс. руб."), QStringLiteral("Тысяча рублей"));
                Piece = data.Unit(QStringLiteral("шт."), QStringLiteral("Штука"));
                TTemplateDef a;
                a.Code = QStringLiteral("А");
                a.Name = QStringLiteral("Форма А");
                a.Unit = Thousand;
                RepA = data.Template(a).RepId;
                TTemplateDef b;
                b.Code = QStringLiteral("Б");
                b.Name = QStringLiteral("Форма Б");
                b.Unit = Piece;
                RepB = data.Template(b).RepId;
                // The two reports differ on purpose. Form А has row numbers on and no end date,
                // form Б has them off and an end date, so moving between them shows both states of
                // a check box and of a date editor.
                Db.Exec(QStringLiteral("UPDATE REPORT SET SHOWROWNUM = '1' WHERE REPID = ?"), {RepA});
                Db.Exec(QStringLiteral("UPDATE REPORT SET SHOWROWNUM = '0', DATE2 = '2026-12-31' WHERE REPID = ?"), {RepB});
                Database.SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
                Database.SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
                Database.Open();
                Report.SetDatabase(&Database);
                Report.SetTableName(QStringLiteral("REPORT"));
                Report.SetIndexFieldNames(QStringLiteral("REPID"));
                Report.Open();
                Units.SetDatabase(&Database);
                Units.SetTableName(QStringLiteral("UNIT"));
                Units.SetIndexFieldNames(QStringLiteral("UNITID"));
                Units.Open();
                // Leaves form А as the current record, which every test takes as its starting
                // point. A failed search makes Open return false as well.
                return Report.Locate(QStringLiteral("REPID"), RepA);
            } catch (const std::exception &e) {
                qWarning("%s", qPrintable(TTestDatabase::Describe(e)));
                return false;
            }
        }
    };

    // The text field of an editor (the editor itself, or the one inside it).
    static QLineEdit *TextOf(QWidget *w)
    {
        // The cast gives null for a widget that is no line edit, and the search then goes through
        // its children. With no line edit at all the result is null, and callers use it unchecked.
        auto *edit = qobject_cast<QLineEdit *>(w);
        return edit ? edit : w->findChild<QLineEdit *>();
    }

private slots:
    // Follows one value through its stages: typed text, the field of the record being edited, the
    // saved row. Then it checks that the editor follows the table to another record.
    void lineEdit()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBEdit edit;
        edit.SetDataSource(&f.Source);
        edit.SetDataField(QStringLiteral("NAME"));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QCOMPARE(edit.text(), QStringLiteral("Форма А"));
        // The test sets no limit itself, so the 120 has to come from binding the editor to NAME.
        QCOMPARE(edit.maxLength(), 120);
        QVERIFY(!edit.isReadOnly());
        edit.setFocus();
        // With the whole text selected, the typing replaces "Форма А" instead of being inserted
        // into it.
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("Balance"));
        QCOMPARE(f.Report.State(), dsEdit); // typing puts the record into edit state
        // Return hands the text over to the field while the editor keeps the focus. The field is
        // compared before Post, the stored row after it.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(f.Report.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Balance"));
        f.Report.Post();
        // Read through the test database and not through Report, so the comparison sees the saved
        // row and not the table's own copy of the record.
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT NAME FROM REPORT WHERE REPID = ?"), {f.RepA}).toString(),
                 QStringLiteral("Balance"));
        // Moving to another record shows its value.
        QVERIFY(f.Report.Locate(QStringLiteral("REPID"), f.RepB));
        QCOMPARE(edit.text(), QStringLiteral("Форма Б"));
        // Without automatic editing a browsing record cannot be typed into.
        f.Source.SetAutoEdit(false);
        // The earlier edit has been posted and the table has moved since, so the record is only
        // being browsed when the editor is checked.
        f.Report.Refresh();
        QVERIFY(edit.isReadOnly());
    }

    void dateEdit()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBDateEdit first, last;
        first.SetDataSource(&f.Source);
        first.SetDataField(QStringLiteral("DATE1"));
        last.SetDataSource(&f.Source);
        last.SetDataField(QStringLiteral("DATE2"));
        QCOMPARE(first.Value(), QDate(2025, 1, 1));
        QVERIFY(!last.Value().isValid()); // no end date: an empty editor
        // Setting a value from code counts as an edit: the record enters edit state and the field
        // holds the date at once, before any Post.
        last.SetValue(QDate(2026, 6, 30));
        QCOMPARE(f.Report.State(), dsEdit);
        QCOMPARE(f.Report.FieldByName(QStringLiteral("DATE2"))->AsDate(), QDate(2026, 6, 30));
        last.show();
        QVERIFY(QTest::qWaitForWindowExposed(&last));
        // Ctrl+Delete has to leave a null in the field, the same state as a report that never had
        // an end date.
        QTest::keyClick(&last, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(f.Report.FieldByName(QStringLiteral("DATE2"))->IsNull());
        // Drops the pending change to form А before the table moves on to form Б.
        f.Report.Cancel();
        QVERIFY(f.Report.Locate(QStringLiteral("REPID"), f.RepB));
        QCOMPARE(last.Value(), QDate(2026, 12, 31));
    }


    // Dates typed as a user types them into an empty field: with or without dots, one-digit day
    // and month, a short year; the field moves on by itself once the year is complete, Tab
    // leaves it; a text that is no date stays as typed and is not written.
    void dateTyping_data()
    {
        // An invalid date in "stored" stands for a field left null. "movedOn" tells whether the
        // focus ends in the control after the date field.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("thenTab");
        QTest::addColumn<QDate>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("movedOn");
        const QDate newYear(2026, 1, 1);
        const QString text = QStringLiteral("01.01.2026");
        QTest::newRow("with dots") << QStringLiteral("01.01.2026") << false << newYear << text << true;
        QTest::newRow("digits only") << QStringLiteral("01012026") << false << newYear << text << true;
        QTest::newRow("one-digit day and month") << QStringLiteral("1.1.2026") << false << newYear << text << true;
        QTest::newRow("short year, then Tab") << QStringLiteral("1.1.26") << true << newYear << text << true;
        // Four digits give day and month, shown with dots as "31.12.", but no year, so nothing is
        // stored. The focus still moves, because Tab was pressed.
        QTest::newRow("day and month, then Tab") << QStringLiteral("3112") << true << QDate()
                                                 << QStringLiteral("31.12.") << true;
        // All eight digits are there, but February has no 31st. The text gets its dots, the field
        // stays null, and the focus does not move on by itself.
        QTest::newRow("no such day") << QStringLiteral("31022026") << false << QDate()
                                     << QStringLiteral("31.02.2026") << false;
    }

    void dateTyping()
    {
        QFETCH(QString, typed);
        QFETCH(bool, thenTab);
        QFETCH(QDate, stored);
        QFETCH(QString, shown);
        QFETCH(bool, movedOn);
        TFixture f;
        QVERIFY(f.Open());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *date = new TrDBDateEdit(&window);
        // Gives the focus somewhere to go, so that moving on can be observed.
        auto *next = new QLineEdit(&window);
        layout->addWidget(date);
        layout->addWidget(next);
        date->SetDataSource(&f.Source);
        date->SetDataField(QStringLiteral("DATE2"));
        window.show();
        // Waits for an active window and not just a visible one, since QApplication::focusWidget()
        // returns a widget only while the application has an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        date->setFocus();
        QVERIFY(date->hasFocus());
        QTest::keyClicks(date, typed);
        if (thenTab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(TextOf(date)->text(), shown);
        const TField *field = f.Report.FieldByName(QStringLiteral("DATE2"));
        // A null field is turned into an invalid QDate, so one comparison serves both the rows
        // that store a date and those that store none.
        QCOMPARE(field->IsNull() ? QDate() : field->AsDate(), stored);
        QCOMPARE(QApplication::focusWidget() == next, movedOn);
    }

    // Keys and clicks: Ctrl+A selects the date, Up on an empty field gives today and then the
    // next day, a click anywhere in the field changes nothing, and the calendar opens at the
    // field's date (today when empty), in Russian.
    void dateKeysClicksAndCalendar()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBDateEdit date;
        date.SetDataSource(&f.Source);
        date.SetDataField(QStringLiteral("DATE2"));
        date.resize(160, date.sizeHint().height());
        date.show();
        QVERIFY(QTest::qWaitForWindowActive(&date));
        date.setFocus();
        // Fetched once and read after every step below; the table is neither moved nor closed in
        // between.
        const TField *field = f.Report.FieldByName(QStringLiteral("DATE2"));

        QTest::keyClick(&date, Qt::Key_F4);
        auto *calendar = date.findChild<QCalendarWidget *>();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        QCOMPARE(calendar->locale().language(), QLocale::Russian);
        calendar->hide();
        QVERIFY(field->IsNull()); // opening the calendar is no choice

        QTest::keyClick(&date, Qt::Key_Up);
        QCOMPARE(field->AsDate(), QDate::currentDate());
        QTest::keyClick(&date, Qt::Key_Up);
        QCOMPARE(field->AsDate(), QDate::currentDate().addDays(1));

        // A known date, so that a click which changed the value would show in the comparison after
        // the loop.
        date.SetValue(QDate(2026, 3, 15));
        // Left edge, middle and right edge along the top, then the bottom right corner, so the
        // text as well as the buttons at the right get clicked.
        for (const QPoint &at : { QPoint(4, 2), QPoint(date.width() / 2, 2), QPoint(date.width() - 4, 2),
                                  QPoint(date.width() - 4, date.height() - 3) })
            QTest::mouseClick(&date, Qt::LeftButton, Qt::NoModifier, at);
        if (auto *open = date.findChild<QCalendarWidget *>(); open && open->isVisible())
            open->hide(); // the calendar button may be hit: it only opens the calendar
        QCOMPARE(field->AsDate(), QDate(2026, 3, 15));

        date.setFocus();
        QTest::keyClick(&date, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(TextOf(&date)->selectedText(), QStringLiteral("15.03.2026"));

        QTest::keyClick(&date, Qt::Key_Down, Qt::AltModifier);
        calendar = date.findChild<QCalendarWidget *>();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 15));
        QCOMPARE(calendar->monthShown(), 3);
        // Selecting a date from code does not emit activated(), which QCalendarWidget sends for a
        // double click or Enter. The test emits it itself to play the user's choice.
        calendar->setSelectedDate(QDate(2026, 3, 20));
        emit calendar->activated(QDate(2026, 3, 20));
        QCOMPARE(field->AsDate(), QDate(2026, 3, 20));
        QCOMPARE(TextOf(&date)->text(), QStringLiteral("20.03.2026"));
    }

    // The field holds the text "1" or "0". Form А is switched off and form Б on, so both
    // directions of writing are covered, and the move between them shows that the box follows the
    // record.
    void checkBox()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBCheckBox box;
        box.SetDataSource(&f.Source);
        box.SetDataField(QStringLiteral("SHOWROWNUM"));
        QVERIFY(box.isChecked());
        box.click();
        QCOMPARE(f.Report.FieldByName(QStringLiteral("SHOWROWNUM"))->AsString(), QStringLiteral("0"));
        f.Report.Post();
        QVERIFY(f.Report.Locate(QStringLiteral("REPID"), f.RepB));
        QVERIFY(!box.isChecked());
        box.click();
        QCOMPARE(f.Report.FieldByName(QStringLiteral("SHOWROWNUM"))->AsString(), QStringLiteral("1"));
    }

    void lookupList()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBLookupCombo combo;
        combo.SetLookupField(QStringLiteral("UNITID"));
        combo.SetLookupDisplay(QStringLiteral("FULLNAME"));
        combo.SetListDataSet(&f.Units);
        combo.SetDataSource(&f.Source);
        combo.SetDataField(QStringLiteral("UNIT"));
        // Just the two units: without an empty text the list gets no extra entry.
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.KeyValue().toInt(), f.Thousand);
        QCOMPARE(combo.currentText(), QStringLiteral("Тысяча рублей"));
        // Choosing writes the key into the field.
        int clicks = 0;
        combo.OnClick = [&] { ++clicks; };
        const int piece = combo.findText(QStringLiteral("Штука"));
        // QComboBox emits activated() only when the user chooses, so the signal is sent by hand
        // after the index is set. Both steps together must count as one click.
        combo.setCurrentIndex(piece);
        emit combo.activated(piece);
        QCOMPARE(clicks, 1);
        QCOMPARE(f.Report.FieldByName(QStringLiteral("UNIT"))->AsInteger(), f.Piece);
        f.Report.Cancel();
        QCOMPARE(combo.KeyValue().toInt(), f.Thousand); // the cancelled value shows again
        // Clearing empties the field.
        combo.ClearValue();
        QVERIFY(f.Report.FieldByName(QStringLiteral("UNIT"))->IsNull());
        QVERIFY(combo.IsEmpty());
        // This list has no empty entry to fall back on, so a null field leaves nothing selected.
        QCOMPARE(combo.currentIndex(), -1);
        f.Report.Cancel();
        // An unbound list with an empty entry.
        TrDBLookupCombo all;
        all.SetEmptyText(QStringLiteral("(Все)"));
        all.SetLookupField(QStringLiteral("UNITID"));
        all.SetLookupDisplay(QStringLiteral("FULLNAME"));
        all.SetListDataSet(&f.Units);
        // Two units and the empty entry.
        QCOMPARE(all.count(), 3);
        QCOMPARE(all.currentText(), QStringLiteral("(Все)"));
        all.SetKeyValue(f.Piece);
        QCOMPARE(all.DisplayValue(), QStringLiteral("Штука"));
        all.SetKeyValue(QVariant());
        // The empty entry's text is only a label: the box shows "(Все)", while the display value
        // of no key is an empty string.
        QCOMPARE(all.DisplayValue(), QString());
        QCOMPARE(all.currentText(), QStringLiteral("(Все)"));
    }

    // A narrow lookup shows its names whole: the list opens wide enough, and the chosen name is
    // the box's tool tip.
    void lookupShowsWholeNames()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBLookupCombo combo;
        combo.SetLookupField(QStringLiteral("UNITID"));
        combo.SetLookupDisplay(QStringLiteral("FULLNAME"));
        combo.SetListDataSet(&f.Units);
        combo.SetDataSource(&f.Source);
        combo.SetDataField(QStringLiteral("UNIT"));
        // Much narrower than the name, so neither the box nor a list of the same width could show
        // it whole.
        combo.setFixedWidth(60);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QCOMPARE(combo.currentText(), QStringLiteral("Тысяча рублей"));
        // The event is built and sent directly, without waiting for a resting pointer. It carries
        // the same point twice, in the box's coordinates and in the screen's.
        QHelpEvent tip(QEvent::ToolTip, QPoint(10, 5), combo.mapToGlobal(QPoint(10, 5)));
        QApplication::sendEvent(&combo, &tip);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Тысяча рублей"));
        combo.showPopup();
        // Measured in the list's own font. The view must be wider than the bare text, since its
        // frame and margins take room too.
        const int widest = combo.view()->fontMetrics().horizontalAdvance(QStringLiteral("Тысяча рублей"));
        QVERIFY2(combo.view()->width() > widest,
            qPrintable(QStringLiteral("%1 for %2").arg(combo.view()->width()).arg(widest)));
        QCOMPARE(combo.itemData(combo.findText(QStringLiteral("Штука")), Qt::ToolTipRole).toString(),
            QStringLiteral("Штука"));
        combo.hidePopup();
    }

    // The memo is read-only although the test never asks for it, while a line editor on the same
    // field accepts typing. It still follows the table from record to record.
    void memo()
    {
        TFixture f;
        QVERIFY(f.Open());
        TrDBMemo memo;
        memo.SetDataSource(&f.Source);
        memo.SetDataField(QStringLiteral("NAME"));
        QVERIFY(memo.isReadOnly());
        QCOMPARE(memo.toPlainText(), QStringLiteral("Форма А"));
        QVERIFY(f.Report.Locate(QStringLiteral("REPID"), f.RepB));
        QCOMPARE(memo.toPlainText(), QStringLiteral("Форма Б"));
        // Closing the table under a bound memo must empty it, not leave the last record's text
        // standing.
        f.Report.Close();
        QCOMPARE(memo.toPlainText(), QString());
    }
};

// Creates the QApplication the widgets need and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDBEditors)
#include "tst_dbeditors.moc"
