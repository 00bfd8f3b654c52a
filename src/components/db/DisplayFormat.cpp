/*
 * Turns numbers and dates into text by picture formats such as "#,##0.00;(0.00);-" or "dd.mm.yyyy
 * hh:nn", and reads typed numbers back. A number goes through splitSections and parseSection,
 * which give tokens and placeholder counts, while toDecimal and roundDecimal turn the value into
 * decimal digits; applySection then walks the tokens and fills those digits in. FormatFloat picks
 * the section and handles the sign, so the helpers work on absolute values. Dates are written in a
 * single pass over the format, which remembers whether an hour came last. Nothing is kept between
 * calls except the constant default locale.
 */
#include "components/db/DisplayFormat.h"

#include <QStringList>

#include <cmath>

// Fixed rather than taken from the system settings, so the overloads without a locale give the
// same text on every machine: decimal comma, Russian day and month names.
QLocale DefaultFormatLocale()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

namespace {

const QChar kNoBreakSpace(0x00A0);

// Splits a format into its sections at ';' outside quotes.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// The decimal digits of a non-negative value and the position of its decimal point:
// value = 0.digits * 10^pointPos. Zero gives empty digits.
struct Decimal
{
    QString digits; // no leading zeros, trailing zeros trimmed
    int pointPos = 0;
};

// Works on decimal text, so later rounding sees the digits a user would write. 1234.5 prints as
// 1.23450000000000e+03, which gives digits "12345" and pointPos 4. 1.005, stored in binary
// slightly below that, still gives "1005" and so rounds to 1.01 at two decimals.
Decimal toDecimal(double absValue)
{
    Decimal d;
    if (absValue == 0.0)
        return d;
    // 15 significant digits: the precision a double holds exactly as decimal text.
    const QString e = QString::number(absValue, 'e', 14); // d.dddddddddddddde+XX
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    d.digits = digits;
    d.pointPos = exponent + 1;
    return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the decimal point.
Decimal roundDecimal(Decimal d, int decimals)
{
    if (d.digits.isEmpty())
        return d;
    // Number of leading digits that survive. With two decimals, 0.005 (digits "5", pointPos -2)
    // gives 0: nothing is kept, yet the 5 still rounds up to 0.01. 0.0004 gives -1, which is below
    // half a unit of the last place, so the result is zero.
    const int keep = d.pointPos + decimals;
    if (keep >= d.digits.size())
        return d;
    if (keep < 0)
        return Decimal();
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    QString digits = d.digits.left(keep);
    if (up) {
        int i = digits.size() - 1;
        // Carries through trailing nines. 9.99 at one decimal keeps "99", which turns into "00";
        // the carry runs off the front, so a 1 is prepended and pointPos grows from 1 to 2, giving
        // 10.
        while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            d.pointPos += 1;
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        }
    }
    // Restores the rule that digits has no trailing zeros; applySection derives the number of
    // fraction digits from its length.
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    d.digits = digits;
    if (digits.isEmpty())
        d.pointPos = 0;
    return d;
}

// Digit at decimal position p of the value (p = 0 units, 1 tens, -1 tenths ...).
QChar digitAt(const Decimal &d, int p)
{
    // Positions outside the stored digits read as '0', which supplies both the padding and the
    // trimmed zeros. For 1234.5, position 0 is index 3 ('4') and position -1 is index 4 ('5').
    const int index = d.pointPos - 1 - p;
    if (index < 0 || index >= d.digits.size())
        return QLatin1Char('0');
    return d.digits.at(index);
}

enum class TokenKind { Digit, Point, Exponent, Literal };

struct Token
{
    TokenKind kind;
    QChar ch;         // '0' or '#' for digits; 'E'/'e' for the exponent
    bool expSign = false; // exponent: '+' (always show the sign) or '-' (only when negative)
    int expDigits = 0;
    QString text;     // literal text
};

// One parsed section of a format. The minimum counts come from '0' placeholders and force zeros to
// be shown; the place counts include '#' as well. In "#,##0.0#" the integer part has 4 places with
// a minimum of 1, the fraction 2 places with a minimum of 1.
struct Section
{
    QList<Token> tokens;
    bool grouping = false;
    bool scientific = false;
    int intPlaces = 0;   // digit placeholders before the point
    int intMinDigits = 0;
    int fracPlaces = 0;  // digit placeholders after the point
    int fracMinDigits = 0;
};

// Accepts any text: whatever is not a placeholder, or comes where it has no meaning, such as a
// second point or an E without a sign, is kept as literal text.
Section parseSection(const QString &text)
{
    Section s;
    bool afterPoint = false;
    bool seenExponent = false;
    int firstIntZero = -1;
    int lastFracZero = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = text.indexOf(c, i + 1);
            const QString literal = end < 0 ? text.mid(i + 1) : text.mid(i + 1, end - i - 1);
            s.tokens.append({TokenKind::Literal, QChar(), false, 0, literal});
            // The loop's own increment then steps past the closing quote, or ends the loop when
            // the quote was never closed.
            i = end < 0 ? text.size() : end;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !seenExponent) {
            s.tokens.append({TokenKind::Digit, c, false, 0, QString()});
            if (!afterPoint) {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = s.intPlaces;
                ++s.intPlaces;
            } else {
                if (c == QLatin1Char('0'))
                    lastFracZero = s.fracPlaces;
                ++s.fracPlaces;
            }
        } else if (c == QLatin1Char('.') && !afterPoint && !seenExponent) {
            afterPoint = true;
            s.tokens.append({TokenKind::Point, c, false, 0, QString()});
        } else if (c == QLatin1Char(',') && !afterPoint && !seenExponent) {
            // A comma produces no token: wherever it stands before the point, it switches on
            // grouping by threes for the whole integer part.
            s.grouping = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !seenExponent
                   && i + 1 < text.size()
                   && (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'))) {
            seenExponent = true;
            s.scientific = true;
            Token t{TokenKind::Exponent, c, text.at(i + 1) == QLatin1Char('+'), 0, QString()};
            i += 2;
            while (i < text.size() && text.at(i) == QLatin1Char('0')) {
                ++t.expDigits;
                ++i;
            }
            // The zero count stops one character too far; stepping back lets the loop's increment
            // land on that character.
            --i;
            s.tokens.append(t);
        } else {
            if (!s.tokens.isEmpty() && s.tokens.last().kind == TokenKind::Literal)
                s.tokens.last().text += c;
            else
                s.tokens.append({TokenKind::Literal, QChar(), false, 0, QString(c)});
        }
    }
    // Every place from the first '0' to the point is mandatory, so "#0#" needs two digits. The
    // fraction mirrors this up to its last '0'; with none, lastFracZero is -1 and the minimum is
    // 0.
    s.intMinDigits = firstIntZero < 0 ? 0 : s.intPlaces - firstIntZero;
    s.fracMinDigits = lastFracZero + 1;
    return s;
}

// Formats the absolute value with one section; the sign is the caller's business.
QString applySection(const Section &s, double absValue, const QLocale &locale)
{
    const QString decimalPoint = locale.decimalPoint();
    const QString groupSeparator = locale.groupSeparator();

    Decimal d = toDecimal(absValue);
    int exponent = 0;
    if (s.scientific && !d.digits.isEmpty()) {
        // Moves the point so that the mantissa has as many integer digits as the format has
        // places, at least one. 12345 with "0.00E+00" has pointPos 5, so the exponent is 4 and the
        // mantissa 1.2345 rounds to 1.23. Rounding has to follow this shift, because the decimals
        // count from the new point.
        const int intDigits = qMax(1, s.intPlaces);
        exponent = d.pointPos - intDigits;
        d.pointPos = intDigits;
        const int before = d.pointPos;
        d = roundDecimal(d, s.fracPlaces);
        if (d.pointPos > before) { // rounding carried into a new digit: 9.99E+00 -> 1.00E+01
            d.pointPos -= 1;
            exponent += 1;
        }
    } else {
        d = roundDecimal(d, s.fracPlaces);
    }

    // Integer digits to print: all significant ones, at least intMinDigits.
    const int significant = d.digits.isEmpty() ? 0 : qMax(0, d.pointPos);
    const int intCount = qMax(significant, s.intMinDigits);
    // Fraction digits to print: the significant ones, at least fracMinDigits.
    int fracCount = 0;
    // Digits after the point include zeros that follow it directly: 0.05 is "5" with pointPos -1,
    // so 1 + 1 = 2 digits.
    if (!d.digits.isEmpty())
        fracCount = qBound(0, int(d.digits.size()) - d.pointPos, s.fracPlaces);
    fracCount = qMax(fracCount, s.fracMinDigits);

    QString out;
    int intPlaceIndex = 0;
    int fracPlaceIndex = 0;
    bool pointWritten = false;
    // Adds the separator after positions 3, 6 and so on, counted from the units, so grouping does
    // not depend on where the comma stood in the format.
    auto emitIntDigit = [&](int position) {
        out += digitAt(d, position);
        if (s.grouping && position > 0 && position % 3 == 0)
            out += groupSeparator;
    };
    for (const Token &t : s.tokens) {
        switch (t.kind) {
        case TokenKind::Digit:
            if (!pointWritten && intPlaceIndex < s.intPlaces) {
                // Placeholders are matched from the units leftwards. 12345 with "00-00" has four
                // places: the first writes 1 and 2, the second 3, then the literal and 45, giving
                // "123-45". A place beyond intCount writes nothing, which is how '#' drops leading
                // zeros.
                const int position = s.intPlaces - 1 - intPlaceIndex; // from the right
                if (intPlaceIndex == 0) {
                    // The first placeholder takes every digit the format has no place for.
                    for (int p = intCount - 1; p > position; --p)
                        emitIntDigit(p);
                }
                if (position < intCount)
                    emitIntDigit(position);
                ++intPlaceIndex;
            } else {
                if (fracPlaceIndex < fracCount)
                    out += digitAt(d, -1 - fracPlaceIndex);
                ++fracPlaceIndex;
            }
            break;
        case TokenKind::Point:
            pointWritten = true;
            // A format such as ".00" has no integer placeholder to carry the digits, so they are
            // written here; 12.5 still shows its 12.
            if (s.intPlaces == 0 && intCount > 0) {
                for (int p = intCount - 1; p >= 0; --p)
                    emitIntDigit(p);
            }
            // The separator appears only when a fraction digit follows: 5 with "0.##" reads "5".
            if (fracCount > 0)
                out += decimalPoint;
            break;
        case TokenKind::Exponent: {
            QString digits = QString::number(std::abs(exponent));
            while (digits.size() < t.expDigits)
                digits.prepend(QLatin1Char('0'));
            out += t.ch;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (t.expSign)
                out += QLatin1Char('+');
            out += digits;
            break;
        }
        case TokenKind::Literal:
            out += t.text;
            break;
        }
    }
    return out;
}

// Uses the same rounding as applySection, so the choice of section or sign agrees with the digits
// shown. In scientific form the exponent scales small values up, so only a true zero counts.
bool roundsToZero(const Section &s, double absValue)
{
    Decimal d = toDecimal(absValue);
    if (s.scientific)
        return d.digits.isEmpty();
    return roundDecimal(d, s.fracPlaces).digits.isEmpty();
}

// Used for an empty format: up to 15 significant digits, no grouping, the locale's decimal point
// and a capital E.
QString generalFormat(double value, const QLocale &locale)
{
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    text.replace(QLatin1String("e+"), QLatin1String("E+"));
    text.replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

} // namespace

QString FormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value, DefaultFormatLocale());
}

// Sections are positive;negative;zero, and further ones are ignored. An empty negative or zero
// section counts as absent.
QString FormatFloat(const QString &format, double value, const QLocale &locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (format.isEmpty())
        return generalFormat(value, locale);

    const QStringList texts = splitSections(format);
    const Section positive = parseSection(texts.at(0));
    const double absValue = std::fabs(value);

    if (texts.size() >= 3 && !texts.at(2).isEmpty()) {
        // The zero test uses the section that would otherwise show the value. With
        // "0.00;(0.00);-", both 0.001 and -0.001 come out as "-". Binding to a const reference
        // keeps the temporary parsed section alive to the end of the block.
        const Section &chosen = value < 0 && texts.at(1).size() ? parseSection(texts.at(1)) : positive;
        if (value == 0.0 || roundsToZero(chosen, absValue))
            return applySection(parseSection(texts.at(2)), 0.0, locale);
    }
    if (value < 0) {
        // The negative section gets the absolute value and must show the sign itself: -5 with
        // "0.00;(0.00)" reads "(5,00)".
        if (texts.size() >= 2 && !texts.at(1).isEmpty())
            return applySection(parseSection(texts.at(1)), absValue, locale);
        // No negative section: the positive one with a minus, except when nothing but zeros
        // would be shown (-0.001 with "0.00" reads "0,00", not "-0,00").
        if (roundsToZero(positive, absValue))
            return applySection(positive, 0.0, locale);
        return QLatin1Char('-') + applySection(positive, absValue, locale);
    }
    return applySection(positive, absValue, locale);
}

bool TryStrToFloat(const QString &text, double &value)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    QString normal;
    normal.reserve(s.size());
    bool seenSeparator = false;
    bool seenDigit = false;
    bool seenExponent = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            normal += c;
            seenDigit = true;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-'))
                   && (i == 0 || (seenExponent && normal.endsWith(QLatin1Char('e'))))) {
            normal += c;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !seenSeparator && !seenExponent) {
            seenSeparator = true;
            normal += QLatin1Char('.');
        } else if ((c == QLatin1Char(' ') || c == kNoBreakSpace || c == QChar(0x202F)) && seenDigit
                   && !seenSeparator && !seenExponent) {
            // group separator inside the integer part
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExponent) {
            seenExponent = true;
            normal += QLatin1Char('e');
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return false;
    bool ok = false;
    // The loop checks characters, not completeness; an unfinished "1e" or an overflowing "1e999"
    // is turned down here.
    const double parsed = normal.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double StrToFloatDef(const QString &text, double defaultValue)
{
    double value = defaultValue;
    if (!TryStrToFloat(text, value))
        return defaultValue;
    return value;
}

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    return FormatDateTime(format, value, DefaultFormatLocale());
}

// Letters are matched without regard to case. An invalid value gives an empty string; an empty
// format gives the date, plus the time unless it is exactly midnight.
QString FormatDateTime(const QString &format, const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    QString f = format;
    if (f.isEmpty()) {
        f = value.time() == QTime(0, 0) ? QStringLiteral("dd.mm.yyyy")
                                        : QStringLiteral("dd.mm.yyyy hh:nn:ss");
    }
    const QDate date = value.date();
    const QTime time = value.time();
    // Looked up before the loop because the marker usually follows the hour it affects.
    const bool ampm = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    QString out;
    auto runLength = [&](int i) {
        int n = 1;
        while (i + n < f.size() && f.at(i + n).toLower() == f.at(i).toLower())
            ++n;
        return n;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString dateSeparator = f.contains(QLatin1Char('/'))
            && locale.dateFormat(QLocale::ShortFormat).contains(QLatin1Char('.'))
        ? QStringLiteral(".")
        : QStringLiteral("/");
    bool lastWasHour = false;
    // The loop header does not advance i, so each branch has to do so itself or the loop would
    // never end.
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = f.indexOf(c, i + 1);
            out += end < 0 ? f.mid(i + 1) : f.mid(i + 1, end - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        // Tested ahead of the letters; otherwise the 'a' would be copied and the 'm' after it read
        // as a month.
        if (QStringView(f).mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        // Only the letters of a date or time are counted as runs: a long run of anything else
        // is copied character by character, and counting it at each one would take time in
        // proportion to the square of its length.
        const bool letter = lc == QLatin1Char('d') || lc == QLatin1Char('m') || lc == QLatin1Char('y')
            || lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s') || lc == QLatin1Char('z');
        const int n = letter ? runLength(i) : 1;
        if (lc == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += two(date.day());
            else if (n == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Right after an hour, m means minutes, as in "hh:mm".
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += two(date.month());
            } else if (n == 3) {
                // The standalone form is the month's name as written without a day, which in
                // Russian differs from the form used within a date.
                out += locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
            } else {
                out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
            }
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += n <= 2 ? two(date.year() % 100) : QString::number(date.year());
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            int hour = time.hour();
            if (ampm) {
                // 12-hour clock: 0 becomes 12 and 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : two(hour);
            i += n;
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += n == 1 ? QString::number(time.second()) : two(time.second());
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += n >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(time.msec());
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('/')) {
            out += dateSeparator;
            ++i;
        } else {
            out += c;
            ++i;
            // A colon or space keeps the hour in mind, so in "dd.mm.yyyy hh:mm" the first mm is
            // the month and the second the minutes. Other characters copied here end that link.
            if (c != QLatin1Char(':') && c != QLatin1Char(' '))
                lastWasHour = false;
        }
    }
    return out;
}
