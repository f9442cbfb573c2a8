/*
 * Checks the cells that turn the raw groups into what the proxies page shows. The outbound mode
 * picks the groups, delay results may then hide members, a search narrows what is left, and the
 * page records join the outcome with the profile and the style settings. The tests write to source
 * cells through the fixture, then read the derived cells or count their changes with Heard, which
 * must exist before the write it is to count. Picks travel through cells of their own, so the
 * lists are expected to stay silent when a pick moves.
 */
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "tests/providers/state/state_test_support.h"

using namespace statetest;

namespace {

// SetUp makes this the application's test URL and setDelays takes it as the default, so results
// stored without naming a URL count for groups that have none of their own.
const QString defaultUrl = QStringLiteral("http://test.example/generate_204");

// The raw groups of the chain tests: one shown in rule mode, one flagged
// hidden and one that reports no flag.
QList<Group> modeGroups()
{
    return {group("Proxy", members({"hk", "jp"})),
            group("GLOBAL", members({"Proxy", "hk", "jp"}), {.hidden = true}),
            group("Unflagged", members({"hk"}), {.hidden = std::nullopt})};
}

class GroupsChainTest : public StateCellsTest
{
protected:
    void SetUp() override
    {
        startProfiles = {profile(1)};
        changeSection(cells(), appSettingProvider, [](AppSettingProps &a) { a.testUrl = defaultUrl; });
        setCurrent(1);
    }

    void setMode(Mode mode)
    {
        changeGeneral([mode](PatchClashConfig &c) { c.mode = mode; });
    }
    // Edits a copy of the profile list and hands the whole list back, so dependent cells see a new
    // value. Index 0 must exist; SetUp puts the current profile there.
    void saveSelection(const QString &groupName, const QString &proxyName)
    {
        QList<Profile> profiles = cells().read(profilesProvider);
        profiles[0].selectedMap.insert(groupName, proxyName);
        setProfiles(profiles);
    }
    // A positive value is a measured delay; -1 and 0 both make a member count as failed once
    // hiding is on. A name with no entry is untested, which is a different state from 0.
    void setDelays(const QList<std::pair<QString, qint64>> &delays, const QString &url = defaultUrl)
    {
        QList<Delay> results;
        for (const auto &[name, value] : delays)
            results.append(Delay{.name = name, .url = url, .value = value});
        cells().notifier(delayDataSourceProvider).setDelays(results);
    }
    // Moves the sort counter on. The visible groups take up new delay results at this step, while
    // setDelays alone changes the delay of the single rows.
    void completeBatch() { cells().notifier(sortNumProvider).add(); }

    QStringList visible() { return layout(cells().read(visibleGroupsStateProvider).value); }
};

struct ModeCase
{
    Mode mode;
    QStringList shown;

    friend void PrintTo(const ModeCase &c, std::ostream *os) { *os << enumText(c.mode).toStdString(); }
};

class GroupsByModeTest : public GroupsChainTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(GroupsByModeTest, TheModeDecidesWhichGroupsEveryViewShows)
{
    setGroups(modeGroups());
    setMode(GetParam().mode);
    EXPECT_EQ(groupNames(cells().read(currentGroupsStateProvider).value), GetParam().shown);
    EXPECT_EQ(groupNames(cells().read(visibleGroupsStateProvider).value), GetParam().shown);
    EXPECT_EQ(groupNames(cells().read(proxiesListStateProvider).groups), GetParam().shown);
    EXPECT_EQ(cells().read(proxiesTabControllerStateProvider).groupNames, GetParam().shown);
}

// Rule mode drops GLOBAL, flagged hidden, and Unflagged alike, since a missing flag counts as
// hidden; global mode ignores the flag and keeps the raw order.
INSTANTIATE_TEST_SUITE_P(Modes, GroupsByModeTest,
                         ::testing::Values(ModeCase{Mode::direct, {}}, ModeCase{Mode::rule, {"Proxy"}},
                                           ModeCase{Mode::global, {"Proxy", "GLOBAL", "Unflagged"}}));

TEST_F(GroupsChainTest, ASelectionChangeLeavesTheListsAndPageRecordsEqual)
{
    setMode(Mode::global);
    // Auto is a group and also a member of Proxy, so its pick "hk" stands in two places. Both have
    // to be stripped for the lists to stay equal when it moves.
    setGroups({group("Proxy", {member("Auto", "URLTest", "hk"), member("hk")}, {.now = "Auto"}),
               group("Auto", members({"hk", "jp"}), {.type = GroupType::URLTest, .now = "hk"})});
    const Group listed = cells().read(currentGroupsStateProvider).value.first();
    EXPECT_EQ(listed.now, std::nullopt) << "the group's pick is not carried";
    EXPECT_EQ(listed.all.first().now, std::nullopt) << "nor a member group's pick";

    Heard current(cells(), currentGroupsStateProvider);
    Heard shown(cells(), visibleGroupsStateProvider);
    Heard list(cells(), proxiesListStateProvider);
    Heard tabs(cells(), proxiesTabStateProvider);
    Heard tabBar(cells(), proxiesTabControllerStateProvider);
    Heard proxyPick(cells(), selectedProxyNameProvider("Proxy"));
    Heard autoPick(cells(), selectedProxyNameProvider("Auto"));

    // The core picks anew, then the user saves a choice.
    setGroups({group("Proxy", {member("Auto", "URLTest", "jp"), member("hk")}, {.now = "hk"}),
               group("Auto", members({"hk", "jp"}), {.type = GroupType::URLTest, .now = "jp"})});
    saveSelection("Proxy", "Auto");

    for (const int heard : {current.count(), shown.count(), list.count(), tabs.count(), tabBar.count()})
        EXPECT_EQ(heard, 0);
    // Proxy goes from "Auto" to "hk" with the core's pick and back to "Auto" with the saved one,
    // which wins over the core's. Auto moves once, from "hk" to "jp".
    EXPECT_EQ(proxyPick.count(), 2) << "the core's pick, then the saved one";
    EXPECT_EQ(autoPick.count(), 1);
    // The real selection follows nested groups: Proxy points to Auto, and Auto points to "jp".
    EXPECT_EQ(cells().read(realSelectedProxyStateProvider("Proxy")).proxyName, "jp");
}

TEST_F(GroupsChainTest, MembersThatDidNotChangeStaySharedAcrossReReads)
{
    setMode(Mode::global);
    const QList<Group> first{group("Proxy", {member("Auto", "URLTest", "hk"), member("hk")}, {.now = "Auto"}),
                             group("Auto", members({"hk", "jp"}), {.type = GroupType::URLTest, .now = "hk"}),
                             group("Other", members({"hk", "jp"}), {.now = "hk"})};
    setGroups(first);
    const GroupsState before = cells().read(currentGroupsStateProvider);

    // Only the other group's pick moved: the list keeps the member list it
    // had, with the member group's pick stripped, as the very same list.
    const Group otherPick = group("Other", members({"hk", "jp"}), {.now = "jp"});
    // The first two groups are passed on as they were. Stripping a pick gives a list that differs
    // from its input, so a second pass over the same input has to hand back the first result.
    setGroups(keepUnchangedGroups(first, {first.at(0), first.at(1), otherPick}));
    const GroupsState after = cells().read(currentGroupsStateProvider);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.value.at(0).all.first().now, std::nullopt);
    // Equality alone would also hold for a fresh copy with the same content; this asks that both
    // states hold the very same list.
    EXPECT_TRUE(after.value.at(0).all.isSharedWith(before.value.at(0).all));

    // A changed member list is stripped anew.
    setGroups({group("Proxy", {member("Auto", "URLTest", "jp"), member("hk")}, {.now = "Auto"}), first.at(1),
               first.at(2)});
    const GroupsState changed = cells().read(currentGroupsStateProvider);
    EXPECT_EQ(changed, before);
    EXPECT_EQ(changed.value.at(0).all.first().now, std::nullopt);
}

TEST_F(GroupsChainTest, HidingKeepsThePickTheFastTheUntestedAndRejectButNotTheFailed)
{
    setGroups({group("Proxy", {member("failed"), member("fast"), member("untested"), member("picked"),
                               member("block", "Reject")}),
               group("AllFailed", members({"failed", "picked"})),
               group("Own", members({"failed", "slow"}), {.testUrl = "http://own.example"})});
    saveSelection("Proxy", "picked");
    setDelays({{"failed", -1}, {"fast", 35}, {"picked", -1}, {"block", -1}});
    // One name can have a result for each URL: "failed" is -1 under the default URL and 20 under
    // this one, so it is hidden in Proxy and kept in Own.
    setDelays({{"failed", 20}, {"slow", 0}}, QStringLiteral("http://own.example"));
    completeBatch();

    EXPECT_EQ(visible(), (QStringList{"Proxy: failed fast untested picked block", "AllFailed: failed picked",
                                      "Own: failed slow"}))
        << "hiding is off";
    // In Proxy just "failed" goes: "fast" has 35, "untested" has no result, "picked" is the saved
    // choice and "block" is a Reject. AllFailed has two members at -1 and would end up empty, so
    // it keeps both. Own loses "slow" for its 0.
    changeStyle([](ProxiesStyleProps &s) { s.hideTimeoutProxies = true; });
    EXPECT_EQ(visible(), (QStringList{"Proxy: fast untested picked block", "AllFailed: failed picked",
                                      "Own: failed"}))
        << "a group whose members all failed shows them all; a group's own URL holds its delays";
}

TEST_F(GroupsChainTest, ResultsOfABatchUnderWayHideNothingUntilItCompletes)
{
    changeStyle([](ProxiesStyleProps &s) { s.hideTimeoutProxies = true; });
    setGroups({group("Proxy", members({"hk", "jp"}))});
    Heard shown(cells(), visibleGroupsStateProvider);
    // The key names no URL, so the lookup falls back on the test URL from the settings, under
    // which setDelays stores its results.
    const DelayKey hk{.proxyName = "hk"};
    Heard hkDelay(cells(), delayProvider(hk));

    setDelays({{"hk", -1}});
    EXPECT_EQ(cells().read(delayProvider(hk)), -1) << "the row's delay shows at once";
    EXPECT_EQ(hkDelay.count(), 1);
    EXPECT_EQ(visible(), QStringList{"Proxy: hk jp"});
    EXPECT_EQ(shown.count(), 0);

    completeBatch();
    EXPECT_EQ(visible(), QStringList{"Proxy: jp"});

    cells().notifier(delayDataSourceProvider).setValue(DelayMap{});
    EXPECT_EQ(visible(), QStringList{"Proxy: hk jp"}) << "cleared delays show every member at once";
    EXPECT_EQ(shown.count(), 2);
}

struct SearchCase
{
    const char *text;
    QStringList kept;

    friend void PrintTo(const SearchCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }
};

class GroupsSearchTest : public GroupsChainTest, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(GroupsSearchTest, KeepsTheMembersWhoseNameOrTypeHoldsEveryWord)
{
    setGroups({group("Streaming", {member("HK Alpha", "Vmess"), member("JP alpha", "Trojan"), member("hk beta")}),
               group("Alpha", {member("US", "Vmess"), member("HK Alpha", "Vmess")}),
               group("Other", {member("DE", "Hysteria")})});
    EXPECT_EQ(layout(cells().read(filterGroupsStateProvider(QString::fromUtf8(GetParam().text))).value),
              GetParam().kept);
}

// The query is split at blanks, and case does not count. "ALPHA   hk" gives two words: "HK Alpha"
// holds both, "JP alpha" lacks "hk" and "hk beta" lacks "alpha". A query of blanks has no words
// and so keeps everything.
INSTANTIATE_TEST_SUITE_P(
    Searches, GroupsSearchTest,
    ::testing::Values(SearchCase{"   ", {"Streaming: HK Alpha JP alpha hk beta", "Alpha: US HK Alpha", "Other: DE"}},
                      SearchCase{"ALPHA   hk", {"Streaming: HK Alpha", "Alpha: HK Alpha"}},
                      SearchCase{"vmess", {"Streaming: HK Alpha", "Alpha: US HK Alpha"}},
                      // The type and the name are two fields: no word spans both.
                      SearchCase{"alphavmess", {}},
                      // A group whose own name matches but whose members do not is dropped.
                      SearchCase{"other", {}}));

TEST_F(GroupsChainTest, PageRecordsTakeTheSearchTheProfileAndTheCardType)
{
    setGroups({group("Proxy", members({"hk", "jp"})), group("Video", members({"hk"}))});
    QList<Profile> profiles = cells().read(profilesProvider);
    profiles[0].unfoldSet.insert("Video");
    profiles[0].currentGroupName = "Video";
    setProfiles(profiles);
    changeStyle([](ProxiesStyleProps &s) { s.cardType = ProxyCardType::min; });
    // The search drops Video, whose one member is "hk". The unfolded set and the current tab still
    // name Video below, because they come from the profile and are not cut down to the groups
    // found.
    cells().notifier(queryProvider(QueryTag::proxies)).setValue("jp");

    const ProxiesListState list = cells().read(proxiesListStateProvider);
    EXPECT_EQ(layout(list.groups), QStringList{"Proxy: jp"});
    EXPECT_EQ(list.currentUnfoldSet, OrderedSet<QString>{"Video"});
    EXPECT_EQ(list.proxyCardType, ProxyCardType::min);
    const ProxiesTabState tabs = cells().read(proxiesTabStateProvider);
    EXPECT_EQ(layout(tabs.groups), QStringList{"Proxy: jp"});
    EXPECT_EQ(tabs.currentGroupName, "Video");
    EXPECT_EQ(tabs.proxyCardType, ProxyCardType::min);
}

TEST_F(GroupsChainTest, TheTabBarIgnoresChangesOfMembers)
{
    setGroups({group("Proxy", members({"hk"})), group("Video", members({"hk"}))});
    Heard tabs(cells(), proxiesTabStateProvider);
    Heard tabBar(cells(), proxiesTabControllerStateProvider);
    // Proxy gains a member, which changes the tab page's groups once; the tab bar's record holds
    // no members and stays equal.
    setGroups({group("Proxy", members({"hk", "jp"})), group("Video", members({"hk"}))});
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabBar.count(), 0);
    setGroups({group("Video", members({"hk"}))});
    EXPECT_EQ(cells().read(proxiesTabControllerStateProvider).groupNames, QStringList{"Video"});
}

TEST_F(GroupsChainTest, WithoutAProfileSelectionsUnfoldedGroupsAndTheTabAreEmpty)
{
    setGroups({group("Proxy", members({"hk"}))});
    setCurrent(std::nullopt);
    EXPECT_TRUE(cells().read(selectedMapProvider).isEmpty());
    EXPECT_TRUE(cells().read(unfoldSetProvider).isEmpty());
    EXPECT_EQ(cells().read(proxiesTabStateProvider).currentGroupName, std::nullopt);
    EXPECT_EQ(cells().read(proxiesListStateProvider).currentUnfoldSet, OrderedSet<QString>{});
}

TEST_F(GroupsChainTest, GroupsAreFetchedAgainOnTheProxiesPageAfterABatchAndForANewSortOrder)
{
    // Four writes change the record: entering the proxies page, the finished batch, the new sort
    // type and leaving the page. Going from the dashboard to the logs leaves isProxies false, so
    // nothing is heard.
    Heard needUpdate(cells(), needUpdateGroupsProvider);
    cells().notifier(currentPageLabelProvider).setValue(PageLabel::proxies);
    completeBatch();
    changeStyle([](ProxiesStyleProps &s) { s.sortType = ProxiesSortType::delay; });
    changeStyle([](ProxiesStyleProps &s) { s.cardType = ProxyCardType::min; });
    cells().notifier(currentPageLabelProvider).setValue(PageLabel::dashboard);
    cells().notifier(currentPageLabelProvider).setValue(PageLabel::logs);
    EXPECT_EQ(needUpdate.count(), 4) << "the card type and a page other than proxies change nothing";
    EXPECT_EQ(cells().read(needUpdateGroupsProvider),
              (NeedUpdateGroups{.isProxies = false, .sortNum = 1, .sortType = ProxiesSortType::delay}));
}

} // namespace
