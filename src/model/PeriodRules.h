#pragma once

// The rules of a period record, written once for every data set over PERIOD (the reporting
// program's period list and the dictionaries program's period table): the names NAME and NAME1
// built from the dates, the defaults of a new period, the single date of a period "on a date",
// and the periods of one year that the dictionaries program creates.
// The data-set functions read and write the fields ONDAY, NAME, NAME1, REPDATE1, REPDATE2 by
// name. GUI thread only, like the data sets.

#include "model/rPeriod.h"

#include <QDate>
#include <QList>
#include <QString>

class TDataSet;

// The short name (NAME) and the heading name (NAME1) of a period: NAME is the short form of the
// period's name; NAME1 is "на " and NAME for a period on a date (ONDAY "1"), otherwise the
// heading form ("за I квартал 2027 года").
struct TPeriodNames
{
    QString Name;
    QString Name1;
};
TPeriodNames PeriodRecordNames(const QDate &date1, const QDate &date2, bool onDay);

// New period: ONDAY "0", the current calendar month (each assignment names the period).
void PeriodNewRecordRule(TDataSet *period);
// ONDAY became "1": the period ends on its first day.
void PeriodOnDayRule(TDataSet *period);
// A date changed: NAME and NAME1 follow the dates (a null date counts as day 0 of the date
// system, 30 December 1899).
void PeriodNamingRule(TDataSet *period);

// The names of the period kinds ("Год", "Полугодие", ... "Интервал"), by TrPeriod::Kind.
QString PeriodKindName(int kind);

// One period of a year as the dictionaries program creates it.
struct TPlannedPeriod
{
    int Kind = TrPeriod::pkInterval;
    QDate Date1;
    QDate Date2;
    QString Name;
    QString Name1;
};

// Which kinds a year gets: months, quarters, half-years and the year always; weeks (Monday to
// Sunday, every week whose Monday lies in the year) and days on request.
struct TYearPeriodKinds
{
    bool Weeks = false;
    bool Days = false;
};

// The periods of `year`, named by the period naming rules: the year, its half-years, quarters
// and months, then the weeks and days asked for, each kind in date order.
QList<TPlannedPeriod> YearPeriods(int year, TYearPeriodKinds kinds = {});
