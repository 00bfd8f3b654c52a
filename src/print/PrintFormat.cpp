/*
 * Turns values into printed text and text back into numbers for the report engine. Display
 * formatting goes to the data-access layer's functions, and null or invalid values are sorted out
 * first.
 */
#include "print/PrintFormat.h"

#include "components/db/DisplayFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

QString qrFormatFloat(const QString &format, double value)
{
    return FormatFloat(format, value);
}

bool qrToNumber(const QVariant &value, double *out)
{
    // On false, 'out' keeps its old value, so callers must test the result before using it.
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        *out = value.toDouble();
        return true;
    case QMetaType::QString: {
        QString s = value.toString().trimmed();
        // Plain and no-break spaces count as digit grouping and the comma as the decimal sign: "1
        // 234,5" becomes "1234.5". Text with both signs, such as "1.234,5", ends up with two
        // points and is refused.
        s.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            *out = d;
        return ok;
    }
    default:
        return false;
    }
}

QString qrValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        // An empty format selects FormatFloat's default form.
        return qrFormatFloat(QString(), value.toDouble());
    case QMetaType::QDate:
        return DefaultFormatLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return FormatDateTime(QString(), value.toDateTime());
    default:
        return value.toString();
    }
}
