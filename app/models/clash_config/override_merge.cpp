/*
 * Lays override maps over a copy of the base, key by key, so keys the override leaves out survive.
 * Values are replaced whole except in one nested map per section. For the sniffer, mergedSniff
 * gets the base's protocols from rawSniff and drops those the override names before adding the
 * override's own.
 */
#include "app/models/clash_config/override_merge.h"

#include "app/foundation/codec/yaml_writer.h"

#include <nlohmann/json.hpp>

#include <set>

namespace override_merge_detail {

std::string upperText(const std::string &text)
{
    return QString::fromStdString(text).toUpper().toStdString();
}

Json mapOrEmpty(const Json &value)
{
    return value.is_object() ? value : Json::object();
}

// The protocol entries of a sniffer section as the profile wrote them: its
// "sniff" map, or else one entry per "sniffing" protocol (in upper case) with
// the "port-whitelist" ports.
Json rawSniff(const Json &section)
{
    const auto sniff = section.find("sniff");
    // An empty "sniff" map counts as absent, so "sniffing" still supplies the protocols.
    if (sniff != section.end() && sniff->is_object() && !sniff->empty())
        return *sniff;
    Json protocols = Json::object();
    const auto sniffing = section.find("sniffing");
    if (sniffing == section.end() || !sniffing->is_array())
        return protocols;
    const auto whitelist = section.find("port-whitelist");
    const Json entry = whitelist != section.end() && whitelist->is_array() ? Json::object({{"ports", *whitelist}})
                                                                           : Json::object();
    for (const Json &protocol : *sniffing)
        protocols[upperText(yamlPlainText(protocol))] = entry;
    return protocols;
}

Json mergedSniff(const Json &base, const Json &overrideSniff)
{
    // Compared in upper case: a base "tls" gives way to an override "TLS" instead of both staying
    // under different keys.
    std::set<std::string> named;
    for (const auto &[protocol, entry] : overrideSniff.items())
        named.insert(upperText(protocol));
    Json sniff = Json::object();
    const Json held = rawSniff(base);
    for (const auto &[protocol, entry] : held.items()) {
        if (!named.contains(upperText(protocol)))
            sniff[protocol] = entry;
    }
    for (const auto &[protocol, entry] : overrideSniff.items())
        sniff[protocol] = entry;
    return sniff;
}

} // namespace override_merge_detail

using namespace override_merge_detail;

Json mergeDnsOverride(const Json &base, const Json &overrides)
{
    Json merged = mapOrEmpty(base);
    const Json over = mapOrEmpty(overrides);
    for (const auto &[key, value] : over.items()) {
        const auto held = merged.find(key);
        // With {a: 1, b: 2} in the base and {a: 3} in the override, b stays; if either side is not
        // a map, the override's value replaces the base's whole.
        if (key == "fallback-filter" && value.is_object() && held != merged.end() && held->is_object()) {
            for (const auto &[inner, innerValue] : value.items())
                (*held)[inner] = innerValue;
        } else {
            merged[key] = value;
        }
    }
    return merged;
}

Json mergeSnifferOverride(const Json &base, const Json &overrides)
{
    const Json section = mapOrEmpty(base);
    Json merged = section;
    const Json over = mapOrEmpty(overrides);
    // mergedSniff reads the untouched section, not merged, so an overridden "sniffing" in the same
    // pass cannot change which base protocols are kept.
    for (const auto &[key, value] : over.items())
        merged[key] = key == "sniff" && value.is_object() ? mergedSniff(section, value) : value;
    return merged;
}
