#pragma once

// The settings of one band of a grid report (TQRDBGridReport): the lines it prints, their
// alignment, the band's font, colour and frame. The font follows the grid report's font while
// ParentFont is set; setting a font of its own clears ParentFont, setting ParentFont back copies
// the grid report's font again. Value semantics; owned by its grid report.

#include "print/QRTypes.h"

#include <QColor>
#include <QFont>
#include <QStringList>

class TrQRBand
{
public:
    explicit TrQRBand(const QFont &parentFont = QFont());

    // Lines printed in the band, one per line; blank lines take no space.
    QStringList Value;
    Qt::Alignment Alignment = Qt::AlignHCenter;
    QColor Color = Qt::white;
    TQRFrame Frame;
    // The lines are report expressions ("REPORTTITLE", "PAGENUMBER") instead of plain text.
    bool ValueAsExpr = false;

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    bool parentFont() const { return m_parentFont; }
    void setParentFont(bool on);

    // The lines that print (not blank after trimming), in order.
    QStringList printedLines() const;
    bool hasText() const { return !printedLines().isEmpty(); }

    // Called by the grid report when its own font changes.
    void parentFontChanged(const QFont &font);

private:
    QFont m_font;
    QFont m_parent;
    bool m_parentFont = true;
};
