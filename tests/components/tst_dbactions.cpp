// The data-aware actions and buttons over an in-memory data set: the state tests, the kinds'
// operations, enabling on idle and on data-link events, the kind-change rules and the key
// answer of the speed buttons.

#include "components/DBrBitBtn.h"
#include "components/DBrSpeedButton.h"
#include "components/Errors.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Field.h"
#include "components/db/RecordStore.h"
#include "components/rDBActions.h"

#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Records (ID, NAME) kept in memory; modifiable unless told otherwise.
class TMemDataSet : public TDataSet
{
public:
    // Records get the IDs 1 to rows; with 0 the set opens empty.
    explicit TMemDataSet(int rows, const QString &name = QStringLiteral("Mem"))
        : TDataSet(name)
        , m_rows(rows)
    { }
    bool Modifiable = true;
    // Makes InternalRefresh fail, which lets a test reach the fallback in RunKind.
    bool FailRefresh = false;
    // Counts the refreshes that went through; a refused one leaves the method before the
    // increment.
    int Refreshes = 0;

protected:
    void InternalOpen() override
    {
        // Each opening builds a new store, so a set that was closed and reopened has its original
        // rows again, whatever was deleted or changed before.
        auto store = std::make_shared<TRecordStore>();
        fb::ColumnInfo id;
        id.name = id.alias = QStringLiteral("ID");
        id.type = fb::FieldType::Integer;
        id.length = 4;
        fb::ColumnInfo name;
        name.name = name.alias = QStringLiteral("NAME");
        name.type = fb::FieldType::VarChar;
        name.length = 20;
        store->columns = { { QStringLiteral("ID"), id }, { QStringLiteral("NAME"), name } };
        // The second record gets a null NAME, the others n1, n3 and so on. IDs start at 1, so an
        // ID that reads as 0 means a record without one.
        for (int i = 1; i <= m_rows; ++i)
            store->append({ i, i == 2 ? QVariant() : QVariant(QStringLiteral("n%1").arg(i)) });
        SetStore(store);
    }
    bool InternalCanModify() const override { return Modifiable; }
    // Posting and deleting have nothing to pass on, since the records live only in the store. The
    // delete tests still see the count fall, so the base class removes the record itself.
    void InternalPost(TRecord *, bool, QVector<QVariant> &) override { }
    void InternalDelete(TRecord *) override { }
    void InternalRefresh() override
    {
        if (FailRefresh)
            DatabaseError(QStringLiteral("refresh refused"));
        ++Refreshes;
    }

private:
    int m_rows;
};

enum Setup {
    Closed,
    AtFirst,
    AtMiddle,
    AtLast,
    Editing,
    Inserting,
    Empty,
    ReadOnly,
    WithAfterEdit,
    NullField
};

// Brings a fresh data set into the wanted state. Properties and handlers are set before Open,
// moves and edits follow it. Empty cannot be reached from here: the caller has to construct the
// set with 0 rows, as testState does. Setups without a case of their own simply stay where Open
// leaves them, on the first record.
void Prepare(TMemDataSet &ds, Setup setup)
{
    if (setup == ReadOnly)
        ds.SetReadOnly(true);
    if (setup == WithAfterEdit)
        ds.AfterEdit = [](TDataSet *) {};
    if (setup == Closed)
        return;
    ds.Open();
    switch (setup) {
    case AtMiddle:
        ds.Next();
        break;
    case AtLast:
        ds.Last();
        break;
    case Editing:
        ds.Edit();
        break;
    case Inserting:
        ds.Insert();
        break;
    case NullField:
        ds.Next(); // record 2 has NAME null
        break;
    default:
        break;
    }
}

} // namespace

// Tests the layers from the bottom up: TestState decides whether a kind may run, RunKind carries
// it out, and actions and buttons combine the two. Actions and buttons learn of changes
// differently: an action re-evaluates itself when the event loop goes idle or its own properties
// change, a button at once on data-link events. That is why the action tests run a loop or call
// UpdateTarget, and the button tests do neither.
class TestDBActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void testState_data();
    void testState();
    void runKind_data();
    void runKind();
    void confirmDelete_data();
    void confirmDelete();
    void refreshFallsBackToReopen();

    void actionEnablesOnIdle();
    void actionWithoutDataSource();
    void controlDataSourceAndVeto();
    void handlesTarget();
    void droppedDataSource();
    void actionKindChange();

    void buttonFollowsDataLink();
    void buttonClickOrder();
    void buttonKindChange();
    void speedButtonAnswersKey();
    void nullButtonDefaults();
};

void TestDBActions::initTestCase()
{
    // The glyph and hint checks need these resources. KV_BIN_DIR must be set by whoever starts the
    // test; without it the path becomes /kvres.rcc in the root folder.
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
}

void TestDBActions::cleanup()
{
    // Runs after every test function and data row. The answerer in confirmDelete captures locals
    // by reference, so it must not outlive that call.
    TMessageService::SetAnswerer({});
}

void TestDBActions::testState_data()
{
    // The enum values travel as int and are cast back in testState, which spares registering them
    // as meta types.
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<bool>("expected");

    // tbaCustom brings no tests of its own, so this row shows that an open data set is a condition
    // in itself.
    QTest::newRow("closed: even no tests fail") << int(Closed) << int(tbaCustom) << false << false;
    QTest::newRow("open, no tests") << int(AtFirst) << int(tbaCustom) << false << true;
    QTest::newRow("first disabled on first record")
        << int(AtFirst) << int(tbaFirst) << false << false;
    QTest::newRow("prior disabled on first record")
        << int(AtFirst) << int(tbaPrior) << false << false;
    QTest::newRow("next enabled on first record") << int(AtFirst) << int(tbaNext) << false << true;
    QTest::newRow("first enabled in the middle") << int(AtMiddle) << int(tbaFirst) << false << true;
    QTest::newRow("next disabled on last record") << int(AtLast) << int(tbaNext) << false << false;
    QTest::newRow("last disabled on last record") << int(AtLast) << int(tbaLast) << false << false;
    QTest::newRow("prior enabled on last record") << int(AtLast) << int(tbaPrior) << false << true;
    // Editing stands on the first of three records, where the position alone would allow Next;
    // only the edit state forbids it.
    QTest::newRow("next disabled while editing") << int(Editing) << int(tbaNext) << false << false;
    QTest::newRow("last disabled while inserting")
        << int(Inserting) << int(tbaLast) << false << false;
    QTest::newRow("refresh disabled while editing")
        << int(Editing) << int(tbaRefresh) << false << false;
    QTest::newRow("post enabled while editing") << int(Editing) << int(tbaPost) << false << true;
    QTest::newRow("cancel enabled while inserting")
        << int(Inserting) << int(tbaCancel) << false << true;
    QTest::newRow("post disabled in browse") << int(AtMiddle) << int(tbaPost) << false << false;
    QTest::newRow("edit disabled on empty") << int(Empty) << int(tbaEdit) << false << false;
    QTest::newRow("delete disabled on empty") << int(Empty) << int(tbaDelete) << false << false;
    // Unlike Edit and Delete, Insert needs no current record.
    QTest::newRow("insert enabled on empty") << int(Empty) << int(tbaInsert) << false << true;
    QTest::newRow("insert disabled read-only") << int(ReadOnly) << int(tbaInsert) << false << false;
    QTest::newRow("edit disabled read-only") << int(ReadOnly) << int(tbaEdit) << false << false;
    QTest::newRow("delete disabled read-only")
        << int(ReadOnly) << int(tbaConfirmDelete) << false << false;
    QTest::newRow("refresh enabled read-only") << int(ReadOnly) << int(tbaRefresh) << false << true;
    QTest::newRow("edit through a modifiable field")
        << int(AtFirst) << int(tbaEdit) << true << true;
    // View depends on an assigned AfterEdit handler; the next row differs from this one by that
    // handler only.
    QTest::newRow("view disabled without after-edit")
        << int(AtFirst) << int(tbaView) << false << false;
    QTest::newRow("view enabled with after-edit")
        << int(WithAfterEdit) << int(tbaView) << false << true;
    QTest::newRow("clear disabled in browse") << int(AtFirst) << int(tbaNULL) << true << false;
    QTest::newRow("clear enabled while editing a value")
        << int(Editing) << int(tbaNULL) << true << true;
    // A newly inserted record has no NAME yet, so there is nothing to clear although the set is in
    // an editing state.
    QTest::newRow("clear disabled when already null")
        << int(Inserting) << int(tbaNULL) << true << false;
}

void TestDBActions::testState()
{
    QFETCH(int, setup);
    QFETCH(int, kind);
    QFETCH(bool, withField);
    QFETCH(bool, expected);
    TMemDataSet ds(setup == Empty ? 0 : 3);
    Prepare(ds, Setup(setup));
    TField *field = withField ? ds.FindField(QStringLiteral("NAME")) : nullptr;
    if (withField)
        QVERIFY(field);
    // The tests come from the kind's own entry, so a row checks that entry together with the
    // evaluation in TestState.
    const TrDBActionInfo &info = DBActionInfo(TrDBAction(kind));
    QCOMPARE(TestState(&ds, field, info.Positive, info.Negative), expected);
}

void TestDBActions::runKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("currentId");
    QTest::addColumn<int>("count");
    QTest::newRow("first") << int(tbaFirst) << false << true << int(dsBrowse) << 1 << 3;
    // The starting point of every row is record 2 of 3, set in runKind, so Prior ends on 1 and
    // Next on 3.
    QTest::newRow("prior") << int(tbaPrior) << false << true << int(dsBrowse) << 1 << 3;
    QTest::newRow("next") << int(tbaNext) << false << true << int(dsBrowse) << 3 << 3;
    QTest::newRow("last") << int(tbaLast) << false << true << int(dsBrowse) << 3 << 3;
    // The new record has a null ID, which reads as 0. The count in this row is not compared, since
    // runKind counts in browse state only.
    QTest::newRow("insert") << int(tbaInsert) << false << true << int(dsInsert) << 0 << 3;
    QTest::newRow("append") << int(tbaAppend) << false << true << int(dsInsert) << 0 << 3;
    QTest::newRow("edit") << int(tbaEdit) << false << true << int(dsEdit) << 2 << 3;
    // Deleting record 2 moves the cursor on to the following one, ID 3.
    QTest::newRow("delete") << int(tbaDelete) << false << true << int(dsBrowse) << 3 << 2;
    QTest::newRow("refresh") << int(tbaRefresh) << false << true << int(dsBrowse) << 2 << 3;
    QTest::newRow("view without after-edit")
        << int(tbaView) << false << false << int(dsBrowse) << 2 << 3;
    QTest::newRow("clear without field")
        << int(tbaNULL) << false << false << int(dsBrowse) << 2 << 3;
    QTest::newRow("custom does nothing")
        << int(tbaCustom) << false << false << int(dsBrowse) << 2 << 3;
    // A number that is no kind has to be turned down with false and leave the data set as it was.
    QTest::newRow("value outside the list") << 99 << false << false << int(dsBrowse) << 2 << 3;
}

void TestDBActions::runKind()
{
    QFETCH(int, kind);
    QFETCH(bool, withField);
    QFETCH(bool, result);
    QFETCH(int, state);
    QFETCH(int, currentId);
    QFETCH(int, count);
    TMemDataSet ds(3);
    ds.Open();
    ds.Next();
    QCOMPARE(
        RunKind(&ds, withField ? ds.FindField(QStringLiteral("NAME")) : nullptr, TrDBAction(kind)),
        result);
    QCOMPARE(int(ds.State()), state);
    QCOMPARE(ds.FieldByName(QStringLiteral("ID"))->Value().toInt(), currentId);
    if (ds.State() == dsBrowse) {
        // FetchedCount covers only the records read so far, so the rest must be fetched before
        // counting.
        ds.FetchAll();
        QCOMPARE(ds.FetchedCount(), count);
    }
    // Without a data set every kind in the table reports false, including those that succeeded
    // above.
    QVERIFY(!RunKind(nullptr, nullptr, TrDBAction(kind)));
}

void TestDBActions::confirmDelete_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answer No keeps the record") << false;
    QTest::newRow("answer Yes deletes it") << true;
}

void TestDBActions::confirmDelete()
{
    QFETCH(bool, yes);
    TMemDataSet ds(3);
    TDataSource source(&ds);
    ds.Open();
    TrDBActions action(tbaConfirmDelete);
    action.SetDataSource(&source);
    int after = 0;
    action.AfterAction = [&](TrCustomDBActions *) { ++after; };
    TMessageRequest asked;
    // Takes the place of the message box: it keeps the request for the checks below and returns
    // the row's answer, so nothing waits for a user.
    TMessageService::SetAnswerer([&](const TMessageRequest &r) {
        asked = r;
        return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    action.trigger();
    QCOMPARE(asked.Text, QStringLiteral("Удалить запись?"));
    QCOMPARE(asked.Icon, QMessageBox::Question);
    QCOMPARE(asked.Buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter by habit keeps the record.
    QCOMPARE(asked.DefaultButton, QMessageBox::No);
    QCOMPARE(asked.Caption, TMessageService::ApplicationTitle());
    ds.FetchAll();
    QCOMPARE(ds.FetchedCount(), yes ? 2 : 3);
    // AfterAction follows only a deletion that took place; a No ends the action without it.
    QCOMPARE(after, yes ? 1 : 0);
}

void TestDBActions::refreshFallsBackToReopen()
{
    TMemDataSet ds(5);
    TDataSource source(&ds);
    ds.Open();
    ds.Next();
    ds.Next();
    ds.FailRefresh = true;
    // The refused refresh makes RunKind close and reopen the set instead and still report success.
    // It has to return to the record it left, ID 3, and enable the controls again, or bound
    // controls would stay frozen.
    QVERIFY(RunKind(&ds, nullptr, tbaRefresh));
    QVERIFY(ds.Active());
    QVERIFY(!ds.ControlsDisabled());
    QCOMPARE(ds.FieldByName(QStringLiteral("ID"))->Value().toInt(), 3);
    ds.FailRefresh = false;
    QVERIFY(RunKind(&ds, nullptr, tbaRefresh));
    // Two calls but one count: the refused refresh never reached the increment.
    QCOMPARE(ds.Refreshes, 1);
}

namespace {
// Runs the event loop as the program does, so that it goes idle.
void RunLoop(int ms = 30)
{
    // A nested loop that a timer ends after ms milliseconds. In between the queue runs empty,
    // which is when actions update themselves.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

void TestDBActions::actionEnablesOnIdle()
{
    // Data set, source and action are declared in this order so that they are destroyed in
    // reverse, the user before what it uses.
    TMemDataSet ds(3);
    TDataSource source(&ds);
    TrDBActions next(tbaNext);
    next.SetDataSource(&source);
    QVERIFY(!next.isEnabled()); // closed
    ds.Open();
    QVERIFY(!next.isEnabled()); // not before the loop goes idle
    RunLoop();
    QVERIFY(next.isEnabled());
    ds.Last();
    RunLoop();
    QVERIFY(!next.isEnabled());
    next.trigger(); // a disabled action does nothing
    ds.First();
    RunLoop();
    QVERIFY(next.isEnabled());
    next.trigger();
    // First put the cursor on ID 1, so exactly one step leads to 2.
    QCOMPARE(ds.FieldByName(QStringLiteral("ID"))->Value().toInt(), 2);
}

void TestDBActions::actionWithoutDataSource()
{
    TrDBActions action(tbaRefresh);
    int before = 0;
    int after = 0;
    action.BeforeAction = [&](TrCustomDBActions *) { ++before; };
    action.AfterAction = [&](TrCustomDBActions *) { ++after; };
    action.UpdateTarget();
    QVERIFY(!action.isEnabled());
    // Called directly, the target runs although the action is disabled. BeforeAction comes ahead
    // of the search for a data set, AfterAction only after an operation that was done, hence 1 and
    // 0.
    action.ExecuteTarget();
    QCOMPARE(before, 1);
    QCOMPARE(after, 0);
}

void TestDBActions::controlDataSourceAndVeto()
{
    TMemDataSet ds(3);
    TMemDataSet control(0, QStringLiteral("Control"));
    TDataSource source(&ds);
    TDataSource controlSource(&control);
    ds.Open();
    TrDBActions edit(tbaEdit);
    edit.SetDataSource(&source);
    // Setting the data source evaluates the tests at once; no loop is needed here.
    QVERIFY(edit.isEnabled());
    edit.SetControlDataSource(&controlSource);
    QVERIFY(!edit.isEnabled()); // the second data set is closed
    control.Open();
    // Stands in for the idle update: opening the control data set does not by itself re-enable the
    // action.
    edit.UpdateTarget();
    QVERIFY(edit.isEnabled()); // no control tests: open is enough
    // The control set has no rows, so forbidding tboEmpty disables the action at once, while its
    // main data set still allows editing.
    edit.SetControlNegative(DBOptions({ tboEmpty }));
    QVERIFY(!edit.isEnabled());
    edit.SetControlNegative(0);
    bool vetoed = false;
    TDataLink *seenLink = nullptr;
    // The handler gets the computed answer by reference and has the last word; here it replaces it
    // altogether.
    edit.ActiveChanged = [&](TrCustomDBActions *, TDataLink *link, bool &enabled) {
        seenLink = link;
        enabled = !vetoed;
    };
    vetoed = true;
    edit.UpdateTarget();
    QVERIFY(!edit.isEnabled());
    QCOMPARE(seenLink, edit.DataLink());
    QCOMPARE(seenLink->DataSource(), &source);
    vetoed = false;
    edit.UpdateTarget();
    QVERIFY(edit.isEnabled());
}

void TestDBActions::handlesTarget()
{
    TMemDataSet ds(1);
    TDataSource own(&ds);
    TDataSource other(&ds);
    TDataSource empty;
    TrDBActions action(tbaFirst);
    // The order of the rules: an own data source accepts only itself; failing that the control
    // data source does the same; with neither, a target is accepted unless it is a source without
    // a data set.
    QVERIFY(action.HandlesTarget(&other)); // no data source: any target
    QVERIFY(action.HandlesTarget(nullptr));
    QVERIFY(!action.HandlesTarget(&empty)); // a target without a data set
    action.SetControlDataSource(&other);
    QVERIFY(action.HandlesTarget(&other));
    QVERIFY(!action.HandlesTarget(&own));
    // Once the own data source is set, the control data source no longer counts, so other is
    // turned down now.
    action.SetDataSource(&own);
    QVERIFY(action.HandlesTarget(&own));
    QVERIFY(!action.HandlesTarget(&other));
}

void TestDBActions::droppedDataSource()
{
    TMemDataSet ds(2);
    ds.Open();
    TrDBActions action(tbaLast);
    TDBrBitBtn button;
    button.SetKindAction(tbaLast);
    {
        // Lives for this block only. Its destructor has to clear the pointers held by the action
        // and the button, which both outlive it.
        TDataSource source(&ds);
        action.SetDataSource(&source);
        action.SetControlDataSource(&source);
        button.SetDataSource(&source);
        QVERIFY(action.isEnabled());
        QVERIFY(button.isEnabled());
    }
    QVERIFY(!action.DataSource());
    QVERIFY(!action.ControlDataSource());
    QVERIFY(!button.DataSource());
    // The button has already disabled itself through its link, whereas the action is checked only
    // after UpdateTarget.
    QVERIFY(!button.isEnabled());
    action.UpdateTarget();
    QVERIFY(!action.isEnabled());
}

void TestDBActions::actionKindChange()
{
    TrDBActions action;
    action.setObjectName(QStringLiteral("AEdit"));
    QVERIFY(!action.isEnabled());
    action.SetKind(tbaInsert);
    QCOMPARE(action.text(), QStringLiteral("&Добавить..."));
    QCOMPARE(action.Hint(), QStringLiteral("Добавить запись"));
    QCOMPARE(action.shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(action.ImageIndex(), 5);
    // A caption equal to the kind's own counts as not stored, and that same comparison lets the
    // next SetKind replace it.
    QVERIFY(!action.IsCaptionStored());

    // A caption still reading the old kind's is replaced ...
    action.SetKind(tbaEdit);
    QCOMPARE(action.text(), QStringLiteral("&Изменить..."));
    QCOMPARE(action.shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(action.ImageIndex(), 7);
    QCOMPARE(action.Positive(), DBOptions({ tboCanModify }));
    QCOMPARE(action.Negative(), DBOptions({ tboEmpty, tboEditing }));

    // ... one the designer changed is kept, as are a changed hint and shortcut.
    action.setText(QStringLiteral("&Изменить данные..."));
    action.SetHint(QStringLiteral("Изменить данные"));
    action.SetShortCutValue(QKeyCombination(Qt::CTRL, Qt::Key_E).toCombined());
    action.SetNegative(DBOptions({ tboEmpty }));
    QVERIFY(action.IsCaptionStored());
    QVERIFY(action.IsHintStored());
    QVERIFY(action.IsShortCutStored());
    QVERIFY(action.IsNegativeStored());
    // Caption, hint and shortcut differ from those of tbaEdit and survive; the changed Negative
    // does not, because the tests are always taken from the new kind.
    action.SetKind(tbaView);
    QCOMPARE(action.text(), QStringLiteral("&Изменить данные..."));
    QCOMPARE(action.Hint(), QStringLiteral("Изменить данные"));
    QCOMPARE(action.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(
        action.Negative(), DBOptions({ tboEmpty, tboEditing })); // the tests always follow the kind
    QCOMPARE(action.Positive(), DBOptions({ tboAfterEditAssigned }));

    // A caption equal to the component's name counts as unchanged.
    action.setText(QStringLiteral("AEdit"));
    QVERIFY(!action.IsCaptionStored());
    action.SetKind(tbaFirst);
    QCOMPARE(action.text(), QStringLiteral("&Первая"));
    QCOMPARE(action.ShortCutValue(), QKeyCombination(Qt::CTRL, Qt::Key_E).toCombined()); // kept

    TrDBActions last(tbaPrior);
    QCOMPARE(last.shortcut(), QKeySequence(Qt::Key_Up));
    // The shortcut still equals that of tbaPrior and is therefore replaced, here by the value that
    // stands for no key.
    last.SetKind(tbaLast);
    QCOMPARE(last.ShortCutValue(), NoShortCut);
    QVERIFY(last.shortcut().isEmpty()); // 666 names no key
}

void TestDBActions::buttonFollowsDataLink()
{
    TMemDataSet ds(3);
    TDataSource source(&ds);
    TDBrBitBtn next;
    next.SetKindAction(tbaNext);
    QVERIFY(!next.isEnabled()); // no data source
    next.SetDataSource(&source);
    QVERIFY(!next.isEnabled());
    // From here on no event loop runs between a change and its check: the button has to react
    // within the call itself.
    ds.Open(); // activity
    QVERIFY(next.isEnabled());
    ds.Last(); // scrolling
    QVERIFY(!next.isEnabled());
    ds.First();
    QVERIFY(next.isEnabled());
    ds.Edit(); // editing state
    QVERIFY(!next.isEnabled());
    ds.Cancel();
    QVERIFY(next.isEnabled());
    // The cursor is on the first record, so adding this test must disable the button without any
    // data event.
    next.SetNegative(DBOptions({ tboFirst })); // a change of the tests
    QVERIFY(!next.isEnabled());

    TDBrBitBtn clear;
    clear.SetKindAction(tbaNULL);
    clear.SetDataSource(&source);
    clear.SetDataField(QStringLiteral("NAME"));
    // Record 1 has the NAME n1, so there is something to clear once the set is in edit state.
    ds.Edit();
    QVERIFY(clear.isEnabled());
    ds.FieldByName(QStringLiteral("NAME"))->Clear(); // a field of the record changed
    QVERIFY(!clear.isEnabled());
    ds.Cancel();
    ds.Close();
    QVERIFY(!clear.isEnabled());
}

void TestDBActions::buttonClickOrder()
{
    TMemDataSet ds(3);
    TDataSource source(&ds);
    ds.Open();
    ds.Edit();
    QDialog dialog;
    auto *cancel = new TDBrBitBtn(&dialog);
    cancel->SetKindAction(tbaCancel);
    cancel->SetDataSource(&source);
    // Lets the click close the dialog as well, which the finished signal reports below.
    cancel->ModalResult = QDialog::Rejected;
    QStringList order;
    // Both handlers note the state of the data set, which shows the order: OnClick still sees
    // dsEdit, then the cancel runs, then OnAfterAction sees dsBrowse.
    cancel->OnClick
        = [&](QWidget *) { order << QStringLiteral("click state %1").arg(int(ds.State())); };
    cancel->OnAfterAction
        = [&](QWidget *) { order << QStringLiteral("after state %1").arg(int(ds.State())); };
    // QDialog::Rejected is 0, so the start value must differ from it to show that the signal
    // arrived.
    int finished = -1;
    connect(&dialog, &QDialog::finished, [&](int r) { finished = r; });
    dialog.show();
    QVERIFY(cancel->isEnabled());
    cancel->click();
    QCOMPARE(order,
        (QStringList { QStringLiteral("click state %1").arg(int(dsEdit)),
            QStringLiteral("after state %1").arg(int(dsBrowse)) }));
    QCOMPARE(finished, int(QDialog::Rejected));
    QVERIFY(!cancel->isEnabled());
}

void TestDBActions::buttonKindChange()
{
    TDBrBitBtn button;
    QCOMPARE(button.NumGlyphs(), 2);
    QCOMPARE(button.GlyphResKind(), rkBitmap);
    button.SetKindAction(tbaPost);
    QCOMPARE(button.GlyphResource(), QStringLiteral("RDBN_POST"));
    QVERIFY(!button.icon().isNull());
    QCOMPARE(button.toolTip(), QStringLiteral("Сохранить изменения"));
    QVERIFY(!button.IsGlyphResourceStored());

    // Still the kind's own glyph apart from case, so it counts as unchanged and the next kind
    // replaces it.
    button.SetGlyphResource(QStringLiteral("rdbn_post")); // compared without regard to case
    QVERIFY(!button.IsGlyphResourceStored());
    button.SetKindAction(tbaCancel);
    QCOMPARE(button.GlyphResource(), QStringLiteral("RDBN_CANCEL"));

    button.SetGlyphResource(QStringLiteral("BBOK"));
    button.SetHint(QStringLiteral("Записать"));
    // Glyph and hint were changed and stay, while the tests follow the new kind, the same split as
    // with the actions.
    button.SetKindAction(tbaDelete);
    QCOMPARE(button.GlyphResource(), QStringLiteral("BBOK"));
    QCOMPARE(button.Hint(), QStringLiteral("Записать"));
    QCOMPARE(button.Positive(), DBOptions({ tboCanModify }));
    QVERIFY(button.IsGlyphResourceStored());

    // Setting an unknown name only leaves the button without an icon; asking for the glyph
    // explicitly with LoadGlyph throws.
    button.SetGlyphResource(QStringLiteral("NO_SUCH_GLYPH")); // no glyph, no failure
    QVERIFY(button.icon().isNull());
    QVERIFY_THROWS_EXCEPTION(EResNotFound, button.LoadGlyph());

    TDBrSpeedButton speed;
    speed.SetKindAction(tbaEdit);
    QCOMPARE(speed.ControlShortCut(), QKeyCombination(Qt::Key_F4).toCombined());
    speed.SetControlShortCut(QKeyCombination(Qt::Key_F2).toCombined());
    QVERIFY(speed.IsControlShortCutStored());
    // Here the shortcut differs from the actions' rule: F2 was set by hand, yet the new kind
    // overwrites it with Delete.
    speed.SetKindAction(tbaDelete); // speed buttons take the kind's shortcut whatever they held
    QCOMPARE(speed.ControlShortCut(), QKeyCombination(Qt::Key_Delete).toCombined());
    QCOMPARE(speed.MenuShortCut(), QKeyCombination(Qt::Key_Delete).toCombined());
    QCOMPARE(speed.size(), QSize(21, 21));
}

void TestDBActions::speedButtonAnswersKey()
{
    TMemDataSet ds(3);
    TDataSource source(&ds);
    ds.Open();
    QWidget form;
    auto *list = new QLineEdit(&form);
    auto *other = new QLineEdit(&form);
    auto *clear = new TDBNULLSpeedButton(&form);
    clear->SetDataSource(&source);
    clear->SetDataField(QStringLiteral("NAME"));
    // The button now answers its shortcut when the key is pressed in this edit field, not in its
    // sibling.
    clear->SetControlFocused(list);
    int cleared = 0;
    clear->OnAfterAction = [&](QWidget *) { ++cleared; };
    form.show();

    // The field has a value, but in browse state the button is disabled and must not act on the
    // key.
    QTest::keyClick(list, Qt::Key_Delete); // disabled in browse state: nothing
    QCOMPARE(cleared, 0);
    ds.Edit();
    // The modifiers are part of the comparison: Shift+Delete is not Delete.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier); // other shift state
    QCOMPARE(cleared, 0);
    QTest::keyClick(other, Qt::Key_Delete); // another control
    QCOMPARE(cleared, 0);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(cleared, 1);
    QVERIFY(ds.FieldByName(QStringLiteral("NAME"))->IsNull());

    // Clearing left NAME null and with it the button disabled; a new value makes it ready for the
    // second half.
    ds.FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("again"));
    // The button watches one control at a time, so Delete in list must no longer reach it.
    clear->SetControlFocused(other); // the former control gets its keys back
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(cleared, 1);
    QTest::keyClick(other, Qt::Key_Delete);
    QCOMPARE(cleared, 2);
}

void TestDBActions::nullButtonDefaults()
{
    TDBNULLSpeedButton button;
    QCOMPARE(button.KindAction(), tbaNULL);
    QCOMPARE(button.GlyphResource(), QStringLiteral("NULL_BTN"));
    QVERIFY(button.text().isEmpty());
    QCOMPARE(button.size(), QSize(21, 21));
    QCOMPARE(button.ControlShortCut(), QKeyCombination(Qt::Key_Delete).toCombined());
    // Nothing has been set, so there is no data source and the button starts disabled.
    QVERIFY(!button.isEnabled());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestDBActions)
#include "tst_dbactions.moc"
