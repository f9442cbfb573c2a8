/*
 * Reads and writes the option records of a proxy provider and builds the configuration keys they
 * stand for. The definition first treats empty texts as unset and then compares each nested record
 * with a default one, so its map appears only when at least one option is set.
 */
#include "app/models/clash_config/proxy_provider_options.h"

#include "app/models/defaults.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ProviderHealthCheck);
REC_INSTANTIATE(ProviderOverride);
REC_INSTANTIATE(ProxyProviderOptions);

namespace proxy_provider_options_detail {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// Every field of the record is optional: its JSON without the absent ones.
Json withoutNulls(Json object)
{
    // erase already returns the next element, so the iterator advances only when nothing was
    // removed.
    for (auto it = object.begin(); it != object.end();) {
        if (it->is_null())
            it = object.erase(it);
        else
            ++it;
    }
    return object;
}

} // namespace proxy_provider_options_detail

REC_JSON_WRITERS(ProviderHealthCheck)

ProviderHealthCheck ProviderHealthCheck::fromJson(const Json &json)
{
    return rec::readJson<ProviderHealthCheck>(json);
}

REC_JSON_WRITERS(ProviderOverride)

ProviderOverride ProviderOverride::fromJson(const Json &json)
{
    return rec::readJson<ProviderOverride>(json);
}

REC_JSON_WRITERS(ProxyProviderOptions)

ProxyProviderOptions ProxyProviderOptions::fromJson(const Json &json)
{
    return rec::readJson<ProxyProviderOptions>(json);
}

Json ProxyProviderOptions::definition() const
{
    using namespace proxy_provider_options_detail;
    using rec::putIfSet;
    Json out = Json::object();

    // Works on a copy, so the stored record keeps its empty texts.
    const ProviderHealthCheck check = healthCheck.copyWith([](ProviderHealthCheck &c) {
        c.url = nonEmpty(c.url);
        c.expectedStatus = nonEmpty(c.expectedStatus);
    });
    // One set option is enough to switch the check on: an interval of 600 alone gives enable true,
    // the default test URL and that interval.
    if (check != ProviderHealthCheck{}) {
        Json map = Json::object();
        map["enable"] = true;
        map["url"] = rec::toJsonText(check.url.value_or(defaultTestUrl()));
        putIfSet(map, "interval", check.interval);
        putIfSet(map, "timeout", check.timeout);
        putIfSet(map, "lazy", check.lazy);
        putIfSet(map, "expected-status", check.expectedStatus);
        out["health-check"] = std::move(map);
    }

    putIfSet(out, "filter", filter);
    putIfSet(out, "exclude-filter", excludeFilter);

    const ProviderOverride forced = proxyOverride.copyWith([](ProviderOverride &o) {
        o.additionalPrefix = nonEmpty(o.additionalPrefix);
        o.additionalSuffix = nonEmpty(o.additionalSuffix);
    });
    // An empty prefix alone leaves the record equal to the default, so no "override" is written.
    // Otherwise the unset options would appear as nulls, which are stripped here.
    if (forced != ProviderOverride{})
        out["override"] = withoutNulls(forced.toJson());
    return out;
}
