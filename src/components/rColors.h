#pragma once

// The suite's colour values as they are stored in the settings: a signed 32-bit integer that
// is either an RGB value 0x00BBGGRR or a system colour (0x80000000 | index of the system colour,
// mapped here to the application palette), and their names ("clWindow", "clRed") or
// hexadecimal form ("$00BBGGRR") for the column setup.

#include <QColor>
#include <QString>

namespace rColors {

constexpr qint32 SystemColor(int index) { return qint32(0x80000000u | unsigned(index)); }

constexpr qint32 clWindow = SystemColor(5);
constexpr qint32 clWindowText = SystemColor(8);
constexpr qint32 clAppWorkSpace = SystemColor(12);
constexpr qint32 clBtnFace = SystemColor(15);
constexpr qint32 clBtnShadow = SystemColor(16);
constexpr qint32 clBlack = 0x000000;
constexpr qint32 clSilver = 0xC0C0C0;
constexpr qint32 clWhite = 0xFFFFFF;
constexpr qint32 clNone = 0x1FFFFFFF;

// The colour to paint with: system colours come from the application's palette.
QColor ToQColor(qint32 color);
// An RGB value for a colour (alpha is dropped).
qint32 FromQColor(const QColor &color);

// "clWindow" for a named colour, else "$00BBGGRR".
QString ColorToString(qint32 color);
// Accepts a colour name (case-insensitive), "$" hexadecimal, "0x" hexadecimal or a decimal
// number. False when the text is none of them.
bool StringToColor(const QString &text, qint32 &color);

// The named colours, in the order a colour list shows them.
QStringList ColorNames();

} // namespace rColors
