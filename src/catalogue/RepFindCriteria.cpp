/*
 * Turns the chosen search criteria into a filter expression and a caption text. Both builders put
 * a separator before each part and cut the first one off at the end.
 */
#include "catalogue/RepFindCriteria.h"

namespace {
// Converting to a number first means that only an integer can enter the filter text.
QString KeyText(const QVariant &key)
{
    return QString::number(key.toLongLong());
}
} // namespace

// With Branch 3 and OnlyUnchecked the text grows to "AND(BRANCH=3)AND(STATUS<>'1')", and mid(3)
// drops the leading "AND". With no criteria it stays empty.
QString TRepFindCriteria::FilterText() const
{
    QString filter;
    if (!Branch.isNull())
        filter += QStringLiteral("AND(BRANCH=") + KeyText(Branch) + QLatin1Char(')');
    if (!Report.isNull())
        filter += QStringLiteral("AND(REPORT=") + KeyText(Report) + QLatin1Char(')');
    if (!Period.isNull())
        filter += QStringLiteral("AND(PERIOD=") + KeyText(Period) + QLatin1Char(')');
    if (OnlyUnchecked)
        filter += QStringLiteral("AND(STATUS<>'") + QStringLiteral("1") + QStringLiteral("')");
    return filter.mid(3);
}

QString TRepFindCriteria::Description() const
{
    QString text;
    if (!Branch.isNull())
        text += QLatin1Char(',') + BranchName;
    if (!Report.isNull())
        text += QLatin1Char(',') + ReportName;
    if (!Period.isNull())
        text += QLatin1Char(',') + PeriodName;
    if (OnlyUnchecked)
        text += QStringLiteral(", НЕпроверенные");
    return text.mid(1);
}

QString TRepFindCriteria::BaseCaption(const QString &caption)
{
    const qsizetype pos = caption.indexOf(QStringLiteral(" - "));
    return pos < 0 ? caption : caption.left(pos);
}

// Cuts an earlier description first, so repeated searches replace it: "A - B" with "C" becomes "A
// - C".
QString TRepFindCriteria::CaptionWith(const QString &caption, const QString &description)
{
    const QString base = BaseCaption(caption);
    return description.isEmpty() ? base : base + QStringLiteral(" - ") + description;
}
