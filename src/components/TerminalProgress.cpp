/*
 * Counts finished items and repaints one terminal line over itself by means of a carriage return.
 * Every step goes through SetDone, which drops repaints that follow the last one too closely. Draw
 * remembers the width it wrote, so that the next repaint or Finish can cover it with spaces.
 */
#include "components/TerminalProgress.h"

#include <unistd.h>

namespace {
constexpr qint64 kRedrawMs = 200;
}

TTerminalProgress::TTerminalProgress(const QString &caption, int total)
    : TTerminalProgress(caption, total, stderr, IsTerminal(stderr))
{
}

TTerminalProgress::TTerminalProgress(const QString &caption, int total, std::FILE *stream, bool enabled)
    : m_caption(caption)
    , m_total(total)
    , m_stream(stream)
    , m_enabled(enabled && stream)
{
}

TTerminalProgress::~TTerminalProgress()
{
    Finish();
}

bool TTerminalProgress::IsTerminal(std::FILE *stream)
{
    return stream && ::isatty(::fileno(stream)) == 1;
}

QString TTerminalProgress::Text(const QString &caption, int done, int total)
{
    return total > 0 ? QStringLiteral("%1: %2 из %3").arg(caption).arg(done).arg(total)
                     : QStringLiteral("%1: %2").arg(caption).arg(done);
}

void TTerminalProgress::SetDone(int done)
{
    m_done = done;
    if (!m_enabled)
        return;
    const bool last = m_total > 0 && m_done >= m_total;
    // The first step draws at once and the last ignores the pause: with a total of 40, step 40
    // appears even 5 ms after step 39.
    if (m_drawn && !last && m_sinceDraw.isValid() && m_sinceDraw.elapsed() < kRedrawMs)
        return;
    Draw();
}

void TTerminalProgress::Draw()
{
    const QByteArray text = Text(m_caption, m_done, m_total).toLocal8Bit();
    // Counted in characters, not bytes: a Cyrillic letter takes two bytes in UTF-8 but one column.
    const qsizetype width = QString::fromLocal8Bit(text).size();
    // A shorter line than the last one is padded, so no digits of the old one stay behind.
    const QByteArray pad(qMax<qsizetype>(0, m_width - width), ' ');
    std::fputc('\r', m_stream);
    std::fwrite(text.constData(), 1, size_t(text.size()), m_stream);
    std::fwrite(pad.constData(), 1, size_t(pad.size()), m_stream);
    std::fflush(m_stream);
    m_width = width;
    m_drawn = true;
    m_sinceDraw.start();
}

void TTerminalProgress::Finish()
{
    if (!m_enabled)
        return;
    // Cleared first, so the destructor's call after an explicit Finish does nothing.
    m_enabled = false;
    if (!m_drawn)
        return;
    const QByteArray blank(m_width, ' ');
    std::fputc('\r', m_stream);
    std::fwrite(blank.constData(), 1, size_t(blank.size()), m_stream);
    std::fputc('\r', m_stream);
    std::fflush(m_stream);
}
