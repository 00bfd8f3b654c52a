// The condition editor in the report setup window, on the demo database: the condition dialog
// with its locked kind once elements exist, the second-element dialog creating ranges through
// SAVEREPCOND for row, column and cell conditions, editing an existing element, the range-end
// list never going back before the start, a refused range keeping the dialog open, and the
// checked entries of a template turning "C" when its conditions change.

#include "SetupFixture.h"

#include "catalogue/FormMainCond.h"
#include "catalogue/FormSecCond.h"
#include "components/db/DataSet.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBLookupCombo.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {
// Chooses the list entry with a key as a user does; false when it is not offered.
bool Choose(TrDBLookupCombo *combo, const QVariant &key)
{
    // The list is filled again before the search, so the key is looked for among what the combo
    // offers at this moment, after any earlier choice in the dialog.
    combo->ReloadList();
    const int at = combo->findData(key);
    // findData gives -1 for a key that is not in the list; the combo is then left as it was and
    // the caller's QVERIFY reports it.
    if (at < 0)
        return false;
    combo->setCurrentIndex(at);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand; without it, code listening to that signal would not learn of the choice.
    emit combo->activated(at);
    return true;
}

// Returns the keys in list order, so the tests that compare the result check the order as well as
// the content. The entry with a null key, the empty choice, is left out.
QList<int> Offered(TrDBLookupCombo *combo)
{
    combo->ReloadList();
    QList<int> keys;
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemData(i).isNull())
            keys << combo->itemData(i).toInt();
    return keys;
}
} // namespace

// Most database tests here follow one path: AddCondition writes a condition straight to the
// database, RepCond is refreshed and moved onto it, and WithDialog opens the record dialog through
// Insert or Edit. What the dialog did is then read back by SQL. Each of these tests builds its own
// fixture, so keys must be looked up again and not kept between tests.
class TestCondEditor : public QObject
{
    Q_OBJECT

    struct TStaff
    {
        // Keys of the template and of its rows and columns. The digits in the names below are the
        // row and column numbers, not the keys: R10 holds the ROW_ID of the row whose ROWNUM is
        // 10. A failed lookup leaves 0, because toInt gives 0 for an empty value.
        int Rep = 0;
        int R10 = 0, R20 = 0, R30 = 0;
        int C1 = 0, C2 = 0, C3 = 0;
    };

    static TStaff Staff(TSetupFixture &f)
    {
        TStaff s;
        // Must be set before row and col are called, as both lambdas read s.Rep through their
        // reference to s.
        s.Rep = f.TemplateId(QStringLiteral("П-4"));
        // ROW and COLUMN are reserved words in SQL, so the table names are quoted in both lookups.
        auto row = [&](int num) {
            return f.Db
                .Scalar(
                    QStringLiteral("SELECT ROW_ID FROM \"ROW\" WHERE REPORT = ? AND ROWNUM = ?"),
                    { s.Rep, num })
                .toInt();
        };
        auto col = [&](int num) {
            return f.Db
                .Scalar(
                    QStringLiteral("SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = ?"),
                    { s.Rep, num })
                .toInt();
        };
        s.R10 = row(10), s.R20 = row(20), s.R30 = row(30);
        s.C1 = col(1), s.C2 = col(2), s.C3 = col(3);
        return s;
    }

    // Lets the database itself spell out a condition with its elements, so one comparison covers
    // the main item, the relation, the signs and the order. A condition on row 30 with elements 10
    // and 20 reads "[30] = [10] + [20]".
    static QString Formula(TSetupFixture &f, const QVariant &condition)
    {
        return f.Db.Scalar(QStringLiteral("EXECUTE PROCEDURE RP_FORMULATEXT(?)"), { condition })
            .toString();
    }

    // A condition of П-4 written directly, with its elements.
    static int AddCondition(TSetupFixture &f, const TStaff &s, const QVariant &mainRow,
        const QVariant &mainCol, const QList<QPair<int, QVariant>> &elements)
    {
        // The elements are tied to the key given back by RETURNING, not to the 1 among the values.
        // A null mainCol makes a row condition, a null mainRow a column condition, and both set a
        // cell condition. The insert goes past the data module, so callers must refresh RepCond
        // before they can locate the new record.
        const int id = f.Db.InsertKey(
            QStringLiteral(
                "INSERT INTO REPCONDITION (RCONDID, MAINROW, MAINCOL, CONDITION, CALCULATE, "
                "ENABLED, REPORT, DATE1) VALUES (1, ?, ?, 'E', '0', '1', ?, '2025-01-01') "
                "RETURNING RCONDID"),
            { mainRow, mainCol, s.Rep });
        // The first of a pair goes to SECONDROW and the second to SECONDCOL: a row element is {
        // s.R20, QVariant() }, a column element { 0, s.C2 }. The factor is 1, a plus sign in the
        // formula. An empty list leaves a condition without elements, ready for the dialog to add
        // them.
        for (const auto &[row, col] : elements)
            f.Db.Exec(QStringLiteral("INSERT INTO CONDREP (CONDREPID, REPCOND, SECONDROW, "
                                     "SECONDCOL, FACTOR) VALUES (1, ?, ?, ?, 1)"),
                { id, row, col });
        return id;
    }

    // Makes the template current before anything else, since the tests later search RepCond by
    // main row alone, without naming a template. Returns false when the demo data has no such
    // template.
    static bool Open(TSetupFixture &f)
    {
        if (!f.LocateTemplate(QStringLiteral("П-4")))
            return false;
        f.Window->pages->setCurrentWidget(f.Window->conditionsPage);
        return true;
    }

private slots:
    // Qt Test runs this before each test function and each of its data rows, so no dialog opener
    // is left over from the one before. Build registers the setup windows again, which is why the
    // clearing has to come before KV_SETUP.
    void init() { TDialogOpeners::Clear(); }

    // The case of the letter carries meaning: "G" is at least and "g" is strictly greater, "E" is
    // equal and "e" is not equal. A comparison that ignores case would mix up these pairs.
    void condSymbol_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("equal") << "E"
                               << "=";
        QTest::newRow("not equal") << "e"
                                   << "≠";
        QTest::newRow("at least") << "G"
                                  << "≥";
        QTest::newRow("greater") << "g"
                                 << ">";
        QTest::newRow("at most") << "L"
                                 << "≤";
        QTest::newRow("less") << "l"
                              << "<";
        // From here on the codes have no symbol and must give "?". "Ee" starts with a valid
        // letter, so it shows that the whole code is matched and not just its first character.
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("unknown") << "X"
                                 << "?";
        QTest::newRow("two letters") << "Ee"
                                     << "?";
    }

    // Calls a static function, so neither the database nor a window is needed; the same goes for
    // conditionKind.
    void condSymbol()
    {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(TFormSecCond::CondSymbol(code), symbol);
    }

    // The numbers 17 and 4 are not looked up anywhere; what decides the kind is which of the two
    // values is null. With both null the condition stands for every row and column and counts as a
    // row condition, "r".
    void conditionKind_data()
    {
        QTest::addColumn<QVariant>("mainRow");
        QTest::addColumn<QVariant>("mainCol");
        QTest::addColumn<QString>("kind");
        QTest::newRow("row") << QVariant(17) << QVariant() << "r";
        QTest::newRow("column") << QVariant() << QVariant(4) << "c";
        QTest::newRow("cell") << QVariant(17) << QVariant(4) << "e";
        QTest::newRow("every row and column") << QVariant() << QVariant() << "r";
    }

    void conditionKind()
    {
        QFETCH(QVariant, mainRow);
        QFETCH(QVariant, mainCol);
        QFETCH(QString, kind);
        QCOMPARE(QString(TFormSecCond::ConditionKind(mainRow, mainCol)), kind);
    }

    void newRowConditionWithRange()
    {
        // The two dialogs depend on each other: the second insert adds elements to the condition
        // the first one left current in RepCond.
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        QString mainCaption;
        f.WithDialog<TFormMainCond>([&] { f.Dm->RepCond->Insert(); },
            [&](TFormMainCond &d) {
                mainCaption = d.windowTitle();
                // A failed QVERIFY inside a handler returns from the handler alone. The dialog is
                // then still visible, WithDialog takes it as rejected, and the test goes on to the
                // checks after it.
                QVERIFY(Choose(d.MainRow, s.R30));
                QVERIFY(Choose(d.relationCombo, QStringLiteral("E")));
                // One click has to end as "1" in CALCULATE, which is checked below, so the box
                // must start unchecked for a new condition.
                d.Calculate->click();
                d.acceptButton()->click();
            });
        // WithDialog and the exception sink put errors into this list instead of letting them
        // through, so it has to be looked at after each dialog, before the results are trusted.
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(mainCaption, QStringLiteral("Условие проверки - Новое"));
        // The key is read from the record after the dialog has saved it; the queries and the
        // formula below all hang on it.
        const QVariant condition = f.Dm->RepCond->FieldByName(QStringLiteral("RCONDID"))->Value();
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT MAINROW FROM REPCONDITION WHERE RCONDID = ?"),
                         { condition })
                     .toInt(),
            s.R30);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT CALCULATE FROM REPCONDITION WHERE RCONDID = ?"),
                         { condition })
                     .toString(),
            QStringLiteral("1"));

        QString caption, group, symbol;
        QList<int> firstList, rangeList;
        // Both start with the opposite of the expected value, so the checks cannot pass if the
        // handler did not run.
        bool reportEnabled = true, columnShown = true;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                caption = d.windowTitle();
                group = d.testedCellBox->title();
                symbol = d.relationText->text();
                reportEnabled = d.Report->isEnabled();
                // isVisibleTo tells whether the control itself was hidden, whatever the state of
                // the dialog around it.
                columnShown = d.SecElem->isVisibleTo(&d);
                firstList = Offered(d.firstRowCombo);
                QVERIFY(Choose(d.firstRowCombo, s.R10));
                // Read after the start is chosen, because the entries offered as the end depend on
                // the start.
                rangeList = Offered(d.lastRowCombo);
                QVERIFY(Choose(d.lastRowCombo, s.R20));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(caption, QStringLiteral("Проверочные строки - Новые"));
        QCOMPARE(group, QStringLiteral(" Проверяемая строка "));
        QCOMPARE(symbol, QStringLiteral("="));
        QVERIFY(!reportEnabled);
        QVERIFY(!columnShown);
        QCOMPARE(firstList, QList<int>({ s.R10, s.R20 })); // the main row is not offered
        // Unlike the start list, the end list does contain the main row 30.
        QCOMPARE(rangeList, QList<int>({ s.R10, s.R20, s.R30 }));
        // The range from 10 to 20 became two elements, one for each row in it, both with a plus
        // sign.
        QCOMPARE(Formula(f, condition), QStringLiteral("[30] = [10] + [20]"));
        // The element list shows the new elements; the inserted buffer record is gone.
        QCOMPARE(f.Dm->CondRep->State(), dsBrowse);
        QCOMPARE(f.Window->secondElementsGrid->model()->rowCount(), 2);
        QCOMPARE(f.Dm->CondRep->FieldByName(QStringLiteral("RowName"))->DisplayText(),
            QStringLiteral("10. Всего работников"));
        // The clones are whole again once the dialog has gone.
        QVERIFY(!f.Dm->RowClone->Filtered() || f.Dm->RowClone->Filter().isEmpty());
    }

    void rangeEndNeverBeforeStart_data()
    {
        // Starts and offers are given as row numbers, because the data function runs before the
        // test has a database from which to take keys.
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("created");
        // One element is expected in both cases, since the test leaves the end of the range where
        // the dialog puts it, on the start.
        QTest::newRow("from 20") << 20 << QList<int>({ 20, 30 }) << 1;
        QTest::newRow("from 10") << 10 << QList<int>({ 10, 20, 30 }) << 1;
    }

    // A condition on row 30: ranges whose end is the start give that one element.
    void rangeEndNeverBeforeStart()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, offered);
        QFETCH(int, created);
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        // Translates the row numbers of the data table into the keys of this database copy.
        const QHash<int, int> ids { { 10, s.R10 }, { 20, s.R20 }, { 30, s.R30 } };
        const int condition = AddCondition(f, s, s.R30, QVariant(), {});
        // The condition was written past the data module, so RepCond has to be read again before
        // Locate can find it.
        f.Dm->RepCond->Refresh();
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), condition));
        QList<int> range;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                QVERIFY(Choose(d.firstRowCombo, ids[start]));
                // The end list is read but nothing is chosen in it. From 20 it must offer 20 and
                // 30, leaving out 10, which lies before the start.
                range = Offered(d.lastRowCombo);
                QCOMPARE(
                    d.lastRowCombo->KeyValue().toInt(), ids[start]); // the end starts at the start
                // Accepted with start and end equal, so the range covers a single row.
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QList<int> expected;
        for (int n : offered)
            expected << ids[n];
        QCOMPARE(range, expected);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ?"),
                         { condition })
                     .toInt(),
            created);
        // One value is enough here, as the count above has shown that there is exactly one
        // element.
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT SECONDROW FROM CONDREP WHERE REPCOND = ?"),
                         { condition })
                     .toInt(),
            ids[start]);
    }

    // Rows added since the clones were read are offered as elements.
    void newRowsAreOffered()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        const int condition = AddCondition(f, s, s.R30, QVariant(), {});
        // The row is added behind the data module's back, after the window has opened, to see
        // whether the dialog picks it up.
        const int r40 = f.Db.InsertKey(
            QStringLiteral("INSERT INTO \"ROW\" (ROW_ID, REPORT, SUMMARY, ROWNUM, NAME, DATE1) "
                           "VALUES (1, ?, '0', 40, 'Совместители', '2025-01-01') RETURNING ROW_ID"),
            { s.Rep });
        // Reads the main row dataset again; the dialog's lists must follow it without the test
        // touching the clones.
        f.Dm->Row->Refresh();
        f.Dm->RepCond->Refresh();
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), condition));
        QList<int> offered;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                offered = Offered(d.firstRowCombo);
                QVERIFY(Choose(d.firstRowCombo, r40));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // Row 30 is missing because it is the main row; the new row 40 comes last, in row number
        // order.
        QCOMPARE(offered, QList<int>({ s.R10, s.R20, r40 }));
        QCOMPARE(f.Dm->CondRep->FieldByName(QStringLiteral("RowName"))->DisplayText(),
            QStringLiteral("40. Совместители"));
    }

    void refusedRangeKeepsTheDialog()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        const int condition = AddCondition(f, s, s.R30, QVariant(), {});
        f.Dm->RepCond->Refresh();
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), condition));
        bool open = false;
        int state = -1;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                // Takes away the start that the range needs, so accepting must be refused.
                d.firstRowCombo->ClearValue(); // no start element
                d.acceptButton()->click();
                // An accepted dialog would have closed, so being visible still means that the
                // refusal kept it open. This and the dataset state must be read now, before reject
                // ends the insert.
                open = d.isVisible();
                state = f.Dm->CondRep->State();
                // Turns off the question about losing changes, so that reject closes the dialog at
                // once.
                d.SetAskBeforeDiscard(false);
                d.reject();
            });
        QVERIFY(open);
        QCOMPARE(state, int(dsInsert));
        // Here an error is expected, exactly one: the refusal of the range.
        QCOMPARE(f.Errors.size(), 1);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ?"),
                         { condition })
                     .toInt(),
            0);
        // Rejecting the dialog also drops the record that Insert had begun; otherwise the dataset
        // would still be in dsInsert.
        QCOMPARE(f.Dm->CondRep->State(), dsBrowse);
    }

    void columnConditionRange()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        // A null main row with a main column makes this a column condition. The dialog then uses
        // the same two range combos for columns, so the row combos below are given column keys.
        const int condition = AddCondition(f, s, QVariant(), s.C1, {});
        f.Dm->RepCond->Refresh();
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), condition));
        QString caption, label;
        QList<int> firstList;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                caption = d.windowTitle();
                label = d.rowsLabel->text();
                firstList = Offered(d.firstRowCombo);
                QVERIFY(Choose(d.firstRowCombo, s.C2));
                QVERIFY(Choose(d.lastRowCombo, s.C3));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(caption, QStringLiteral("Проверочные столбцы - Новые"));
        QCOMPARE(label, QStringLiteral("Сто&лбцы:"));
        // Column 1 is the main column and is left out of the start list, as the main row is in a
        // row condition.
        QCOMPARE(firstList, QList<int>({ s.C2, s.C3 }));
        const QList<QVariantList> rows = f.Db.Rows(
            QStringLiteral(
                "SELECT SECONDROW, SECONDCOL FROM CONDREP WHERE REPCOND = ? ORDER BY SECONDCOL"),
            { condition });
        // Columns 2 to 3 give two elements; the ordering by SECONDCOL fixes which one is rows[0].
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][0].toInt(), 0); // column elements have no row of their own
        QCOMPARE(rows[0][1].toInt(), s.C2);
        QCOMPARE(rows[1][1].toInt(), s.C3);
        QCOMPARE(Formula(f, condition), QStringLiteral("[гр.1] = [гр.2] + [гр.3]"));
    }

    void editExistingColumnElement()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        const int condition = AddCondition(f, s, QVariant(), s.C1, { { 0, s.C2 } });
        f.Dm->RepCond->Refresh();
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), condition));
        // The element list must already have followed RepCond to this condition, because Edit
        // works on its current record.
        QCOMPARE(f.Dm->CondRep->RecordCount(), 1);
        QString caption;
        QStringList factors;
        bool rangeShown = true;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Edit(); },
            [&](TFormSecCond &d) {
                caption = d.windowTitle();
                // An existing element is edited by itself, so the end of the range must be hidden;
                // it is shown when elements are added.
                rangeShown = d.lastRowCombo->isVisibleTo(&d);
                QCOMPARE(d.firstRowCombo->KeyValue().toInt(), s.C2);
                // The stored factor is 1. The first click gives -1, the second 1 again, and the
                // third leaves -1, which is the value saved and checked at the end.
                d.signButton->click();
                factors << d.Factor->text();
                d.signButton->click();
                factors << d.Factor->text();
                d.signButton->click();
                QVERIFY(Choose(d.firstRowCombo, s.C3));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(caption, QStringLiteral("Проверочный столбец"));
        QVERIFY(!rangeShown);
        QCOMPARE(factors,
            QStringList({ QStringLiteral("-1"), QStringLiteral("1") })); // twice restores it
        const QList<QVariantList> rows = f.Db.Rows(
            QStringLiteral("SELECT SECONDROW, SECONDCOL, FACTOR FROM CONDREP WHERE REPCOND = ?"),
            { condition });
        // Still one record, so changing the column altered the element and did not add another.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toInt(), 0);
        QCOMPARE(rows[0][1].toInt(), s.C3);
        QCOMPARE(rows[0][2].toDouble(), -1.0);
    }

    void cellConditionFromAnotherTemplate()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        // With both a main row and a main column this is a cell condition, the kind where the
        // template and the column of an element can be chosen too.
        const int condition = AddCondition(f, s, s.R10, s.C2, {});
        f.Dm->RepCond->Refresh();
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), condition));
        const int balance = f.TemplateId(QStringLiteral("0710001"));
        const int row1
            = f.Db.Scalar(QStringLiteral(
                              "SELECT ROW_ID FROM \"ROW\" WHERE REPORT = ? AND ROWNUM = 110"),
                      { balance })
                  .toInt();
        const int col1
            = f.Db.Scalar(QStringLiteral(
                              "SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 1"),
                      { balance })
                  .toInt();
        bool reportEnabled = false;
        QList<int> ownRows;
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                reportEnabled = d.Report->isEnabled() && d.SecElem->isVisibleTo(&d);
                ownRows = Offered(d.firstRowCombo); // every row of the own template, the main one too
                // The template has to be chosen first: the row and column lists follow it, and
                // row1 is not among the rows of the condition's own template.
                QVERIFY(Choose(d.Report, balance));
                QVERIFY(Choose(d.firstRowCombo, row1));
                // Start and end are the same row, so with one column the range comes to a single
                // cell and one element.
                QVERIFY(Choose(d.lastRowCombo, row1));
                QVERIFY(Choose(d.SecElem, col1));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(reportEnabled);
        QCOMPARE(ownRows, QList<int>({ s.R10, s.R20, s.R30 }));
        const QList<QVariantList> rows = f.Db.Rows(
            QStringLiteral("SELECT SECONDROW, SECONDCOL FROM CONDREP WHERE REPCOND = ?"),
            { condition });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toInt(), row1);
        QCOMPARE(rows[0][1].toInt(), col1);
        // An element from another template must be recognisable in the formula, which therefore
        // carries that template's code.
        QVERIFY2(Formula(f, condition).contains(QStringLiteral("0710001")),
            qPrintable(Formula(f, condition)));
        // The grid names the element's template.
        QCOMPARE(f.Dm->CondRep->FieldByName(QStringLiteral("ReportName"))->AsString(),
            QStringLiteral("Форма № 0710001. Бухгалтерский баланс"));
    }

    void conditionWithElementsKeepsItsKind()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        // A condition with neither main row nor main column but with an element. It stands beside
        // the demo condition on row 10, so both forms of the lock can be tried.
        const int everyRow = AddCondition(f, s, QVariant(), QVariant(), { { s.R20, QVariant() } });
        f.Dm->RepCond->Refresh();
        // A single main row with elements: it cannot be emptied.
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("MAINROW"), s.R10));
        // The starting values are the reverse of what is expected, and "?" is neither of the two
        // answers, so a handler that did not run cannot pass.
        bool rowEnabled = false, nullEnabled = true;
        QString emptyItem = QStringLiteral("?");
        f.WithDialog<TFormMainCond>([&] { f.Dm->RepCond->Edit(); },
            [&](TFormMainCond &d) {
                rowEnabled = d.MainRow->isEnabled();
                // Joined by "or", so the check after the dialog fails if either box can still be
                // used.
                nullEnabled = d.NullRow->isEnabled() || d.NullCol->isEnabled();
                d.MainRow->ReloadList();
                // Searches for the null key directly, because Offered leaves that entry out.
                emptyItem = d.MainRow->findData(QVariant()) >= 0 ? QStringLiteral("offered")
                                                                 : QStringLiteral("not offered");
                d.reject();
            });
        QVERIFY(rowEnabled);
        QVERIFY(!nullEnabled);
        QCOMPARE(emptyItem, QStringLiteral("not offered"));
        // Every row with elements: the row list is locked.
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), everyRow));
        // rowEnabled is still true from the first dialog, so the check below holds only if this
        // handler has run and found the list locked.
        f.WithDialog<TFormMainCond>([&] { f.Dm->RepCond->Edit(); },
            [&](TFormMainCond &d) {
                rowEnabled = d.MainRow->isEnabled();
                d.reject();
            });
        QVERIFY(!rowEnabled);
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    void checkedEntriesTurnChangedAfterAConditionChange()
    {
        KV_SETUP(f);
        QVERIFY(Open(f));
        const TStaff s = Staff(f);
        // Queries the database on every call, so it can be used before and after the change. The
        // fixed order by DATAID lets the two lists be compared entry by entry.
        auto states = [&] {
            QStringList list;
            for (const QVariantList &r :
                f.Db.Rows(QStringLiteral(
                              "SELECT STATUS FROM REPORTLIST WHERE REPORT = ? ORDER BY DATAID"),
                    { s.Rep }))
                list << r[0].toString();
            return list;
        };
        const QStringList before = states();
        // Makes sure there are checked entries to begin with; without any, the comparison below
        // would pass with nothing changed.
        QCOMPARE(before.count(QStringLiteral("1")), 2);
        QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("MAINROW"), s.R20));
        f.WithDialog<TFormMainCond>([&] { f.Dm->RepCond->Edit(); },
            [&](TFormMainCond &d) {
                // Switching the condition off is the change under test; the last check confirms
                // that this one click stored "0".
                d.Enabled->click();
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QStringList expected = before;
        // Entries in state "1" must become "C", and those in other states must stay as they were.
        expected.replaceInStrings(QStringLiteral("1"), QStringLiteral("C"));
        QCOMPARE(states(), expected);
        // The register shows the new states at once.
        QStringList shown;
        TDataSet *list = f.Dm->ReportList;
        QVERIFY(list->Active());
        // The register also holds entries of other templates, so these are passed over. The test
        // does not refresh the list itself: the new states must have reached it through the save.
        for (list->First(); !list->Eof(); list->Next())
            if (list->FieldByName(QStringLiteral("REPORT"))->AsInteger() == s.Rep)
                shown << list->FieldByName(QStringLiteral("STATUS"))->AsString();
        QCOMPARE(shown.size(), expected.size());
        // Counts are compared and not positions, so the order of the register does not matter.
        QCOMPARE(shown.count(QStringLiteral("C")), expected.count(QStringLiteral("C")));
        QCOMPARE(
            f.Db.Scalar(QStringLiteral(
                            "SELECT ENABLED FROM REPCONDITION WHERE REPORT = ? AND MAINROW = ?"),
                    { s.Rep, s.R20 })
                .toString(),
            QStringLiteral("0"));
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCondEditor)
#include "tst_condeditor.moc"
