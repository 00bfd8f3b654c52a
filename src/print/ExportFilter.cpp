/*
 * Supplies what the export filters share: the default route from a printer to exportPages, the
 * list of filters on offer, and the writing of finished bytes through CommitFile.
 */
#include "print/ExportFilter.h"

#include "print/CSVFilter.h"
#include "print/ExcelFilter.h"
#include "print/HTMLFilter.h"
#include "print/PDFFilter.h"
#include "print/QRPrinter.h"
#include "print/RTFFilter.h"
#include "print/ReportError.h"
#include "print/ReportTableFilter.h"
#include "print/SVGFilter.h"
#include "print/TextFilter.h"
#include "print/XlsxBook.h"


// Being virtual, this is the place for a filter that needs more of the printer than its pages and
// title.
void TQRExportFilter::exportReport(const TQRPrinter &printer, const QString &fileName) const
{
    exportPages(printer.pages(), printer.title(), fileName);
}

// Each call builds new filters, which the caller owns.
std::vector<std::unique_ptr<TQRExportFilter>> TQRExportFilter::standardFilters()
{
    std::vector<std::unique_ptr<TQRExportFilter>> out;
    out.push_back(std::make_unique<TQRTextFilter>());
    out.push_back(std::make_unique<TQRCSVFilter>());
    out.push_back(std::make_unique<TQRSVGFilter>());
    out.push_back(std::make_unique<TQRHTMLFilter>());
    out.push_back(std::make_unique<TQRExcelFilter>());
    out.push_back(std::make_unique<TQRRTFFilter>());
    out.push_back(std::make_unique<TQRPDFFilter>());
    // One class fills two entries; the constructor's argument selects the format.
    out.push_back(std::make_unique<TReportTableFilter>(TReportTableFilter::Xlsx));
    out.push_back(std::make_unique<TReportTableFilter>(TReportTableFilter::Csv));
    return out;
}

void TQRExportFilter::writeFile(const QString &fileName, const QByteArray &data)
{
    CommitFile(fileName, data);
}
