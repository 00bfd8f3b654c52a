/*
 * Takes the code block of form F2 and rearranges the base sheet's title band so that the last
 * three value columns share one spanning heading. The constructor does this once by moving labels
 * the base has already made; the dates follow before each printing.
 */
#include "print/QRForm4.h"

#include "print/QRForm2.h"
#include "print/QRLabel.h"

namespace {
constexpr double kHeadingHeight = 5;
}

TQRSheetGeometry TQRForm4::SheetGeometry()
{
    TQRSheetGeometry g;
    g.NameWidth = 86.0;
    g.NumWidth = 9.0;
    g.ValueWidths = { 17.7, 20.1, 20.4, 20.4 };
    return g;
}

TQRForm4::TQRForm4(QObject *parent)
    : TFormQROfficial(SheetGeometry(), TQRForm2::BalanceLayout(), parent)
{
    setObjectName(QStringLiteral("QRForm4"));
    const QList<double> edges = ColumnEdges();
    // edges: name, number, value 1..4, right edge; value column 2 starts at edges[3].
    const double left = edges.at(3);
    // The heading spans value columns 2 to 4: 20.1 + 20.4 + 20.4 = 60.9.
    const double width = edges.constLast() - left;
    TitlesOnceBand->Height += kHeadingHeight;
    for (int i = 2; i <= 4; ++i) {
        TQRLabel *title = Label(QStringLiteral("LTitleValue%1").arg(i));
        title->Top += kHeadingHeight;
        title->Height = TitlesOnceBand->Height - title->Top - 0.8;
    }
    for (const char *name : { "LTitleName", "LTitleRowNo", "LTitleValue1" }) {
        TQRLabel *title = Label(QString::fromLatin1(name));
        title->Height = TitlesOnceBand->Height - 1.6;
    }
    // The rules between the three titles start under the heading.
    for (int e = 4; e <= 5; ++e)
        if (TQRLabel *rule = Label(QStringLiteral("RuleTitle%1").arg(e)))
            rule->Top = kHeadingHeight;
    // Zero-width controls are the vertical rules. They are stretched last, because their height
    // depends on the enlarged band and on the tops just moved.
    for (TQRControl *c : TitlesOnceBand->controls())
        if (c->FrameToBandBottom && c->Width == 0)
            c->Height = TitlesOnceBand->Height - c->Top;
    LIncluding = new TQRLabel(TitlesOnceBand, QStringLiteral("В том числе"));
    LIncluding->setObjectName(QStringLiteral("LIncluding"));
    LIncluding->setFont(TimesFont(Geometry().TitleSize));
    // Ends at 0.5 + 4.5 = 5, exactly where the shortened rules begin, so its bottom frame closes
    // the heading.
    LIncluding->setGeometry(left, 0.5, width, kHeadingHeight - 0.5);
    LIncluding->Alignment = Qt::AlignHCenter;
    LIncluding->Frame.DrawBottom = true;
    LIncluding->Frame.Width = 0.75;
}

void TQRForm4::FormQRListBeforePrint(bool &printReport)
{
    TFormQROfficial::FormQRListBeforePrint(printReport);
    FillBalanceDates(this);
}
