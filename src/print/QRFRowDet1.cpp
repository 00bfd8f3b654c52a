/*
 * Adds a share-of-total column inside every slot of the base sheet, in the space its constructor
 * leaves free. SetSlot binds the percentage control to the same field as the amount; while a row
 * prints, PercentPrint swaps that control's text for the value's share of the column's entry in
 * Totals. The calling code has to fill Totals before printing, because nothing here computes it.
 */
#include "print/QRFRowDet1.h"

#include "components/db/DisplayFormat.h"
#include "print/QRDBText.h"
#include "print/QRLabel.h"
#include "print/ReportDataSource.h"

#include <cmath>

TQRFRowDet1::TQRFRowDet1(QObject *parent)
    : TQRFRowDet(true, parent)
{
    setObjectName(QStringLiteral("QRFRowDet1"));
    // "Сумма" and "%" under each column title.
    TQRBand *sub = addChildBand(ColumnHeaderBand, QStringLiteral("PercentTitlesBand"));
    sub->Height = 4.5;
    sub->setFont(ArialFont(8));
    // Besides the slot edges there is a rule 13.5 mm into each slot, in line with the one the base
    // draws in the detail band.
    QList<double> xs { 0, NameWidth() };
    for (int i = 1; i <= kSlots; ++i) {
        auto *sum = new TQRLabel(sub, QStringLiteral("Сумма "));
        sum->setGeometry(SlotLeft(i) + 0.8, 0.3, 13.5 - 1.6, 4);
        sum->Alignment = Qt::AlignHCenter;
        auto *pct = new TQRLabel(sub, QStringLiteral("%"));
        pct->setGeometry(SlotLeft(i) + 13.5, 0.3, SlotWidth() - 13.5, 4);
        pct->Alignment = Qt::AlignHCenter;
        xs << SlotLeft(i) + 13.5 << SlotLeft(i) + SlotWidth();
    }
    for (double x : xs) {
        auto *rule = new TQRLabel(sub);
        rule->setGeometry(x, 0, 0, sub->Height);
        rule->Frame.DrawLeft = true;
        rule->FrameToBandBottom = true;
    }
    auto *line = new TQRLabel(sub);
    line->setGeometry(0, 0, SlotLeft(kSlots) + SlotWidth(), sub->Height);
    line->Frame.DrawBottom = true;
    line->FrameToBandBottom = true;

    for (int i = 1; i <= kSlots; ++i) {
        auto *p = new TQRDBText(DetailBand);
        p->setObjectName(QStringLiteral("QRExprP%1").arg(i));
        p->setFont(ArialFont(8));
        p->setGeometry(SlotLeft(i) + 13.5 + 0.5, 0.5, SlotWidth() - 13.5 - 1, 4.2);
        p->Alignment = Qt::AlignRight;
        p->OnPrint = [this](TQRControl *sender, QString &value) { PercentPrint(sender, value); };
    }
}

void TQRFRowDet1::SetSlot(int slot, int colNum, const QString &title, const QString &format)
{
    TQRFRowDet::SetSlot(slot, colNum, title, format);
    findChild<TQRDBText *>(QStringLiteral("QRExprP%1").arg(slot))->DataField
        = QStringLiteral("COL%1").arg(colNum);
}

// A value of 25 in a total of 200 gives 12.5. The zero test and isfinite keep infinities and NaN
// out of the text, also when the quotient overflows.
QString TQRFRowDet1::Percentage(const QVariant &value, const QVariant &total)
{
    if (value.isNull() || total.isNull())
        return QStringLiteral("0");
    bool okValue = false, okTotal = false;
    const double v = value.toDouble(&okValue);
    const double t = total.toDouble(&okTotal);
    if (!okValue || !okTotal || t == 0 || !std::isfinite(v / t))
        return QStringLiteral("0");
    return FormatFloat(QStringLiteral("0.0"), v / t * 100);
}

void TQRFRowDet1::PercentPrint(TQRControl *sender, QString &value)
{
    // The cast relies on this handler being attached to TQRDBText controls only.
    const auto *field = static_cast<TQRDBText *>(sender);
    const TReportDataSource *data = dataSource();
    // A slot that SetSlot has not filled prints blank, not "0".
    if (field->DataField.isEmpty() || !data) {
        value.clear();
        return;
    }
    // The field name is upper-cased for the lookup, so the keys of Totals must be upper case
    // (COL7); a missing key yields a null total and prints "0".
    value
        = Percentage(data->fieldValue(field->DataField), Totals.value(field->DataField.toUpper()));
}
