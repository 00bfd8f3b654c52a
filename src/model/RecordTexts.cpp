/*
 * Stateless helpers that turn stored values into texts for display. The texts joined from several
 * values give an invalid QVariant when a required part is null, so callers must expect a null
 * result. Both row-number functions use one clamp, so a format and its maximum agree on the digit
 * count.
 */
#include "model/RecordTexts.h"

namespace {

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

int clampDigits(int digits)
{
    return qBound(1, digits, 9);
}

} // namespace

QVariant CodeNameText(const QVariant &repCode, const QVariant &name)
{
    if (isNull(name))
        return {};
    // The trim only tests for blankness; a code that passes goes into the text with its own
    // spaces.
    if (isNull(repCode) || repCode.toString().trimmed().isEmpty())
        return name.toString();
    return QString(QStringLiteral("Форма № ") + repCode.toString() + QStringLiteral(". ") + name.toString());
}

QVariant NumNameText(const QVariant &numberText, const QVariant &name)
{
    if (isNull(numberText) || isNull(name))
        return {};
    return QString(numberText.toString() + QStringLiteral(". ") + name.toString());
}

QVariant ForLookupText(const QVariant &name, const QVariant &form)
{
    if (isNull(name))
        return {};
    if (isNull(form))
        return name.toString();
    return QString(name.toString() + QStringLiteral(" (") + form.toString() + QStringLiteral(")"));
}

QString ReportStatusText(const QString &status)
{
    // An empty string must leave here, because at(0) below needs at least one character.
    if (status.isEmpty())
        return {};
    switch (status.at(0).unicode()) {
    case u'0':
        return QStringLiteral("Пустая");
    case u'N':
        return QStringLiteral("Новая");
    case u'U':
        return QStringLiteral("Изменена");
    case u'C':
        return QStringLiteral("Изм.усл.");
    case u'E':
        return QStringLiteral("Ошибки");
    case u'1':
        return QStringLiteral("OK");
    default:
        return QStringLiteral("?");
    }
}

QString PeriodTypeText(const QString &onDay)
{
    return onDay == QLatin1String("1") ? QStringLiteral("Дата") : QStringLiteral("Период");
}

QString RowNumDisplayFormat(int digits)
{
    return QString(clampDigits(digits), QLatin1Char('0'));
}

qint64 RowNumMaxValue(int digits)
{
    qint64 value = 1;
    // For 3 digits the loop gives 10, 100, 1000, and the result is 999.
    for (int i = 0; i < clampDigits(digits); ++i)
        value *= 10;
    return value - 1;
}

QString AllElementsText()
{
    return QStringLiteral("(Все)");
}
