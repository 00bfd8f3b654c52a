/*
 * Runs a function on a worker thread and carries its outcome back. The worker stores an exception
 * instead of letting it escape, sets m_finished and signals; WaitFor watches that flag, Cancel
 * passes one request to the attachment, and Finish joins the thread and rethrows the stored
 * failure. Start can be used again only after Finish has joined.
 */
#include "components/db/LongWork.h"

#include "components/db/FbClient.h"

#include <chrono>

ECancelled::ECancelled()
{
    SetMessage(QStringLiteral("Операция прервана пользователем."));
}

TLongWork::TLongWork(std::shared_ptr<fb::Attachment> attachment)
    : m_attachment(std::move(attachment))
{
}

TLongWork::~TLongWork()
{
    // Reached when Finish was not called, for instance while an exception unwinds; destroying a
    // joinable std::thread would end the program.
    if (m_thread.joinable()) {
        Cancel();
        m_thread.join();
        if (m_attachment)
            m_attachment->clearCancel();
    }
}

void TLongWork::Start(std::function<void()> work)
{
    if (m_thread.joinable())
        throw EDatabaseError(QStringLiteral("Длительная операция уже запущена."));
    m_finished = false;
    m_cancel = false;
    m_failure = nullptr;
    m_timer.start();
    m_thread = std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            m_failure = std::current_exception();
        }
        {
            // Set under the mutex, or WaitFor could test the flag, miss the signal and sleep out
            // its whole timeout.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
    });
}

bool TLongWork::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_finished && ms > 0)
        m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished.load(); });
    return m_finished.load();
}

void TLongWork::Cancel()
{
    if (m_cancel.exchange(true) || m_finished)
        return;
    if (m_attachment)
        m_attachment->cancelOperation();
}

void TLongWork::Finish()
{
    if (m_thread.joinable()) {
        while (!WaitFor(100)) {
        }
        m_thread.join();
    }
    // A request that came between two statements (or after the last) must not stop the
    // caller's next call, its rollback for one.
    if (m_cancel && m_attachment)
        m_attachment->clearCancel();
    if (!m_failure)
        return;
    std::exception_ptr failure = m_failure;
    m_failure = nullptr;
    if (m_cancel) {
        try {
            std::rethrow_exception(failure);
        } catch (const EDBEngineError &e) {
            // Only the engine's cancel error turns into ECancelled; another failure keeps its own
            // type even after a cancel request.
            if (fb::isCancelError(e))
                throw ECancelled();
            throw;
        }
    }
    std::rethrow_exception(failure);
}
