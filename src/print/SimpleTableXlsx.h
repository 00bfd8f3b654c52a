#pragma once

// A plain table handed over as a workbook (or a PDF file, or paper): title lines, one header row (frozen, repeated on
// printed pages) and rows whose numbers stay numbers in the given display format (texts stay
// texts, null values are empty cells). Used where a window's own table goes out as it is shown
// (the data window's comparison). Written whole or not at all; failures are EReportError.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QPagedPaintDevice;

// The same table on paper or in a PDF file: A4 landscape, the header repeated on every page,
// numbers right-aligned in the display format.
void PaintSimpleTable(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                      const QString &numberFormat, QPagedPaintDevice *device);
void WriteSimpleTablePdf(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                         const QString &numberFormat, const QString &fileName);

void WriteSimpleTableXlsx(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                          const QString &numberFormat, const QString &fileName);
