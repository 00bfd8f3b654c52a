#pragma once

// Inside the data-access layer only: the client library's master interface and a status
// object for the duration of one call, shared by the client and the service manager.

#include <firebird/Interface.h>

namespace fb::detail {

inline Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

// Owns one status object for the duration of a call; `&holder` is what the interfaces take.
class StatusHolder
{
public:
    StatusHolder()
        : m_status(master()->getStatus())
        , m_wrapper(m_status)
    {
    }
    ~StatusHolder() { m_status->dispose(); }
    StatusHolder(const StatusHolder &) = delete;
    StatusHolder &operator=(const StatusHolder &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

} // namespace fb::detail
