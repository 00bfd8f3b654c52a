#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TQRPage;
class TQRPrinter;

// Writes a report's pages to a file of another format. Failures throw EReportError; a file
// that could not be written completely is not left behind.
class TQRExportFilter
{
public:
    virtual ~TQRExportFilter() = default;
    // As shown in the save dialog's list, and the extension without the dot.
    virtual QString description() const = 0;
    virtual QString extension() const = 0;
    // Whether the filter writes the report's pages (false: the report's table of figures).
    virtual bool exportsPages() const { return true; }
    virtual void exportPages(const QList<TQRPage> &pages, const QString &title,
                             const QString &fileName) const = 0;
    virtual void exportReport(const TQRPrinter &printer, const QString &fileName) const;

    // The filters the preview offers, in the order of its save dialog: text, comma-separated
    // text, SVG picture, HTML, spreadsheet of the pages, RTF, PDF, then the report's table as
    // a spreadsheet and as CSV.
    static std::vector<std::unique_ptr<TQRExportFilter>> standardFilters();

protected:
    // Writes the whole file or nothing; throws EReportError.
    static void writeFile(const QString &fileName, const QByteArray &data);
};
