// The raised label, rendered and compared pixel by pixel with what its copies must give.

#include "components/rLabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// The four colours all differ, so the colour of a pixel tells which copy painted it last.
const QColor kBack(255, 255, 255);
const QColor kText(0, 0, 0);
const QColor kTop(255, 0, 0);
const QColor kBottom(0, 0, 255);

QFont TestFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(20);
    // Without smoothing, each pixel of a letter has exactly the text colour. Blended edges would
    // match none of the expected colours, and Ink() would miss them.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Gives every label the same font, caption and size, so that a pixel position means the same in
// two pictures. Auto-size goes off first; otherwise the caption and font would change the size
// again.
void Setup(TrLabel &label)
{
    label.SetAutoSize(false);
    label.setFont(TestFont());
    label.SetColor(kBack);
    label.SetFontColor(kText);
    label.SetRaisedTopColor(kTop);
    label.SetRaisedBottomColor(kBottom);
    label.SetCaption(QStringLiteral("ЖW"));
    label.resize(70, 34);
}

// grab() paints the label without showing a window, and the fixed format leaves no alpha to upset
// the comparisons.
QImage Render(TrLabel &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the plain text (no copies, no shift) has ink.
QImage PlainInk()
{
    TrLabel plain;
    Setup(plain);
    // With the raised look off, the text is painted once and unshifted; this picture is the
    // measure for all the copies.
    plain.SetText3D(false);
    return Render(plain);
}

// Points outside the picture count as blank, so callers can look up shifted positions at the edges
// without checking them.
bool Ink(const QImage &plain, int x, int y)
{
    return x >= 0 && y >= 0 && x < plain.width() && y < plain.height()
        && plain.pixelColor(x, y) == kText;
}

// One painted copy of the text: how far it lies from the plain text, and its colour.
struct Copy
{
    QPoint Shift;
    QColor Colour;
};

// Paints the copies in order (later ones on top) from the plain ink and compares.
int Mismatches(const QImage &actual, const QImage &plain, const QList<Copy> &copies, QString *first)
{
    int bad = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            QColor want = kBack;
            // A copy moved by (2,2) has ink at (10,10) where the plain text has it at (8,8), so
            // the shift is subtracted. The loop does not stop at a match: the last copy with ink
            // there decides the colour.
            for (const Copy &c : copies)
                if (Ink(plain, x - c.Shift.x(), y - c.Shift.y()))
                    want = c.Colour;
            if (actual.pixelColor(x, y) != want) {
                // Only the first difference is described, and only when the caller passed a string
                // for it.
                if (bad++ == 0 && first)
                    *first = QStringLiteral("(%1,%2) is %3, expected %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(actual.pixelColor(x, y).name(), want.name());
            }
        }
    return bad;
}

int InkCount(const QImage &plain)
{
    int n = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            n += Ink(plain, x, y);
    return n;
}

} // namespace

// No state is shared: each test builds its own labels and, where it needs one, its own reference
// picture of the plain text. Expected pictures are worked out from that picture, so the tests hold
// no stored images that would depend on the installed font.
class TestRLabel : public QObject
{
    Q_OBJECT

private slots:
    void newLabelDefaults();
    void raisedCopies_data();
    void raisedCopies();
    void layouts_data();
    void layouts();
    void disabledLook();
    void blinking();
    void autoSizeGrowth();
    void rightAlignedGrowsLeft();
    void bevels();
    void accelerator();
};

void TestRLabel::newLabelDefaults()
{
    TrLabel label;
    QCOMPARE(label.size(), QSize(65, 17));
    QVERIFY(label.Text3D());
    QVERIFY(label.AutoSize());
    QVERIFY(!label.Transparent());
    QCOMPARE(label.RaisedTopDistance(), 1);
    QCOMPARE(label.BlinkSpeed(), 500);
    // The timer exists only while blinking is switched on.
    QVERIFY(!label.BlinkTimer());
    QVERIFY(InkCount(PlainInk()) > 50); // the reference text really draws
}

void TestRLabel::raisedCopies_data()
{
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<int>("topDistance");
    QTest::addColumn<int>("bottomDistance");
    QTest::addColumn<bool>("text3D");
    // Top layout, left alignment: the text moves right and down by the light copy's distance.
    QTest::newRow("defaults: three copies") << true << true << 1 << 1 << true;
    QTest::newRow("only the dark copy") << false << true << 1 << 1 << true;
    QTest::newRow("only the light copy, distance 2") << true << false << 2 << 1 << true;
    QTest::newRow("distances 2 and 3") << true << true << 2 << 3 << true;
    QTest::newRow("Text3D off: text once") << true << true << 1 << 1 << false;
}

void TestRLabel::raisedCopies()
{
    QFETCH(bool, top);
    QFETCH(bool, bottom);
    QFETCH(int, topDistance);
    QFETCH(int, bottomDistance);
    QFETCH(bool, text3D);
    const QImage plain = PlainInk();
    TrLabel label;
    Setup(label);
    label.SetRaisedTop(top);
    label.SetRaisedBottom(bottom);
    label.SetRaisedTopDistance(topDistance);
    label.SetRaisedBottomDistance(bottomDistance);
    label.SetText3D(text3D);
    // The light copy stays at the origin and the text moves away from it. With distances 2 and 3
    // the light copy is at (0,0), the text at (2,2) and the dark copy at (5,5). Without a light
    // copy the text does not move, and a dark copy at distance 1 lies at (1,1).
    const int shift = text3D && top ? topDistance : 0;
    QList<Copy> copies;
    if (text3D && top)
        copies.append({ QPoint(shift - topDistance, shift - topDistance), kTop });
    if (text3D && bottom)
        copies.append({ QPoint(shift + bottomDistance, shift + bottomDistance), kBottom });
    // The text comes last in the list because it is painted over both copies.
    copies.append({ QPoint(shift, shift), kText });
    QString first;
    QCOMPARE(Mismatches(Render(label), plain, copies, &first), 0);
}

void TestRLabel::layouts_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("bottom") << int(tlBottom);
    QTest::newRow("centre") << int(tlCenter);
}

void TestRLabel::layouts()
{
    QFETCH(int, layout);
    TrLabel top;
    Setup(top);
    // Much taller than the text, so that the three layouts put it at clearly different heights.
    top.resize(70, 60);
    TrLabel moved;
    Setup(moved);
    moved.resize(70, 60);
    moved.SetLayout(TTextLayout(layout));
    const QImage a = Render(top);
    const QImage b = Render(moved);
    // The text's measured height: what an auto-sized flat label takes.
    TrLabel flat;
    flat.setFont(TestFont());
    flat.SetText3D(false);
    flat.SetCaption(QStringLiteral("ЖW"));
    const int textHeight = flat.height();
    // Top: the text starts one pixel down (the light copy's room). Bottom: the text's box ends
    // where the dark copy's room begins; centre: halfway.
    const int expectedTop = layout == tlBottom ? 60 - textHeight - 1 : (60 - textHeight) / 2;
    // For a text 24 pixels high, the bottom layout gives 60 - 24 - 1 = 35 and the centre 36 / 2 =
    // 18. The top layout already starts at 1, so the picture moves by 34 or 17 rows.
    const int shift = expectedTop - 1;
    int bad = 0;
    int compared = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Row y of the top layout should reappear at row ty of the other; rows moved out of
            // the picture have no partner and are skipped.
            const int ty = y + shift;
            if (ty < 0 || ty >= b.height())
                continue;
            ++compared;
            bad += a.pixel(x, y) != b.pixel(x, ty);
        }
    // Guards against an empty comparison: at 70 pixels a row, at least 15 rows must have been
    // compared.
    QVERIFY(compared > 1000);
    QCOMPARE(bad, 0);
}

void TestRLabel::disabledLook()
{
    const QImage plain = PlainInk();
    TrLabel label;
    Setup(label);
    label.SetRaisedTopDistance(3); // ignored while disabled
    label.setEnabled(false);
    const QPalette pal = QApplication::palette();
    const QColor grey = pal.color(QPalette::Disabled, QPalette::WindowText);
    const QColor white = pal.color(QPalette::Light);
    // If the grey were the same as the white or the background, the text would not stand out and
    // the comparison would prove little.
    QVERIFY(grey != white && grey != kBack);
    QImage actual = Render(label);
    // No light copy; the white copy one pixel down-right; grey text in place.
    int bad = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            QColor want = kBack;
            // The grey is tested after the white, as it is painted over it.
            if (Ink(plain, x - 1, y - 1))
                want = white;
            if (Ink(plain, x, y))
                want = grey;
            bad += actual.pixelColor(x, y) != want;
        }
    QCOMPARE(bad, 0);
}

void TestRLabel::blinking()
{
    const QImage plain = PlainInk();
    TrLabel label;
    Setup(label);
    label.SetBlinkColor(QColor(0, 128, 0));
    label.SetBlinkTopColor(QColor(128, 0, 128));
    label.SetBlinkBottomColor(QColor(255, 128, 0));
    label.SetBlinkSpeed(40);
    label.SetBlink(true);
    QVERIFY(label.BlinkTimer());
    QCOMPARE(label.BlinkTimer()->interval(), 40);
    QVERIFY(!label.BlinkPhase());
    QTRY_VERIFY_WITH_TIMEOUT(label.BlinkPhase(), 2000);
    // Holds the label in its blinking phase while the picture is taken.
    label.BlinkTimer()->stop();
    // With both distances left at 1, the light copy is at 0, the text at 1 and the dark copy at 1
    // + 1 = 2. The list is in painting order, text last.
    const QList<Copy> blinkCopies { { QPoint(0, 0), QColor(128, 0, 128) },
        { QPoint(2, 2), QColor(255, 128, 0) }, { QPoint(1, 1), QColor(0, 128, 0) } };
    QCOMPARE(Mismatches(Render(label), plain, blinkCopies, nullptr), 0);
    label.BlinkTimer()->start();
    QTRY_VERIFY_WITH_TIMEOUT(!label.BlinkPhase(), 2000);

    // A disabled blinking label keeps its phase.
    label.setEnabled(false);
    const bool phase = label.BlinkPhase();
    // At 40 ms a tick this leaves time for about three phase changes, an odd number, so a label
    // that went on blinking would normally end in the other phase.
    QTest::qWait(150);
    QCOMPARE(label.BlinkPhase(), phase);

    label.SetBlink(false);
    // Switching off removes the timer and also returns the label to its normal colours.
    QVERIFY(!label.BlinkTimer());
    QVERIFY(!label.BlinkPhase());
}

void TestRLabel::autoSizeGrowth()
{
    TrLabel flat;
    flat.setFont(TestFont());
    flat.SetText3D(false);
    flat.SetCaption(QStringLiteral("Отчетность"));
    TrLabel raised;
    raised.setFont(TestFont());
    raised.SetRaisedTopDistance(2);
    raised.SetRaisedBottomDistance(2);
    raised.SetCaption(QStringLiteral("Отчетность"));
    // Each side needs room for its copy: 2 + 2 = 4 pixels more in both directions.
    QCOMPARE(raised.width(), flat.width() + 4);
    QCOMPARE(raised.height(), flat.height() + 4);
    QVERIFY(flat.width() > 60);

    const int before = flat.width();
    flat.SetCaption(QStringLiteral("Отчетность и еще"));
    QVERIFY(flat.width() > before);
    flat.SetBevelOuter(bvRaised);
    flat.SetBorderWidth(3);
    flat.SetBevelInner(bvLowered);
    // The border of 3 and one pixel for each of the two bevels make 5.
    QCOMPARE(flat.BevelsWidth(), 5);

    TrLabel empty;
    empty.setFont(TestFont());
    empty.SetCaption(QStringLiteral("&"));
    QVERIFY(empty.height() > 10); // a lone accelerator sign measures as a blank
}

void TestRLabel::rightAlignedGrowsLeft()
{
    QWidget parent;
    parent.resize(400, 100);
    TrLabel label(&parent);
    label.setFont(TestFont());
    label.SetAlignment(Qt::AlignRight);
    label.SetCaption(QStringLiteral("Версия"));
    // The label is placed after its first caption, so only the growth caused by the second one is
    // measured.
    label.move(200, 10);
    const int right = label.geometry().right();
    label.SetCaption(QStringLiteral("Версия 1.1"));
    // Auto-size keeps the right edge fixed and moves the left one, which is why x falls below 200.
    QCOMPARE(label.geometry().right(), right);
    QVERIFY(label.x() < 200);
}

void TestRLabel::bevels()
{
    TrLabel label;
    Setup(label);
    // Without text, the sampled pixels show only the bevel and the background.
    label.SetCaption(QString());
    label.SetBevelOuter(bvRaised);
    const QPalette pal = QApplication::palette();
    QImage img = Render(label);
    // A raised bevel is light on the left and dark on the right; the lowered one below swaps the
    // two colours.
    QCOMPARE(img.pixel(0, 10), pal.color(QPalette::Light).rgb());
    QCOMPARE(img.pixel(label.width() - 1, 10), pal.color(QPalette::Dark).rgb());
    label.SetBevelOuter(bvLowered);
    img = Render(label);
    QCOMPARE(img.pixel(0, 10), pal.color(QPalette::Dark).rgb());
    QCOMPARE(img.pixel(10, label.height() - 1), pal.color(QPalette::Light).rgb());
    // Inside the one-pixel bevel the label's own colour must remain.
    QCOMPARE(img.pixel(5, 5), kBack.rgb());
}

void TestRLabel::accelerator()
{
    QWidget window;
    auto *label = new TrLabel(QStringLiteral("&Name"), &window);
    auto *first = new QLineEdit(&window);
    auto *edit = new QLineEdit(&window);
    edit->move(0, 40);
    label->SetFocusControl(edit);
    window.show();
    // Shortcuts are delivered only to the active window, so the key must not be sent before the
    // wait below has succeeded.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus starts in the other field, so finding it in edit proves that Alt+N moved it.
    first->setFocus();
    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(edit->hasFocus());

    first->setFocus();
    label->setEnabled(false);
    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    // Checked at once and without a retry, since nothing is expected to change.
    QVERIFY(!edit->hasFocus());
}

// Widgets need a full QApplication, which this variant creates.
QTEST_MAIN(TestRLabel)
#include "tst_rlabel.moc"
