#pragma once

// The progress of a long console command as one terminal line that is rewritten in place
// ("Проверка: 12 из 40"), and cleared when the work ends. It writes nothing at all when its
// stream is not a terminal, so redirected output and logs stay clean.
//
//   TTerminalProgress progress(QStringLiteral("Проверка"), entries.size());
//   for (...) { ...; progress.Step(); }
//
// Lines are redrawn at most every few tenths of a second (and always for the last item), so a
// fast loop does not flood the terminal. Single-threaded; the stream is not owned.

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

class TTerminalProgress
{
public:
    // Writes to stderr when stderr is a terminal.
    TTerminalProgress(const QString &caption, int total);
    // Writes to 'stream' when 'enabled' (for callers that decide themselves).
    TTerminalProgress(const QString &caption, int total, std::FILE *stream, bool enabled);
    ~TTerminalProgress(); // Finish()
    TTerminalProgress(const TTerminalProgress &) = delete;
    TTerminalProgress &operator=(const TTerminalProgress &) = delete;

    static bool IsTerminal(std::FILE *stream);

    bool Enabled() const { return m_enabled; }
    int Done() const { return m_done; }
    // One more item done / 'done' items done.
    void Step() { SetDone(m_done + 1); }
    void SetDone(int done);
    // Clears the line; later steps write nothing.
    void Finish();

    // The text of the line for a count ("Проверка: 3 из 10"; without a total: "Проверка: 3").
    static QString Text(const QString &caption, int done, int total);

private:
    void Draw();

    QString m_caption;
    int m_total = 0;
    int m_done = 0;
    std::FILE *m_stream = nullptr;
    bool m_enabled = false;
    bool m_drawn = false;
    qsizetype m_width = 0;
    QElapsedTimer m_sinceDraw;
};
