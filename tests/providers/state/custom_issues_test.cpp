/*
 * Checks which problems are reported for the proxies, groups, rules and dialers of a custom
 * profile, and when. The first tests call the check functions directly with a CustomProfileData
 * built by hand. The tests on CustomProfileCellsTest go through the cell container instead, where
 * fixed lists replace the profile's data and a fake core judges the proxy definitions. Issues are
 * compared as text and in order, so a change to their toString or to the order of the checks shows
 * up here.
 */
#include "app/providers/state/custom_issues.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/clash_providers.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_dialers.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "tests/core/fake_core_handler.h"
#include "tests/providers/state/custom_profile_test_support.h"
#include "tests/providers/state/state_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace customtest;

namespace issuestest {

// The text holds the kind of issue and its arguments together, so one comparison covers both; an
// empty list means no issue.
QStringList textsOf(const CustomIssues &issues)
{
    QStringList out;
    for (const CustomIssue &issue : issues)
        out.append(issue.toString());
    return out;
}

// The id matters where issues are keyed by it, as in AllIssuesOfTheProfile; elsewhere the default
// will do.
Rule ruleOf(const char *line, qint64 id = 1)
{
    return Rule::parse(QString::fromUtf8(line), id);
}

// A dialer table whose first read waits until the test opens `gate`.
class PendingDialers : public ProxyDialers
{
public:
    // `gate` is borrowed: it must outlive the table, because `build` awaits it through the
    // pointer.
    explicit PendingDialers(providertest::Gate *gate)
        : ProxyDialers(1)
        , _gate(gate)
    {
    }
    QCoro::Task<DialerMap> build(cells::Ref &) override
    {
        // While this waits the table has no value, which is how a test holds the profile in its
        // loading state. Afterwards the table is empty but loaded.
        co_await *_gate;
        co_return DialerMap();
    }

private:
    providertest::Gate *_gate;
};

} // namespace issuestest

using namespace issuestest;

TEST(CustomIssues, NameIssuesOfACustomProxyThenTheCoreVerdict)
{
    struct Case
    {
        const char *name;
        CustomProxy proxy;
        // Without a value there is no verdict yet, and an empty text means the core accepted the
        // proxy. Text in it becomes a coreRejected issue, placed after the issues of the name.
        std::optional<QString> coreError;
        QStringList expected;
    };
    const QSet<QString> groupNames{"Relay"};
    // Two ids share the name HK, while JP belongs to one proxy alone.
    const QList<CustomProxy> all{customProxy(1, "HK"), customProxy(2, "HK"), customProxy(3, "JP")};
    const Case cases[] = {
        {"a free name", customProxy(3, "JP"), std::nullopt, {}},
        {"a built-in policy", customProxy(4, "GLOBAL"), std::nullopt, {"CustomIssue.reservedName(name: GLOBAL)"}},
        {"no name, rejected by the core", customProxy(5, QString()), QStringLiteral("missing server"),
         {"CustomIssue.emptyName()", "CustomIssue.coreRejected(message: missing server)"}},
        {"a name two proxies share", customProxy(1, "HK"), std::nullopt, {"CustomIssue.duplicateName(name: HK)"}},
        {"a group's name", customProxy(6, "Relay"), std::nullopt, {"CustomIssue.duplicateName(name: Relay)"}},
        {"an empty verdict is no rejection", customProxy(3, "JP"), QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list holds the stored proxies of that name, the checked one included. For JP it
        // holds JP itself, which must not count as its own duplicate; for HK it holds ids 1 and 2,
        // and that is a clash.
        QList<CustomProxy> sameName;
        for (const CustomProxy &p : all) {
            if (p.name() == c.proxy.name())
                sameName.append(p);
        }
        EXPECT_EQ(textsOf(customProxyIssues(c.proxy, groupNames, sameName, c.coreError)), c.expected);
    }
}

TEST(CustomIssues, IssuesOfEachStoredGroup)
{
    ProxyGroup fallbackOk = groupNamed(7, "Fallback", {"DIRECT"});
    fallbackOk.emptyFallback = QStringLiteral("COMPATIBLE");
    ProxyGroup fallbackBad = groupNamed(8, "FallbackBad", {"DIRECT"});
    // P exists in this data and is still refused as an empty fallback, whereas COMPATIBLE above is
    // accepted.
    fallbackBad.emptyFallback = QStringLiteral("P");
    ProxyGroup providersOnly = groupNamed(9, "Providers");
    providersOnly.use = QList<QString>{"hk", "gone"};
    ProxyGroup includeAll = groupNamed(10, "Everything");
    // Including the providers counts as a source, so this group has no issue although it lists no
    // member.
    includeAll.includeAllProviders = true;
    // A and B list each other, and the loop is reported on both, with a path that starts and ends
    // at the group checked. Fine lists A but is not part of the loop, so it stays without issues.
    // GLOBAL is missing here because no group bears that name, and a missing name listed twice is
    // reported twice.
    const QList<ProxyGroup> groups{
        groupNamed(1, "A", {"B"}),
        groupNamed(2, "B", {"A"}),
        groupNamed(3, "Fine", {"DIRECT", "REJECT-DROP", "A", "P"}),
        groupNamed(4, "Empty"),
        groupNamed(5, "Missing", {"GLOBAL", "nowhere", "GLOBAL"}),
        groupNamed(6, "P", {"DIRECT"}),
        fallbackOk,
        fallbackBad,
        providersOnly,
        includeAll,
        groupNamed(11, "", {"DIRECT"}),
        groupNamed(12, "REJECT", {"DIRECT"}),
        groupNamed(13, "Twice", {"DIRECT"}),
        groupNamed(14, "Twice", {"DIRECT"}),
        groupNamed(15, "Self", {"Self"}),
    };
    const CustomProfileData data = profileData(groups, {customProxy(1, "P")});
    // expected[i] belongs to groups[i]. A group added above needs its entry at the same place
    // here, since the loop counts the groups and uses the same index for this array.
    const QStringList expected[] = {
        {"CustomIssue.groupLoop(names: [A, B, A])"},
        {"CustomIssue.groupLoop(names: [B, A, B])"},
        {},
        {"CustomIssue.noProxySource()"},
        {"CustomIssue.missingProxies(names: [GLOBAL, nowhere, GLOBAL])"},
        {"CustomIssue.duplicateName(name: P)"},
        {},
        {"CustomIssue.invalidEmptyFallback(name: P)"},
        {"CustomIssue.missingProviders(names: [gone])"},
        {},
        {"CustomIssue.emptyName()"},
        {"CustomIssue.reservedName(name: REJECT)"},
        {"CustomIssue.duplicateName(name: Twice)"},
        {"CustomIssue.duplicateName(name: Twice)"},
        {"CustomIssue.groupLoop(names: [Self, Self])"},
    };
    for (qsizetype i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(groups.at(i).name.toStdString());
        EXPECT_EQ(textsOf(proxyGroupIssues(data.proxyGroups.at(i), data)), expected[i]);
    }
    // A group may bear the name GLOBAL, and is then a member like any group.
    const CustomProfileData global =
        profileData({groupNamed(1, "GLOBAL", {"DIRECT"}), groupNamed(2, "Main", {"GLOBAL"})}, {});
    EXPECT_TRUE(proxyGroupIssues(global.proxyGroups.at(0), global).isEmpty());
    EXPECT_TRUE(proxyGroupIssues(global.proxyGroups.at(1), global).isEmpty());
}

TEST(CustomIssues, AnEditedGroupIsCheckedAgainstTheStoredOnes)
{
    const CustomProfileData data =
        profileData({groupNamed(1, "A", {"B"}), groupNamed(2, "B", {"DIRECT"})}, {customProxy(1, "P")});
    struct Case
    {
        const char *name;
        ProxyGroup edited;
        QStringList expected;
    };
    // The edited group stands in for the stored one with its id, so B does not clash with itself,
    // and B listing A closes the loop with the stored A. Id 3 is not stored, so its name is
    // compared with both groups. P has no dialer in this data, so the last case finds nothing; the
    // same edit against `dialing` below does.
    const Case cases[] = {
        {"a stored group as edited", data.proxyGroups.at(1), {}},
        {"an edit that closes a loop", groupNamed(2, "B", {"A"}), {"CustomIssue.groupLoop(names: [B, A, B])"}},
        {"a new group named like a stored one", groupNamed(3, "A", {"DIRECT"}), {"CustomIssue.duplicateName(name: A)"}},
        {"an edit that dials in a loop", groupNamed(2, "B", {"P"}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(proxyGroupIssues(c.edited, data)), c.expected);
    }
    // P dialing B: an edited B that lists P receives the dial loop.
    const CustomProfileData dialing =
        profileData({groupNamed(1, "A", {"P"}), groupNamed(2, "B", {"DIRECT"})}, {customProxy(1, "P")}, {"P>B"});
    // "P>B" means that P dials B. Once B lists P, the path runs from P to B and back to P.
    EXPECT_EQ(textsOf(proxyGroupIssues(groupNamed(2, "B", {"P"}), dialing)),
              QStringList{"CustomIssue.dialerLoop(proxy: P, target: B)"});
    // The stored B lists DIRECT, so the loop belongs to the edit alone and not to the data.
    EXPECT_TRUE(proxyGroupIssues(dialing.proxyGroups.at(1), dialing).isEmpty());
}

TEST(CustomIssues, ADialLoopShowsOnTheGroupAndTheLink)
{
    const CustomProfileData data = profileData({groupNamed(1, "G", {"P", "Q"})},
                                               {customProxy(1, "P"), customProxy(2, "Q"), customProxy(3, "U")},
                                               {"P>G", "U>nowhere"});
    // G lists both proxies, but P is the one that also dials G. The broken link of U does not show
    // here, as G does not list U.
    EXPECT_EQ(textsOf(proxyGroupIssues(data.proxyGroups.at(0), data)),
              QStringList{"CustomIssue.dialerLoop(proxy: P, target: G)"});
    struct Case
    {
        const char *name;
        // An index into `proxies` below, not an id: 0 is P and 1 is Q.
        qsizetype proxy;
        // The dialer to judge, handed in apart from the data, so that a choice can be checked
        // before it is stored.
        std::optional<QString> dialer;
        QStringList expected;
    };
    // The data holds no dialer for Q. Proposing G closes a loop because G lists Q, while DIRECT
    // leads nowhere back.
    const Case cases[] = {
        {"the stored looping link", 0, QStringLiteral("G"), {"CustomIssue.dialerLoop(proxy: P, target: G)"}},
        {"no dialer", 1, std::nullopt, {}},
        {"a proposed dialer that loops", 1, QStringLiteral("G"), {"CustomIssue.dialerLoop(proxy: Q, target: G)"}},
        {"a proposed dialer that does not", 1, QStringLiteral("DIRECT"), {}},
        {"a dialer that names nothing", 1, QStringLiteral("nowhere"), {"CustomIssue.missingDialer(name: nowhere)"}},
        {"a custom proxy no group lists is no dialer", 1, QStringLiteral("U"), {"CustomIssue.missingDialer(name: U)"}},
    };
    const QList<CustomProxy> proxies{customProxy(1, "P"), customProxy(2, "Q")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(proxyDialerIssues(proxies.at(c.proxy), c.dialer, data)), c.expected);
    }
}

TEST(CustomIssues, TheFirstIssueOfARule)
{
    // A proxy can be a target once a group lists it, which is what sets Listed and Unlisted apart.
    const CustomProfileData data = profileData({groupNamed(1, "G", {"Listed"}), groupNamed(2, "a,b", {"DIRECT"})},
                                               {customProxy(1, "Listed"), customProxy(2, "Unlisted")});
    struct Case
    {
        const char *line;
        QStringList expected;
    };
    // A rule reports one issue at most: with both x and y unknown, x alone is named. The data
    // offers the rule set `ads`, so the rule that combines it with an unknown target gets as far
    // as the target.
    const Case cases[] = {
        {"DOMAIN,example.com,G", {}},
        {"MATCH,GLOBAL", {}},
        {"MATCH,Listed", {}},
        {"MATCH,Unlisted", {"CustomIssue.missingTarget(name: Unlisted)"}},
        {"DOMAIN,example.com,nowhere", {"CustomIssue.missingTarget(name: nowhere)"}},
        {"RULE-SET,ads,REJECT", {}},
        {"RULE-SET,gone,REJECT", {"CustomIssue.missingRuleSet(name: gone)"}},
        {"SUB-RULE,(DOMAIN,example.com),inner", {"CustomIssue.missingSubRule(name: inner)"}},
        {"AND,((RULE-SET,x),(RULE-SET,y)),DIRECT", {"CustomIssue.missingRuleSet(name: x)"}},
        {"AND,((RULE-SET,ads),(DOMAIN,a.com)),nowhere", {"CustomIssue.missingTarget(name: nowhere)"}},
        {"NETWORK,icmp,DIRECT", {"CustomIssue.invalidPayload(error: RulePayloadError.network)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(textsOf(customRuleIssues(ruleOf(c.line), data)), c.expected);
    }
    // A group name holding a comma cannot stand in a rule line.
    const Rule comma{.id = 1, .ruleAction = RuleAction::MATCH, .ruleTarget = QStringLiteral("a,b")};
    // The rule is built from its fields because parsing a line would split the name at the comma.
    // The group "a,b" does exist, yet it is reported as missing, since the written rule could not
    // refer to it.
    EXPECT_EQ(textsOf(customRuleIssues(comma, data)), QStringList{"CustomIssue.missingTarget(name: a,b)"});
    const Rule noProvider{.id = 1, .ruleAction = RuleAction::RULE_SET, .ruleTarget = QStringLiteral("DIRECT")};
    // A RULE-SET rule without a provider is reported with an empty name instead of being passed
    // over.
    EXPECT_EQ(textsOf(customRuleIssues(noProvider, data)), QStringList{"CustomIssue.missingRuleSet(name: )"});
}

namespace issuestest {

// The cells of custom profile 1 over lists held as values, and a core that
// answers the proxy checks.
class CustomProfileCellsTest : public statetest::StateCellsTest
{
protected:
    CustomProfileCellsTest()
        : _core(std::make_shared<coretest::FakeCoreHandler>())
        , _controller(_core, _core)
    {
        // Profile 1 is the custom profile under test. Profile 2 has a url and so appears as the
        // proxy provider `hk`.
        startProfiles = {statetest::profile(1, ProfileType::custom, "mine"), statetest::profile(2, ProfileType::url, "hk")};
    }

    // `dialerTable` replaces the table held as a value.
    cells::ProviderContainer &start(std::optional<cells::Override> dialerTable = std::nullopt)
    {
        // The lists are handed over at this point, so a test sets its members before it calls
        // `start`. The group names used for the proxy checks are fixed to G and do not follow
        // `groups`.
        return cells({
            coreHandlerProvider.overrideWithValue(&_controller),
            proxyGroupsProvider(1).overrideWithValue(groups),
            customProxiesProvider.overrideWithValue(proxies),
            dialerTable ? *dialerTable : proxyDialersProvider(1).overrideWithValue(dialers),
            profileRulesProvider(1).overrideWithValue(rules),
            clashProvidersProvider.overrideWithValue(QList<ClashProvider>{ClashProvider{.id = 1, .label = "ads"}}),
            customGroupNamesProvider.overrideWithValue(QSet<QString>{"G"}),
        });
    }

    QList<ProxyGroup> groups{groupNamed(1, "G", {"P", "Q"})};
    QList<CustomProxy> proxies{customProxy(1, "P"), customProxy(2, "Q")};
    // Keyed by proxy id, with the name of the dialer as value.
    DialerMap dialers;
    QList<Rule> rules;
    // Must stay declared before `_controller`, which is constructed from it: members are
    // initialised in the order of their declaration.
    std::shared_ptr<coretest::FakeCoreHandler> _core;
    CoreController _controller;
};

} // namespace issuestest

TEST_F(CustomProfileCellsTest, TheDataNamesWhatTheProfileOffers)
{
    dialers = {{1, "Q"}};
    auto &c = start();
    const std::optional<CustomProfileData> data = c.read(customProfileDataProvider(1));
    ASSERT_TRUE(data);
    // The built-in policies come first, then the groups. GLOBAL and the listed proxies are not in
    // this list, although the checks below accept them as targets.
    EXPECT_EQ(namesIn(data->ruleTargets),
              (QStringList{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE", "G"}));
    EXPECT_EQ(namesIn(data->proxies), (QStringList{"P", "Q"}));
    EXPECT_EQ(namesIn(data->proxyProviders), QStringList{"hk"});
    EXPECT_EQ(namesIn(data->ruleProviders), QStringList{"ads"});
    // The table says {1, "Q"}; the data replaces id 1 by the name of that proxy, P.
    EXPECT_EQ(data->dialers.value("P"), QStringLiteral("Q"));

    struct Case
    {
        const char *name;
        // No value stands for a name that was never chosen. Once the data is loaded it fails all
        // three checks.
        std::optional<QString> text;
        bool target;
        bool proxyProvider;
        bool ruleProvider;
    };
    const Case cases[] = {
        {"a group", QStringLiteral("G"), true, false, false},
        {"GLOBAL", QStringLiteral("GLOBAL"), true, false, false},
        {"a listed proxy", QStringLiteral("P"), true, false, false},
        {"the proxy provider", QStringLiteral("hk"), false, true, false},
        {"the rule provider", QStringLiteral("ads"), false, false, true},
        {"no name", std::nullopt, false, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const CustomNameKey key{1, k.text};
        EXPECT_EQ(c.read(customProfileTargetIsValidProvider(key)), k.target);
        EXPECT_EQ(c.read(customProfileProxyProviderIsValidProvider(key)), k.proxyProvider);
        EXPECT_EQ(c.read(customProfileRuleProviderIsValidProvider(key)), k.ruleProvider);
    }
}

TEST_F(CustomProfileCellsTest, BeforeTheListsLoadEveryCheckPasses)
{
    providertest::Gate gate;
    auto &c = start(proxyDialersProvider(1).overrideWith([&] { return std::make_shared<PendingDialers>(&gate); }));
    // `held` stays in scope to the end, so the issues cell is still listened to when the gate
    // opens.
    const cells::Subscription held = c.listen(customProfileIssuesProvider(1), [](const CustomProfileIssues &) {});
    // One list that has not loaded leaves the whole data without a value, even though the others
    // are there.
    EXPECT_EQ(c.read(customProfileDataProvider(1)), std::nullopt);
    // Without data a name cannot be called wrong, so the checks answer true, even for an unknown
    // name or none. Otherwise warnings would flash up while the profile loads.
    EXPECT_TRUE(c.read(customProfileTargetIsValidProvider({1, QStringLiteral("nowhere")})));
    EXPECT_TRUE(c.read(customProfileRuleProviderIsValidProvider({1, std::nullopt})));
    EXPECT_EQ(c.read(customProfileIssuesProvider(1)), CustomProfileIssues{});
    gate.open();
    // Opening the gate lets `build` go on, and the result takes a while to reach the cells, hence
    // the wait until the unknown name turns invalid.
    EXPECT_TRUE(spinUntil([&] { return !c.read(customProfileTargetIsValidProvider({1, QStringLiteral("nowhere")})); }));
}

TEST_F(CustomProfileCellsTest, AllIssuesOfTheProfile)
{
    groups = {groupNamed(1, "G", {"P", "Q"}), groupNamed(2, "Empty")};
    proxies = {customProxy(1, "P"), customProxy(2, "Q"), customProxy(3, "U")};
    // Id 1 is P, which dials the group that lists it. Id 3 is U, which dials an unknown name and
    // is in no group.
    dialers = {{1, "G"}, {3, "nowhere"}};
    rules = {ruleOf("SUB-RULE,(DOMAIN,a.com),inner", 7), ruleOf("MATCH,G", 8)};
    ProfileOverrides &overrides = startProfiles[0].overrides;
    overrides.dns.nameserver = {QStringLiteral("https://1.1.1.1/dns-query#Lost")};
    overrides.dnsOverrideKeys = {DnsOverrideKey::nameserver};
    overrides.ntp.enable = true;
    overrides.ntp.dialerProxy = QStringLiteral("Far");
    overrides.ntpOverrideKeys = {NtpOverrideKey::enable, NtpOverrideKey::dialerProxy};
    auto &c = start();
    const CustomProfileIssues issues = c.read(customProfileIssuesProvider(1));
    EXPECT_EQ(issues.proxyGroups.keys(), (QList<qint64>{1, 2}));
    EXPECT_EQ(textsOf(issues.proxyGroups.value(1)), QStringList{"CustomIssue.dialerLoop(proxy: P, target: G)"});
    EXPECT_EQ(textsOf(issues.proxyGroups.value(2)), QStringList{"CustomIssue.noProxySource()"});
    // The keys are rule ids. Rule 8 has no issue and therefore no entry, so a lookup by id tells
    // at once whether there is something to show.
    EXPECT_EQ(issues.rules.keys(), QList<qint64>{7});
    // The broken link of U is left out, as no group lists U.
    EXPECT_EQ(issues.dialers.keys(), QList<qint64>{1});
    // Lost is the name behind the # of the nameserver. DNS reports it as a missing proxy, while
    // NTP reports its unknown name as a missing dialer.
    EXPECT_EQ(textsOf(issues.dns), QStringList{"CustomIssue.missingProxies(names: [Lost])"});
    EXPECT_EQ(textsOf(issues.ntp), QStringList{"CustomIssue.missingDialer(name: Far)"});
}

TEST_F(CustomProfileCellsTest, TheCoreIsAskedOnceAboutEachDefinition)
{
    proxies = {customProxy(1, "P"), customProxy(2, "G"), customProxy(3, "GLOBAL")};
    auto &c = start();
    // The core answers with one text per proxy in the order they were sent, empty for an accepted
    // one. "bad port" is second and so belongs to id 2.
    _core->answer(R"(["", "bad port", ""])");
    const cells::Subscription held =
        c.listen(customProxyListIssuesProvider, [](const OrderedMap<qint64, CustomIssues> &) {});
    EXPECT_EQ(awaitTask(c.future(customProxyCoreErrorsProvider)).value(2), QStringLiteral("bad port"));
    ASSERT_EQ(_core->sent.size(), 1);
    EXPECT_TRUE(_core->sent.at(0).startsWith(QLatin1String("validateProxies [{\"name\":\"P\"")));
    ASSERT_TRUE(settlePosted());
    const OrderedMap<qint64, CustomIssues> issues = c.read(customProxyListIssuesProvider);
    // P passed both checks and has no entry. G fails on its name and in the core, GLOBAL on its
    // name alone.
    EXPECT_EQ(issues.keys(), (QList<qint64>{2, 3}));
    EXPECT_EQ(textsOf(issues.value(2)),
              (QStringList{"CustomIssue.duplicateName(name: G)", "CustomIssue.coreRejected(message: bad port)"}));
    EXPECT_EQ(textsOf(issues.value(3)), QStringList{"CustomIssue.reservedName(name: GLOBAL)"});

    // Only the new definition goes to the core; an edit back reuses the cache.
    _core->answer(R"(["no server"])");
    c.notifier(customProxiesProvider).setValue(QList<CustomProxy>{proxies.at(0), proxies.at(1), customProxy(4, "R")});
    // The answer held a single text, so it fits because R is the one proxy sent; with P and G
    // asked again the lengths would not match.
    EXPECT_EQ(awaitTask(c.future(customProxyCoreErrorsProvider)).value(4), QStringLiteral("no server"));
    ASSERT_EQ(_core->sent.size(), 2);
    EXPECT_TRUE(_core->sent.at(1).startsWith(QLatin1String("validateProxies [{\"name\":\"R\"")));
    c.notifier(customProxiesProvider).setValue(proxies);
    // The first list is back, with GLOBAL in it again. Its verdict and the error of id 2 are both
    // still known, so the count of requests stays at 2.
    EXPECT_EQ(awaitTask(c.future(customProxyCoreErrorsProvider)).keys(), QList<qint64>{2});
    EXPECT_EQ(_core->sent.size(), 2);
}

TEST_F(CustomProfileCellsTest, AnAnswerOfTheWrongLengthLeavesNoCoreErrors)
{
    auto &c = start();
    // P and Q are sent but one text comes back, so nothing tells which of them it is about.
    _core->answer(R"(["bad"])");
    const cells::Subscription held =
        c.listen(customProxyListIssuesProvider, [](const OrderedMap<qint64, CustomIssues> &) {});
    // The mismatch surfaces as an exception on the future instead of "bad" being pinned on P.
    EXPECT_THROW(awaitTask(c.future(customProxyCoreErrorsProvider)), CoreMethodException);
    ASSERT_TRUE(settlePosted());
    // The failure of the core does not block the issue list: the name checks still run, and they
    // find nothing wrong with P and Q.
    EXPECT_TRUE(c.read(customProxyListIssuesProvider).isEmpty());
    // Nothing of the unusable answer is remembered as a verdict.
    EXPECT_TRUE(c.read(customProxyVerdictsProvider)->isEmpty());
}
