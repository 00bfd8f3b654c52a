#pragma once

#include "print/FormQRList.h"

#include <QHash>
#include <QVariant>

class TQRDBText;
class TQRExpr;

// The row detail sheet: one row of a template broken down by branch ("Филиал"), up to five
// value columns filled at print time (slots 1..5), with the total of each column under "ИТОГО:".
class TQRFRowDet : public TFormQRList
{
    Q_OBJECT
public:
    explicit TQRFRowDet(QObject *parent = nullptr);

    static constexpr int kSlots = 5;

    TQRLabel *LRowHeading = nullptr; // formerly L4

    // The headings the sheet prints, given by the code that fills it: the owner organisation,
    // the template with the period, and the row's number and name.
    QString OwnerName, ReportPeriod, RowNumName;

    // Fills slot i (1..5) with the work-table column COL<colNum>: its values, its title and
    // its total in the display format.
    virtual void SetSlot(int slot, int colNum, const QString &title, const QString &format);

protected:
    TQRFRowDet(bool percentages, QObject *parent);
    void FormQRListBeforePrint(bool &printReport) override;
    double SlotLeft(int slot) const;
    double SlotWidth() const;
    double NameWidth() const;
};
