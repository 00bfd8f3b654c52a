#pragma once

// Resources (glyphs, glyph strips, icons, pictures) looked up by name and kind: first in the
// program's own compiled-in resources, then in the registered resource files (kvres.rcc, then
// any others) in list order. Inside every module a resource lives at
//     <root>/res/<KIND>/<NAME>.<svg|png|gif|bmp|ico>
// where <root> is ":/program" for the program's own compiled-in resources (a .qrc with the
// prefix "/program/res") and ":/kvres<N>" for the N-th registered file (whose own paths start
// with "/res"), <KIND> one of BITMAP, ICON, CURSOR, EMF, WMF, GIF, and <NAME> the resource name in
// upper case. Missing resources raise EResNotFound "Ресурс %s не найден". GUI thread only.

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

enum TrResKind { rkNone, rkBitmap, rkIcon, rkCursor, rkEMF, rkWMF, rkGIF };

class TResources
{
public:
    // The resource file of the program, looked for beside the program.
    static constexpr const char *DefaultLibrary = "kvres.rcc";

    // Registers the resource file (a bare name is taken from the program's directory) and puts it
    // in the resource list after the ones registered before. Raises EResNotFound
    // "Не могу загрузить KVRES.RCC." when it cannot be registered.
    static void LoadResourceLibrary(const QString &fileName = QString::fromLatin1(DefaultLibrary));
    // Unregisters every resource file of the list.
    static void UnloadResourceLibrary();
    // The module roots searched, in order (":/program" first).
    static QStringList Modules();

    // The path of a resource, or empty when no module holds it. rkNone looks in every kind.
    static QString FindResource(const QString &name, TrResKind kind);
    static bool Exists(const QString &name, TrResKind kind)
    {
        return !FindResource(name, kind).isEmpty();
    }

    // The resource as an image; a vector picture is drawn at its own size, or at the given
    // height (and the width that keeps its proportions) when height > 0.
    static QImage LoadImage(const QString &name, TrResKind kind, int height = 0);
    static QPixmap LoadPixmap(const QString &name, TrResKind kind = rkBitmap, int height = 0);
    static QIcon LoadIcon(const QString &name);

    // A glyph strip split into images of the given size (the strip is drawn at that height).
    // A bitmap without transparency takes the colour of its bottom-left pixel as transparent.
    static QList<QPixmap> LoadGlyphStrip(const QString &name, const QSize &imageSize);
    static QList<QPixmap> SplitGlyphs(const QImage &strip, const QSize &imageSize);

    // A button glyph holding numGlyphs images side by side (normal, disabled): an icon with the
    // first as its normal and the second, when present, as its disabled look.
    static QIcon LoadGlyph(const QString &name, int numGlyphs = 1, TrResKind kind = rkBitmap);

    static QString KindFolder(TrResKind kind);
};
