// The child window with one grid: the frame's actions follow the active child, the popup's
// default item and the grid's double click choose edit, insert or view by the data's state.

#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/RecordStore.h"
#include "components/rDBActions.h"
#include "components/rSetupFields.h"
#include "components/widgets/DBGrid.h"
#include "frame/FormMDI.h"
#include "frame/MainFormMDI.h"
#include "print/QRDBGridReport.h"
#include "print/QRPreviewInterface.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

namespace {

class TMemDataSet : public TDataSet
{
public:
    TMemDataSet(int rows, bool modifiable)
        : TDataSet(QStringLiteral("Mem"))
        , m_rows(rows)
        , m_modifiable(modifiable)
    { }

protected:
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
        for (int i = 1; i <= m_rows; ++i)
            store->append({ i, QStringLiteral("Запись %1").arg(i) });
        SetStore(store);
    }
    bool InternalCanModify() const override { return m_modifiable; }
    void InternalPost(TRecord *, bool, QVector<QVariant> &) override { }
    void InternalDelete(TRecord *) override { }

private:
    int m_rows;
    bool m_modifiable;
};

// Keeps the pages of the report the preview is asked to show.
class TKeepPages : public TQRPreviewInterface
{
public:
    QList<TQRPage> Pages;
    void attach(TQRPrinter *) override { }
    void show(TQRPrinter *printer) override { showModal(printer); }
    void showModal(TQRPrinter *printer) override
    {
        for (int i = 0; i < 10000 && printer->state() != TQRPrinter::Ready; ++i)
            QCoreApplication::processEvents();
        Pages = printer->pages();
        if (TQuickRep *form = printer->reportForm())
            form->previewClosed(printer);
    }
};

} // namespace

class tst_FormMDI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void activationBindsFrame();
    void findAndSetupFollowTheChild();
    void defaultsAndDoubleClick_data();
    void defaultsAndDoubleClick();
    void savedColumnsComeBackWithTheWindow();
    void savedColumnsOfEveryGridComeBack();
    void newWindowsOpenInsideTheFrame();
    void printCommandNamesTheWindowOncePerPage();
};

void tst_FormMDI::initTestCase()
{
    TResources::LoadResourceLibrary(
        qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kvres.rcc"));
    TMessageService::SetAnswerer([](const TMessageRequest &) { return QMessageBox::Ok; });
}

void tst_FormMDI::activationBindsFrame()
{
    TMainFormMDI frame;
    frame.show();
    auto *first = new TFormMDI;
    first->setObjectName(QStringLiteral("First"));
    frame.AddChild(first);
    QCOMPARE(frame.ActiveGrid(), first->mainGrid());
    QCOMPARE(first->editItem, frame.AEdit);
    QCOMPARE(first->popupMenu()->actions().size(), 11); // eight items and three separators

    // The active child's grid report is the frame's; grid printing is offered for it.
    QCOMPARE(frame.ActiveGridReport(), first->gridReport());
    QCOMPARE(first->gridReport()->DBGrid(), first->mainGrid());
    frame.UpdateActions();
    QVERIFY(frame.APrintGrid->isEnabled());

    auto *second = new TFormMDI;
    second->setObjectName(QStringLiteral("Second"));
    second->setWindowTitle(QStringLiteral("Список отчетов"));
    frame.AddChild(second);
    QCOMPARE(frame.ActiveGrid(), second->mainGrid());
    QCOMPARE(frame.ActiveGridReport(), second->gridReport());
    QCOMPARE(second->gridReport()->ReportTitle, QStringLiteral("Список отчетов"));

    // Closing the active child lets the frame go of its grid and data.
    TMemDataSet ds(1, true);
    ds.Open();
    second->DataSource()->SetDataSet(&ds);
    frame.BindDataSource(second->DataSource());
    QCOMPARE(frame.AEdit->DataSource(), second->DataSource());
    second->parentWidget()->close();
    QTRY_COMPARE(frame.ActiveGrid(), first->mainGrid());
    QCOMPARE(frame.AEdit->DataSource(), nullptr);

    // Without an active child there is no grid to print.
    first->parentWidget()->close();
    QTRY_COMPARE(frame.ActiveGrid(), nullptr);
    QCOMPARE(frame.ActiveGridReport(), nullptr);
    frame.UpdateActions();
    QVERIFY(!frame.APrintGrid->isEnabled());
}

void tst_FormMDI::findAndSetupFollowTheChild()
{
    TMainFormMDI frame;
    frame.show();
    frame.UpdateActions();
    QVERIFY(!frame.AFind->isEnabled());
    QVERIFY(!frame.ASetupGrid->isEnabled());

    TMemDataSet ds(3, true);
    ds.Open();
    auto *child = new TFormMDI;
    frame.AddChild(child);
    child->DataSource()->SetDataSet(&ds);
    frame.BindDataSource(child->DataSource());
    frame.UpdateActions();
    QVERIFY(frame.AFind->isEnabled());
    QVERIFY(!frame.AFindNext->isEnabled()); // no search made yet
    QVERIFY(frame.ASetupGrid->isEnabled());

    // Both commands open their dialogs (answered here by closing them).
    QStringList shown;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Rejected);
    });
    frame.AFind->trigger();
    frame.ASetupGrid->trigger();
    TMessageService::SetDialogAnswerer({});
    QCOMPARE(shown.size(), 2); // the locate and the column setup dialogs

    // Neither search is offered while a record is being edited.
    ds.Edit();
    frame.UpdateActions();
    QVERIFY(!frame.AFind->isEnabled());
    ds.Cancel();
    frame.BindDataSource(nullptr);

    // Nothing is offered on an empty list.
    TMemDataSet empty(0, true);
    empty.Open();
    child->DataSource()->SetDataSet(&empty);
    frame.BindDataSource(child->DataSource());
    frame.UpdateActions();
    QVERIFY(!frame.AFind->isEnabled());
    QVERIFY(!frame.AFindNext->isEnabled());
    frame.BindDataSource(nullptr);
}

void tst_FormMDI::defaultsAndDoubleClick_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("modifiable");
    QTest::addColumn<bool>("afterEdit");
    QTest::addColumn<QString>("defaultItem");
    QTest::addColumn<QString>("doubleClick");

    QTest::newRow("empty modifiable data inserts") << 0 << true << false << "AInsert"
                                                   << "insert";
    QTest::newRow("records that can be changed are edited") << 2 << true << true << "AEdit"
                                                            << "edit";
    QTest::newRow("read-only records with a dialog are viewed") << 2 << false << true << "AView"
                                                                << "view";
    QTest::newRow("read-only records without a dialog") << 2 << false << false << "AView"
                                                        << "nothing";
}

void tst_FormMDI::defaultsAndDoubleClick()
{
    QFETCH(int, rows);
    QFETCH(bool, modifiable);
    QFETCH(bool, afterEdit);
    QFETCH(QString, defaultItem);
    QFETCH(QString, doubleClick);

    TMainFormMDI frame;
    frame.show();
    TMemDataSet ds(rows, modifiable);
    int views = 0;
    if (afterEdit)
        ds.AfterEdit = [&](TDataSet *) { ++views; };
    ds.Open();
    auto *child = new TFormMDI;
    frame.AddChild(child);
    child->DataSource()->SetDataSet(&ds);
    frame.BindDataSource(child->DataSource());
    TrCustomDBActions::UpdateAll();

    child->onPopupShown();
    QCOMPARE(child->popupMenu()->defaultAction()->objectName(), defaultItem);

    child->onGridDoubleClicked();
    QString done = QStringLiteral("nothing");
    if (ds.State() == dsInsert)
        done = QStringLiteral("insert");
    else if (ds.State() == dsEdit)
        done = QStringLiteral("edit");
    else if (views > 0)
        done = QStringLiteral("view");
    QCOMPARE(done, doubleClick);
    if (ds.State() != dsBrowse)
        ds.Cancel();
    frame.BindDataSource(nullptr);
}

// The columns a user hid in a list window are hidden again when the window is next opened,
// without running the column setup first.
void tst_FormMDI::savedColumnsComeBackWithTheWindow()
{
    TMainFormMDI frame;
    frame.show();
    TMemDataSet ds(2, true);
    ds.Open();
    auto open = [&] {
        auto *child = new TFormMDI;
        child->setObjectName(QStringLiteral("FormList"));
        frame.AddChild(child);
        child->DataSource()->SetDataSet(&ds);
        return child;
    };
    TFormMDI *first = open();
    QVERIFY(!first->mainGrid()->isColumnHidden(1));
    first->mainGrid()->setColumnHidden(1, true);
    TrSetupFields *setup = frame.GridSetup(first->mainGrid());
    QVERIFY(setup);
    setup->SaveSettings();
    first->parentWidget()->close();
    QTRY_COMPARE(frame.ActiveGrid(), nullptr);

    TFormMDI *second = open();
    QCOMPARE(frame.ActiveGrid(), second->mainGrid());
    QVERIFY(second->mainGrid()->isColumnHidden(1));
    QVERIFY(!second->mainGrid()->isColumnHidden(0));
}

// A window with several grids (the report setup) shows the saved columns in each of them, not
// only in the one that first gets the focus.
void tst_FormMDI::savedColumnsOfEveryGridComeBack()
{
    TMainFormMDI frame;
    frame.show();
    TMemDataSet ds(2, true);
    ds.Open();
    TMemDataSet other(3, true);
    other.Open();
    TDataSource otherSource(&other);
    struct TWindow
    {
        TFormMDI *Form;
        TrDBGrid *Second;
    };
    auto open = [&] {
        auto *child = new TFormMDI;
        child->setObjectName(QStringLiteral("FormTwoGrids"));
        auto *second = new TrDBGrid(child);
        second->setObjectName(QStringLiteral("rowsGrid"));
        second->SetDataSource(&otherSource);
        frame.AddChild(child);
        child->DataSource()->SetDataSet(&ds);
        return TWindow { child, second };
    };
    TWindow first = open();
    QCOMPARE(frame.ActiveGrid(), first.Form->mainGrid());
    first.Second->setColumnHidden(0, true);
    TrSetupFields *setup = frame.GridSetup(first.Second);
    QVERIFY(setup);
    setup->SaveSettings();
    first.Form->parentWidget()->close();
    QTRY_COMPARE(frame.ActiveGrid(), nullptr);

    TWindow second = open();
    QCOMPARE(frame.ActiveGrid(), second.Form->mainGrid());
    QVERIFY(second.Second->isColumnHidden(0));
    QVERIFY(!second.Second->isColumnHidden(1));
}

// However many windows are open, a new one opens wholly inside the client area; once the user
// has placed it, it comes back where it was left.
void tst_FormMDI::newWindowsOpenInsideTheFrame()
{
    TMainFormMDI frame;
    frame.resize(800, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QRect area = frame.MdiArea()->viewport()->rect();
    for (int i = 0; i < 6; ++i) {
        auto *child = new TFormMDI;
        child->setObjectName(QStringLiteral("Wide%1").arg(i));
        child->resize(600, 420);
        QMdiSubWindow *sub = frame.AddChild(child);
        QVERIFY2(area.contains(sub->geometry()), qPrintable(QStringLiteral("window %1").arg(i)));
        if (i == 0)
            QCOMPARE(child->size(), QSize(600, 420)); // a first opening keeps its designed size
    }

    auto *placed = new TFormMDI;
    placed->setObjectName(QStringLiteral("Placed"));
    QMdiSubWindow *sub = frame.AddChild(placed);
    sub->setGeometry(40, 30, 300, 200);
    sub->close();
    auto *again = new TFormMDI;
    again->setObjectName(QStringLiteral("Placed"));
    QMdiSubWindow *back = frame.AddChild(again);
    QCOMPARE(back->geometry(), QRect(40, 30, 300, 200));
}

QTEST_MAIN(tst_FormMDI)
#include "tst_formmdi.moc"

void tst_FormMDI::printCommandNamesTheWindowOncePerPage()
{
    // The frame's print command prints the active window's grid headed by its caption: in the
    // title on the first page, in the page header on every later one, never twice on a page.
    TKeepPages preview;
    TQuickRep::setPreviewInterface(&preview);
    TMainFormMDI frame;
    frame.show();
    auto *window = new TFormMDI;
    window->setObjectName(QStringLiteral("Records"));
    window->setWindowTitle(QStringLiteral("Список записей"));
    TMemDataSet ds(150, false);
    ds.Open();
    window->DataSource()->SetDataSet(&ds);
    frame.AddChild(window);
    frame.UpdateActions();
    QVERIFY(frame.APrintGrid->isEnabled());
    frame.APrintGrid->trigger();
    TQuickRep::setPreviewInterface(nullptr);
    QVERIFY(preview.Pages.size() >= 2);
    for (const TQRPage &page : std::as_const(preview.Pages)) {
        QCOMPARE(page.texts().count(QStringLiteral("Список записей")), 1);
        QCOMPARE(page.texts().first(), QStringLiteral("Список записей"));
    }
    QVERIFY2(preview.Pages.last().texts().contains(QStringLiteral("150")), qPrintable(preview.Pages.last().texts().join(u'|')));
    window->DataSource()->SetDataSet(nullptr);
}
