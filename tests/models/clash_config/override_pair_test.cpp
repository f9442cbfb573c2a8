/*
 * Checks the helpers that edit a pair of override keys and the model holding their values.
 * Removing or adding a key changes the key set and resets the value through a callback, so a stale
 * value does not come back with its key. Further helpers compare the keys with those a form
 * offers, group them under titles, and move a pair in and out of a profile or patch configuration.
 */
#include "app/models/clash_config/override_pair.h"

#include <gtest/gtest.h>

namespace overridepairtest {

using K = DnsOverrideKey;

// The callback that withoutKeys and withKey use to put a key's value back to its default. It knows
// just the two keys reset in these tests; for another key the model comes back unchanged.
Dns resetFromDefaults(const Dns &dns, K key)
{
    const Dns defaults;
    return dns.copyWith([&](Dns &d) {
        if (key == K::nameserver)
            d.nameserver = defaults.nameserver;
        if (key == K::ipv6)
            d.ipv6 = defaults.ipv6;
    });
}

TEST(OverridePair, RemovingKeysResetsTheirValuesAndKeepsTheOthersInOrder)
{
    const DnsOverridePair pair{.keys = {K::ipv6, K::listen, K::nameserver},
                               .model = Dns{}.copyWith([](Dns &d) {
                                   d.ipv6 = true;
                                   d.listen = QStringLiteral("0.0.0.0:53");
                                   d.nameserver = {QStringLiteral("1.1.1.1")};
                               })};
    // The keys are removed in a different order than they are stored, and `listen` must keep both
    // its key and its value.
    const DnsOverridePair out = withoutKeys<K, Dns>(pair, {K::nameserver, K::ipv6}, &resetFromDefaults);
    EXPECT_EQ(out.keys.items(), QList<K>{K::listen});
    EXPECT_EQ(out.model.nameserver, Dns{}.nameserver);
    EXPECT_FALSE(out.model.ipv6);
    EXPECT_EQ(out.model.listen, QStringLiteral("0.0.0.0:53"));

    // Adding a key back starts it at the default, whatever was stored.
    const DnsOverridePair again = withKey<K, Dns>(pair, K::nameserver, &resetFromDefaults);
    EXPECT_EQ(again.model.nameserver, Dns{}.nameserver);
}

TEST(OverridePair, EmptyAndCanAddCountOnlyOfferedKeys)
{
    // Empty means that no offered key is in use, and adding is possible while at least one offered
    // key is unused.
    const QList<K> offered{K::listen, K::ipv6};
    struct Case
    {
        OrderedSet<K> keys;
        bool isEmpty;
        bool canAdd;
    };
    const QList<Case> cases{
        {{}, true, true},
        // Stored keys the form does not offer count for neither.
        {{K::enable, K::fallback}, true, true},
        {{K::ipv6}, false, true},
        {{K::ipv6, K::listen, K::enable}, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isEmptyOver(c.keys, offered), c.isEmpty);
        EXPECT_EQ(canAddOver(c.keys, offered), c.canAdd);
    }
}

TEST(OverridePair, SectionsFollowTheFirstAppearanceOfTheirTitles)
{
    const auto sectionOf = [](K key) {
        return key == K::nameserver || key == K::fallback ? QStringLiteral("Nameserver") : QStringLiteral("Options");
    };
    // `fallback` joins the Nameserver section although `ipv6` stands between them, and each
    // section keeps the input order of its keys.
    const QList<OverrideGroup<K>> groups =
        sectionsOf<K>({K::nameserver, K::ipv6, K::fallback, K::listen}, sectionOf);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0), (OverrideGroup<K>{QStringLiteral("Nameserver"), {K::nameserver, K::fallback}}));
    EXPECT_EQ(groups.at(1), (OverrideGroup<K>{QStringLiteral("Options"), {K::ipv6, K::listen}}));
}

TEST(OverridePair, TargetsWriteOnlyTheirPair)
{
    const DnsOverridePair pair{.keys = {K::ipv6}, .model = Dns{}.copyWith([](Dns &d) { d.ipv6 = true; })};

    // Keys of other sections are set beforehand, so a setter that replaced the whole record would
    // be noticed.
    const ProfileOverrides overrides = ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        o.ntpOverrideKeys = {NtpOverrideKey::server};
        o.tunOverrideKeys = {TunOverrideKey::excludeInterface};
    });
    const ProfileOverrides written = setProfileDns(overrides, pair);
    EXPECT_EQ(profileDns(written), pair);
    EXPECT_EQ(written.ntpOverrideKeys, overrides.ntpOverrideKeys);
    EXPECT_EQ(written.tunOverrideKeys, overrides.tunOverrideKeys);

    // The port plays the same part for the patch configuration.
    const PatchClashConfig config = PatchClashConfig{}.copyWith([](PatchClashConfig &c) { c.mixedPort = 7999; });
    const PatchClashConfig patched = setPatchDns(config, pair);
    EXPECT_EQ(patchDns(patched), pair);
    EXPECT_EQ(patched.mixedPort, 7999);
}

} // namespace overridepairtest
