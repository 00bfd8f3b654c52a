#pragma once

// One piece of database work that may run long: it runs on a worker thread of its own, so the
// thread that started it stays free to show progress, and it can be cancelled through the
// engine (the running statement fails with the engine's cancel error, its transaction is then
// rolled back by whoever started it). The work must use only the attachment it was given and
// objects nobody else touches meanwhile: the caller does nothing with the database until
// Finish() returns.
//
// The program wraps it in a progress window (components/rProgressDlg.h); a console loop can use
// it directly:
//     TLongWork work(attachment);
//     work.Start([&] { proc->ExecProc(); });
//     while (!work.WaitFor(200)) { print progress; if (interrupted) work.Cancel(); }
//     work.Finish(); // rethrows the work's failure; ECancelled after a cancel

#include "components/db/DBErrors.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fb {
class Attachment;
}

// The user stopped the work. Silent for the error handler, like any EAbort; cleanups that catch
// everything still run.
class ECancelled : public EAbort
{
public:
    ECancelled();
    QString ClassName() const override { return QStringLiteral("ECancelled"); }
};

class TLongWork
{
public:
    explicit TLongWork(std::shared_ptr<fb::Attachment> attachment);
    ~TLongWork(); // cancels work still running and waits for it
    TLongWork(const TLongWork &) = delete;
    TLongWork &operator=(const TLongWork &) = delete;

    void Start(std::function<void()> work);
    // Waits up to ms milliseconds (0: only looks); true once the work has ended.
    bool WaitFor(int ms);
    bool Finished() const { return m_finished.load(); }
    // Asks the engine to stop the running statement (once; later calls do nothing).
    void Cancel();
    bool CancelRequested() const { return m_cancel.load(); }
    qint64 ElapsedMs() const { return m_timer.elapsed(); }
    // Waits for the end; rethrows the work's failure, ECancelled when it ended by a cancel.
    void Finish();

private:
    std::shared_ptr<fb::Attachment> m_attachment;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancel{false};
    std::exception_ptr m_failure;
    QElapsedTimer m_timer;
};
