/*
 * Turns stored colour integers into paintable QColor values and translates them to and from text.
 * The table kNamed serves both text directions and the name list, so a name written by
 * ColorToString is read back by StringToColor to the same number. Painting goes through ToQColor,
 * which splits a value into three cases: a system colour looked up in the application palette, one
 * of two special values, or plain RGB. FromQColor yields plain RGB, so a system colour that passes
 * through QColor loses its link to the palette.
 */
#include "components/rColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <limits>

namespace rColors {

namespace {

struct TNamedColor
{
    const char *Name;
    qint32 Value;
};

// The order is visible to users, because ColorNames returns it unchanged. Values keep red in the
// low byte, so clRed is 0x0000FF and clBlue is 0xFF0000.
const TNamedColor kNamed[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clScrollBar", SystemColor(0)}, {"clBackground", SystemColor(1)},
    {"clActiveCaption", SystemColor(2)}, {"clInactiveCaption", SystemColor(3)},
    {"clMenu", SystemColor(4)}, {"clWindow", SystemColor(5)}, {"clWindowFrame", SystemColor(6)},
    {"clMenuText", SystemColor(7)}, {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)}, {"clActiveBorder", SystemColor(10)},
    {"clInactiveBorder", SystemColor(11)}, {"clAppWorkSpace", SystemColor(12)},
    {"clHighlight", SystemColor(13)}, {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)}, {"clBtnShadow", SystemColor(16)}, {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)}, {"clInactiveCaptionText", SystemColor(19)},
    {"clBtnHighlight", SystemColor(20)}, {"cl3DDkShadow", SystemColor(21)}, {"cl3DLight", SystemColor(22)},
    {"clInfoText", SystemColor(23)}, {"clInfoBk", SystemColor(24)},
    {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
};

// Reads the palette afresh on each call, so a changed application palette shows at the next
// conversion. An index outside 0 to 24 falls back to the window colour.
QColor PaletteColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0: return pal.color(QPalette::Mid);
    case 1: return pal.color(QPalette::Dark);
    case 2: return pal.color(QPalette::Highlight);
    case 3: return pal.color(QPalette::Mid);
    case 4: return pal.color(QPalette::Window);
    case 5: return pal.color(QPalette::Base);
    case 6: return pal.color(QPalette::Shadow);
    case 7: return pal.color(QPalette::WindowText);
    case 8: return pal.color(QPalette::Text);
    case 9: return pal.color(QPalette::HighlightedText);
    case 10:
    case 11: return pal.color(QPalette::Window);
    case 12: return pal.color(QPalette::Dark);
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);
    case 16: return pal.color(QPalette::Dark);
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Window);
    }
}

} // namespace

QColor ToQColor(qint32 color)
{
    const quint32 v = quint32(color);
    // The top bit marks a system colour and the low byte is its index: 0x80000005 gives 5, which
    // is the palette's Base.
    if (v & 0x80000000u)
        return PaletteColor(int(v & 0xFF));
    // These two values lack the top bit and must be caught here; read as RGB, 0x1FFFFFFF would
    // paint white and 0x20000000 black.
    if (color == clNone || color == 0x20000000)
        return QGuiApplication::palette().color(QPalette::Window);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 FromQColor(const QColor &color)
{
    // The top byte stays zero, so the result cannot be mistaken for a system colour. Red 255,
    // green 128, blue 0 gives 0x0080FF.
    return qint32(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

QString ColorToString(qint32 color)
{
    for (const TNamedColor &c : kNamed)
        if (c.Value == color)
            return QString::fromLatin1(c.Name);
    // The unsigned cast keeps a negative value from printing with a minus sign; zero padding makes
    // 0x123456 come out as "$00123456".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString &text, qint32 &color)
{
    const QString t = text.trimmed();
    for (const TNamedColor &c : kNamed)
        if (t.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            color = c.Value;
            return true;
        }
    bool ok = false;
    // Parsed in 64 bits because "$80000005" does not fit a signed 32-bit integer.
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Both spellings of a system colour pass: 2147483653 and -2147483643 both end as 0x80000005.
    // On failure the caller's color is left untouched.
    if (!ok || v < std::numeric_limits<qint32>::min() || v > qint64(0xFFFFFFFFu))
        return false;
    color = qint32(quint32(v));
    return true;
}

QStringList ColorNames()
{
    QStringList names;
    for (const TNamedColor &c : kNamed)
        names << QString::fromLatin1(c.Name);
    return names;
}

} // namespace rColors
