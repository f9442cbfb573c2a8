/*
 * Pins the starting values of the app state, including how many entries its feeds may hold, and
 * how navigation items compare when they carry a callback.
 */
#include "app/models/app_state.h"

#include <gtest/gtest.h>

namespace {

TEST(AppState, StartsEmptyWithTheFeedCapacities)
{
    const AppState state;
    EXPECT_EQ(state.pageLabel, PageLabel::dashboard);
    EXPECT_EQ(state.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(state.totalTraffic, Traffic{});
    EXPECT_TRUE(state.groups.isEmpty() && state.delayMap.isEmpty() && state.providers.isEmpty());
    EXPECT_TRUE(state.requests.isEmpty() && state.logs.isEmpty() && state.traffics.isEmpty());
    EXPECT_EQ(state.requests.maxLength(), 2000);
    EXPECT_EQ(state.logs.maxLength(), 5000);
    EXPECT_EQ(state.traffics.maxLength(), 30);
    // Just the start of the text is compared, so fields printed later can change freely.
    EXPECT_TRUE(state.toString().startsWith(QStringLiteral("AppState(isInit: false, pageLabel: PageLabel.dashboard")));
}

TEST(AppState, CallbacksEqualOnlyThemselves)
{
    const Glyph add({GlyphPolyline{.vertices = {{12, 5}, {12, 19}}, .role = GlyphRole::line}});
    const PageBuilder builder([](QWidget *) -> QWidget * { return nullptr; });
    const NavigationItem item{.glyph = add, .builder = builder, .modes = {NavigationItemMode::desktop}};
    EXPECT_EQ(item, item.copyWith([](NavigationItem &) {}));
    // The unchanged copy shares its builder and stays equal; a newly made builder differs, even
    // with glyph and modes the same.
    EXPECT_NE(item, item.copyWith([](NavigationItem &i) { i.builder = PageBuilder([](QWidget *p) { return p; }); }));
}

} // namespace
