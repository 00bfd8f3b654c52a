#pragma once

#include "print/ExportFilter.h"

// Plain text in UTF-8: each printed line on one line, texts near their place across the
// page (2 mm to the character), pages separated by a form feed.
class TQRTextFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Текст страниц"); }
    QString extension() const override { return QStringLiteral("TXT"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
};
