#pragma once

// What the "External resources" page of a custom profile shows, read only:
// the proxy providers (other profiles, by display label) and the rule
// providers (stored rule providers, by label) the profile names, each once
// where first named, with the names the profile's data does not know
// marked missing.

#include "app/models/profile.h"
#include "app/models/rule_provider.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct CustomProfileData;

namespace cells {
class Ref;
} // namespace cells

namespace customproviders {

struct CustomProvidersContent
{
    // The profile's groups or rules are still loading.
    bool loading = false;
    QList<QString> proxyProviders;
    QList<QString> ruleProviders;

    [[nodiscard]] bool isEmpty() const { return proxyProviders.isEmpty() && ruleProviders.isEmpty(); }
    friend bool operator==(const CustomProvidersContent &, const CustomProvidersContent &) = default;
};

struct ProxyProviderRowContent
{
    QString name;
    bool missing = false;
    // The providing profile's last update; none while missing.
    std::optional<QDateTime> lastUpdate;

    friend bool operator==(const ProxyProviderRowContent &, const ProxyProviderRowContent &) = default;
};

struct RuleProviderRowContent
{
    QString name;
    bool missing = false;
    // When the provider's file last changed, once known; none without a
    // provider or a file.
    std::optional<QDateTime> lastModified;

    friend bool operator==(const RuleProviderRowContent &, const RuleProviderRowContent &) = default;
};

// The profile that provides `name`: not custom, its display label equal to
// the name; the last of several in list order.
[[nodiscard]] std::optional<Profile> providingProfileOf(const QList<Profile> &profiles, const QString &name);
// The stored rule provider labelled `name`, the last of several.
[[nodiscard]] std::optional<ClashProvider> ruleProviderOf(const QList<ClashProvider> &providers, const QString &name);
// Missing while the data is present and does not hold the name; never
// without data.
[[nodiscard]] bool isMissingProxyProvider(const QString &name, const std::optional<CustomProfileData> &data);
[[nodiscard]] bool isMissingRuleProvider(const QString &name, const std::optional<CustomProfileData> &data);

[[nodiscard]] CustomProvidersContent customProvidersContent(cells::Ref &ref, qint64 profileId);
[[nodiscard]] ProxyProviderRowContent proxyProviderRowContent(cells::Ref &ref, qint64 profileId, const QString &name);
// The stored provider of the name; none while the providers load.
[[nodiscard]] std::optional<ClashProvider> ruleProviderOf(cells::Ref &ref, const QString &name);
[[nodiscard]] RuleProviderRowContent ruleProviderRowContent(cells::Ref &ref, qint64 profileId, const QString &name);

} // namespace customproviders
