#pragma once

// Date texts of the reporting program in Russian, the language its users work in. Period names
// are stored in the database (PERIOD.NAME, NAME1), so they are built with these fixed Russian
// forms and never with the user's desktop locale.

#include <QDate>
#include <QLocale>
#include <QString>

// The locale the program names dates and months with: Russian (Russia).
QLocale ProgramDateLocale();

// The long date format, in Qt's notation: day, month name, year and "г." ("31 марта 2026 г.").
QString LongDateFormat();

// The short date format, in Qt's notation: "dd.MM.yyyy".
QString ShortDateFormat();

// The full name of month 1..12 in the nominative, as the locale writes it at the start of a
// name ("Январь"). Empty for a month outside 1..12.
QString LongMonthName(int month);

// The month name in the genitive: the full name in lower case, with a final "й" or "ь"
// replaced by "я" and "а" appended to any other ending ("января", "марта", "мая").
QString GenitiveMonthName(int month);

// A long date with the month name in the genitive: every "MMMM" (any case) of the long date
// format is replaced by the genitive month name as quoted text, and the date is formatted with
// the result. An invalid date gives an empty text.
QString LongDateGenitive(const QDate &date);

// The same with a given date format (Qt's notation), for callers that carry their own.
QString LongDateGenitive(const QDate &date, const QString &longFormat);
