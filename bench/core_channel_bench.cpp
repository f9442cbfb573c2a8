// Calls through the core channel against a bare Unix-socket echo of the
// same frames, the two taking turns so that whatever else runs on the
// machine falls on both alike.
//
// The channel: calls of the RPC client through the transport and the
// native library's socket server to a peer process that answers each at
// once. The baseline: the same request frames, with the same framing (a
// 4-byte big-endian length), written by plain socket calls to a peer
// process that sends each back.
//
// Two measures, each a median over pairs of turns:
// - `ratio`: slices of 1,000 calls with 64 in flight, a channel slice and an
//   echo slice in turn, 100 of each (100,000 calls a side); the median of
//   the channel slice's time over its echo neighbour's. `channel_us` and
//   `echo_us` are the median slices' times per call. Bound 2.
// - `ratio_one_call`: one call at a time, a channel call and an echo call
//   in turn, 5,000 of each; the median of the channel call's time over its
//   echo neighbour's. `one_call_us` and `echo_one_call_us` are the medians.
//   No bound: a lone call waits on two wake-ups more than the echo's, the
//   hops to the socket server's thread and back.
// Each pair starts with the other side than the pair before it.

#include "app/foundation/text/common_print.h"
#include "app/core/completion.h"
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int sliceCalls = 1'000;
constexpr int slicePairs = 100;
constexpr int inFlight = 64;
constexpr int singlePairs = 5'000;

using Clock = std::chrono::steady_clock;

QString peerPath()
{
    return QStringLiteral(LARKMOOR_CORE_BENCH_PEER);
}

double secondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

double median(std::vector<double> values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Each channel time over the echo time of its pair.
double medianRatio(const std::vector<double> &channel, const std::vector<double> &echo)
{
    std::vector<double> ratios;
    ratios.reserve(channel.size());
    for (std::size_t i = 0; i < channel.size(); ++i)
        ratios.push_back(channel[i] / echo[i]);
    return median(std::move(ratios));
}

QByteArray requestFrame(int id)
{
    return corewire::encodeCall(
        {.id = QString::number(id), .method = CoreMethod::getIsInit, .arguments = JsonValue()});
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

// The baseline: plain socket calls to the echo peer, one write per frame,
// replies read and split as they come. The frames are those of the
// channel's calls, made before any timing.
class EchoLink
{
public:
    EchoLink(const QString &folder, int frameCount)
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
        _peer.start(peerPath(), {QStringLiteral("echo"), QString::fromLocal8Bit(path)});
        _fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(server);
        ::unlink(path.constData());
        if (_fd < 0)
            throw std::runtime_error("the echo peer did not connect");
        _frames.reserve(size_t(frameCount));
        for (int id = 1; id <= frameCount; ++id)
            _frames.push_back(benchframes::framed(requestFrame(id).toStdString()));
    }
    ~EchoLink()
    {
        ::close(_fd);
        _peer.waitForFinished();
    }
    EchoLink(const EchoLink &) = delete;
    EchoLink &operator=(const EchoLink &) = delete;

    // `calls` frames, at most `limit` in flight; the seconds they took.
    double run(int calls, int limit)
    {
        const auto begin = Clock::now();
        int sent = 0;
        int received = 0;
        while (received < calls) {
            while (sent < calls && sent - received < limit) {
                const std::string &frame = _frames.at(_next++);
                if (!writeAll(_fd, frame.data(), frame.size()))
                    throw std::runtime_error("echo write failed");
                ++sent;
            }
            const ssize_t n = ::read(_fd, _buffer, sizeof _buffer);
            if (n <= 0)
                throw std::runtime_error("echo read failed");
            _pending.append(_buffer, size_t(n));
            benchframes::takeFrames(_pending, [&](std::string_view) { ++received; });
        }
        return secondsSince(begin);
    }

private:
    QProcess _peer;
    int _fd = -1;
    std::vector<std::string> _frames;
    std::size_t _next = 0;
    std::string _pending;
    char _buffer[1 << 16];
};

// Lanes keep calls going until `total` have started; the last answer
// settles `done`.
struct Slice
{
    int total = 0;
    int started = 0;
    int answered = 0;
    Completion<> done;
};

QCoro::Task<> oneLane(CoreRpcClient &client, Slice &slice)
{
    while (slice.started < slice.total) {
        ++slice.started;
        (void)co_await client.invoke(CoreMethod::getIsInit);
        ++slice.answered;
    }
    // The last lane to end. Settling resumes the slice's owner, which drops
    // the slice: the slot is settled through a copy.
    if (slice.answered == slice.total) {
        const Completion<> done = slice.done;
        done.complete();
    }
}

QCoro::Task<double> channelSlice(CoreRpcClient &client, int calls, int limit)
{
    Slice slice;
    slice.total = calls;
    const auto begin = Clock::now();
    std::vector<QCoro::Task<>> lanes;
    for (int lane = 0; lane < limit; ++lane)
        lanes.push_back(oneLane(client, slice));
    co_await slice.done.wait();
    co_return secondsSince(begin);
}

QCoro::Task<double> channelCall(CoreRpcClient &client)
{
    const auto begin = Clock::now();
    (void)co_await client.invoke(CoreMethod::getIsInit);
    co_return secondsSince(begin);
}

struct Turns
{
    std::vector<double> channel;
    std::vector<double> echo;
};

// The channel's turn and the echo's, `pairs` times, the first side
// alternating from pair to pair. The echo runs while the channel is idle.
template <class ChannelTurn, class EchoTurn>
QCoro::Task<Turns> takeTurns(int pairs, ChannelTurn channelTurn, EchoTurn echoTurn)
{
    Turns turns;
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 1)
            turns.echo.push_back(echoTurn());
        const double channel = co_await channelTurn();
        turns.channel.push_back(channel);
        if (pair % 2 == 0)
            turns.echo.push_back(echoTurn());
    }
    co_return turns;
}

struct Measures
{
    Turns slices;
    Turns single;
};

QCoro::Task<Measures> measure(CoreRpcClient &client, EchoLink &echo)
{
    Measures measures;
    // A warm-up slice on each side, untimed.
    (void)co_await channelSlice(client, sliceCalls, inFlight);
    (void)echo.run(sliceCalls, inFlight);
    measures.slices = co_await takeTurns(
        slicePairs, [&] { return channelSlice(client, sliceCalls, inFlight); },
        [&] { return echo.run(sliceCalls, inFlight); });
    measures.single = co_await takeTurns(
        singlePairs, [&] { return channelCall(client); }, [&] { return echo.run(1, 1); });
    co_return measures;
}

template <class T>
QCoro::Task<> settleInto(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &failure, QEventLoop &loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    loop.quit();
}

template <class T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    QEventLoop loop;
    auto driver = settleInto(std::move(task), value, failure, loop);
    if (!value && !failure)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

void runTask(QCoro::Task<> task)
{
    runTask([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    }(std::move(task)));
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
    EchoLink echo(folder.path(), sliceCalls * (slicePairs + 1) + singlePairs);

    for (auto _ : state) {
        const Measures measures = runTask(measure(client, echo));
        double channel = 0;
        for (const double seconds : measures.slices.channel)
            channel += seconds;
        state.SetIterationTime(channel);
        state.counters["ratio"] = medianRatio(measures.slices.channel, measures.slices.echo);
        state.counters["channel_us"] = median(measures.slices.channel) * 1e6 / sliceCalls;
        state.counters["echo_us"] = median(measures.slices.echo) * 1e6 / sliceCalls;
        state.counters["calls_per_s"] = double(sliceCalls) / median(measures.slices.channel);
        state.counters["ratio_one_call"] = medianRatio(measures.single.channel, measures.single.echo);
        state.counters["one_call_us"] = median(measures.single.channel) * 1e6;
        state.counters["echo_one_call_us"] = median(measures.single.echo) * 1e6;
    }

    runTask(client.close());
    runTask(binding->close());
    peer.waitForFinished();
    commonPrint().setConsoleWriter(std::move(quiet));
}
BENCHMARK(BM_CoreChannelAgainstBareEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
