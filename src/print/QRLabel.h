#pragma once

#include "print/QRControl.h"

// Fixed text; the caption may hold line breaks.
class TQRLabel : public TQRControl
{
    Q_OBJECT
public:
    explicit TQRLabel(TQRBand *band, const QString &caption = QString());
    QString Caption;
    QString printText(const TQREvalContext &ctx) const override;
};
