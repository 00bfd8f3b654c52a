#pragma once

#include "print/ExportFilter.h"

// One SVG picture holding every page one below the other (in place of a metafile).
class TQRSVGFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Рисунки страниц SVG"); }
    QString extension() const override { return QStringLiteral("SVG"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
};
