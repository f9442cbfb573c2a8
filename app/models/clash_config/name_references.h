#pragma once

// The names that the parts of a configuration use to refer to each other
// (proxies, groups, rule sets, proxy providers), read out of the records
// that hold them and rewritten when names change.
//
// Names are compared exactly, letter case included. A rename travels as a
// map from old name to new name and is applied in one pass: each reference
// is looked up once, so swapping two names in one map works.
//
// Texts that hold names:
// - a DNS server entry is an address, optionally followed by "#" and parts
//   separated by "&"; a part without "=" names the proxy that reaches the
//   server (percent-encoded where needed). Addresses of the schemes "ts",
//   "tailscale", "et" and "easytier" name a proxy in their host.
// - a policy value lists one or more DNS server entries, separated by runs
//   of commas, blanks and semicolons.
// - a list entry (fake-IP filter, sniffer list, policy key) beginning with
//   "rule-set:" in any case names rule sets, separated by ",", up to the
//   next ":" (in a policy key without "," up to its end).
// - a logic rule's payload names rule sets in items "(RULE-SET,name...)".

#include "app/foundation/records/record.h"

#include <QHash>

#include <optional>

struct Profile;
struct ProfileOverrides;
struct ProxyGroup;
struct Rule;

// Old name to new name.
using RenameMap = QHash<QString, QString>;

// The proxies one DNS server entry goes through: the proxy in its host (for
// the host-naming schemes, when not empty), then the last part of its
// fragment without "=" (when not empty). Zero, one or two names.
[[nodiscard]] QList<QString> dnsServerProxies(const QString &entry);
// The entry with its host proxy and every proxy part of its fragment
// renamed. A new host is written as it is; a new fragment name is written
// with "%", blank, "," and ";" percent-encoded.
[[nodiscard]] QString renamedDnsServer(const QString &entry, const RenameMap &renames);

// Which of `names` (in their order) the groups' members and default picks,
// the given rule and dialer targets, and the overrides' DNS proxies and NTP
// dialer still refer to.
[[nodiscard]] OrderedSet<QString> proxyNamesInUse(const OrderedSet<QString> &names,
                                                  const QList<QString> &dialerTargets,
                                                  const QList<ProxyGroup> &groups, const ProfileOverrides &overrides,
                                                  const QList<QString> &ruleTargets);

namespace RuleReferences {

// The rule sets a rule uses: a RULE-SET rule's provider, or the nested
// RULE-SET items of a logic rule in order, repeats kept.
[[nodiscard]] QList<QString> ruleSets(const Rule &rule);
// The rule with those rule sets renamed; blanks around a nested name stay.
[[nodiscard]] Rule renamedRuleSets(const Rule &rule, const RenameMap &renames);

} // namespace RuleReferences

namespace ProxyGroupReferences {

// The group with its members, default pick and empty fallback renamed. The
// `use` list names providers and stays as it is.
[[nodiscard]] ProxyGroup renamedProxies(const ProxyGroup &group, const RenameMap &renames);

} // namespace ProxyGroupReferences

namespace ProfileOverridesReferences {

// The proxies the overridden DNS server lists and policies go through,
// first seen first. Lists whose key is not overridden do not count.
[[nodiscard]] OrderedSet<QString> dnsProxies(const ProfileOverrides &overrides);
// The NTP dialer proxy when its key is overridden and it is not empty.
[[nodiscard]] std::optional<QString> ntpProxy(const ProfileOverrides &overrides);
// The rule sets named by the overridden DNS policy keys, fake-IP filter
// (read as rule lines in the rule filter mode) and sniffer lists.
[[nodiscard]] OrderedSet<QString> ruleSets(const ProfileOverrides &overrides);

// The overrides with the DNS servers' proxies and the NTP dialer renamed,
// in every list whether or not its key is overridden.
[[nodiscard]] ProfileOverrides renamedProxies(const ProfileOverrides &overrides, const RenameMap &renames);
// The overrides with the rule sets of the DNS policy keys, the fake-IP
// filter and the sniffer lists renamed, whether or not overridden. Policy
// keys that end up equal keep the later value at the earlier place.
[[nodiscard]] ProfileOverrides renamedRuleSets(const ProfileOverrides &overrides, const RenameMap &renames);
// The overrides with the per-provider options keyed by the new names;
// keys that end up equal keep the later options at the earlier place.
[[nodiscard]] ProfileOverrides renamedProxyProviders(const ProfileOverrides &overrides, const RenameMap &renames);

} // namespace ProfileOverridesReferences

namespace ProfileReferences {

// The profile with its picks renamed. `membersByGroup` holds each group's
// members under the group's name before the rename; a pick is renamed only
// when its group lists it. With `groupNames` (group names are being
// renamed) the selection keys, the current group and the unfolded groups
// are renamed too; selections that end up under one key keep the later
// pick at the earlier place.
[[nodiscard]] Profile renamedPicks(const Profile &profile, const RenameMap &renames, bool groupNames,
                                   const QHash<QString, QList<QString>> &membersByGroup);

} // namespace ProfileReferences
