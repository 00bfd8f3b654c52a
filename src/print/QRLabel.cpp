/*
 * Returns the stored caption as the printed text, whatever the context.
 */
#include "print/QRLabel.h"

TQRLabel::TQRLabel(TQRBand *band, const QString &caption) : TQRControl(band), Caption(caption) {}

QString TQRLabel::printText(const TQREvalContext &) const
{
    return Caption;
}
