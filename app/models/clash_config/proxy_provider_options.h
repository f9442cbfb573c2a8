#pragma once

// Options the application applies to a proxy provider of a profile: a health
// check, name filters and settings forced onto the provider's proxies.

#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

struct ProviderHealthCheck : Record<ProviderHealthCheck>
{
    std::optional<QString> url;
    std::optional<qint64> interval;
    std::optional<qint64> timeout;
    std::optional<bool> lazy;
    std::optional<QString> expectedStatus;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProviderHealthCheck::url, "url"),
            field(&ProviderHealthCheck::interval, "interval"),
            field(&ProviderHealthCheck::timeout, "timeout"),
            field(&ProviderHealthCheck::lazy, "lazy"),
            field(&ProviderHealthCheck::expectedStatus, "expectedStatus", "expected-status"),
        };
    }
    static constexpr std::string_view typeName = "ProviderHealthCheck";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ProviderHealthCheck fromJson(const Json &json);
};
REC_EXTERN(ProviderHealthCheck);

struct ProviderOverride : Record<ProviderOverride>
{
    std::optional<QString> additionalPrefix;
    std::optional<QString> additionalSuffix;
    std::optional<bool> udp;
    std::optional<bool> skipCertVerify;
    std::optional<IpVersion> ipVersion;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProviderOverride::additionalPrefix, "additionalPrefix", "additional-prefix"),
            field(&ProviderOverride::additionalSuffix, "additionalSuffix", "additional-suffix"),
            field(&ProviderOverride::udp, "udp"),
            field(&ProviderOverride::skipCertVerify, "skipCertVerify", "skip-cert-verify"),
            field(&ProviderOverride::ipVersion, "ipVersion", "ip-version"),
        };
    }
    static constexpr std::string_view typeName = "ProviderOverride";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ProviderOverride fromJson(const Json &json);
};
REC_EXTERN(ProviderOverride);

struct ProxyProviderOptions : Record<ProxyProviderOptions>
{
    ProviderHealthCheck healthCheck;
    // A pattern the core matches against proxy names.
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    ProviderOverride proxyOverride;
    // The member editor's order of filter kinds; never sent to the core.
    std::optional<QList<QString>> memberLayout;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProxyProviderOptions::healthCheck, "healthCheck", "health-check"),
            field(&ProxyProviderOptions::filter, "filter"),
            field(&ProxyProviderOptions::excludeFilter, "excludeFilter", "exclude-filter"),
            field(&ProxyProviderOptions::proxyOverride, "proxyOverride", "override"),
            field(&ProxyProviderOptions::memberLayout, "memberLayout"),
        };
    }
    static constexpr std::string_view typeName = "ProxyProviderOptions";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ProxyProviderOptions fromJson(const Json &json);

    // The options as the core reads them inside the provider's entry: only
    // the keys that are set, in a fixed order. Empty texts of the URL, the
    // expected status, the prefix and the suffix count as not set.
    [[nodiscard]] Json definition() const;
};
REC_EXTERN(ProxyProviderOptions);
