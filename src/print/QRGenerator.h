#pragma once

#include "print/QRPage.h"
#include "print/QREvaluator.h"

#include <QList>
#include <QVariant>

class TQRBand;
class TQRControl;
class TQRPrinter;
class TQuickRep;

// Lays a report's bands out into pages. step() runs until at least one more page is done
// (or the report ends), so a caller can hand pages over one by one.
class TQRGenerator
{
public:
    TQRGenerator(TQuickRep *report, TQRPrinter *out);

    // True while there is more to do. Throws EReportError on failure.
    bool step();
    bool done() const { return m_phase == Done; }
    int progress() const;

private:
    enum Phase { Begin, Records, Summary, Finish, Done };

    struct Placed
    {
        TQRControl *control;
        QString text;
        QRectF rect;      // relative to the band, mm
        double frameBottom;
    };

    TQREvalContext context() const;
    void startPage();
    void finishPage(bool last);
    void newPageOrColumn();
    void printChain(TQRBand *band);
    void printBand(TQRBand *band);
    double layoutBand(TQRBand *band, double width, QList<Placed> &placed);
    void drawBand(TQRBand *band, double x, double y, double width, double height,
                  const QList<Placed> &placed, bool notify = true);
    // Takes the last record's bands off the page and draws them again at the top of the
    // next one; false when they are not on this page or nothing else is.
    bool moveLastRecordToNextPage();
    double chainDesignHeight(TQRBand *band) const;
    bool isColumnBand(const TQRBand *band) const;
    void processRecord();
    void printGroupFooters(int fromLevel);
    void accumulateAll();
    // Starts the next part of a report printed in parts; false after the last.
    bool startNextPart();

    TQuickRep *m_rep;
    TQRPrinter *m_out;
    Phase m_phase = Begin;
    TQRPage m_page;
    bool m_pageOpen = false;
    double m_y = 0;
    double m_limit = 0;
    int m_column = 0;
    int m_part = 0;
    double m_columnTop = 0;
    int m_bodyBands = 0;
    int m_pagesDone = 0;
    int m_records = 0;
    int m_total = -1;
    QList<TQRBand *> m_groups;
    QList<QVariant> m_groupValues;
    bool m_firstRecord = true;
    QList<TQRControl *> m_aggregates;

    // The bands of the record printed last, as drawn, while they are on the current page.
    struct Drawn
    {
        TQRBand *band;
        QList<Placed> placed;
        double x, y, width, height;
    };
    struct LastRecord
    {
        int page = 0;
        qsizetype commands = 0;  // page commands before the record
        double top = 0;
        int bodyBandsBefore = 0;
        QList<Drawn> bands;
    };
    LastRecord m_last;
    bool m_recording = false;
};
