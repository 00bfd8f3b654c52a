// The summary report dialog on a throwaway demo database: what each choice consolidates
// (checked against sums computed here from the stored figures), the consolidating template,
// the data window it opens, the template list and its filter, and the failure rules.

#include "reports/FormRepData.h"
#include "reports/FormRepSum.h"
#include "reports/RepDataCommands.h"
#include "reports/SummaryWindows.h"

#include "app/MainForm.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/Query.h"
#include "components/widgets/DBLookupCombo.h"
#include "frame/ChildWindows.h"
#include "model/DM1.h"

#include "TestDatabase.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {

using TCells = QHash<QPair<int, int>, std::optional<double>>; // (ROW, column number) -> value

// Each test builds one of these on its stack and calls Open() before touching Dm. The constructor
// installs process-wide hooks that capture this object, so the destructor has to take them out
// again. Expected values are read through Db, while the work table is read through the data
// module's own connection.
class TSumFixture
{
public:
    // Declared first and so destroyed last, after the data module that is connected to its file.
    TTestDatabase Db { TTestDatabase::WithDemo };
    std::unique_ptr<TDM1> Dm;
    // Every request the program puts to the user lands here, in order, until the destructor swaps
    // the answerer. Tests use the count to prove that a refusal was said exactly once.
    QList<TMessageRequest> Messages;
    // Holds the texts of exceptions that reached the sink as well as the reasons Open() failed. An
    // empty list after a click means that no exception reached the sink.
    QStringList Errors;

    TSumFixture()
    {
        // The program's glyphs, as the program registers them at start-up.
        static const bool resources = [] {
            // The static initialiser runs once per process, however many fixtures are built. A
            // library that cannot be loaded is tolerated: the exception is swallowed and the tests
            // run on.
            try {
                TResources::LoadResourceLibrary(
                    qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
                return true;
            } catch (const std::exception &) {
                return false;
            }
        }();
        Q_UNUSED(resources);
        // Answers at once with the default button, or with Ok when the request names none, so no
        // test waits for a user.
        TMessageService::SetAnswerer([this](const TMessageRequest &request) {
            Messages << request;
            return request.DefaultButton != QMessageBox::NoButton ? request.DefaultButton
                                                                  : QMessageBox::Ok;
        });
        // An exception_ptr can only be read by rethrowing it. The sink turns it into text, which
        // lets a test check a failure raised inside a button click after the click has returned.
        SetExceptionSink([this](QObject *, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                Errors << TTestDatabase::Describe(e);
            } catch (...) {
                Errors << QStringLiteral("unknown error");
            }
        });
    }

    ~TSumFixture()
    {
        // Questions asked while the windows close get No, and they are no longer recorded in
        // Messages.
        TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::No; });
        // Tests install dialog answerers that capture their own locals by reference. Those locals
        // are declared after the fixture and are already gone here, so the answerer must be
        // dropped before any window gets a chance to call it.
        TMessageService::SetDialogAnswerer({});
        if (TFormRepData *window = TFormRepData::Instance())
            window->close();
        // Lets events queued by the close run while the data module still exists.
        QApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                delete w;
        // The data module goes only after the windows that work on its tables.
        Dm.reset();
        DM1 = nullptr;
        // Removed this late so that an exception raised during the closing above still has a live
        // sink. It must not outlive the fixture, whose Errors list it writes to.
        SetExceptionSink({});
        TMessageService::SetAnswerer({});
    }

    // Returns false with the reason in Errors instead of throwing, which KV_SUM_FIXTURE turns into
    // a test failure.
    bool Open()
    {
        if (!Db.IsValid()) {
            Errors << Db.ErrorText();
            return false;
        }
        try {
            Dm = std::make_unique<TDM1>();
            DM1 = Dm.get();
            // The path and the user have to be set before the connection opens, and the tables can
            // be opened only after it.
            Dm->Vesk->SetParamValue(QStringLiteral("SERVER NAME"), Db.Path());
            Dm->Vesk->SetParamValue(QStringLiteral("USER NAME"), QStringLiteral("SYSDBA"));
            Dm->Vesk->SetLockTimeout(1);
            Dm->Vesk->Open();
            Dm->OpenTables();
        } catch (const std::exception &e) {
            Errors << TTestDatabase::Describe(e);
            return false;
        }
        return true;
    }

    // A name that matches nothing ends up as 0, since an invalid QVariant converts to 0. The test
    // would then go on with key 0 rather than stop here.
    int Company(const QString &name) const
    {
        return Db.Scalar(QStringLiteral("SELECT COMPID FROM COMPANY WHERE NAME = ?"), { name })
            .toInt();
    }
    int Template(const QString &code) const
    {
        return Db.Scalar(QStringLiteral("SELECT REPID FROM REPORT WHERE REPCODE = ?"), { code })
            .toInt();
    }
    int PeriodId(const QString &name) const
    {
        return Db.Scalar(QStringLiteral("SELECT PERID FROM PERIOD WHERE NAME = ?"), { name })
            .toInt();
    }

    // The organisation and every organisation below it, from COMPANY.HIGHER.
    QSet<int> Subtree(int root, bool withRoot) const
    {
        // Maps each parent to its direct children. Organisations with a null HIGHER are under
        // nobody and are left out; they can still be passed as the root.
        QHash<int, QList<int>> children;
        for (const QVariantList &row :
            Db.Rows(QStringLiteral("SELECT COMPID, HIGHER FROM COMPANY")))
            if (!row.at(1).isNull())
                children[row.at(1).toInt()] << row.at(0).toInt();
        QSet<int> result;
        // A work list walked breadth first: take one organisation, add its children, repeat until
        // none is left.
        QList<int> open { root };
        while (!open.isEmpty()) {
            const int id = open.takeFirst();
            for (int child : children.value(id))
                if (!result.contains(child)) {
                    // Marked as found before it is queued, so an organisation enters the list
                    // through this line once at most and the walk ends even if HIGHER forms a
                    // loop.
                    result.insert(child);
                    open << child;
                }
        }
        if (withRoot)
            result.insert(root);
        return result;
    }

    // The sum of one stored cell over the entries of the organisations for a template and period
    // (none when no entry holds a value there).
    std::optional<double> StoredSum(
        const QSet<int> &orgs, int report, int period, int row, int column) const
    {
        // Stays empty until the first stored value is met, which keeps "nothing stored" apart from
        // a sum of 0. Cells null, 3 and 0.5 give empty, 3, then 3.5; a single stored 0 gives 0.
        std::optional<double> sum;
        // The column number is pasted into the text because a column name cannot be a statement
        // parameter. ROW is quoted because it is a reserved word.
        const auto rows
            = Db.Rows(QStringLiteral("SELECT L.BRANCH, D.COL%1 FROM REPORTLIST L "
                                     "JOIN REPDATA D ON D.DATAID = L.DATAID "
                                     "WHERE L.REPORT = ? AND L.PERIOD = ? AND D.\"ROW\" = ?")
                          .arg(column),
                { report, period, row });
        for (const QVariantList &r : rows)
            if (orgs.contains(r.at(0).toInt()) && !r.at(1).isNull())
                sum = sum.value_or(0) + r.at(1).toDouble();
        return sum;
    }

    // The work table's rows under a DATAID as the program's connection sees them.
    TCells Buffer(int dataId) const
    {
        // Every row contributes 25 entries, null cells included, so the size divided by 25 is the
        // number of rows. The consolidation test relies on that.
        TCells cells;
        TQuery q;
        q.SetDatabase(Dm->Vesk);
        QString cols;
        for (int n = 1; n <= 25; ++n)
            cols += QStringLiteral(", COL%1").arg(n);
        q.SetSQL({ QStringLiteral("SELECT \"ROW\"") + cols
            + QStringLiteral(" FROM REPBUFFER WHERE DATAID = :D") });
        q.ParamByName(QStringLiteral("D"))->SetValue(dataId);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            for (int n = 1; n <= 25; ++n) {
                const TField *f = q.FieldByName(QStringLiteral("COL%1").arg(n));
                // A null cell is stored as an empty optional rather than skipped, so a comparison
                // can tell "null" from "no such row".
                cells.insert({ q.FieldByName(QStringLiteral("ROW"))->AsInteger(), n },
                    f->IsNull() ? std::nullopt : std::optional<double>(f->AsFloat()));
            }
        return cells;
    }

    // Counts on the program's connection, like Buffer(). Zero is how the tests recognise that a
    // consolidation was erased or never written.
    int BufferRows(int dataId) const
    {
        TQuery q;
        q.SetDatabase(Dm->Vesk);
        q.SetSQL({ QStringLiteral("SELECT COUNT(*) AS N FROM REPBUFFER WHERE DATAID = :D") });
        q.ParamByName(QStringLiteral("D"))->SetValue(dataId);
        q.Open();
        return q.FieldByName(QStringLiteral("N"))->AsInteger();
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TMessageRequest &m : Messages)
            texts << m.Text;
        return texts;
    }
};

// A macro and not a function, because QFAIL returns from the function it stands in, and the
// fixture must be a local of the test itself. It is not wrapped in a block, which would end the
// fixture's life at once.
#define KV_SUM_FIXTURE(f)                                                                          \
    TSumFixture f;                                                                                 \
    if (!f.Open())                                                                                 \
        QFAIL(qPrintable(f.Errors.join(QLatin1Char('\n'))));

// Returns an empty string when the values agree, otherwise the text for the failure message. Two
// nulls agree, but null and 0 do not.
QString Compare(const std::optional<double> &got, const std::optional<double> &expected)
{
    if (got.has_value() != expected.has_value())
        return QStringLiteral("%1 instead of %2")
            .arg(got ? QString::number(*got) : QStringLiteral("null"),
                expected ? QString::number(*expected) : QStringLiteral("null"));
    // Sums of doubles are compared with a tolerance: 10.004 against 10 passes, 10.01 against 10
    // fails.
    if (got && std::fabs(*got - *expected) > 0.005)
        return QStringLiteral("%1 instead of %2").arg(*got).arg(*expected);
    return QString();
}

} // namespace

// Every test slot builds its own fixture and demo database, so figures changed by one test do not
// reach the next. The window registry is shared by the process, which is why the tests that use it
// clear it themselves.
class TestFormRepSum : public QObject
{
    Q_OBJECT

private slots:
    void creation()
    {
        KV_SUM_FIXTURE(f);
        // Puts a filter in force before the dialog exists, so there is something for it to remove,
        // remember and restore. The record count taken here is compared again at the end.
        f.Dm->Report->SetFilter(QStringLiteral("REPCODE<>'ДЗ-1'"));
        f.Dm->Report->SetFiltered(true);
        const int reportsBefore = f.Dm->Report->RecordCount();
        {
            // The inner block ends the dialog's life before the last checks, because the old
            // filter is expected back once the dialog is destroyed.
            TFormRepSum dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Сводный отчет"));
            QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("Подготовить"));
            QCOMPARE(dialog.Branch->title(), QStringLiteral(" Организации "));
            QCOMPARE(dialog.BranchIndex(), int(TFormRepSum::biOwnerWithBranches));
            QCOMPARE(
                dialog.BranchItem(2)->text(), f.Dm->OwnerName + QStringLiteral(" c фи&лиалами"));
            QCOMPARE(dialog.Period->KeyValue().toInt(), f.Dm->WorkPeriod.toInt());
            QVERIFY(!dialog.branchCombo->isEnabled());
            QVERIFY(dialog.branchCombo->IsEmpty());
            // The other choices show every template: the filter in force before is removed.
            QVERIFY(!f.Dm->Report->Filtered());
            QCOMPARE(dialog.SavedReportFilter(), QStringLiteral("REPCODE<>'ДЗ-1'"));
            // Moves the table to its first template, the one the dialog is expected to have
            // preselected.
            f.Dm->Report->First();
            QCOMPARE(dialog.Report->KeyValue(),
                f.Dm->Report->FieldByName(QStringLiteral("REPID"))->Value());

            // The first choice offers only consolidating templates, the first of them chosen, and
            // the organisation the organisations table stands on.
            f.Dm->Branch->Locate(
                QStringLiteral("COMPID"), f.Company(QStringLiteral("Уралмаш-Сервис")));
            // Clicks the radio button as a user would, so the handler that sets the filter and
            // fills the organisation box runs.
            dialog.BranchItem(0)->click();
            QCOMPARE(dialog.BranchIndex(), int(TFormRepSum::biParent));
            QVERIFY(dialog.branchCombo->isEnabled());
            QCOMPARE(
                dialog.branchCombo->KeyValue().toInt(), f.Company(QStringLiteral("Уралмаш-Сервис")));
            QCOMPARE(f.Dm->Report->RecordCount(), 1);
            QCOMPARE(dialog.Report->KeyValue().toInt(), f.Template(QStringLiteral("СВ-1")));
            QCOMPARE(dialog.Report->count(), 1);

            // Leaving the first choice must undo all it did: the organisation is cleared, its box
            // disabled and the template filter lifted.
            dialog.BranchItem(1)->click();
            QVERIFY(dialog.branchCombo->IsEmpty());
            QVERIFY(!dialog.branchCombo->isEnabled());
            QVERIFY(f.Dm->Report->RecordCount() > 1);
            // Goes back to the first choice so that the dialog is destroyed with its own filter in
            // force, the harder case for restoring the earlier one.
            dialog.BranchItem(0)->click();
        }
        // The filter in force before the dialog is in force again.
        QCOMPARE(f.Dm->Report->Filter(), QStringLiteral("REPCODE<>'ДЗ-1'"));
        QVERIFY(f.Dm->Report->Filtered());
        QCOMPARE(f.Dm->Report->RecordCount(), reportsBefore);
    }

    // The item is the index of the branch choice. An organisation is named only for item 0, and
    // the caption ending is compared only for items 1 and 2.
    void consolidation_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("captionEnd");
        QTest::newRow("an organisation with the organisations below it")
            << 0 << QStringLiteral("Уралмаш-Сервис") << QString();
        QTest::newRow("a branch without branches of its own")
            << 0 << QStringLiteral("Березниковский склад") << QString();
        QTest::newRow("all branches of the owner")
            << 1 << QString() << QStringLiteral(" - Филиалы [Просмотр]");
        QTest::newRow("the owner with all branches")
            << 2 << QString() << QStringLiteral(" с филиалами [Просмотр]");
    }

    void consolidation()
    {
        QFETCH(int, item);
        QFETCH(QString, organisation);
        QFETCH(QString, captionEnd);
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        const int period = f.PeriodId(QStringLiteral("IV квартал 2025 года"));
        const int owner = f.Dm->OwnerID.toInt();
        const int org = organisation.isEmpty() ? 0 : f.Company(organisation);

        TFormRepSum dialog;
        // The choice comes first because it changes the template filter and the organisation box;
        // values set before it could be lost.
        dialog.SetBranchIndex(item);
        if (item == 0) {
            // The balance sheet is no consolidating template: choose it as the user could not,
            // to sum stored figures.
            f.Dm->Report->SetFiltered(false);
            dialog.branchCombo->SetKeyValue(org);
        }
        dialog.Report->SetKeyValue(report);
        dialog.Period->SetKeyValue(period);
        // The whole consolidation runs inside this click. A failure does not come out of the call
        // but is left in Errors, hence the check straight after it.
        dialog.acceptButton()->click();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The work table key is the negated organisation for the first choice and the negated
        // template for the other two. Organisation 7 is found under -7, template 12 under -12.
        const int dataId = item == 0 ? -org : -report;
        // The owner's own entries count only for the third choice; the second takes just the
        // organisations below it. For the first choice the chosen organisation is always included.
        const QSet<int> orgs = item == 0 ? f.Subtree(org, true) : f.Subtree(owner, item == 2);
        TFormRepData *window = TFormRepData::Instance();
        QVERIFY(window);
        QCOMPARE(int(window->Mode), int(TFormRepData::ModeView));
        QCOMPARE(window->DataID.toInt(), dataId);
        // The data module records what is shown: the organisation's own id for the first choice,
        // -1 for all branches and -10 for the owner with branches.
        QCOMPARE(f.Dm->CurBranch.toInt(), item == 0 ? org : item == 1 ? -1 : -10);
        QCOMPARE(f.Dm->CurReport.toInt(), report);
        QCOMPARE(f.Dm->CurPeriod.toInt(), period);
        if (item == 2)
            QVERIFY(window->windowTitle().endsWith(f.Dm->OwnerName + captionEnd));
        else if (item == 1)
            QVERIFY2(window->windowTitle().endsWith(captionEnd), qPrintable(window->windowTitle()));
        else
            QVERIFY2(window->windowTitle().endsWith(QStringLiteral(" [Просмотр]")),
                qPrintable(window->windowTitle()));
        for (int n = 1; n <= 25; ++n)
            QVERIFY(f.Dm->RepBuffer->FieldByName(QStringLiteral("COL%1").arg(n))->ReadOnly());

        // Every valid row of the template, each cell the sum of the stored cells.
        const TCells cells = f.Buffer(dataId);
        // A template row counts when its dates overlap the period's, and a null DATE2 means no
        // end. For a period from 1 October to 31 December, a row that ended on 30 September is
        // left out, while one that began on 15 November is counted.
        const int validRows
            = f.Db.Scalar(
                      QStringLiteral("SELECT COUNT(*) FROM \"ROW\" R JOIN PERIOD P ON P.PERID = ? "
                                     "WHERE R.REPORT = ? AND R.DATE1 <= P.REPDATE2 "
                                     "AND (R.DATE2 IS NULL OR R.DATE2 >= P.REPDATE1)"),
                      { period, report })
                  .toInt();
        // With 10 valid rows the map holds 250 cells. Rows without any stored figure must be
        // present too, as cells of nulls.
        QCOMPARE(int(cells.size()) / 25, validRows);
        QCOMPARE(f.Dm->RepBuffer->RecordCount(), validRows);
        int nonNull = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            // The expected value is summed afresh from REPDATA for every cell, so the dialog's
            // result is never compared with itself.
            const auto expected
                = f.StoredSum(orgs, report, period, it.key().first, it.key().second);
            const QString fault = Compare(it.value(), expected);
            QVERIFY2(fault.isEmpty(),
                qPrintable(QStringLiteral("row %1, column %2: %3")
                               .arg(it.key().first)
                               .arg(it.key().second)
                               .arg(fault)));
            nonNull += it.value().has_value();
        }
        // Without this, a consolidation of nothing but nulls would match equally empty stored
        // figures and the test would prove nothing.
        QVERIFY(nonNull > 0);

        // Closing the window erases the consolidation.
        window->close();
        QApplication::processEvents();
        QCOMPARE(f.BufferRows(dataId), 0);
    }

    // Recomputes the template's formulas in two stages, first within each organisation and then
    // across them, and compares the totals with column 1 of the work table.
    void consolidatingTemplate()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("СВ-1"));
        const int period = f.PeriodId(QStringLiteral("IV квартал 2025 года"));
        const int org = f.Company(QStringLiteral("Уралмаш-Сервис"));
        QCOMPARE(
            f.Db.Scalar(QStringLiteral("SELECT ISPARENT FROM REPORT WHERE REPID = ?"), { report })
                .toString(),
            QStringLiteral("1"));

        // Must come before the click on the first choice, which takes the organisation from the
        // row this table stands on.
        f.Dm->Branch->Locate(QStringLiteral("COMPID"), org);
        TFormRepSum dialog;
        dialog.BranchItem(0)->click();
        QCOMPARE(dialog.Report->KeyValue().toInt(), report);
        dialog.Period->SetKeyValue(period);
        dialog.acceptButton()->click();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(TFormRepData::Instance());
        QCOMPARE(f.Dm->CurBranch.toInt(), org);

        // Each cell is its formula's value for each organisation below and with the chosen one,
        // summed. A template without an entry of the organisation gives 0, a null cell counts as
        // 0, and a sum of nothing but nulls is null.
        const QSet<int> orgs = f.Subtree(org, true);
        // One result row is one term of a formula: the main row it adds to, the row and column it
        // reads, its factor, and the template that the read row belongs to.
        const auto elements = f.Db.Rows(
            QStringLiteral("SELECT C.MAINROW, E.SECONDROW, K.COLNUM, E.FACTOR, W.REPORT "
                           "FROM REPCONDITION C JOIN CONDREP E ON E.REPCOND = C.RCONDID "
                           "JOIN \"COLUMN\" K ON K.COLID = E.SECONDCOL "
                           "JOIN \"ROW\" W ON W.ROW_ID = E.SECONDROW "
                           "WHERE C.REPORT = ? AND C.CALCULATE = '1'"),
            { report });
        QVERIFY(!elements.isEmpty());
        QHash<int, std::optional<double>> expected; // by main row
        for (int company : orgs) {
            QHash<int, std::optional<double>> own;
            for (const QVariantList &e : elements) {
                const int mainRow = e.at(0).toInt();
                // Creates the key without changing a value already there, so a main row whose
                // terms are all null still appears, with an empty result.
                own.insert(mainRow, own.value(mainRow));
                const QVariant entry = f.Db.Scalar(
                    QStringLiteral("SELECT DATAID FROM REPORTLIST WHERE BRANCH = ? AND REPORT = ? "
                                   "AND PERIOD = ?"),
                    { company, e.at(4), period });
                // The starting 0 stands for an organisation that has no entry for the template. It
                // is replaced only when an entry exists.
                std::optional<double> value = 0.0;
                if (entry.isValid()) {
                    const QVariant cell = f.Db.Scalar(
                        QStringLiteral("SELECT COL%1 FROM REPDATA WHERE DATAID = ? AND \"ROW\" = ?")
                            .arg(e.at(2).toInt()),
                        { entry, e.at(1) });
                    // With an entry present, a missing row and a null cell both give an empty
                    // value, not the 0 used for a missing entry.
                    value = cell.isValid() && !cell.isNull()
                        ? std::optional<double>(cell.toDouble())
                        : std::nullopt;
                }
                // An empty term adds nothing. Factors 1 and -1 on cells 100 and null give 100; if
                // both cells are null, the main row stays empty for this organisation.
                if (value)
                    own[mainRow] = own.value(mainRow).value_or(0) + e.at(3).toDouble() * *value;
            }
            // Adds this organisation's results to the totals under the same null rule: 100, null
            // and 50 give 150, and nulls alone stay null.
            for (auto it = own.cbegin(); it != own.cend(); ++it) {
                expected.insert(it.key(), expected.value(it.key()));
                if (it.value())
                    expected[it.key()] = expected.value(it.key()).value_or(0) + *it.value();
            }
        }
        const TCells cells = f.Buffer(-org);
        int checked = 0;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Checked before the values, because value() on a missing key would return an empty
            // optional and pass for an expected null.
            QVERIFY(cells.contains({ it.key(), 1 }));
            const QString fault = Compare(cells.value({ it.key(), 1 }), it.value());
            QVERIFY2(
                fault.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(it.key()).arg(fault)));
            checked += it.value().has_value();
        }
        // Asks for at least three main rows with a real figure, so that matching nulls alone
        // cannot pass the test.
        QVERIFY(checked >= 3);
    }

    // Runs two consolidations in a row. They use different keys, -report and then -org, so the
    // test can see the first one's rows go while the second one's stay.
    void viewingWindowIsReplaced()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        const int period = f.PeriodId(QStringLiteral("IV квартал 2025 года"));
        {
            TFormRepSum dialog;
            dialog.SetBranchIndex(2);
            dialog.Report->SetKeyValue(report);
            dialog.Period->SetKeyValue(period);
            dialog.acceptButton()->click();
        }
        // A QPointer becomes null when its window is deleted, so the later comparison is valid
        // whether the first window is still there or not.
        QPointer<TFormRepData> first = TFormRepData::Instance();
        QVERIFY(first);
        QVERIFY(f.BufferRows(-report) > 0);
        const int org = f.Company(QStringLiteral("Пермская торговая компания"));
        {
            TFormRepSum dialog;
            dialog.SetBranchIndex(0);
            // Done after SetBranchIndex, which puts the consolidating filter in force; the balance
            // sheet could not be chosen under it.
            f.Dm->Report->SetFiltered(false);
            dialog.branchCombo->SetKeyValue(org);
            dialog.Report->SetKeyValue(report);
            dialog.Period->SetKeyValue(period);
            dialog.acceptButton()->click();
        }
        QApplication::processEvents();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QVERIFY(TFormRepData::Instance());
        QVERIFY(TFormRepData::Instance() != first.data());
        QCOMPARE(f.BufferRows(-report), 0);
        QVERIFY(f.BufferRows(-org) > 0);
        QCOMPARE(f.Dm->CurBranch.toInt(), org);
    }

    // Choices that are complete but find no figures are not an error: the user gets one
    // information message, no window opens and no rows are left. The dialog still ends as
    // accepted.
    void emptyResult()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        const int period = f.PeriodId(QStringLiteral("Январь 2025 года"));
        TFormRepSum dialog;
        dialog.SetBranchIndex(2);
        dialog.Report->SetKeyValue(report);
        dialog.Period->SetKeyValue(period);
        dialog.acceptButton()->click();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        QCOMPARE(f.MessageTexts(), QStringList { TFormRepSum::EmptyResultText() });
        QCOMPARE(f.Messages.first().Icon, QMessageBox::Information);
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.BufferRows(-report), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Each row withholds one of the three choices and uses a different branch choice, so all three
    // branch choices pass through the check.
    void missingChoice_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("noOrganisation");
        QTest::addColumn<bool>("noReport");
        QTest::addColumn<bool>("noPeriod");
        QTest::addColumn<QString>("text");
        QTest::newRow("no organisation")
            << 0 << true << false << false << QStringLiteral("Не выбрана организация.");
        QTest::newRow("no template")
            << 1 << false << true << false << QStringLiteral("Не выбран отчет.");
        QTest::newRow("no period")
            << 2 << false << false << true << QStringLiteral("Не выбран период.");
    }

    void missingChoice()
    {
        QFETCH(int, item);
        QFETCH(bool, noOrganisation);
        QFETCH(bool, noReport);
        QFETCH(bool, noPeriod);
        QFETCH(QString, text);
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        // Rows already under the key a failing run would erase stay: nothing ran.
        KV_DB(f.Dm->Vesk->ExecSQLDirect(
            QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", NAME, ROWNUM, SUMMARY) VALUES "
                           "(?, 1, 'x', 1, '0')"),
            { -report }));
        TFormRepSum dialog;
        // Chosen before anything is cleared, because switching the choice can fill the boxes
        // again.
        dialog.SetBranchIndex(item);
        if (!noReport)
            dialog.Report->SetKeyValue(report);
        if (noOrganisation)
            dialog.branchCombo->ClearValue();
        if (noReport)
            dialog.Report->ClearValue();
        if (noPeriod)
            dialog.Period->ClearValue();
        dialog.acceptButton()->click();
        // A missing choice arrives as an exception in the sink, not as a message box, and there
        // must be only one.
        QCOMPARE(f.Errors.size(), 1);
        QVERIFY2(f.Errors.first().contains(text), qPrintable(f.Errors.first()));
        QVERIFY(!TFormRepData::Instance());
        // The row inserted above is still there, which shows the check came before the erasing of
        // the old rows.
        QCOMPARE(f.BufferRows(-report), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The counterpart of missingChoice: here all the choices are made, the work starts and then
    // fails. The row planted under the same key has to be gone afterwards, and no transaction may
    // stay open.
    void failedProcedureErasesItsRows()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        KV_DB(f.Dm->Vesk->ExecSQLDirect(
            QStringLiteral("INSERT INTO REPBUFFER (DATAID, \"ROW\", NAME, ROWNUM, SUMMARY) VALUES "
                           "(?, 1, 'x', 1, '0')"),
            { -report }));
        TFormRepSum dialog;
        dialog.SetBranchIndex(1);
        dialog.Report->SetKeyValue(report);
        dialog.Period->SetKeyValue(987654); // no such period: the server refuses
        dialog.acceptButton()->click();
        QCOMPARE(f.Errors.size(), 1);
        QVERIFY(!TFormRepData::Instance());
        QCOMPARE(f.BufferRows(-report), 0);
        QVERIFY(!f.Dm->Vesk->InTransaction());
    }

    // While figures are being edited the command says so at once, before its dialog is filled in.
    void editingWindowRefusesBeforeTheDialog()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        const int period = f.PeriodId(QStringLiteral("IV квартал 2025 года"));
        // Takes an entry of this template and period whose status is not '0', whichever the server
        // returns first; the test does not depend on which one.
        const int dataId = f.Db.Scalar(QStringLiteral("SELECT FIRST 1 DATAID FROM REPORTLIST WHERE REPORT = ? "
                                                      "AND PERIOD = ? AND STATUS <> '0'"),
                                       { report, period })
                               .toInt();
        QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), dataId));
        // Opens the entry the register stands on, so the Locate before it has to succeed.
        OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit);
        QVERIFY(TFormRepData::Instance());
        TChildWindows::Clear();
        RegisterSummaryWindows();
        int dialogs = 0;
        // Counts the dialogs offered. The count must stay 0, which shows that the refusal comes
        // before the dialog is run.
        TMessageService::SetDialogAnswerer([&dialogs](QDialog &) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        QVERIFY(!TChildWindows::Create(QStringLiteral("FormRepSum"), nullptr));
        QCOMPARE(dialogs, 0);
        QCOMPARE(f.Messages.size(), 1);
        QVERIFY(f.Messages.first().Text.startsWith(QStringLiteral("Не могу выполнить требуемое действие")));
        QCOMPARE(int(TFormRepData::Instance()->Mode), int(TFormRepData::ModeEdit));
        TChildWindows::Clear();
    }

    // Builds the dialog directly, past the registered command, to show that the accept button
    // makes the same refusal by itself.
    void editingWindowRefuses()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        const int period = f.PeriodId(QStringLiteral("IV квартал 2025 года"));
        const int dataId
            = f.Db.Scalar(
                      QStringLiteral(
                          "SELECT FIRST 1 DATAID FROM REPORTLIST WHERE REPORT = ? AND PERIOD = ? "
                          "AND STATUS <> '0'"),
                      { report, period })
                  .toInt();
        QVERIFY(f.Dm->ReportList->Locate(QStringLiteral("DATAID"), dataId));
        OpenFromRegister(f.Dm->ReportList, TFormRepData::ModeEdit);
        QVERIFY(TFormRepData::Instance());
        TFormRepSum dialog;
        dialog.SetBranchIndex(2);
        dialog.Report->SetKeyValue(report);
        dialog.Period->SetKeyValue(period);
        dialog.acceptButton()->click();
        QCOMPARE(f.Messages.size(), 1);
        QVERIFY(f.Messages.first().Text.startsWith(
            QStringLiteral("Не могу выполнить требуемое действие")));
        QCOMPARE(int(TFormRepData::Instance()->Mode), int(TFormRepData::ModeEdit));
        // Nothing was written under the consolidation's key, and the rows being edited, kept under
        // the entry's own id, are still in the work table.
        QCOMPARE(f.BufferRows(-report), 0);
        QVERIFY(f.BufferRows(dataId) > 0);
    }

    void registration()
    {
        KV_SUM_FIXTURE(f);
        // The registry belongs to the process and may hold entries from an earlier test, so it is
        // emptied before the check that the name is unknown.
        TChildWindows::Clear();
        QVERIFY(!TChildWindows::IsRegistered(QStringLiteral("FormRepSum")));
        RegisterSummaryWindows();
        QVERIFY(TChildWindows::IsRegistered(QStringLiteral("FormRepSum")));
        QString shown;
        // Called in place of showing the dialog. It notes the title and button text only if the
        // dialog is a TFormRepSum; for another type the text stays empty and the comparison below
        // fails.
        TMessageService::SetDialogAnswerer([&shown](QDialog &dialog) {
            if (auto *sum = qobject_cast<TFormRepSum *>(&dialog))
                shown = sum->windowTitle() + QLatin1Char('|') + sum->acceptButton()->text();
            return int(QDialog::Rejected);
        });
        // A rejected dialog gives no window, so Create() returns null here even though the name is
        // registered.
        QVERIFY(!TChildWindows::Create(QStringLiteral("FormRepSum"), nullptr));
        QCOMPARE(shown, QStringLiteral("Сводный отчет|Подготовить"));
        QVERIFY(!TFormRepData::Instance());
        TChildWindows::Clear();
    }

    // Follows the whole path from the menu action through the registered command and the dialog to
    // a data window inside the main window.
    void fromTheMainWindow()
    {
        KV_SUM_FIXTURE(f);
        const int report = f.Template(QStringLiteral("0710001"));
        const int period = f.PeriodId(QStringLiteral("IV квартал 2025 года"));
        TChildWindows::Clear();
        RegisterSummaryWindows();
        auto main = std::make_unique<TMainForm>();
        main->SetDataModule(f.Dm.get());
        main->resize(1000, 700);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // Called directly so that the action's enabled state is up to date without waiting for the
        // program to refresh it.
        main->UpdateActions();
        QVERIFY(main->summaryAction->isEnabled());
        // Plays the user: it fills the dialog, presses its button and hands back the result the
        // dialog set itself. The consolidation therefore runs inside this call.
        TMessageService::SetDialogAnswerer([&](QDialog &dialog) {
            auto *sum = qobject_cast<TFormRepSum *>(&dialog);
            if (!sum)
                return int(QDialog::Rejected);
            sum->SetBranchIndex(TFormRepSum::biAllBranches);
            sum->Report->SetKeyValue(report);
            sum->Period->SetKeyValue(period);
            sum->acceptButton()->click();
            return sum->result();
        });
        main->summaryAction->trigger();
        QApplication::processEvents();
        QVERIFY2(f.Errors.isEmpty(), qPrintable(f.Errors.join('\n')));
        // The figures open as a child of the main window.
        QWidget *child = main->ChildByName(QStringLiteral("FormRepData"));
        QVERIFY(child);
        QCOMPARE(child, static_cast<QWidget *>(TFormRepData::Instance()));
        QCOMPARE(f.Dm->CurBranch.toInt(), -1);
        QVERIFY(f.BufferRows(-report) > 0);
        // Closing through the MDI area has to erase the work rows just as closing the data window
        // directly does.
        main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QCOMPARE(f.BufferRows(-report), 0);
        // The answerer refers to locals of this test, so it is taken out before they go.
        TMessageService::SetDialogAnswerer({});
        // The main window is destroyed while the fixture's data module, which it was given above,
        // is still alive.
        main.reset();
        TChildWindows::Clear();
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormRepSum)
#include "tst_formrepsum.moc"
