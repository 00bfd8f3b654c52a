#pragma once

#include "print/FormQRList.h"

class TDatabase;
class TMemoryDataSource;
class TQRDBText;
class TQRExpr;

// The error list of a report check: the violated cells of a register entry, grouped by the
// condition's formula, with the condition's recommendations, the entered and the computed value
// and their difference, and the number of errors at the end. Its records are the failures of
// the check of the entry (ReportOps::CheckEntry, which also sets the entry's state).
class TFormErrorLog : public TFormQRList
{
    Q_OBJECT
public:
    explicit TFormErrorLog(TDatabase *database, QObject *parent = nullptr);
    ~TFormErrorLog() override;

    // The failed cells found by the last OpenCheck.
    int ErrorCount() const;

    TQRBand *FormulaBand = nullptr; // formerly GroupHeaderBand1
    TQRBand *RecommendationsBand = nullptr; // formerly ChildBand1
    TQRExpr *QRExprDiff = nullptr;
    TQRExpr *QRExprCount = nullptr;

    // Runs the check of an entry; true when it found errors.
    bool OpenCheck(const QVariant &dataId);

protected:
    // The recommendations print only for a condition that has them.
    void RecommendationsBandBeforePrint(bool &printBand); // formerly ChildBand1BeforePrint

private:
    TDatabase *m_database = nullptr;
    TMemoryDataSource *m_failures = nullptr;
};
