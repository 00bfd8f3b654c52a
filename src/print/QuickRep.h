#pragma once

#include "print/QRBand.h"
#include "print/QRTypes.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QPrinter;
class QTimer;
class TQRGenerator;
class TQRPrinter;
class TQRPreviewInterface;
class TReportDataSource;

// A band report: page settings, bands in print order and the records they print.
//
//   TQuickRep rep;                                   // a print sheet derives from it
//   rep.Page.Orientation = QPageLayout::Landscape;   // margins in mm
//   rep.setDataSource(&records);                     // TReportDataSource, not owned
//   TQRBand *detail = rep.addBand(rbDetail, "DetailBand");
//   auto *name = new TQRDBText(detail, "NAME");      // controls are children of their band
//   name->setGeometry(0, 0, 80, 5);                  // mm from the band's top left
//   name->AutoStretch = true;                        // the band grows with the text
//   name->Frame.DrawLeft = name->FrameToBandBottom = true;
//   rep.previewModal();                              // or prepare() + attachPreview()
//
// Generating
// lays the bands out into pages (TQRPrinter); previewing hands the pages to the installed
// preview handler. Lives on the GUI thread; generation for a preview runs there in steps of
// one page, driven by a zero timer, so the preview shows the first pages at once.
class TQuickRep : public QObject
{
    Q_OBJECT
public:
    explicit TQuickRep(QObject *parent = nullptr);
    ~TQuickRep() override;

    TQRPageSettings Page;
    QString ReportTitle;
    // Print the page header on page 1 / the page footer on the last page.
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    // Without records: print the title, headers and summary anyway (off: no pages at all).
    bool PrintIfEmpty = true;
    // A report wider than its page prints in parts, one after the other: every record with the
    // controls of part 0 (TQRControl::Part) and those of every part, then from a new page every
    // record again with those of part 1, and so on. The title prints on the first page, the
    // summary after the last part; totals count each record once.
    int Parts = 1;

    QFont font() const { return m_font; }
    void setFont(const QFont &f) { m_font = f; }

    // The records; not owned. Null: the report prints no detail bands.
    void setDataSource(TReportDataSource *data) { m_data = data; }
    TReportDataSource *dataSource() const { return m_data; }

    // Bands are owned by the report and print in their type's place; several bands of one
    // type print in the order they were added.
    TQRBand *addBand(TQRBandType type, const QString &name = QString());
    TQRBand *addChildBand(TQRBand *parentBand, const QString &name = QString());
    QList<TQRBand *> bands() const { return m_bands; }
    TQRBand *bandOfType(TQRBandType type) const;

    // Handlers: before generation (may cancel it), after printing and when the preview that
    // showed the report closed.
    std::function<void(TQuickRep *sender, bool &printReport)> BeforePrint;
    std::function<void(TQuickRep *sender)> AfterPrint;
    std::function<void(TQuickRep *sender)> AfterPreview;
    // Runs as a generation starts, before the bands are laid out into pages: a report whose
    // bands depend on the page (a grid's columns) sets them for the page set now.
    std::function<void(TQuickRep *sender)> BeforeLayout;

    // State while generating.
    int pageNumber() const { return m_pageNumber; }
    int recordNumber() const { return m_recordNumber; }
    QDateTime printDateTime() const { return m_printDateTime; }
    bool isGenerating() const { return m_generator != nullptr; }

    // The pages of the last generation (null before the first).
    TQRPrinter *qrPrinter() const;

    // Generates every page at once (no window). Throws on failure.
    TQRPrinter *generate();
    // Generates every page with the progress window "Создание отчета"; false when the user
    // cancelled it (the pages are then incomplete).
    bool prepare();
    // Hands the generated pages to the preview without showing it; generates them first (with
    // the progress window) when there are none yet.
    void attachPreview();
    // Starts a generation in steps and shows the preview at once / modally.
    void preview();
    void previewModal();
    // Generates and prints on 'printer' (all pages).
    void print(QPrinter *printer);
    // Starts a new generation whose pages replace the current ones; returns the new pages.
    // The previous pages are deleted once control returns to the event loop.
    TQRPrinter *regenerate();
    // The preview that showed these pages closed or let them go.
    void previewClosed(TQRPrinter *printer);

    // Installs the handler the preview calls go to (not owned; null restores the default,
    // the program's shared preview window).
    static void setPreviewInterface(TQRPreviewInterface *handler);
    static TQRPreviewInterface *previewInterface();

    // Maps the report fonts of the forms to the installed metric-compatible fonts.
    static void installFontSubstitutions();

signals:
    void generationProgress(int percent);
    void generationFinished();

private:
    friend class TQRGenerator;
    // Stops a generation under way; its pages are marked cancelled.
    void cancelGeneration();
    TQRPrinter *startGeneration();
    // Starts a generation made page by page by the zero timer, its first page at once.
    TQRPrinter *startSteppedGeneration();
    // Makes the remaining pages. `goOn` (may be empty) hears the progress after each page and
    // cancels the generation by returning false: then false. Throws what a page threw.
    bool generateAll(const std::function<bool(int progress)> &goOn);
    void stepGeneration();
    void finishGeneration(bool failed);

    QFont m_font;
    TReportDataSource *m_data = nullptr;
    QList<TQRBand *> m_bands;
    QPointer<TQRPrinter> m_printer;
    std::unique_ptr<TQRGenerator> m_generator;
    QTimer *m_timer = nullptr;
    int m_pageNumber = 0;
    int m_recordNumber = 0;
    QDateTime m_printDateTime;
};
