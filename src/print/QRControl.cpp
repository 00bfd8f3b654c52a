/*
 * Finds a control's band and report through its QObject parents; its font comes from the band
 * until setFont is called, or when there is no band, from itself.
 */
#include "print/QRControl.h"

#include "print/QRBand.h"

TQRControl::TQRControl(TQRBand *band) : QObject(band) {}

TQRBand *TQRControl::band() const { return qobject_cast<TQRBand *>(parent()); }

TQuickRep *TQRControl::report() const
{
    TQRBand *b = band();
    return b ? b->report() : nullptr;
}

QFont TQRControl::font() const
{
    if (m_parentFont) {
        if (TQRBand *b = band())
            return b->font();
    }
    return m_font;
}

void TQRControl::setFont(const QFont &f)
{
    m_font = f;
    m_parentFont = false;
}
