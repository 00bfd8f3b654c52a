#pragma once

// The derived texts that the data module shows for its records. Null parts make the whole text
// null (a null QVariant), as text concatenation with null does in the database.

#include <QString>
#include <QVariant>

// A template's code and name: NAME alone when REPCODE is null or blank, otherwise
// "Форма № " + REPCODE (as stored) + ". " + NAME.
QVariant CodeNameText(const QVariant &repCode, const QVariant &name);

// A number's display text, ". " and a name ("007. Выручка").
QVariant NumNameText(const QVariant &numberText, const QVariant &name);

// An organisation in lookups: NAME, or NAME + " (" + FORM + ")" when FORM is not null.
QVariant ForLookupText(const QVariant &name, const QVariant &form);

// The text of a register entry's state: "Пустая", "Новая", "Изменена", "Изм.усл.", "Ошибки",
// "OK" by the first character of the code, "?" for any other non-empty code; a null or empty
// code gives an empty text.
QString ReportStatusText(const QString &status);

// The text of a period's type: "Дата" for "1", "Период" otherwise.
QString PeriodTypeText(const QString &onDay);

// The display format of row codes with `digits` digits ("000" for 3) and the largest code it
// holds (999 for 3). Digits below 1 count as 1; above 9 as 9, the most an integer code holds.
QString RowNumDisplayFormat(int digits);
qint64 RowNumMaxValue(int digits);

// The text shown for an open element of a condition (a null row or column).
QString AllElementsText();
