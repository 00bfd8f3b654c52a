#pragma once

// What the register's search dialog has chosen, and the filter text and description it turns
// into. The filter text is in the data layer's filter syntax (parsed, never pasted into SQL); the
// description is what the register window appends to its caption.

#include <QString>
#include <QVariant>

class TRepFindCriteria
{
public:
    // A null QVariant means "(Все)": the list is not used in the filter.
    QVariant Branch;
    QString BranchName;
    QVariant Report;
    QString ReportName;
    QVariant Period;
    QString PeriodName;
    bool OnlyUnchecked = false;

    // "(BRANCH=3)AND(REPORT=5)AND(STATUS<>'1')"; empty when nothing is chosen.
    QString FilterText() const;
    // "Branch name,Template code and name, НЕпроверенные"; empty when nothing is chosen.
    QString Description() const;

    // The base caption of a window, that is everything before the first " - ".
    static QString BaseCaption(const QString &caption);
    // The base caption followed by " - " and the description, or the base caption alone.
    static QString CaptionWith(const QString &caption, const QString &description);
};
