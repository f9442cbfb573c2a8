/*
 * Checks how the setup state of a profile is put together from database rows and settings cells,
 * and whether a changed setting reaches the live update or the setup patch. The setup state tests
 * hand their profiles to start(), store rules, scripts, groups and proxies through the DAOs, and
 * then await setupStateProvider for one profile id. start() comes first in each of them, since it
 * writes the profile rows and gives the cells their profile list. The later tests need no rows:
 * they change a settings section and read setupPatchProvider and updateParamsProvider from the
 * same container.
 */
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"
#include "app/providers/state/setup_cells.h"
#include "tests/providers/state/state_test_support.h"

#include <nlohmann/json.hpp>

using namespace providertest;
using namespace statetest;

namespace {

// Action and target are the same for each rule made here, so a test can tell its rules apart by
// content alone and compare them through contents().
Rule ruleFor(qint64 id, const QString &content)
{
    return Rule{.id = id, .ruleAction = RuleAction::DOMAIN_SUFFIX, .content = content, .ruleTarget = "DIRECT"};
}

QStringList contents(const QList<Rule> &rules)
{
    QStringList out;
    // A rule without content still adds an entry, an empty string, so the result keeps the length
    // and order of the rules.
    for (const Rule &rule : rules)
        out.append(rule.content.value_or(QString()));
    return out;
}

// The nine DNS keys that a profile which is not custom takes over.
OrderedSet<DnsOverrideKey> takenOverKeys()
{
    using K = DnsOverrideKey;
    return {K::listen,     K::ipv6,       K::enhancedMode,          K::fakeIpFilter,     K::fakeIpFilterMode,
            K::defaultNameserver, K::nameserver, K::proxyServerNameserver, K::directNameserver};
}

Dns generalDns()
{
    return Dns{}.copyWith([](Dns &d) { d.nameserver = {"https://dns.example/query"}; });
}

class SetupStateTest : public CellsOverDatabaseTest
{
protected:
    // The profiles go to the database (its rows refer to them) and, as they
    // are, to the profile list cell.
    void start(const QList<Profile> &profiles)
    {
        const ProfilesDao dao(db(), keys);
        for (const Profile &p : profiles)
            awaitTask(dao.put(p));
        cells({profilesProvider.overrideWithValue(profiles)});
        // The subscription lives as long as the fixture. Without it a section changed by
        // changeGeneral() could be dropped and reset before setupOf() reads it.
        settings = holdSettings(cells());
    }
    template <class F>
    void changeGeneral(F &&change)
    {
        changeSection(cells(), patchClashConfigProvider, std::forward<F>(change));
    }
    // Waits for the asynchronous build and returns its value. A failed build comes out as an
    // exception, which the test with the dropped table relies on. With nullopt it asks for the
    // state without a profile.
    SetupState setupOf(std::optional<qint64> id) { return awaitTask(cells().future(setupStateProvider(id))); }

    // Without a profile id the rule is a global one: a standard profile lists it among its added
    // rules, next to its own.
    void storeRule(const Rule &rule, std::optional<qint64> profileId)
    {
        awaitTask(RulesDao(db()).putRule(rule, profileId));
    }

    cells::Subscription settings;
};

TEST_F(SetupStateTest, WithoutAProfileEverythingIsEmptyButTheOverridesOfTheGeneralSettings)
{
    start({});
    const Dns dns = generalDns();
    changeGeneral([&](PatchClashConfig &c) {
        c.dns = dns;
        // Every key there is: only the nine a profile may take over remain.
        for (const DnsOverrideKey key : enumValues<DnsOverrideKey>())
            c.dnsOverrideKeys.insert(key);
    });

    const SetupState state = setupOf(std::nullopt);
    // Comparing the whole struct with one that sets only the overrides proves that the other
    // fields keep their defaults. The three checks after it spell out what some of those defaults
    // are.
    EXPECT_EQ(state, (SetupState{.overrides = ProfileOverrides{.dns = dns, .dnsOverrideKeys = takenOverKeys()}}));
    EXPECT_EQ(state.profileType, ProfileType::file);
    EXPECT_EQ(state.extendType, ExtendType::standard);
    EXPECT_EQ(state.matchTarget, std::nullopt);
}

TEST_F(SetupStateTest, AStandardProfileHasItsAddedRulesAndMatchTargetOnly)
{
    // The 123 milliseconds at the end show that the time is kept exactly: cut to whole seconds, it
    // would come out as 1700000000000 and fail the check below.
    const QDateTime updated = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    start({profile(1).copyWith([&](Profile &p) {
               p.matchTarget = "Proxy";
               p.lastUpdateDate = updated;
           }),
           profile(2)});
    // One rule for each case: 10 belongs to profile 1, 11 and 12 are global, 13 belongs to profile
    // 2. Switching 12 off for profile 1 leaves 10 and 11, with the profile's own rule first.
    storeRule(ruleFor(10, "own.example"), 1);
    storeRule(ruleFor(11, "global.example"), std::nullopt);
    storeRule(ruleFor(12, "switched-off.example"), std::nullopt);
    storeRule(ruleFor(13, "other.example"), 2);
    awaitTask(RulesDao(db()).putDisabled(1, 12));

    const SetupState state = setupOf(1);
    EXPECT_EQ(contents(state.addedRules), (QStringList{"own.example", "global.example"}));
    EXPECT_EQ(state.matchTarget, "Proxy");
    EXPECT_EQ(state.profileLastUpdateDate, 1'700'000'000'123);
    // A standard profile reports even its own rule under addedRules. The rules field is filled for
    // a custom profile, as the test of that type shows.
    EXPECT_TRUE(state.rules.isEmpty());
    EXPECT_TRUE(state.profileProviders.isEmpty()) << "only a custom profile takes the profile providers";
    EXPECT_EQ(state.script, std::nullopt);
}

TEST_F(SetupStateTest, AScriptProfileHasItsScriptRowAndNoAddedRules)
{
    const Script script{.id = 5, .label = "tweak", .lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1000)};
    // Returns a changer for copyWith, so that one lambda makes both a profile with a script and
    // one of the script type that has no script id.
    const auto scripted = [](std::optional<qint64> scriptId) {
        return [scriptId](Profile &p) {
            p.extendType = ExtendType::script;
            p.scriptId = scriptId;
            // Set on purpose: the nullopt expected below then shows that a script profile
            // withholds its match target, not that it had none.
            p.matchTarget = "Proxy";
        };
    };
    start({profile(1).copyWith(scripted(5)), profile(2).copyWith(scripted(std::nullopt))});
    awaitTask(ScriptsDao(db()).putAll({toCompanion(script)}));
    // A standard profile would take this global rule, so the empty addedRules below are due to the
    // script type and not to an empty table.
    storeRule(ruleFor(11, "global.example"), std::nullopt);

    const SetupState withScript = setupOf(1);
    EXPECT_EQ(withScript.script, script);
    EXPECT_TRUE(withScript.addedRules.isEmpty());
    EXPECT_EQ(withScript.matchTarget, std::nullopt);
    const SetupState withoutScript = setupOf(2);
    EXPECT_EQ(withoutScript.script, std::nullopt);
    EXPECT_TRUE(withoutScript.addedRules.isEmpty());
}

TEST_F(SetupStateTest, ACustomProfileHasItsOwnRowsTheSharedListsAndItsOwnOverrides)
{
    ProfileOverrides own;
    own.proxyProviders.insert("Home", ProxyProviderOptions{.filter = "hk"});
    start({profile(1, ProfileType::custom, "mine").copyWith([&](Profile &p) {
               p.overrides = own;
               p.matchTarget = "ignored";
           }),
           profile(2, ProfileType::custom, "bare"), profile(3, ProfileType::file, "Home")});
    // The general settings carry DNS overrides here, so the comparison with the profile's own
    // overrides fails if any of them leak into a custom profile. Profile 2, which has no
    // overrides, must come out with empty ones for the same reason.
    changeGeneral([](PatchClashConfig &c) {
        c.dns = generalDns();
        c.dnsOverrideKeys = takenOverKeys();
    });
    storeRule(ruleFor(10, "own.example"), 1);
    // This rule must turn up neither in rules nor in addedRules: a custom profile takes only the
    // rules stored under its own id.
    storeRule(ruleFor(11, "global.example"), std::nullopt);
    const ProxyGroup proxyGroup{.name = "Proxy", .proxies = QList<QString>{"mine"}};
    awaitTask(ProxyGroupsDao(db()).order(1, "a0", proxyGroup));
    // This provider and the custom proxy below are stored without a profile id and still appear in
    // the state of profile 1. The group and the dialer are tied to it by their first argument.
    awaitTask(ClashProvidersDao(db()).putAll({toCompanion(ClashProvider{.id = 7, .label = "ads"})}));
    const CustomProxy proxy{
        .id = 20,
        .definition = JsonMap(nlohmann::ordered_json{{"name", "mine"}, {"type", "socks5"}, {"server", "10.0.0.1"}})};
    awaitTask(CustomProxiesDao(db()).order("a0", proxy));
    // Comes back as the entry 20 to "Proxy", keyed by the id of the custom proxy and not by its
    // name "mine".
    awaitTask(ProxyDialersDao(db()).set(1, 20, QString("Proxy")));

    const SetupState state = setupOf(1);
    EXPECT_EQ(contents(state.rules), QStringList{"own.example"});
    ASSERT_EQ(state.proxyGroups.size(), 1);
    EXPECT_EQ(state.proxyGroups.first().name, "Proxy");
    ASSERT_EQ(state.clashProviders.size(), 1);
    EXPECT_EQ(state.clashProviders.first().label, "ads");
    ASSERT_EQ(state.appProxies.size(), 1);
    EXPECT_EQ(state.appProxies.first().id, 20);
    EXPECT_EQ(state.proxyDialers, (OrderedMap<qint64, QString>{{20, "Proxy"}}));
    // Of the three profiles only the file profile is listed, by its label and id; the two custom
    // ones are not.
    EXPECT_EQ(state.profileProviders, (OrderedMap<QString, qint64>{{"Home", 3}}));
    EXPECT_EQ(state.overrides, own) << "not the general settings";
    EXPECT_TRUE(state.addedRules.isEmpty());
    EXPECT_EQ(state.matchTarget, std::nullopt);
    EXPECT_EQ(setupOf(2).overrides, ProfileOverrides{}) << "a custom profile without overrides";
}

TEST_F(SetupStateTest, AFreshSetupStateSeesARuleStoredWhileAWatcherHoldsTheOldOne)
{
    start({profile(1, ProfileType::custom)});
    const auto member = setupStateProvider(1);
    // The callback does nothing, but the subscription keeps the member alive with the value it has
    // built. Without it the next setupOf() could build the member again and see the new rule even
    // without freshSetupState().
    const cells::Subscription watcher = cells().listen(member, [](const cells::AsyncValue<SetupState> &) {});
    EXPECT_TRUE(setupOf(1).rules.isEmpty());

    storeRule(ruleFor(10, "late.example"), 1);
    EXPECT_TRUE(setupOf(1).rules.isEmpty()) << "the held member does not follow the table";
    EXPECT_EQ(contents(awaitTask(freshSetupState(cells(), 1)).rules), QStringList{"late.example"});
    EXPECT_EQ(contents(setupOf(1).rules), QStringList{"late.example"}) << "the watcher now holds the fresh one";
}

TEST_F(SetupStateTest, AFailedReadIsTheFailureOfTheSetupState)
{
    start({profile(1, ProfileType::custom)});
    // A custom profile draws its groups from this table, so losing it has to fail the whole state
    // instead of giving one without groups.
    execute("DROP TABLE proxy_groups");
    EXPECT_ANY_THROW(setupOf(1));
}

// Which keys of the `updateConfig` argument differ.
QStringList changedKeys(const UpdateParams &before, const UpdateParams &after)
{
    const Json a = before.toJson();
    const Json b = after.toJson();
    QStringList out;
    // Walks the later JSON, so a key is listed when it is new or its value differs. A key found
    // only in the earlier JSON is not listed.
    for (const auto &[key, value] : b.items()) {
        if (!a.contains(key) || a.at(key) != value)
            out.append(QString::fromStdString(key));
    }
    return out;
}

// One change of a setting together with the place where it must arrive. The change takes the whole
// container, so a case can touch any settings section.
struct SettingCase
{
    const char *what;
    std::function<void(cells::ProviderContainer &)> change;
    // The one key of the live update that changes; none: the setup patch
    // changes instead.
    const char *liveKey;

    // Lets gtest print the short name of the case in place of its raw bytes.
    friend void PrintTo(const SettingCase &c, std::ostream *os) { *os << c.what; }
};

class SettingRoadTest : public StateCellsTest, public ::testing::WithParamInterface<SettingCase>
{
};

TEST_P(SettingRoadTest, ALiveFieldChangesTheUpdateAnyOtherTheSetupPatch)
{
    const SetupPatch patch = cells().read(setupPatchProvider);
    const UpdateParams update = cells().read(updateParamsProvider);
    // Both listeners are in place before the change. A count of 0 afterwards says that the other
    // cell did not even notify, which an equal value alone would not prove.
    Heard patchHeard(cells(), setupPatchProvider);
    Heard updateHeard(cells(), updateParamsProvider);
    GetParam().change(cells());
    if (GetParam().liveKey) {
        // Comparing with a list of one key also proves that no second key of the live update
        // moved.
        EXPECT_EQ(changedKeys(update, cells().read(updateParamsProvider)), QStringList{GetParam().liveKey});
        EXPECT_EQ(cells().read(setupPatchProvider), patch);
        EXPECT_EQ(patchHeard.count(), 0);
    } else {
        EXPECT_NE(cells().read(setupPatchProvider), patch);
        EXPECT_EQ(cells().read(updateParamsProvider), update);
        EXPECT_EQ(updateHeard.count(), 0);
    }
}

// Turns a change of the general settings into the container change that SettingCase expects. The
// change is captured by copy because the returned function outlives this call.
template <class F>
std::function<void(cells::ProviderContainer &)> general(F change)
{
    return [change](cells::ProviderContainer &c) { changeSection(c, patchClashConfigProvider, change); };
}

// For example, mixed port 7899 must show up as the single key "mixed-port" and leave the setup
// patch alone, while SOCKS port 7891 must change the setup patch and leave the live update alone.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingRoadTest,
    ::testing::Values(
        SettingCase{"mixed port", general([](PatchClashConfig &c) { c.mixedPort = 7899; }), "mixed-port"},
        SettingCase{"mode", general([](PatchClashConfig &c) { c.mode = Mode::global; }), "mode"},
        SettingCase{"log level", general([](PatchClashConfig &c) { c.logLevel = LogLevel::debug; }), "log-level"},
        SettingCase{"secret", general([](PatchClashConfig &c) { c.secret = "s3cret"; }), "secret"},
        SettingCase{"SOCKS port", general([](PatchClashConfig &c) { c.socksPort = 7891; }), nullptr},
        SettingCase{"DNS", general([](PatchClashConfig &c) { c.dns = generalDns(); }), nullptr},
        SettingCase{"system DNS appended",
                    [](cells::ProviderContainer &c) {
                        changeSection(c, networkSettingProvider, [](NetworkProps &n) { n.appendSystemDns = true; });
                    },
                    nullptr}));

class LiveUpdateTest : public StateCellsTest
{
};

TEST_F(LiveUpdateTest, BypassingPrivateRoutesAppendsTheElevenRangesAfterTheUsersOwn)
{
    const QList<QString> own{"203.0.113.0/24"};
    changeGeneral([&](PatchClashConfig &c) { c.tun.routeExcludeAddress = own; });
    // The switch is set in both directions, so the test does not depend on its default. Off, the
    // list is exactly the user's one range; on, it grows to 1 + 11 = 12 entries, in the order
    // given below.
    changeSection(cells(), networkSettingProvider, [](NetworkProps &n) { n.bypassPrivateRoute = false; });
    EXPECT_EQ(cells().read(updateParamsProvider).tun.routeExcludeAddress, own);
    EXPECT_TRUE(cells().read(updateParamsProvider).tun.autoRoute);

    changeSection(cells(), networkSettingProvider, [](NetworkProps &n) { n.bypassPrivateRoute = true; });
    EXPECT_EQ(cells().read(updateParamsProvider).tun.routeExcludeAddress,
              (QList<QString>{"203.0.113.0/24", "0.0.0.0/8", "10.0.0.0/8", "127.0.0.0/8", "169.254.0.0/16",
                              "172.16.0.0/12", "192.168.0.0/16", "224.0.0.0/4", "255.255.255.255/32", "fc00::/7",
                              "fe80::/10", "ff00::/8"}));
}

TEST_F(LiveUpdateTest, TheLiveUpdateCarriesTheListenersCredentialsAndTheCertificateSwitch)
{
    EXPECT_TRUE(cells().read(updateParamsProvider).authentication.isEmpty());
    EXPECT_FALSE(cells().read(updateParamsProvider).skipCertVerify);
    changeSection(cells(), networkSettingProvider, [](NetworkProps &n) {
        // The enabled name and password become one entry joined by a colon, "me:pw". Before this
        // change the list is empty.
        n.authentication = AuthenticationProps{.enable = true, .username = "me", .password = "pw"};
    });
    // The meaning turns round on the way: checkCertificate false arrives as skipCertVerify true.
    changeSection(cells(), appSettingProvider, [](AppSettingProps &a) { a.checkCertificate = false; });
    EXPECT_EQ(cells().read(updateParamsProvider).authentication, QList<QString>{"me:pw"});
    EXPECT_TRUE(cells().read(updateParamsProvider).skipCertVerify);
}

} // namespace
