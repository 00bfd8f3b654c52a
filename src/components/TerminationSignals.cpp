#include "components/TerminationSignals.h"

#include "components/MessageService.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = { -1, -1 };
int g_signal = 0;

// Runs in the signal's context: only async-signal-safe calls.
void OnSignal(int number)
{
    const char byte = char(number);
    const ssize_t written = ::write(g_pipe[0], &byte, 1);
    (void)written;
}

void Terminate(int number)
{
    if (g_signal)
        return;
    g_signal = number;
    // Nothing is asked any more: a question to save is answered "no", any other as refused.
    TMessageService::SetAnswerer([](const TMessageRequest &request) {
        if (request.Buttons & QMessageBox::No)
            return QMessageBox::No;
        if (request.Buttons & QMessageBox::Cancel)
            return QMessageBox::Cancel;
        return QMessageBox::Ok;
    });
    TMessageService::SetDialogAnswerer([](QDialog &) { return 0; });
    // Every event loop ends, the modal ones too; the program then leaves as after its last
    // window closed.
    QCoreApplication::exit(0);
}

} // namespace

void TTerminationSignals::Watch()
{
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    auto *notifier
        = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(g_pipe[1], &byte, 1) == 1)
            Terminate(int(byte));
    });
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TTerminationSignals::Requested()
{
    return g_signal != 0;
}

int TTerminationSignals::Signal()
{
    return g_signal;
}
