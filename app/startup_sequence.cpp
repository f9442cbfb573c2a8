#include "app/startup_sequence.h"

#include "app/common/foundation/common_print.h"
#include "app/bootstrap/startup_trace.h"

#include "platform/cells/cells.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace startup_sequence_detail {

// The pipe's two ends: [0] read on the loop, [1] written by the handler.
int signalPipe[2] = {-1, -1};

void onSigterm(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing else is safe here.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace startup_sequence_detail

using namespace startup_sequence_detail;

TerminateSignals::TerminateSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        commonPrint().log(QStringLiteral("SIGTERM cannot be watched: no socket pair"), LogLevel::warning);
        return;
    }
    _notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &TerminateSignals::drain);
    struct sigaction action = {};
    action.sa_handler = &onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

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
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0)
        received = true;
    if (received)
        emit terminateRequested();
}

StartupSequence::StartupSequence(StartupSequenceSteps steps, TimerSource &timers)
    : _steps(std::move(steps))
    , _timers(timers)
{
}

StartupSequence::~StartupSequence()
{
    *_alive = false;
}

QCoro::Task<> StartupSequence::afterFirstFrame()
{
    recordStartupStep(QStringLiteral("rootMounted"));
    if (!_steps.rootMounted()) {
        _steps.exitProcess(0);
        co_return;
    }
    const std::shared_ptr<bool> alive = _alive;
    recordStartupStep(QStringLiteral("Bootstrap.attach"));
    co_await _steps.attach();
    if (!*alive)
        co_return;
    recordStartupStep(QStringLiteral("autoUpdateTimer"));
    armAutoUpdate();
}

void StartupSequence::armAutoUpdate()
{
    _timer = _timers.start(autoUpdateInterval, [this] {
        _timer.reset();
        cells::spawn(runAutoUpdate(), QStringLiteral("automatic update"));
    });
}

QCoro::Task<> StartupSequence::runAutoUpdate()
{
    const std::shared_ptr<bool> alive = _alive;
    co_await _steps.autoUpdate();
    // A run that failed instead of reporting ends the chain (its failure is
    // logged by the caller of this task).
    if (*alive)
        armAutoUpdate();
}

bool StartupSequence::autoUpdateArmed() const
{
    return _timer != nullptr;
}

void StartupSequence::run(std::function<QCoro::Task<>()> step, const char *what)
{
    cells::spawn(step(), QString::fromLatin1(what));
}

void StartupSequence::onWindowShouldTerminate()
{
    run(_steps.handleExit, "exit");
}

void StartupSequence::onWindowClose()
{
    run(_steps.handleClose, "close");
}

void StartupSequence::onWindowActivate()
{
    run(_steps.showWindow, "show");
}

void StartupSequence::onTerminateSignal()
{
    commonPrint().log(QStringLiteral("SIGTERM received, exiting"));
    run(_steps.handleExit, "exit");
}
