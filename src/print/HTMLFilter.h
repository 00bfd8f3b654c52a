#pragma once

#include "print/ExportFilter.h"

// One HTML document; every page a box of the paper's size with each text and rule at its
// place in millimetres.
class TQRHTMLFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Страницы в HTML"); }
    QString extension() const override { return QStringLiteral("HTML"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
};
