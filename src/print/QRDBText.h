#pragma once

#include "print/QRControl.h"

// The value of one field of the current record: its display text, or with a Mask the
// number formatted by that display format. A field the records lack prints nothing.
class TQRDBText : public TQRControl
{
    Q_OBJECT
public:
    explicit TQRDBText(TQRBand *band, const QString &dataField = QString());
    QString DataField;
    QString Mask;
    QString printText(const TQREvalContext &ctx) const override;
};
