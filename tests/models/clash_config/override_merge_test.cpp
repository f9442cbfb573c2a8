/*
 * Checks how override sections are laid over a base configuration. Keys of the override replace
 * those of the base, except for one nested map in each section that is merged by entry: the
 * fallback filter for DNS and the protocols for the sniffer.
 */
#include "app/models/clash_config/override_merge.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Inputs and result are JSON texts. The result is compared as dumped text, so the order of the
// keys is part of each expectation.
struct MergeCase
{
    const char *name;
    const char *base;
    const char *overrides;
    const char *merged;
};

TEST(OverrideMerge, DnsMergesFallbackFilterEntryByEntry)
{
    // Merging goes one level deep and only for fallback-filter: geoip turns true while geosite
    // survives. In nameserver-policy, a and b vanish once the override gives c.
    const MergeCase cases[] = {
        {"empty override", R"({"enable":false,"ipv6":true})", "{}", R"({"enable":false,"ipv6":true})"},
        {"keys keep their place, new ones go last", R"({"a":1,"b":2})", R"({"c":4,"b":3})", R"({"a":1,"b":3,"c":4})"},
        {"fallback filter merged", R"({"fallback-filter":{"geoip":false,"geosite":["gfw"]},"x":1})",
         R"({"fallback-filter":{"geoip":true}})", R"({"fallback-filter":{"geoip":true,"geosite":["gfw"]},"x":1})"},
        {"fallback filter over a non-map", R"({"fallback-filter":"x"})", R"({"fallback-filter":{"geoip":true}})",
         R"({"fallback-filter":{"geoip":true}})"},
        {"other maps replaced whole", R"({"nameserver-policy":{"a":"1","b":"2"}})",
         R"({"nameserver-policy":{"c":"3"}})", R"({"nameserver-policy":{"c":"3"}})"},
        {"empty value kept where given", R"({"listen":":53"})", R"({"listen":""})", R"({"listen":""})"},
        {"base that is not a map", "[1]", R"({"enable":true})", R"({"enable":true})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeDnsOverride(Json::parse(c.base), Json::parse(c.overrides)).dump(), c.merged) << c.name;
}

TEST(OverrideMerge, SnifferReplacesNamedProtocolsAndKeepsTheOthersFirst)
{
    // Protocol names are compared without regard to case, but the override's spelling is kept, and
    // its protocols go after the remaining base ones. If the base lists protocols under `sniffing`
    // instead, they are first turned into upper-case entries with the ports of port-whitelist, so
    // adding QUIC does not lose TLS and HTTP.
    const MergeCase cases[] = {
        {"empty override", R"({"sniff":{"tls":{}},"enable":true})", "{}", R"({"sniff":{"tls":{}},"enable":true})"},
        {"named protocol replaced whatever its case",
         R"({"enable":false,"sniff":{"http":{"ports":[80]},"TLS":{"ports":[443]}}})",
         R"({"enable":true,"sniff":{"HTTP":{"ports":[8080]}}})",
         R"({"enable":true,"sniff":{"TLS":{"ports":[443]},"HTTP":{"ports":[8080]}}})"},
        {"override protocol in lower case", R"({"sniff":{"TLS":{"ports":[443]},"QUIC":{}}})",
         R"({"sniff":{"tls":{"ports":[8443]}}})", R"({"sniff":{"QUIC":{},"tls":{"ports":[8443]}}})"},
        {"protocols from the sniffing list", R"({"sniffing":["tls","http"],"port-whitelist":[443]})",
         R"({"sniff":{"QUIC":{"ports":[]}}})",
         R"({"sniffing":["tls","http"],"port-whitelist":[443],)"
         R"("sniff":{"TLS":{"ports":[443]},"HTTP":{"ports":[443]},"QUIC":{"ports":[]}}})"},
        {"sniffing list without ports", R"({"sniffing":["tls"],"sniff":{}})", R"({"sniff":{"HTTP":{}}})",
         R"({"sniffing":["tls"],"sniff":{"TLS":{},"HTTP":{}}})"},
        {"sniff that is not a map is set as it is", R"({"sniff":{"TLS":{}}})", R"({"sniff":[1]})",
         R"({"sniff":[1]})"},
        {"base that is not a map", "null", R"({"sniff":{"TLS":{}}})", R"({"sniff":{"TLS":{}}})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeSnifferOverride(Json::parse(c.base), Json::parse(c.overrides)).dump(), c.merged) << c.name;
}

} // namespace
