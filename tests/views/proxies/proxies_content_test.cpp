/*
 * Checks what the proxies page derives from its cells and what it builds from the result. The
 * first test reads the content through a container while it changes the cells under it: layout,
 * groups under test, providers and loading. The second skips the cells, hands ready-made contents
 * to the builders of the primary action, the bar actions and the menu, and presses everything they
 * return, so that the counters show which callback each entry carries.
 */
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/views/proxies/proxies_content.h"
#include "app/icons/proxies_glyphs.h"

#include "platform/cells/cells.h"

#include "tests/providers/state/state_test_support.h"

#include <gtest/gtest.h>

namespace proxiescontenttest {

using namespace statetest;

// The content function needs a Ref, which a provider's callback receives, so the test wraps it in
// a cell of its own and reads that.
const cells::Provider<ProxiesPageContent> pageCell{"proxiesPageContentTest",
                                                   [](cells::Ref &ref) { return proxiesPageContent(ref); }};

class ProxiesPageContentCells : public StateCellsTest
{
};

TEST_F(ProxiesPageContentCells, FollowsTypeProvidersLoadingAndTheTestOfTheCurrentTab)
{
    const ProxiesTabControllerState tabs{.groupNames = {"Auto", "Media"}, .currentGroupName = QStringLiteral("Media")};
    auto &container = cells({proxiesTabControllerStateProvider.overrideWithValue(tabs)});
    const auto sub = container.listen(pageCell, [](const ProxiesPageContent &) {});
    // Nothing is under test or loading and no provider is reported, so the content equals a
    // default one even though a current group is set.
    EXPECT_EQ(container.read(pageCell), ProxiesPageContent{});

    container.notifier(delayTestingGroupsProvider).setValue(QSet<QString>{"Auto"});
    EXPECT_FALSE(container.read(pageCell).isTestingCurrent) << "another group's test";
    container.notifier(delayTestingGroupsProvider).setValue(QSet<QString>{"Auto", "Media"});
    EXPECT_TRUE(container.read(pageCell).isTestingCurrent);

    // "Auto" and "Media" are still under test here. Comparing the whole struct shows that the list
    // layout also drops isTestingCurrent, which was true a moment ago.
    changeStyle([](ProxiesStyleProps &p) { p.type = ProxiesType::list; });
    EXPECT_EQ(container.read(pageCell), (ProxiesPageContent{.isTab = false}))
        << "the list layout has no current tab";

    container.notifier(providersProvider).setValue(QList<ExternalProvider>{ExternalProvider{.name = "sub"}});
    container.notifier(loadingProvider(LoadingTag::proxies)).start();
    const ProxiesPageContent loaded = container.read(pageCell);
    EXPECT_TRUE(loaded.hasProviders);
    EXPECT_TRUE(loaded.isLoading);
}

TEST(ProxiesPageActions, TabButtonsOnlyInTheTabLayoutAndProvidersOnlyWhenReported)
{
    const AppLocalizations &texts = currentAppLocalizations();
    struct Case
    {
        // `primary` stands for two buttons, the delay test and the bar's only entry, which come
        // and go together; `busy` is the loading state of the first.
        ProxiesPageContent content;
        bool primary;
        bool busy;
        QList<QString> menu;
    };
    const Case cases[] = {
        {{.isTab = true}, true, false, {"Settings"}},
        {{.isTab = true, .isTestingCurrent = true}, true, true, {"Settings"}},
        {{.isTab = false}, false, false, {"Settings"}},
        {{.isTab = false, .hasProviders = true}, false, false, {"Settings", "External resources"}},
        {{.isTab = true, .hasProviders = true}, true, false, {"Settings", "External resources"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.content.isTab << " providers " << c.content.hasProviders);
        int tested = 0;
        int scrolled = 0;
        int settings = 0;
        int providers = 0;
        const std::optional<IconButtonData> primary =
            proxiesPrimaryAction(c.content, texts, [&tested] { ++tested; });
        const QList<IconButtonData> bar = proxiesBarActions(c.content, texts, [&scrolled] { ++scrolled; });
        const QList<CommonPopupMenuItem> menu =
            proxiesMenuItems(c.content, texts, [&settings] { ++settings; }, [&providers] { ++providers; });
        // These two stop the test on a mismatch, because the block below dereferences `primary`
        // and takes bar[0].
        ASSERT_EQ(primary.has_value(), c.primary);
        ASSERT_EQ(bar.size(), c.primary ? 1 : 0);
        if (primary) {
            EXPECT_EQ(primary->tooltip, QStringLiteral("Delay test"));
            EXPECT_EQ(primary->isLoading, c.busy);
            primary->onPressed();
            EXPECT_EQ(bar[0].tooltip, QStringLiteral("Scroll to selected"));
            EXPECT_FALSE(bar[0].isLoading);
            bar[0].onPressed();
        }
        EXPECT_EQ(tested, c.primary ? 1 : 0);
        EXPECT_EQ(scrolled, c.primary ? 1 : 0);
        QList<QString> labels;
        for (const CommonPopupMenuItem &item : menu) {
            labels.append(item.label);
            item.onPressed();
        }
        // The labels are compared in order, so "External resources" has to come after "Settings".
        EXPECT_EQ(labels, c.menu);
        EXPECT_EQ(settings, 1);
        EXPECT_EQ(providers, c.content.hasProviders ? 1 : 0);
        EXPECT_EQ(menu[0].icon, proxiesglyphs::settingsSliders());
    }
}

} // namespace proxiescontenttest
