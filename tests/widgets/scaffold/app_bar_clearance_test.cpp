/*
 * Checks that AppBarClearance moves its child below the app bar and zeroes the top insets the
 * child sees, so nested content does not pad for the same space twice.
 */
#include "app/widgets/scaffold/scaffold.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <gtest/gtest.h>

namespace appbarclearancetest {

TEST(AppBarClearance, PadsByTheBarAndClearsTheInsetsInside)
{
    ScreenScene scene("scaffold");
    auto *page = kittest::pageIn(Qt::LeftToRight);
    auto *bar = new ui::FloatingBarScope(page, 100);
    new ui::SafeAreaScope(page, QMarginsF(4, 30, 6, 8));
    auto *inner = new QWidget;
    auto *clearance = new AppBarClearance(page, inner);
    clearance->setGeometry(0, 0, 300, 400);
    scene.mount(page, QSize(300, 400));

    // The bar scope's 100 is the whole inset, without the 30 of the safe area on top: the child
    // starts at 100 and keeps 400 - 100 = 300.
    EXPECT_EQ(inner->geometry(), QRect(0, 100, 300, 300));
    EXPECT_EQ(ui::FloatingBarScope::of(inner), std::optional<double>(0));
    // Only the top margin is cleared; left, right and bottom still reach the child.
    EXPECT_EQ(ui::SafeAreaScope::of(inner), QMarginsF(4, 0, 6, 8));

    bar->setValue(64);
    EXPECT_EQ(clearance->inset(), 64);
    EXPECT_EQ(inner->y(), 64);
}

TEST(AppBarClearance, WithoutABarScopeClearsTheWindowTopAndTheBar)
{
    ScreenScene scene("scaffold");
    auto *page = kittest::pageIn(Qt::LeftToRight);
    new ui::SafeAreaScope(page, QMarginsF(0, 28, 0, 0));
    auto *inner = new QWidget;
    auto *clearance = new AppBarClearance(page, inner);
    clearance->setGeometry(0, 0, 200, 200);
    scene.mount(page, QSize(200, 200));
    // Without a bar scope the inset is the top safe area plus a bar height of 64, here 92.
    EXPECT_EQ(clearance->inset(), 28 + 64);
    EXPECT_EQ(inner->y(), 92);
}

} // namespace appbarclearancetest
