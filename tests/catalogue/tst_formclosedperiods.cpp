// "Закрытие периодов" from the main window's menu: every period listed with its state, the
// register's current period chosen first, a period without any entry closed after a question
// (so no entry can be made in it), the list and the register showing it, and reopening.

#include "RepTestFixture.h"

#include "catalogue/FormClosedPeriods.h"
#include "catalogue/FormRepList.h"

#include <QPushButton>
#include <QTableWidget>

// Drives the closed periods window through the main form's action, with a dialog answerer acting
// as the user while the window is open and queued message answers serving its questions. The
// handlers store what they see in locals of the test, which are checked after the trigger returns.
// One test walks a period through closing and reopening and compares the window, the table and the
// open register; the other checks which period is chosen when no register is open.
class TestFormClosedPeriods : public QObject
{
    Q_OBJECT

private slots:
    void closesAPeriodWithoutEntries();
    void opensOnTheWorkingPeriodWithoutTheRegister();
};

void TestFormClosedPeriods::closesAPeriodWithoutEntries()
{
    // March is added after the fixture's January and February, so it is the latest period and has
    // no entries that would stand in the way of closing it.
    KV_FIXTURE(f);
    int march = 0;
    KV_DB(march = TTestData(f.Db).Month(2026, 3));
    KV_DB(f.Dm->Period->Refresh());
    QVERIFY(f.ShowMainForm());
    // The action's enabled state is brought up to date first, because a disabled action ignores
    // trigger().
    f.Main->UpdateActions();
    QVERIFY(f.Main->AClosedPeriods->isEnabled());
    f.Main->AListRep->trigger();
    QApplication::processEvents();
    auto *list = qobject_cast<TFormRepList *>(f.Child(QStringLiteral("FormRepList")));
    QVERIFY(list);
    // Puts the register on the January entry, so the window has a current period to pick up that
    // differs from its first row, March.
    QVERIFY(f.LocateEntry(f.JanEntry));
    auto name = [&](int period) {
        return f.Db.Scalar(QStringLiteral("SELECT NAME FROM PERIOD WHERE PERID = ?"), {period}).toString().trimmed();
    };

    QStringList shownPeriods;
    int chosenAtFirst = 0;
    QString marchState;
    bool reopenAfter = false;
    // Returns the dialog's result. An unexpected dialog is rejected, which leaves the locals at
    // their initial values and makes the checks below fail.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *w = qobject_cast<TFormClosedPeriods *>(&d);
        if (!w)
            return int(QDialog::Rejected);
        // Must be read before ChoosePeriod moves the choice.
        chosenAtFirst = w->ChosenPeriod();
        for (int r = 0; r < w->periodsTable->rowCount(); ++r)
            shownPeriods << w->periodsTable->item(r, 0)->text();
        w->ChoosePeriod(march);
        // An open period may be closed but not reopened. If the buttons say otherwise, marchState
        // stays empty and the check on its prefix fails.
        if (w->ChosenPeriod() != march || !w->closeButton->isEnabled() || w->reopenButton->isEnabled())
            return int(QDialog::Rejected);
        w->closeButton->click();
        for (int r = 0; r < w->periodsTable->rowCount(); ++r)
            if (w->periodsTable->item(r, 0)->text() == name(march))
                marchState = w->periodsTable->item(r, 1)->text();
        // After closing, the two buttons must have swapped their enabled states for the same
        // period.
        reopenAfter = w->reopenButton->isEnabled() && !w->closeButton->isEnabled();
        return int(QDialog::Accepted);
    });
    // Used in order: Yes to the question, then Ok to the message that follows it. The count of two
    // messages below confirms that both were shown.
    f.Answers = {QMessageBox::Yes, QMessageBox::Ok};
    f.Main->AClosedPeriods->trigger();
    QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    QCOMPARE(chosenAtFirst, f.Jan);
    // The latest first.
    QCOMPARE(shownPeriods, (QStringList{name(march), name(f.Feb), name(f.Jan)}));
    QVERIFY2(marchState.startsWith(QStringLiteral("закрыт ")) && marchState.contains(QStringLiteral("SYSDBA")),
             qPrintable(marchState));
    QVERIFY(reopenAfter);
    QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLOSEDPERIOD WHERE PERIOD = ?"), {march}).toInt(), 1);
    QCOMPARE(f.Messages.size(), 2);
    QVERIFY2(f.Messages.at(0).Text.contains(name(march)), qPrintable(f.Messages.at(0).Text));
    // The register was opened before the closing, so this shows that it took up the change without
    // being opened again; January shows that only March changed.
    QVERIFY(list->PeriodClosure(march).Closed);
    QVERIFY(!list->PeriodClosure(f.Jan).Closed);
    // No entry can be made in it now.
    bool refused = false;
    try {
        // The entry is written straight through the test data helper, not through a form. The flag
        // stays false both when nothing is thrown and when the error text does not mention the
        // closed state.
        TTestData(f.Db).Entry(f.Branch1, f.T.RepId, march, QStringLiteral("0"));
    } catch (const std::exception &e) {
        refused = TTestDatabase::Describe(e).contains(QStringLiteral("закрыт"));
    }
    QVERIFY(refused);

    // Reopened the same way.
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        auto *w = qobject_cast<TFormClosedPeriods *>(&d);
        if (!w)
            return int(QDialog::Rejected);
        w->ChoosePeriod(march);
        w->reopenButton->click();
        return int(QDialog::Accepted);
    });
    f.Messages.clear();
    // The first pass used up its answers, so the question and the message of reopening need their
    // own pair.
    f.Answers = {QMessageBox::Yes, QMessageBox::Ok};
    f.Main->AClosedPeriods->trigger();
    QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    // Counts the whole table without a period filter: March was the only closed period, so nothing
    // may be left.
    QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLOSEDPERIOD")).toInt(), 0);
    QVERIFY(!list->PeriodClosure(march).Closed);
    // The answerer refers to locals of this test and must be gone before they are.
    TMessageService::SetDialogAnswerer({});
}

void TestFormClosedPeriods::opensOnTheWorkingPeriodWithoutTheRegister()
{
    // With no register open the window stands on the working period, not on its first row
    // (the latest period).
    KV_FIXTURE(f);
    int march = 0;
    KV_DB(march = TTestData(f.Db).Month(2026, 3));
    // February is neither the latest period nor the earliest, so choosing the first or the last
    // row by default could not pass for choosing the working period.
    KV_DB(TTestData(f.Db).SetWorkPeriod(f.Feb));
    KV_DB(f.Dm->RefreshLookups());
    QCOMPARE(f.Dm->WorkPeriod.toInt(), f.Feb);
    QVERIFY(f.ShowMainForm());
    f.Main->UpdateActions();
    QVERIFY(!f.Child(QStringLiteral("FormRepList")));
    int chosenAtFirst = 0;
    int firstRowPeriod = 0;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        if (auto *w = qobject_cast<TFormClosedPeriods *>(&d)) {
            chosenAtFirst = w->ChosenPeriod();
            // Selecting the first row by hand shows which period it holds, after the initial
            // choice has been noted. March there and February in chosenAtFirst prove that the
            // window moved off its first row.
            w->periodsTable->setCurrentCell(0, 0);
            firstRowPeriod = w->ChosenPeriod();
        }
        return int(QDialog::Rejected);
    });
    // Both locals start at 0, so if the window did not open, the comparisons below would fail.
    f.Main->AClosedPeriods->trigger();
    TMessageService::SetDialogAnswerer({});
    QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    QCOMPARE(firstRowPeriod, march);
    QCOMPARE(chosenAtFirst, f.Feb);
}

QTEST_MAIN(TestFormClosedPeriods)
#include "tst_formclosedperiods.moc"
