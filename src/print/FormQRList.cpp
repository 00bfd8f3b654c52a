/*
 * Lays out the bands and headings common to the sheets derived from this class and fills the
 * repeated headings when printing starts. The constructor makes the controls, hooks the
 * before-print handlers and places everything by the page width. The caller then sets the records,
 * the report title and the LOwner and LPeriod captions, and these must be in place before
 * printing, because the page header and the footer are copied from them at that moment.
 */
#include "print/FormQRList.h"

#include "components/db/DataSet.h"
#include "print/QRLabel.h"
#include "print/QRSysData.h"
#include "print/ReportDataSource.h"

TFormQRList::TFormQRList(QObject *parent)
    : TQuickRep(parent)
{
    setObjectName(QStringLiteral("FormQRList"));
    setFont(ArialFont(10));
    Page.PaperSize = QPageSize::A4;
    Page.Orientation = QPageLayout::Portrait;
    Page.TopMargin = 10;
    Page.BottomMargin = 10;
    Page.LeftMargin = 20;
    Page.RightMargin = 10;
    FirstPageHeader = false;
    LastPageFooter = true;
    PrintIfEmpty = false;

    PageHeaderBand = addBand(rbPageHeader, QStringLiteral("PageHeaderBand"));
    PageHeaderBand->setFont(ArialFont(10, false, true));
    PageHeaderBand->Height = 7;
    LPageHeader = new TQRLabel(PageHeaderBand);
    LPageHeader->setObjectName(QStringLiteral("LPageHeader"));
    LPageHeader->AutoStretch = true;
    LPageHeader->WordWrap = true;
    LPageNum = new TQRLabel(PageHeaderBand, QStringLiteral("Стр."));
    LPageNum->setObjectName(QStringLiteral("LPageNum"));
    LPageNum->Alignment = Qt::AlignRight;

    TitleBand = addBand(rbTitle, QStringLiteral("TitleBand"));
    TitleBand->setFont(ArialFont(12));
    TitleBand->Height = 16;
    LOwner = new TQRLabel(TitleBand);
    LOwner->setObjectName(QStringLiteral("LOwner"));
    LOwner->setFont(ArialFont(10));
    LOwner->Alignment = Qt::AlignHCenter;
    LName = new TQRLabel(TitleBand);
    LName->setObjectName(QStringLiteral("LName"));
    LName->setFont(ArialFont(14, true));
    LName->Alignment = Qt::AlignHCenter;
    LName->AutoStretch = true;
    LName->WordWrap = true;

    TitleChildBand = addChildBand(TitleBand, QStringLiteral("TitleChildBand"));
    TitleChildBand->Height = 8;
    LPeriod = new TQRLabel(TitleChildBand);
    LPeriod->setObjectName(QStringLiteral("LPeriod"));
    LPeriod->setFont(ArialFont(12));
    LPeriod->Alignment = Qt::AlignHCenter;

    ColumnHeaderBand = addBand(rbColumnHeader, QStringLiteral("ColumnHeaderBand"));
    // Zero height keeps this band and the summary from taking room on sheets that put nothing in
    // them.
    ColumnHeaderBand->Height = 0;
    DetailBand = addBand(rbDetail, QStringLiteral("DetailBand"));
    DetailBand->Height = 5;
    SummaryBand = addBand(rbSummary, QStringLiteral("SummaryBand"));
    SummaryBand->Height = 0;

    PageFooterBand = addBand(rbPageFooter, QStringLiteral("PageFooterBand"));
    PageFooterBand->setFont(ArialFont(8));
    PageFooterBand->Height = 6;
    LFooterRule = new TQRLabel(PageFooterBand);
    LFooterRule->setObjectName(QStringLiteral("LFooterRule"));
    LFooterRule->Frame.DrawTop = true;
    LFooterRule->Frame.Width = 0.5;
    LFooterOwner = new TQRLabel(PageFooterBand);
    LFooterOwner->setObjectName(QStringLiteral("LFooterOwner"));
    PrintedAt = new TQRSysData(PageFooterBand, TQRSysData::qrsDateTime);
    PrintedAt->setObjectName(QStringLiteral("PrintedAt"));
    PrintedAt->Alignment = Qt::AlignRight;

    // The handler is virtual and is called when printing starts, so a descendant's override runs
    // even though the hook is set here.
    BeforePrint = [this](TQuickRep *, bool &printReport) { FormQRListBeforePrint(printReport); };
    PageHeaderBand->BeforePrint
        = [this](TQRBand *, bool &printBand) { PageHeaderBandBeforePrint(printBand); };
    PageFooterBand->BeforePrint
        = [this](TQRBand *, bool &printBand) { PageFooterBandBeforePrint(printBand); };

    // Virtual calls in a constructor do not reach descendants, so the class is named outright; a
    // sheet that changes its width has to call ArrangeBands again itself.
    TFormQRList::ArrangeBands(Page.usableWidth());
}

TFormQRList::~TFormQRList()
{
    // The records go before the data set they read.
    setDataSource(nullptr);
    m_records.reset();
    m_dataSet.reset();
}

void TFormQRList::ArrangeBands(double width)
{
    // On the default page the width is 210 - 20 - 10 = 180 mm: the header text ends at 148 and the
    // page number takes 150 to 180.
    LPageHeader->setGeometry(0, 1, width - 32, 4.5);
    LPageNum->setGeometry(width - 30, 1, 30, 4.5);
    LOwner->setGeometry(0, 1, width, 4.5);
    LName->setGeometry(0, 7, width, 7);
    LPeriod->setGeometry(0, 1, width, 5.5);
    LFooterOwner->setGeometry(0, 1, width - 45, 4);
    PrintedAt->setGeometry(width - 45, 1, 45, 4);
    LFooterRule->setGeometry(0, 0, width, 0.5);
}

void TFormQRList::SetRecords(std::unique_ptr<TReportDataSource> records)
{
    m_records = std::move(records);
    setDataSource(m_records.get());
}

void TFormQRList::OwnDataSet(std::unique_ptr<TDataSet> dataSet)
{
    // The records may still read the data set held before, so replace the two together and not
    // this one alone.
    m_dataSet = std::move(dataSet);
}

TQRLabel *TFormQRList::Label(const QString &name) const
{
    // The search goes down through the bands, so a name should be used once per sheet: with
    // duplicates, just one of the labels is returned.
    return findChild<TQRLabel *>(name);
}

QFont TFormQRList::ArialFont(double pointSize, bool bold, bool italic)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont TFormQRList::TimesFont(double pointSize, bool bold, bool italic)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void TFormQRList::FormQRListBeforePrint(bool &)
{
    // A title may hold line breaks (the error list's does): they break the title's lines and
    // become spaces in the one-line page header.
    QString title = ReportTitle;
    // Pairs are replaced before single returns; the other way round, "\r\n" would become two line
    // breaks.
    title.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    LName->Caption = title;
    // Joins the lines and squeezes the spaces: the title "Errors\r\nForm 2" with the period "May"
    // gives "Errors Form 2 May".
    LPageHeader->Caption = title.simplified() + QLatin1Char(' ') + LPeriod->Caption;
    LFooterOwner->Caption = LOwner->Caption;
}

void TFormQRList::PageHeaderBandBeforePrint(bool &)
{
    LPageNum->Caption = QStringLiteral("Стр. %1").arg(pageNumber());
}

void TFormQRList::PageFooterBandBeforePrint(bool &)
{
    // Page 1 already names the organisation in its title. Only the label is switched off, so the
    // date and the rule still print there.
    LFooterOwner->Enabled = pageNumber() > 1;
}
