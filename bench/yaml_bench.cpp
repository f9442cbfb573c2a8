// Writing the YAML of a generated profile with 5,000 proxies and 50,000
// rules, against yaml-cpp's own emitter writing the same tree.
// "ratio_to_yaml_cpp" is the writer's time over the emitter's, measured side
// by side in the same iterations.
#include "app/foundation/codec/yaml_writer.h"
#include "bench/generated_profile.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Every scalar ends up as a text node. Recursion ends at the scalars, so an empty object or list
// still gives a node of its own kind.
YAML::Node nodeOf(const Json &value)
{
    if (value.is_object()) {
        YAML::Node map(YAML::NodeType::Map);
        for (const auto &[key, item] : value.items())
            map[key] = nodeOf(item);
        return map;
    }
    if (value.is_array()) {
        YAML::Node list(YAML::NodeType::Sequence);
        for (const Json &item : value)
            list.push_back(nodeOf(item));
        return list;
    }
    // Strings are taken as they are, since dump() would add quotes and escapes to them. The other
    // scalars go through dump(): 42 becomes "42", true becomes "true" and null becomes "null".
    if (value.is_string())
        return YAML::Node(value.get<std::string>());
    return YAML::Node(value.dump());
}

const Json &profile()
{
    static const Json tree = benchprofile::generatedProfile();
    return tree;
}

// Built from profile(), so both writers start from the same tree. The static keeps the conversion
// from being repeated on each call.
const YAML::Node &profileNode()
{
    static const YAML::Node node = nodeOf(profile());
    return node;
}

size_t writeOurs()
{
    const QByteArray text = writeYamlUtf8(profile());
    // Without this the compiler could drop work whose text nobody reads.
    benchmark::DoNotOptimize(text.constData());
    return size_t(text.size());
}

size_t writeYamlCpp()
{
    YAML::Emitter out;
    out << profileNode();
    benchmark::DoNotOptimize(out.c_str());
    return out.size();
}

void BM_YamlWriter(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes += writeOurs();
    // The library wants the total over all iterations here, which is why the loop adds up the
    // sizes.
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_YamlWriter)->Unit(benchmark::kMillisecond);

void BM_YamlCppEmitter(benchmark::State &state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes += writeYamlCpp();
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond);

void BM_YamlWriterVsYamlCpp(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{};
    Clock::duration theirs{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(writeYamlCpp());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(writeOurs());
        const auto t2 = Clock::now();
        theirs += t1 - t0;
        ours += t2 - t1;
    }
    // The sums of all iterations are divided, not the single ratios averaged. With 30 ms for ours
    // and 60 ms for theirs the counter reads 0.5; below 1 the app's writer is the faster one.
    state.counters["ratio_to_yaml_cpp"] = double(ours.count()) / double(theirs.count());
}
BENCHMARK(BM_YamlWriterVsYamlCpp)->Unit(benchmark::kMillisecond);

} // namespace
