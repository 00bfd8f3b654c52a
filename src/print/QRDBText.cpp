/*
 * Fetches a field's text at print time, giving an empty string and no error when there are no
 * records or none is current.
 */
#include "print/QRDBText.h"

#include "print/PrintFormat.h"
#include "print/QREvaluator.h"
#include "print/ReportDataSource.h"

TQRDBText::TQRDBText(TQRBand *band, const QString &dataField) : TQRControl(band), DataField(dataField) {}

QString TQRDBText::printText(const TQREvalContext &ctx) const
{
    if (!ctx.data || DataField.isEmpty() || !ctx.data->hasField(DataField) || ctx.data->eof())
        return QString();
    if (!Mask.isEmpty()) {
        const QVariant v = ctx.data->fieldValue(DataField);
        double d = 0;
        // A string value skips the mask, even if it reads as a number.
        if (v.typeId() != QMetaType::QString && qrToNumber(v, &d))
            return qrFormatFloat(Mask, d);
    }
    return ctx.data->fieldText(DataField);
}
