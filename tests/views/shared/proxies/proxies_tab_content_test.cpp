/*
 * Checks the tabbed proxies view in two layers. The fixture reads the whole content through cells
 * and shows that it follows the style, the current profile, the core's groups and the search text.
 * The other tests call plain functions that turn such content into decisions: whether the tab
 * controller is rebuilt, which body is shown, which group sits at an index, which group names are
 * gone and where to scroll.
 */
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/profile_state.h"
#include "app/views/shared/proxies/proxies_tab_content.h"

#include "platform/cells/cells.h"

#include "tests/providers/state/state_test_support.h"

#include <gtest/gtest.h>

namespace proxiestabcontenttest {

using namespace statetest;

// proxiesTabContent() needs a Ref, so a provider wraps it and the test can read it from a
// container.
const cells::Provider<ProxiesTabContent> contentCell{"proxiesTabContentTest",
                                                     [](cells::Ref &ref) { return proxiesTabContent(ref); }};

QList<Group> groupsNamed(const QStringList &names)
{
    QList<Group> groups;
    for (const QString &name : names)
        groups.push_back(group(name, members({name + QStringLiteral("-a"), name + QStringLiteral("-b")})));
    return groups;
}

class ProxiesTabContentCells : public StateCellsTest
{
protected:
    // Pins the tab state and the mobile flag; profile, style, groups and search stay live, and the
    // test changes them as it goes.
    cells::ProviderContainer &tabCells(const ProxiesTabState &state, bool mobile)
    {
        return cells({proxiesTabStateProvider.overrideWithValue(state), isMobileViewProvider.overrideWithValue(mobile)});
    }
};

TEST_F(ProxiesTabContentCells, ReadsTabsStyleSearchAndProfileFromTheirCells)
{
    const ProxiesTabState state{.groups = groupsNamed({"Auto", "Media"}),
                                .currentGroupName = QStringLiteral("Media"),
                                .proxyCardType = ProxyCardType::min};
    startProfiles = {profile(7)};
    auto &container = tabCells(state, true);
    setCurrent(7);
    changeStyle([](ProxiesStyleProps &p) { p.layout = ProxiesLayout::tight; });
    const auto sub = container.listen(contentCell, [](const ProxiesTabContent &) {});

    ProxiesTabContent content = container.read(contentCell);
    EXPECT_EQ(content.tabNames, (QList<QString>{"Auto", "Media"}));
    EXPECT_EQ(content.groups, state.groups);
    EXPECT_EQ(content.currentName, QStringLiteral("Media"));
    EXPECT_EQ(content.cardType, ProxyCardType::min);
    EXPECT_EQ(content.layout, ProxiesLayout::tight);
    EXPECT_TRUE(content.isMobileView);
    EXPECT_EQ(content.profileId, 7);
    EXPECT_FALSE(content.hasSearchTerms);

    // Each tab's selected proxy as the core reports it; a group the core does
    // not know has none.
    setGroups({group(QStringLiteral("Auto"), members({"Auto-a", "Auto-b"}), {.now = QStringLiteral("Auto-b")})});
    // The tabs come from the overridden state and the selection from the groups just set, so Media
    // remains a tab without a selected proxy.
    content = container.read(contentCell);
    EXPECT_EQ(selectedNameOf(content, QStringLiteral("Auto")), QStringLiteral("Auto-b"));
    EXPECT_EQ(selectedNameOf(content, QStringLiteral("Media")), std::nullopt);

    // Blank text is no search; any word is.
    const std::pair<QString, bool> queries[] = {{"   ", false}, {"\t", false}, {" hk ", true}, {"", false}};
    // The order matters: the empty query after " hk " shows that the flag goes back to false.
    for (const auto &[query, terms] : queries) {
        container.notifier(queryProvider(QueryTag::proxies)).setValue(query);
        EXPECT_EQ(container.read(contentCell).hasSearchTerms, terms) << query.toStdString();
    }

    setCurrent(std::nullopt);
    EXPECT_EQ(container.read(contentCell).profileId, std::nullopt);
}

// A plan holds the tab count and the index to open. It is made when the names are not empty and
// differ from the previous list, order included; otherwise there is none and the controller at
// hand stays. The index is that of the current name in the new list, or 0 when it is missing:
// {"B", "A"} with "A" gives {2, 1}.
TEST(ProxiesTabRules, ControllerIsRebuiltOnlyForNewNames)
{
    using Names = std::optional<QList<QString>>;
    struct Case
    {
        const char *what;
        Names previous;
        QList<QString> names;
        std::optional<QString> current;
        std::optional<TabControllerPlan> plan;
    };
    const QList<QString> ab{"A", "B"};
    const Case cases[] = {
        {"first reading opens on the stored tab", std::nullopt, ab, "B", TabControllerPlan{2, 1}},
        {"a stored name that is missing opens the first tab", std::nullopt, ab, "Z", TabControllerPlan{2, 0}},
        {"nothing stored opens the first tab", std::nullopt, ab, std::nullopt, TabControllerPlan{2, 0}},
        {"the current name alone keeps the controller", ab, ab, "A", std::nullopt},
        {"a search that drops the current tab rebuilds", ab, {"B"}, "A", TabControllerPlan{1, 0}},
        {"the same names in another order rebuild", ab, {"B", "A"}, "A", TabControllerPlan{2, 1}},
        {"no names keep the old controller", ab, {}, "A", std::nullopt},
        {"no names on the first reading make none", std::nullopt, {}, std::nullopt, std::nullopt},
        {"names that come back after none rebuild", QList<QString>{}, ab, "A", TabControllerPlan{2, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabControllerPlan(c.previous, c.names, c.current), c.plan) << c.what;
}

// Tabs need both groups and a true flag. Without groups, search terms decide between noResults and
// empty, so a search that finds nothing is told apart from a list that has nothing.
TEST(ProxiesTabRules, BodyGroupAtTabAndPickerItems)
{
    ProxiesTabContent content{.groups = groupsNamed({"A", "B"})};
    EXPECT_EQ(proxiesTabBody(content, true), ProxiesTabBody::tabs);
    EXPECT_EQ(proxiesTabBody(content, false), ProxiesTabBody::empty);
    content.groups.clear();
    EXPECT_EQ(proxiesTabBody(content, true), ProxiesTabBody::empty);
    content.hasSearchTerms = true;
    EXPECT_EQ(proxiesTabBody(content, true), ProxiesTabBody::noResults);

    const QList<Group> groups = groupsNamed({"A", "B"});
    const std::pair<int, std::optional<QString>> tabs[] = {{-1, std::nullopt}, {0, "A"}, {1, "B"}, {2, std::nullopt}};
    // Indexes on either side of the range, -1 and 2 for two groups, give no group.
    for (const auto &[index, name] : tabs) {
        const auto found = groupAtTab(groups, index);
        EXPECT_EQ(found ? std::optional<QString>(found->name) : std::nullopt, name) << index;
    }

    EXPECT_EQ(groupPickerItems({"A", "B"}, QStringLiteral("B")),
              (QList<GroupPickerItem>{{"A", false}, {"B", true}}));
    // A current name that is not listed marks no item, unlike the controller plan, which falls
    // back to the first tab.
    EXPECT_EQ(groupPickerItems({"A", "B"}, QStringLiteral("gone")),
              (QList<GroupPickerItem>{{"A", false}, {"B", false}}));
}

TEST(ProxiesTabRules, PageKeysAndGoneScrollPositions)
{
    // The profile id leads the key, so equal group names in two profiles get separate keys;
    // without a profile the id reads "null".
    EXPECT_EQ(proxiesTabPageKey(3, QStringLiteral("Media")), QStringLiteral("3_proxiesTabList_Media"));
    EXPECT_EQ(proxiesTabPageKey(std::nullopt, QStringLiteral("Media")), QStringLiteral("null_proxiesTabList_Media"));
    // A name holding the separator still keys one group only.
    EXPECT_NE(proxiesTabPageKey(1, QStringLiteral("2_x")), proxiesTabPageKey(12, QStringLiteral("x")));

    // Membership counts, not order: A and C changed places and are not gone.
    EXPECT_EQ(goneGroupNames({"A", "B", "C"}, groupsNamed({"C", "A"})), (QList<QString>{"B"}));
    EXPECT_EQ(goneGroupNames({"A"}, {}), (QList<QString>{"A"}));
    EXPECT_TRUE(goneGroupNames({}, groupsNamed({"A"})).isEmpty());
}

// The offset is the row times the row extent of 100, where the row is the proxy's index / columns
// rounded down: p6 in three columns gives row 2 and 200, p2 gives 0. A proxy the shown group lacks
// yields no target, which differs from 0, the top of the group.
TEST(ProxiesTabRules, ScrollToSelectedTargetsTheSelectedRow)
{
    QList<Proxy> all;
    for (int i = 0; i < 7; ++i)
        all.push_back(member(QStringLiteral("p%1").arg(i)));
    const Group shown = group(QStringLiteral("G"), all);
    struct Case
    {
        int columns;
        std::optional<QString> selected;
        std::optional<double> offset;
    };
    const Case cases[] = {
        {3, "p0", 0.0},   {3, "p2", 0.0},          {3, "p3", 100.0},        {3, "p6", 200.0},
        {2, "p5", 200.0}, {3, "filtered", std::nullopt}, {3, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(groupSelectedScrollTarget(c.columns, shown, c.selected, 100), c.offset)
            << c.columns << " " << c.selected.value_or(QStringLiteral("-")).toStdString();
}

} // namespace proxiestabcontenttest
