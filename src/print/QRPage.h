#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// One drawing command of a generated page. Geometry in millimetres from the page's top left;
// type size in points; pen width in millimetres.
struct TQRDrawCommand
{
    enum Kind : quint8 { Text = 1, Line = 2, FillRect = 3 };

    Kind kind = Text;
    QRectF rect;            // Text: layout box; FillRect: area; Line: from topLeft to bottomRight
    QString text;
    QString fontFamily;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    int alignment = 0;      // Qt::Alignment
    bool wordWrap = false;
    double angle = 0;       // degrees, counter-clockwise
    double penWidth = 0.25;

    bool operator==(const TQRDrawCommand &o) const;
};

// A generated page: its paper size and the commands that draw it, in drawing order.
class TQRPage
{
public:
    TQRPage() = default;
    explicit TQRPage(const QSizeF &sizeMm) : m_size(sizeMm) {}

    QSizeF sizeMm() const { return m_size; }
    void setSizeMm(const QSizeF &s) { m_size = s; }
    const QList<TQRDrawCommand> &commands() const { return m_commands; }
    void append(const TQRDrawCommand &c) { m_commands.append(c); }
    // Drops the commands after the first n (to take back what was drawn since).
    void truncate(qsizetype n) { if (n < m_commands.size()) m_commands.resize(n); }

    void addText(const QRectF &rectMm, const QString &text, const QFont &font, const QColor &color,
                 int alignment, bool wordWrap, double angle = 0);
    void addLine(const QPointF &fromMm, const QPointF &toMm, double widthMm, const QColor &color);
    void addFill(const QRectF &rectMm, const QColor &color);

    // Texts of the page in drawing order (for searches and tests).
    QStringList texts() const;

    // Draws the page with its top left at the painter's origin, 'pixelsPerMm' device pixels
    // to the millimetre. The white paper is not filled: callers decide the background.
    void paint(QPainter *painter, double pixelsPerMm) const;

    bool operator==(const TQRPage &o) const { return m_size == o.m_size && m_commands == o.m_commands; }

    // The font a text command draws with, sized for the engine's layout units.
    static QFont layoutFont(const QString &family, double pointSize, bool bold, bool italic,
                            bool underline, bool strikeOut);
    static QFont layoutFont(const QFont &font);
    // Layout units per millimetre: text is laid out at this scale on every device, so word
    // wrapping on screen, paper and in PDF is the same.
    static constexpr double kUnitsPerMm = 100.0;

private:
    QSizeF m_size;
    QList<TQRDrawCommand> m_commands;
};
