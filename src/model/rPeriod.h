#pragma once

// Period arithmetic and names for the reporting periods: years, half-years, quarters, months,
// weeks, days and arbitrary intervals. A plain value object; the dates carry no time part.

#include <QDate>
#include <QString>

class TrPeriod
{
public:
    // Period kinds as stored and passed around (small integers).
    enum Kind {
        pkYear = 0,
        pkHalfYear = 1,
        pkQuarter = 2,
        pkMonth = 3,
        pkWeek = 4,
        pkDay = 5,
        pkInterval = 6,
    };

    TrPeriod() = default;
    TrPeriod(const QDate &date1, const QDate &date2) : Date1(date1), Date2(date2) {}

    // Makes Date1-Date2 the period of `kind` that contains `date`, moved by `offset` periods of
    // that kind (negative: earlier). Months carry into years in both directions. For a day or an
    // interval the offset counts days and the result is a single day; an interval with offset 0
    // only moves Date1 to `date`.
    void SetPeriod(int kind, int offset, const QDate &date);

    // The kind of Date1-Date2: different years give an interval; equal dates a day; from the
    // 1st of a month a year, half-year, quarter or month when the last day fits; a Monday that
    // is not the 1st of a month to the Sunday six days later a week; anything else an interval.
    int PeriodKind() const;

    // The name of Date1-Date2: heading form ("за I квартал 2026 года", "с 01.01.2026 по
    // 07.01.2026") when `heading` is true, short form ("I квартал 2026 года",
    // "01.01.2026 - 07.01.2026") otherwise.
    QString PeriodName(bool heading) const;

    // The number of the period of `kind` containing `date` within its year: the year itself,
    // the half-year 1..2, the quarter 1..4, the month 1..12, or the week counted from the week
    // (Monday to Sunday) that holds 1 January as week 0. Other kinds: 0.
    static int PeriodNumber(int kind, const QDate &date);

    // Sets the period number `number` of `kind` in `year` (see PeriodNumber). A day makes
    // Date2 equal to Date1; an interval changes nothing.
    void SetByNumber(int number, int year, int kind);

    QDate Date1;
    QDate Date2;

private:
    static QDate FirstWeekStart(int year);
};
