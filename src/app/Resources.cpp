/*
 * Finds pictures by name in the Qt resource tree through one shared search; on a miss the bitmap
 * loader throws, the icon loader returns an empty icon.
 */
#include "app/Resources.h"

#include "components/Errors.h"

#include <QFile>

namespace {
QString FindResource(const QString &name)
{
    // Folder outranks extension: :/glyphs/X.gif wins over :/pictures/X.png. The empty extension
    // matches names that already carry one.
    for (const char *folder : {":/glyphs/", ":/pictures/", ":/icons/", ":/"})
        for (const char *ext : {".png", ".svg", ".bmp", ".gif", ""}) {
            const QString path = QLatin1String(folder) + name + QLatin1String(ext);
            if (QFile::exists(path))
                return path;
        }
    return {};
}
} // namespace

QPixmap LoadResourceBitmap(const QString &name)
{
    const QString path = FindResource(name);
    QPixmap pixmap;
    // A file that exists but does not load as an image raises the same error.
    if (path.isEmpty() || !pixmap.load(path))
        throw EResNotFound(QStringLiteral("Ресурс %1 не найден").arg(name));
    return pixmap;
}

QIcon LoadResourceIcon(const QString &name)
{
    const QString path = FindResource(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}
