/*
 * Declares a self-painted label whose properties each pair a getter with a setter that refreshes
 * the widget. Setters fall into two kinds: those that may refit the bounds while auto size is on,
 * and those that only repaint. Code that sets many properties in a row can bracket them with
 * BeginRead and EndRead, so the size is worked out once at the end. The private part separates
 * choosing colours and offsets, measuring, and drawing, so that sizing and painting work from the
 * same figures.
 */
#pragma once

// TrLabel: a label that draws its caption as raised text (a light copy up and left, a dark copy
// down and right, the text in place), with optional bevels and a border, blinking between two
// colour sets, auto size, and an accelerator that focuses FocusControl.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

// bvSpace takes up the bevel width without drawing, while bvNone takes no room at all.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
// Vertical place of the text. It shows only when the label is taller than its text, as with auto
// size off.
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TrLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TrLabel(QWidget *parent = nullptr);
    explicit TrLabel(const QString &caption, QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    Qt::Alignment Alignment() const
    {
        return m_alignment;
    } // Qt::AlignLeft, AlignRight or AlignHCenter
    void SetAlignment(Qt::Alignment alignment);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout layout);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    QWidget *FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget *control);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor &color);

    bool Text3D() const { return m_text3D; }
    void SetText3D(bool on);
    bool RaisedTop() const { return m_raisedTop; }
    void SetRaisedTop(bool on);
    bool RaisedBottom() const { return m_raisedBottom; }
    void SetRaisedBottom(bool on);
    QColor RaisedTopColor() const { return m_raisedTopColor; }
    void SetRaisedTopColor(const QColor &color);
    QColor RaisedBottomColor() const { return m_raisedBottomColor; }
    void SetRaisedBottomColor(const QColor &color);
    int RaisedTopDistance() const { return m_raisedTopDistance; }
    void SetRaisedTopDistance(int distance);
    int RaisedBottomDistance() const { return m_raisedBottomDistance; }
    void SetRaisedBottomDistance(int distance);

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut cut);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    bool BorderTransparent() const { return m_borderTransparent; }
    void SetBorderTransparent(bool on);

    bool Blink() const { return m_blink; }
    void SetBlink(bool on);
    int BlinkSpeed() const { return m_blinkSpeed; }
    void SetBlinkSpeed(int ms);
    QColor BlinkColor() const { return m_blinkColor; }
    void SetBlinkColor(const QColor &color);
    QColor BlinkTopColor() const { return m_blinkTopColor; }
    void SetBlinkTopColor(const QColor &color);
    QColor BlinkBottomColor() const { return m_blinkBottomColor; }
    void SetBlinkBottomColor(const QColor &color);
    bool BlinkTransparent() const { return m_blinkTransparent; }
    void SetBlinkTransparent(bool on) { m_blinkTransparent = on; }
    // True while the blink colours are showing; it stays false when blinking is off.
    bool BlinkPhase() const { return m_blinkOn; }
    // Null unless blinking is on. The label owns the timer and deletes it in SetBlink(false), so
    // don't keep the pointer.
    QTimer *BlinkTimer() const { return m_blinkTimer; }

    // The stored-form protocol: no auto size between BeginRead and EndRead.
    void BeginRead() { m_reading = true; }
    // Must follow BeginRead, or auto size stays suspended; it fits the label once if auto size is
    // on.
    void EndRead();

    // Both callbacks are optional and receive the label itself. They are not called while it is
    // disabled.
    std::function<void(TrLabel *)> OnMouseEnter;
    std::function<void(TrLabel *)> OnMouseLeave;
    bool MouseInControl() const { return m_mouseIn; }

    // Width of the bevels and the border between them.
    int BevelsWidth() const;
    // Fits the bounds to the text (what auto size does).
    void AdjustBounds();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Called on entry and exit of the mouse; the base versions run the callbacks above.
    virtual void MouseEnter();
    virtual void MouseLeave();

private:
    // Colours and offsets resolved for the present state: disabled, blink phase or normal. Top is
    // the copy up and left, Bottom the one down and right. A distance counts only if its Draw flag
    // is set.
    struct Look
    {
        QColor Text, Top, Bottom;
        bool DrawTop = false, DrawBottom = false;
        int TopDistance = 0, BottomDistance = 0;
    };
    void Init();
    Look CurrentLook() const;
    int TextFlags() const;
    // The measuring form replaces an empty caption with a space, so it must not be used for
    // drawing.
    QString DisplayText(bool measuring) const;
    QRect MeasureText(const QRect &rect) const;
    void DrawText(QPainter &painter, const QRect &rect, const Look &look) const;
    // Shrinks rect by the bevel it handles, so calls must go from the outside in.
    void DrawBevel(QPainter &painter, QRect &rect, TBevelCut cut) const;
    void Changed();
    void UpdateShortcut();

    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TTextLayout m_layout = tlTop;
    QColor m_color;
    QColor m_fontColor;
    // Not owned. QPointer turns null when the control is deleted, so a late shortcut finds no
    // stale address.
    QPointer<QWidget> m_focusControl;
    bool m_showAccelChar = true;
    bool m_transparent = false;
    bool m_wordWrap = false;
    bool m_autoSize = true;
    bool m_text3D = true;
    bool m_raisedTop = true;
    bool m_raisedBottom = true;
    QColor m_raisedTopColor;
    QColor m_raisedBottomColor;
    // Pixels on both axes: 1 draws the upper copy at (-1, -1) from the text.
    int m_raisedTopDistance = 1;
    int m_raisedBottomDistance = 1;
    TBevelCut m_bevelOuter = bvNone;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    bool m_borderTransparent = false;
    bool m_blink = false;
    // Milliseconds per phase, so 500 makes a full cycle of both colour sets one second.
    int m_blinkSpeed = 500;
    QColor m_blinkColor;
    QColor m_blinkTopColor;
    QColor m_blinkBottomColor;
    bool m_blinkTransparent = true;
    bool m_blinkOn = false;
    QTimer *m_blinkTimer = nullptr;
    // Set between BeginRead and EndRead; holds back auto size but not repainting.
    bool m_reading = false;
    bool m_mouseIn = false;
    // Id from grabShortcut, 0 when none is held; event() compares incoming shortcuts with it.
    int m_shortcutId = 0;
};
