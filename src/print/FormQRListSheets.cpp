/*
 * Supplies the page and column measures of the sheets with 1, 3, 4, 5, 6, 8, 10 and 12 value
 * columns. For each sheet the public constructor calls the static SheetGeometry() and delegates to
 * the protected constructor, which passes the geometry unchanged through the parent sheets to
 * TFormQRList2. A parent's own SheetGeometry() is therefore not called while a derived sheet is
 * built. Each geometry starts from the TQRSheetGeometry defaults, so a field left unassigned, such
 * as CodeWidth, keeps its default rather than the parent sheet's value.
 */
#include "print/FormQRListSheets.h"

TQRSheetGeometry TFormQRList1::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Portrait;
    g.TopMargin = 10;
    g.BottomMargin = 10;
    g.LeftMargin = 20;
    g.RightMargin = 10;
    g.NameWidth = 118.8;
    g.NumWidth = 18.3;
    // The second control gets zero width and EnabledValues = 1 disables it, so the columns add up
    // to 118.8 + 18.3 + 38.1 = 175.2 mm.
    g.ValueWidths = { 38.1, 0 };
    g.EnabledValues = 1;
    g.NameSize = 10;
    g.NumSize = 10;
    g.ValueSize = 10;
    g.TitleSize = 10;
    return g;
}

// SheetGeometry() has to stay static: it is evaluated as a constructor argument, before the base
// parts of the object exist.
TFormQRList1::TFormQRList1(QObject *parent)
    : TFormQRList1(SheetGeometry(), parent)
{ }

TFormQRList1::TFormQRList1(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList2(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList1"));
}

TQRSheetGeometry TFormQRList3::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Portrait;
    g.TopMargin = 10;
    g.BottomMargin = 10;
    g.LeftMargin = 20;
    g.RightMargin = 10;
    g.NameWidth = 79.6;
    g.NumWidth = 9.8;
    // EnabledValues stays at -1 here, so all three controls print; the columns total 79.6 + 9.8 +
    // 85.2 = 174.6 mm.
    g.ValueWidths = { 28.6, 27.8, 28.8 };
    g.NameSize = 10;
    g.NumSize = 10;
    g.ValueSize = 10;
    g.TitleSize = 10;
    return g;
}

TFormQRList3::TFormQRList3(QObject *parent)
    : TFormQRList3(SheetGeometry(), parent)
{ }

TFormQRList3::TFormQRList3(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList2(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList3"));
}

TQRSheetGeometry TFormQRList4::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Portrait;
    g.TopMargin = 10;
    g.BottomMargin = 10;
    g.LeftMargin = 20;
    g.RightMargin = 10;
    g.NameWidth = 79.6;
    g.NumWidth = 9.8;
    // Name and number columns are as wide as on sheet "3"; the fourth value column fits because
    // each is narrower (86.0 mm together against 85.2) and the figures drop to 9 points.
    g.ValueWidths = { 21.7, 22.0, 20.9, 21.4 };
    g.NameSize = 10;
    g.NumSize = 9;
    g.ValueSize = 9;
    g.TitleSize = 10;
    return g;
}

TFormQRList4::TFormQRList4(QObject *parent)
    : TFormQRList4(SheetGeometry(), parent)
{ }

TFormQRList4::TFormQRList4(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList3(geometry, parent)
{
    // Constructor bodies run from the base outwards, so this replaces the name "FormQRList3" set
    // just before.
    setObjectName(QStringLiteral("FormQRList4"));
}

TQRSheetGeometry TFormQRList5::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Portrait;
    g.TopMargin = 10;
    g.BottomMargin = 10;
    g.LeftMargin = 20;
    g.RightMargin = 10;
    // The name column gives up 3.1 mm against sheet "4", which keeps the table at 76.5 + 9.8 +
    // 87.7 = 174.0 mm.
    g.NameWidth = 76.5;
    g.NumWidth = 9.8;
    g.ValueWidths = { 17.2, 17.5, 17.5, 17.2, 18.3 };
    g.NameSize = 9;
    g.NumSize = 10;
    g.ValueSize = 8;
    g.TitleSize = 10;
    return g;
}

TFormQRList5::TFormQRList5(QObject *parent)
    : TFormQRList5(SheetGeometry(), parent)
{ }

TFormQRList5::TFormQRList5(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList4(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList5"));
}

TQRSheetGeometry TFormQRList6::SheetGeometry()
{
    TQRSheetGeometry g;
    // Six values need 168.0 mm and the table 259.6 mm, which with both side margins takes 289.6 mm
    // of page width, hence landscape.
    g.Orientation = QPageLayout::Landscape;
    g.TopMargin = 20;
    g.BottomMargin = 10;
    g.LeftMargin = 15;
    g.RightMargin = 15;
    g.NameWidth = 81.8;
    g.NumWidth = 9.8;
    g.ValueWidths = { 27.8, 27.8, 27.8, 28.0, 27.8, 28.8 };
    g.NameSize = 10;
    g.NumSize = 10;
    g.ValueSize = 10;
    g.TitleSize = 10;
    return g;
}

TFormQRList6::TFormQRList6(QObject *parent)
    : TFormQRList6(SheetGeometry(), parent)
{ }

TFormQRList6::TFormQRList6(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList5(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList6"));
}

TQRSheetGeometry TFormQRList8::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Landscape;
    g.TopMargin = 20;
    g.BottomMargin = 10;
    g.LeftMargin = 15;
    g.RightMargin = 15;
    g.NameWidth = 79.6;
    g.NumWidth = 9.8;
    g.ValueWidths = { 20.4, 20.1, 20.1, 21.4, 21.4, 21.4, 21.2, 21.4 };
    g.NameSize = 10;
    g.NumSize = 9;
    g.ValueSize = 9;
    g.TitleSize = 10;
    return g;
}

TFormQRList8::TFormQRList8(QObject *parent)
    : TFormQRList8(SheetGeometry(), parent)
{ }

TFormQRList8::TFormQRList8(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList6(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList8"));
}

TQRSheetGeometry TFormQRList10::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Landscape;
    g.TopMargin = 20;
    g.BottomMargin = 10;
    g.LeftMargin = 15;
    g.RightMargin = 15;
    g.NameWidth = 69.1;
    g.NumWidth = 9.8;
    // Ten values take 175.1 mm; with the narrower name column the table is 254.0 mm wide, slightly
    // less than the 256.8 mm of sheet "8".
    g.ValueWidths = { 17.2, 16.9, 16.9, 16.9, 16.9, 18.0, 18.0, 18.0, 18.0, 18.3 };
    g.NameSize = 9;
    g.NumSize = 10;
    g.ValueSize = 8;
    g.TitleSize = 9;
    return g;
}

TFormQRList10::TFormQRList10(QObject *parent)
    : TFormQRList10(SheetGeometry(), parent)
{ }

TFormQRList10::TFormQRList10(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList8(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList10"));
}

TQRSheetGeometry TFormQRList12::SheetGeometry()
{
    TQRSheetGeometry g;
    g.Orientation = QPageLayout::Landscape;
    g.TopMargin = 20;
    g.BottomMargin = 10;
    // Side margins of 10 mm instead of 15 free 10 mm for the table, which is 53.2 + 7.9 + 204.6 =
    // 265.7 mm wide.
    g.LeftMargin = 10;
    g.RightMargin = 10;
    g.NameWidth = 53.2;
    g.NumWidth = 7.9;
    g.ValueWidths = { 17.2, 16.9, 16.9, 16.9, 16.9, 17.5, 17.5, 17.5, 17.5, 16.7, 16.4, 16.7 };
    g.NameSize = 9;
    g.NumSize = 8;
    g.ValueSize = 8;
    g.TitleSize = 8;
    return g;
}

TFormQRList12::TFormQRList12(QObject *parent)
    : TFormQRList12(SheetGeometry(), parent)
{ }

TFormQRList12::TFormQRList12(const TQRSheetGeometry &geometry, QObject *parent)
    : TFormQRList10(geometry, parent)
{
    setObjectName(QStringLiteral("FormQRList12"));
}
