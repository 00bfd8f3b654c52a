#pragma once

#include "print/ExportFilter.h"

// The preview's table exports: a report printed on a column sheet goes out as the table of
// its figures (ReportTable.h) instead of a picture of its pages, as a spreadsheet or as
// CSV. Reports without a table (error lists, grids) are refused with a message.
class TReportTableFilter : public TQRExportFilter
{
public:
    enum Kind { Xlsx, Csv };
    explicit TReportTableFilter(Kind kind) : m_kind(kind) { }

    QString description() const override;
    QString extension() const override;
    bool exportsPages() const override { return false; }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
    void exportReport(const TQRPrinter &printer, const QString &fileName) const override;

private:
    Kind m_kind;
};
