#pragma once

// A plain table handed over as a workbook: title lines, one header row (frozen, repeated on
// printed pages) and rows whose numbers stay numbers in the given display format (texts stay
// texts, null values are empty cells). Used where a window's own table goes out as it is shown
// (the data window's comparison). Written whole or not at all; failures are EReportError.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

void WriteSimpleTableXlsx(const QStringList &title, const QStringList &header, const QList<QVariantList> &rows,
                          const QString &numberFormat, const QString &fileName);
