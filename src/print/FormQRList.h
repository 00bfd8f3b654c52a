#pragma once

#include "print/QuickRep.h"

#include <QFont>
#include <memory>

class TDataSet;
class TQRLabel;
class TQRSysData;
class TReportDataSource;

// The base of every print sheet of the program: an A4 report in Arial 10 pt, millimetres, with
// the bands in print order and the headings every sheet shares: the running page header from
// page 2 on ("Стр. " and the page number at the right), the title with the organisation, the
// report title and the period, and the page footer with the organisation (from page 2 on) and
// the date and time of printing. Prints nothing when it has no records.
//
// Controls are found by their object names (report->findChild<TQRLabel *>("LPeriod")): the
// names are the contract between a sheet and the code that fills it. GUI thread only.
class TFormQRList : public TQuickRep
{
    Q_OBJECT
public:
    explicit TFormQRList(QObject *parent = nullptr);
    ~TFormQRList() override;

    TQRBand *PageHeaderBand = nullptr; // formerly PageHeaderBand1
    TQRBand *TitleBand = nullptr; // formerly TitleBand1
    TQRBand *TitleChildBand = nullptr;
    TQRBand *ColumnHeaderBand = nullptr; // formerly ColumnHeaderBand1
    TQRBand *DetailBand = nullptr; // formerly DetailBand1
    TQRBand *SummaryBand = nullptr; // formerly SummaryBand1
    TQRBand *PageFooterBand = nullptr; // formerly PageFooterBand1

    TQRLabel *LPageHeader = nullptr;
    TQRLabel *LPageNum = nullptr;
    TQRLabel *LOwner = nullptr;
    TQRLabel *LName = nullptr;
    TQRLabel *LPeriod = nullptr;
    TQRLabel *LFooterOwner = nullptr; // formerly LOwner1
    TQRSysData *PrintedAt = nullptr; // formerly QRSysData1
    // The rule over the page footer, as wide as the printed table.
    TQRLabel *LFooterRule = nullptr;

    // The records the sheet prints; the sheet owns them (and, with OwnDataSet, the data set
    // they are read from), so it can be regenerated from the preview while it lives.
    void SetRecords(std::unique_ptr<TReportDataSource> records);
    void OwnDataSet(std::unique_ptr<TDataSet> dataSet);
    TReportDataSource *Records() const { return m_records.get(); }

    // A label of the sheet by name, or null.
    TQRLabel *Label(const QString &name) const;

    // Arial (the sheets' face) of a size.
    static QFont ArialFont(double pointSize, bool bold = false, bool italic = false);
    static QFont TimesFont(double pointSize, bool bold = false, bool italic = false);

protected:
    // Report before-print: title, page header text and the footer's organisation from the
    // headings. Descendants add their own steps after calling this one.
    virtual void FormQRListBeforePrint(bool &printReport);
    void PageHeaderBandBeforePrint(bool &printBand); // formerly PageHeaderBand1BeforePrint
    void PageFooterBandBeforePrint(bool &printBand); // formerly PageFooterBand1BeforePrint
    // Places the controls whose place depends on the printed width (mm); called by the base
    // with the usable width and again by sheets that set their own page or table width.
    virtual void ArrangeBands(double width);

private:
    std::unique_ptr<TDataSet> m_dataSet;
    std::unique_ptr<TReportDataSource> m_records;
};
