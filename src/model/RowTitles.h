#pragma once

// The words for a template's two row columns. "Код" is always the form's own code of a row
// (1110), never the row's number in the template (110): the data window, the print sheets and
// the exported tables say the same. A template may name the columns itself (NAMEROWNUM,
// NAMEROWCODE); these words stand where it names none.

#include <QString>

namespace RowTitles {

inline QString Number()
{
    return QStringLiteral("№ строки");
}

inline QString FormCode()
{
    return QStringLiteral("Код");
}

// The template's title of a column, or the word above when the template leaves it empty.
inline QString NumberTitle(const QString &stored)
{
    return stored.trimmed().isEmpty() ? Number() : stored;
}

inline QString FormCodeTitle(const QString &stored)
{
    return stored.trimmed().isEmpty() ? FormCode() : stored;
}

} // namespace RowTitles
