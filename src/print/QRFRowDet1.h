#pragma once

#include "print/QRFRowDet.h"

// The row detail sheet with each value's share of its column total in percent beside it.
// The totals come from the totals query of the filled columns (Totals, by field name COL<n>).
class TQRFRowDet1 : public TQRFRowDet
{
    Q_OBJECT
public:
    explicit TQRFRowDet1(QObject *parent = nullptr);

    QHash<QString, QVariant> Totals;

    void SetSlot(int slot, int colNum, const QString &title, const QString &format) override;

    // The percentage text of a value in its column's total: "0.0", and "0" when either is
    // empty, the total is zero or the value is not a number.
    static QString Percentage(const QVariant &value, const QVariant &total);

protected:
    void PercentPrint(TQRControl *sender, QString &value); // formerly QRExprP1Print
};
