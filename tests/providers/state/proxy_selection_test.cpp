/*
 * Tests which member of a group counts as selected, how a group member is described, and which
 * delay is shown for it. The answers combine three sources: the picks saved in the current
 * profile, the groups reported by the core, and the delays recorded per test URL and proxy. Each
 * test sets the groups and, where needed, the saved picks, then reads the derived cells. Delay
 * tests also follow a chain of groups down to the proxy at its end.
 */
#include "app/common/proxies/proxy_delay.h"
#include "app/providers/state/proxy_selection.h"
#include "tests/providers/state/state_test_support.h"

using namespace statetest;

namespace {

class ProxySelectionTest : public StateCellsTest
{
protected:
    // Profile 1 is made current because saveSelections writes to the first profile, and the cells
    // under test must see those picks.
    void SetUp() override
    {
        startProfiles = {profile(1)};
        setCurrent(1);
    }
    // Changes a copy of the list and sets it back whole, so watchers see a new value. The map
    // replaces all earlier picks and is not merged with them.
    void saveSelections(const OrderedMap<QString, QString> &selected)
    {
        QList<Profile> profiles = cells().read(profilesProvider);
        profiles[0].selectedMap = selected;
        setProfiles(profiles);
    }
};

struct PickCase
{
    GroupType type;
    std::optional<QString> saved;
    std::optional<QString> corePick;
    QString chosen;

    // GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
    // messages.
    friend void PrintTo(const PickCase &c, std::ostream *os)
    {
        *os << enumText(c.type).toStdString() << " saved " << c.saved.value_or("-").toStdString() << " core "
            << c.corePick.value_or("-").toStdString();
    }
};

class SelectedNameTest : public ProxySelectionTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(SelectedNameTest, ComputedGroupsPreferTheCoresPickOthersTheSavedOne)
{
    const PickCase &c = GetParam();
    setGroups({group("G", members({"A", "B"}), {.type = c.type, .now = c.corePick})});
    if (c.saved)
        saveSelections({{"G", *c.saved}});
    // The saved pick is reported as it stands, even where the core's pick wins on the next line.
    EXPECT_EQ(cells().read(proxyNameProvider("G")), c.saved);
    EXPECT_EQ(cells().read(selectedProxyNameProvider("G")), c.chosen);
}

// With A saved and B picked by the core, a Selector gives A and a URLTest gives B. Each kind falls
// back to the other source when its preferred one is missing. With neither, the result is an empty
// string and not a missing value.
INSTANTIATE_TEST_SUITE_P(Picks, SelectedNameTest,
                         ::testing::Values(PickCase{GroupType::Selector, "A", "B", "A"},
                                           PickCase{GroupType::URLTest, "A", "B", "B"},
                                           PickCase{GroupType::Fallback, "A", std::nullopt, "A"},
                                           PickCase{GroupType::Selector, std::nullopt, "B", "B"},
                                           PickCase{GroupType::LoadBalance, std::nullopt, std::nullopt, ""}));

TEST_F(ProxySelectionTest, AGroupTheCoreDoesNotReportHasNoSelectedName)
{
    setGroups({group("G", members({"A"}))});
    // The pick is saved for a group that is not among those reported, so the saved name alone must
    // not produce a selection.
    saveSelections({{"Gone", "A"}});
    EXPECT_EQ(cells().read(selectedProxyNameProvider("Gone")), std::nullopt);
}

struct DescCase
{
    const char *what;
    Proxy proxy;
    QString text;

    friend void PrintTo(const DescCase &c, std::ostream *os) { *os << c.what; }
};

class ProxyDescTest : public ProxySelectionTest, public ::testing::WithParamInterface<DescCase>
{
};

TEST_P(ProxyDescTest, GroupMembersShowWhereTheirSelectionLeads)
{
    // Pick is saved as leading to Auto, and Auto's own pick is B, so Pick reads "Selector(B)": its
    // own type with the end of the chain. Ghost has a group's type but no group of that name, so
    // only the type is shown.
    setGroups({group("Proxy", {member("Auto", "URLTest"), member("Pick", "Selector"), member("A"),
                               member("Ghost", "Selector")}),
               group("Auto", members({"A", "B"}), {.type = GroupType::URLTest, .now = "B"}),
               group("Pick", {member("Auto", "URLTest")})});
    saveSelections({{"Pick", "Auto"}});
    EXPECT_EQ(cells().read(proxyDescProvider(GetParam().proxy)), GetParam().text) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Members, ProxyDescTest,
    ::testing::Values(DescCase{"a URLTest group picking B", member("Auto", "URLTest"), "URLTest(B)"},
                      DescCase{"a selector leading through a URLTest group", member("Pick", "Selector"), "Selector(B)"},
                      DescCase{"a plain proxy", member("A", "Shadowsocks"), "Shadowsocks"},
                      DescCase{"a group type the core does not report as a group", member("Ghost", "Selector"),
                               "Selector"}));

TEST_F(ProxySelectionTest, ADelayFollowsTheSelectionChainToTheInnermostGroupsUrl)
{
    changeSection(cells(), appSettingProvider, [](AppSettingProps &a) { a.testUrl = "  http://default.example  "; });
    // The chain runs from Outer through the saved Inner to Inner's pick B, and the URL comes from
    // Inner, the last group on it. B also has a delay of 999 under Outer's URL, which would show
    // up if the wrong group's URL were used.
    setGroups({group("Outer", {member("Inner", "URLTest"), member("hk")}, {.testUrl = "http://outer.example"}),
               group("Inner", members({"B", "hk"}),
                     {.type = GroupType::URLTest, .now = "B", .testUrl = "http://inner.example"})});
    saveSelections({{"Outer", "Inner"}});
    auto &delays = cells().notifier(delayDataSourceProvider);
    delays.setDelays({Delay{.name = "B", .url = "http://inner.example", .value = 80},
                      Delay{.name = "B", .url = "http://outer.example", .value = 999},
                      Delay{.name = "hk", .url = "http://default.example", .value = 40}});
    // A running test is keyed by URL and proxy together, so Outer finds this phase only after its
    // chain has been followed to B and Inner's URL.
    cells().notifier(pendingDelayTestsProvider)
        .setValue({{delayTestKey("http://inner.example", "B"), DelayTestPhase::running}});

    const DelayKey outer{.proxyName = "Outer"};
    EXPECT_EQ(cells().read(realSelectedProxyStateProvider("Outer")),
              (SelectedProxyState{.proxyName = "B", .group = true, .testUrl = "http://inner.example"}));
    EXPECT_EQ(cells().read(delayProvider(outer)), 80);
    EXPECT_EQ(cells().read(delayTestPhaseProvider(outer)), DelayTestPhase::running);
    const DelayKey hk{.proxyName = "hk", .testUrl = "   "};
    EXPECT_EQ(cells().read(realTestUrlProvider(hk.testUrl)), "http://default.example") << "blank: the default, trimmed";
    EXPECT_EQ(cells().read(delayProvider(hk)), 40);
    EXPECT_EQ(cells().read(delayTestPhaseProvider(hk)), std::nullopt);

    // The listener depends on B under Inner's URL. The change of hk from 40 to 41 does not reach
    // it, and B going from 80 to 81 tells it once.
    Heard outerDelay(cells(), delayProvider(outer));
    delays.setDelays({Delay{.name = "hk", .url = "http://default.example", .value = 41}});
    EXPECT_EQ(outerDelay.count(), 0) << "another proxy's result leaves the row alone";
    delays.setDelays({Delay{.name = "B", .url = "http://inner.example", .value = 81}});
    EXPECT_EQ(outerDelay.count(), 1);
}

} // namespace
