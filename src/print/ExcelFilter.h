#pragma once

#include "print/ExportFilter.h"

// A spreadsheet (XLSX): one sheet, one row per printed line, texts in the columns their
// left edges fall into; texts that read as numbers are stored as numbers.
class TQRExcelFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Рисунок страниц в книге Excel"); }
    QString extension() const override { return QStringLiteral("XLSX"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
};
