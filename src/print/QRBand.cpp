/*
 * Resolves what a band inherits: its font from the report until setFont gives it one, and its type
 * from the band it hangs on.
 */
#include "print/QRBand.h"

#include "print/QRControl.h"
#include "print/QuickRep.h"

TQRBand::TQRBand(TQuickRep *report, TQRBandType type) : QObject(report), BandType(type) {}

TQuickRep *TQRBand::report() const { return qobject_cast<TQuickRep *>(parent()); }

QFont TQRBand::font() const
{
    if (m_parentFont) {
        if (TQuickRep *r = report())
            return r->font();
    }
    return m_font;
}

void TQRBand::setFont(const QFont &f)
{
    m_font = f;
    m_parentFont = false;
}

QList<TQRControl *> TQRBand::controls() const
{
    return findChildren<TQRControl *>(QString(), Qt::FindDirectChildrenOnly);
}

TQRBandType TQRBand::effectiveType() const
{
    const TQRBand *b = this;
    int guard = 0;
    // The step limit ends the walk even if ParentBand links form a circle.
    while (b->BandType == rbChild && b->ParentBand && guard++ < 100)
        b = b->ParentBand;
    return b->BandType;
}
