#pragma once

#include "print/ExportFilter.h"

// An RTF document with the paper size of the report: every text in a frame at its place
// on its page, pages separated by page breaks.
class TQRRTFFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Страницы в документе RTF"); }
    QString extension() const override { return QStringLiteral("RTF"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
};
