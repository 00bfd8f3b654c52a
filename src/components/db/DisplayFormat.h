#pragma once

// Number and date display formats written as format strings of the suite (the same strings are
// stored in the database, for example a template column's FORMAT "#,##0.##"), and the matching
// parse of what a user types into a grid cell.
//
// Number format strings:
//   0        digit placeholder, always printed (leading or trailing zero)
//   #        digit placeholder, printed only when significant
//   .        decimal separator position (the first one counts)
//   ,        anywhere in the integer part: digits are grouped by three
//   E+ E- e+ e-   scientific notation; the zeros after the sign give the exponent's least digits
//   'xx' "xx"     literal text
//   ;        separates sections: positive;negative;zero. A missing negative section means the
//            positive one with a leading minus; a missing zero section means the positive one.
//   anything else is copied as it stands.
// An empty format gives the shortest exact text of the value (up to 15 significant digits).
// Rounding is half away from zero on the value's 15-significant-digit decimal form, so 1.005
// formatted with "0.00" gives "1,01" as a user expects (not the binary "1,00").
//
// Separators come from the locale. The default is Russian: comma as the decimal separator and
// U+00A0 (no-break space) as the group separator, so a grouped number never wraps across lines
// in printed texts. Parsing accepts plain, no-break and narrow spaces alike.

#include <QDateTime>
#include <QLocale>
#include <QString>

// The locale FormatFloat and StrToFloatDef use when none is given: Russian (Russia).
QLocale DefaultFormatLocale();

QString FormatFloat(const QString &format, double value);
QString FormatFloat(const QString &format, double value, const QLocale &locale);

// Parses a number typed by a user: optional blanks around, an optional sign, digits that may be
// grouped by spaces (plain, no-break or narrow), one decimal separator written either as comma
// or as point, an optional exponent. Returns false (and leaves value untouched) for anything
// else, including an empty text.
bool TryStrToFloat(const QString &text, double &value);
double StrToFloatDef(const QString &text, double defaultValue);

// Date and time formats in the suite's notation: d dd ddd dddd (day, abbreviated and full day
// name), m mm mmm mmmm (month, names in the nominative), yy yyyy, h hh, n nn (minutes), s ss,
// z zzz (milliseconds), am/pm, 'xx' "xx" literals, / and : for the locale's separators (the
// Russian date separator is '.'). An empty format gives "dd.mm.yyyy" for a date without time
// and "dd.mm.yyyy hh:nn:ss" otherwise.
QString FormatDateTime(const QString &format, const QDateTime &value);
QString FormatDateTime(const QString &format, const QDateTime &value, const QLocale &locale);
