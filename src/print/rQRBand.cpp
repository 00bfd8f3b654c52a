/*
 * Holds a band's settings, keeping the parent's latest font beside the band's own so that it can
 * be restored without asking the parent.
 */
#include "print/rQRBand.h"

TrQRBand::TrQRBand(const QFont &parentFont)
    : m_font(parentFont)
    , m_parent(parentFont)
{ }

void TrQRBand::setFont(const QFont &font)
{
    m_font = font;
    m_parentFont = false;
}

void TrQRBand::setParentFont(bool on)
{
    m_parentFont = on;
    if (on)
        m_font = m_parent;
}

void TrQRBand::parentFontChanged(const QFont &font)
{
    // Remembered even while the band has its own font, because setParentFont(true) copies it
    // later.
    m_parent = font;
    if (m_parentFont)
        m_font = font;
}

QStringList TrQRBand::printedLines() const
{
    QStringList lines;
    for (const QString &line : Value)
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}
