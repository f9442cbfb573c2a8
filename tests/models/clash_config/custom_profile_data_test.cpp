/*
 * Checks the data built for one custom profile: its name sets, the links from proxies to dialers,
 * and the lookups that decide what a rule may point at. The build step takes groups, provider
 * names, proxies and links by id, and turns the links into links by name. A further set, the
 * proxies that groups refer to, is worked out on request and kept inside the value. The rule
 * target lookup accepts names from that set besides the fixed and group names.
 */
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/profile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

CustomProxy customProxy(qint64 id, const char *name)
{
    return CustomProxy{.id = id, .definition = JsonMap(Json{{"name", name}, {"type", "ss"}})};
}

// Passing nullopt leaves the member list unset, which is not the same as an empty list.
ProxyGroup group(qint64 id, const char *name, std::optional<QList<QString>> members)
{
    return ProxyGroup{.id = id, .name = QString::fromUtf8(name), .proxies = std::move(members)};
}

// Groups "Auto" (HK, DIRECT, US, HK) and "Empty" (no members), custom proxies
// HK, US and JP, and a dialer link for HK and for US.
CustomProfileData sample()
{
    // HK appears twice, and DIRECT and Empty are not custom proxies, so the list exercises both
    // duplicates and names that must be skipped.
    const QList<ProxyGroup> groups{group(1, "Auto", QStringList({"HK", "DIRECT", "US", "HK", "Empty"})),
                                   group(2, "Empty", std::nullopt)};
    const QList<CustomProxy> proxies{customProxy(10, "HK"), customProxy(11, "US"), customProxy(12, "JP")};
    // Links are keyed by proxy id: {10, "Auto"} becomes HK to Auto, because proxy 10 is named HK.
    return CustomProfileData::build(groups, {"Sub"}, {"ads"}, proxies, {{10, "Auto"}, {11, "JP"}});
}

TEST(CustomProfileData, BuildsTheNameSetsOfOneProfile)
{
    const CustomProfileData data = sample();
    // Fixed targets come first, then the groups in order. Custom proxies are not in this set.
    EXPECT_EQ(data.ruleTargets.items(),
              QStringList({"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE", "Auto", "Empty"}));
    EXPECT_EQ(data.proxies.items(), QStringList({"HK", "US", "JP"}));
    EXPECT_EQ(data.dialers, (OrderedMap<QString, QString>{{"HK", "Auto"}, {"US", "JP"}}));
    EXPECT_EQ(data.proxyProviders.items(), QStringList({"Sub"}));
    EXPECT_EQ(data.ruleProviders.items(), QStringList({"ads"}));
    EXPECT_TRUE(data.toString().startsWith(QLatin1String("CustomProfileData(proxyGroups: ")));

    // Two custom proxies of one name: the later one's link wins.
    const auto twice = CustomProfileData::build({}, {}, {}, {customProxy(1, "HK"), customProxy(2, "HK")},
                                                {{1, "first"}, {2, "second"}});
    EXPECT_EQ(twice.dialers, (OrderedMap<QString, QString>{{"HK", "second"}}));
}

TEST(CustomProfileData, ProviderNamesAreTheShownLabelsOfProfilesThatAreNotCustom)
{
    // The first label is trimmed to "Daily", the blank one is replaced by the host of its address,
    // and the custom profile is left out.
    const QList<Profile> profiles{
        Profile::normal(QStringLiteral("  Daily  "), QStringLiteral("https://sub.example/a")),
        Profile::normal(QStringLiteral(" "), QStringLiteral("https://unlabelled.example/b")),
        Profile::custom(QStringLiteral("Mine")),
    };
    EXPECT_EQ(CustomProfileData::providerNamesOf(profiles).items(), QStringList({"Daily", "unlabelled.example"}));
}

TEST(CustomProfileData, NamedProxiesAreTheListedCustomProxiesFirstSeenFirst)
{
    const CustomProfileData data = sample();
    // JP is a custom proxy, but no group lists it, so it is missing here.
    EXPECT_EQ(data.namedProxies().items(), QStringList({"HK", "US"}));

    // The first set has already been computed, so the copy must not carry it over or it would
    // still answer HK and US. The order follows the group's list, not the proxy list, and "hk"
    // does not match "HK".
    const CustomProfileData reordered = data.copyWith(
        [](CustomProfileData &d) { d.proxyGroups = {group(3, "Other", QStringList({"JP", "hk", "US"}))}; });
    EXPECT_EQ(reordered.namedProxies().items(), QStringList({"JP", "US"}));
}

TEST(CustomProfileData, NamedProxiesAreComputedOncePerValue)
{
    const CustomProfileData data = sample();
    const OrderedSet<QString> *first = &data.namedProxies();
    // Equal addresses show that the second call returns the stored set instead of building
    // another.
    EXPECT_EQ(&data.namedProxies(), first);

    // An equal value built apart, or a copy, computes its own set.
    const CustomProfileData equal = sample();
    const CustomProfileData copy = data;
    // One side has its set computed and the other does not, so the stored set must stay out of
    // equality.
    ASSERT_EQ(equal, data);
    EXPECT_NE(&equal.namedProxies(), first);
    EXPECT_NE(&copy.namedProxies(), first);
    EXPECT_EQ(copy.namedProxies(), *first);
}

TEST(CustomProfileData, RuleTargets)
{
    const CustomProfileData data = sample();
    struct Case
    {
        const char *name;
        bool expected;
    };
    // GLOBAL is accepted although it is not among ruleTargets. HK passes because a group lists it,
    // while JP does not. Matching respects letter case, so "direct" fails.
    const Case cases[] = {
        {"GLOBAL", true}, {"REJECT-DROP", true}, {"Auto", true},    {"Empty", true}, {"HK", true},
        {"JP", false},    {"direct", false},     {"global", false}, {"hk", false},   {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(data.isRuleTarget(QString::fromUtf8(c.name)), c.expected) << c.name;
}

} // namespace
