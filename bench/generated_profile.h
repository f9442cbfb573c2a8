/*
 * Builds a profile as a JSON object in memory from loop indices and fixed text, so two calls with
 * the same sizes give equal documents. The proxy loop collects each name as it makes the proxy,
 * and both groups then list those names, so a group's members always match the proxies. The rules
 * come from a second loop, independent of the first.
 */
#pragma once

// A generated profile of the size of a large subscription: 5,000 proxies, two
// groups naming all of them and 50,000 rules of the common kinds (other
// sizes on request).

#include "app/foundation/records/record.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace benchprofile {

inline constexpr int proxyCount = 5000;
inline constexpr int ruleCount = 50000;

// Takes `text` by value and appends to that copy: ("s", 7, ".example.com") gives "s7.example.com".
inline std::string numbered(std::string text, int number, std::string_view suffix = {})
{
    text += std::to_string(number);
    text += suffix;
    return text;
}

// The defaults are qualified because the parameters hide the constants of the same names.
inline Json generatedProfile(int proxyCount = benchprofile::proxyCount, int ruleCount = benchprofile::ruleCount)
{
    // An explicit array stays `[]` when `proxyCount` is 0; a default Json would be null.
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
        // Domain rules are all distinct, but the other two kinds repeat: `i % 250` takes 125
        // values here and `i % 100` takes 25.
        switch (i % 4) {
        case 0: rules.push_back(numbered("DOMAIN-SUFFIX,site", i, ".example.com,Proxy")); break;
        case 1: rules.push_back(numbered("IP-CIDR,10.", i % 250, ".0.0/16,DIRECT,no-resolve")); break;
        case 2: rules.push_back(numbered("DOMAIN-KEYWORD,ads", i, ",REJECT")); break;
        default: rules.push_back(numbered("RULE-SET,provider", i % 100, ",Proxy")); break;
        }
    }
    // The catch-all comes last, since rules are tried in order; the list holds `ruleCount` + 1
    // entries.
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

} // namespace benchprofile
