/*
 * Turns SIGTERM into a Qt signal by way of a socket pair shared by the whole process. The handler
 * writes a byte, the notifier wakes the loop, and `drain` empties the socket and emits
 * `terminateRequested`, or remembers the request when nothing is connected.
 */
#include "app/common/system/terminate_signals.h"

#include "app/foundation/text/common_print.h"

#include <QMetaMethod>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace terminate_signals_detail {

// The pipe's two ends: [0] read on the loop, [1] written by the handler.
int signalPipe[2] = {-1, -1};

void onSigterm(int)
{
    // The handler can interrupt code that is about to read errno, so the value is put back after
    // the write.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing else is safe here.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool catchSigterm()
{
    // Set up already, by `catchEarly` or an earlier object; a second pair would cut off bytes
    // waiting in the first.
    if (signalPipe[0] >= 0)
        return true;
    // Non-blocking matters at both ends: the handler must not hang on a full buffer, and the loop
    // in `drain` ends when a read finds nothing. Close-on-exec keeps the descriptors out of
    // started programs.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = &onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    return true;
}

} // namespace terminate_signals_detail

using namespace terminate_signals_detail;

void TerminateSignals::catchEarly()
{
    if (!catchSigterm())
        commonPrint().log(QStringLiteral("SIGTERM cannot be watched: no socket pair"), LogLevel::warning);
}

TerminateSignals::TerminateSignals(QObject *parent)
    : QObject(parent)
{
    if (!catchSigterm()) {
        commonPrint().log(QStringLiteral("SIGTERM cannot be watched: no socket pair"), LogLevel::warning);
        return;
    }
    // Level-triggered: a signal already waiting in the pipe wakes the first
    // turn of the loop.
    _notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &TerminateSignals::drain);
}

// The default action returns before the descriptors close, so the handler cannot write to a closed
// or reused one. Resetting them to -1 lets a later object set everything up again.
TerminateSignals::~TerminateSignals()
{
    if (!_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminateSignals::drain()
{
    char bytes[16];
    bool received = false;
    // Reads until empty, so three waiting bytes lead to one request.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0)
        received = true;
    if (!received)
        return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&TerminateSignals::terminateRequested))) {
        _pending = true;
        return;
    }
    emit terminateRequested();
}

bool TerminateSignals::takePending()
{
    // Reads and clears in one step, so a remembered request is reported once.
    return std::exchange(_pending, false);
}
