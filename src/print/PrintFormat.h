#pragma once

#include <QString>
#include <QVariant>

// The single place where the report engine formats numbers with a display format
// ("#,##0.##", "0.0", sections with ';'); it uses the data-access layer's FormatFloat, so
// printed numbers read as they do in the grids.
QString qrFormatFloat(const QString &format, double value);

// The text a value prints as without a display format: numbers with the decimal comma and
// no trailing zeros, dates in the short format, everything else as text.
QString qrValueText(const QVariant &value);

// True when the value is a number (or text that reads as one) and gives it in 'out'.
bool qrToNumber(const QVariant &value, double *out);
