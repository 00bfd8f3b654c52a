#pragma once

// An ordered list of equally sized images (menu and tool-bar glyphs, status signs).

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

class TImageList
{
public:
    explicit TImageList(QSize size = QSize(16, 16));

    QSize Size() const { return m_size; }
    int Count() const { return int(m_images.size()); }

    // Appends the images of a glyph strip resource, split into images of the list's size.
    // Returns the index of the first image appended. A missing resource raises EResNotFound.
    int AddStrip(const QString &resourceName);
    // Appends one image (scaled to the list's size when it differs).
    int Add(const QPixmap &image);

    QPixmap Pixmap(int index) const;
    // An empty icon for an index outside the list.
    QIcon Icon(int index) const;

private:
    QSize m_size;
    QList<QPixmap> m_images;
};
