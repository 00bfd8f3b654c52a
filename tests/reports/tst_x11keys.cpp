// Keys as a user presses them on a real X server (run by tests/x11/run-under-x.sh): Xvfb with a
// window manager, the keyboard layouts set with setxkbmap, keys pressed with xdotool. xdotool
// makes active the group that holds the key it is given (f in the Latin group, Cyrillic_a in
// the Russian one), so naming the letter chooses the group, as a user's group switch does; the
// key pressed is the same physical key either way. With `us` alone, with
// `ru,us` and either group active, and with `ru` alone, Ctrl+F in the register opens the find dialog,
// Alt and the key of its "т" opens the "Отчеты" menu, Ctrl+S saves a data window, the letter of
// "Развернуть" in its icon's menu maximizes it, Ctrl+F4 closes the active window, and in the
// preview
// Ctrl+S saves and Ctrl+P prints; no key is ambiguous.

#include "RepTestFixture.h"

#include "print/MemoryDataSource.h"
#include "print/NewQRPreview.h"
#include "print/PrintServices.h"
#include "print/QRBand.h"
#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/QRPrinter.h"
#include "print/QuickRep.h"
#include "reports/FormRepData.h"
#include "reports/PrintWindows.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>

#include "components/rDBActions.h"
#include "components/widgets/DBGrid.h"

namespace {

// The letters of the F, S, P and N keys in the Latin and in the Russian group.
struct Letters
{
    QString F, S, P, N;
};
const Letters kLatin { QStringLiteral("f"), QStringLiteral("s"), QStringLiteral("p"),
                       QStringLiteral("n") };
const Letters kRussian { QStringLiteral("Cyrillic_a"), QStringLiteral("Cyrillic_yeru"),
                         QStringLiteral("Cyrillic_ze"), QStringLiteral("Cyrillic_te") };

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void KeepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
    if (g_previous)
        g_previous(type, context, text);
}

bool Run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << program << arguments << p.readAllStandardError();
        return false;
    }
    return true;
}

// Presses keys as the keyboard does ("ctrl+41"), then lets the program take the events.
bool Press(const QString &keys)
{
    if (!Run(QStringLiteral("xdotool"), { QStringLiteral("key"), keys }))
        return false;
    QTest::qWait(150);
    return true;
}

// The grid cell of row number rowNum and column colNum.
QModelIndex Cell(TrDBGrid *grid, int rowNum, int colNum)
{
    const int column = grid->FieldColumn(QStringLiteral("COL%1").arg(colNum));
    TDataSet *buffer = DM1->RepBuffer;
    const TField *code = buffer->FieldByName(QStringLiteral("ROWNUM"));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (buffer->ValueAt(r, code).toInt() == rowNum)
            return grid->model()->index(r, column);
    return {};
}

// A small report for the preview.
struct TinyReport
{
    TQuickRep rep;
    TMemoryDataSource data { { QStringLiteral("NAME") } };
    TinyReport()
    {
        rep.ReportTitle = QStringLiteral("Сведения о выручке");
        data.appendRecord({ QStringLiteral("Выручка") });
        TQRBand *d = rep.addBand(rbDetail);
        d->Height = 10;
        (new TQRDBText(d, QStringLiteral("NAME")))->setGeometry(0, 0, 150, 6);
    }
};

} // namespace

class TestX11Keys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void registerKeys_data();
    void registerKeys();
    void previewKeys_data();
    void previewKeys();

private:
    // Sets the layouts and checks that the F key types what the group holds ("f" in a Latin
    // group, "а" in the Russian one).
    void UseKeyboard(const QString &layouts, bool latinGroup);
    static void AddRows();
};

void TestX11Keys::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("this test runs on an X server (tests/x11/run-under-x.sh)");
    g_previous = qInstallMessageHandler(KeepWarnings);
}

void TestX11Keys::cleanup()
{
    TMessageService::SetDialogAnswerer({});
    TPrintServices::SaveDialogHook = {};
    TPrintServices::PrintDialogHook = {};
    TPrintServices::PrinterNamesHook = {};
    g_warnings.clear();
}

void TestX11Keys::UseKeyboard(const QString &layouts, bool latinGroup)
{
    QVERIFY(Run(QStringLiteral("setxkbmap"), { QStringLiteral("-layout"), layouts }));
    QLineEdit probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.show();
    probe.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&probe));
    QVERIFY(Press(latinGroup ? kLatin.F : kRussian.F));
    QTRY_COMPARE(probe.text(), latinGroup ? QStringLiteral("f") : QStringLiteral("а"));
}

void TestX11Keys::AddRows()
{
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<bool>("latinGroup");
    QTest::newRow("us") << QStringLiteral("us") << true;
    QTest::newRow("ru,us, Russian group") << QStringLiteral("ru,us") << false;
    QTest::newRow("ru,us, Latin group") << QStringLiteral("ru,us") << true;
    QTest::newRow("ru alone") << QStringLiteral("ru") << false;
}

void TestX11Keys::registerKeys_data()
{
    AddRows();
}

void TestX11Keys::registerKeys()
{
    QFETCH(QString, layouts);
    QFETCH(bool, latinGroup);
    UseKeyboard(layouts, latinGroup);
    if (QTest::currentTestFailed())
        return;
    const Letters &keys = latinGroup ? kLatin : kRussian;

    KV_FIXTURE(f);
    RegisterPrintWindows();
    QVERIFY(f.ShowMainForm());
    f.Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.Main.get()));
    f.Main->AListRep->trigger();
    QTRY_VERIFY(f.Child(QStringLiteral("FormRepList")));
    f.Main->UpdateActions();

    // The find dialog opens in "Что:" and gives the keys back to the register's grid.
    auto *registerGrid = f.Child(QStringLiteral("FormRepList"))->findChild<TrDBGrid *>();
    QVERIFY(registerGrid);
    registerGrid->setFocus();
    QStringList dialogs;
    QString focusInDialog;
    TMessageService::SetDialogAnswerer([&](QDialog &d) {
        dialogs << QString::fromLatin1(d.metaObject()->className());
        d.show();
        if (QTest::qWaitForWindowActive(&d) && QApplication::focusWidget())
            focusInDialog = QApplication::focusWidget()->objectName();
        d.hide();
        return int(QDialog::Rejected);
    });
    QVERIFY(Press(QStringLiteral("ctrl+") + keys.F));
    QTRY_COMPARE(dialogs, QStringList { QStringLiteral("TrCommonFindDlg") });
    QCOMPARE(focusInDialog, QStringLiteral("ValueCombo"));
    QTRY_COMPARE(QApplication::focusWidget(), registerGrid);

    // The menu's mnemonic is the Cyrillic letter on the N key (О&тчеты), whatever the group.
    QVERIFY(Press(QStringLiteral("alt+") + keys.N));
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QCOMPARE(qobject_cast<QMenu *>(QApplication::activePopupWidget())->title(),
             QStringLiteral("О&тчеты"));
    QVERIFY(Press(QStringLiteral("Escape")));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // Escape in the menu bar hands the keys back to the window.
    if (f.Main->menuBar()->hasFocus())
        QVERIFY(Press(QStringLiteral("Escape")));

    // Ctrl+S in the data window saves its figures.
    QVERIFY(f.LocateEntry(f.JanEntry));
    f.Main->UpdateActions();
    f.Main->AEditRep->trigger();
    QTRY_VERIFY(TFormRepData::Instance());
    f.Main->UpdateActions();
    TrDBGrid *grid = TFormRepData::Instance()->mainGrid;
    grid->setFocus();
    grid->setCurrentIndex(Cell(grid, 10, 1));
    QVERIFY(Press(QStringLiteral("7")));
    QVERIFY(Press(QStringLiteral("Return")));
    QTRY_VERIFY(f.Main->ASaveRep->isEnabled());
    QVERIFY(Press(QStringLiteral("ctrl+") + keys.S));
    QTRY_COMPARE(f.Stored(f.JanEntry, f.T.RowIds[0], 1), QVariant(7.0));

    // The menu of the data window's icon picks its items by their letters in either group:
    // "Р&азвернуть" is the F key.
    auto *frame = qobject_cast<QMdiSubWindow *>(TFormRepData::Instance()->parentWidget());
    QVERIFY(frame);
    frame->showSystemMenu();
    QTRY_COMPARE(QApplication::activePopupWidget(), frame->systemMenu());
    QVERIFY(Press(keys.F));
    QTRY_VERIFY(frame->isMaximized());
    QVERIFY(!QApplication::activePopupWidget());

    // Ctrl+F4 closes the active window: the data window, then the register.
    QVERIFY(Press(QStringLiteral("ctrl+F4")));
    QTRY_VERIFY(!TFormRepData::Instance());
    QVERIFY(Press(QStringLiteral("ctrl+F4")));
    QTRY_VERIFY(!f.Child(QStringLiteral("FormRepList")));

    QCOMPARE(f.Errors, QStringList());
    QVERIFY2(g_warnings.filter(QStringLiteral("Ambiguous")).isEmpty(),
             qPrintable(g_warnings.join(u'\n')));
}

void TestX11Keys::previewKeys_data()
{
    AddRows();
}

void TestX11Keys::previewKeys()
{
    QFETCH(QString, layouts);
    QFETCH(bool, latinGroup);
    UseKeyboard(layouts, latinGroup);
    if (QTest::currentTestFailed())
        return;
    const Letters &keys = latinGroup ? kLatin : kRussian;

    int saveDialogs = 0, printDialogs = 0;
    TPrintServices::SaveDialogHook = [&](QWidget *, const QString &, const QString &,
                                         const QString &, int *) {
        ++saveDialogs;
        return QString();
    };
    TPrintServices::PrintDialogHook = [&](QPrinter *, QWidget *) {
        ++printDialogs;
        return false;
    };
    TPrintServices::PrinterNamesHook = [] { return QStringList(); };

    TinyReport report;
    report.rep.prepare();
    report.rep.attachPreview();
    TrNewQRPreview *preview = TrNewQRPreview::instance();
    QVERIFY(preview);
    preview->show();
    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));

    QVERIFY(Press(QStringLiteral("ctrl+") + keys.S));
    QTRY_COMPARE(saveDialogs, 1);
    QVERIFY(Press(QStringLiteral("ctrl+") + keys.P));
    QTRY_COMPARE(printDialogs, 1);
    QCOMPARE(saveDialogs, 1);
    preview->close();
    QVERIFY2(g_warnings.filter(QStringLiteral("Ambiguous")).isEmpty(),
             qPrintable(g_warnings.join(u'\n')));
}

QTEST_MAIN(TestX11Keys)
#include "tst_x11keys.moc"
