// Loading the YAML of a generated profile with 5,000 proxies and 50,000
// rules (about 3.75 MB of text) into plain values, against two bare event
// parses of the same text that keep nothing: libfyaml's, which feeds the
// loader, and yaml-cpp's. Measured side by side in the same iterations,
// "ratio_to_fyaml_events" and "ratio_to_yaml_cpp_events" are the loader's
// time over each parse's.
//
// "peak_to_text" is the most heap that one load holds at once (the text
// itself not counted) over the size of the text; "peak_mb" is that heap.
// It is counted by this program's own malloc and free, which every
// allocation of the parsers and of the JSON values goes through, and only
// while the peak is measured.
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "bench/generated_profile.h"
#include "bench/yaml_cpp_events.h"

#include <libfyaml.h>
#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

struct HeapCount
{
    bool on = false;
    // Signed: blocks made before counting began may be freed while it runs.
    std::int64_t live = 0;
    std::int64_t peak = 0;
};

HeapCount heap;

void *counted(void *p)
{
    if (p && heap.on) {
        heap.live += std::int64_t(malloc_usable_size(p));
        heap.peak = std::max(heap.peak, heap.live);
    }
    return p;
}

void uncount(void *p)
{
    if (p && heap.on)
        heap.live -= std::int64_t(malloc_usable_size(p));
}

} // namespace

// The C library's allocator under this program's counting; operator new
// and the C libraries come here alike. Not under a sanitizer, which brings
// its own.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *p);

void *malloc(size_t size)
{
    return counted(__libc_malloc(size));
}
void *calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}
void *realloc(void *p, size_t size)
{
    uncount(p);
    void *moved = __libc_realloc(p, size);
    // A failed realloc keeps the old block.
    return counted(moved ? moved : (size ? p : nullptr));
}
void *memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
void *aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = counted(__libc_memalign(alignment, size));
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void *p)
{
    uncount(p);
    __libc_free(p);
}
}
#endif

namespace {

const QByteArray &profileText()
{
    static const QByteArray text = writeYamlUtf8(benchprofile::generatedProfile());
    return text;
}

size_t yamlCppEvents()
{
    return yamlcppevents::count(profileText());
}

// Every event with the text of its scalar, as the loader asks for it.
size_t fyamlEvents()
{
    const fy_parse_cfg config{.search_path = nullptr, .flags = FYPCF_QUIET, .userdata = nullptr, .diag = nullptr};
    fy_parser *parser = fy_parser_create(&config);
    fy_parser_set_string(parser, profileText().constData(), size_t(profileText().size()));
    size_t events = 0;
    while (fy_event *event = fy_parser_parse(parser)) {
        if (event->type == FYET_SCALAR) {
            size_t length = 0;
            benchmark::DoNotOptimize(fy_token_get_text(event->scalar.value, &length));
        }
        ++events;
        fy_parser_event_free(parser, event);
    }
    fy_parser_destroy(parser);
    return events;
}

size_t load()
{
    const Json value = loadPlainYamlUtf8(profileText());
    return value.size();
}

void BM_FyamlEvents(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fyamlEvents());
    state.SetBytesProcessed(int64_t(state.iterations()) * profileText().size());
}
BENCHMARK(BM_FyamlEvents)->Unit(benchmark::kMillisecond);

void BM_YamlCppEvents(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(yamlCppEvents());
    state.SetBytesProcessed(int64_t(state.iterations()) * profileText().size());
}
BENCHMARK(BM_YamlCppEvents)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.SetBytesProcessed(int64_t(state.iterations()) * profileText().size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_LoadVsEventParses(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration fyaml{};
    Clock::duration yamlCpp{};
    Clock::duration loaded{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(fyamlEvents());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(yamlCppEvents());
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(load());
        const auto t3 = Clock::now();
        fyaml += t1 - t0;
        yamlCpp += t2 - t1;
        loaded += t3 - t2;
    }
    state.counters["ratio_to_fyaml_events"] = double(loaded.count()) / double(fyaml.count());
    state.counters["ratio_to_yaml_cpp_events"] = double(loaded.count()) / double(yamlCpp.count());
}
BENCHMARK(BM_LoadVsEventParses)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3)->ReportAggregatesOnly(true);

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
