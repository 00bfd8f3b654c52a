#pragma once

// The exchange file of report figures: a UTF-8 XML document holding one or more filled
// reports, each with its template, period and organisation and the figures by row and column.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <KestrumReportData format="1" program="1.1.15">
//     <Entry>
//       <Template code="0710001" name="Бухгалтерский баланс"/>
//       <Period name="I квартал 2026 года" first="2026-01-01" last="2026-03-31"/>
//       <Organisation name="..." inn="7701234567"/>
//       <Row num="10" code="1110">            (a template row, by its number)
//         <Value col="1">1234.5</Value>      (COL1..COL25; a missing Value is empty)
//       </Row>
//       <FloatRow num="1" name="..." code="..."> (templates with a floating number of rows)
//         <Value col="3">-17</Value>
//       </FloatRow>
//     </Entry>
//   </KestrumReportData>
//
// Numbers are written in the C locale with full precision, so a round trip keeps them exact.
// Reading checks the whole document and refuses it with EExImpError, naming the line, before
// anything is imported.

#include "components/db/DBErrors.h"

#include <QDate>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QString>

class EExImpError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EExImpError"); }
};

inline constexpr int kExImpMaxColumns = 25;
// A year's reports of an organisation with many branches take some megabytes; a file far larger
// is not an exchange file, and is refused before it is read. Files are read as they go, so the
// memory an import takes is that of the figures read (about twice the file's size).
inline constexpr qint64 kExImpMaxFileSize = 64ll * 1024 * 1024;

struct TExImpRow
{
    int Num = 0;
    QString Code;
    QString Name;               // floating rows only
    QMap<int, double> Values;   // column number (1..25) -> value; absent: empty
};

struct TExImpEntry
{
    QString TemplateCode;
    QString TemplateName;
    QString PeriodName;
    QDate PeriodFirst;
    QDate PeriodLast;
    QString OrganisationName;
    QString OrganisationInn;    // empty when the organisation has none
    bool FloatRows = false;     // rows are floating rows (numbers of the entry, with names)
    QList<TExImpRow> Rows;
};

class TExImpFile
{
public:
    static QByteArray Write(const QList<TExImpEntry> &entries);
    static QList<TExImpEntry> Read(const QByteArray &data);
    // Reads from the device as it goes.
    static QList<TExImpEntry> Read(QIODevice *device);

    // Written atomically (a half-written file never replaces a good one).
    static void SaveToFile(const QString &fileName, const QList<TExImpEntry> &entries);
    static QList<TExImpEntry> LoadFromFile(const QString &fileName);
};
