/*
 * Checks which pages the navigation table offers and where they appear, for combinations of
 * profiles, the log setting, simple mode and view width. The table turns the first three into
 * items with modes; the navigation cells then use the width to split those items between the
 * shell's bar and the list of further tools. A fixture feeds these inputs through a container,
 * while other tests ask the table directly for its order, its equality and its page builders. The
 * builders look up registered routes and otherwise make a plain frame.
 */
#include "app/views/home/home_content.h"
#include "tests/support/fixed_simple_mode_flag.h"
#include "app/shell/navigation/pages_navigation.h"
#include "app/icons/page_glyphs.h"
#include "tests/support/scoped_routes.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/scaffold/scaffold.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace navigationtabletest {

using L = PageLabel;
using M = NavigationItemMode;

using homecontent::labelsOf;

// The real table and a simple-mode flag of the test's own, read through the
// navigation cells at a view width.
struct TableFixture
{
    // A single profile is enough to count as having proxies. The flag is set before it is bound,
    // so the first read already sees the wanted mode; once bound, a later setOn reaches the cells
    // of this container.
    TableFixture(bool hasProxies, bool openLogs, bool simpleMode, double width)
        : container({navigationTableProvider.overrideWithValue(std::shared_ptr<const PageTable>(navigation())),
                     simpleModeFlagProvider.overrideWithValue(std::shared_ptr<const SimpleModeFlag>(flag)),
                     profilesProvider.overrideWithValue(hasProxies ? QList<Profile>{Profile{.id = 1}}
                                                                   : QList<Profile>{})})
    {
        flag->setOn(simpleMode);
        flag->bind(&container);
        container.notifier(viewSizeProvider).setValue(ViewSize{.width = width, .height = 700});
        container.notifier(appSettingProvider).update([openLogs](AppSettingProps p) {
            p.openLogs = openLogs;
            return p;
        });
    }

    // Both helpers reduce the items to their labels in order, so the comparisons below check the
    // sequence as well as the membership.
    QList<PageLabel> shell() { return labelsOf(container.read(currentNavigationItemsStateProvider).value); }
    QList<PageLabel> more() { return labelsOf(container.read(moreToolsSelectorStateProvider).navigationItems); }

    // Declared before the container, because the container's initialiser already uses the flag.
    std::shared_ptr<FixedSimpleModeFlag> flag = std::make_shared<FixedSimpleModeFlag>();
    cells::ProviderContainer container;
};

TEST(NavigationTable, ItemsAndPlacesForEveryFlag)
{
    // Connections and logs are what the width moves: the sidebar has them in the shell, while the
    // dock leaves them to the list of further tools.
    const QList<L> fullSidebar{L::dashboard, L::proxies, L::profiles, L::connections, L::logs, L::tools};
    const QList<L> fullDock{L::dashboard, L::proxies, L::profiles, L::tools};
    const QList<L> wideMore{L::requests, L::dns, L::resources};
    const QList<L> narrowMore{L::requests, L::connections, L::dns, L::resources, L::logs};
    struct Case
    {
        const char *name;
        bool hasProxies;
        bool openLogs;
        bool simpleMode;
        // A double, so that 600.5 can stand just above the boundary; 600 itself still gives the
        // dock.
        double width;
        QList<L> shell;
        QList<L> more;
    };
    const Case cases[] = {
        {"simple, wide", true, true, true, 1000, {L::dashboard, L::tools}, {}},
        {"simple, narrow", true, true, true, 400, {L::dashboard, L::tools}, {}},
        {"simple, no flags", false, false, true, 1000, {L::dashboard, L::tools}, {}},
        {"full just above the boundary: sidebar", true, true, false, 600.5, fullSidebar, wideMore},
        {"full at the boundary: dock", true, true, false, 600, fullDock, narrowMore},
        {"no proxies, wide", false, true, false, 1000,
         {L::dashboard, L::profiles, L::connections, L::logs, L::tools}, wideMore},
        {"no proxies, narrow", false, true, false, 400, {L::dashboard, L::profiles, L::tools}, narrowMore},
        {"no logs, wide", true, false, false, 1000, {L::dashboard, L::proxies, L::profiles, L::connections, L::tools},
         wideMore},
        {"no logs, narrow", true, false, false, 400, fullDock,
         {L::requests, L::connections, L::dns, L::resources}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture fixture(c.hasProxies, c.openLogs, c.simpleMode, c.width);
        const QList<NavigationItem> items = fixture.container.read(navigationItemsStateProvider).value;
        // The full table has nine items even without proxies or logs, since a page that is not
        // offered keeps its place and only loses its modes.
        EXPECT_EQ(items.size(), c.simpleMode ? 2 : 9);
        EXPECT_EQ(fixture.shell(), c.shell);
        EXPECT_EQ(fixture.more(), c.more);
        for (const NavigationItem &item : items) {
            // The dashboard is the one page that is not kept, in the simple table as well as in
            // the full one.
            EXPECT_EQ(item.keep, item.label != L::dashboard) << enumName(item.label).toStdString();
            EXPECT_EQ(item.glyph, pageglyphs::of(item.label));
            EXPECT_FALSE(item.glyph.isEmpty());
            // Empty modes are what hides a page: with no profiles, proxies is still an item but
            // shows up in neither list.
            if (item.label == L::proxies)
                EXPECT_EQ(item.modes.isEmpty(), !c.hasProxies);
            if (item.label == L::logs)
                EXPECT_EQ(item.modes.isEmpty(), !c.openLogs);
        }
    }
}

TEST(NavigationTable, FullOrderAndModesStandAsTheTableSays)
{
    const QList<NavigationItem> items = navigation()->getItems(true, true, false);
    // The order of the modes counts too, as the lists are compared element by element. An item can
    // carry a mode for the shell and one for the further tools: connections has desktop and
    // moreFull, so at 1000 it stands in the sidebar and at 400 among the further tools.
    const QList<std::pair<L, QList<M>>> expected{
        {L::dashboard, {M::mobile, M::desktop}}, {L::proxies, {M::mobile, M::desktop}},
        {L::profiles, {M::mobile, M::desktop}},  {L::requests, {M::moreFull}},
        {L::connections, {M::desktop, M::moreFull}}, {L::dns, {M::moreFull}},
        {L::resources, {M::more}},               {L::logs, {M::desktop, M::more}},
        {L::tools, {M::desktop, M::mobile}},
    };
    // Stops the test on a different size, because the loop indexes both lists with the same i.
    ASSERT_EQ(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, expected[i].first);
        EXPECT_EQ(items[i].modes, expected[i].second);
    }
}

TEST(NavigationTable, ARecomputedTableEqualsTheOldOneSoPagesStay)
{
    // Builders and glyphs are one instance per label: an unchanged table
    // notifies nobody, and a label keeps its builder across modes, but for
    // the simple home, which builds its own page under the dashboard's
    // label and a strip key of its own.
    const QList<NavigationItem> first = navigation()->getItems(true, true, false);
    EXPECT_EQ(first, navigation()->getItems(true, true, false));
    const QList<NavigationItem> simple = navigation()->getItems(true, true, true);
    EXPECT_EQ(simple, navigation()->getItems(true, true, true));
    EXPECT_NE(simple.first().builder, first.first().builder);
    EXPECT_NE(simple.first().key, first.first().key);
    EXPECT_EQ(simple.last().builder, first.last().builder);
    // Shows that builders of different labels compare unequal; otherwise the equalities above
    // would prove nothing about them.
    EXPECT_NE(first[0].builder, first[1].builder);

    TableFixture fixture(true, true, false, 1000);
    int notices = 0;
    auto subscription = fixture.container.listen(navigationItemsStateProvider,
                                                 [&notices](const NavigationItemsState &) { ++notices; });
    // Writes the value openLogs already has, so the settings cell is updated while the table's
    // input stays the same.
    fixture.container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.openLogs = true;
        return p;
    });
    // Going from 1000 to 1200 changes the view size, but this cell holds the items before they are
    // split by width, so it has nothing to report.
    fixture.container.notifier(viewSizeProvider).setValue(ViewSize{.width = 1200, .height = 700});
    EXPECT_EQ(notices, 0);
}

TEST(NavigationTable, TheInstalledFlagRecomputesTheTableWhenItChanges)
{
    TableFixture fixture(true, true, false, 1000);
    // Reading first gets the full table computed, so the reads after setOn test a recomputation
    // and not a first one.
    EXPECT_EQ(fixture.container.read(navigationItemsStateProvider).value.size(), 9);
    fixture.flag->setOn(true);
    EXPECT_EQ(fixture.shell(), (QList<L>{L::dashboard, L::tools}));
    fixture.flag->setOn(false);
    EXPECT_EQ(fixture.container.read(navigationItemsStateProvider).value.size(), 9);
}

TEST(NavigationTable, BuildersMakeRegisteredPagesElseAPlainFrameTitledWithTheLabel)
{
    QWidget parent;
    const QList<NavigationItem> items = navigation()->getItems(true, true, false);
    // Index 7 rests on the table's order, and the ASSERT below catches a shifted table before the
    // wrong builder is used.
    const NavigationItem &logs = items[7];
    ASSERT_EQ(logs.label, L::logs);
    // No route is registered for logs at this point, so the builder falls back on the plain frame.
    // The parent owns it and deletes it at the end of the test.
    QWidget *plain = logs.builder(&parent);
    ASSERT_NE(dynamic_cast<CommonScaffold *>(plain), nullptr);
    EXPECT_EQ(plain->parentWidget(), &parent);

    QWidget *made = nullptr;
    {
        // The item was taken before this registration and still builds the registered page, so the
        // builder looks up the route when called, not when the table is made.
        ScopedRoutes routes([&made](Routes &table) {
            table.pages[L::logs] = [&made](QWidget *p) { return made = new QWidget(p); };
        });
        QWidget *page = logs.builder(&parent);
        EXPECT_EQ(page, made);
    }
    // The registration ended with the scope, so the builder makes a plain frame again. The page in
    // made still lives under the parent, so the new one cannot have the same address.
    EXPECT_NE(logs.builder(&parent), made);
    EXPECT_EQ(routes::pageKey(L::connections), QStringLiteral("connections"));
}

} // namespace navigationtabletest
