// The record dialog: caption and button by the data set's state, saving, the question before
// discarding changes, Ctrl+Enter; the action dialog's Ctrl+Enter.

#include "components/DBrBitBtn.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/Field.h"
#include "components/db/RecordStore.h"
#include "frame/FormAction.h"
#include "frame/DialogHelp.h"
#include "frame/FormDBBlank.h"
#include "frame/HelpWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Records (ID, NAME) in memory.
class TMemDataSet : public TDataSet
{
public:
    TMemDataSet()
        : TDataSet(QStringLiteral("Mem"))
    { }
    // Posts and Refreshes count the calls that reach the storage level, which lets the tests tell
    // a real save from a dialog that merely closed.
    int Posts = 0;
    int Refreshes = 0;

protected:
    // Each opening builds a new store with the same two records, so tests do not influence one
    // another. Values in append() must follow the order of the columns.
    void InternalOpen() override
    {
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
        // This is the current record after opening; the test of the dialog's destruction expects
        // its name back.
        store->append({ 1, QStringLiteral("first") });
        store->append({ 2, QStringLiteral("second") });
        SetStore(store);
    }
    // Must be true, since the tests put the data set into the edit and insert states.
    bool InternalCanModify() const override { return true; }
    // Nothing is written here: the new values stay in the record held by the base class, where
    // saveButtonPostsAndCloses reads them back.
    void InternalPost(TRecord *, bool, QVector<QVariant> &) override { ++Posts; }
    void InternalDelete(TRecord *) override { }
    void InternalRefresh() override { ++Refreshes; }
};

enum State { Browse, Edit, Insert };

// The data set is opened first because editing and inserting need an open one. Browse needs no
// further step.
void Enter(TMemDataSet &ds, State state)
{
    ds.Open();
    if (state == Edit)
        ds.Edit();
    else if (state == Insert)
        ds.Insert();
}

} // namespace

// Each test declares its data set before the dialog, so the dialog is destroyed first. That order
// matters because the dialog's destructor still cancels the record in the data set.
class tst_FormDBBlank : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionAndButton_data();
    void captionAndButton();
    void viewMarkOnceWhenBoundAgain();
    void cancelButtonFollowsEditing();
    void saveButtonPostsAndCloses();
    void insertRefreshesAfterPost();
    void discardQuestion_data();
    void discardQuestion();
    void destructionCancelsRecord();
    void ctrlEnterClicksButton();
    void opensOnFirstField();
    void actionDialogCtrlEnter();
    void f1OpensTheFocusedControlsPage_data();
    void f1OpensTheFocusedControlsPage();

private:
    QList<TMessageRequest> m_questions;
    // The reply given to the next question; init() sets it back to OK before each test function
    // and data row.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

void tst_FormDBBlank::initTestCase()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
}

void tst_FormDBBlank::init()
{
    m_questions.clear();
    m_answer = QMessageBox::Ok;
    // The lambda reads m_answer when a question is asked, so a test may change the reply after
    // init() has run.
    TMessageService::SetAnswerer([this](const TMessageRequest &r) {
        m_questions.append(r);
        return m_answer;
    });
}

void tst_FormDBBlank::cleanup()
{
    // The answerer holds a pointer to this object and must not outlive it.
    TMessageService::SetAnswerer({});
}

void tst_FormDBBlank::captionAndButton_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("caption");
    // The number picks the gender or plural of the Russian word for "new": 0 gives "Новое", 1
    // "Новый", 2 "Новая" and 3 "Новые".
    QTest::addColumn<int>("newWordForm");
    QTest::addColumn<QString>("expectedCaption");
    QTest::addColumn<QString>("button");

    QTest::newRow("browse shows the view mark")
        << int(Browse) << "Строка" << 2 << "Строка [Просмотр]"
        << "&Закрыть";
    // The part after the name is cut before the mark is added, so "Строка - Новая" turns into
    // "Строка [Просмотр]" and not into a caption with both.
    QTest::newRow("browse cuts an old suffix")
        << int(Browse) << "Строка - Новая" << 2 << "Строка [Просмотр]"
        << "&Закрыть";
    QTest::newRow("edit keeps the caption") << int(Edit) << "Отчет" << 1 << "Отчет"
                                            << "Сохранить";
    QTest::newRow("edit drops the view mark") << int(Edit) << "Отчет [Просмотр]" << 1 << "Отчет"
                                              << "Сохранить";
    QTest::newRow("inserting a row") << int(Insert) << "Строка" << 2 << "Строка - Новая"
                                     << "Сохранить";
    QTest::newRow("inserting a template") << int(Insert) << "Отчет" << 1 << "Отчет - Новый"
                                          << "Сохранить";
    QTest::newRow("inserting a condition") << int(Insert) << "Условие" << 0 << "Условие - Новое"
                                           << "Сохранить";
    QTest::newRow("inserting secondary conditions")
        << int(Insert) << "Условия" << 3 << "Условия - Новые"
        << "Сохранить";
    // The word is replaced, not appended a second time, when a caption from an earlier insert is
    // used again.
    QTest::newRow("insert replaces the old word")
        << int(Insert) << "Строка - Новая" << 2 << "Строка - Новая"
        << "Сохранить";
}

void tst_FormDBBlank::captionAndButton()
{
    QFETCH(int, state);
    QFETCH(QString, caption);
    QFETCH(int, newWordForm);
    QFETCH(QString, expectedCaption);
    QFETCH(QString, button);

    TMemDataSet ds;
    Enter(ds, State(state));
    TFormDBBlank dialog(nullptr, nullptr, newWordForm);
    // Bind() derives the new caption from the one it finds, so the caption is set first and the
    // dialog is created without a data set.
    dialog.setWindowTitle(caption);
    dialog.Bind(&ds);
    QCOMPARE(dialog.windowTitle(), expectedCaption);
    QCOMPARE(dialog.acceptButton()->text(), button);
    QCOMPARE(dialog.Editing(), state != Browse);
}

void tst_FormDBBlank::viewMarkOnceWhenBoundAgain()
{
    TMemDataSet ds;
    ds.Open();
    // The constructor already binds the data set, so with the two calls below this makes three
    // bindings and still one mark.
    TFormDBBlank dialog(nullptr, &ds);
    dialog.Bind(&ds);
    dialog.Bind(&ds);
    QCOMPARE(dialog.windowTitle().count(QStringLiteral("[Просмотр]")), 1);
    QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("&Закрыть"));
}

void tst_FormDBBlank::cancelButtonFollowsEditing()
{
    TMemDataSet ds;
    ds.Open();
    TFormDBBlank view(nullptr, &ds);
    QVERIFY(!view.cancelButton()->isEnabled());
    // The state is taken when a dialog is bound, so a second dialog is created after Edit() to see
    // the enabled button.
    ds.Edit();
    TFormDBBlank edit(nullptr, &ds);
    QVERIFY(edit.cancelButton()->isEnabled());
    ds.Cancel();
}

void tst_FormDBBlank::saveButtonPostsAndCloses()
{
    TMemDataSet ds;
    Enter(ds, Edit);
    // The change is made in the data set itself; the dialog needs no field controls to save it.
    ds.FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("changed"));
    TFormDBBlank dialog(nullptr, &ds);
    bool accepted = false;
    connect(&dialog, &QDialog::accepted, this, [&] { accepted = true; });
    // One click has to post the record, return the data set to browsing and accept the dialog.
    dialog.acceptButton()->click();
    QVERIFY(accepted);
    QCOMPARE(ds.State(), dsBrowse);
    QCOMPARE(ds.Posts, 1);
    QCOMPARE(ds.Refreshes, 0); // an edited table record needs no refresh
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("changed"));
}

void tst_FormDBBlank::insertRefreshesAfterPost()
{
    TMemDataSet ds;
    Enter(ds, Insert);
    // 1 and 2 are taken by the records from InternalOpen.
    ds.FieldByName(QStringLiteral("ID"))->SetValue(3);
    TFormDBBlank dialog(nullptr, &ds);
    dialog.acceptButton()->click();
    QCOMPARE(ds.Posts, 1);
    // After an insert the data set is read again, in contrast to an edited record, where the count
    // stays 0.
    QCOMPARE(ds.Refreshes, 1);
}

void tst_FormDBBlank::discardQuestion_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");

    // The reply in this row is never used, because an unchanged record raises no question.
    QTest::newRow("unchanged record closes without a question")
        << false << true << int(QMessageBox::Ok) << 0 << true;
    QTest::newRow("changes, OK discards") << true << true << int(QMessageBox::Ok) << 1 << true;
    QTest::newRow("changes, Cancel keeps the dialog")
        << true << true << int(QMessageBox::Cancel) << 1 << false;
    // The reply would be Cancel, which keeps the dialog open as in the row above, so closing here
    // shows that no question was asked.
    QTest::newRow("asking switched off") << true << false << int(QMessageBox::Cancel) << 0 << true;
}

void tst_FormDBBlank::discardQuestion()
{
    QFETCH(bool, modified);
    QFETCH(bool, ask);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(bool, closed);

    TMemDataSet ds;
    Enter(ds, Edit);
    // The record is changed before the dialog exists, so the dialog has to learn of the change
    // from the data set and not from its own controls.
    if (modified)
        ds.FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("x"));
    TFormDBBlank dialog(nullptr, &ds);
    dialog.SetAskBeforeDiscard(ask);
    m_answer = QMessageBox::StandardButton(answer);
    bool rejected = false;
    connect(&dialog, &QDialog::rejected, this, [&] { rejected = true; });
    dialog.cancelButton()->click();
    QCOMPARE(int(m_questions.size()), questions);
    // first() needs a non-empty list, so the text is checked only in rows that expect a question.
    if (questions) {
        QCOMPARE(m_questions.first().Caption, QStringLiteral("Отмена изменений"));
        QCOMPARE(m_questions.first().Text,
            QStringLiteral("Данные в форме были изменены.\r\nПри нажатии кнопки OK изменения будут "
                           "потеряны."));
        QCOMPARE(m_questions.first().Buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    QCOMPARE(rejected, closed);
    // Rejecting the dialog leaves the record in editing whichever way the question went; the
    // cancel follows in the destructor.
    QCOMPARE(ds.State(), dsEdit); // the record is cancelled when the dialog goes
}

void tst_FormDBBlank::destructionCancelsRecord()
{
    TMemDataSet ds;
    Enter(ds, Edit);
    ds.FieldByName(QStringLiteral("NAME"))->SetValue(QStringLiteral("lost"));
    {
        // The dialog lives just for this block. Leaving it without saving or cancelling must bring
        // the record back to "first" with nothing posted.
        TFormDBBlank dialog(nullptr, &ds);
    }
    QCOMPARE(ds.State(), dsBrowse);
    QCOMPARE(ds.Posts, 0);
    QCOMPARE(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("first"));
}

void tst_FormDBBlank::ctrlEnterClicksButton()
{
    TMemDataSet ds;
    Enter(ds, Edit);
    TFormDBBlank dialog(nullptr, &ds);
    auto *edit = new QLineEdit(dialog.fieldsBox());
    auto *layout = new QVBoxLayout(dialog.fieldsBox());
    layout->addWidget(edit);
    dialog.show();
    dialog.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the test waits before it sets
    // the focus and sends keys.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    bool accepted = false;
    connect(&dialog, &QDialog::accepted, this, [&] { accepted = true; });
    // The key goes to the field, not to the button, so the dialog has to catch the combination.
    // One post shows that it saved and did not simply accept.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(accepted);
    QCOMPARE(ds.Posts, 1);
}

// The dialog opens with the focus in its first field, so that typing, Tab and Enter fill the
// record and save it (not Cancel, where the focus on the buttons led).
void tst_FormDBBlank::opensOnFirstField()
{
    TMemDataSet ds;
    Enter(ds, Insert);
    TFormDBBlank dialog(nullptr, &ds);
    // The fields are added after the constructor has run, so the dialog can pick the first one no
    // earlier than when it is shown.
    auto *layout = new QVBoxLayout(dialog.fieldsBox());
    // The label comes first in the layout but takes no keyboard focus, so the focus must land on
    // the line edit after it.
    auto *label = new QLabel(QStringLiteral("Наименование:"), dialog.fieldsBox());
    auto *name = new QLineEdit(dialog.fieldsBox());
    auto *code = new QLineEdit(dialog.fieldsBox());
    layout->addWidget(label);
    layout->addWidget(name);
    layout->addWidget(code);
    bool accepted = false;
    connect(&dialog, &QDialog::accepted, this, [&] { accepted = true; });
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Assets"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab follows the order in which the controls were created, name before code.
    QCOMPARE(QApplication::focusWidget(), code);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    // Plain Enter in the last field is enough to save, without Ctrl.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(accepted);
    QCOMPARE(ds.Posts, 1);
    QCOMPARE(name->text(), QStringLiteral("Assets"));
}

void tst_FormDBBlank::actionDialogCtrlEnter()
{
    TFormAction dialog;
    QCOMPARE(dialog.acceptButton()->text(), QStringLiteral("Выполнить"));
    auto *edit = new QLineEdit(dialog.fieldsBox());
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    bool accepted = false;
    connect(&dialog, &QDialog::accepted, this, [&] { accepted = true; });
    // Key_Enter is the key of the numeric pad, whereas the record dialog is tested with
    // Key_Return; the action dialog has no data set, so acceptance is all there is to check.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ControlModifier);
    QVERIFY(accepted);
}

void tst_FormDBBlank::f1OpensTheFocusedControlsPage_data()
{
    QTest::addColumn<bool>("record"); // the record dialog, else the action dialog
    QTest::newRow("record dialog") << true;
    QTest::newRow("action dialog") << false;
}

void tst_FormDBBlank::f1OpensTheFocusedControlsPage()
{
    // F1 in a field opens that field's page, in a field without one the dialog's page; the
    // title bar's "?" is the dialog's own (no what's-this mode of the pointer).
    QFETCH(bool, record);
    QTemporaryDir help;
    QVERIFY(help.isValid());
    // The pages lie in a folder named after the help file, in lower case and without its
    // extension: KVTEST.HLP is looked up in kvtest, and context 77001 in 77001.html.
    QDir().mkpath(help.filePath(QStringLiteral("kvtest")));
    for (const char *page : {"index", "77000", "77001"}) {
        QFile file(help.filePath(QStringLiteral("kvtest/%1.html").arg(QLatin1String(page))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
    const QByteArray oldRoot = qgetenv("KV_HELP_DIR");
    qputenv("KV_HELP_DIR", help.path().toUtf8());
    // A help window left from before could satisfy the check with its old page. Deleting is
    // harmless when there is none, as the pointer is then null.
    delete THelpWindow::Existing();
    TMemDataSet ds;
    Enter(ds, Edit);
    std::unique_ptr<QDialog> dialog;
    // fieldsBox() is not part of QDialog, so the box is fetched from the concrete dialog before
    // the pointer is moved into the common type.
    QGroupBox *fields = nullptr;
    if (record) {
        auto d = std::make_unique<TFormDBBlank>(nullptr, &ds);
        fields = d->fieldsBox();
        dialog = std::move(d);
    } else {
        auto d = std::make_unique<TFormAction>();
        fields = d->fieldsBox();
        dialog = std::move(d);
    }
    SetHelpFile(dialog.get(), QStringLiteral("KVTEST.HLP"));
    SetHelpContext(dialog.get(), 77000);
    auto *layout = new QVBoxLayout(fields);
    auto *named = new QLineEdit(fields);
    // This field has a context of its own, while the second one gets none and must fall back to
    // the dialog's 77000.
    SetHelpContext(named, 77001);
    auto *plain = new QLineEdit(fields);
    layout->addWidget(named);
    layout->addWidget(plain);
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // Gives the file name of the page shown, or an empty string if the help window is missing or
    // hidden, so a comparison fails instead of using a null pointer.
    const auto shown = [] {
        THelpWindow *w = THelpWindow::Existing();
        return w && w->isVisible() ? QFileInfo(w->Browser()->source().toLocalFile()).fileName() : QString();
    };
    named->setFocus();
    QTest::keyClick(named, Qt::Key_F1);
    QCOMPARE(shown(), QStringLiteral("77001.html"));
    // Removing the window makes sure the second check sees a page opened by the second F1. The
    // dialog is then activated again, as the help window may have taken the activation.
    delete THelpWindow::Existing();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    QCOMPARE(shown(), QStringLiteral("77000.html"));
    QEvent enter(QEvent::EnterWhatsThisMode);
    // sendEvent returns true when the dialog handles the event itself, which is what its own "?"
    // button relies on.
    QVERIFY(QApplication::sendEvent(dialog.get(), &enter));
    delete THelpWindow::Existing();
    qputenv("KV_HELP_DIR", oldRoot);
}

// The dialogs are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(tst_FormDBBlank)
#include "tst_formdbblank.moc"
