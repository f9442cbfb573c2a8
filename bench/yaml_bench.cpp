// Writing the YAML of a generated profile with 5,000 proxies and 50,000
// rules, against yaml-cpp's own emitter writing the same tree.
// "ratio_to_yaml_cpp" is the writer's time over the emitter's, measured side
// by side in the same iterations.
#include "app/common/yaml_writer.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>

namespace {

constexpr int proxyCount = 5000;
constexpr int ruleCount = 50000;

std::string numbered(std::string text, int number, std::string_view suffix = {})
{
    text += std::to_string(number);
    text += suffix;
    return text;
}

Json generatedProfile()
{
    Json proxies = Json::array();
    Json names = Json::array();
    for (int i = 0; i < proxyCount; ++i) {
        const std::string name = numbered("Node ", i, " \xf0\x9f\x87\xaf\xf0\x9f\x87\xb5");
        names.push_back(name);
        proxies.push_back({
            {"name", name},
            {"type", i % 2 ? "ss" : "vmess"},
            {"server", numbered("s", i, ".example.com")},
            {"port", 10000 + i},
            {"cipher", "aes-128-gcm"},
            {"password", numbered("p@ss:", i * 7919)},
            {"udp", i % 3 == 0},
            {"alpn", Json::array({"h2", "http/1.1"})},
            {"ws-opts", {{"path", "/ray"}, {"headers", {{"Host", "cdn.example.com"}}}}},
        });
    }
    Json rules = Json::array();
    for (int i = 0; i < ruleCount; ++i) {
        switch (i % 4) {
        case 0: rules.push_back(numbered("DOMAIN-SUFFIX,site", i, ".example.com,Proxy")); break;
        case 1: rules.push_back(numbered("IP-CIDR,10.", i % 250, ".0.0/16,DIRECT,no-resolve")); break;
        case 2: rules.push_back(numbered("DOMAIN-KEYWORD,ads", i, ",REJECT")); break;
        default: rules.push_back(numbered("RULE-SET,provider", i % 100, ",Proxy")); break;
        }
    }
    rules.push_back("MATCH,Proxy");
    return {
        {"mixed-port", 7890},
        {"allow-lan", false},
        {"mode", "rule"},
        {"log-level", "info"},
        {"dns",
         {{"enable", true},
          {"enhanced-mode", "fake-ip"},
          {"nameserver", Json::array({"https://1.1.1.1/dns-query", "https://8.8.8.8/dns-query"})},
          {"fallback-filter", {{"geoip", true}, {"geoip-code", "CN"}}}}},
        {"proxies", proxies},
        {"proxy-groups",
         Json::array({{{"name", "Proxy"}, {"type", "select"}, {"proxies", names}},
                      {{"name", "Auto"}, {"type", "url-test"}, {"url", "https://www.gstatic.com/generate_204"},
                       {"interval", 300}, {"proxies", names}}})},
        {"rules", rules},
    };
}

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
    if (value.is_string())
        return YAML::Node(value.get<std::string>());
    return YAML::Node(value.dump());
}

const Json &profile()
{
    static const Json tree = generatedProfile();
    return tree;
}

const YAML::Node &profileNode()
{
    static const YAML::Node node = nodeOf(profile());
    return node;
}

size_t writeOurs()
{
    const QByteArray text = writeYamlUtf8(profile());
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
    state.counters["ratio_to_yaml_cpp"] = double(ours.count()) / double(theirs.count());
}
BENCHMARK(BM_YamlWriterVsYamlCpp)->Unit(benchmark::kMillisecond);

} // namespace
