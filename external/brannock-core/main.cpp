// BrannockCore: connects to the socket path it is given and serves the app's
// core methods until the connection ends or SIGTERM arrives.

#include "external/brannock-core/core.h"
#include "external/brannock-core/frame_channel.h"
#include "external/brannock-core/rpc.h"
#include "external/brannock-core/test_switches.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM is turned into an event on the loop through a pipe, so that the
// listener is closed by ordinary code, not inside the signal handler.
bool watchTermination(QObject *owner, std::function<void()> onTerm)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [onTerm] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        onTerm();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || arguments[1].isEmpty()) {
        std::fprintf(stderr, "usage: BrannockCore <socket path>\n");
        return 2;
    }
    const QString socketPath = arguments[1];
    const brannock::TestSwitches switches = brannock::TestSwitches::fromEnvironment();
    brannock::writeTestStderr(switches);

    brannock::FrameChannel channel;
    brannock::Dispatcher dispatcher;
    brannock::Core core(channel, switches);
    core.registerMethods(dispatcher);
    brannock::RpcServer server(channel, dispatcher, switches);

    if (switches.ignoreSigterm) {
        std::signal(SIGTERM, SIG_IGN);
    } else if (!watchTermination(&app, [&core] {
                   // The listener closes first, so no new connection is taken;
                   // then the process ends without ending its thousands of
                   // tunnels one by one: the system closes every socket at once.
                   core.listener().stop();
                   std::fflush(nullptr);
                   ::_exit(0);
               })) {
        std::fprintf(stderr, "brannock: cannot watch for SIGTERM\n");
        return 1;
    }
    QObject::connect(&channel, &brannock::FrameChannel::lost, &app, [&core](const QString &reason) {
        std::fprintf(stderr, "brannock: connection ended: %s\n", qPrintable(reason));
        core.shutdown();
        QCoreApplication::exit(0);
    });
    QObject::connect(&server, &brannock::RpcServer::requestBudgetSpent, &app, [&core] {
        core.shutdown();
        QCoreApplication::exit(1);
    });
    if (!switches.neverConnect)
        QTimer::singleShot(switches.connectDelayMs, &app, [&channel, socketPath] { channel.connectTo(socketPath); });
    return app.exec();
}
