#pragma once

// The row detail dialog ("Расшифровка строки"): a template, a period, one of the template's
// rows and the first of up to five columns; "Печать..." has the server list the row by
// branch in the work table and shows it on the row detail sheet (with each value's share of
// its column total when "Подсчитывать процент к общей сумме" is ticked). The dialog stays open,
// so several details can be printed one after another. GUI thread only; works on DM1.

#include "frame/FormAction.h"

#include <QVariant>

class QCheckBox;
class TrDBLookupCombo;
class TQRFRowDet;

class TFormRowDet : public TFormAction
{
    Q_OBJECT

public:
    explicit TFormRowDet(QWidget *parent = nullptr);
    ~TFormRowDet() override;

    TrDBLookupCombo *Report = nullptr;
    TrDBLookupCombo *Period = nullptr;
    TrDBLookupCombo *Row = nullptr;
    TrDBLookupCombo *Column = nullptr;
    QCheckBox *CalcProc = nullptr;

    // The work-table key of a template's row detail.
    static int DetailDataID(int repId) { return -10 * repId; }

    void FormCreate();
    void ReportClick();
    void onAcceptClicked();

private:
    void FillSlots(TQRFRowDet &sheet, QStringList &totals);
};
