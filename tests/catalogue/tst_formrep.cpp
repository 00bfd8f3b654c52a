// The report setup window and its template dialogs in the program's main window, on the demo
// database: templates inserted with their defaults, chapters, rows and columns with proposed
// numbers, the detail grids following the current template, the refusal of a column number out
// of range, the carry-over rules of the column dialog, the memo, the cell colours and the
// binding of the frame's record actions to the focused grid.

#include "SetupFixture.h"

#include "catalogue/CatalogueWindows.h"

#include "catalogue/FormChapter.h"
#include "catalogue/FormColumn.h"
#include "catalogue/FormMainCond.h"
#include "catalogue/FormRepGroup.h"
#include "catalogue/FormReport.h"
#include "catalogue/FormRow.h"
#include "catalogue/FormSecCond.h"
#include "components/DBrBitBtn.h"
#include "components/rDBActions.h"
#include "components/widgets/DBCheckBox.h"
#include "components/widgets/DBComboBox.h"
#include "components/widgets/DBDateEdit.h"
#include "components/widgets/DBEdit.h"
#include "components/widgets/DBGrid.h"
#include "components/widgets/DBLookupCombo.h"
#include "components/widgets/DBMemo.h"
#include "components/widgets/DBRadioGroup.h"
#include "components/widgets/DBSpinEdit.h"
#include "components/widgets/FrameDates.h"
#include "print/QRDBGridReport.h"
#include <QScrollBar>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Replaces the whole text of the edit as one user change, so callers don't need to clear the old
// text first.
void Type(QLineEdit *edit, const QString &text)
{
    // As typed: the text changes by the user's hand (keyClicks cannot type Cyrillic).
    edit->setFocus();
    edit->setText(text);
    // setText() resets the modified flag and emits only textChanged, so the two signs of a user's
    // edit are added by hand. The flag has to be set after the text, or setText() would clear it
    // again.
    edit->setModified(true);
    emit edit->textEdited(text);
}

// Digits can go in as real key presses, so the spin box handles them itself. The old number is
// selected first: without that, "26" would be typed next to a proposed 4 instead of replacing it.
void TypeSpin(TDBSpinEdit *spin, const QString &text)
{
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
}
} // namespace

// Each test gets its own f from KV_SETUP. WithDialog takes two functions: the first makes the
// dialog open, the second works inside it and has to close it. Handlers often only copy values
// into locals, and the test compares them once the dialog has closed, because a failed QCOMPARE or
// QVERIFY inside a lambda returns from that lambda and not from the test. Messages and opened
// dialogs collect in f.Errors and f.Dialogs, and answers to expected questions are queued in
// f.Answers.
class TestFormRep : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and before each row of a data-driven one, so
    // this reset also separates the rows.
    void init() { TDialogOpeners::Clear(); }

    // Inserts a template through the frame's action, reads what the dialog offers untouched, fills
    // it in, and then compares the stored record field by field.
    void insertTemplateWithDefaults()
    {
        KV_SETUP(f);
        f.Focus(f.Window->mainGrid());
        // The insert action works on the data source the frame is bound to, so this binding is
        // confirmed before the action is triggered.
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DataSource());
        QString caption;
        QStringList shown;
        f.WithDialog<TFormReport>([&] { f.Main->AInsert->trigger(); },
            [&](TFormReport &d) {
                // The defaults are read before the first field is filled in, so later steps can't
                // colour them.
                caption = d.windowTitle();
                shown << d.RowNumSize->text()
                      << d.findChild<TrDBEdit *>(QStringLiteral("nameTitleEdit"))->text()
                      << QString::number(d.periodKindGroup->ItemIndex())
                      << (d.findChild<TrDBCheckBox *>(QStringLiteral("notCarriedCheck"))->isChecked()
                                 ? "1"
                                 : "0");
                Type(d.RepCode, QStringLiteral("ТФ-9"));
                Type(d.nameEdit, QStringLiteral("Тестовая форма"));
                // setCurrentIndex() alone doesn't emit activated(), which Qt keeps for a choice
                // made by the user. The signal is sent by hand so the choice reaches the record;
                // index 2 is the form stored as "F22" below.
                d.printFormCombo->setCurrentIndex(2);
                emit d.printFormCombo->activated(2);
                d.periodKindGroup->Button(1)->click(); // made on a date
                d.findChild<TrDBCheckBox *>(QStringLiteral("cumulativeCheck"))->click(); // cumulative
                d.findChild<TFrameDates *>()->Date1->SetValue(QDate(2026, 1, 1));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(caption, QStringLiteral("Отчет - Новый"));
        QCOMPARE(shown, QStringList({ "3", "Показатели", "0", "1" }));
        // The checks below index this SELECT list: 2 is ONDAY, 3 ONEPERIOD, 4 NAMEROWNUM, 5
        // REPORT, 6 DATE1 and 7 INCREASING. NAMEROWNUM isn't entered by any step above, so its "№
        // строки" shows that a default was stored.
        const QList<QVariantList> rows
            = f.Db.Rows(QStringLiteral("SELECT NAME, ROWNUMSIZE, ONDAY, ONEPERIOD, NAMEROWNUM, "
                                       "REPORT, DATE1, INCREASING FROM REPORT WHERE REPCODE = ?"),
                { QStringLiteral("ТФ-9") });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("Тестовая форма"));
        QCOMPARE(rows[0][1].toInt(), 3);
        QCOMPARE(rows[0][2].toString(), QStringLiteral("1"));
        QCOMPARE(rows[0][3].toString(), QStringLiteral("1"));
        QCOMPARE(rows[0][7].toString(), QStringLiteral("1"));
        QCOMPARE(rows[0][4].toString(), QStringLiteral("№ строки"));
        QCOMPARE(rows[0][5].toString(), QStringLiteral("F22"));
        QCOMPARE(rows[0][6].toDate(), QDate(2026, 1, 1));
        // The list stands on the new template with its real key.
        QCOMPARE(f.Dm->ReportREPID->AsInteger(), f.TemplateId(QStringLiteral("ТФ-9")));
    }

    // Accepts a new template with neither code nor name. The dialog must stay open with exactly
    // one message, and discarding it afterwards must leave neither a record nor a dataset stuck in
    // insert state.
    void newTemplateWithoutNameStaysOpen()
    {
        KV_SETUP(f);
        const int before = f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT")).toInt();
        bool stillOpen = false;
        f.WithDialog<TFormReport>([&] { f.Dm->Report->Insert(); },
            [&](TFormReport &d) {
                // Only the date is given; code and name are left empty on purpose.
                d.findChild<TFrameDates *>()->Date1->SetValue(QDate(2026, 1, 1));
                d.acceptButton()->click();
                stillOpen = d.isVisible();
                // The answer is queued before reject(), because the question about discarding
                // comes up while reject() is still running.
                f.Answers.push_back(QMessageBox::Ok); // discard
                d.reject();
            });
        QVERIFY(stillOpen);
        QCOMPARE(f.Errors.size(), 1);
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORT")).toInt(), before);
        // A discarded insert has to bring the dataset back to browsing, not just close the dialog.
        QCOMPARE(f.Dm->Report->State(), dsBrowse);
    }

    // Adds a chapter, a row and a column to one template in turn. The order matters, because the
    // row is put into the chapter created just before it.
    void chapterRowAndColumnWithProposedNumbers()
    {
        KV_SETUP(f);
        // The three inserts below name no template, so the new records go under the one that is
        // current here.
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        const int rep = f.TemplateId(QStringLiteral("П-4"));
        int proposedChapter = -1, proposedRow = -1, proposedColumn = -1;
        QString rowCaption, templateText;
        f.WithDialog<TFormChapter>([&] { f.Dm->Chapter->Insert(); },
            [&](TFormChapter &d) {
                // The proposed number is read before anything is typed and is then accepted as it
                // stands, which lets the queries below find the chapter by number 1.
                proposedChapter = d.numberEdit->text().toInt();
                templateText = d.reportText->text();
                Type(d.nameEdit, QStringLiteral("Раздел персонала"));
                d.acceptButton()->click();
            });
        f.WithDialog<TFormRow>([&] { f.Dm->Row->Insert(); },
            [&](TFormRow &d) {
                rowCaption = d.windowTitle();
                proposedRow = d.RowNum->text().toInt();
                QCOMPARE(d.RowNum->maximum(), 99); // codes of two digits
                Type(d.findChild<TrDBEdit *>(QStringLiteral("nameEdit")),
                    QStringLiteral("Совместители"));
                // The list is reloaded so that it holds the chapter inserted a moment ago. That
                // index 1 really is this chapter is proved further down, where the row's CHAPTER
                // is compared with the new CHAPTERID.
                d.chapterCombo->ReloadList();
                d.chapterCombo->setCurrentIndex(1);
                emit d.chapterCombo->activated(1);
                d.acceptButton()->click();
            });
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Insert(); },
            [&](TFormColumn &d) {
                proposedColumn = d.numberEdit->text().toInt();
                Type(d.findChild<TrDBEdit *>(QStringLiteral("titleEdit")), QStringLiteral("Премии"));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(templateText,
            QStringLiteral("Форма № П-4. Сведения о численности и заработной плате работников"));
        QCOMPARE(rowCaption, QStringLiteral("Строка отчета - Новая"));
        QCOMPARE(proposedChapter, 1);
        // The proposal is not a count of rows: the template has three rows before this insert, and
        // the number offered is 31. For columns the offer does follow directly on the three that
        // exist, giving 4.
        QCOMPARE(proposedRow, 31);
        QCOMPARE(proposedColumn, 4);
        // The chapter's key is looked up by its number, since the test knows only the number the
        // dialog proposed.
        const QVariant chapter = f.Db.Scalar(
            QStringLiteral("SELECT CHAPTERID FROM CHAPTER WHERE REPORT = ? AND CHAPTERNUM = 1"),
            { rep });
        QVERIFY(chapter.isValid());
        // ROW and COLUMN are reserved words in SQL, so these table names need their double quotes
        // in each query.
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT CHAPTER FROM \"ROW\" WHERE REPORT = ? AND "
                                            "ROWNUM = 31 AND NAME = ?"),
                         { rep, QStringLiteral("Совместители") })
                     .toInt(),
            chapter.toInt());
        QCOMPARE(f.Db.Scalar(QStringLiteral(
                                 "SELECT TITLE FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 4"),
                         { rep })
                     .toString(),
            QStringLiteral("Премии"));
        // The grids show the new records of the template.
        QCOMPARE(f.Window->rowsGrid->model()->rowCount(), 4);
        QCOMPARE(f.Window->columnsGrid->model()->rowCount(), 4);
        // This template had no chapters before, which is also why the proposed chapter number was
        // 1.
        QCOMPARE(f.Window->chaptersGrid->model()->rowCount(), 1);
    }

    // The last template covers the case where detail grids have to become empty, not merely show
    // different records.
    void detailGridsFollowTheTemplate_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("balance sheet") << QStringLiteral("0710001");
        QTest::newRow("staff numbers") << QStringLiteral("П-4");
        QTest::newRow("receivables, no rows") << QStringLiteral("ДЗ-1");
    }

    // Makes one template current and compares each detail grid with a count taken straight from
    // the database. No totals are written into the test, so it holds for each template in the data
    // table.
    void detailGridsFollowTheTemplate()
    {
        QFETCH(QString, code);
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(code));
        // Pending events are handled first, so the grids are counted after any refresh that was
        // still queued.
        QApplication::processEvents();
        const int rep = f.TemplateId(code);
        // The queries passed in are plain ASCII, so fromLatin1 is enough; the template's key is
        // bound as the single parameter.
        auto count = [&](const char *sql) {
            return f.Db.Scalar(QString::fromLatin1(sql), { rep }).toInt();
        };
        QCOMPARE(f.Window->rowsGrid->model()->rowCount(),
            count("SELECT COUNT(*) FROM \"ROW\" WHERE REPORT = ?"));
        QCOMPARE(f.Window->columnsGrid->model()->rowCount(),
            count("SELECT COUNT(*) FROM \"COLUMN\" WHERE REPORT = ?"));
        QCOMPARE(f.Window->chaptersGrid->model()->rowCount(),
            count("SELECT COUNT(*) FROM CHAPTER WHERE REPORT = ?"));
        QCOMPARE(f.Window->conditionsGrid->model()->rowCount(),
            count("SELECT COUNT(*) FROM REPCONDITION WHERE REPORT = ?"));
        // MIN over no records yields NULL, which toInt() turns into 0. That value goes unused,
        // because the empty case takes the first branch below.
        const int firstCondition
            = f.Db.Scalar(QStringLiteral("SELECT MIN(RCONDID) FROM REPCONDITION WHERE REPORT = ?"),
                      { rep })
                  .toInt();
        if (f.Dm->RepCond->IsEmpty()) {
            QCOMPARE(f.Window->secondElementsGrid->model()->rowCount(), 0);
        } else {
            // The second elements hang on the current condition and not on the template, one level
            // deeper than the other grids. The condition is therefore chosen explicitly, so that
            // grid and query speak of the same one.
            QVERIFY(f.Dm->RepCond->Locate(QStringLiteral("RCONDID"), firstCondition));
            QCOMPARE(f.Window->secondElementsGrid->model()->rowCount(),
                f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONDREP WHERE REPCOND = ?"),
                        { firstCondition })
                    .toInt());
        }
    }

    // Checks that a refused number costs nothing: the dialog stays open, the record remains in
    // insert state with its proposed number, and nothing reaches the table.
    void columnNumberOutOfRangeIsRefused()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        bool stillOpen = false;
        QVariant numberAfter;
        int stateAfter = -1;
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Insert(); },
            [&](TFormColumn &d) {
                Type(d.findChild<TrDBEdit *>(QStringLiteral("titleEdit")), QStringLiteral("Лишний"));
                // 26 is the first number above the range, which the message below gives as 1 to
                // 25.
                TypeSpin(d.numberEdit, QStringLiteral("26"));
                d.acceptButton()->click();
                stillOpen = d.isVisible();
                // Field and state are read between the refusal and reject(), since cancelling the
                // insert would wipe out both.
                numberAfter = f.Dm->ColumnCOLNUM->Value();
                stateAfter = f.Dm->Column->State();
                // This answers the question asked by reject() below; the refusal itself is
                // expected in f.Errors as the only entry.
                f.Answers.push_back(QMessageBox::Ok);
                d.reject();
            });
        QVERIFY(stillOpen);
        QCOMPARE(stateAfter, int(dsInsert));
        QCOMPARE(numberAfter.toInt(), 4); // the proposed number stays
        QCOMPARE(f.Errors.size(), 1);
        QVERIFY2(f.Errors[0].contains(QStringLiteral("1 до 25")), qPrintable(f.Errors[0]));
        const int rep = f.TemplateId(QStringLiteral("П-4"));
        // The three columns the template started with are still the only ones.
        QCOMPARE(
            f.Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM \"COLUMN\" WHERE REPORT = ?"), { rep })
                .toInt(),
            3);
        QCOMPARE(f.Dm->Column->State(), dsBrowse);
    }

    // A new column is offered four periods, and "не переносить" is not among them; an existing
    // column gets five choices, as existingColumnShowsItsStoredCarryOver checks.
    void newColumnCarryOverChoices()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        QStringList items;
        QString emptySource;
        QString storedMode;
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Insert(); },
            [&](TFormColumn &d) {
                for (int i = 0; i < d.CopyMode->Count(); ++i)
                    items << d.CopyMode->ItemText(i);
                emptySource = d.SourceCol->currentText();
                // Choosing the third item must write its code to the record at once. It is read
                // back before reject() throws the insert away.
                d.CopyMode->Click(2);
                storedMode = f.Dm->Column->FieldByName(QStringLiteral("COPYMODE"))->AsString();
                f.Answers.push_back(QMessageBox::Ok);
                d.reject();
            });
        // Captions are compared character by character, so the space at the end of "с начала года
        // " is part of the expected text.
        QCOMPARE(items,
            QStringList({ QStringLiteral("с предыдущего"), QStringLiteral("с начала года "),
                QStringLiteral("с аналогичного предыдущего года"), QStringLiteral("с конца предыдущего года") }));
        QCOMPARE(emptySource, QStringLiteral("(текуший)"));
        QCOMPARE(storedMode, QStringLiteral("2"));
    }

    // Pairs each stored code with its caption. A code is not the same as a position in the list of
    // a new column: "с конца предыдущего года" is the fourth item there, index 3, yet it is stored
    // as 4, while 3 means no carry-over.
    void existingColumnShowsItsStoredCarryOver_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("previous period, own column") << "0"
                                                     << "с предыдущего";
        QTest::newRow("beginning of the year") << "1"
                                               << "с начала года ";
        QTest::newRow("a year earlier") << "2"
                                        << "с аналогичного предыдущего года";
        QTest::newRow("none") << "3"
                              << "не переносить";
        QTest::newRow("end of the previous year") << "4"
                                                  << "с конца предыдущего года";
    }

    // Writes a carry-over code straight into the table and checks that the column dialog shows the
    // matching caption, an empty source column and the full list of five choices.
    void existingColumnShowsItsStoredCarryOver()
    {
        QFETCH(QString, mode);
        QFETCH(QString, shown);
        KV_SETUP(f);
        const int rep = f.TemplateId(QStringLiteral("П-4"));
        // SOURCECOL is set to NULL together with the mode, so the source combo has to show its
        // text for an empty value whatever the demo record held before.
        f.Db.Exec(QStringLiteral("UPDATE \"COLUMN\" SET COPYMODE = ?, SOURCECOL = NULL WHERE "
                                 "REPORT = ? AND COLNUM = 2"),
            { mode, rep });
        // The update went past the open dataset, so it is reopened to read the new value.
        // Reopening doesn't keep the place, so the template and then its column are located again,
        // in that order, because the columns depend on the current template.
        f.Dm->Column->Close();
        f.Dm->Column->Open();
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        QVERIFY(f.Dm->Column->Locate(QStringLiteral("COLNUM"), 2));
        QString text, source;
        int items = 0;
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Edit(); },
            [&](TFormColumn &d) {
                // The caption is taken through the chosen index, so the test doesn't depend on
                // where in the list a code stands.
                text = d.CopyMode->ItemText(d.CopyMode->ItemIndex());
                source = d.SourceCol->currentText();
                items = d.CopyMode->Count();
                // Nothing was changed in the dialog, so no answer is queued for a question about
                // discarding.
                d.reject();
            });
        QCOMPARE(text, shown);
        QCOMPARE(source, QStringLiteral("(текуший)"));
        QCOMPARE(items, 5);
    }

    // Follows the link between source column and carry-over in one dialog, noting the state after
    // each step in steps. The whole sequence is compared at the end, so a failure shows how far
    // the rules held.
    void existingColumnSourceAndCarryOver()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        QVERIFY(f.Dm->Column->Locate(QStringLiteral("COLNUM"), 2)); // no carry-over ("3")
        const int sourceId
            = f.Db.Scalar(QStringLiteral(
                              "SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 1"),
                      { f.TemplateId(QStringLiteral("П-4")) })
                  .toInt();
        QStringList steps;
        auto mode = [&](TFormColumn &d) { return d.CopyMode->ItemText(d.CopyMode->ItemIndex()); };
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Edit(); },
            [&](TFormColumn &d) {
                steps << mode(d);
                // Picking a source column turns the carry-over on ...
                d.SourceCol->ReloadList();
                // findData() searches by the column's key. Requiring more than 0 rules out both
                // -1, meaning not found, and the first entry of the list.
                const int at = d.SourceCol->findData(sourceId);
                QVERIFY(at > 0);
                d.SourceCol->setCurrentIndex(at);
                emit d.SourceCol->activated(at);
                steps << mode(d);
                // ... another period keeps the source ...
                d.CopyMode->Click(1);
                // The caption keeps its own final space, so this step reads "с начала года ,
                // column 1". The words "column 1" only mean that the source is not empty; its key
                // isn't compared here.
                steps << mode(d)
                        + (d.SourceCol->IsEmpty() ? QStringLiteral(", own column")
                                                  : QStringLiteral(", column 1"));
                // ... and "не переносить" clears it.
                d.CopyMode->Click(TFormColumn::CopyNone);
                // Choosing no carry-over must also empty the source, or the record would name a
                // source column that has no use.
                steps << mode(d)
                        + (d.SourceCol->IsEmpty() ? QStringLiteral(", own column")
                                                  : QStringLiteral(", column 1"));
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(steps,
            QStringList({ QStringLiteral("не переносить"), QStringLiteral("с предыдущего"),
                QStringLiteral("с начала года , column 1"),
                QStringLiteral("не переносить, own column") }));
        const QList<QVariantList> stored = f.Db.Rows(
            QStringLiteral(
                "SELECT COPYMODE, SOURCECOL FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 2"),
            { f.TemplateId(QStringLiteral("П-4")) });
        // Mode and source are stored as a pair: code "3" goes with a NULL source, not with 0 or
        // the column's own key.
        QCOMPARE(stored[0][0].toString(), QStringLiteral("3"));
        QVERIFY(stored[0][1].isNull());
    }

    // Complements the test above: a source other than the column itself and a period other than
    // the first must both survive saving.
    void carryOverFromAnotherColumnIsStored()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        QVERIFY(f.Dm->Column->Locate(QStringLiteral("COLNUM"), 3));
        const int rep = f.TemplateId(QStringLiteral("П-4"));
        const int sourceId
            = f.Db.Scalar(QStringLiteral(
                              "SELECT COLID FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 1"),
                      { rep })
                  .toInt();
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Edit(); },
            [&](TFormColumn &d) {
                // The list is filled before it is searched, since findData() returns -1 while the
                // key isn't in it.
                d.SourceCol->ReloadList();
                const int at = d.SourceCol->findData(sourceId);
                d.SourceCol->setCurrentIndex(at);
                emit d.SourceCol->activated(at);
                // The period is chosen after the source, because picking a source can itself
                // change the carry-over, as existingColumnSourceAndCarryOver shows.
                d.CopyMode->Button(2)->click(); // a year earlier
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        const QList<QVariantList> stored = f.Db.Rows(
            QStringLiteral(
                "SELECT COPYMODE, SOURCECOL FROM \"COLUMN\" WHERE REPORT = ? AND COLNUM = 3"),
            { rep });
        QCOMPARE(stored[0][0].toString(), QStringLiteral("2"));
        QCOMPARE(stored[0][1].toInt(), sourceId);
    }

    // Moves the focus through the grids and checks what goes with it: the memo text, the data
    // source of the frame's actions and the grid that would be printed. With the conditions grid
    // the last two move while the memo stays.
    void memoShowsTheFocusedRecord()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        // Qt gives keyboard focus only inside the active window, so the main window is activated
        // before a grid is focused.
        f.Main->activateWindow();
        f.Focus(f.Window->columnsGrid);
        QCOMPARE(
            f.Window->recommendationMemo->toPlainText(), QStringLiteral("Среднесписочная численность, чел."));
        QCOMPARE(f.Main->BoundDataSource(), f.Dm->DSColumn);
        QCOMPARE(
            f.Window->gridReport()->DBGrid(), f.Window->columnsGrid); // grid printing prints it
        QCOMPARE(f.Main->ActiveGrid(), f.Window->columnsGrid);
        // A click into the fixed code column enters the rows grid.
        QAbstractItemView *fixed
            = f.Window->rowsGrid->findChild<QAbstractItemView *>(QStringLiteral("FixedColumns"));
        QVERIFY(fixed);
        // Mouse events of an item view arrive at its viewport, so the click is sent there and not
        // to the view. The point (5, 5) lies in the top left corner of the fixed column, on its
        // first line.
        QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
        QCOMPARE(f.Main->BoundDataSource(), f.Dm->DSRow);
        QCOMPARE(f.Window->recommendationMemo->toPlainText(), QStringLiteral("Всего работников"));
        // Here only the current record moves and the focus stays put, so the memo has to follow
        // the dataset as well as the focus.
        f.Dm->Row->Next();
        QCOMPARE(f.Window->recommendationMemo->toPlainText(), QStringLiteral("Руководители"));
        f.Focus(f.Window->mainGrid());
        QCOMPARE(f.Window->recommendationMemo->toPlainText(),
            QStringLiteral("Сведения о численности и заработной плате работников"));
        // The conditions grid leaves the memo as it was.
        f.Window->pages->setCurrentWidget(f.Window->conditionsPage);
        // The page has been switched before this call, since a widget on a hidden page can't take
        // the focus.
        f.Focus(f.Window->conditionsGrid);
        QCOMPARE(f.Window->recommendationMemo->toPlainText(),
            QStringLiteral("Сведения о численности и заработной плате работников"));
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DSRepCond());
        QCOMPARE(f.Window->gridReport()->DBGrid(), f.Window->conditionsGrid);
    }

    // The items of a condition need a condition to belong to. Without one the frame is bound to
    // nothing and its record actions are disabled, even though the items grid has the focus.
    void conditionItemsWithoutConditionAreLocked()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("ДЗ-1"))); // no conditions
        f.Main->activateWindow();
        f.Window->pages->setCurrentWidget(f.Window->conditionsPage);
        f.Focus(f.Window->secondElementsGrid);
        // The enabled states are recalculated here explicitly, so the checks below don't wait for
        // the program to become idle.
        f.Main->UpdateActions();
        QCOMPARE(f.Main->BoundDataSource(), nullptr);
        QVERIFY(!f.Main->AInsert->isEnabled());
        QVERIFY(!f.Main->AEdit->isEnabled());
        QVERIFY(!f.Main->AView->isEnabled());
        // With a condition the items can be added.
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        // The items grid still has the focus from the first half, and focusing it again would
        // change nothing. Going through the conditions grid makes it a real change of focus, on
        // which the binding can be renewed.
        f.Focus(f.Window->conditionsGrid);
        f.Focus(f.Window->secondElementsGrid);
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DSCondRep());
        // Deactivation lets go of the data; activation binds the focused grid again.
        f.Window->FormDeactivate();
        QCOMPARE(f.Main->BoundDataSource(), nullptr);
        // The handlers are called directly and the focus isn't moved in between, so activation has
        // to find out for itself which grid was in use.
        f.Window->FormActivate();
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DSCondRep());
    }

    // Asks the colouring handlers directly for each line instead of reading pixels, which makes
    // the result independent of selection and painting.
    void calculatedRowsAndConditionsAreGrey()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        // The grey is taken from the grid's own palette, so the test holds under each style and
        // colour scheme.
        const QColor face = f.Window->rowsGrid->palette().color(QPalette::Button);
        QList<bool> grey;
        for (int row = 0; row < f.Window->rowsGrid->model()->rowCount(); ++row) {
            // A fresh QColor is invalid and equals no real colour, so a line the handler leaves
            // alone counts as not grey.
            QColor background;
            f.Window->rowsGridCellParams(
                f.Window->rowsGrid, f.Window->rowsGrid->model()->index(row, 0), background);
            grey << (background == face);
        }
        QCOMPARE(grey, QList<bool>({ true, false, false })); // 10 is computed
        QList<bool> conditions;
        for (int row = 0; row < f.Window->conditionsGrid->model()->rowCount(); ++row) {
            QColor background;
            f.Window->conditionsGridCellParams(
                f.Window->conditionsGrid->model()->index(row, 0), background);
            conditions << (background == face);
        }
        QCOMPARE(conditions, QList<bool>({ true, false })); // the first applies in calculation
    }

    // Looks at the painted picture, because the exception for the selected line shows only in what
    // is drawn.
    void disabledConditionIsRedExceptWhenSelected()
    {
        KV_SETUP(f);
        const int rep = f.TemplateId(QStringLiteral("П-4"));
        f.Db.Exec(QStringLiteral(
                      "UPDATE REPCONDITION SET ENABLED = '0' WHERE REPORT = ? AND CALCULATE = '0'"),
            { rep });
        f.Dm->RepCond->Close();
        f.Dm->RepCond->Open();
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        f.Window->pages->setCurrentWidget(f.Window->conditionsPage);
        QApplication::processEvents();
        TrDBGrid *grid = f.Window->conditionsGrid;
        auto redIn = [&](int row) {
            const QImage image = grid->viewport()->grab().toImage();
            // The area to search runs from the first cell of the line to its last one, so red text
            // in any column within it is found.
            const QRect line = grid->visualRect(grid->model()->index(row, 0))
                                   .united(grid->visualRect(grid->model()->index(
                                       row, grid->model()->columnCount() - 1)));
            int red = 0;
            for (int y = line.top(); y <= line.bottom(); ++y)
                for (int x = line.left(); x <= line.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The comparison adds 1 for each red pixel. Pure red (255, 0, 0) counts; light
                    // grey (200, 200, 200) doesn't, because its green of 200 is not below 90.
                    // Background, black text and grid lines therefore stay out of the sum.
                    red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
                }
            return red > 0;
        };
        f.Dm->RepCond->First();
        QApplication::processEvents();
        QVERIFY(!redIn(0));
        QVERIFY(redIn(1));
        f.Dm->RepCond->Next();
        QApplication::processEvents();
        QVERIFY(!redIn(1)); // the selected line keeps the highlight colours
    }

    // Each row gives the object name of a grid and the name of the dialog that its records open.
    void frameActionsActOnTheFocusedGrid_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("templates") << "mainGrid"
                                   << "FormReport";
        QTest::newRow("chapters") << "chaptersGrid"
                                  << "FormChapter";
        QTest::newRow("rows") << "rowsGrid"
                              << "FormRow";
        QTest::newRow("columns") << "columnsGrid"
                                 << "FormColumn";
    }

    // One pair of commands, insert and double click, must reach a different dialog depending on
    // which grid has the focus.
    void frameActionsActOnTheFocusedGrid()
    {
        QFETCH(QString, grid);
        QFETCH(QString, dialog);
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        f.Main->activateWindow();
        f.Focus(f.Window->findChild<TrDBGrid *>(grid));
        f.Main->UpdateActions();
        QString insertCaption, editCaption;
        // The common base class of the four dialogs is enough here, so a single handler serves all
        // data rows; which dialog really came up is checked through f.Dialogs.
        f.WithDialog<TFormDBBlank>([&] { f.Main->AInsert->trigger(); },
            [&](TFormDBBlank &d) {
                insertCaption = d.windowTitle();
                // Switches off the question about discarding, so reject() closes the new record's
                // dialog without a queued answer.
                d.SetAskBeforeDiscard(false);
                d.reject();
            });
        // A double click edits the current record of the grid.
        f.Main->UpdateActions();
        f.WithDialog<TFormDBBlank>([&] { f.Window->onGridDoubleClicked(); },
            [&](TFormDBBlank &d) {
                editCaption = d.windowTitle();
                d.SetAskBeforeDiscard(false);
                d.reject();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Dialogs, QStringList({ dialog, dialog }));
        // The short " - Нов" matches both endings used in the captions, as in "Отчет - Новый" and
        // "Строка отчета - Новая". A caption for editing must not contain the separator at all.
        QVERIFY2(insertCaption.contains(QStringLiteral(" - Нов")), qPrintable(insertCaption));
        QVERIFY2(!editCaption.contains(QStringLiteral(" - ")), qPrintable(editCaption));
    }

    // The groups of templates are made on their page with the frame's commands, and a
    // template's dialog puts it into one of them or into none.
    void groupsKeptInTheSetupWindow()
    {
        KV_SETUP(f);
        f.Window->pages->setCurrentWidget(f.Window->groupsPage);
        f.Main->activateWindow();
        f.Focus(f.Window->groupsGrid);
        f.Main->UpdateActions();
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DSRepGroups());
        // The names are entered in the reverse of alphabetical order, so the sorted query below
        // can't agree with the order of entry by chance.
        for (const QString &name : {QStringLiteral("Квартальные"), QStringLiteral("Годовые")})
            f.WithDialog<TFormRepGroup>([&] { f.Main->AInsert->trigger(); },
                [&](TFormRepGroup &d) {
                    Type(d.nameEdit, name);
                    d.acceptButton()->click();
                });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.Dialogs, QStringList({"FormRepGroup", "FormRepGroup"}));
        const QList<QVariantList> groups = f.Db.Rows(QStringLiteral("SELECT GROUPID, NAME FROM REPGROUP ORDER BY NAME"));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).at(1).toString(), QStringLiteral("Годовые"));
        QCOMPARE(f.Window->groupsGrid->model()->rowCount(), 2);
        // In the result sorted by name "Годовые" comes first and "Квартальные" second, so index 1
        // holds the key of the quarterly group.
        const int quarterly = groups.at(1).at(0).toInt();

        // The template's dialog offers the groups by name; its choice is stored.
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        QStringList offered;
        f.WithDialog<TFormReport>([&] { f.Dm->Report->Edit(); },
            [&](TFormReport &d) {
                for (int i = 0; i < d.groupCombo->count(); ++i)
                    offered << d.groupCombo->itemText(i);
                // The group is chosen by its text, so its place in the list doesn't matter.
                // activated() is emitted by hand because setCurrentIndex() doesn't send it.
                d.groupCombo->setCurrentIndex(d.groupCombo->findText(QStringLiteral("Квартальные")));
                emit d.groupCombo->activated(d.groupCombo->currentIndex());
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY2(offered.contains(QStringLiteral("Годовые")) && offered.contains(QStringLiteral("Квартальные")),
                 qPrintable(offered.join(',')));
        // The template stores the key of the group, not its name.
        QCOMPARE(f.Db.Scalar(QStringLiteral("SELECT REPGROUP FROM REPORT WHERE REPCODE = '0710001'")).toInt(), quarterly);
        // Its clear button takes the template out of every group.
        f.WithDialog<TFormReport>([&] { f.Dm->Report->Edit(); },
            [&](TFormReport &d) {
                d.clearGroupButton->click();
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // Belonging to no group is stored as NULL. A plain toInt() would give 0 for it and
        // couldn't tell the two apart.
        QVERIFY(f.Db.Scalar(QStringLiteral("SELECT REPGROUP FROM REPORT WHERE REPCODE = '0710001'")).isNull());
    }

    // The value of "how" is the object name of either a clear button or the combo box itself;
    // clearButtonsEmptyTheirFields tells them apart by widget type.
    void clearButtonsEmptyTheirFields_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("field");
        QTest::newRow("print form by its button") << "NullReport"
                                                  << "REPORT";
        QTest::newRow("print form by Del") << "printFormCombo"
                                           << "REPORT";
        QTest::newRow("unit by its button") << "NullUnit"
                                            << "UNIT";
        QTest::newRow("unit by Del") << "unitCombo"
                                     << "UNIT";
    }

    // Each field can be emptied in two ways, by its button or by the Del key in its combo box, and
    // both must end as NULL in the stored record.
    void clearButtonsEmptyTheirFields()
    {
        QFETCH(QString, how);
        QFETCH(QString, field);
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        bool before = false;
        f.WithDialog<TFormReport>([&] { f.Dm->Report->Edit(); },
            [&](TFormReport &d) {
                // Notes that the field was filled beforehand; without this a template that never
                // had a value would pass as cleared.
                before = !f.Dm->Report->FieldByName(field)->IsNull();
                // findChild() also matches the type, so for the name of a combo box it returns
                // null and the Del key is used instead.
                if (auto *button = d.findChild<QToolButton *>(how))
                    button->click();
                else
                    QTest::keyClick(d.findChild<QWidget *>(how), Qt::Key_Delete);
                d.acceptButton()->click();
            });
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(before);
        // A column name can't be bound as a query parameter, so it is put into the text with
        // arg(); it comes from the test's own data table.
        QVERIFY(
            f.Db.Scalar(
                    QStringLiteral("SELECT %1 FROM REPORT WHERE REPCODE = '0710001'").arg(field))
                .isNull());
    }

    // The grids of chapters and columns show more than a row or two at the window's first size.
    void structureGridsShowSeveralRows()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        f.Window->pages->setCurrentWidget(f.Window->structurePage);
        QApplication::processEvents();
        for (TrDBGrid *grid : { f.Window->chaptersGrid, f.Window->columnsGrid }) {
            // The limits are measured in the grid's own row height, so they hold for each font and
            // screen scale.
            const int row = grid->verticalHeader()->defaultSectionSize();
            // Two and a half lines are required: with rows of 24 px that is 48 + 12 = 60 px. On
            // failure the message gives both heights.
            QVERIFY2(grid->viewport()->height() >= 2 * row + row / 2,
                qPrintable(QStringLiteral("%1: %2 px for rows of %3 px")
                               .arg(grid->objectName())
                               .arg(grid->viewport()->height())
                               .arg(row)));
        }
        // The columns grid has to meet a stricter limit than the loop sets, three full lines.
        QVERIFY(f.Window->columnsGrid->viewport()->height() >= 3 * f.Window->columnsGrid->verticalHeader()->defaultSectionSize());
    }

    // The clear buttons are offered only where there is something to clear in a record being
    // edited: not in a view, not on an empty field.
    void clearButtonsFollowTheRecord()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        // Findings are collected as text and checked after both dialogs, so a wrong button state
        // doesn't leave a handler before it has closed its dialog.
        QStringList seen;
        f.WithDialog<TFormReport>([&] { f.Dm->Report->Edit(); },
            [&](TFormReport &d) {
                auto *unit = d.findChild<QToolButton *>(QStringLiteral("NullUnit"));
                if (!unit || !unit->isEnabled())
                    seen << QStringLiteral("unit set, editing: not enabled");
                unit->click();
                // The button's state is read only after pending events have run, so an update that
                // was still queued counts too.
                QApplication::processEvents();
                if (unit->isEnabled())
                    seen << QStringLiteral("unit cleared: still enabled");
                d.cancelButton()->click();
            });
        // Viewing: nothing to clear.
        f.WithDialog<TFormReport>([&] { f.Dm->Report->AfterEdit(f.Dm->Report); },
            [&](TFormReport &d) {
                // This dialog was opened by calling AfterEdit without Edit(), so the record is
                // shown but not being edited. Both fields are filled in this template, as
                // clearButtonsEmptyTheirFields confirms, so a disabled button here is due to the
                // view and not to an empty field.
                for (const char *name : { "NullUnit", "NullReport" }) {
                    auto *button = d.findChild<QToolButton *>(QString::fromLatin1(name));
                    if (!button || button->isEnabled())
                        seen << QStringLiteral("%1 enabled in a view").arg(QLatin1String(name));
                }
                d.acceptButton()->click();
            });
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
    }

    // Another child window in between: the conditions grid that had the focus gets the frame's
    // record actions back.
    void returningKeepsTheConditionsGridBound()
    {
        KV_SETUP(f);
        // The list window opened through AListRep below relies on this registration, so it comes
        // before the action is triggered.
        RegisterCatalogueWindows();
        QVERIFY(f.LocateTemplate(QStringLiteral("П-4")));
        f.Main->activateWindow();
        f.Window->pages->setCurrentWidget(f.Window->conditionsPage);
        f.Focus(f.Window->conditionsGrid);
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DSRepCond());
        f.Main->AListRep->trigger();
        QApplication::processEvents();
        QWidget *list = f.Main->ChildByName(QStringLiteral("FormRepList"));
        QVERIFY(list);
        QCOMPARE(f.Main->ActiveChild(), list);
        // The binding has to leave this window first; otherwise the check after the return would
        // pass without anything being restored.
        QVERIFY(f.Main->BoundDataSource() != f.Window->DSRepCond());
        // A widget placed in an MDI area has its QMdiSubWindow as parent, and the area activates
        // that subwindow, not the widget inside it.
        f.Main->MdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(f.Window->parentWidget()));
        QApplication::processEvents();
        QCOMPARE(f.Main->ActiveChild(), f.Window);
        // No grid has been focused by the test since the return, so this binding comes from the
        // window's activation alone.
        QCOMPARE(f.Main->BoundDataSource(), f.Window->DSRepCond());
        QCOMPARE(f.Main->ActiveGrid(), f.Window->conditionsGrid);
    }

    // Covers the window's life: the page it opens on, a second command that must not create
    // another window, and the datasets that are open only as long as the window is.
    void opensOnceOnTheStructureTab()
    {
        KV_SETUP(f);
        QCOMPARE(f.Window->windowTitle(), QStringLiteral("Отчеты"));
        QCOMPARE(f.Window->pages->currentWidget(), f.Window->structurePage);
        QVERIFY(f.Dm->RCType->Active() && f.Dm->RepCond->Active() && f.Dm->CondRep->Active());
        // The window is already open at this point, so the command has to come back to it.
        f.Main->ASetupRep->trigger();
        int count = 0;
        // Each matching name adds 1, so a second copy would make the count 2.
        for (QWidget *w : f.Main->Children())
            count += w->objectName() == QLatin1String("FormRep");
        QCOMPARE(count, 1);
        f.Main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        // deleteLater() is carried out by DeferredDelete events, which processEvents() may leave
        // in the queue. They are sent here explicitly, so closed windows are really destroyed
        // before their datasets are checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.Dm->RCType->Active());
        QVERIFY(!f.Dm->CondRep->Active());
        // The window has been closed, so the fixture's pointer to it is dropped and can't be
        // followed afterwards.
        f.Window = nullptr;
    }

    // At the window's normal size the names of chapters, rows and columns are read from their
    // start: the first scrolling column is not pushed beneath the fixed one.
    void structureNamesShownFromTheirStart()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        f.Window->pages->setCurrentWidget(f.Window->structurePage);
        QApplication::processEvents();
        QStringList seen;
        for (TrDBGrid *grid : { f.Window->chaptersGrid, f.Window->rowsGrid, f.Window->columnsGrid }) {
            // The fixed column is a separate view laid over the grid, so it can hide part of the
            // columns that scroll beneath it.
            auto *fixed = grid->findChild<QAbstractItemView *>(QStringLiteral("FixedColumns"));
            QVERIFY(fixed && fixed->isVisible());
            QVERIFY(grid->model()->rowCount() > 0);
            // Column 0 is the one held fixed, which makes column 1, the name, the first that
            // scrolls.
            const int name = 1;
            const QString text = grid->model()->index(0, name).data().toString();
            QVERIFY(!text.isEmpty());
            // The position is relative to the viewport and shrinks as the grid scrolls. With a
            // fixed column of 60 px and a scroll of 20, the name starts at 40 and its first 20 px
            // are covered; unscrolled it starts at 60 and is read in full.
            const int left = grid->columnViewportPosition(name);
            if (left < fixed->width())
                seen << QStringLiteral("%1: \"%2\" starts at %3 beneath the fixed column of %4 px (scrolled by %5)")
                            .arg(grid->objectName(), text)
                            .arg(left)
                            .arg(fixed->width())
                            .arg(grid->horizontalScrollBar()->value());
        }
        // The picture is optional and is saved before the final check, so a failing run leaves one
        // to look at as well.
        const QString out = qEnvironmentVariable("KV_SETUP_SHOTS");
        if (!out.isEmpty())
            QVERIFY(f.Main->grab().save(out + QStringLiteral("/formrep-normal.png")));
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    }

    // Produces pictures of the window and its dialogs on request. Without the environment variable
    // it is reported as skipped, after the window has at least been shown maximized.
    void screenshot()
    {
        KV_SETUP(f);
        QVERIFY(f.LocateTemplate(QStringLiteral("0710001")));
        f.Window->parentWidget()->showMaximized();
        QApplication::processEvents();
        const QString out = qEnvironmentVariable("KV_SETUP_SHOTS");
        if (out.isEmpty())
            QSKIP("set KV_SETUP_SHOTS to a folder to keep pictures of the window");
        QVERIFY(f.Main->grab().save(out + QStringLiteral("/formrep.png")));
        f.Window->pages->setCurrentWidget(f.Window->conditionsPage);
        QApplication::processEvents();
        QVERIFY(f.Main->grab().save(out + QStringLiteral("/formrep-checks.png")));
        f.WithDialog<TFormReport>([&] { f.Dm->Report->Edit(); },
            [&](TFormReport &d) {
                d.grab().save(out + QStringLiteral("/formreport.png"));
                // The dialogs opened for editing are closed untouched, so they need neither a
                // queued answer nor SetAskBeforeDiscard().
                d.reject();
            });
        f.WithDialog<TFormColumn>([&] { f.Dm->Column->Edit(); },
            [&](TFormColumn &d) {
                d.grab().save(out + QStringLiteral("/formcolumn.png"));
                d.reject();
            });
        f.WithDialog<TFormRow>([&] { f.Dm->Row->Edit(); },
            [&](TFormRow &d) {
                d.grab().save(out + QStringLiteral("/formrow.png"));
                d.reject();
            });
        f.WithDialog<TFormMainCond>([&] { f.Dm->RepCond->Edit(); },
            [&](TFormMainCond &d) {
                d.grab().save(out + QStringLiteral("/formmaincond.png"));
                d.reject();
            });
        // This dialog is opened on a new record, unlike the ones above, so the question about
        // discarding is switched off before reject().
        f.WithDialog<TFormSecCond>([&] { f.Dm->CondRep->Insert(); },
            [&](TFormSecCond &d) {
                d.grab().save(out + QStringLiteral("/formseccond.png"));
                d.SetAskBeforeDiscard(false);
                d.reject();
            });
    }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// after it because a class with Q_OBJECT defined in a .cpp file needs its generated code in the
// same translation unit.
QTEST_MAIN(TestFormRep)
#include "tst_formrep.moc"
