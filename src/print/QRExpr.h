#pragma once

#include "print/QRControl.h"
#include "print/QREvaluator.h"

// The value of an expression ("SUM(COL1)", "COUNT", "SUM1-SUM2", "REPORTTITLE"), numbers
// formatted by Mask when it is set. Totals accumulate over the records printed so far and
// start again after the control printed when ResetAfterPrint is set.
class TQRExpr : public TQRControl
{
    Q_OBJECT
public:
    explicit TQRExpr(TQRBand *band, const QString &expression = QString());

    // Throws EReportError for a syntax error.
    void setExpression(const QString &text);
    QString expression() const { return m_eval.expression(); }
    bool isAggregate() const { return m_eval.isAggregate(); }
    QVariant value(const TQREvalContext &ctx) const { return m_eval.evaluate(ctx); }

    QString Mask;
    bool ResetAfterPrint = false;

    QString printText(const TQREvalContext &ctx) const override;
    void accumulate(const TQREvalContext &ctx) override;
    void afterPrint() override;
    void resetForGeneration() override;

private:
    TQREvaluator m_eval;
};
