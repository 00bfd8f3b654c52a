/*
 * Applies the naming and date rules of period records to data sets and plans the periods of a
 * whole year. Both uses take their names from PeriodRecordNames, so a planned period is named like
 * one edited by hand with the same dates and ONDAY not set. The data-set functions only assign
 * fields; posting is left to the caller.
 */
#include "model/PeriodRules.h"

#include "components/db/DataSet.h"

namespace {

QDate DateOrDayZero(const TField *field)
{
    // Lets a record be named while one of its dates is still empty.
    return field->IsNull() ? QDate(1899, 12, 30) : field->AsDate();
}

TPlannedPeriod Planned(const TrPeriod &period, int kind)
{
    const TPeriodNames names = PeriodRecordNames(period.Date1, period.Date2, false);
    return TPlannedPeriod { kind, period.Date1, period.Date2, names.Name, names.Name1 };
}

} // namespace

TPeriodNames PeriodRecordNames(const QDate &date1, const QDate &date2, bool onDay)
{
    const TrPeriod period(date1, date2);
    TPeriodNames names;
    names.Name = period.PeriodName(false);
    names.Name1 = onDay ? QStringLiteral("на ") + names.Name : period.PeriodName(true);
    return names;
}

void PeriodNewRecordRule(TDataSet *period)
{
    // ONDAY comes before the dates because naming reads it. After REPDATE1 is set, REPDATE2 may
    // still be null, which the naming rule tolerates; the second assignment settles the names.
    period->FieldByName(QStringLiteral("ONDAY"))->SetValue(QStringLiteral("0"));
    TrPeriod month;
    month.SetPeriod(TrPeriod::pkMonth, 0, QDate::currentDate());
    period->FieldByName(QStringLiteral("REPDATE1"))->SetValue(month.Date1);
    period->FieldByName(QStringLiteral("REPDATE2"))->SetValue(month.Date2);
}

void PeriodOnDayRule(TDataSet *period)
{
    // Copies the field value itself rather than AsDate, so an empty first date leaves the second
    // one empty too.
    if (period->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1"))
        period->FieldByName(QStringLiteral("REPDATE2"))
            ->SetValue(period->FieldByName(QStringLiteral("REPDATE1"))->Value());
}

void PeriodNamingRule(TDataSet *period)
{
    const TPeriodNames names
        = PeriodRecordNames(DateOrDayZero(period->FieldByName(QStringLiteral("REPDATE1"))),
            DateOrDayZero(period->FieldByName(QStringLiteral("REPDATE2"))),
            period->FieldByName(QStringLiteral("ONDAY"))->AsString() == QLatin1String("1"));
    period->FieldByName(QStringLiteral("NAME"))->SetValue(names.Name);
    period->FieldByName(QStringLiteral("NAME1"))->SetValue(names.Name1);
}

QString PeriodKindName(int kind)
{
    switch (kind) {
    case TrPeriod::pkYear:
        return QStringLiteral("Год");
    case TrPeriod::pkHalfYear:
        return QStringLiteral("Полугодие");
    case TrPeriod::pkQuarter:
        return QStringLiteral("Квартал");
    case TrPeriod::pkMonth:
        return QStringLiteral("Месяц");
    case TrPeriod::pkWeek:
        return QStringLiteral("Неделя");
    case TrPeriod::pkDay:
        return QStringLiteral("День");
    // Takes pkInterval and also every value that is no known kind.
    default:
        return QStringLiteral("Интервал");
    }
}

QList<TPlannedPeriod> YearPeriods(int year, TYearPeriodKinds kinds)
{
    QList<TPlannedPeriod> result;
    TrPeriod period;
    // For the year kind, the number passed is the year itself.
    period.SetByNumber(year, year, TrPeriod::pkYear);
    result.append(Planned(period, TrPeriod::pkYear));
    for (int n = 1; n <= 2; ++n) {
        period.SetByNumber(n, year, TrPeriod::pkHalfYear);
        result.append(Planned(period, TrPeriod::pkHalfYear));
    }
    for (int n = 1; n <= 4; ++n) {
        period.SetByNumber(n, year, TrPeriod::pkQuarter);
        result.append(Planned(period, TrPeriod::pkQuarter));
    }
    for (int n = 1; n <= 12; ++n) {
        period.SetByNumber(n, year, TrPeriod::pkMonth);
        result.append(Planned(period, TrPeriod::pkMonth));
    }
    if (kinds.Weeks) {
        // Week 0 holds 1 January and may begin in December; the year's weeks are those whose
        // Monday lies in the year, the last one may end in January.
        for (int n = 0;; ++n) {
            period.SetByNumber(n, year, TrPeriod::pkWeek);
            // This is the loop's only exit: the week number has no fixed upper limit, as the count
            // of Mondays differs between years.
            if (period.Date1.year() > year)
                break;
            // Skips week 0 when its Monday falls in December. For 2026 that is 29 December 2025,
            // so the list runs from 5 January to the week of 28 December, and Monday 4 January
            // 2027 ends the loop.
            if (period.Date1.year() == year)
                result.append(Planned(period, TrPeriod::pkWeek));
        }
    }
    if (kinds.Days) {
        for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
            // The number passed for a day is always 0, so the date itself has to be put into Date1
            // before the call.
            period.Date1 = day;
            period.SetByNumber(0, year, TrPeriod::pkDay);
            result.append(Planned(period, TrPeriod::pkDay));
        }
    }
    return result;
}
