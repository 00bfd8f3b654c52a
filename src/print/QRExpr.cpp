/*
 * Parses the expression once when it is set and evaluates it against the context given at each
 * print. The running totals live in the evaluator, so a total covers the records accumulated so
 * far until a reset.
 */
#include "print/QRExpr.h"

#include "print/PrintFormat.h"

TQRExpr::TQRExpr(TQRBand *band, const QString &expression) : TQRControl(band)
{
    setExpression(expression);
}

void TQRExpr::setExpression(const QString &text)
{
    m_eval.setExpression(text);
}

QString TQRExpr::printText(const TQREvalContext &ctx) const
{
    const QVariant v = m_eval.evaluate(ctx);
    double d = 0;
    // Strings are ruled out before the conversion, so text such as "007" prints as written instead
    // of being formatted as a number.
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::Bool && qrToNumber(v, &d)) {
        if (!Mask.isEmpty())
            return qrFormatFloat(Mask, d);
        return qrFormatFloat(QString(), d);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return qrValueText(v);
}

void TQRExpr::accumulate(const TQREvalContext &ctx)
{
    if (m_eval.isAggregate())
        m_eval.accumulate(ctx);
}

void TQRExpr::afterPrint()
{
    if (ResetAfterPrint)
        m_eval.reset();
}

void TQRExpr::resetForGeneration()
{
    m_eval.reset();
}
