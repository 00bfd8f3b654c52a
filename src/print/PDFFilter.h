#pragma once

#include "print/ExportFilter.h"

// A PDF document, page for page as printed.
class TQRPDFFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Документ PDF"); }
    QString extension() const override { return QStringLiteral("PDF"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
};
