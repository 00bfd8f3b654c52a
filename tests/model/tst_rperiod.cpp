// Period arithmetic and names of TrPeriod, and the genitive long date.

#include "model/LongDateGenitive.h"
#include "model/rPeriod.h"

#include <QTest>

// Checks how a date span is classified, built, numbered and named, and how long dates get their
// genitive month. The tables cover both directions: the kind is derived from two dates, and two
// dates are derived from a kind, an offset and a date inside the starting period. These directions
// are not exact inverses, because a week crossing a year end can be built but is classified as an
// interval. Many rows sit on calendar edges such as leap days, year ends and Sundays, where month
// and week arithmetic easily slips.
class TestRPeriod : public QObject
{
    Q_OBJECT

private slots:
    void periodKind_data();
    void periodKind();
    void setPeriod_data();
    void setPeriod();
    void periodNumber_data();
    void periodNumber();
    void periodName_data();
    void periodName();
    void genitive_data();
    void genitive();
    void longDateGenitiveFormats();
};

void TestRPeriod::periodKind_data()
{
    QTest::addColumn<QDate>("date1");
    QTest::addColumn<QDate>("date2");
    // Kinds travel as int, so the enumerators are cast in the rows to match the column type
    // exactly.
    QTest::addColumn<int>("kind");

    QTest::newRow("year") << QDate(2026, 1, 1) << QDate(2026, 12, 31) << int(TrPeriod::pkYear);
    QTest::newRow("first half") << QDate(2026, 1, 1) << QDate(2026, 6, 30) << int(TrPeriod::pkHalfYear);
    QTest::newRow("second half") << QDate(2026, 7, 1) << QDate(2026, 12, 31) << int(TrPeriod::pkHalfYear);
    QTest::newRow("Q1") << QDate(2026, 1, 1) << QDate(2026, 3, 31) << int(TrPeriod::pkQuarter);
    QTest::newRow("Q4") << QDate(2026, 10, 1) << QDate(2026, 12, 31) << int(TrPeriod::pkQuarter);
    // Three whole months are not enough for a quarter; the span must also start on a quarter
    // boundary, and February does not.
    QTest::newRow("Feb-Apr not a quarter") << QDate(2026, 2, 1) << QDate(2026, 4, 30) << int(TrPeriod::pkInterval);
    // Both ends must fit. One day short of 31 March, the span is neither a quarter nor a month.
    QTest::newRow("Q1 short end") << QDate(2026, 1, 1) << QDate(2026, 3, 30) << int(TrPeriod::pkInterval);
    QTest::newRow("February non-leap") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << int(TrPeriod::pkMonth);
    // The month end follows the calendar of that year: 29 February closes the month in 2024, 28
    // February in 2026.
    QTest::newRow("February leap") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << int(TrPeriod::pkMonth);
    QTest::newRow("1-27 February") << QDate(2026, 2, 1) << QDate(2026, 2, 27) << int(TrPeriod::pkInterval);
    QTest::newRow("week") << QDate(2026, 3, 2) << QDate(2026, 3, 8) << int(TrPeriod::pkWeek);
    // 1 December 2025 is a Monday and the 7th a Sunday, yet a full week that begins on the first
    // of a month is classified as an interval. The name table relies on the same rule.
    QTest::newRow("week from the 1st") << QDate(2025, 12, 1) << QDate(2025, 12, 7) << int(TrPeriod::pkInterval);
    // Seven days alone do not make a week; it has to run from Monday to Sunday.
    QTest::newRow("Tuesday to Monday") << QDate(2026, 3, 3) << QDate(2026, 3, 9) << int(TrPeriod::pkInterval);
    // This is a Monday to Sunday span, but its ends lie in different years, so it counts as an
    // interval. SetPeriod still produces exactly these dates for pkWeek, so a kind does not
    // survive the round trip here.
    QTest::newRow("week across year end") << QDate(2025, 12, 29) << QDate(2026, 1, 4) << int(TrPeriod::pkInterval);
    QTest::newRow("day") << QDate(2026, 3, 31) << QDate(2026, 3, 31) << int(TrPeriod::pkDay);
    // Equal dates are a day even on the first of a month, where the month, quarter and year checks
    // also begin.
    QTest::newRow("first of month day") << QDate(2026, 3, 1) << QDate(2026, 3, 1) << int(TrPeriod::pkDay);
    QTest::newRow("15 Dec - 15 Jan") << QDate(2025, 12, 15) << QDate(2026, 1, 15) << int(TrPeriod::pkInterval);
    // Day and month agree but the years differ, so a comparison that ignored the year would
    // wrongly report a single day.
    QTest::newRow("same day other year") << QDate(2025, 3, 31) << QDate(2026, 3, 31) << int(TrPeriod::pkInterval);
    // Reversed ends are not swapped into order; the result is simply an interval.
    QTest::newRow("reversed") << QDate(2026, 3, 31) << QDate(2026, 3, 1) << int(TrPeriod::pkInterval);
}

void TestRPeriod::periodKind()
{
    QFETCH(QDate, date1);
    QFETCH(QDate, date2);
    QFETCH(int, kind);
    QCOMPARE(TrPeriod(date1, date2).PeriodKind(), kind);
}

void TestRPeriod::setPeriod_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("date1");
    QTest::addColumn<QDate>("date2");

    QTest::newRow("year") << int(TrPeriod::pkYear) << 0 << QDate(2026, 5, 17) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    QTest::newRow("previous year") << int(TrPeriod::pkYear) << -1 << QDate(2026, 5, 17) << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    // Moving a year from 29 February must not depend on that day existing in 2025; only the year
    // number matters.
    QTest::newRow("year from 29 Feb") << int(TrPeriod::pkYear) << 1 << QDate(2024, 2, 29) << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    QTest::newRow("half-year II") << int(TrPeriod::pkHalfYear) << 0 << QDate(2026, 7, 1) << QDate(2026, 7, 1) << QDate(2026, 12, 31);
    // August lies in half 2 of 2026; one step on wraps to half 1 and carries into 2027.
    QTest::newRow("next half-year over year end") << int(TrPeriod::pkHalfYear) << 1 << QDate(2026, 8, 10) << QDate(2027, 1, 1) << QDate(2027, 6, 30);
    QTest::newRow("previous half-year over year end") << int(TrPeriod::pkHalfYear) << -1 << QDate(2026, 3, 10) << QDate(2025, 7, 1) << QDate(2025, 12, 31);
    QTest::newRow("quarter") << int(TrPeriod::pkQuarter) << 0 << QDate(2026, 5, 17) << QDate(2026, 4, 1) << QDate(2026, 6, 30);
    QTest::newRow("previous quarter over year end") << int(TrPeriod::pkQuarter) << -1 << QDate(2026, 2, 10) << QDate(2025, 10, 1) << QDate(2025, 12, 31);
    QTest::newRow("next quarter over year end") << int(TrPeriod::pkQuarter) << 1 << QDate(2026, 11, 30) << QDate(2027, 1, 1) << QDate(2027, 3, 31);
    // Offsets may exceed one year: eight quarters are two full years, so the second quarter of
    // 2026 becomes that of 2024.
    QTest::newRow("eight quarters back") << int(TrPeriod::pkQuarter) << -8 << QDate(2026, 5, 17) << QDate(2024, 4, 1) << QDate(2024, 6, 30);
    QTest::newRow("month") << int(TrPeriod::pkMonth) << 0 << QDate(2026, 3, 15) << QDate(2026, 3, 1) << QDate(2026, 3, 31);
    // The target month has no 31st. The shift has to work on the month, not the day, or the result
    // could spill into March.
    QTest::newRow("month after 31 Jan") << int(TrPeriod::pkMonth) << 1 << QDate(2026, 1, 31) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    QTest::newRow("month after 31 Jan leap") << int(TrPeriod::pkMonth) << 1 << QDate(2024, 1, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("month 13 is January") << int(TrPeriod::pkMonth) << 1 << QDate(2025, 12, 31) << QDate(2026, 1, 1) << QDate(2026, 1, 31);
    QTest::newRow("month 0 is December") << int(TrPeriod::pkMonth) << -1 << QDate(2026, 1, 15) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
    // Counting January 2026 as month 1, the target is 1 - 13 = -12. Month 0 is December 2025, so
    // -12 is December 2024, and the year must drop by two.
    QTest::newRow("thirteen months back") << int(TrPeriod::pkMonth) << -13 << QDate(2026, 1, 15) << QDate(2024, 12, 1) << QDate(2024, 12, 31);
    QTest::newRow("week") << int(TrPeriod::pkWeek) << 0 << QDate(2026, 3, 4) << QDate(2026, 3, 2) << QDate(2026, 3, 8);
    // Weeks begin on Monday, so Sunday 8 March closes the week of 2 March instead of opening the
    // next one.
    QTest::newRow("week on Sunday") << int(TrPeriod::pkWeek) << 0 << QDate(2026, 3, 8) << QDate(2026, 3, 2) << QDate(2026, 3, 8);
    // Weeks are not cut at a year end: 1 January 2026 and 31 December 2025 give the same seven
    // days.
    QTest::newRow("week holding 1 January") << int(TrPeriod::pkWeek) << 0 << QDate(2026, 1, 1) << QDate(2025, 12, 29) << QDate(2026, 1, 4);
    QTest::newRow("week holding 31 December") << int(TrPeriod::pkWeek) << 0 << QDate(2025, 12, 31) << QDate(2025, 12, 29) << QDate(2026, 1, 4);
    // 1 January 2023 is a Sunday, so six of the seven days of its week belong to 2022.
    QTest::newRow("Sunday 1 January") << int(TrPeriod::pkWeek) << 0 << QDate(2023, 1, 1) << QDate(2022, 12, 26) << QDate(2023, 1, 1);
    // 24 December 2025 lies in the week of the 22nd; adding seven days to that Monday gives the
    // 29th.
    QTest::newRow("next week over year end") << int(TrPeriod::pkWeek) << 1 << QDate(2025, 12, 24) << QDate(2025, 12, 29) << QDate(2026, 1, 4);
    QTest::newRow("previous week over year end") << int(TrPeriod::pkWeek) << -1 << QDate(2026, 1, 7) << QDate(2025, 12, 29) << QDate(2026, 1, 4);
    QTest::newRow("day") << int(TrPeriod::pkDay) << 0 << QDate(2026, 3, 31) << QDate(2026, 3, 31) << QDate(2026, 3, 31);
    QTest::newRow("next day over year end") << int(TrPeriod::pkDay) << 1 << QDate(2025, 12, 31) << QDate(2026, 1, 1) << QDate(2026, 1, 1);
    // An interval has no length of its own to restore, so both ends collapse onto the date moved
    // by the offset in days: 1 January less 2 is 30 December.
    QTest::newRow("interval moved back") << int(TrPeriod::pkInterval) << -2 << QDate(2026, 1, 1) << QDate(2025, 12, 30) << QDate(2025, 12, 30);
}

void TestRPeriod::setPeriod()
{
    QFETCH(int, kind);
    QFETCH(int, offset);
    QFETCH(QDate, date);
    QFETCH(QDate, date1);
    QFETCH(QDate, date2);
    TrPeriod period;
    period.SetPeriod(kind, offset, date);
    QCOMPARE(period.Date1, date1);
    QCOMPARE(period.Date2, date2);
    // Only an unshifted period has to contain its date. With an offset the span lies elsewhere: 17
    // May 2026 moved by -1 year gives 2025.
    if (kind <= TrPeriod::pkDay && offset == 0)
        QVERIFY(period.Date1 <= date && date <= period.Date2);
}

void TestRPeriod::periodNumber_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("number");

    // For a year the number is the calendar year itself, not a position within something larger.
    QTest::newRow("year") << int(TrPeriod::pkYear) << QDate(2026, 6, 1) << 2026;
    QTest::newRow("half June") << int(TrPeriod::pkHalfYear) << QDate(2026, 6, 30) << 1;
    QTest::newRow("half July") << int(TrPeriod::pkHalfYear) << QDate(2026, 7, 1) << 2;
    QTest::newRow("quarter March") << int(TrPeriod::pkQuarter) << QDate(2026, 3, 31) << 1;
    QTest::newRow("quarter December") << int(TrPeriod::pkQuarter) << QDate(2026, 12, 1) << 4;
    QTest::newRow("month") << int(TrPeriod::pkMonth) << QDate(2026, 11, 1) << 11;
    // 1 January 2026 is a Thursday: week 0 runs from Monday 29 December 2025.
    QTest::newRow("week 0") << int(TrPeriod::pkWeek) << QDate(2026, 1, 4) << 0;
    // The first Monday after week 0 starts week 1, so numbers change on Mondays and not every
    // seven days from 1 January.
    QTest::newRow("week 1") << int(TrPeriod::pkWeek) << QDate(2026, 1, 5) << 1;
    // Days and intervals have no number and give 0. A week can also be 0, so the value alone does
    // not tell these cases apart.
    QTest::newRow("day") << int(TrPeriod::pkDay) << QDate(2026, 1, 5) << 0;
    QTest::newRow("interval") << int(TrPeriod::pkInterval) << QDate(2026, 1, 5) << 0;
}

void TestRPeriod::periodNumber()
{
    QFETCH(int, kind);
    QFETCH(QDate, date);
    QFETCH(int, number);
    QCOMPARE(TrPeriod::PeriodNumber(kind, date), number);
}

void TestRPeriod::periodName_data()
{
    // Rows give only dates; the wording follows from the kind derived from them, so a change in
    // classification shows up here too.
    QTest::addColumn<QDate>("date1");
    QTest::addColumn<QDate>("date2");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("heading");

    QTest::newRow("year") << QDate(2026, 1, 1) << QDate(2026, 12, 31)
                          << QString("2026 год") << QString("за 2026 год");
    QTest::newRow("half I") << QDate(2026, 1, 1) << QDate(2026, 6, 30)
                            << QString("I полугодие 2026 года") << QString("за I полугодие 2026 года");
    QTest::newRow("half II") << QDate(2026, 7, 1) << QDate(2026, 12, 31)
                             << QString("II полугодие 2026 года") << QString("за II полугодие 2026 года");
    QTest::newRow("quarter I") << QDate(2026, 1, 1) << QDate(2026, 3, 31)
                               << QString("I квартал 2026 года") << QString("за I квартал 2026 года");
    QTest::newRow("quarter III") << QDate(2026, 7, 1) << QDate(2026, 9, 30)
                                 << QString("III квартал 2026 года") << QString("за III квартал 2026 года");
    QTest::newRow("quarter IV") << QDate(2026, 10, 1) << QDate(2026, 12, 31)
                                << QString("IV квартал 2026 года") << QString("за IV квартал 2026 года");
    // The month name stays in the nominative with a capital letter, even after the preposition in
    // the heading.
    QTest::newRow("month March") << QDate(2026, 3, 1) << QDate(2026, 3, 31)
                                 << QString("Март 2026 года") << QString("за Март 2026 года");
    QTest::newRow("month May") << QDate(2026, 5, 1) << QDate(2026, 5, 31)
                               << QString("Май 2026 года") << QString("за Май 2026 года");
    // A single day, unlike a month, uses the genitive month name and ends in "г.".
    QTest::newRow("day") << QDate(2026, 3, 31) << QDate(2026, 3, 31)
                         << QString("31 марта 2026 г.") << QString("за 31 марта 2026 г.");
    // A week has no name of its own: it is written as two dates, and its heading takes "с ... по
    // ..." instead of "за".
    QTest::newRow("week") << QDate(2026, 3, 2) << QDate(2026, 3, 8)
                          << QString("02.03.2026 - 08.03.2026") << QString("с 02.03.2026 по 08.03.2026");
    QTest::newRow("week from the 1st") << QDate(2025, 12, 1) << QDate(2025, 12, 7)
                                       << QString("01.12.2025 - 07.12.2025") << QString("с 01.12.2025 по 07.12.2025");
    QTest::newRow("1-27 February") << QDate(2026, 2, 1) << QDate(2026, 2, 27)
                                   << QString("01.02.2026 - 27.02.2026") << QString("с 01.02.2026 по 27.02.2026");
    QTest::newRow("across year end") << QDate(2025, 12, 15) << QDate(2026, 1, 15)
                                     << QString("15.12.2025 - 15.01.2026") << QString("с 15.12.2025 по 15.01.2026");
}

void TestRPeriod::periodName()
{
    QFETCH(QDate, date1);
    QFETCH(QDate, date2);
    QFETCH(QString, shortName);
    QFETCH(QString, heading);
    const TrPeriod period(date1, date2);
    QCOMPARE(period.PeriodName(false), shortName);
    QCOMPARE(period.PeriodName(true), heading);
}

void TestRPeriod::genitive_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("genitive");

    // The narrow literals are decoded as UTF-8 below, and month m sits at index m - 1.
    const char *const names[] = {"января", "февраля", "марта", "апреля", "мая", "июня",
                                 "июля", "августа", "сентября", "октября", "ноября", "декабря"};
    for (int m = 1; m <= 12; ++m)
        QTest::addRow("month %d", m) << m << QString::fromUtf8(names[m - 1]);
    // A month outside 1 to 12 gives an empty string. QString comparison treats null and empty as
    // equal, so either passes.
    QTest::newRow("no month") << 13 << QString();
}

void TestRPeriod::genitive()
{
    QFETCH(int, month);
    QFETCH(QString, genitive);
    QCOMPARE(GenitiveMonthName(month), genitive);
}

void TestRPeriod::longDateGenitiveFormats()
{
    QCOMPARE(LongDateGenitive(QDate(2000, 12, 31)), QString("31 декабря 2000 г."));
    // The default format writes the day without a leading zero: "1 мая", not "01 мая".
    QCOMPARE(LongDateGenitive(QDate(2026, 5, 1)), QString("1 мая 2026 г."));
    // Every month-name part of the format is replaced, whatever its case.
    QCOMPARE(LongDateGenitive(QDate(2026, 3, 8), "d MMMM (mmmm) yyyy"), QString("8 марта (марта) 2026"));
    // An invalid date gives empty text, not a partly filled format.
    QCOMPARE(LongDateGenitive(QDate()), QString());
}

QTEST_GUILESS_MAIN(TestRPeriod)
#include "tst_rperiod.moc"
