#pragma once

// The ten options a custom profile may set on one of its proxy providers,
// and the pure rules over them: the value an option takes when added, its
// clearing, the edits of its row, and where saved options go in the
// profile's overrides.

#include "app/enum/core_enums.h"
#include "app/foundation/records/enum_table.h"
#include "app/models/clash_config/proxy_provider_options.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

struct Profile;

namespace provideroptions {

// In the order of the rows and of the add sheet.
enum class ProviderOption {
    url,
    interval,
    timeout,
    lazy,
    expectedStatus,
    additionalPrefix,
    additionalSuffix,
    udp,
    skipCertVerify,
    ipVersion,
};

constexpr auto enumTable(ProviderOption)
{
    return EnumTable<ProviderOption, 10>{"ProviderOption",
                                         {{{ProviderOption::url, "url"},
                                           {ProviderOption::interval, "interval"},
                                           {ProviderOption::timeout, "timeout"},
                                           {ProviderOption::lazy, "lazy"},
                                           {ProviderOption::expectedStatus, "expectedStatus"},
                                           {ProviderOption::additionalPrefix, "additionalPrefix"},
                                           {ProviderOption::additionalSuffix, "additionalSuffix"},
                                           {ProviderOption::udp, "udp"},
                                           {ProviderOption::skipCertVerify, "skipCertVerify"},
                                           {ProviderOption::ipVersion, "ipVersion"}}}};
}

inline constexpr std::array<ProviderOption, 10> allOptions = {
    ProviderOption::url,          ProviderOption::interval,         ProviderOption::timeout,
    ProviderOption::lazy,         ProviderOption::expectedStatus,   ProviderOption::additionalPrefix,
    ProviderOption::additionalSuffix, ProviderOption::udp,          ProviderOption::skipCertVerify,
    ProviderOption::ipVersion,
};

// The option's value by its kind: none when absent or of another kind.
[[nodiscard]] std::optional<QString> textOf(ProviderOption option, const ProxyProviderOptions &options);
[[nodiscard]] std::optional<qint64> numberOf(ProviderOption option, const ProxyProviderOptions &options);
[[nodiscard]] std::optional<bool> toggleOf(ProviderOption option, const ProxyProviderOptions &options);
// `dual` when unset.
[[nodiscard]] IpVersion markedIpVersion(const ProxyProviderOptions &options);

// The option's field at its value when added; every other field kept.
[[nodiscard]] ProxyProviderOptions reset(ProviderOption option, const ProxyProviderOptions &options);
// The option's field absent; every other field kept.
[[nodiscard]] ProxyProviderOptions clear(ProviderOption option, const ProxyProviderOptions &options);
[[nodiscard]] bool isSet(ProviderOption option, const ProxyProviderOptions &options);
// The options whose field is set, in option order.
[[nodiscard]] QList<ProviderOption> shownIn(const ProxyProviderOptions &options);
// `shown` in option order, each once.
[[nodiscard]] QList<ProviderOption> inOrder(const QList<ProviderOption> &shown);

// A text row's edit: the text, an empty one making the field absent. Other
// options leave the record as it is.
[[nodiscard]] ProxyProviderOptions withText(ProviderOption option, const QString &text,
                                            const ProxyProviderOptions &options);
// A number row's edit: the number the digits read, absent when empty.
[[nodiscard]] ProxyProviderOptions withNumber(ProviderOption option, const QString &digits,
                                              const ProxyProviderOptions &options);
// A switch's tap: the opposite of what it shows (an absent field shows off).
[[nodiscard]] ProxyProviderOptions toggled(ProviderOption option, const ProxyProviderOptions &options);
[[nodiscard]] ProxyProviderOptions withIpVersion(IpVersion version, const ProxyProviderOptions &options);

// The profile with the options of `name` stored: every other entry of its
// `overrides.proxyProviders` in its order, then this one at the end unless
// it equals the empty options.
[[nodiscard]] Profile withProviderOptions(const Profile &profile, const QString &name,
                                          const ProxyProviderOptions &options);

// The options of `name` stored in the profile, or the empty options.
[[nodiscard]] ProxyProviderOptions storedOptions(const std::optional<Profile> &profile, const QString &name);

} // namespace provideroptions
