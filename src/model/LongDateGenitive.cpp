/*
 * Builds Russian date texts by deriving the genitive month name from the locale's standalone name
 * and quoting it inside a Qt date format, which the locale then fills in.
 */
#include "model/LongDateGenitive.h"

#include <QRegularExpression>

QLocale ProgramDateLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QString LongDateFormat()
{
    return QStringLiteral("d MMMM yyyy 'г.'");
}

QString ShortDateFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString LongMonthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    QString name = ProgramDateLocale().standaloneMonthName(month, QLocale::LongFormat);
    // Indexing the first letter needs a name that is not empty.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString GenitiveMonthName(int month)
{
    // A month outside 1 to 12 arrives here as an empty text and must return before back() is
    // called.
    QString name = LongMonthName(month).toLower();
    if (name.isEmpty())
        return name;
    const QChar last = name.back();
    if (last == QChar(u'й') || last == QChar(u'ь'))
        name.back() = QChar(u'я');
    else
        name.append(QChar(u'а'));
    return name;
}

QString LongDateGenitive(const QDate &date)
{
    return LongDateGenitive(date, LongDateFormat());
}

QString LongDateGenitive(const QDate &date, const QString &longFormat)
{
    if (!date.isValid())
        return {};
    // Qt quotes literal text with single quotes; a quote inside is doubled.
    QString word = GenitiveMonthName(date.month());
    word.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString format = longFormat;
    static const QRegularExpression monthName(QStringLiteral("MMMM"),
                                              QRegularExpression::CaseInsensitiveOption);
    // For March the default format becomes d 'марта' yyyy 'г.', so the locale formats only the day
    // and year and copies the month name as it stands.
    format.replace(monthName, QLatin1Char('\'') + word + QLatin1Char('\''));
    return ProgramDateLocale().toString(date, format);
}
