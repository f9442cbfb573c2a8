// Loading the YAML of a generated profile with 5,000 proxies and 50,000
// rules (about 3.75 MB of text) into plain values, against yaml-cpp's own
// parse of the same text into events that nothing keeps. Measured side by
// side in the same iterations, "ratio_to_event_parse" is the loader's time
// over the bare event parse.
//
// "peak_to_text" is the most heap that one load holds at once (the text
// itself not counted) over the size of the text; "peak_mb" is that heap.
// It is counted by this program's own operator new and delete, which every
// allocation of the parser and of the JSON values goes through, and only
// while the peak is measured.
#include "app/common/foundation/yaml_loader.h"
#include "app/common/foundation/yaml_writer.h"
#include "bench/generated_profile.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <new>
#include <streambuf>

namespace {

struct HeapCount
{
    bool on = false;
    // Signed: blocks made before counting began may be freed while it runs.
    std::int64_t live = 0;
    std::int64_t peak = 0;
};

HeapCount heap;

void *counted(size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (heap.on) {
        heap.live += std::int64_t(malloc_usable_size(p));
        heap.peak = std::max(heap.peak, heap.live);
    }
    return p;
}

void uncounted(void *p) noexcept
{
    if (!p)
        return;
    if (heap.on)
        heap.live -= std::int64_t(malloc_usable_size(p));
    std::free(p);
}

} // namespace

void *operator new(size_t size)
{
    return counted(size);
}
void *operator new[](size_t size)
{
    return counted(size);
}
void operator delete(void *p) noexcept
{
    uncounted(p);
}
void operator delete[](void *p) noexcept
{
    uncounted(p);
}
void operator delete(void *p, size_t) noexcept
{
    uncounted(p);
}
void operator delete[](void *p, size_t) noexcept
{
    uncounted(p);
}

namespace {

const QByteArray &profileText()
{
    static const QByteArray text = writeYamlUtf8(benchprofile::generatedProfile());
    return text;
}

class BytesBuffer : public std::streambuf
{
public:
    explicit BytesBuffer(const QByteArray &bytes)
    {
        char *begin = const_cast<char *>(bytes.constData());
        setg(begin, begin, begin + bytes.size());
    }
};

// Takes every event and keeps nothing.
class Discard : public YAML::EventHandler
{
public:
    size_t events = 0;

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &, YAML::anchor_t) override { ++events; }
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override { ++events; }
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t, const std::string &) override { ++events; }
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override
    {
        ++events;
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override
    {
        ++events;
    }
    void OnMapEnd() override {}
};

size_t eventParse()
{
    BytesBuffer buffer(profileText());
    std::istream input(&buffer);
    YAML::Parser parser(input);
    Discard discard;
    parser.HandleNextDocument(discard);
    return discard.events;
}

size_t load()
{
    const Json value = loadPlainYamlUtf8(profileText());
    return value.size();
}

void BM_EventParse(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(eventParse());
    state.SetBytesProcessed(int64_t(state.iterations()) * profileText().size());
}
BENCHMARK(BM_EventParse)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.SetBytesProcessed(int64_t(state.iterations()) * profileText().size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_LoadVsEventParse(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration parsed{};
    Clock::duration loaded{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(eventParse());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(load());
        const auto t2 = Clock::now();
        parsed += t1 - t0;
        loaded += t2 - t1;
    }
    state.counters["ratio_to_event_parse"] = double(loaded.count()) / double(parsed.count());
}
BENCHMARK(BM_LoadVsEventParse)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_LoadPeakHeap(benchmark::State &state)
{
    (void)profileText();
    std::int64_t peak = 0;
    for (auto _ : state) {
        heap = HeapCount{.on = true};
        benchmark::DoNotOptimize(load());
        heap.on = false;
        peak = std::max(peak, heap.peak);
    }
    state.counters["peak_mb"] = double(peak) / (1024.0 * 1024.0);
    state.counters["peak_to_text"] = double(peak) / double(profileText().size());
}
BENCHMARK(BM_LoadPeakHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
