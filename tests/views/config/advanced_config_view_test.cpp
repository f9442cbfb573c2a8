/*
 * Checks the advanced settings page in a mounted scene: which rows it shows, where a tap on each
 * leads, and how it looks at two widths. The scene builds the page, and its helpers read the row
 * texts back from the widgets. Navigation tests put their own page builders into the route table
 * before the scene is created, then tap a row and see which builder ran or which page is on top.
 */
#include "app/views/config/advanced_config_view.h"

#include "app/providers/settings_cells.h"
#include "app/views/config/network_view.h"

#include "tests/support/scoped_routes.h"
#include "tests/views/config/config_scene.h"

#include <gtest/gtest.h>

namespace advancedconfigtest {

using configtest::ConfigScene;

struct AdvancedScene : ConfigScene
{
    explicit AdvancedScene(QSize size = {1000, 700})
        : ConfigScene(size, [](QWidget *parent) { return makeScreen<AdvancedConfigView>(parent); })
    {
    }

    [[nodiscard]] AdvancedConfigView *view() const { return dynamic_cast<AdvancedConfigView *>(page.data()); }

    // Collects the text of every RowText inside each row, in row order. A subtitle built from the
    // same widget would add an entry, so comparing with four titles also rules out further texts.
    [[nodiscard]] QStringList titles() const
    {
        QStringList shown;
        for (ListItem *item : view()->rows())
            for (QWidget *widget : item->findChildren<QWidget *>())
                if (auto *text = dynamic_cast<RowText *>(widget))
                    shown << text->text();
        return shown;
    }
};

TEST(AdvancedConfigView, FourRowsInOrderWhateverTheSettings)
{
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        AdvancedScene s;
        // Both settings are switched together, off in one round and on in the other, and the list
        // must be the same.
        s.container().notifier(appSettingProvider).update([developer](AppSettingProps p) {
            p.developerMode = developer;
            p.openLogs = developer;
            return p;
        });
        s.settle();
        EXPECT_EQ(s.titles(), (QStringList{"Network", "DNS", "Added rules", "Script"}));
    }
}

TEST(AdvancedConfigView, EachRowOpensItsRouteEntry)
{
    struct Case
    {
        const char *title;
        ToolRoute route;
    };
    const Case cases[] = {
        {"Network", ToolRoute::network},
        {"DNS", ToolRoute::dns},
        {"Added rules", ToolRoute::addedRules},
        {"Script", ToolRoute::scripts},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        std::optional<ToolRoute> opened;
        ScopedRoutes routes([&](Routes &table) {
            // Registers all four routes in every round, so a row that leads to the wrong place is
            // reported as that route and not as no route at all. The route is copied into each
            // builder, while `opened` is shared by reference.
            for (const Case &entry : cases)
                table.toolPages[entry.route] = [&opened, route = entry.route](QWidget *parent) {
                    opened = route;
                    return new QWidget(parent);
                };
        });
        AdvancedScene s;
        ListItem *item = s.row(QString::fromLatin1(c.title));
        ASSERT_NE(item, nullptr);
        item->tap();
        s.settle();
        EXPECT_EQ(opened, c.route) << "the DNS row opens the global DNS entry";
    }
}

TEST(AdvancedConfigView, TheNetworkRowOpensTheNetworkPage)
{
    ScopedRoutes routes([](Routes &table) {
        // Uses the real page as the target, where the test above only records the route.
        table.toolPages[ToolRoute::network] = [](QWidget *parent) { return makeScreen<NetworkListView>(parent); };
    });
    AdvancedScene s;
    s.row(QStringLiteral("Network"))->tap();
    s.settle();
    EXPECT_NE(s.top<NetworkListView>(), nullptr);
}

TEST(AdvancedConfigView, Looks)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        AdvancedScene s({width, 600});
        // The width is part of the name, giving advanced-config-400 and advanced-config-1000, so
        // the two sizes do not share one.
        s.expectBoth(QStringLiteral("advanced-config-%1").arg(width));
    }
}

} // namespace advancedconfigtest
