/*
 * Keeps pixmaps of one size, numbered from 0 in the order they were added; strips are cut into
 * cells, single images are scaled to fit, and an index out of range gives an empty pixmap or icon.
 */
#include "app/ImageList.h"

#include <QBitmap>
#include <QImage>

TImageList::TImageList(QSize size) : m_size(size)
{
}

int TImageList::AddStrip(const QPixmap &strip)
{
    const int first = Count();
    if (strip.isNull() || m_size.width() <= 0)
        return first;
    QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    // A bitmap without an alpha channel marks its transparent parts with the colour of its
    // bottom-left pixel.
    if (!strip.hasAlphaChannel() && image.height() > 0) {
        const QRgb transparent = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // Alpha is forced to opaque on both sides, so only the colours are compared.
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xff000000u) == (transparent | 0xff000000u))
                    line[x] = 0;
        }
    }
    // Only whole cells count: a strip 70 pixels wide with 16-pixel cells gives 4 images and drops
    // the last 6 columns.
    const int count = image.width() / m_size.width();
    for (int i = 0; i < count; ++i) {
        QImage part = image.copy(i * m_size.width(), 0, m_size.width(), std::min(image.height(), m_size.height()));
        // Copying past the image's bottom edge pads a low strip to full height with transparent
        // rows.
        if (part.height() != m_size.height())
            part = part.copy(0, 0, m_size.width(), m_size.height());
        m_images.append(QPixmap::fromImage(part));
    }
    return first;
}

int TImageList::Add(const QPixmap &image)
{
    const int index = Count();
    m_images.append(image.size() == m_size ? image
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
