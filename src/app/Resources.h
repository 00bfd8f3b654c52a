#pragma once

// Resources of the program by name: glyph strips, pictures and icons.

#include <QIcon>
#include <QPixmap>
#include <QString>

// A bitmap resource; a missing one raises EResNotFound "Ресурс %s не найден".
QPixmap LoadResourceBitmap(const QString &name);
// An icon resource, or an empty icon when there is none.
QIcon LoadResourceIcon(const QString &name);
