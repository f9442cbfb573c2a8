/*
 * Checks the equality of SetupState, which decides whether a profile has to be applied again, and
 * how the general configuration becomes profile overrides. The comparison test starts from one
 * filled state and changes one input per case. States that compare equal must also hash alike.
 */
#include "app/models/setup_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Rule rule(qint64 id, const char *content)
{
    return Rule{.id = id, .content = QString::fromLatin1(content), .ruleTarget = QStringLiteral("DIRECT")};
}

// A state with most inputs filled, so the cases have something to change. The rules, provider
// profiles and dialers have two entries each, because order can only be tested with at least two.
SetupState applied()
{
    return SetupState{
        .profileId = 7,
        .profileLastUpdateDate = 1000,
        .profileType = ProfileType::custom,
        .rules = {rule(1, "a.com"), rule(2, "b.com")},
        .proxyGroups = {ProxyGroup{.id = 3, .name = QStringLiteral("G")}},
        .clashProviders = {ClashProvider{.id = 4, .label = QStringLiteral("ads")}},
        .profileProviders = {{"sub", 8}, {"other", 9}},
        .appProxies = {CustomProxy{.id = 5}},
        .proxyDialers = {{5, QStringLiteral("G")}, {6, QStringLiteral("H")}},
    };
}

// Whether closing an editor applies the profile again after each change.
TEST(SetupState, AnyChangedInputMakesItUnequal)
{
    struct Case
    {
        const char *what;
        std::function<void(SetupState &)> change;
        // True when the change must make the state unequal.
        bool counts;
    };
    // Rules form a list in which order matters, so swapping two of them counts. Provider profiles
    // and dialers are looked up by key, so listing the same pairs in another order does not.
    // Inserting under an existing key replaces its value: "sub" goes from 8 to 10, and dialer 5
    // from G to H. An override key counts even when the override values stay the same.
    const Case cases[] = {
        {"nothing", [](SetupState &) {}, false},
        {"provider profiles in another order",
         [](SetupState &s) { s.profileProviders = {{"other", 9}, {"sub", 8}}; }, false},
        {"dialers in another order",
         [](SetupState &s) { s.proxyDialers = {{6, QStringLiteral("H")}, {5, QStringLiteral("G")}}; }, false},
        {"rules in another order", [](SetupState &s) { std::swap(s.rules[0], s.rules[1]); }, true},
        {"a rule's content", [](SetupState &s) { s.rules[1].content = QStringLiteral("c.com"); }, true},
        {"a group", [](SetupState &s) { s.proxyGroups[0].name = QStringLiteral("G2"); }, true},
        {"an added rule", [](SetupState &s) { s.addedRules.append(rule(9, "x.com")); }, true},
        {"the script", [](SetupState &s) { s.script = Script{.id = 1}; }, true},
        {"an override", [](SetupState &s) { s.overrides.dns.listen = QStringLiteral("0.0.0.0:53"); }, true},
        {"an override key", [](SetupState &s) { s.overrides.dnsOverrideKeys.insert(DnsOverrideKey::listen); }, true},
        {"a managed provider", [](SetupState &s) { s.clashProviders[0].url = QStringLiteral("http://p"); }, true},
        {"a provider profile", [](SetupState &s) { s.profileProviders.insert(QStringLiteral("sub"), 10); }, true},
        {"a custom proxy", [](SetupState &s) { s.appProxies.append(CustomProxy{.id = 6}); }, true},
        {"a dialer target", [](SetupState &s) { s.proxyDialers.insert(5, QStringLiteral("H")); }, true},
        {"the update date alone", [](SetupState &s) { s.profileLastUpdateDate = 1001; }, true},
        {"the match target", [](SetupState &s) { s.matchTarget = QStringLiteral("Proxy"); }, true},
        {"the extension", [](SetupState &s) { s.extendType = ExtendType::script; }, true},
        {"the profile", [](SetupState &s) { s.profileId = 8; }, true},
    };
    const SetupState before = applied();
    for (const Case &c : cases) {
        // The change runs on a copy, so before stays intact and one case can't affect the next.
        const SetupState after = before.copyWith(c.change);
        EXPECT_EQ(after != before, c.counts) << c.what;
        // Only equal states are checked for their hash, since unequal ones may share a hash by
        // chance.
        if (!c.counts) {
            EXPECT_EQ(qHash(after), qHash(before)) << c.what;
        }
    }
}

TEST(SetupState, NoProfileIsTheEmptyFileState)
{
    // A default state has no profile id, but its type is still file, so the type alone doesn't
    // tell whether a profile is set.
    const SetupState none;
    EXPECT_FALSE(none.profileId);
    EXPECT_EQ(none.profileType, ProfileType::file);
    EXPECT_EQ(none.extendType, ExtendType::standard);
    EXPECT_FALSE(none.script);
    EXPECT_TRUE(none.toString().startsWith(QStringLiteral("SetupState(profileId: null, ")));
}

TEST(SetupState, GeneralOverridesKeepOnlyTheDnsKeysAProfileMayTake)
{
    PatchClashConfig general;
    general.dns.listen = QStringLiteral("127.0.0.1:1053");
    // Enable and useHosts are in the input only to be filtered out. Listen, nameserver and
    // directNameserver must remain.
    general.dnsOverrideKeys = {DnsOverrideKey::enable, DnsOverrideKey::listen, DnsOverrideKey::nameserver,
                               DnsOverrideKey::useHosts, DnsOverrideKey::directNameserver};
    // A setting outside DNS, turned on to show that it leaves no trace in the result.
    general.tun.enable = true;
    const ProfileOverrides made = SetupState::overridesFromGeneral(general);
    // The DNS values are taken over whole; the filter applies to the set of keys and not to the
    // section itself.
    EXPECT_EQ(made.dns, general.dns);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(made.dnsOverrideKeys, (OrderedSet<DnsOverrideKey>{DnsOverrideKey::listen, DnsOverrideKey::nameserver,
                                                                DnsOverrideKey::directNameserver}));
    // With both DNS fields cleared the result must equal a default record, so nothing else was
    // carried over from the general configuration.
    EXPECT_EQ(made.copyWith([](ProfileOverrides &o) {
        o.dns = {};
        o.dnsOverrideKeys = {};
    }),
              ProfileOverrides{});
}

} // namespace
