#pragma once

#include "print/ExportFilter.h"

// One line of the file per printed line, its texts separated by Separator (","), quoted
// where they hold the separator, a quote or a line break.
class TQRCSVFilter : public TQRExportFilter
{
public:
    QString description() const override { return QStringLiteral("Текст страниц с разделителями"); }
    QString extension() const override { return QStringLiteral("CSV"); }
    void exportPages(const QList<TQRPage> &pages, const QString &title,
                     const QString &fileName) const override;
    QChar Separator = QLatin1Char(',');
};
