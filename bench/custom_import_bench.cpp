// Importing a generated Clash file of 5,000 proxies, 500 groups and 20,000
// rules into a custom profile, against 5,000 stored custom proxies of which
// the file repeats half (under other names, ports written as text), against
// a bare `loadPlainYaml` of the same file. Measured side by side in the same
// iterations, "ratio_to_load" is the import's time over the bare load.
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/codec/yaml_writer.h"
#include "app/providers/state/custom_import.h"
#include "bench/generated_profile.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using benchprofile::numbered;

constexpr int importProxyCount = 5000;
constexpr int importGroupCount = 500;
constexpr int importRuleCount = 20000;
constexpr int storedProxyCount = 5000;

// The index alone fixes every field, so two calls with the same `i` differ only in the port's
// type, and that only when `portAsText` differs. With i = 1 the port is the number 10001 or the
// text "10001".
Json importProxy(int i, bool portAsText)
{
    return {{"name", numbered("Node ", i)},
            {"type", i % 2 ? "ss" : "trojan"},
            {"server", numbered("s", i, ".example.com")},
            {"port", portAsText ? Json(std::to_string(10000 + i)) : Json(10000 + i)},
            {"cipher", "aes-128-gcm"},
            {"password", numbered("pw", i * 7919)},
            {"udp", i % 3 == 0},
            {"ws-opts", {{"path", "/ray"}, {"headers", {{"Host", "cdn.example.com"}}}}}};
}

const QByteArray &importText()
{
    // Built on the first call and kept, so the load and the import parse the very same bytes.
    static const QByteArray text = [] {
        Json proxies = Json::array();
        // Every other proxy repeats a stored one; the rest are new.
        for (int i = 0; i < importProxyCount; ++i)
            proxies.push_back(importProxy(i % 2 ? i : storedProxyCount + i, false));
        Json groups = Json::array();
        for (int g = 0; g < importGroupCount; ++g) {
            Json members = Json::array();
            // The index wraps at `importProxyCount`: 500 groups of 20 make 10,000 memberships, so
            // group 250 starts again at "Node 0" and lists the same names as group 0.
            for (int m = 0; m < 20; ++m)
                members.push_back(numbered("Node ", ((g * 20 + m) % importProxyCount)));
            groups.push_back({{"name", numbered("Group ", g)}, {"type", "select"}, {"proxies", members}});
        }
        Json rules = Json::array();
        for (int i = 0; i < importRuleCount; ++i) {
            // Four kinds of rule in turn, 5,000 of each. The remainders keep the values in range:
            // `i % 250` leaves an octet of at most 249, and `i % 100` names one of the 100
            // providers defined below.
            switch (i % 4) {
            case 0: rules.push_back(numbered("DOMAIN-SUFFIX,site", i, ".example.com,Group 1")); break;
            case 1: rules.push_back(numbered("IP-CIDR,10.", i % 250, ".0.0/16,DIRECT,no-resolve")); break;
            case 2: rules.push_back(numbered("DOMAIN-KEYWORD,ads", i, ",REJECT")); break;
            default: rules.push_back(numbered("RULE-SET,provider", i % 100, ",Group 2")); break;
            }
        }
        Json ruleProviders = Json::object();
        for (int p = 0; p < 100; ++p)
            ruleProviders[numbered("provider", p)] = {
                {"type", "http"}, {"behavior", "domain"}, {"url", numbered("https://rules.example.com/", p)}};
        Json document = {{"mode", "rule"},
                         {"dns", {{"enable", true}, {"nameserver", Json::array({"https://1.1.1.1/dns-query"})}}},
                         {"proxies", proxies},
                         {"proxy-groups", groups},
                         {"rule-providers", ruleProviders},
                         {"rules", rules}};
        return writeYamlUtf8(document);
    }();
    return text;
}

const CustomImportArgs &importArgs()
{
    // Must exist before a timed loop starts, or the first import would also pay for building 5,000
    // stored proxies and the text; the benchmarks that import call this function first.
    static const CustomImportArgs args = [] {
        CustomImportApp app;
        for (int i = 0; i < storedProxyCount; ++i) {
            Json stored = importProxy(i, true);
            // Replaces "Node 1" with "Stored 1", so the stored copy of an imported proxy shares
            // neither its name nor its port's type, while its other fields stay equal.
            stored["name"] = numbered("Stored ", i);
            app.proxies.append(JsonMap(std::move(stored)));
        }
        for (int g = 0; g < 50; ++g)
            app.groupNames.insert(QStringLiteral("Other %1").arg(g));
        return CustomImportArgs{.app = app, .bytes = importText()};
    }();
    return args;
}

size_t load()
{
    return loadPlainYamlUtf8(importText()).size();
}

size_t import()
{
    return size_t(readCustomProfileImport(importArgs()).proxies.size());
}

void BM_Load(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    // Iterations times the size of the text gives bytes per second, over the same text in both
    // single benchmarks, so their throughputs compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * importText().size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State &state)
{
    (void)importArgs();
    for (auto _ : state)
        benchmark::DoNotOptimize(import());
    state.SetBytesProcessed(int64_t(state.iterations()) * importText().size());
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_ImportVsLoad(benchmark::State &state)
{
    (void)importArgs();
    using Clock = std::chrono::steady_clock;
    Clock::duration loaded{};
    Clock::duration imported{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(load());
        // Ends the load's span and begins the import's, so no time falls between the two.
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(import());
        const auto t2 = Clock::now();
        loaded += t1 - t0;
        imported += t2 - t1;
    }
    // Both sums are in the same clock's ticks, so the unit cancels: 30 ms of imports over 10 ms of
    // loads gives 3.
    state.counters["ratio_to_load"] = double(imported.count()) / double(loaded.count());
}
// The time shown per iteration covers a load and an import together; only the aggregates over the
// three repetitions are printed, for the counter too.
BENCHMARK(BM_ImportVsLoad)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
