// Calls through the core channel against a bare Unix-socket echo of the
// same frames.
//
// The channel: 100,000 calls of the RPC client, 64 in flight, through the
// transport and the native library's socket server to a peer process that
// answers each at once. The baseline: the same request frames, with the same
// framing (a 4-byte big-endian length), written by plain socket calls to a
// peer process that sends each back, 64 in flight. The counter `ratio` is
// the channel's time over the baseline's in the same run.

#include "app/foundation/text/common_print.h"
#include "app/core/desktop/core_wire.h"
#include "app/core/desktop/rpc_client.h"
#include "app/core/desktop/transport.h"
#include "bench/helpers/frames.h"
#include "packages/tenlow/tenlow_lib.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int callCount = 100'000;
constexpr int inFlight = 64;

using Clock = std::chrono::steady_clock;

QString peerPath()
{
    return QStringLiteral(LARKMOOR_CORE_BENCH_PEER);
}

void runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
}

struct Outcome
{
    std::exception_ptr failure;
    bool finished = false;
};

template <class T>
QCoro::Task<> driveInto(QCoro::Task<T> task, std::optional<T> &value, Outcome &outcome)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    outcome.finished = true;
}

QCoro::Task<> driveVoid(QCoro::Task<> task, Outcome &outcome)
{
    try {
        co_await task;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    outcome.finished = true;
}

template <class T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    Outcome outcome;
    auto driver = driveInto(std::move(task), value, outcome);
    runUntil([&] { return outcome.finished; });
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return std::move(*value);
}

void runTask(QCoro::Task<> task)
{
    Outcome outcome;
    auto driver = driveVoid(std::move(task), outcome);
    runUntil([&] { return outcome.finished; });
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

QByteArray requestFrame(int id)
{
    return corewire::encodeCall(
        {.id = QString::number(id), .method = CoreMethod::getIsInit, .arguments = JsonValue()});
}

// Keeps `inFlight` calls going until `callCount` have been answered.
QCoro::Task<> oneLane(CoreRpcClient &client, int &started, int &answered)
{
    while (started < callCount) {
        ++started;
        (void)co_await client.invoke(CoreMethod::getIsInit);
        ++answered;
    }
}

double channelSeconds(CoreRpcClient &client)
{
    int started = 0;
    int answered = 0;
    const auto begin = Clock::now();
    std::vector<QCoro::Task<>> lanes;
    for (int lane = 0; lane < inFlight; ++lane)
        lanes.push_back(oneLane(client, started, answered));
    runUntil([&] { return answered == callCount; });
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The baseline: plain socket calls, one write per frame, replies read and
// split as they come.
double echoSeconds(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/echo.sock"));
    ::unlink(path.constData());
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (server < 0 || ::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(server, 1) != 0)
        throw std::runtime_error("cannot listen for the echo peer");
    QProcess peer;
    peer.start(peerPath(), {QStringLiteral("echo"), QString::fromLocal8Bit(path)});
    const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(server);
    ::unlink(path.constData());
    if (fd < 0)
        throw std::runtime_error("the echo peer did not connect");

    std::vector<std::string> frames;
    frames.reserve(callCount);
    for (int id = 1; id <= callCount; ++id)
        frames.push_back(benchframes::framed(requestFrame(id).toStdString()));

    const auto begin = Clock::now();
    int sent = 0;
    int received = 0;
    std::string pending;
    char buffer[1 << 16];
    while (received < callCount) {
        while (sent < callCount && sent - received < inFlight) {
            if (!writeAll(fd, frames[size_t(sent)].data(), frames[size_t(sent)].size()))
                throw std::runtime_error("echo write failed");
            ++sent;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            throw std::runtime_error("echo read failed");
        pending.append(buffer, size_t(n));
        benchframes::takeFrames(pending, [&](std::string_view) { ++received; });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    ::close(fd);
    peer.waitForFinished();
    return seconds;
}

void BM_CoreChannelAgainstBareEcho(benchmark::State &state)
{
    // The per-call log lines of the transport would reach the console.
    auto quiet = commonPrint().setConsoleWriter([](const QString &) {});
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/core-bench-XXXXXX"));
    const QString socket = folder.path() + QStringLiteral("/core.sock");
    auto binding = std::make_shared<DesktopCoreTransportBinding>(std::make_shared<IpcCoreTransport>(socket));
    runTask(binding->open());
    CoreRpcClient client(binding);
    QProcess peer;
    peer.start(peerPath(), {QStringLiteral("answer"), socket});
    (void)runTask(binding->waitUntilConnected(std::chrono::seconds(10)));

    double channel = 0;
    double echo = 0;
    for (auto _ : state) {
        const double seconds = channelSeconds(client);
        state.SetIterationTime(seconds);
        channel += seconds;
        echo += echoSeconds(folder.path());
    }
    state.counters["channel_ms"] = channel * 1000 / double(state.iterations());
    state.counters["echo_ms"] = echo * 1000 / double(state.iterations());
    state.counters["ratio"] = channel / echo;
    state.counters["calls_per_s"] = benchmark::Counter(double(callCount) * double(state.iterations()) / channel);

    runTask(client.close());
    runTask(binding->close());
    peer.waitForFinished();
    commonPrint().setConsoleWriter(std::move(quiet));
}
BENCHMARK(BM_CoreChannelAgainstBareEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv(TenlowLib::libraryVariable, LARKMOOR_TENLOW_LIBRARY_PATH);
    QCoreApplication app(argc, argv);
    runTask(TenlowLib::init());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
