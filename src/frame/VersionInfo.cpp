/*
 * Answers version questions from a table of texts compiled into the program and shortens a dotted
 * version to its first two parts.
 */
#include "frame/VersionInfo.h"

#include <QHash>

QString VersionInfoValue(const QString &name)
{
    static const QHash<QString, QString> values = {
        { QStringLiteral("FileDescription"), QStringLiteral("Финансовая отчетность") },
        { QStringLiteral("FileVersion"), QStringLiteral(KV_VERSION ".0") },
        { QStringLiteral("ProductName"), QStringLiteral("Отчетность") },
        { QStringLiteral("ProductVersion"), QStringLiteral(KV_VERSION) },
        { QStringLiteral("CompanyName"), QStringLiteral("Vesk") },
        { QStringLiteral("LegalCopyright"), QStringLiteral("© Vesk") },
        { QStringLiteral("Comments"), QStringLiteral("Модуль финансовой отчетности") },
        { QStringLiteral("HomePage"), QStringLiteral("www.vesk.example") },
        { QStringLiteral("InternalName"), QStringLiteral("kestrum") },
        { QStringLiteral("OriginalFilename"), QStringLiteral("kestrum") },
    };
    return values.value(name);
}

QString ShortVersion(const QString &fileVersion)
{
    const qsizetype first = fileVersion.indexOf(QLatin1Char('.'));
    if (first < 0)
        return fileVersion;
    // The search starts behind the first dot, otherwise it would find that same dot again. "3.2"
    // has no second dot and comes back whole.
    const qsizetype second = fileVersion.indexOf(QLatin1Char('.'), first + 1);
    return second < 0 ? fileVersion : fileVersion.left(second);
}
