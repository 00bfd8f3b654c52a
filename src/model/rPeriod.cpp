/*
 * Converts between dates and reporting periods. Moving to a period shifts the date first, then
 * finds the number of the period holding it, and then sets both bounds from that number. The kind
 * is not stored: it is worked out from the two dates when asked for, and the name is built on that
 * result. Changing either public date can therefore change both kind and name.
 */
#include "model/rPeriod.h"

#include "model/LongDateGenitive.h"

namespace {

const char *const kRoman[] = {"I", "II", "III", "IV"};

// Floor division, so a day just before the first week start still falls into the week before.
int FloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    // C++ division rounds toward zero: -1 / 7 is 0 with remainder -1, so the differing signs lower
    // it to -1. An exact -7 / 7 is left at -1.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int(q);
}

QDate LastDayOfMonth(int year, int month)
{
    const QDate first(year, month, 1);
    return first.addDays(first.daysInMonth() - 1);
}

} // namespace

QDate TrPeriod::FirstWeekStart(int year)
{
    // The Monday of the week holding 1 January: J - w + 2 with w the weekday of J numbered from
    // Sunday = 1 to Saturday = 7.
    const QDate jan1(year, 1, 1);
    // Qt numbers Monday 1 to Sunday 7, and this turns Sunday into 1. For 2026, 1 January is a
    // Thursday: 4 becomes 5, and 2 - 5 = -3 days leads to Monday 29 December 2025.
    const int w = jan1.dayOfWeek() % 7 + 1;
    return jan1.addDays(2 - w);
}

int TrPeriod::PeriodNumber(int kind, const QDate &date)
{
    if (!date.isValid())
        return 0;
    const int m = date.month();
    switch (kind) {
    case pkYear:
        return date.year();
    case pkHalfYear:
        // June gives 6 / 7 + 1 = 1, July 7 / 7 + 1 = 2 and December 12 / 7 + 1 = 2.
        return m / 7 + 1;
    case pkQuarter:
        return (m - 1) / 3 + 1;
    case pkMonth:
        return m;
    case pkWeek:
        // The count belongs to the date's own year, so one week can have two numbers: 29 December
        // 2025 to 4 January 2026 is week 52 for 31 December and week 0 for 1 January.
        return FloorDiv(FirstWeekStart(date.year()).daysTo(date), 7);
    default:
        return 0;
    }
}

// The number is not checked against a range, so it should come from PeriodNumber or follow the
// same numbering.
void TrPeriod::SetByNumber(int number, int year, int kind)
{
    switch (kind) {
    case pkYear:
        Date1 = QDate(year, 1, 1);
        Date2 = QDate(year, 12, 31);
        break;
    case pkHalfYear:
        Date1 = QDate(year, 6 * number - 5, 1);
        Date2 = LastDayOfMonth(year, 6 * number);
        break;
    case pkQuarter:
        // Quarter 3 starts in month 3 * 3 - 2 = 7 and ends in month 9.
        Date1 = QDate(year, 3 * number - 2, 1);
        Date2 = LastDayOfMonth(year, 3 * number);
        break;
    case pkMonth:
        Date1 = QDate(year, number, 1);
        Date2 = LastDayOfMonth(year, number);
        break;
    case pkWeek:
        Date1 = FirstWeekStart(year).addDays(qint64(7) * number);
        Date2 = Date1.addDays(6);
        break;
    case pkDay:
        // Number and year are ignored here, so Date1 must be set beforehand, as SetPeriod does.
        Date2 = Date1;
        break;
    default:
        break;
    }
}

void TrPeriod::SetPeriod(int kind, int offset, const QDate &date)
{
    // An invalid date is stored as well, while Date2 keeps its old value.
    Date1 = date;
    if (!date.isValid())
        return;
    if (offset != 0) {
        switch (kind) {
        case pkYear:
        case pkHalfYear:
        case pkQuarter:
        case pkMonth: {
            const int step = kind == pkYear ? 12 : kind == pkHalfYear ? 6 : kind == pkQuarter ? 3 : 1;
            // Months counted from year 0, so the carry works the same way both directions.
            const qint64 months = qint64(date.year()) * 12 + (date.month() - 1) + qint64(offset) * step;
            const int year = FloorDiv(months, 12);
            const int month = int(months - qint64(year) * 12) + 1;
            // The 1st is used because the original day may not exist in the target month, such as
            // the 31st in February.
            Date1 = QDate(year, month, 1);
            break;
        }
        case pkWeek:
            Date1 = date.addDays(qint64(7) * offset);
            break;
        default:
            Date1 = date.addDays(offset);
            Date2 = Date1;
            return;
        }
    }
    // Uses the year of the shifted date, since the move may have crossed into another year.
    SetByNumber(PeriodNumber(kind, Date1), Date1.year(), kind);
}

int TrPeriod::PeriodKind() const
{
    if (!Date1.isValid() || !Date2.isValid() || Date1.year() != Date2.year())
        return pkInterval;
    // The years are known to be equal by now, so month and day settle it.
    if (Date1.month() == Date2.month() && Date1.day() == Date2.day())
        return pkDay;
    const int m1 = Date1.month();
    const int m2 = Date2.month();
    if (Date1.day() == 1) {
        if (m1 == 1 && m2 == 12 && Date2.day() == 31)
            return pkYear;
        if ((m1 == 1 && Date2 == QDate(Date2.year(), 6, 30))
            || (m1 == 7 && Date2 == QDate(Date2.year(), 12, 31)))
            return pkHalfYear;
        if ((m1 == 1 || m1 == 4 || m1 == 7 || m1 == 10) && m2 == m1 + 2
            && Date2 == LastDayOfMonth(Date2.year(), m2))
            return pkQuarter;
        if (m2 == m1 && Date2 == LastDayOfMonth(Date2.year(), m2))
            return pkMonth;
        return pkInterval;
    }
    if (Date1.dayOfWeek() == Qt::Monday && Date1.daysTo(Date2) == 6)
        return pkWeek;
    return pkInterval;
}

QString TrPeriod::PeriodName(bool heading) const
{
    const QString prefix = heading ? QStringLiteral("за ") : QString();
    // Taken from the end date, whose month is enough to number a half-year or quarter: September
    // gives index (9 - 1) / 3 = 2, "III".
    const int y = Date2.year();
    const int m = Date2.month();
    switch (PeriodKind()) {
    case pkYear:
        return QStringLiteral("%1%2 год").arg(prefix).arg(y);
    case pkHalfYear:
        return QStringLiteral("%1%2 полугодие %3 года")
            .arg(prefix, QLatin1String(m <= 6 ? "I" : "II"))
            .arg(y);
    case pkQuarter:
        return QStringLiteral("%1%2 квартал %3 года")
            .arg(prefix, QLatin1String(kRoman[(m - 1) / 3]))
            .arg(y);
    case pkMonth:
        return QStringLiteral("%1%2 %3 года").arg(prefix, LongMonthName(m)).arg(y);
    case pkDay:
        return prefix + LongDateGenitive(Date1);
    // Weeks have no name of their own and are shown by their two dates, like intervals.
    default: {
        const QLocale locale = ProgramDateLocale();
        const QString d1 = locale.toString(Date1, ShortDateFormat());
        const QString d2 = locale.toString(Date2, ShortDateFormat());
        return heading ? QStringLiteral("с %1 по %2").arg(d1, d2)
                       : QStringLiteral("%1 - %2").arg(d1, d2);
    }
    }
}
