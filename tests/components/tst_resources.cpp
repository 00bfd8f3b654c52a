// Resource lookup: the program's own resources before the registered files, the files in list
// order, glyph strips split by size, the transparent colour of bitmaps, the missing-resource
// errors, and every resource name the program uses present in kvres.rcc.

#include "components/Errors.h"
#include "components/Resources.h"

#include <QTest>

// The tests share one list of modules, filled by initTestCase() and emptied by cleanupTestCase().
// It holds the program's own resources at index 0, kvres.rcc at 1 and the second test file at 2,
// and the tests use those indices. A test that registered another file for good would break the
// checks of the list's size.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void missingResourceFile();
    void lookupOrder();
    void missingResource();
    void shippedResources_data();
    void shippedResources();
    void stripsSplitBySize();
    void bitmapTransparentColour();
    void buttonGlyphs();

private:
    QString Bin(const char *name) const
    {
        return qEnvironmentVariable("KV_BIN_DIR") + QLatin1Char('/') + QLatin1String(name);
    }
};

void TestResources::initTestCase()
{
    // The order of these two calls is what lookupOrder() checks: the file registered first is
    // searched first.
    TResources::LoadResourceLibrary(Bin("kvres.rcc"));
    TResources::LoadResourceLibrary(QStringLiteral(KV_TEST_SECOND_RCC));
}

void TestResources::cleanupTestCase()
{
    // One call drops both registered files; the program's own entry is not a registered file and
    // stays.
    TResources::UnloadResourceLibrary();
    QCOMPARE(TResources::Modules(), QStringList { QStringLiteral(":/program") });
}

void TestResources::missingResourceFile()
{
    try {
        TResources::LoadResourceLibrary(QStringLiteral("kvres_missing.rcc"));
        QFAIL("a missing resource file was registered");
    } catch (const EResNotFound &e) {
        // The message shows the file name in capitals, though it was passed in lower case.
        QCOMPARE(e.Message(), QStringLiteral("Не могу загрузить KVRES_MISSING.RCC."));
    }
    // The failed call must add nothing to the list set up in initTestCase().
    QCOMPARE(TResources::Modules().size(), 3);
}

void TestResources::lookupOrder()
{
    const QStringList modules = TResources::Modules();
    QCOMPARE(modules.size(), 3);
    QCOMPARE(modules.first(), QStringLiteral(":/program"));
    // The program's own glyph wins over the resource file's.
    QCOMPARE(TResources::FindResource(QStringLiteral("rdbn_first"), rkBitmap),
        QStringLiteral(":/program/res/BITMAP/RDBN_FIRST.svg"));
    // The path is found for a lower-case name too, and the red pixel in the middle tells the
    // program's picture from the one in kvres.rcc.
    QCOMPARE(TResources::LoadImage(QStringLiteral("RDBN_FIRST"), rkBitmap).pixelColor(8, 8),
        QColor(255, 0, 0));
    // kvres.rcc before the file registered after it.
    QCOMPARE(TResources::FindResource(QStringLiteral("RDBN_LAST"), rkBitmap),
        modules.at(1) + QStringLiteral("/res/BITMAP/RDBN_LAST.svg"));
    // Neither of the earlier modules has this name, so the search has to go on to the last one.
    QCOMPARE(TResources::FindResource(QStringLiteral("ONLY_SECOND"), rkBitmap),
        modules.at(2) + QStringLiteral("/res/BITMAP/ONLY_SECOND.svg"));
    // The kind matters; rkNone looks in every kind.
    QCOMPARE(TResources::FindResource(QStringLiteral("MAINLOGO"), rkBitmap), QString());
    QVERIFY(TResources::Exists(QStringLiteral("MAINLOGO"), rkGIF));
    QVERIFY(TResources::Exists(QStringLiteral("MAINLOGO"), rkNone));
}

void TestResources::missingResource()
{
    try {
        TResources::LoadImage(QStringLiteral("RTB_NOPE"), rkBitmap);
        QFAIL("a missing resource was loaded");
    } catch (const EResNotFound &e) {
        QCOMPARE(e.Message(), QStringLiteral("Ресурс RTB_NOPE не найден"));
    }
    // Strips and icons raise the same exception as images, whereas FindResource() only returns an
    // empty path for a name it does not find.
    QVERIFY_THROWS_EXCEPTION(
        EResNotFound, TResources::LoadGlyphStrip(QStringLiteral("RTB_NOPE"), QSize(16, 16)));
    QVERIFY_THROWS_EXCEPTION(EResNotFound, TResources::LoadIcon(QStringLiteral("NOPE")));
}

void TestResources::shippedResources_data()
{
    QTest::addColumn<QString>("name");
    // The kind travels as an int and is cast back to TrResKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    const QSize glyph(16, 16);
    const char *glyphs[]
        = { "RDBN_FIRST", "RDBN_PRIOR", "RDBN_NEXT", "RDBN_LAST", "RDBN_REFRESH", "RDBN_INSERT",
              "RDBN_DELETE", "RDBN_EDIT", "RDBN_VIEW", "RDBN_POST", "RDBN_CANCEL", "NULL_BTN",
              "BBOK", "BBIGNORE", "BBRETRY", "EXIT_BTN", "PRINT_BTN", "FILTER_BTN", "REPEDIT_BTN",
              "REPVIEW_BTN", "UP_BTN", "DOWN_BTN", "LEFTDBL_BTN", "RIGHTDBL_BTN", "REFRESH_BTN" };
    for (const char *g : glyphs)
        QTest::newRow(g) << QString::fromLatin1(g) << int(rkBitmap) << glyph;
    // Strip widths are written as image size times count, so 16 * 12 is a strip of twelve images,
    // 192 pixels wide.
    QTest::newRow("RTB_DB") << "RTB_DB" << int(rkBitmap) << QSize(16 * 12, 16);
    QTest::newRow("RTB_FIND") << "RTB_FIND" << int(rkBitmap) << QSize(16 * 3, 16);
    QTest::newRow("RTB_EDIT") << "RTB_EDIT" << int(rkBitmap) << QSize(16 * 3, 16);
    QTest::newRow("RTB_PRINT") << "RTB_PRINT" << int(rkBitmap) << QSize(16 * 6, 16);
    QTest::newRow("RTB_SETUP") << "RTB_SETUP" << int(rkBitmap) << QSize(16 * 4, 16);
    QTest::newRow("RTB_DICT") << "RTB_DICT" << int(rkBitmap) << glyph;
    QTest::newRow("RTB_EXIT") << "RTB_EXIT" << int(rkBitmap) << glyph;
    QTest::newRow("RTB_REP") << "RTB_REP" << int(rkBitmap) << QSize(16 * 10, 16);
    QTest::newRow("TB_RQRPREVIEW") << "TB_RQRPREVIEW" << int(rkBitmap) << QSize(16 * 18, 16);
    // The grid signs are the exception among the strips: 12 pixels square, not 16.
    QTest::newRow("GRID_SIGNAL") << "GRID_SIGNAL" << int(rkBitmap) << QSize(12 * 6, 12);
    QTest::newRow("VESKLOGO") << "VESKLOGO" << int(rkBitmap) << QSize(120, 64);
    QTest::newRow("CONNECT") << "CONNECT" << int(rkBitmap) << QSize(64, 40);
    QTest::newRow("MAINLOGO") << "MAINLOGO" << int(rkGIF) << QSize(400, 255);
    QTest::newRow("MAINLOGO256") << "MAINLOGO256" << int(rkGIF) << QSize(400, 255);
    for (const char *icon :
        { "REPSETUP", "REPORTS", "REPVIEW", "REPEDIT", "RQRPREVIEW", "MAINICON" })
        QTest::newRow(icon) << QString::fromLatin1(icon) << int(rkIcon) << QSize(32, 32);
}

void TestResources::shippedResources()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QSize, size);
    const QString path = TResources::FindResource(name, TrResKind(kind));
    // RDBN_FIRST is let through because the program's own copy hides the one in kvres.rcc. For a
    // missing name the path is empty and fails here, before any loading.
    QVERIFY2(
        path.startsWith(TResources::Modules().at(1)) || name == u"RDBN_FIRST", qPrintable(path));
    const QImage image = TResources::LoadImage(name, TrResKind(kind));
    QCOMPARE(image.size(), size);
    // Something is drawn: not every pixel is transparent.
    bool drawn = false;
    // Both loops stop at the first pixel that is not fully transparent.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY(drawn);
    // Icons are also loaded through LoadIcon(), as they may be readable as images and still give
    // no icon.
    if (kind == rkIcon)
        QVERIFY(!TResources::LoadIcon(name).isNull());
}

// The count is the strip's width over its image width: 192 / 16 = 12 for RTB_DB and 72 / 12 = 6
// for GRID_SIGNAL. RTB_REP is 160 by 16; at 24 pixels high it is 240 wide and still gives 240 / 24
// = 10.
void TestResources::stripsSplitBySize()
{
    QCOMPARE(TResources::LoadGlyphStrip(QStringLiteral("RTB_DB"), QSize(16, 16)).size(), 12);
    const QList<QPixmap> signs
        = TResources::LoadGlyphStrip(QStringLiteral("GRID_SIGNAL"), QSize(12, 12));
    QCOMPARE(signs.size(), 6);
    QCOMPARE(signs.at(5).size(), QSize(12, 12));
    // Drawn at another height, a strip keeps its number of images.
    QCOMPARE(TResources::LoadGlyphStrip(QStringLiteral("RTB_REP"), QSize(24, 24)).size(), 10);
    // Images differ from each other (the strip is really cut at the image width).
    const QList<QPixmap> db = TResources::LoadGlyphStrip(QStringLiteral("RTB_DB"), QSize(16, 16));
    QVERIFY(db.at(0).toImage() != db.at(5).toImage());
}

void TestResources::bitmapTransparentColour()
{
    const QImage image = TResources::LoadImage(QStringLiteral("MASKED"), rkBitmap);
    QCOMPARE(image.size(), QSize(8, 4));
    QCOMPARE(qAlpha(image.pixel(0, 3)), 0); // the bottom-left colour is transparent
    QCOMPARE(qAlpha(image.pixel(1, 0)), 0); // and so is every pixel of that colour
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 128, 0));
    // The strip is 8 by 4, so it makes two 4 by 4 images, and pixel 0 of the second is pixel 4 of
    // the strip.
    const QList<QPixmap> glyphs = TResources::LoadGlyphStrip(QStringLiteral("MASKED"), QSize(4, 4));
    QCOMPARE(glyphs.size(), 2);
    QCOMPARE(glyphs.at(1).toImage().pixelColor(0, 0), QColor(0, 0, 200));
}

// The halves of MASKED start with different colours, green and blue, so the first pixel tells
// which half an icon mode shows.
void TestResources::buttonGlyphs()
{
    // A two-glyph bitmap gives the normal and the disabled look.
    const QIcon two = TResources::LoadGlyph(QStringLiteral("MASKED"), 2);
    QCOMPARE(two.pixmap(QSize(4, 4), QIcon::Normal).toImage().pixelColor(0, 0), QColor(0, 128, 0));
    QCOMPARE(
        two.pixmap(QSize(4, 4), QIcon::Disabled).toImage().pixelColor(0, 0), QColor(0, 0, 200));
    // A square glyph is one image whatever the count says.
    QVERIFY(!TResources::LoadGlyph(QStringLiteral("BBOK"), 2).isNull());
}

// Pixmaps and icons need a GUI application object, which the guiless variant would not create.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
