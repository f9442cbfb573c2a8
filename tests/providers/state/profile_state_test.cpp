/*
 * Checks the cells that derive the current profile, the provider names and the parsed
 * configuration from stored profiles and core answers. Tests that need profiles fill startProfiles
 * before they first use cells(), then change state through setters or a settable cell and compare
 * what is read or how often a listener was told. The configuration tests put a coroutine over a
 * shared FakeCore in place of the cell that reads from the core, so the test sets the answer or
 * failure and sees which ids were asked.
 */
#include "app/providers/state/derived_sources.h"
#include "app/providers/state/profile_state.h"
#include "tests/providers/state/state_test_support.h"

#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace statetest;

namespace {

class ProfileCellsTest : public StateCellsTest
{
};

TEST_F(ProfileCellsTest, TheCurrentProfileFollowsTheIdAndOnlyItsOwnChanges)
{
    startProfiles = {profile(1), profile(2).copyWith([](Profile &p) { p.extendType = ExtendType::script; })};
    EXPECT_EQ(cells().read(currentProfileProvider), std::nullopt) << "no current id";
    setCurrent(9);
    EXPECT_EQ(cells().read(currentProfileProvider), std::nullopt) << "an id no profile has";
    setCurrent(2);
    EXPECT_EQ(cells().read(currentProfileProvider)->id, 2);
    EXPECT_EQ(cells().read(profilesStateProvider),
              (ProfilesState{.profiles = startProfiles, .currentProfileId = 2}));

    // Both listeners are in place before the edits, so their counts build up from here: the rename
    // of profile 1 leaves them at 0, the new label of profile 2 takes each to 1.
    Heard current(cells(), currentProfileProvider);
    Heard second(cells(), profileProvider(2));
    setProfiles({profile(1, ProfileType::file, "renamed"), startProfiles[1]});
    EXPECT_EQ(current.count(), 0) << "another profile changed";
    EXPECT_EQ(second.count(), 0);
    setProfiles({startProfiles[0], startProfiles[1].copyWith([](Profile &p) { p.label = "new"; })});
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(second.count(), 1);

    EXPECT_EQ(cells().read(extendTypeProvider(2)), ExtendType::script);
    EXPECT_EQ(cells().read(extendTypeProvider(7)), ExtendType::standard) << "a missing profile";
    EXPECT_EQ(cells().read(profileProvider(std::nullopt)), std::nullopt);
}

TEST_F(ProfileCellsTest, ProfileProvidersAreTheNonCustomProfilesByLabel)
{
    // The label of profile 1 trims to "Home" and so shares a key with profile 4. The key keeps its
    // first place and takes the later id, which is why four non-custom profiles give three names.
    startProfiles = {
        profile(1, ProfileType::file, "  Home "),
        profile(2, ProfileType::url, " ").copyWith([](Profile &p) { p.url = "https://sub.example.com/list"; }),
        profile(3, ProfileType::custom, "Work"),
        profile(4, ProfileType::file, "Home"),
        profile(7, ProfileType::file, ""),
    };
    const OrderedMap<QString, qint64> providers = cells().read(profileProvidersProvider);
    EXPECT_EQ(providers.keys(), (QStringList{"Home", "sub.example.com", "7"}))
        << "a blank label falls back to the URL's host, then the id; custom profiles are left out";
    EXPECT_EQ(providers.value("Home"), 4) << "the later of two with one label";
    EXPECT_EQ(cells().read(appProviderNamesProvider(ProviderKind::proxy)),
              (OrderedSet<QString>{"Home", "sub.example.com", "7"}));
}

using RuleProviderList = cells::AsyncValue<QList<ClashProvider>>;

// Stands in for the rule provider list cell.
const SettableProvider<RuleProviderList> ruleProviderTestList{"ruleProviderTestList"};

TEST_F(ProfileCellsTest, RuleProviderNamesKeepTheLastListWhileItReloadsOrFailed)
{
    // The list cell now watches the settable one, so whatever the test puts in source reaches the
    // names cell the way a real load would.
    cells({ruleProviderListProvider.overrideWith([](cells::Ref &ref) { return ref.watch(ruleProviderTestList); })});
    auto &source = cells().notifier(ruleProviderTestList);
    const auto names = appProviderNamesProvider(ProviderKind::rule);
    Heard heard(cells(), names);
    EXPECT_TRUE(cells().read(names).isEmpty()) << "never loaded";

    const QList<ClashProvider> loaded{ClashProvider{.id = 1, .label = "ads"}, ClashProvider{.id = 2, .label = "cn"}};
    source.setValue(RuleProviderList::data(loaded));
    EXPECT_EQ(cells().read(names), (OrderedSet<QString>{"ads", "cn"}));
    // Loading and failure both carry the loaded list along, so the names stay. The last value
    // reverses the list, but the names compare as a set and the listener's count stays at the 1
    // from the first load.
    source.setValue(RuleProviderList::loading(loaded));
    source.setValue(RuleProviderList::failure(std::make_exception_ptr(std::runtime_error("down")), loaded));
    source.setValue(RuleProviderList::data({loaded[1], loaded[0]}));
    EXPECT_EQ(cells().read(names), (OrderedSet<QString>{"ads", "cn"}));
    EXPECT_EQ(heard.count(), 1) << "the same names, however they arrive, are no change";
}

// A core that answers `answer` (or fails with `failure`) and notes the ids
// it was asked about.
struct FakeCore
{
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    QString failure;
    QList<qint64> asked;
};

// The shared pointer is taken by value so that the coroutine's frame owns a reference while it
// runs. The id is noted before the failure check, so a failing call counts as asked too.
QCoro::Task<JsonMap> fakeGetConfig(std::shared_ptr<FakeCore> core, qint64 id)
{
    core->asked.append(id);
    if (!core->failure.isEmpty())
        throw std::runtime_error(core->failure.toStdString());
    co_return JsonMap(core->answer);
}

class ClashConfigCellTest : public StateCellsTest
{
protected:
    void SetUp() override
    {
        startProfiles = {profile(1, ProfileType::custom), profile(2, ProfileType::url)};
        // The captured pointer leads to the same FakeCore as the fixture's, so a test can still
        // set answer or failure after the container is made.
        cells({profileConfigReaderProvider.overrideWithValue(
            [core = core](qint64 id) { return fakeGetConfig(core, id); })});
    }
    // Waits for the cell to finish. A failed read or decode comes out of here as an exception,
    // which the EXPECT_THROW lines depend on.
    ClashConfig configOf(qint64 id) { return awaitTask(cells().future(clashConfigProvider(id))); }

    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
};

TEST_F(ClashConfigCellTest, ACustomProfileHasTheEmptyConfigurationWithoutAskingTheCore)
{
    EXPECT_EQ(configOf(1), ClashConfig{});
    EXPECT_TRUE(core->asked.isEmpty());
}

TEST_F(ClashConfigCellTest, OtherProfilesAreReadFromTheCoresAnswerWithGroupsWinningTheTypeMap)
{
    // "Auto" is both a proxy of type vmess and a group of type url-test. The proxy list still
    // counts it, giving 2, while the type map has one entry for the name, with the group's type.
    core->answer = nlohmann::ordered_json::parse(R"({
        "proxies": [{"name": "hk", "type": "ss"}, {"name": "Auto", "type": "vmess"}],
        "proxy-groups": [{"name": "Auto", "type": "url-test", "proxies": ["hk"]}],
        "rules": ["MATCH,Auto"]
    })");
    const ClashConfig config = configOf(2);
    EXPECT_EQ(core->asked, QList<qint64>{2});
    EXPECT_EQ(config.proxies.size(), 2);
    EXPECT_EQ(config.rules.size(), 1);
    EXPECT_EQ(config.proxyTypeMap, (OrderedMap<QString, QString>{{"hk", "ss"}, {"Auto", "url-test"}}));

    configOf(5);
    EXPECT_EQ(core->asked, (QList<qint64>{2, 5})) << "an id without a profile still asks the core";
}

TEST_F(ClashConfigCellTest, AFailedCallOrAnUnreadableAnswerIsTheCellsError)
{
    core->failure = "Core returned an empty config result";
    EXPECT_THROW(configOf(2), std::runtime_error);
    core->failure.clear();
    // This is valid JSON, but a rule must be text and not the number 1, so the error comes from
    // decoding and not from the call. Id 5 has a cell of its own, apart from the one that failed
    // for id 2.
    core->answer = nlohmann::ordered_json::parse(R"({"rules": [1]})");
    EXPECT_THROW(configOf(5), rec::DecodeError);
}

} // namespace
