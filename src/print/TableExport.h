#pragma once

// A plain table (a header and rows of texts and numbers) written to a workbook or to a CSV
// file, whole or not at all: the file appears only when it is complete. Used for lists such
// as the history of figures. Throws EReportError.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Numbers (int, double) are written as numbers, everything else as text.
void WriteTableXlsx(const QString &fileName, const QString &sheetName, const QStringList &header,
                    const QList<QVariantList> &rows);
// UTF-8 with a byte order mark, ";" between fields (as spreadsheets read it in this locale),
// fields quoted where they need it.
void WriteTableCsv(const QString &fileName, const QStringList &header, const QList<QVariantList> &rows);
