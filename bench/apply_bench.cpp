// Adding and applying a subscription of 1,406 proxies and 10,237 rules, the
// app's side of it: the downloaded text read into a tree, stored as the
// profile's file, the final configuration built from it and written where
// the core reads it; against yaml-cpp's raw event parse of the same text
// (a parser that builds nothing). "ratio_to_yaml_cpp_events" is the app's
// time over the event parse's, measured side by side; "parse_share" is the
// part of the app's time spent reading the text into a tree.
#include "app/common/core_config/config_builder.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "bench/generated_profile.h"
#include "bench/yaml_cpp_events.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const QByteArray &downloadedText()
{
    static const QByteArray text = writeYamlUtf8(benchprofile::generatedProfile(1406, 10237));
    return text;
}

std::size_t yamlCppEvents()
{
    return yamlcppevents::count(downloadedText());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write the benchmark's files");
}

void BM_AddAndApplyVsYamlCppEvents(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QTemporaryDir home;
    Clock::duration parsing{};
    Clock::duration applying{};
    Clock::duration events{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(yamlCppEvents());
        const auto t1 = Clock::now();
        Json tree = loadPlainYamlUtf8(downloadedText());
        const auto t2 = Clock::now();
        writeFile(home.filePath(QStringLiteral("1.yaml")), downloadedText());
        const RealProfile profile = makeRealProfile(MakeRealProfileState{
            .profilesPath = home.path(),
            .profileId = 1,
            .rawConfig = std::move(tree),
            .defaultUA = QStringLiteral("Larkmoor/bench"),
        });
        writeFile(home.filePath(QStringLiteral("config.yaml")), profile.yaml.toUtf8());
        const auto t3 = Clock::now();
        events += t1 - t0;
        parsing += t2 - t1;
        applying += t3 - t1;
    }
    state.counters["ratio_to_yaml_cpp_events"] = double(applying.count()) / double(events.count());
    state.counters["parse_share"] = double(parsing.count()) / double(applying.count());
}
BENCHMARK(BM_AddAndApplyVsYamlCppEvents)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
