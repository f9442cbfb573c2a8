// Deriving colour schemes against the baseline of one colour conversion
// (sRGB to HCT), and against a hit in the cache of the scheme cells, which
// is what a theme switch or a repeated preview costs once a scheme is known.
#include "app/providers/state/color_scheme_cache.h"

#include "platform/colour/color_scheme.h"
#include "platform/colour/hct.h"

#include <benchmark/benchmark.h>

namespace {

using namespace colour;

void BM_HctFromArgb(benchmark::State &state)
{
    Argb argb = 0xFF6750A4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Hct::fromArgb(argb));
        argb ^= 0x00010101;
    }
}
BENCHMARK(BM_HctFromArgb);

void BM_SolveOutOfGamut(benchmark::State &state)
{
    double hue = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solveToArgb(hue, 200, 50));
        hue = hue > 359 ? 0 : hue + 1;
    }
}
BENCHMARK(BM_SolveOutOfGamut);

void runScheme(benchmark::State &state, SchemeVariant variant)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ColorScheme::fromSeed(0xFF6750A4, Brightness::dark, variant));
}

void BM_SchemeTonalSpot(benchmark::State &state)
{
    runScheme(state, SchemeVariant::tonalSpot);
}
BENCHMARK(BM_SchemeTonalSpot)->Unit(benchmark::kMicrosecond);

// The walk round the hue wheel for the tertiary colour.
void BM_SchemeContent(benchmark::State &state)
{
    runScheme(state, SchemeVariant::content);
}
BENCHMARK(BM_SchemeContent)->Unit(benchmark::kMicrosecond);

// Hits that cycle through a full cache.
void BM_CacheHit(benchmark::State &state)
{
    ColorSchemeCache cache(64);
    for (int i = 0; i < 64; ++i)
        (void)cache.get(ColorSchemeCacheKey{.seed = Argb(0xFF000000u + i)}, [] { return ColorScheme{}; });
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cache.get(ColorSchemeCacheKey{.seed = Argb(0xFF000000u + i)}, [] { return ColorScheme{}; }));
        i = (i + 1) % 64;
    }
}
BENCHMARK(BM_CacheHit);

} // namespace
