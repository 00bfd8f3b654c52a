#pragma once

#include "print/QREvaluator.h"
#include "print/QRTypes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <functional>

class TQRControl;
class TQuickRep;

enum TQRBandType {
    rbTitle,
    rbPageHeader,
    rbDetail,
    rbPageFooter,
    rbSummary,
    rbGroupHeader,
    rbGroupFooter,
    rbColumnHeader,
    rbChild
};

// A horizontal strip of a report with its controls (its QObject children). Height in mm.
// A band prints in its place of the print order; a child band prints right after the band it
// is attached to (ChildBand), whether that band printed or not.
class TQRBand : public QObject
{
    Q_OBJECT
public:
    TQRBand(TQuickRep *report, TQRBandType type);

    TQuickRep *report() const;
    TQRBandType BandType;
    double Height = 10;
    bool Enabled = true;
    TQRFrame Frame;
    QColor Color = Qt::white;
    bool Transparent = true;
    // Start a new page before this band prints (not on an empty page).
    bool ForceNewPage = false;
    // When the band does not fit on the page, the bands of the last record printed go to the
    // next page with it, so it never stands alone under the page's headers (summaries with
    // signatures).
    bool KeepWithPrevious = false;

    // The band printed right after this one; set through TQuickRep::addChildBand.
    TQRBand *ChildBand = nullptr;
    TQRBand *ParentBand = nullptr;
    // For group headers: the group footer printed when the group ends.
    TQRBand *FooterBand = nullptr;

    // Group headers: the expression whose change starts a new group.
    void setExpression(const QString &text) { m_group.setExpression(text); }
    QString expression() const { return m_group.expression(); }
    QVariant groupValue(const TQREvalContext &ctx) const { return m_group.evaluate(ctx); }

    QFont font() const;
    void setFont(const QFont &f);
    bool parentFont() const { return m_parentFont; }
    void setParentFont(bool on) { m_parentFont = on; }

    // Runs before each print of the band; setting printBand to false leaves it out this once.
    std::function<void(TQRBand *sender, bool &printBand)> BeforePrint;

    QList<TQRControl *> controls() const;
    // The type that decides width and place: a child band takes its parent's.
    TQRBandType effectiveType() const;

private:
    TQREvaluator m_group;
    QFont m_font;
    bool m_parentFont = true;
};
