/*
 * Finds images in Qt resource modules and turns them into images, pixmaps and icons.
 * LoadResourceLibrary registers a file under a root of its own, and FindResource searches the
 * program's root and then those roots in the order they were loaded. The loaders get their path
 * from FindResource and throw EResNotFound when there is none; the glyph functions cut a loaded
 * strip into equal cells. The module list and its counter are shared by the whole program.
 */
#include "components/Resources.h"

#include "components/Errors.h"
#include "components/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

namespace {

// Both parts are kept because unregistering needs the same file and root as registering did.
struct Module
{
    QString File;
    QString Root;
};

QList<Module> &Registered()
{
    // Built on first use, so it does not depend on the order in which globals are initialized.
    static QList<Module> modules;
    return modules;
}

// Not reset by unloading, so a root name is not used twice; a failed load uses up a number too.
int g_nextModule = 0;

// The order is the preference: an svg is taken before a png of the same name.
const QStringList kExtensions = { QStringLiteral("svg"), QStringLiteral("png"),
    QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("ico"), QStringLiteral("xpm") };

// The bottom left pixel names the colour that becomes transparent wherever it occurs. Images that
// already have an alpha channel stay as they are.
QImage ApplyTransparentColour(QImage image)
{
    if (image.isNull() || image.hasAlphaChannel())
        return image;
    const QRgb key = image.pixel(0, image.height() - 1);
    // In this format a scan line can be read as an array of QRgb.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
    }
    return image;
}

} // namespace

QString TResources::KindFolder(TrResKind kind)
{
    switch (kind) {
    case rkBitmap:
        return QStringLiteral("BITMAP");
    case rkIcon:
        return QStringLiteral("ICON");
    case rkCursor:
        return QStringLiteral("CURSOR");
    case rkEMF:
        return QStringLiteral("EMF");
    case rkWMF:
        return QStringLiteral("WMF");
    case rkGIF:
        return QStringLiteral("GIF");
    case rkNone:
        break;
    }
    return QString();
}

// A name without a slash is looked up through ProgramFiles::DataFile; a path with one is used as
// given.
void TResources::LoadResourceLibrary(const QString &fileName)
{
    QString path = fileName;
    if (!path.contains(u'/'))
        path = ProgramFiles::DataFile(fileName);
    const QString root = QStringLiteral("/kvres%1").arg(g_nextModule++);
    if (!QFileInfo(path).isFile() || !QResource::registerResource(path, root))
        throw EResNotFound(
            QStringLiteral("Не могу загрузить %1.").arg(QFileInfo(fileName).fileName().toUpper()));
    // Registered as "/kvres0" but searched as ":/kvres0", so unloading cuts off the colon again.
    Registered().append(Module { path, QLatin1Char(':') + root });
}

void TResources::UnloadResourceLibrary()
{
    for (const Module &m : std::as_const(Registered()))
        QResource::unregisterResource(m.File, m.Root.mid(1));
    Registered().clear();
}

QStringList TResources::Modules()
{
    // First in the list, so the program's own resources win over those of loaded modules.
    QStringList roots { QStringLiteral(":/program") };
    for (const Module &m : std::as_const(Registered()))
        roots.append(m.Root);
    return roots;
}

// Searches by root, then kind, then extension. "open" as rkIcon is first tried as
// ":/program/res/ICON/OPEN.svg". Returns an empty string when nothing matches.
QString TResources::FindResource(const QString &name, TrResKind kind)
{
    const QString upper = name.trimmed().toUpper();
    if (upper.isEmpty())
        return QString();
    QList<TrResKind> kinds;
    if (kind == rkNone)
        kinds = { rkBitmap, rkIcon, rkGIF, rkCursor, rkEMF, rkWMF };
    else
        kinds = { kind };
    for (const QString &root : Modules())
        for (TrResKind k : std::as_const(kinds))
            for (const QString &ext : kExtensions) {
                // A registered file is also visible at its unmapped paths, so the program's own
                // resources live under a root of their own.
                const QString path
                    = QStringLiteral("%1/res/%2/%3.%4").arg(root, KindFolder(k), upper, ext);
                if (QFileInfo::exists(path))
                    return path;
            }
    return QString();
}

// A height of zero or less keeps the natural size.
QImage TResources::LoadImage(const QString &name, TrResKind kind, int height)
{
    const QString path = FindResource(name, kind);
    if (path.isEmpty())
        throw EResNotFound(QStringLiteral("Ресурс %1 не найден").arg(name));
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            throw EResNotFound(QStringLiteral("Ресурс %1 не найден").arg(name));
        QSize size = renderer.defaultSize();
        // Keeps the proportions with a width of at least 1: a 32x16 drawing at height 24 becomes
        // 48x24.
        if (height > 0 && size.height() > 0)
            size = QSize(qMax(1, qRound(double(size.width()) * height / size.height())), height);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        return image;
    }
    QImage image(path);
    if (image.isNull())
        throw EResNotFound(QStringLiteral("Ресурс %1 не найден").arg(name));
    // Done before scaling, because smoothing would mix the key colour into its neighbours and they
    // would no longer match it. With rkNone the background stays.
    if (kind == rkBitmap)
        image = ApplyTransparentColour(image);
    if (height > 0 && image.height() != height)
        image = image.scaledToHeight(height, Qt::SmoothTransformation);
    return image;
}

QPixmap TResources::LoadPixmap(const QString &name, TrResKind kind, int height)
{
    return QPixmap::fromImage(LoadImage(name, kind, height));
}

QIcon TResources::LoadIcon(const QString &name)
{
    const QString path = FindResource(name, rkIcon);
    if (path.isEmpty())
        throw EResNotFound(QStringLiteral("Ресурс %1 не найден").arg(name));
    return QIcon(path);
}

// Cuts whole cells from the left: a strip 70 wide with cells of 16 gives four, and the last 6
// pixels are dropped. A strip narrower than one cell still gives one image.
QList<QPixmap> TResources::SplitGlyphs(const QImage &strip, const QSize &imageSize)
{
    QList<QPixmap> images;
    if (strip.isNull() || imageSize.width() <= 0)
        return images;
    const int count = qMax(1, strip.width() / imageSize.width());
    for (int i = 0; i < count; ++i) {
        QImage part(imageSize, QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        QPainter painter(&part);
        painter.drawImage(QPoint(0, 0), strip,
            QRect(i * imageSize.width(), 0, imageSize.width(), imageSize.height()));
        painter.end();
        images.append(QPixmap::fromImage(part));
    }
    return images;
}

QList<QPixmap> TResources::LoadGlyphStrip(const QString &name, const QSize &imageSize)
{
    // The strip is scaled to the cell height first, so its cells are cut at their final size.
    return SplitGlyphs(LoadImage(name, rkBitmap, imageSize.height()), imageSize);
}

QIcon TResources::LoadGlyph(const QString &name, int numGlyphs, TrResKind kind)
{
    if (kind == rkIcon)
        return LoadIcon(name);
    const QImage image = LoadImage(name, kind == rkNone ? rkBitmap : kind);
    const int h = image.height();
    // Assumes cells at least as wide as high: a 32x16 image asked for 4 glyphs gives 2. The result
    // stays between 1 and 4.
    const int count = h > 0 ? qBound(1, qMin(numGlyphs, image.width() / h), 4) : 1;
    QIcon icon;
    if (count <= 1) {
        icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal);
        return icon;
    }
    const QList<QPixmap> parts = SplitGlyphs(image, QSize(image.width() / count, h));
    // The first cell is the normal look and the second the disabled one; further cells are not
    // used.
    icon.addPixmap(parts.value(0), QIcon::Normal);
    if (parts.size() > 1)
        icon.addPixmap(parts.at(1), QIcon::Disabled);
    return icon;
}
