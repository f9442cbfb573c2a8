// The editor's per-frame calls on a 10 MB text: lenLines, line and
// lineToChar in the middle of it, and an insert in the middle (taken out
// again so the size stays), through the bindings of the native library's
// rope against the same done on a QString. "ratio_to_qstring" is the rope's
// time over the QString's, measured side by side in the same iterations.
#include "packages/tenlow/rope_bridge.h"
#include "packages/tenlow/tenlow_lib.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {

// Lines of YAML-like text, a few with emoji, up to about 10 MB.
QString tenMegabytes()
{
    QString text;
    text.reserve(10'500'000);
    for (int i = 0; text.size() < 10'000'000; ++i)
        text += QStringLiteral("  - name: proxy-%1 %2\n    server: 198.51.100.%3\n")
                    .arg(i)
                    .arg(i % 50 == 0 ? QStringLiteral("🚀") : QString())
                    .arg(i % 250);
    return text;
}

QCoro::Task<> initialise(bool &done)
{
    co_await TenlowLib::init();
    done = true;
}

// The library is loaded and initialised before the first rope.
void startLibrary()
{
    static int argc = 1;
    static char name[] = "rope_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet(TenlowLib::libraryVariable))
        qputenv(TenlowLib::libraryVariable, LARKMOOR_TENLOW_PATH);
    bool done = false;
    const QCoro::Task<> task = initialise(done);
    QEventLoop loop;
    while (!done)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

struct Fixture
{
    Fixture() : text(tenMegabytes()), lines(text.count(u'\n') + 1), rope(RopeBridge::create(text)) {}

    QString text;
    qsizetype lines;
    RopeBridge rope;
};

Fixture &fixture()
{
    static Fixture *f = [] {
        startLibrary();
        return new Fixture;
    }();
    return *f;
}

// The QString way: the start of a line by counting line breaks.
qsizetype lineStart(const QString &text, qsizetype line)
{
    qsizetype at = 0;
    for (qsizetype l = 0; l < line; ++l)
        at = text.indexOf(u'\n', at) + 1;
    return at;
}

void compare(benchmark::State &state, const std::function<void()> &onRope, const std::function<void()> &onQString)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration rope{};
    Clock::duration plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        onQString();
        const auto t1 = Clock::now();
        onRope();
        const auto t2 = Clock::now();
        plain += t1 - t0;
        rope += t2 - t1;
    }
    state.counters["ratio_to_qstring"] = double(rope.count()) / double(plain.count());
    state.counters["rope_us"] =
        std::chrono::duration<double, std::micro>(rope).count() / double(std::max<int64_t>(1, state.iterations()));
}

void BM_RopeLenLines(benchmark::State &state)
{
    Fixture &f = fixture();
    compare(
        state, [&] { benchmark::DoNotOptimize(f.rope.lenLines()); },
        [&] { benchmark::DoNotOptimize(f.text.count(u'\n') + 1); });
}
BENCHMARK(BM_RopeLenLines);

void BM_RopeLine(benchmark::State &state)
{
    Fixture &f = fixture();
    const qsizetype middle = f.lines / 2;
    compare(
        state, [&] { benchmark::DoNotOptimize(f.rope.line(quint64(middle))); },
        [&] {
            const qsizetype start = lineStart(f.text, middle);
            benchmark::DoNotOptimize(f.text.mid(start, f.text.indexOf(u'\n', start) - start));
        });
}
BENCHMARK(BM_RopeLine);

void BM_RopeLineToChar(benchmark::State &state)
{
    Fixture &f = fixture();
    const qsizetype middle = f.lines / 2;
    compare(
        state, [&] { benchmark::DoNotOptimize(f.rope.lineToChar(quint64(middle))); },
        [&] { benchmark::DoNotOptimize(lineStart(f.text, middle)); });
}
BENCHMARK(BM_RopeLineToChar);

void BM_RopeMiddleInsert(benchmark::State &state)
{
    Fixture &f = fixture();
    const quint64 middle = f.rope.lenChars() / 2;
    const QString typed = QStringLiteral("x");
    compare(
        state,
        [&] {
            f.rope.insert(middle, typed);
            f.rope.remove(middle, middle + 1);
        },
        [&] {
            f.text.insert(qsizetype(middle), typed);
            f.text.remove(qsizetype(middle), 1);
        });
}
BENCHMARK(BM_RopeMiddleInsert);

} // namespace
