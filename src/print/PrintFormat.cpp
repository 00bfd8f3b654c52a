#include "print/PrintFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

#ifdef KV_HAVE_DISPLAYFORMAT
#include "components/db/DisplayFormat.h"
#endif

namespace {

#ifndef KV_HAVE_DISPLAYFORMAT
// Interim formatting until the data-access layer's FormatFloat is linked: digits after the
// decimal point ('0' fixed, '#' optional), grouping when the pattern holds ',', the first
// section only for positive numbers, the second for negative ones, the third for zero.
QString interimFormatFloat(const QString &format, double value)
{
    QStringList sections = format.split(QLatin1Char(';'));
    QString pattern = sections.value(0);
    bool negativeSection = false;
    if (value == 0.0 && sections.size() > 2 && !sections.at(2).isEmpty())
        pattern = sections.at(2);
    else if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        pattern = sections.at(1);
        negativeSection = true;
    }
    if (pattern.isEmpty())
        return QString::number(value, 'g', 15);
    QString prefix, suffix, body;
    int i = 0;
    while (i < pattern.size() && !QStringLiteral("#0.,").contains(pattern.at(i)))
        prefix += pattern.at(i++);
    while (i < pattern.size() && QStringLiteral("#0.,").contains(pattern.at(i)))
        body += pattern.at(i++);
    suffix = pattern.mid(i);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const int fixed = int(fracPart.count(QLatin1Char('0')));
    const int optional = int(fracPart.count(QLatin1Char('#')));
    const bool group = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    double v = negativeSection ? std::fabs(value) : value;
    QString digits = QString::number(std::fabs(v), 'f', fixed + optional);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString fp = digits.section(QLatin1Char('.'), 1, 1);
    while (fp.size() > fixed && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (group) {
        for (int p = int(ip.size()) - 3; p > 0; p -= 3)
            ip.insert(p, QChar(0x00A0));
    }
    QString text = ip;
    if (!fp.isEmpty())
        text += QLatin1Char(',') + fp;
    const bool isZero = QString(text).remove(QLatin1Char('0')).remove(QLatin1Char(',')).remove(QChar(0x00A0)).isEmpty();
    if (v < 0 && !isZero)
        text.prepend(QLatin1Char('-'));
    return prefix + text + suffix;
}
#endif

} // namespace

QString qrFormatFloat(const QString &format, double value)
{
#ifdef KV_HAVE_DISPLAYFORMAT
    return FormatFloat(format, value);
#else
    return interimFormatFloat(format, value);
#endif
}

bool qrToNumber(const QVariant &value, double *out)
{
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
        return qrFormatFloat(QStringLiteral("0.##########"), value.toDouble());
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}
