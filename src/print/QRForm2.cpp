/*
 * Defines a two-column official sheet and the date texts it prints. The static geometry and layout
 * are handed to the base constructor, and the layout carries the label names that FillBalanceDates
 * later looks up. Before printing, the base step runs first and the dates are filled in after it,
 * from RepDate2 alone.
 */
#include "print/QRForm2.h"

#include "model/LongDateGenitive.h"
#include "print/QRLabel.h"

TQRSheetGeometry TQRForm2::SheetGeometry()
{
    TQRSheetGeometry g;
    g.NameWidth = 89.2;
    g.NumWidth = 9.8;
    g.ValueWidths = { 38.1, 38.4 };
    return g;
}

TQROfficialLayout TQRForm2::BalanceLayout()
{
    TQROfficialLayout layout;
    // The three names must match those FillBalanceDates uses to find the year, month and day
    // boxes.
    layout.AfterFormCode << TQRCodeRow({}, {}, QStringLiteral("Дата (год, месяц, число)"),
        // formerly QRLabel8, QRLabel9, QRLabel10
        { QStringLiteral("LDateYear"), QStringLiteral("LDateMonth"), QStringLiteral("LDateDay") }, {},
        { 0.4, 0.3, 0.3 });
    layout.AfterBranch << TQRCodeRow({},
        QStringLiteral("Организационно-правовая форма_______________________________________"),
        QStringLiteral("по КОПФ"), // formerly QRLabel17, QRLabel18
        { QStringLiteral("LKOPF"), QStringLiteral("LKFS") })
                       << TQRCodeRow({},
                              QStringLiteral("Орган управления государственным имуществом"),
                              QStringLiteral("по ОКПО"), { QStringLiteral("LPropertyBodyOKPO") }); // formerly QRLabel23
    return layout;
}

TQRForm2::TQRForm2(QObject *parent)
    : TQRForm2(SheetGeometry(), parent)
{ }

// Lets a derived sheet bring its own column widths while keeping this code block and before-print
// step.
TQRForm2::TQRForm2(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQROfficial(geometry, BalanceLayout(), parent)
{
    setObjectName(QStringLiteral("QRForm2"));
}

void TQRForm2::FormQRListBeforePrint(bool &printReport)
{
    TFormQROfficial::FormQRListBeforePrint(printReport);
    FillBalanceDates(this);
}

// For RepDate2 = 31 December 2025 the purpose line says 2025 while the boxes show the next day,
// 2026, 01, 01; the period line ends on RepDate2 itself. With an invalid date the captions stay as
// they are.
void FillBalanceDates(TFormQROfficial *sheet)
{
    const QDate d = sheet->RepDate2;
    if (!d.isValid())
        return;
    const QDate d1 = d.addDays(1);
    sheet->LPurpose->Caption
        = QStringLiteral("Для квартальной бухгалтерской отчетности за %1 г.").arg(d.year());
    sheet->Label(QStringLiteral("LDateYear"))->Caption = QString::number(d1.year());
    sheet->Label(QStringLiteral("LDateMonth"))->Caption
        = QStringLiteral("%1").arg(d1.month(), 2, 10, QLatin1Char('0'));
    sheet->Label(QStringLiteral("LDateDay"))->Caption
        = QStringLiteral("%1").arg(d1.day(), 2, 10, QLatin1Char('0'));
    sheet->LPeriod->Caption = QStringLiteral("с 1 января по ") + LongDateGenitive(d);
}
