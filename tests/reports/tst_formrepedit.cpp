// The register entry dialog with its lists and the carry-over question, and the whole piece of
// work it starts: a new entry, figures carried over, typed, recomputed, saved, and the state of
// the entry in the register.

#include "RepTestFixture.h"

#include "components/DBrBitBtn.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBLookupCombo.h"
#include "reports/FormRepData.h"
#include "reports/FormRepEdit.h"

#include <QPushButton>

// Drives the register entry dialog through real data module calls and checks both the dialog and
// the figures window it leads to. Each test builds its own fixture, moves the register to an
// entry, and installs a callback that operates the dialog when Insert, Edit or the view handler
// brings it up. What the callback sees is kept in locals or in the fixture's error list and
// checked after the call returns, because a failed QVERIFY or QCOMPARE inside a lambda would only
// leave the lambda. Answers to questions are queued before the click or close that raises them.
class TestFormRepEdit : public QObject
{
    Q_OBJECT

private:
    // Chooses a key in a list as a user does.
    static bool Choose(TrDBLookupCombo *combo, const QVariant &key)
    {
        // Reloading comes first so that the indexes scanned below belong to the current list,
        // which may depend on values chosen earlier.
        combo->ReloadList();
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i) == key) {
                // In Qt, setCurrentIndex alone does not emit activated, which is reserved for user
                // choices, so the signal is emitted by hand to run the handlers a real choice
                // would run.
                combo->setCurrentIndex(i);
                emit combo->activated(i);
                // True only if the combo really holds the key afterwards; a key missing from the
                // list gives false and leaves the selection to whatever the reload set.
                return combo->KeyValue() == key;
            }
        return false;
    }

    static QStringList Items(TrDBLookupCombo *combo)
    {
        combo->ReloadList();
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // Finds the row by its ROWNUM value, not its position, so Figure(20, 2) reads COL2 of the row
    // numbered 20. A missing row yields a text instead of a null value, so an isNull check cannot
    // pass merely because the row is absent.
    static QVariant Figure(int rowNum, int colNum)
    {
        TDataSet *buffer = DM1->RepBuffer;
        const TField *code = buffer->FieldByName(QStringLiteral("ROWNUM"));
        const TField *col = buffer->FieldByName(QStringLiteral("COL%1").arg(colNum));
        for (int r = 0; r < buffer->FetchedCount(); ++r)
            if (buffer->ValueAt(r, code).toInt() == rowNum)
                return buffer->ValueAt(r, col);
        return QStringLiteral("no row");
    }

    // Inserts a register entry through the data module; the dialog is handled by `dialog`.
    static void InsertEntry(TRepFixture &f, const std::function<void(TFormRepEdit &)> &dialog)
    {
        // The callback stands in for the modal loop: show returns at once, `dialog` works the
        // controls, and the dialog's own result is handed back to the code that asked. A dialog of
        // another class is rejected.
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *edit = qobject_cast<TFormRepEdit *>(&d);
            if (!edit)
                return int(QDialog::Rejected);
            edit->show();
            dialog(*edit);
            return edit->result();
        });
        // A standard exception from the insert becomes an entry in f.Errors, so the test can
        // inspect it and the answerer below is still reset.
        try {
            f.Dm->ReportList->Insert();
        } catch (const std::exception &e) {
            f.Errors << TTestDatabase::Describe(e);
        }
        // The answerer holds references to this call's parameters, so it must not outlive the
        // call.
        TMessageService::SetDialogAnswerer({});
    }

private slots:
    // Qt Test runs this before each test function. Clearing before registering means every test
    // starts from the same set of openers.
    void init()
    {
        TDialogOpeners::Clear();
        RegisterReportWindows();
    }

    void typicalPieceOfWork()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        QStringList caption;
        InsertEntry(f, [&](TFormRepEdit &d) {
            caption << d.windowTitle();
            // The new entry starts from the current line; February is chosen as its period.
            if (d.branchCombo->KeyValue().toInt() != f.Branch1)
                f.Errors << QStringLiteral("organisation not preset");
            if (!Choose(d.periodCombo, f.Feb))
                f.Errors << QStringLiteral("February not offered");
            // The answer has to be waiting before the click, since that click leads to the
            // question.
            f.Answers.push_back(QMessageBox::Yes); // carry the data over
            d.dataButton->click();
        });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(caption.value(0), QStringLiteral("Отчет - Новый"));
        // Comparing the whole list also proves that nothing else was asked.
        QCOMPARE(f.MessageTexts(), QStringList{QStringLiteral("Перенести данные с предыдущего периода?")});
        QCOMPARE(f.Messages.first().Buttons, QMessageBox::Yes | QMessageBox::No);
        const int feb = f.Db.Scalar(QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ? AND PERIOD = ?"),
                                    {f.Branch1, f.Feb}).toInt();
        QVERIFY(feb > 0);
        // The figures window opens in new mode on the carried-over figures.
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QCOMPARE(w->Mode, quint8(TFormRepData::ModeNew));
        QCOMPARE(w->DataID.toInt(), feb);
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" [Новый]")));
        QCOMPARE(Figure(10, 1), QVariant(1.0));
        QCOMPARE(Figure(20, 2), QVariant(12.0));
        // Figures typed in, the total recomputed, the window closed with Yes.
        TrDBGrid *grid = w->mainGrid;
        // The keystrokes below depend on focus, so the window must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        grid->setFocus();
        grid->SetSelectedField(QStringLiteral("COL1"));
        grid->setCurrentIndex(grid->model()->index(0, grid->FieldColumn(QStringLiteral("COL1"))));
        // The first digit goes to the grid and opens the cell editor; the remaining digits go to
        // whichever widget then has the focus, so the cell ends up with 250 and not 50.
        QTest::keyClicks(grid, QStringLiteral("2"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Grid row 2 is the row numbered 30, the total. Return there comes before the check: the
        // result, 261, is the typed 250 plus 11 that was not typed in this test.
        grid->setCurrentIndex(grid->model()->index(2, grid->FieldColumn(QStringLiteral("COL1"))));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(Figure(30, 1), QVariant(261.0));
        f.Answers.push_back(QMessageBox::Yes);
        w->close();
        // Lets pending events run before checking that the window instance is gone.
        QApplication::processEvents();
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.Messages.last().Text, QStringLiteral("Сохранить новые данные?"));
        QCOMPARE(f.Stored(feb, f.T.RowIds[0], 1), QVariant(250.0));
        QCOMPARE(f.Stored(feb, f.T.RowIds[2], 1), QVariant(261.0));
        // The register shows the entry's new state.
        QVERIFY(f.LocateEntry(feb));
        QCOMPARE(f.Dm->ReportListSTATUS->AsString(), QStringLiteral("N"));
        // Reopened, the figures are there.
        OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeView);
        // The first window is closed by now, so the 250 read below comes from a fresh load and not
        // from leftover edits.
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(Figure(10, 1), QVariant(250.0));
        QVERIFY(f.Errors.isEmpty());
    }

    void aRefusedPostKeepsTheDialogOpen()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        // Starts at -1 so that a callback that never ran cannot be mistaken for the result 0
        // expected below.
        int firstResult = -1;
        qsizetype errorsAfterFirst = 0;
        InsertEntry(f, [&](TFormRepEdit &d) {
            // January is preset from the current line: that entry exists, so the post is refused.
            d.dataButton->click();
            firstResult = d.result();
            errorsAfterFirst = f.Errors.size();
            Choose(d.periodCombo, f.Feb);
            d.dataButton->click();
        });
        QCOMPARE(firstResult, 0); // still open
        QCOMPARE(errorsAfterFirst, 1);
        // Still one error in total: the second click, with February chosen, went through in the
        // same dialog.
        QCOMPARE(f.Errors.size(), 1);
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE BRANCH = ? AND PERIOD = ?"),
                             {f.Branch1, f.Feb}).toInt(), 1);
    }

    void carryOverDeclined()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        InsertEntry(f, [&](TFormRepEdit &d) {
            Choose(d.periodCombo, f.Feb);
            f.Answers.push_back(QMessageBox::No);
            d.dataButton->click();
        });
        QCOMPARE(f.Messages.size(), 1);
        TFormRepData *w = TFormRepData::Instance();
        QVERIFY(w);
        QCOMPARE(w->Mode, quint8(TFormRepData::ModeNew));
        // The rows exist but hold no values; a missing row would fail here, as Figure returns a
        // text for it.
        QVERIFY(Figure(10, 1).isNull()); // an empty report
        QVERIFY(Figure(30, 2).isNull());
        w->close(); // nothing posted: no question
        QApplication::processEvents();
        // Still only the carry-over question; a save question on closing would make it two.
        QCOMPARE(f.Messages.size(), 1);
    }

    void noPreviousReportNoQuestion()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        InsertEntry(f, [&](TFormRepEdit &d) {
            // The question depends on the chosen organisation, not on the January entry the
            // register stood on.
            Choose(d.branchCombo, f.Branch2); // Branch2 has no January report
            Choose(d.periodCombo, f.Feb);
            d.dataButton->click();
        });
        QVERIFY(f.Messages.isEmpty());
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(TFormRepData::Instance()->Mode, quint8(TFormRepData::ModeNew));
    }

    void saveButtonStoresWithoutOpening()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        InsertEntry(f, [&](TFormRepEdit &d) {
            Choose(d.periodCombo, f.Feb);
            d.acceptButton()->click();
        });
        // Branch1 does have January figures to carry over, so the silence shows that the question
        // belongs to the data button and not to saving.
        QVERIFY(f.Messages.isEmpty());
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTLIST WHERE BRANCH = ? AND PERIOD = ?"),
                             {f.Branch1, f.Feb}).toInt(), 1);
    }

    void editingNeverAsksAboutCarryOver()
    {
        KV_FIXTURE(f);
        int feb = 0;
        // The entry is written straight to the database, so the register has to be refreshed
        // before it can be located.
        KV_DB(feb = TTestData(f.Db).Entry(f.Branch1, f.T.RepId, f.Feb));
        f.Dm->ReportList->Refresh();
        QVERIFY(f.LocateEntry(feb));
        // Starts as true so that the check fails if the dialog never appears.
        bool templateEnabled = true;
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *edit = qobject_cast<TFormRepEdit *>(&d);
            edit->show();
            templateEnabled = edit->reportCombo->isEnabled();
            edit->dataButton->click();
            return edit->result();
        });
        f.Dm->ReportList->Edit();
        QVERIFY(!templateEnabled); // an entry's template is chosen only when it is created
        // The organisation and period are those that raise the question for a new entry, so only
        // editing makes the difference.
        QVERIFY(f.Messages.isEmpty());
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(TFormRepData::Instance()->Mode, quint8(TFormRepData::ModeEdit));
    }

    void listsOfTheDialog()
    {
        KV_FIXTURE(f);
        TTestData data(f.Db);
        TTemplateDef parent;
        parent.Code = QStringLiteral("СВ");
        parent.Name = QStringLiteral("Свод");
        parent.Parent = true;
        TTemplateDef readOnly;
        readOnly.Code = QStringLiteral("АР");
        readOnly.Name = QStringLiteral("Архивная форма");
        int otherUnit = 0;
        TTemplateDef withUnit;
        withUnit.Code = QStringLiteral("Ш");
        withUnit.Name = QStringLiteral("Штучная форма");
        KV_DB(data.Template(parent));
        KV_DB(f.Db.Exec(QStringLiteral("UPDATE REPORT SET READONLY = '1' WHERE REPID = ?"), {data.Template(readOnly).RepId}));
        KV_DB(otherUnit = data.Unit(QStringLiteral("шт."), QStringLiteral("Штука")));
        withUnit.Unit = otherUnit;
        int withUnitId = 0;
        KV_DB(withUnitId = data.Template(withUnit).RepId);
        const int oldPeriod = data.Month(2025, 6); // ended before the working period began
        // The rows above bypassed the datasets, so these are refreshed or reopened before the
        // dialog builds its lists from them.
        f.Dm->Report->Refresh();
        f.Dm->Period->Close();
        f.Dm->Period->Open();
        f.Dm->ValidPeriod->Close();
        f.Dm->ValidPeriod->Open();
        f.Dm->Units->Refresh();
        // Remembered to prove that the dialog puts the shared template dataset's filter back after
        // narrowing it.
        const QString before = f.Dm->Report->Filter();
        QVERIFY(f.LocateEntry(f.JanEntry));
        QStringList templates, periods;
        QVariant unitAfterChoice, unitKept;
        InsertEntry(f, [&](TFormRepEdit &d) {
            templates = Items(d.reportCombo);
            periods = Items(d.periodCombo);
            // Choosing a template fills the unit only while it is empty.
            TDataSet *entry = d.DataSource()->DataSet();
            // Traced through: the unit goes from empty to otherUnit with the first template, and
            // choosing the second leaves otherUnit in place.
            entry->FieldByName(QStringLiteral("UNIT"))->Clear();
            Choose(d.reportCombo, withUnitId);
            unitAfterChoice = entry->FieldByName(QStringLiteral("UNIT"))->Value();
            Choose(d.reportCombo, f.T.RepId);
            unitKept = entry->FieldByName(QStringLiteral("UNIT"))->Value();
            // Cancelling must also end the insert, which the browse state checked at the end
            // confirms.
            d.cancelButton()->click();
        });
        // Four templates exist: the fixture's own and the three added here. The fixture's and the
        // one with a unit remain.
        QCOMPARE(templates.size(), 2); // the consolidating and the read-only template are not offered
        QVERIFY(!templates.join(QLatin1Char('|')).contains(QStringLiteral("Свод")));
        QVERIFY(!templates.join(QLatin1Char('|')).contains(QStringLiteral("Архивная")));
        // February is offered; January, which ended before the working period began, only shows
        // as the new entry's current value; June 2025 is not there at all.
        auto name = [&](int perId) {
            return f.Dm->Period->Lookup(QStringLiteral("PERID"), perId, QStringLiteral("NAME1")).toString();
        };
        // The comparison covers order as well: February comes before January.
        QCOMPARE(periods, (QStringList{name(f.Feb), name(f.Jan)}));
        QVERIFY(!periods.contains(name(oldPeriod)));
        QCOMPARE(unitAfterChoice, QVariant(otherUnit));
        QCOMPARE(unitKept, QVariant(otherUnit));
        QCOMPARE(f.Dm->Report->Filter(), before); // the template filter is given back
        QCOMPARE(f.Dm->ReportList->State(), dsBrowse);
    }

    void viewingOpensTheFiguresForViewing()
    {
        KV_FIXTURE(f);
        QVERIFY(f.LocateEntry(f.JanEntry));
        // Starts as false, so the test passes only if the callback ran and found both lists
        // disabled and the caption marked.
        bool readOnly = false;
        TMessageService::SetDialogAnswerer([&](QDialog &d) {
            auto *edit = qobject_cast<TFormRepEdit *>(&d);
            edit->show();
            readOnly = !edit->branchCombo->isEnabled() && !edit->periodCombo->isEnabled()
                && edit->windowTitle().endsWith(QStringLiteral(" [Просмотр]"));
            edit->dataButton->click();
            return edit->result();
        });
        // Called directly, without Edit, so the dataset is not in an editing state when the dialog
        // opens.
        f.Dm->ReportListAfterEdit(f.Dm->ReportList); // the view command in browse state
        QVERIFY(readOnly);
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(TFormRepData::Instance()->Mode, quint8(TFormRepData::ModeView));
    }
};

// Supplies main with a QApplication and runs the private slots; the moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFormRepEdit)
#include "tst_formrepedit.moc"
