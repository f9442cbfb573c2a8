/*
 * Checks the dashboard's setup cards in three steps, from a single card to the whole page. Each
 * card function is first run through a binding host, and the widget it returns must have the
 * expected class and must not be a screen. The profile routes are then called with recording
 * replacements in the route table. Last, a page holding the four cards is checked in light and
 * dark at a wide and a narrow size, with the memory reading fixed so that the picture does not
 * vary between runs.
 */
#include "app/shell/navigation/routes.h"
#include "app/actions/memory_action.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/setup/profiles_card.h"
#include "app/views/dashboard/setup/proxy_groups_card.h"

#include "tests/support/scoped_routes.h"
#include "tests/views/dashboard/card_binding_host.h"
#include "tests/views/dashboard/dashboard_page_support.h"
#include "tests/views/dashboard/setup/setup_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace setupcardstest {

TEST(SetupCards, EachBindingMakesItsPlainCardAndFillsItFromTheCells)
{
    ScreenScene scene("dashboard_setup");
    struct Case
    {
        const char *name;
        dashboardtest::BindingHost::Make make;
        std::function<bool(QWidget *)> isCard;
    };
    const Case cases[] = {
        {"outboundMode", outboundModeCard, [](QWidget *w) { return dynamic_cast<OutboundMode *>(w) != nullptr; }},
        {"proxyGroups", proxyGroupsCard, [](QWidget *w) { return dynamic_cast<ProxyGroupsCard *>(w) != nullptr; }},
        {"profiles", profilesCard, [](QWidget *w) { return dynamic_cast<ProfilesCard *>(w) != nullptr; }},
        {"memoryInfo", memoryInfoCard, [](QWidget *w) { return dynamic_cast<MemoryInfo *>(w) != nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *host = makeScreen<dashboardtest::BindingHost>(&scene.window());
        QWidget *card = host->bind(c.make, &scene.window());
        EXPECT_TRUE(c.isCard(card));
        EXPECT_EQ(dynamic_cast<Screen *>(card), nullptr) << "a card is not a screen";
        // Both go before the next case, so that a card is never tested beside the one made before
        // it.
        delete host;
        delete card;
    }
}

TEST(ProfileRoutes, TheCardsOpenTheProfileScreensThroughTheRouteTable)
{
    // Declared before the scoped routes, whose replacements append to it by reference, so it
    // outlives them.
    QStringList opened;
    ScopedRoutes routes([&opened](Routes &table) {
        table.profile.preview = [&opened](QWidget *, const Profile &p) { opened << QStringLiteral("preview %1").arg(p.id); };
        table.profile.rename = [&opened](QWidget *, const Profile &p) { opened << QStringLiteral("rename %1").arg(p.id); };
    });
    // A null widget is enough here, since the replacements ignore their first argument and record
    // only the profile's id.
    routes::previewProfile(nullptr, Profile{.id = 4});
    routes::renameProfile(nullptr, Profile{.id = 6});
    EXPECT_EQ(opened, (QStringList{"preview 4", "rename 6"}));
}

// This process reads 96 MiB.
class FixedMemoryAction final : public MemoryAction
{
public:
    using MemoryAction::MemoryAction;

protected:
    // 96 * 1024 * 1024 is 100,663,296 bytes; the cast comes first, so the product is computed in
    // 64 bits.
    qint64 appResidentMemory() override { return qint64(96) * 1024 * 1024; }
};

TEST(SetupCardsScreens, TheDashboardWithTheSetupCardsWideAndNarrow)
{
    const QList<DashboardWidget> stored{DashboardWidget::outboundMode, DashboardWidget::proxyGroups,
                                        DashboardWidget::profiles, DashboardWidget::memoryInfo};
    // A fixed reading instead of this process's own.
    const cells::Override memory = memoryActionProvider.overrideWith([](cells::Ref &ref) -> std::shared_ptr<MemoryAction> {
        return std::make_shared<FixedMemoryAction>(ref.container());
    });
    for (const QSize size : {QSize(1200, 640), QSize(400, 900)}) {
        dashboardpagetest::PageScene s(stored, size, true, {.overrides = {memory}});
        s.scene.settle();
        // Only the width enters the name, giving page-setup-cards-1200 and page-setup-cards-400,
        // so a further size needs a width of its own.
        dashboardtest::expectLightAndDark(s.scene, QStringLiteral("page-setup-cards-%1").arg(size.width()));
    }
}

} // namespace setupcardstest
