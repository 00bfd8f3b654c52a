/*
 * Draws a caption with offset copies for a raised look and keeps the widget's size, blinking and
 * keyboard shortcut in step with its properties. Setters store a value and end in Changed, which
 * may resize the label, or in a plain repaint when only colours or fill are affected. Painting and
 * auto size both ask CurrentLook for the copies in use and MeasureText for the text extent, so a
 * change to either affects both. The blink timer merely flips m_blinkOn and repaints; CurrentLook
 * turns that flag into colours.
 */
#include "components/rLabel.h"

#include "components/Guard.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>
#include <QTimer>

TrLabel::TrLabel(QWidget *parent)
    : QWidget(parent)
{
    Init();
}

TrLabel::TrLabel(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    Init();
    SetCaption(caption);
}

// Shared by both constructors. These colours are copied from the application palette once, so a
// later palette change doesn't reach them; the disabled look and the bevels read the palette at
// each paint instead.
void TrLabel::Init()
{
    const QPalette pal = QApplication::palette();
    m_color = pal.color(QPalette::Window);
    m_fontColor = pal.color(QPalette::WindowText);
    m_raisedTopColor = pal.color(QPalette::Light); // button highlight
    m_raisedBottomColor = pal.color(QPalette::Dark); // button shadow
    m_blinkColor = pal.color(QPalette::Disabled, QPalette::WindowText); // grey text
    // Light and dark trade places against the normal set, so the relief appears to invert in the
    // blink phase.
    m_blinkTopColor = pal.color(QPalette::Dark);
    m_blinkBottomColor = pal.color(QPalette::Light);
    resize(65, 17);
    setFocusPolicy(Qt::NoFocus);
}

// Common end of the setters that can affect the text's size or place. Between BeginRead and
// EndRead it only asks for a repaint, so half-loaded properties don't resize the label.
void TrLabel::Changed()
{
    if (m_autoSize && !m_reading)
        AdjustBounds();
    update();
}

void TrLabel::EndRead()
{
    // The flag has to drop first, or Changed would skip the fitting that was put off while
    // reading.
    m_reading = false;
    Changed();
}

// Generates setters that may need a new size. Setting an equal value returns early and so costs
// neither a measurement nor a repaint. The second macro below is for properties that affect only
// the painting and never resizes.
#define KV_SETTER(Name, member, Type)                                                              \
    void TrLabel::Set##Name(Type value)                                                            \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        Changed();                                                                                 \
    }

KV_SETTER(Alignment, m_alignment, Qt::Alignment)
KV_SETTER(Layout, m_layout, TTextLayout)
KV_SETTER(WordWrap, m_wordWrap, bool)
KV_SETTER(Text3D, m_text3D, bool)
KV_SETTER(RaisedTop, m_raisedTop, bool)
KV_SETTER(RaisedBottom, m_raisedBottom, bool)
KV_SETTER(RaisedTopDistance, m_raisedTopDistance, int)
KV_SETTER(RaisedBottomDistance, m_raisedBottomDistance, int)
KV_SETTER(BevelOuter, m_bevelOuter, TBevelCut)
KV_SETTER(BevelInner, m_bevelInner, TBevelCut)
KV_SETTER(BevelWidth, m_bevelWidth, int)
KV_SETTER(BorderWidth, m_borderWidth, int)
#undef KV_SETTER

#define KV_PAINT_SETTER(Name, member, Type)                                                        \
    void TrLabel::Set##Name(Type value)                                                            \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        update();                                                                                  \
    }

KV_PAINT_SETTER(Color, m_color, const QColor &)
KV_PAINT_SETTER(FontColor, m_fontColor, const QColor &)
KV_PAINT_SETTER(Transparent, m_transparent, bool)
KV_PAINT_SETTER(RaisedTopColor, m_raisedTopColor, const QColor &)
KV_PAINT_SETTER(RaisedBottomColor, m_raisedBottomColor, const QColor &)
KV_PAINT_SETTER(BorderTransparent, m_borderTransparent, bool)
KV_PAINT_SETTER(BlinkColor, m_blinkColor, const QColor &)
KV_PAINT_SETTER(BlinkTopColor, m_blinkTopColor, const QColor &)
KV_PAINT_SETTER(BlinkBottomColor, m_blinkBottomColor, const QColor &)
#undef KV_PAINT_SETTER

void TrLabel::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // The accelerator is part of the caption: going from "&Name" to "N&ame" must give up Alt+N and
    // take Alt+A.
    UpdateShortcut();
    Changed();
}

void TrLabel::SetShowAccelChar(bool show)
{
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    UpdateShortcut();
    Changed();
}

void TrLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    // Switching auto size on fits the label at once; switching it off leaves the size as it is.
    Changed();
}

void TrLabel::SetFocusControl(QWidget *control)
{
    m_focusControl = control;
    UpdateShortcut();
}

void TrLabel::UpdateShortcut()
{
    // The old shortcut is released before any early return, so clearing the control or hiding
    // accelerators leaves none registered. An id of 0 means none is held.
    if (m_shortcutId != 0) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (!m_focusControl || !m_showAccelChar)
        return;
    // "&Name" yields Alt+N, while a caption without a mnemonic yields an empty sequence and
    // nothing is grabbed.
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (!key.isEmpty())
        m_shortcutId = grabShortcut(key);
}

void TrLabel::SetBlink(bool on)
{
    if (on == m_blink)
        return;
    m_blink = on;
    if (on) {
        // The timer exists only while blinking is on; SetBlinkSpeed and BlinkTimer rely on the
        // pointer being null otherwise.
        m_blinkTimer = new QTimer(this);
        m_blinkTimer->setObjectName(QStringLiteral("BlinkTimer"));
        m_blinkTimer->setInterval(m_blinkSpeed);
        ConnectGuarded(m_blinkTimer, &QTimer::timeout, this, [this] {
            // While disabled the timer keeps running but the phase stands still, so blinking
            // resumes by itself once the label is enabled.
            if (isEnabled()) {
                m_blinkOn = !m_blinkOn;
                update();
            }
        });
        m_blinkTimer->start();
    } else {
        delete m_blinkTimer;
        m_blinkTimer = nullptr;
    }
    // Both starting and stopping return to the normal colours; otherwise a label stopped in
    // mid-blink would keep the blink set.
    m_blinkOn = false;
    update();
}

void TrLabel::SetBlinkSpeed(int ms)
{
    m_blinkSpeed = ms;
    if (m_blinkTimer)
        m_blinkTimer->setInterval(ms);
}

// The space taken on one side. A border of 2 with both bevels at width 1 gives 4. bvSpace counts
// like a drawn bevel, and the border counts even without bevels.
int TrLabel::BevelsWidth() const
{
    int w = m_borderWidth;
    if (m_bevelOuter != bvNone)
        w += m_bevelWidth;
    if (m_bevelInner != bvNone)
        w += m_bevelWidth;
    return w;
}

TrLabel::Look TrLabel::CurrentLook() const
{
    Look look;
    // The disabled look wins over blinking and over Text3D: grey text with one light copy a pixel
    // down and right.
    if (!isEnabled()) {
        const QPalette pal = QApplication::palette();
        look.Text = pal.color(QPalette::Disabled, QPalette::WindowText);
        look.Bottom = pal.color(QPalette::Light);
        look.DrawTop = false;
        look.DrawBottom = true;
        look.TopDistance = 1;
        look.BottomDistance = 1;
        return look;
    }
    if (m_blinkOn) {
        look.Text = m_blinkColor;
        look.Top = m_blinkTopColor;
        look.Bottom = m_blinkBottomColor;
    } else {
        look.Text = m_fontColor;
        look.Top = m_raisedTopColor;
        look.Bottom = m_raisedBottomColor;
    }
    look.DrawTop = m_text3D && m_raisedTop;
    look.DrawBottom = m_text3D && m_raisedBottom;
    look.TopDistance = m_raisedTopDistance;
    look.BottomDistance = m_raisedBottomDistance;
    return look;
}

int TrLabel::TextFlags() const
{
    int flags = Qt::TextExpandTabs;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    else
        flags |= Qt::TextSingleLine;
    flags |= m_showAccelChar ? Qt::TextShowMnemonic : 0;
    if (m_alignment & Qt::AlignRight)
        flags |= Qt::AlignRight;
    else if (m_alignment & Qt::AlignHCenter)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    // Text is placed at the top in each layout; paintEvent moves the rectangle for the centre and
    // bottom layouts.
    return flags | Qt::AlignTop;
}

QString TrLabel::DisplayText(bool measuring) const
{
    QString text = m_caption;
    // An empty caption is measured as a space, so auto size keeps the height of a text line.
    if (measuring && (text.isEmpty() || (m_showAccelChar && text == u"&")))
        return QStringLiteral(" ");
    if (!m_showAccelChar)
        text.replace(QStringLiteral("&"), QStringLiteral("&&")); // drawn as a character
    return text;
}

QRect TrLabel::MeasureText(const QRect &rect) const
{
    const QFontMetrics fm(font());
    int flags = TextFlags() & ~(Qt::AlignRight | Qt::AlignHCenter);
    // Without wrapping the box is made so large that it never limits the text; with wrapping the
    // current width decides the line breaks and thereby the height. Left alignment keeps the
    // measurement free of the label's own alignment, and the result is put back at the corner of
    // the given rectangle.
    const QRect bounds(rect.left(), rect.top(), m_wordWrap ? rect.width() : 100000, 100000);
    const QRect r = fm.boundingRect(bounds, flags | Qt::AlignLeft, DisplayText(true));
    return QRect(rect.left(), rect.top(), r.width(), r.height());
}

void TrLabel::DrawText(QPainter &painter, const QRect &rect, const Look &look) const
{
    const QString text = DisplayText(false);
    const int flags = TextFlags();
    painter.setFont(font());
    if (look.DrawTop) {
        painter.setPen(look.Top);
        painter.drawText(rect.translated(-look.TopDistance, -look.TopDistance), flags, text);
    }
    if (look.DrawBottom) {
        painter.setPen(look.Bottom);
        painter.drawText(rect.translated(look.BottomDistance, look.BottomDistance), flags, text);
    }
    // The text goes last so that it covers the parts of the copies lying beneath it.
    painter.setPen(look.Text);
    painter.drawText(rect, flags, text);
}

void TrLabel::DrawBevel(QPainter &painter, QRect &rect, TBevelCut cut) const
{
    if (cut == bvNone)
        return;
    const QPalette pal = QApplication::palette();
    QColor topLeft = pal.color(QPalette::Light);
    QColor bottomRight = pal.color(QPalette::Dark);
    // Lowered is the raised bevel with its light and dark edges exchanged.
    if (cut == bvLowered)
        std::swap(topLeft, bottomRight);
    for (int i = 0; i < m_bevelWidth; ++i) {
        if (cut != bvSpace) {
            painter.setPen(topLeft);
            painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
            painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
            painter.setPen(bottomRight);
            painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
            painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
        }
        // The caller's rectangle shrinks with each ring, also for bvSpace, which draws nothing. A
        // width of 2 turns 65 by 17 into 61 by 13, and what remains is where the next part goes.
        rect.adjust(1, 1, -1, -1);
    }
}

void TrLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The whole area is filled before the bevels, which would otherwise be painted over. With a
    // transparent border the fill waits until r has shrunk to the inside, leaving the border band
    // unfilled.
    if (!m_transparent && !m_borderTransparent)
        painter.fillRect(rect(), m_color);
    QRect r = rect();
    DrawBevel(painter, r, m_bevelOuter);
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    DrawBevel(painter, r, m_bevelInner);
    // Keeps the text and its shifted copies from running over the bevels and the border.
    painter.setClipRect(r);
    if (m_borderTransparent && !m_transparent)
        painter.fillRect(r, m_color);

    // This pixel on each side is the one AdjustBounds adds to the width.
    r.adjust(1, 0, -1, 0);
    const Look look = CurrentLook();
    const int topShift = look.DrawTop ? look.TopDistance : 0;
    const int bottomShift = look.DrawBottom ? look.BottomDistance : 0;
    // At the top the text moves down to make room for the upper copy, at the bottom it moves up
    // for the lower one, and centred it stays. The horizontal shift below follows the same rule.
    int dy = 0;
    if (m_layout == tlTop)
        dy = topShift;
    else if (m_layout == tlBottom)
        dy = -bottomShift;
    int dx = 0;
    if (m_alignment & Qt::AlignRight)
        dx = -bottomShift;
    else if (!(m_alignment & Qt::AlignHCenter))
        dx = topShift;

    if (m_layout != tlTop) {
        // The measured text keeps the horizontal place it has with the top layout, so only the
        // vertical position depends on the layout.
        const int bevels = BevelsWidth();
        QRect calc = MeasureText(r);
        // Back to the full width, because DrawText aligns horizontally within this rectangle.
        calc.setLeft(r.left());
        calc.setRight(r.right());
        // Only the bevels at the far side are taken off, as calc.bottom() already includes those
        // at the top. With height 40, bevels 2 and a text height of 16, calc spans 2 to 17 and
        // room is 38: bottom shifts by 20 to 22..37, centre by 10 to 12..27.
        const int room = height() - bevels;
        const int shift
            = m_layout == tlBottom ? room - calc.bottom() - 1 : (room - calc.bottom() - 1) / 2;
        calc.translate(0, shift);
        r = calc;
    }
    DrawText(painter, r.translated(dx, dy), look);
}

void TrLabel::AdjustBounds()
{
    const Look look = CurrentLook();
    // With both copies at distance 1, half is 1. Without bevels a measured text of 50 by 15 then
    // gives 50 + 2 + 2 = 54 by 15 + 2 = 17.
    const int half
        = ((look.DrawTop ? look.TopDistance : 0) + (look.DrawBottom ? look.BottomDistance : 0)) / 2;
    const int inset = BevelsWidth() + half;
    QRect r = rect().adjusted(inset + 1, inset, -inset - 1, -inset);
    const QRect measured = MeasureText(r);
    const int w = measured.width() + 2 * inset + 2;
    const int h = measured.height() + 2 * inset;
    const bool keepRight = (m_alignment & Qt::AlignRight) != 0 && !(m_alignment & Qt::AlignHCenter);
    const QRect old = geometry();
    // Right-aligned labels grow to the left. QRect::right() is left + width - 1, hence the + 1: a
    // label at 10 with width 65 ends at 74, and at width 54 it moves to 21 and still ends at 74.
    if (keepRight)
        setGeometry(old.right() + 1 - w, old.top(), w, h);
    else
        resize(w, h);
}

QSize TrLabel::sizeHint() const
{
    // The current size serves as the hint, so a layout is offered what auto size or the caller
    // last set.
    return size();
}

bool TrLabel::event(QEvent *e)
{
    if (e->type() == QEvent::Shortcut) {
        auto *se = static_cast<QShortcutEvent *>(e);
        // The label's own shortcut is consumed even if the control can't take the focus; other ids
        // go on to the base class.
        if (se->shortcutId() == m_shortcutId) {
            if (m_focusControl && isEnabled() && m_showAccelChar && m_focusControl->isEnabled()
                && m_focusControl->focusPolicy() != Qt::NoFocus)
                m_focusControl->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return QWidget::event(e);
}

void TrLabel::changeEvent(QEvent *e)
{
    // A font changes the measured text and may need a new size; the enabled state only needs a
    // repaint here.
    if (e->type() == QEvent::FontChange)
        Changed();
    else if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

void TrLabel::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    // m_mouseIn makes MouseEnter and MouseLeave strictly alternate, and a disabled label reports
    // neither.
    if (isEnabled() && !m_mouseIn) {
        m_mouseIn = true;
        MouseEnter();
    }
}

void TrLabel::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (isEnabled() && m_mouseIn) {
        m_mouseIn = false;
        MouseLeave();
    }
}

void TrLabel::MouseEnter()
{
    // The callback is run from this virtual method, so an override that doesn't call the base
    // silences it.
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TrLabel::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}
