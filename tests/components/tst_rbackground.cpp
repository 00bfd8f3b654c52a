// The window keeper: placement, splitter sizes and tool-bar places restored after the window is
// made anew, the stored format, and the painted background (checked on grabbed pixels); the
// window hook's chaining.

#include "components/Errors.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/rBackgroundDlg.h"
#include "components/Registry.h"
#include "components/RegistryStore.h"
#include "components/rBackground.h"
#include "components/rColors.h"
#include "components/rWindowHook.h"

#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The tests keep their window settings under this one key, so deleting it is enough to start again
// from nothing.
const QString kKey = QStringLiteral("Software\\Vesk\\Kestrum\\Background");

// An absent key reads as an empty string, so the tests can compare the result directly.
QString Stored(const QString &name)
{
    TRegistry reg;
    return reg.OpenKey(kKey, false) ? reg.ReadString(name) : QString();
}

void Store(const QString &name, const QString &value)
{
    TRegistry reg;
    // Opening with true creates the key, which is needed because init has just deleted it.
    QVERIFY(reg.OpenKey(kKey, true));
    reg.WriteString(name, value);
}

// A main window with a splitter of two panels and two tool bars.
struct TFormA
{
    // The window owns the splitter and both bars as their parent, so the plain pointers below stay
    // valid as long as this object does.
    QMainWindow Window;
    QSplitter *Splitter;
    QToolBar *Bar1;
    QToolBar *Bar2;

    TFormA()
    {
        // The stored value names are built from this object name: FormA for the placement,
        // FormA_Splitters and FormA_ToolBars for the rest.
        Window.setObjectName(QStringLiteral("FormA"));
        Splitter = new QSplitter(Qt::Horizontal, &Window);
        auto *p1 = new QLabel(QStringLiteral("left"), Splitter);
        // The stored splitter list refers to a pane by its object name, so this text turns up in
        // the saved value as "2;mainPanel;".
        p1->setObjectName(QStringLiteral("mainPanel"));
        auto *p2 = new QLabel(QStringLiteral("right"), Splitter);
        p2->setObjectName(QStringLiteral("Panel2"));
        Window.setCentralWidget(Splitter);
        Bar1 = Window.addToolBar(QStringLiteral("one"));
        // Object names identify the bars in the stored list, and Qt's own saving of a main
        // window's state relies on them too.
        Bar1->setObjectName(QStringLiteral("ToolBar1"));
        Bar1->addAction(QStringLiteral("A"));
        Bar2 = Window.addToolBar(QStringLiteral("two"));
        Bar2->setObjectName(QStringLiteral("ToolBar2"));
        Bar2->addAction(QStringLiteral("B"));
        // These are the designed bounds. Tests that restore a placement use other numbers, so that
        // a restored window can be told from one left as designed.
        Window.setGeometry(10, 20, 300, 200);
    }
};

// An MDI frame whose client area is exactly the given size.
struct TMdi
{
    QMdiArea Area;
    explicit TMdi(const QSize &size)
    {
        // Without a frame and scroll bars the viewport fills the whole area, so centring and
        // cutting can be worked out from the size passed in.
        Area.setFrameShape(QFrame::NoFrame);
        Area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Area.resize(size);
        Area.show();
    }

    // A child window "FormChild" of the given bounds, kept.
    QMdiSubWindow *Child(const QRect &bounds, QWidget **form = nullptr)
    {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("FormChild"));
        // The keeper is attached while the widget has no MDI window round it yet. The bounds the
        // tests check are those of the subwindow, so the keeper has to find that window later.
        TrBackground::Attach(w, kKey);
        QMdiSubWindow *sub = Area.addSubWindow(w);
        // These bounds are set before the first show, so a stored placement has to win over them.
        // With nothing stored they remain.
        sub->setGeometry(bounds);
        sub->show();
        // Queued layout and show events are handled here, before the caller reads or changes the
        // geometry.
        QCoreApplication::processEvents();
        if (form)
            *form = w;
        // The MDI area owns the returned window and the window owns its widget; the caller must
        // not delete either.
        return sub;
    }
};

QImage Picture(const QString &file)
{
    // 10 x 10: the left half blue, the right half transparent.
    QImage img(10, 10, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. The half left transparent is
    // where the background colour has to show through.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, 5, 10, Qt::blue);
    // The painter must let go of the image before it is saved and returned.
    p.end();
    img.save(file);
    return img;
}

} // namespace

// Each test follows the same path: put a value into the store or close a kept window, make the
// window anew, then compare its geometry, its pixels or the stored text.
class TestRBackground : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void placementSplittersAndToolBarsRestored_data();
    void placementSplittersAndToolBarsRestored();
    void toolBarMovedAlongItsLineComesBackThere_data();
    void toolBarMovedAlongItsLineComesBackThere();
    void storedValueWithMissingPicture();
    void centredChildReopensCentred();
    void maximizedChildReopensMaximized();
    void tooWideIsCutToWorkArea();
    void zeroSplitterCountRestoresNothing();
    void splitterSavedUnderAFormerNameRestores();
    void frameBackground_data();
    void frameBackground();
    void formBackgroundBehindChildren();
    void hooksChainBeforeAndAfter();
    void dialogRefusesBoundsOutsideWorkArea_data();
    void dialogRefusesBoundsOutsideWorkArea();
    void dialogAppliesAndSaves();

private:
    // Holds the settings file and the pictures for the whole run and is removed with the test
    // object.
    QTemporaryDir m_dir;
};

// Runs before the other slots, so the store is turned to a temporary file before a keeper opens it
// and the user's own settings stay untouched.
void TestRBackground::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TRegistryStore::SetDefaultFileName(m_dir.filePath(QStringLiteral("registry.reg")));
}

// Runs before every test and every data row. Without it a placement saved by one row would be
// restored in the next.
void TestRBackground::init()
{
    TRegistry reg;
    reg.DeleteKey(kKey);
}

void TestRBackground::placementSplittersAndToolBarsRestored_data()
{
    // The first column chooses the keeper's options; the second removes the saved window state
    // between the two halves of the test.
    QTest::addColumn<bool>("painting");
    QTest::addColumn<bool>("listOnly");
    QTest::newRow("keeper that does not paint") << false << false;
    // The frame's keeper paints: its hook sees the window shown before the keeper does.
    QTest::newRow("keeper that paints") << true << false;
    // Settings written before the window's own state was kept beside the list of bars.
    QTest::newRow("list of bars only") << false << true;
}

void TestRBackground::placementSplittersAndToolBarsRestored()
{
    QFETCH(bool, painting);
    QFETCH(bool, listOnly);
    const TrBackground::AttachOptions options = painting ? TrBackground::Painting : TrBackground::NoOptions;
    {
        // The inner block destroys the first window and its keeper, so the second one can learn
        // the placement only from the store.
        TFormA form;
        TrBackground::Attach(&form.Window, kKey, options);
        form.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.Window));
        form.Window.setGeometry(50, 60, 500, 400);
        // Adding a bar that is already in the window moves it, here from the top to the left edge.
        form.Window.addToolBar(Qt::LeftToolBarArea, form.Bar2);
        QCoreApplication::processEvents();
        // The sizes leave out the splitter handle. Giving the second pane exactly the rest keeps
        // QSplitter from scaling the numbers, so the first pane gets 120 and not something near
        // it.
        const int total = form.Splitter->sizes().value(0) + form.Splitter->sizes().value(1);
        form.Splitter->setSizes({120, total - 120});
        QCoreApplication::processEvents();
        QCOMPARE(form.Splitter->sizes().value(0), 120);
        // Closing is what saves; the stored values are read straight after the block.
        form.Window.close();
    }
    // The fields checked here are: no picture, the window colour, then left 50, top 60, width 500
    // and height 400. The last field is 0 for a normal window; other tests get 1 for a maximized
    // and 2 for a centred one.
    if (!painting)
        QCOMPARE(Stored(QStringLiteral("FormA")), QStringLiteral(";%1;0;50;60;500;400;0").arg(
            rColors::FromQColor(QApplication::palette().color(QPalette::Window))));
    // The list starts with the number of panes, followed by the name of the first.
    QVERIFY2(Stored(QStringLiteral("FormA_Splitters")).startsWith(QStringLiteral("2;mainPanel;")),
             qPrintable(Stored(QStringLiteral("FormA_Splitters"))));
    // This value lists names, and the window's name joined with a listed one gives the value that
    // holds the bars: FormA and FormA make FormAFormA.
    QCOMPARE(Stored(QStringLiteral("FormA_ToolBars")), QStringLiteral("FormA"));
    QVERIFY(Stored(QStringLiteral("FormAFormA")).startsWith(QStringLiteral("2;ToolBar1;")));
    QVERIFY(!Stored(QStringLiteral("FormAFormA_State")).isEmpty());
    // With the state value gone, the same final checks must pass from the list of bars alone.
    if (listOnly) {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, false));
        QVERIFY(reg.DeleteValue(QStringLiteral("FormAFormA_State")));
    }

    TFormA again;
    // The new window starts with its second bar at the top, so finding it on the left later can
    // only come from restoring.
    QCOMPARE(again.Window.toolBarArea(again.Bar2), Qt::TopToolBarArea);
    TrBackground::Attach(&again.Window, kKey, options);
    again.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again.Window));
    QCOMPARE(again.Window.geometry(), QRect(50, 60, 500, 400));
    QCOMPARE(again.Splitter->sizes().value(0), 120);
    QCOMPARE(again.Window.toolBarArea(again.Bar2), Qt::LeftToolBarArea);
    QCOMPARE(again.Window.toolBarArea(again.Bar1), Qt::TopToolBarArea);
}

void TestRBackground::toolBarMovedAlongItsLineComesBackThere_data()
{
    // The distance in pixels by which the bar is dragged to the right.
    QTest::addColumn<int>("by");
    QTest::newRow("far along the line") << 200;
    QTest::newRow("a little along the line") << 60;
}

// The user drags the second bar of the top line to the right by its handle; the window made
// again shows it where it was left, not next to the first bar.
void TestRBackground::toolBarMovedAlongItsLineComesBackThere()
{
    QFETCH(int, by);
    // Kept outside the block because the first window is gone when the second is compared with it.
    int left = 0;
    {
        TFormA form;
        TrBackground::Attach(&form.Window, kKey);
        form.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.Window));
        form.Window.setGeometry(50, 60, 500, 400);
        QCoreApplication::processEvents();
        // The drag only means something if both bars start on the same line.
        QCOMPARE(form.Bar2->y(), form.Bar1->y());
        const int before = form.Bar2->x();
        QStyleOptionToolBar opt;
        opt.initFrom(form.Bar2);
        // Qt's common style reports an empty handle for a bar that is not movable, so without this
        // flag the press would miss the handle.
        opt.features = QStyleOptionToolBar::Movable;
        opt.toolBarArea = Qt::TopToolBarArea;
        // The bar's direction decides on which edge the style places the handle.
        opt.state |= QStyle::State_Horizontal;
        const QPoint handle = form.Bar2->style()->subElementRect(QStyle::SE_ToolBarHandle, &opt, form.Bar2).center();
        QTest::mousePress(form.Bar2, Qt::LeftButton, Qt::NoModifier, handle);
        // Mouse positions are relative to the bar, which moves during the drag, so the distance
        // already covered is taken off. At step 30 with the bar 20 further on, the pointer goes to
        // handle + 10, which is 30 from the start on the screen.
        for (int step = 10; step <= by; step += 10)
            QTest::mouseMove(form.Bar2, handle + QPoint(step - (form.Bar2->x() - before), 0));
        QTest::mouseRelease(form.Bar2, Qt::LeftButton, Qt::NoModifier, form.Bar2->mapFromGlobal(
            form.Bar2->mapToGlobal(handle)));
        QCoreApplication::processEvents();
        left = form.Bar2->x();
        // The last 10 pixels are left as a margin: a drag by 60 must move the bar at least 50.
        // This also makes sure that the drag worked before the restored place is compared.
        QVERIFY2(left >= before + by - 10, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(left)));
        QCOMPARE(form.Bar2->y(), form.Bar1->y());
        form.Window.close();
    }

    TFormA again;
    TrBackground::Attach(&again.Window, kKey);
    again.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again.Window));
    QCoreApplication::processEvents();
    QCOMPARE(again.Window.toolBarArea(again.Bar2), Qt::TopToolBarArea);
    QCOMPARE(again.Bar2->y(), again.Bar1->y());
    // The place must match to the pixel; being in the right area and on the right line is not
    // enough.
    QCOMPARE(again.Bar2->x(), left);
}

void TestRBackground::storedValueWithMissingPicture()
{
    // The picture file does not exist, and left and top are empty. The colour number is that of
    // clBtnFace, as the check below shows.
    Store(QStringLiteral("FormA"), QStringLiteral("%1;-2147483633;1;;;640;480;0").arg(m_dir.filePath(QStringLiteral("none.bmp"))));
    TFormA form;
    TrBackground *keeper = TrBackground::Attach(&form.Window, kKey, TrBackground::Painting);
    form.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.Window));
    // Empty coordinates leave the designed 10, 20 alone while the stored size is still applied.
    QCOMPARE(form.Window.geometry(), QRect(10, 20, 640, 480));
    // A picture that cannot be found is dropped, but the rest of the stored value is used.
    QCOMPARE(keeper->FileName(), QString());
    QCOMPARE(keeper->Color(), rColors::clBtnFace);
    // The colour alone, where no child covers the form (behind the transparent splitter panel).
    form.Window.centralWidget()->hide();
    const QImage shot = form.Window.grab().toImage();
    // clBtnFace is a system colour, so the pixel is compared with the palette's button colour and
    // not with a fixed one.
    QCOMPARE(shot.pixelColor(320, 300), QApplication::palette().color(QPalette::Button));
}

void TestRBackground::centredChildReopensCentred()
{
    {
        // A child of 400 x 300 is centred here at (1024 - 400) / 2 = 312 and (738 - 300) / 2 =
        // 219, the place it is moved to below.
        TMdi mdi(QSize(1024, 738));
        QMdiSubWindow *sub = mdi.Child(QRect(100, 100, 400, 300));
        sub->setGeometry(312, 219, 400, 300);
        sub->close();
    }
    // The last field is 2 because the bounds sat exactly in the middle on closing. The coordinates
    // are stored all the same.
    QVERIFY2(Stored(QStringLiteral("FormChild")).endsWith(QStringLiteral(";312;219;400;300;2")),
             qPrintable(Stored(QStringLiteral("FormChild"))));
    TMdi smaller(QSize(800, 600));
    QMdiSubWindow *sub = smaller.Child(QRect(0, 0, 100, 100));
    // In the smaller area the stored 312, 219 no longer counts; the middle is worked out again as
    // (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150.
    QCOMPARE(sub->geometry(), QRect(200, 150, 400, 300));
}

void TestRBackground::maximizedChildReopensMaximized()
{
    {
        TMdi mdi(QSize(900, 700));
        QMdiSubWindow *sub = mdi.Child(QRect(30, 40, 320, 240));
        // Sets the normal bounds that must survive being maximized.
        sub->setGeometry(30, 40, 320, 240);
        sub->showMaximized();
        QCoreApplication::processEvents();
        QVERIFY(sub->isMaximized());
        sub->close();
    }
    // The bounds kept are those of the normal state, not the 900 x 700 the window fills, and the
    // final 1 marks it as maximized.
    QVERIFY2(Stored(QStringLiteral("FormChild")).endsWith(QStringLiteral(";30;40;320;240;1")),
             qPrintable(Stored(QStringLiteral("FormChild"))));
    TMdi mdi(QSize(900, 700));
    QMdiSubWindow *sub = mdi.Child(QRect(0, 0, 100, 100));
    QVERIFY(sub->isMaximized());
    // Going back to normal shows that the stored bounds were handed to the window although it
    // opened maximized.
    sub->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(sub->geometry(), QRect(30, 40, 320, 240));
}

void TestRBackground::tooWideIsCutToWorkArea()
{
    Store(QStringLiteral("FormChild"), QStringLiteral(";0;0;100;50;2000;300;0"));
    TMdi mdi(QSize(800, 600));
    QMdiSubWindow *sub = mdi.Child(QRect(0, 0, 100, 100));
    // From left 100 only 800 - 100 = 700 fits, so the width is cut and the left edge stays. The
    // height is unchanged, since 50 + 300 is within 600.
    QCOMPARE(sub->geometry(), QRect(100, 50, 700, 300));
}

void TestRBackground::zeroSplitterCountRestoresNothing()
{
    Store(QStringLiteral("FormA"), QStringLiteral(";0;0;10;20;300;200;0"));
    // The count of 0 comes first and wins: the name and sizes after it must not be applied.
    Store(QStringLiteral("FormA_Splitters"), QStringLiteral("0;mainPanel;100;77"));
    TFormA form;
    form.Splitter->setSizes({200, 100});
    TrBackground::Attach(&form.Window, kKey);
    form.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.Window));
    // Designed 2:1 over the splitter's width; a restored 77 would give far less.
    QVERIFY2(form.Splitter->sizes().value(0) > form.Splitter->sizes().value(1), qPrintable(QString::number(form.Splitter->sizes().value(0))));
}

// Splitter sizes saved while the pane had its former name ("Panel1") still restore.
void TestRBackground::splitterSavedUnderAFormerNameRestores()
{
    Store(QStringLiteral("FormA"), QStringLiteral(";0;0;10;20;300;200;0"));
    // The pane is called mainPanel now, so a plain comparison of names would find no match for
    // Panel1. The list also covers just one pane, which must be enough to restore.
    Store(QStringLiteral("FormA_Splitters"), QStringLiteral("1;Panel1;100;77"));
    TFormA form;
    form.Splitter->widget(0)->setObjectName(QStringLiteral("mainPanel"));
    form.Splitter->setSizes({200, 100});
    TrBackground::Attach(&form.Window, kKey);
    form.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.Window));
    // Designed 2:1; the restored 77 against the other pane's 100 makes the first the smaller.
    QVERIFY2(form.Splitter->sizes().value(0) < form.Splitter->sizes().value(1),
             qPrintable(QString::number(form.Splitter->sizes().value(0))));
}

void TestRBackground::frameBackground_data()
{
    // The mode travels as an int and is cast back in the test, so the enumeration needs no
    // registration as a meta type.
    QTest::addColumn<int>("mode");
    // The point is in coordinates of the MDI area's viewport.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    // Client area 200 x 100; the picture is 10 x 10, blue on its left half.
    QTest::newRow("colour only") << int(rvmNone) << QPoint(100, 50) << red;
    // 12 is 2 within the second tile, left of the middle at 5, so it is blue.
    QTest::newRow("tiled: picture repeats") << int(rvmTile) << QPoint(12, 3) << blue;
    // 17 is 7 within its tile, on the transparent half. At height 93 the point also shows that
    // tiling reaches the last row of pictures.
    QTest::newRow("tiled: transparent part takes the colour") << int(rvmTile) << QPoint(17, 93) << red;
    // The picture starts at (200 - 10) / 2 = 95 and (100 - 10) / 2 = 45, so its blue half covers
    // 95 to 99 across and 97, 47 lies in it.
    QTest::newRow("centred: picture in the middle") << int(rvmCenter) << QPoint(97, 47) << blue;
    QTest::newRow("centred: colour around it") << int(rvmCenter) << QPoint(2, 2) << red;
    // Stretched over 200 pixels, the blue half ends at 100: 80 is inside it and 120 in the row
    // below is past it.
    QTest::newRow("stretched: left half blue") << int(rvmStretch) << QPoint(80, 90) << blue;
    QTest::newRow("stretched: right half colour") << int(rvmStretch) << QPoint(120, 10) << red;
}

void TestRBackground::frameBackground()
{
    QFETCH(int, mode);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    const QString file = m_dir.filePath(QStringLiteral("picture.png"));
    Picture(file);
    QMainWindow frame;
    frame.setObjectName(QStringLiteral("MainForm"));
    // Kept before it has its MDI area, as a frame that builds its area later.
    TrBackground *keeper = TrBackground::Attach(&frame, kKey, TrBackground::Painting);
    // The area comes after the keeper, which must notice it and still paint in it.
    auto *area = new QMdiArea(&frame);
    area->setFrameShape(QFrame::NoFrame);
    frame.setCentralWidget(area);
    keeper->SetColor(rColors::FromQColor(Qt::red));
    // The plain colour row gets no picture at all; the others get the file written above.
    keeper->SetFileName(mode == rvmNone ? QString() : file);
    keeper->SetViewMode(TrViewMode(mode));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The viewport is pinned to 200 x 100 because the expected points were worked out for that
    // size; the comparison below stops the test if the layout gave another.
    area->viewport()->setFixedSize(200, 100);
    area->setFixedSize(200, 100);
    QCoreApplication::processEvents();
    QCOMPARE(area->viewport()->size(), QSize(200, 100));
    // An MDI area paints its background on the viewport, so that is the widget grabbed.
    const QImage shot = area->viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(at), expected);
    // Setting a picture must also add it to the list of known files.
    if (mode != rvmNone)
        QVERIFY(keeper->KnownFiles().contains(file));
}

void TestRBackground::formBackgroundBehindChildren()
{
    QWidget form;
    form.setObjectName(QStringLiteral("FormB"));
    form.resize(100, 80);
    auto *child = new QLabel(&form);
    // The label paints its own green. Without the fill it would be transparent and the form's
    // yellow would show at 5, 5 as well.
    child->setAutoFillBackground(true);
    child->setPalette(QPalette(Qt::green));
    child->setGeometry(0, 0, 20, 20);
    TrBackground *keeper = TrBackground::Attach(&form, QString(), TrBackground::Painting);
    keeper->SetColor(rColors::FromQColor(Qt::yellow));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QImage shot = form.grab().toImage();
    // One point lies on the bare form and the other on the 20 x 20 child, so the two checks show
    // that the background is painted behind children and not over them.
    QCOMPARE(shot.pixelColor(60, 60), QColor(Qt::yellow));
    QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::green));
    // With repainting off the same keeper must leave the form to its ordinary look, though its
    // colour is still set.
    keeper->SetRedrawBkg(false);
    shot = form.grab().toImage();
    QVERIFY(shot.pixelColor(60, 60) != QColor(Qt::yellow));
}

void TestRBackground::hooksChainBeforeAndAfter()
{
    QStringList calls;
    QStringList errors;
    // Exceptions thrown by hook handlers arrive here as pointers, and rethrowing is the way to get
    // at their text. The sink captures local lists by reference, so it has to be removed before
    // the test ends.
    SetExceptionSink([&](QObject *, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            errors << QString::fromUtf8(x.what());
        }
    });
    // Its paint event records that a message got through the hooks to the widget itself.
    struct TPaintCounter : QWidget
    {
        QStringList *Calls = nullptr;
        void paintEvent(QPaintEvent *) override { *Calls << QStringLiteral("widget"); }
    } widget;
    widget.Calls = &calls;
    widget.resize(50, 50);
    // Declared after the widget, so both hooks are destroyed before the window they watch.
    TrWindowHook first, second;
    first.BeforeMessage = [&](TrWindowHook *, QEvent *e, bool &) {
        // Grabbing can send other events too, such as a resize; only painting is recorded, to keep
        // the list exact.
        if (e->type() == QEvent::Paint)
            calls << QStringLiteral("first before");
    };
    first.AfterMessage = [&](TrWindowHook *, QEvent *e, bool &) {
        if (e->type() == QEvent::Paint)
            calls << QStringLiteral("first after");
    };
    bool stop = false;
    second.BeforeMessage = [&](TrWindowHook *, QEvent *e, bool &handled) {
        if (e->type() != QEvent::Paint)
            return;
        calls << QStringLiteral("second before");
        // stop is false throughout, so this handler lets the event pass. It then throws, to show
        // that an exception in one hook does not break the chain.
        handled = stop;
        throw std::runtime_error("in a hook");
    };
    second.AfterMessage = [&](TrWindowHook *, QEvent *e, bool &) {
        if (e->type() == QEvent::Paint)
            calls << QStringLiteral("second after");
    };
    first.SetWinControl(&widget);
    // The hook set last is called first, both before and after the widget handles the message.
    second.SetWinControl(&widget);
    QCOMPARE(TrWindowHook::HookCount(&widget), 2);
    widget.grab();
    QCOMPARE(calls, (QStringList{QStringLiteral("second before"), QStringLiteral("first before"), QStringLiteral("widget"),
                                 QStringLiteral("second after"), QStringLiteral("first after")}));
    // One paint gives one exception. It reached the sink, and the calls listed above still
    // followed.
    QCOMPARE(errors.size(), 1);
    // A handler that marks the event handled stops it before the widget and the others... but
    // a throwing one does not get to mark it, so make the second plain.
    second.BeforeMessage = [&](TrWindowHook *, QEvent *e, bool &handled) {
        if (e->type() == QEvent::Paint) {
            calls << QStringLiteral("second before");
            handled = true;
        }
    };
    calls.clear();
    widget.grab();
    // Once the event is marked as handled, neither the first hook nor the widget sees it, and no
    // after handler runs.
    QCOMPARE(calls, QStringList{QStringLiteral("second before")});
    // An inactive hook stays attached but is passed over, so the first hook and the widget get the
    // message again.
    second.SetActive(false);
    calls.clear();
    widget.grab();
    QCOMPARE(calls, (QStringList{QStringLiteral("first before"), QStringLiteral("widget"), QStringLiteral("first after")}));
    // Takes away the sink before the lists it refers to go out of scope.
    SetExceptionSink({});
}

void TestRBackground::dialogRefusesBoundsOutsideWorkArea_data()
{
    // The object name of the spin box to change, then the number typed and the number left after
    // the check.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("after");
    // Work area 1024 x 738; the setting is 300 wide and 200 high at 10, 10.
    QTest::newRow("left with width past the right edge") << QStringLiteral("RLeft") << 900 << 0;
    // The width is cut to what is left beside the edge, 1024 - 10 = 1014. A bad left or top goes
    // back to 0 instead: 900 + 300 passes 1024 and 600 + 200 passes 738.
    QTest::newRow("width with left past the right edge") << QStringLiteral("RWidth") << 1020 << 1014;
    QTest::newRow("top with height past the bottom") << QStringLiteral("RTop") << 600 << 0;
    // 724 + 300 is exactly 1024, the largest left that is still accepted.
    QTest::newRow("fits") << QStringLiteral("RLeft") << 724 << 724;
}

void TestRBackground::dialogRefusesBoundsOutsideWorkArea()
{
    QFETCH(QString, edit);
    QFETCH(int, typed);
    QFETCH(int, after);
    TrBackgroundDlg dialog;
    // A fixed work area keeps the numbers of the rows independent of the screen the test runs on.
    dialog.SetWorkArea(QSize(1024, 738));
    TrBackgroundStruct s;
    s.Left = 10;
    s.Top = 10;
    s.Width = 300;
    s.Height = 200;
    dialog.SetSetting(s);
    auto *spin = dialog.findChild<QSpinBox *>(edit);
    QVERIFY(spin);
    // QSpinBox limits a value to its own range by itself. The check below is for numbers that pass
    // there but do not fit together with the other bounds.
    spin->setValue(typed);
    QString error;
    try {
        // The check corrects the box and then throws, so the value has to be compared after the
        // exception is caught.
        dialog.CheckSpin(spin);
    } catch (const EAnyError &e) {
        error = e.Message();
    }
    QCOMPARE(spin->value(), after);
    // The message names the number typed, such as 900, and not the corrected 0. A number that fits
    // gives no error.
    QCOMPARE(error, typed == after ? QString() : QStringLiteral("Недопустимое значение \"%1\"").arg(typed));
}

void TestRBackground::dialogAppliesAndSaves()
{
    QMainWindow frame;
    frame.setObjectName(QStringLiteral("MainForm"));
    auto *area = new QMdiArea(&frame);
    area->setFrameShape(QFrame::NoFrame);
    frame.setCentralWidget(area);
    frame.setGeometry(0, 0, 500, 400);
    TrBackground *keeper = TrBackground::Attach(&frame, kKey, TrBackground::Painting);
    keeper->SetColor(rColors::clBtnShadow);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Answers the dialog in place of a user: it fills in the controls and returns the result the
    // dialog is to end with.
    TMessageService::SetDialogAnswerer([](QDialog &d) {
        auto *color = d.findChild<QComboBox *>(QStringLiteral("colorCombo"));
        const int red = color->findText(QStringLiteral("clRed"));
        color->setCurrentIndex(red);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit color->activated(red);
        d.findChild<QSpinBox *>(QStringLiteral("RWidth"))->setValue(420);
        d.findChild<QSpinBox *>(QStringLiteral("RHeight"))->setValue(310);
        // The third position is the centred one, which the stored value below ends with as 2.
        d.findChild<QComboBox *>(QStringLiteral("RPosition"))->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    const bool accepted = keeper->Execute();
    // Removed before the result is verified, so that a failed check cannot leave it answering the
    // dialogs of later tests.
    TMessageService::SetDialogAnswerer({});
    QVERIFY(accepted);
    QCoreApplication::processEvents();
    const QRect work = frame.screen()->availableGeometry();
    QCOMPARE(frame.size(), QSize(420, 310));
    // No left or top was entered, since the centred position works them out: in a work area of
    // 1024 x 738 this would be 302, 214 from its corner.
    QCOMPARE(frame.geometry().topLeft(), QPoint(work.x() + (work.width() - 420) / 2, work.y() + (work.height() - 310) / 2));
    // 255 is clRed, as red sits in the lowest byte of the colour number. The empty first field
    // means no picture.
    QVERIFY2(Stored(QStringLiteral("MainForm")).startsWith(QStringLiteral(";255;0;")), qPrintable(Stored(QStringLiteral("MainForm"))));
    QVERIFY(Stored(QStringLiteral("MainForm")).endsWith(QStringLiteral(";420;310;2")));
    // The new colour must be on the screen as well as in the store.
    QCOMPARE(area->viewport()->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
}

// Widgets, styles and grabbed pixels need the full QApplication.
QTEST_MAIN(TestRBackground)
#include "tst_rbackground.moc"
