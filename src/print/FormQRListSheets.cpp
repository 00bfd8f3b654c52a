/*
 * Keeps the measures of the column sheets in one table and builds a report from the row whose code
 * is asked for. The table is filled on the first call of ColumnSheets and is const from then on.
 * CreateColumnSheet walks it from the top and hands the matching row to one TFormQRList2
 * constructor.
 */
#include "print/FormQRListSheets.h"

namespace {
struct TMargins
{
    // Braces fill these by position: {20, 10, 15, 15} is 20 at the top, 10 at the bottom and 15 at
    // both sides.
    double Top, Bottom, Left, Right;
};
struct TTypeSizes
{
    double Name, Num, Value, Title;
};

// Fields not set here keep their TQRSheetGeometry defaults, so these sheets get no explanations or
// code column.
TColumnSheet Sheet(const char *code, QPageLayout::Orientation orientation, TMargins margins,
                   double nameWidth, double numWidth, QList<double> valueWidths, TTypeSizes sizes,
                   int enabledValues = -1)
{
    TQRSheetGeometry g;
    g.Orientation = orientation;
    g.TopMargin = margins.Top;
    g.BottomMargin = margins.Bottom;
    g.LeftMargin = margins.Left;
    g.RightMargin = margins.Right;
    g.NameWidth = nameWidth;
    g.NumWidth = numWidth;
    g.ValueWidths = std::move(valueWidths);
    g.EnabledValues = enabledValues;
    g.NameSize = sizes.Name;
    g.NumSize = sizes.Num;
    g.ValueSize = sizes.Value;
    g.TitleSize = sizes.Title;
    return {QString::fromLatin1(code), g};
}

constexpr auto Portrait = QPageLayout::Portrait;
constexpr auto Landscape = QPageLayout::Landscape;
constexpr TMargins PortraitMargins{10, 10, 20, 10};
constexpr TMargins LandscapeMargins{20, 10, 15, 15};
} // namespace

// Row "2" is the default TQRSheetGeometry, so changing those defaults changes that sheet too.
const QList<TColumnSheet> &ColumnSheets()
{
    // Widths in millimetres, type sizes in points: name, number, values, title.
    static const QList<TColumnSheet> sheets = {
        Sheet("1", Portrait, PortraitMargins, 118.8, 18.3, {38.1, 0}, {10, 10, 10, 10}, 1),
        {QStringLiteral("2"), TQRSheetGeometry()},
        Sheet("3", Portrait, PortraitMargins, 79.6, 9.8, {28.6, 27.8, 28.8}, {10, 10, 10, 10}),
        Sheet("4", Portrait, PortraitMargins, 79.6, 9.8, {21.7, 22.0, 20.9, 21.4}, {10, 9, 9, 10}),
        Sheet("5", Portrait, PortraitMargins, 76.5, 9.8, {17.2, 17.5, 17.5, 17.2, 18.3}, {9, 10, 8, 10}),
        Sheet("6", Landscape, LandscapeMargins, 81.8, 9.8, {27.8, 27.8, 27.8, 28.0, 27.8, 28.8},
              {10, 10, 10, 10}),
        Sheet("8", Landscape, LandscapeMargins, 79.6, 9.8, {20.4, 20.1, 20.1, 21.4, 21.4, 21.4, 21.2, 21.4},
              {10, 9, 9, 10}),
        Sheet("10", Landscape, LandscapeMargins, 69.1, 9.8,
              {17.2, 16.9, 16.9, 16.9, 16.9, 18.0, 18.0, 18.0, 18.0, 18.3}, {9, 10, 8, 9}),
        Sheet("12", Landscape, {20, 10, 10, 10}, 53.2, 7.9,
              {17.2, 16.9, 16.9, 16.9, 16.9, 17.5, 17.5, 17.5, 17.5, 16.7, 16.4, 16.7}, {9, 8, 8, 8}),
    };
    return sheets;
}

// The code must match exactly: "7" or " 3" finds no row and gives null, which the caller has to
// test.
std::unique_ptr<TFormQRList2> CreateColumnSheet(const QString &code, QObject *parent)
{
    for (const TColumnSheet &sheet : ColumnSheets())
        if (sheet.Code == code)
            return std::make_unique<TFormQRList2>(sheet.Code, sheet.Geometry, parent);
    return nullptr;
}
