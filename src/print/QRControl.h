#pragma once

#include "print/QRTypes.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <functional>

class TQRBand;
class TQuickRep;
struct TQREvalContext;

// A printable control on a band. Position and size in millimetres relative to the band's top
// left; the band is the control's QObject parent. Find controls by objectName on the report
// (report->findChild<TQRControl *>("LValue1")).
class TQRControl : public QObject
{
    Q_OBJECT
public:
    explicit TQRControl(TQRBand *band);

    TQRBand *band() const;
    TQuickRep *report() const;

    double Left = 0;
    double Top = 0;
    double Width = 20;
    double Height = 5;
    void setGeometry(double left, double top, double width, double height)
    {
        Left = left; Top = top; Width = width; Height = height;
    }

    bool Enabled = true;
    // Of a report printed in parts (TQuickRep::Parts), the one part the control prints in;
    // -1: every part.
    int Part = -1;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // Lay the text out over the band's whole width (with Alignment) instead of the control's.
    bool AlignToBand = false;
    // Grow the width to the text (left-aligned grows right, right-aligned grows left).
    bool AutoSize = false;
    // Let the text take several lines; the band grows with it.
    bool AutoStretch = false;
    bool WordWrap = false;
    bool Transparent = true;
    QColor Color = Qt::white;
    QColor FontColor = Qt::black;
    TQRFrame Frame;
    // The side rules of the frame run down to the bottom of the band, so rules of the
    // columns stay joined when a neighbour stretches.
    bool FrameToBandBottom = false;
    // Text turned counter-clockwise by this many degrees, centred in the control.
    double Angle = 0;

    // The font, the band's while ParentFont is set; setFont clears ParentFont.
    QFont font() const;
    void setFont(const QFont &f);
    bool parentFont() const { return m_parentFont; }
    void setParentFont(bool on) { m_parentFont = on; }

    // Runs with the text about to print; may change it.
    std::function<void(TQRControl *sender, QString &value)> OnPrint;

    // The text as it prints now (before OnPrint).
    virtual QString printText(const TQREvalContext &ctx) const = 0;
    // Called once per record of the report (after the detail band printed) for totals.
    virtual void accumulate(const TQREvalContext &) {}
    // Called after the control printed.
    virtual void afterPrint() {}
    // Called when a generation starts.
    virtual void resetForGeneration() {}

private:
    QFont m_font;
    bool m_parentFont = true;
};
