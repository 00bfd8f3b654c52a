/*
 * Lays out a sheet with a name column and five value slots whose data is bound later. The
 * constructor creates each slot's controls empty but named by slot number, and SetSlot finds them
 * by those names to give them a field, a title and a total. The heading strings reach their labels
 * just before printing. With percentages set, the amounts get narrower and each slot an extra
 * rule, leaving space that the derived sheet fills.
 */
#include "print/QRFRowDet.h"

#include "print/QRDBText.h"
#include "print/QRExpr.h"
#include "print/QRLabel.h"

namespace {

constexpr double kSlotWidth = 22;
constexpr double kPad = 0.8;

// Draws with empty labels of which just the frame shows: a label of zero width for each vertical
// rule, one across the table for the horizontal ones. band->Height is read here, so it must be set
// before the call.
void addRules(TQRBand *band, const QList<double> &xs, bool top, bool bottom, double width)
{
    for (double x : xs) {
        auto *rule = new TQRLabel(band);
        rule->setGeometry(x, 0, 0, band->Height);
        rule->Frame.DrawLeft = true;
        rule->FrameToBandBottom = true;
    }
    if (top || bottom) {
        auto *line = new TQRLabel(band);
        line->setGeometry(0, 0, width, band->Height);
        line->Frame.DrawTop = top;
        line->Frame.DrawBottom = bottom;
        line->FrameToBandBottom = true;
    }
}

} // namespace

TQRFRowDet::TQRFRowDet(QObject *parent)
    : TQRFRowDet(false, parent)
{ }

TQRFRowDet::TQRFRowDet(bool percentages, QObject *parent)
    : TFormQRList(parent)
{
    setObjectName(percentages ? QStringLiteral("QRFRowDet1") : QStringLiteral("QRFRowDet"));
    ReportTitle = QStringLiteral("Расшифровка строки");
    // The margins come before usableWidth() is read, because the bands, the name column and the
    // slot positions are computed from it.
    Page.TopMargin = 10;
    Page.BottomMargin = 10;
    Page.LeftMargin = 20;
    Page.RightMargin = 10;
    const double w = Page.usableWidth();
    ArrangeBands(w);

    TitleBand->Height = 22;
    LRowHeading = new TQRLabel(TitleBand);
    LRowHeading->setObjectName(QStringLiteral("LRowHeading"));
    LRowHeading->setFont(ArialFont(11));
    LRowHeading->setGeometry(0, 15, w, 5);
    LRowHeading->Alignment = Qt::AlignHCenter;
    LRowHeading->WordWrap = true;
    LRowHeading->AutoStretch = true;

    // Left edge, end of the name column, then the right edge of each slot: with 180 mm usable, 0,
    // 70, 92, 114, 136, 158 and 180.
    QList<double> xs { 0, NameWidth() };
    for (int i = 1; i <= kSlots; ++i)
        xs << SlotLeft(i) + SlotWidth();

    const double headSize = percentages ? 9 : 10;
    ColumnHeaderBand->Height = 10;
    auto *branch = new TQRLabel(ColumnHeaderBand, QStringLiteral("Филиал"));
    branch->setObjectName(QStringLiteral("LBranch"));
    branch->setFont(ArialFont(headSize));
    branch->setGeometry(kPad, kPad, NameWidth() - 2 * kPad, ColumnHeaderBand->Height - 2 * kPad);
    branch->Alignment = Qt::AlignCenter;
    for (int i = 1; i <= kSlots; ++i) {
        auto *title = new TQRLabel(ColumnHeaderBand);
        title->setObjectName(QStringLiteral("LL%1").arg(i));
        title->setFont(ArialFont(headSize));
        title->setGeometry(
            SlotLeft(i) + kPad, kPad, SlotWidth() - 2 * kPad, ColumnHeaderBand->Height - 2 * kPad);
        title->Alignment = Qt::AlignRight | Qt::AlignVCenter;
        title->WordWrap = true;
        title->AutoStretch = true;
    }
    addRules(ColumnHeaderBand, xs, true, true, xs.constLast());

    const double valueSize = percentages ? 8 : 10;
    DetailBand->Height = 5;
    auto *name = new TQRDBText(DetailBand, QStringLiteral("NAME"));
    name->setObjectName(QStringLiteral("LBranchName"));
    name->setFont(TimesFont(10));
    name->setGeometry(kPad, 0.5, NameWidth() - 2 * kPad, 4.2);
    name->AutoStretch = true;
    name->WordWrap = true;
    // 13.5 mm of the 22 hold the amount and 8.5 stay free for the percentage; TQRFRowDet1 repeats
    // the 13.5, so both must change together.
    const double amountWidth = percentages ? 13.5 : SlotWidth();
    for (int i = 1; i <= kSlots; ++i) {
        auto *value = new TQRDBText(DetailBand);
        value->setObjectName(QStringLiteral("QRDBText%1").arg(i));
        value->setFont(ArialFont(valueSize));
        value->setGeometry(SlotLeft(i) + kPad, 0.5, amountWidth - 2 * kPad, 4.2);
        value->Alignment = Qt::AlignRight;
    }
    // The inner rules are appended after the table's right edge, so the last entry may no longer
    // be that edge; the width below is therefore taken from xs.
    QList<double> detailRules = xs;
    if (percentages)
        for (int i = 1; i <= kSlots; ++i)
            detailRules << SlotLeft(i) + amountWidth;
    addRules(DetailBand, detailRules, false, true, xs.constLast());

    SummaryBand->Height = 6;
    auto *total = new TQRLabel(SummaryBand, QStringLiteral("ИТОГО:"));
    total->setObjectName(QStringLiteral("LTotal"));
    total->setFont(ArialFont(percentages ? 8 : 10, true));
    total->setGeometry(kPad, 1, NameWidth() - 2 * kPad, 4.2);
    for (int i = 1; i <= kSlots; ++i) {
        auto *sum = new TQRExpr(SummaryBand);
        sum->setObjectName(QStringLiteral("QRExpr%1").arg(i));
        sum->setFont(ArialFont(percentages ? 8 : 10, true));
        sum->setGeometry(SlotLeft(i) + kPad, 1, amountWidth - 2 * kPad, 4.2);
        sum->Alignment = Qt::AlignRight;
    }
    addRules(SummaryBand, detailRules, false, true, xs.constLast());
}

double TQRFRowDet::SlotWidth() const
{
    return kSlotWidth;
}
double TQRFRowDet::NameWidth() const
{
    return Page.usableWidth() - kSlots * kSlotWidth;
}
double TQRFRowDet::SlotLeft(int slot) const
{
    return NameWidth() + (slot - 1) * kSlotWidth;
}

// slot must be 1 to kSlots, since the controls are looked up by the names the constructor gave
// them. SetSlot(2, 7, ...) binds QRDBText2 to COL7 and gives QRExpr2 the expression SUM(COL7). The
// format goes to the total alone; the values print their field's display text.
void TQRFRowDet::SetSlot(int slot, int colNum, const QString &title, const QString &format)
{
    const QString field = QStringLiteral("COL%1").arg(colNum);
    findChild<TQRDBText *>(QStringLiteral("QRDBText%1").arg(slot))->DataField = field;
    Label(QStringLiteral("LL%1").arg(slot))->Caption = title;
    auto *sum = findChild<TQRExpr *>(QStringLiteral("QRExpr%1").arg(slot));
    sum->setExpression(QStringLiteral("SUM(%1)").arg(field));
    sum->Mask = format;
}

// The strings are copied here rather than when assigned, so they can be set at any time up to
// printing.
void TQRFRowDet::FormQRListBeforePrint(bool &printReport)
{
    LOwner->Caption = OwnerName;
    LPeriod->Caption = ReportPeriod;
    LRowHeading->Caption = RowNumName;
    TFormQRList::FormQRListBeforePrint(printReport);
}
