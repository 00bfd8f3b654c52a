#pragma once

#include "print/FormQRList.h"

#include <QHash>
#include <QList>
#include <QPageLayout>

#include <memory>

struct TReportTable;

class TQRDBText;

// Page and column geometry of a column sheet (mm, type sizes in points).
struct TQRSheetGeometry
{
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double TopMargin = 10, BottomMargin = 10, LeftMargin = 20, RightMargin = 10;
    // The explanations column ("Пояснения") at the left of the row name (0: none); its cells
    // stay empty for the number of the explanation written by hand.
    double NotesWidth = 0;
    double NameWidth = 89.2;
    // The indicator-code column between the row name and the row number (0: none).
    double CodeWidth = 0;
    double NumWidth = 12.4;
    QList<double> ValueWidths { 36.8, 36.8 };
    // Value controls that print (the others exist but are disabled); -1: all.
    int EnabledValues = -1;
    double NameSize = 10, NumSize = 10, ValueSize = 10, TitleSize = 10;
    // The column titles head every page (in the column header band) and no column numbers
    // are printed, as on the statutory forms of the current edition; otherwise the titles
    // print once under the title and the numbers head every page.
    bool TitlesOnEveryPage = false;
};

// The column sheet: a report of the work table's rows as a ruled table with the row name, the
// row number and value columns, under a title with the organisation, the report title, the
// period, the form number and the unit, and the signatures of the head and the chief
// accountant below. The code that fills the sheet binds value column i through the controls
// LValue<i> (data field), LTitleValue<i> (title) and LNumberValue<i> (column number); the
// numbering has no gaps (formerly LValueColN<i>, LNameColN<i>, LNumColN<i>).
// Sheet "2": two value columns.
class TFormQRList2 : public TFormQRList
{
    Q_OBJECT
public:
    explicit TFormQRList2(QObject *parent = nullptr);
    // A column sheet of the family (print/FormQRListSheets.h): its code names it
    // ("FormQRList" and the code).
    TFormQRList2(const QString &code, const TQRSheetGeometry &geometry, QObject *parent = nullptr);

    // The sheet code of the template field REPORT.REPORT this sheet prints.
    virtual QString SheetCode() const { return m_code; }
    // Whether the sheet has the statutory code block.
    virtual bool IsOfficial() const { return false; }
    // Value columns the sheet has (controls LValue1..n).
    int ValueColumnCount() const;
    // Width of the printed table (mm).
    double TableWidth() const;
    const TQRSheetGeometry &Geometry() const { return m_geometry; }
    // Makes a table of the report's figures say what this sheet prints: the titles of the
    // name and code columns (the template's), the row number in the code column with the
    // row's code after the name. The statutory forms add their own heads, rows and codes.
    virtual void AdaptTable(TReportTable &table) const;
    // Whether the code column prints the form's own code of a row (ROWCODE) where the row has
    // one, instead of the row number followed by the code after the name.
    virtual bool FormRowCodes() const { return false; }
    // The code column's title: the template's title of what the column holds, the form's
    // code or the row's number (the data window heads that column so too).
    QString CodeColumnTitle(const QString &rowNumTitle, const QString &rowCodeTitle) const;

    TQRBand *TitlesOnceBand = nullptr; // formerly ChildBand1
    TQRLabel *LSummary = nullptr;
    TQRLabel *LFormCode = nullptr;
    TQRLabel *LUnit = nullptr;
    TQRLabel *LTitleName = nullptr; // formerly LNameCol
    TQRLabel *LTitleRowNo = nullptr; // formerly LNameCol2
    TQRLabel *LNumberName = nullptr; // formerly LNumCol1
    TQRLabel *LNumberRowNo = nullptr; // formerly LNumCol2
    TQRDBText *LValueName = nullptr; // formerly LValueCol1
    TQRDBText *LValueRowNo = nullptr; // formerly LValueCol2
    TQRLabel *LChief = nullptr;
    TQRLabel *LChiefName = nullptr;
    TQRLabel *LMainAcc = nullptr;
    TQRLabel *LMainAccName = nullptr;
    // The band that holds the column titles (TitlesOnceBand, or ColumnHeaderBand when they head
    // every page).
    TQRBand *TitlesBand = nullptr;

    // Digits of a row number (the template's ROWNUMSIZE): the code column pads a shorter
    // number with zeros, as the data window shows it; 0: as the records give it.
    int RowNumSize = 0;
    // A row number as the code column prints it.
    QString RowNumberText(const QString &text) const;

    // The report's figures as a table, taken when the sheet was built, for the preview's
    // table exports; null for a sheet printed from other records.
    std::shared_ptr<const TReportTable> Table;

protected:
    TFormQRList2(const TQRSheetGeometry &geometry, QObject *parent);
    // The printed row name: the name followed by "(" code ")" when the row has a code.
    virtual void LValueNamePrint(QString &value); // formerly LValueCol1Print
    void ArrangeBands(double width) override;
    // Before printing: the decimals each value column prints with (see AlignedValue).
    void FormQRListBeforePrint(bool &printReport) override;
    // A value of a column whose display format leaves decimals out where they are zero
    // ("#,##0.##") prints with as many decimals as the column's longest value, so the values
    // of one column line up on the decimal comma.
    static QString AlignedValue(const QString &text, int decimals);
    static int DecimalsOf(const QString &text);

    // Left edges of the table's columns and its right edge (mm from the left margin):
    // [explanations,] name, [code,] number, value columns.
    QList<double> ColumnEdges() const;
    // The index of the row-name column in ColumnEdges (1 with the explanations column).
    int NameColumn() const { return m_geometry.NotesWidth > 0 ? 1 : 0; }
    // A vertical rule at x from 'top' down to the bottom of the band, however it stretches.
    TQRLabel *AddRule(TQRBand *band, double x, double top = 0, const QString &name = QString());
    // A horizontal rule over [x, x + width] at the band's top or bottom.
    TQRLabel *AddHLine(
        TQRBand *band, double x, double width, bool top, const QString &name = QString());

private:
    void Build();
    QString m_code = QStringLiteral("2");
    TQRSheetGeometry m_geometry;
    QHash<QString, int> m_decimals; // value control -> decimals to print
};
