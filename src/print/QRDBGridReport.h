#pragma once

// Printing a grid as it looks on the screen: the grid's visible columns in their order, with
// their titles, widths, alignments and fonts, one printed line per record (optionally only the
// selected rows), a title, page header and footer, the date and the page number on every page.
// Build() makes a band report (TQuickRep) from the grid's state at that moment; Preview() shows
// it in the program's preview window, modally.
//
//   TQRDBGridReport gridReport;
//   gridReport.SetDBGrid(window->mainGrid());        // any TrDBGrid (a QTableView over a data set)
//   gridReport.ReportTitle = window->windowTitle();
//   gridReport.PageHeader.Value = {"REPORTTITLE"};
//   gridReport.PageHeader.ValueAsExpr = true;
//   gridReport.Preview();
//
// Lengths are millimetres; a grid's pixels become millimetres by the screen's vertical pixels
// per inch, and a column is widened where its title's longest word or one of its texts in the
// printed font would not fit (a 12-digit taxpayer number is never cut); titles wrap onto as
// many lines as they need. No column is left out: a grid wider than the page prints in parts
// (TQuickRep::Parts), every record with the columns that fit across the page, then every
// record again with the next ones, each part from a new page, with the key columns at the left
// of every part to name the row (the grid's fixed columns, or its first column; as many as
// leave half of the page to the others); a column wider than the page is narrowed to it and
// its texts wrap. Build() splits the columns for the page set then, and a generation on
// another page (the preview's page setup) splits them anew. A table view over another model (a QTableWidget) prints the same
// way, its columns read by their display texts; a data-aware grid bound to no data set builds
// nothing. GUI thread only.

#include "print/QRTypes.h"
#include "print/rQRBand.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;

class TDataSet;
class TGridReportSource;
class TQRBand;
class TQuickRep;

// Which rules a grid report draws.
enum TrGridLines { glVertical, glHorizontal, glBoth, glNone };

class TQRDBGridReport : public QObject
{
    Q_OBJECT

public:
    explicit TQRDBGridReport(QObject *parent = nullptr);
    ~TQRDBGridReport() override;

    TQRPageSettings Page;
    // Runs after the bands have been built, before printing or preview.
    std::function<void(TQRDBGridReport *sender)> BeforePrint;
    bool AutoStretch = false;
    TrGridLines PrintGridLines = glBoth;
    bool SelectedRecordsOnly = false;
    // Titles and cells in the fonts of the grid's header and cells; off: everything in Font().
    bool UseGridSettings = true;
    QString ReportTitle;
    // Whether the page header prints on the first page too; off where the title band already
    // names the report there (the window's print, see PrintGrid).
    bool PageHeaderOnFirstPage = true;

    // The grid; forgotten when the grid is destroyed.
    QTableView *DBGrid() const { return m_grid; }
    void SetDBGrid(QTableView *grid) { m_grid = grid; }

    // The base font (Arial 10 pt); bands with ParentFont follow it.
    QFont Font() const { return m_font; }
    void SetFont(const QFont &font);

    TrQRBand Title;
    TrQRBand PageHeader;
    TrQRBand ColumnHeader;
    TrQRBand Detail;
    TrQRBand PageFooter;
    TrQRBand Summary;

    // Builds the report from the grid; false (and nothing built) without a grid, or with a
    // data-aware grid bound to no data set. Failures of the data set propagate.
    bool Build();
    // Builds and shows the report in the preview, modally, with the data set's display updates
    // switched off meanwhile; afterwards the data set is on the record that was current before.
    void Preview();
    // Builds and prints on 'printer' without preview.
    void Print(QPrinter *printer);

    // The report of the last Build (null before), and its records.
    TQuickRep *Report() const { return m_report.get(); }
    TGridReportSource *Records() const { return m_records.get(); }
    // The data set the grid shows, or null.
    TDataSet *DataSet() const;

    // Screen pixels to millimetres at 'dpi' pixels per inch; a font's height in millimetres.
    static double PixelsToMm(double pixels, double dpi);
    static double FontHeightMm(const QFont &font, double dpi);

private:
    // A printed column as the grid showed it at Build().
    struct TColumn
    {
        QString Title, FieldName;
        double Width = 0;  // mm: the screen's width, or what the texts need
        double Needed = 0; // mm the title's longest word and the longest text need
        bool Fixed = false;
        Qt::Alignment TitleAlignment, CellAlignment;
        std::optional<QFont> CellFont;
        std::optional<QColor> Background, Foreground;
    };
    // Puts the columns on the column header and detail bands for the report's page: in parts
    // when they do not fit across it.
    void LayOutColumns(TQuickRep *report);
    void SaveBookmark();
    void RestoreBookmark();

    QList<TColumn> m_columns;
    QFont m_titleFont, m_gridFont;
    TQRBand *m_header = nullptr;
    TQRBand *m_detail = nullptr;
    double m_laidOutWidth = 0;

    QPointer<QTableView> m_grid;
    QFont m_font;
    std::unique_ptr<TGridReportSource> m_records;
    std::unique_ptr<TQuickRep> m_report;
    struct Mark;
    std::unique_ptr<Mark> m_mark;
};

// Sets a grid report up as the window's print: 'title' (the window's caption) heads the first
// page in the title band and every further page in the page header.
void SetUpWindowPrint(TQRDBGridReport &report, QTableView *grid, const QString &title);

// Shows the grid of a child window in the preview as a report headed by 'title' (see
// SetUpWindowPrint): the frame's "print grid" command. Does nothing for a data-aware grid
// without a data set. Returns after the preview closed.
void PrintGrid(QTableView *grid, const QString &title);
