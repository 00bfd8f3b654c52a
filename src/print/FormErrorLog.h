#pragma once

#include "print/FormQRList.h"

class TDatabase;
class TQRDBText;
class TQRExpr;
class TQuery;

// The error list of a report check: the violated cells of a register entry, grouped by the
// condition's formula, with the condition's recommendations, the entered and the computed value
// and their difference, and the number of errors at the end. Its records come from its own
// query CheckRep over the server's check of the entry.
class TFormErrorLog : public TFormQRList
{
    Q_OBJECT
public:
    explicit TFormErrorLog(TDatabase *database, QObject *parent = nullptr);
    ~TFormErrorLog() override;

    // The check's query; parameter DataID (integer).
    TQuery *CheckRep = nullptr;

    TQRBand *GroupHeaderBand1 = nullptr;
    TQRBand *ChildBand1 = nullptr;
    TQRExpr *QRExprDiff = nullptr;
    TQRExpr *QRExprCount = nullptr;

    // Runs the check of an entry (null clears the parameter); true when it found errors.
    bool OpenCheck(const QVariant &dataId);

protected:
    // The recommendations print only for a condition that has them.
    void ChildBand1BeforePrint(bool &printBand);
};
