/*
 * Keeps glyphs in one growing list, scales a single added image to the list's size, and hands them
 * out by position; positions never shift because images are only appended, and one outside the
 * list gives an empty pixmap or icon.
 */
#include "frame/ImageList.h"

#include "components/Resources.h"

TImageList::TImageList(QSize size)
    : m_size(size)
{ }

int TImageList::AddStrip(const QString &resourceName)
{
    const int first = Count();
    for (const QPixmap &image : TResources::LoadGlyphStrip(resourceName, m_size))
        m_images.append(image);
    return first;
}

int TImageList::Add(const QPixmap &image)
{
    const int index = Count();
    m_images.append(image.size() == m_size
            ? image
            : image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return index;
}

QPixmap TImageList::Pixmap(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return m_images.at(index);
}

QIcon TImageList::Icon(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return QIcon(m_images.at(index));
}
