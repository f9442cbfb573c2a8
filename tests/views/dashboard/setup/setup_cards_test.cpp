#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/setup/outbound_mode.h"
#include "app/views/dashboard/setup/profiles_card.h"
#include "app/views/dashboard/setup/proxy_groups_card.h"
#include "app/views/dashboard/setup/setup_cards.h"
#include "app/views/profiles/profile_entries.h"

#include "tests/support/log_capture.h"
#include "tests/views/dashboard/dashboard_page_support.h"
#include "tests/views/dashboard/setup/setup_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace setupcardstest {

TEST(SetupCards, InstalledCardsFillTheirRegistryEntriesAndAnEmptyFactoryRestoresThePlainCard)
{
    ScreenScene scene("dashboard_setup");
    installSetupCards();
    struct Case
    {
        DashboardWidget kind;
        std::function<bool(QWidget *)> isCard;
    };
    const Case cases[] = {
        {DashboardWidget::outboundMode, [](QWidget *w) { return dynamic_cast<OutboundMode *>(w) != nullptr; }},
        {DashboardWidget::proxyGroups, [](QWidget *w) { return dynamic_cast<ProxyGroupsCard *>(w) != nullptr; }},
        {DashboardWidget::profiles, [](QWidget *w) { return dynamic_cast<ProfilesCard *>(w) != nullptr; }},
        {DashboardWidget::memoryInfo, [](QWidget *w) { return dynamic_cast<MemoryInfo *>(w) != nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(dashboardKeyOf(c.kind).toStdString());
        std::unique_ptr<QWidget> card(dashboardWidgetCardOf(c.kind, &scene.window()));
        EXPECT_TRUE(c.isCard(card.get()));
    }
    for (const Case &c : cases)
        setDashboardCardFactory(c.kind, {});
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> card(dashboardWidgetCardOf(c.kind, &scene.window()));
        EXPECT_FALSE(c.isCard(card.get()));
    }
    // A card of the page's own is never replaced by installing these.
    installSetupCards();
    std::unique_ptr<QWidget> speed(dashboardWidgetCardOf(DashboardWidget::networkSpeed, &scene.window()));
    EXPECT_EQ(dynamic_cast<OutboundMode *>(speed.get()), nullptr);
}

TEST(ProfileEntries, AnEmptyEntryOpensNothingAndLogsAnInstalledOneGetsItsArguments)
{
    profileEntries() = {};
    LogCapture log;
    openAddProfilePage(nullptr);
    openProfilePreview(nullptr, 4);
    openCustomProfile(nullptr, 5);
    openNewCustomProfile(nullptr);
    openRenameProfile(nullptr, 6);
    const QString lines = log.lines().join('\n');
    for (const char *entry :
         {"showAddProfilePage", "showProfilePreview", "showCustomProfileSheet", "createCustomProfile", "renameProfile"})
        EXPECT_TRUE(lines.contains(QStringLiteral("no entry for ") + entry)) << entry << lines.toStdString();

    QStringList opened;
    profileEntries().showProfilePreview = [&opened](QWidget *, qint64 id) { opened << QStringLiteral("preview %1").arg(id); };
    profileEntries().renameProfile = [&opened](QWidget *, qint64 id) { opened << QStringLiteral("rename %1").arg(id); };
    openProfilePreview(nullptr, 4);
    openRenameProfile(nullptr, 6);
    EXPECT_EQ(opened, (QStringList{"preview 4", "rename 6"}));
    profileEntries() = {};
}

TEST(SetupCardsScreens, TheDashboardWithTheSetupCardsWideAndNarrow)
{
    installSetupCards();
    // A fixed reading instead of this process's own.
    setDashboardCardFactory(DashboardWidget::memoryInfo, [](QWidget *parent) {
        return new MemoryInfo(parent, {.appResident = [] { return qint64(96) * 1024 * 1024; }});
    });
    const QList<DashboardWidget> stored{DashboardWidget::outboundMode, DashboardWidget::proxyGroups,
                                        DashboardWidget::profiles, DashboardWidget::memoryInfo};
    for (const QSize size : {QSize(1200, 640), QSize(400, 900)}) {
        dashboardpagetest::PageScene s(stored, size);
        s.scene.settle();
        dashboardtest::expectLightAndDark(s.scene, QStringLiteral("page-setup-cards-%1").arg(size.width()));
    }
    installSetupCards();
}

} // namespace setupcardstest
