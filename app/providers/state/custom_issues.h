#pragma once

// What the editor marks in a custom profile before it reaches the core: the
// issues of each custom proxy (with the core's own verdict on its
// definition, asked once per distinct definition), group, rule and dialer
// link, and of the profile's DNS and NTP overrides. The functions are pure
// and also check values under edit; the cells apply them to what is stored.
// Missing lists never fail a check: they count as empty.

#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/clash_config/rule.h"

#include "platform/cells/async.h"
#include "platform/cells/provider.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

// The core's verdict per proxy definition (the empty text: it parses);
// definitions compare by deep equality. Written only by the core-error cell.
using ProxyVerdicts = QHash<JsonMap, QString>;

// The cache of verdicts, empty again once nothing watches it.
extern const cells::Provider<std::shared_ptr<ProxyVerdicts>> customProxyVerdictsProvider;
// Custom-proxy id to the core's error for its definition, in list order.
// Definitions not yet in the cache go to the core in one call; a failed call
// stores nothing and the cell is not retried until the list changes.
extern const cells::FutureProvider<OrderedMap<qint64, QString>> customProxyCoreErrorsProvider;
// Custom-proxy id to its issues, for the proxies that have any.
extern const cells::Provider<OrderedMap<qint64, CustomIssues>> customProxyListIssuesProvider;
// Every issue of the custom profile with this id; empty before its lists load.
extern const cells::ProviderFamily<CustomProfileIssues, qint64> customProfileIssuesProvider;

// A custom proxy's name issue, if any (checked against the group names of
// every profile and the custom proxies that bear its name), then the core's
// rejection when `coreError` is a non-empty text.
[[nodiscard]] CustomIssues customProxyIssues(const CustomProxy &proxy, const QSet<QString> &groupNames,
                                             const QList<CustomProxy> &sameName,
                                             const std::optional<QString> &coreError = std::nullopt);
// A group's issues: its name, its sources of proxies, missing members and
// providers, its membership loop, the dial loops through it and its empty
// fallback. A group held by `data` reads the data's loop summary; an edited
// one is checked afresh against the stored groups.
[[nodiscard]] CustomIssues proxyGroupIssues(const ProxyGroup &group, const CustomProfileData &data);
// A rule's first issue: its payload, a missing rule set, a sub-rule (custom
// profiles define none) or a target that names nothing.
[[nodiscard]] CustomIssues customRuleIssues(const Rule &rule, const CustomProfileData &data);
// The issue of dialing `proxy` through `dialer`: a dialer that names nothing
// known, or one that leads back to the proxy.
[[nodiscard]] CustomIssues proxyDialerIssues(const CustomProxy &proxy, const std::optional<QString> &dialer,
                                             const CustomProfileData &data);
// Every issue of a stored custom profile, checked from scratch.
[[nodiscard]] CustomProfileIssues customProfileIssues(const CustomProfileData &data, const QList<CustomProxy> &proxies,
                                                      const QList<Rule> &rules, const ProfileOverrides &overrides);

// The parts of the checks above that the profile's kept checks reuse.
// A group's name, proxy sources, missing members and missing providers.
[[nodiscard]] CustomIssues _groupHeadIssues(const ProxyGroup &group, const CustomProfileData &data, bool clash);
// The group's empty fallback when it is not an allowed one.
[[nodiscard]] std::optional<QString> _invalidEmptyFallback(const ProxyGroup &group);
// A group's issues in their order: the head, its loop, its dial loops, its fallback.
[[nodiscard]] CustomIssues _groupIssuesOf(CustomIssues head, const std::optional<QList<QString>> &loop,
                                          const CustomIssues &dialerLoops, const std::optional<QString> &badFallback);
[[nodiscard]] CustomIssues _dnsIssues(const CustomProfileData &data, const ProfileOverrides &overrides);
[[nodiscard]] CustomIssues _ntpIssues(const CustomProfileData &data, const ProfileOverrides &overrides);
[[nodiscard]] OrderedMap<qint64, CustomIssues> _ruleIssues(const CustomProfileData &data, const QList<Rule> &rules);
