/*
 * Words the reporting period for a statement with two value columns, the period itself and the
 * same one a year earlier. PeriodText builds the phrase, and the caption and both column headings
 * put a prefix before it, so their wording stays in step.
 */
#include "print/QRForm2N.h"

#include "model/LongDateGenitive.h"
#include "print/QRLabel.h"

TQRSheetGeometry TQRForm2N::SheetGeometry()
{
    // A4 portrait, 180 mm of table between the margins of sheet "2".
    TQRSheetGeometry g;
    g.NotesWidth = 16.0;
    g.NameWidth = 88.0;
    g.NumWidth = 12.0;
    g.ValueWidths = { 32.0, 32.0 };
    g.TitleSize = 9;
    g.NumSize = 9;
    g.ValueSize = 9;
    g.TitlesOnEveryPage = true;
    return g;
}

TQRForm2N::TQRForm2N(QObject *parent)
    : TQRFormStatement(SheetGeometry(), StatementLayout(), parent)
{
    setObjectName(QStringLiteral("QRForm2N"));
}

// Whole months within one year get short forms: January to December 2025 gives the year alone, a
// single month its name, January to March two names with a dash. Other periods, such as 1 December
// 2025 to 28 February 2026, are written with both full dates.
QString TQRForm2N::PeriodText(const QDate &first, const QDate &last)
{
    if (!first.isValid() || !last.isValid())
        return QString();
    const bool monthStart = first.day() == 1;
    const bool monthEnd = last.addDays(1).day() == 1;
    if (monthStart && monthEnd && first.year() == last.year()) {
        if (first.month() == 1 && last.month() == 12)
            return QStringLiteral("%1 г.").arg(last.year());
        const QString from = LongMonthName(first.month()).toLower();
        if (first.month() == last.month())
            return QStringLiteral("%1 %2 г.").arg(from).arg(last.year());
        return QStringLiteral("%1 - %2 %3 г.").arg(from, LongMonthName(last.month()).toLower()).arg(last.year());
    }
    return QStringLiteral("с %1 по %2").arg(LongDateGenitive(first), LongDateGenitive(last));
}

// The earlier end is found through the day after it, so that a month end stays one: 28 February
// 2025 becomes 1 March 2025, 1 March 2024, then 29 February 2024. Subtracting a year directly
// would give 28 February 2024, and PeriodText would switch to full dates.
QStringList TQRForm2N::ColumnHeadings(const QDate &first, const QDate &last)
{
    if (!first.isValid() || !last.isValid())
        return {};
    // The same months a year before (29 February gives way to the 28th).
    return { QStringLiteral("За ") + PeriodText(first, last),
        QStringLiteral("За ") + PeriodText(first.addYears(-1), last.addDays(1).addYears(-1).addDays(-1)) };
}

QString TQRForm2N::PeriodCaption(const QDate &first, const QDate &last) const
{
    return QStringLiteral("за ") + PeriodText(first, last);
}

QStringList TQRForm2N::ValueHeadings(const QDate &first, const QDate &last) const
{
    return ColumnHeadings(first, last);
}
