// Building the final configuration of a generated profile with 5,000 proxies
// and 50,000 rules (and one added rule that takes the MATCH target), against
// a bare yaml-cpp parse and emit of the profile's file, measured side by side
// in the same iterations:
// - "ratio_to_yaml_cpp": the build from the parsed profile (the worker's own
//   copy of the input included) over yaml-cpp's Load and Emit of the file;
// - "ratio_with_load_to_yaml_cpp": our plain load of the file and then the
//   build, over the same.
#include "app/common/core_config/config_builder.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "bench/generated_profile.h"

#include <QTemporaryDir>

#include <yaml-cpp/yaml.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

const Json &profileTree()
{
    static const Json tree = benchprofile::generatedProfile();
    return tree;
}

const QByteArray &profileFile()
{
    static const QByteArray file = writeYamlUtf8(profileTree());
    return file;
}

MakeRealProfileState stateFor(Json rawConfig)
{
    static const QTemporaryDir profiles;
    return MakeRealProfileState{
        .profilesPath = profiles.path(),
        .profileId = 1,
        .rawConfig = std::move(rawConfig),
        .addedRules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,added.example,MATCH"), 0)},
        .defaultUA = QStringLiteral("Larkmoor/bench"),
    };
}

size_t build()
{
    const RealProfile profile = makeRealProfile(stateFor(profileTree()));
    benchmark::DoNotOptimize(profile.yaml.constData());
    return size_t(profile.yaml.size());
}

size_t loadAndBuild()
{
    const RealProfile profile = makeRealProfile(stateFor(loadPlainYamlUtf8(profileFile())));
    benchmark::DoNotOptimize(profile.yaml.constData());
    return size_t(profile.yaml.size());
}

size_t yamlCppParseAndEmit()
{
    const YAML::Node node = YAML::Load(std::string(profileFile().constData(), size_t(profileFile().size())));
    YAML::Emitter out;
    out << node;
    benchmark::DoNotOptimize(out.c_str());
    return out.size();
}

void BM_ConfigBuilder(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(build());
}
BENCHMARK(BM_ConfigBuilder)->Unit(benchmark::kMillisecond);

void BM_YamlCppParseAndEmit(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(yamlCppParseAndEmit());
}
BENCHMARK(BM_YamlCppParseAndEmit)->Unit(benchmark::kMillisecond);

void BM_ConfigBuilderVsYamlCpp(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration built{};
    Clock::duration loadedAndBuilt{};
    Clock::duration yamlCpp{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(yamlCppParseAndEmit());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(build());
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(loadAndBuild());
        const auto t3 = Clock::now();
        yamlCpp += t1 - t0;
        built += t2 - t1;
        loadedAndBuilt += t3 - t2;
    }
    state.counters["ratio_to_yaml_cpp"] = double(built.count()) / double(yamlCpp.count());
    state.counters["ratio_with_load_to_yaml_cpp"] = double(loadedAndBuilt.count()) / double(yamlCpp.count());
}
BENCHMARK(BM_ConfigBuilderVsYamlCpp)->Unit(benchmark::kMillisecond);

} // namespace
