#pragma once

#include "print/FormQROfficial.h"

// Statutory form "F2": the official sheet with the date boxes (year, month, day of the day after
// the period), the organisational-legal form and the state property body lines, two value
// columns, the purpose line and the period "с 1 января по ..." computed from the period's end.
class TQRForm2 : public TFormQROfficial
{
    Q_OBJECT
public:
    explicit TQRForm2(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("F2"); }

    static TQRSheetGeometry SheetGeometry();
    // The code block lines forms "F2" and "F4" share.
    static TQROfficialLayout BalanceLayout();

protected:
    TQRForm2(const TQRSheetGeometry &geometry, QObject *parent);
    void FormQRListBeforePrint(bool &printReport) override;
};

// The before-print step forms "F2" and "F4" share: purpose line, date boxes and period line.
void FillBalanceDates(TFormQROfficial *sheet);
