#pragma once

// The plain half of the override entries: a section value beside the set of
// its overridden keys, read from and written to where it is stored, and the
// steps the entry screens apply to it. Every function is pure.

#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/clash_config/profile_overrides.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>

// The overridden keys in the order they were added, and the section value;
// only the keys in `keys` take effect.
template <class Key, class Section>
struct OverridePair
{
    OrderedSet<Key> keys;
    Section model;

    friend bool operator==(const OverridePair &a, const OverridePair &b)
    {
        return a.keys == b.keys && a.model == b.model;
    }
};

using DnsOverridePair = OverridePair<DnsOverrideKey, Dns>;
using NtpOverridePair = OverridePair<NtpOverrideKey, Ntp>;
using TunOverridePair = OverridePair<TunOverrideKey, ProfileTun>;
using SnifferOverridePair = OverridePair<SnifferOverrideKey, Sniffer>;

// The global DNS pair of the general settings, and the settings with it
// written back (every other field kept).
[[nodiscard]] DnsOverridePair patchDns(const PatchClashConfig &config);
[[nodiscard]] PatchClashConfig setPatchDns(const PatchClashConfig &config, const DnsOverridePair &pair);
// The DNS pair of a profile's overrides; the NTP, sniffer, TUN and provider
// parts are kept when it is written back.
[[nodiscard]] DnsOverridePair profileDns(const ProfileOverrides &overrides);
[[nodiscard]] ProfileOverrides setProfileDns(const ProfileOverrides &overrides, const DnsOverridePair &pair);
// The NTP pair of a profile's overrides, written back the same way.
[[nodiscard]] NtpOverridePair profileNtp(const ProfileOverrides &overrides);
[[nodiscard]] ProfileOverrides setProfileNtp(const ProfileOverrides &overrides, const NtpOverridePair &pair);
// The TUN extras of a profile's overrides, written back the same way.
[[nodiscard]] TunOverridePair profileTun(const ProfileOverrides &overrides);
[[nodiscard]] ProfileOverrides setProfileTun(const ProfileOverrides &overrides, const TunOverridePair &pair);
// The sniffer pair of a profile's overrides, written back the same way.
[[nodiscard]] SnifferOverridePair profileSniffer(const ProfileOverrides &overrides);
[[nodiscard]] ProfileOverrides setProfileSniffer(const ProfileOverrides &overrides, const SnifferOverridePair &pair);

// The pair without `removed`, each removed key's value reset by `resetOf`
// (section, key) in the set's order; the other keys keep their order.
template <class Key, class Section>
[[nodiscard]] OverridePair<Key, Section> withoutKeys(const OverridePair<Key, Section> &pair,
                                                     const OrderedSet<Key> &removed,
                                                     const std::function<Section(const Section &, Key)> &resetOf)
{
    OverridePair<Key, Section> out{.keys = {}, .model = pair.model};
    for (const Key &key : removed)
        out.model = resetOf(out.model, key);
    for (const Key &key : pair.keys) {
        if (!removed.contains(key))
            out.keys.insert(key);
    }
    return out;
}

// The pair with `key` appended, its value reset first: an added key starts
// at the default whatever the stored value held.
template <class Key, class Section>
[[nodiscard]] OverridePair<Key, Section> withKey(const OverridePair<Key, Section> &pair, Key key,
                                                 const std::function<Section(const Section &, Key)> &resetOf)
{
    OverridePair<Key, Section> out{.keys = pair.keys, .model = resetOf(pair.model, key)};
    out.keys.insert(key);
    return out;
}

// None of the offered keys is overridden (stored keys that are not offered
// do not count).
template <class Key>
[[nodiscard]] bool isEmptyOver(const OrderedSet<Key> &keys, const QList<Key> &offered)
{
    for (const Key &key : offered) {
        if (keys.contains(key))
            return false;
    }
    return true;
}

// At least one offered key is not overridden yet.
template <class Key>
[[nodiscard]] bool canAddOver(const OrderedSet<Key> &keys, const QList<Key> &offered)
{
    for (const Key &key : offered) {
        if (!keys.contains(key))
            return true;
    }
    return false;
}

template <class Key>
struct OverrideGroup
{
    QString title;
    QList<Key> keys;

    friend bool operator==(const OverrideGroup &, const OverrideGroup &) = default;
};

// The keys grouped by their section titles: groups in the order their
// titles first appear, keys in walking order, groups joined by title.
template <class Key>
[[nodiscard]] QList<OverrideGroup<Key>> sectionsOf(const QList<Key> &keys,
                                                   const std::function<QString(Key)> &sectionOf)
{
    QList<OverrideGroup<Key>> out;
    for (const Key &key : keys) {
        const QString title = sectionOf(key);
        auto it = std::find_if(out.begin(), out.end(), [&](const OverrideGroup<Key> &g) { return g.title == title; });
        if (it == out.end())
            out.append({.title = title, .keys = {key}});
        else
            it->keys.append(key);
    }
    return out;
}
