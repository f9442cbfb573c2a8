/*
 * Tests the pure rules that decide how a page's frame looks. frameShapeOf takes the page's
 * placement, what the page offers and its current state, and returns where the primary action, the
 * leading button and a sheet's close or back button go, plus the bottom inset. The last two tests
 * cover the left room kept for window controls, whose OS version comes down the widget tree
 * through a scope.
 */
#include "app/widgets/scaffold/frame_form.h"
#include "app/widgets/scaffold/window_controls.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace frameformtest {

using ui::SheetType;

// Bottom sheets and docked pages put the primary action in the bar; an ordinary page shows it as
// the floating button.
TEST(FrameShape, BarHostedPagesShowThePrimaryInTheBarAndNoFloatingButton)
{
    const FrameInputs primary{.hasActions = true, .hasPrimary = true};
    const FrameShape bottom = frameShapeOf({.sheet = SheetType::bottomSheet, .hasRoute = true}, primary, {});
    EXPECT_TRUE(bottom.primaryInBar);
    EXPECT_EQ(bottom.floatingButton, FrameFloatingButton::none);
    // The bar slot of a bottom sheet is 48 high, against 64 for the docked page below.
    EXPECT_EQ(bottom.barSlotHeight, 48);

    const FrameShape docked = frameShapeOf({.hasRoute = true, .docked = true}, primary, {.bottomInset = 90});
    EXPECT_TRUE(docked.primaryInBar);
    EXPECT_EQ(docked.floatingButton, FrameFloatingButton::none);
    EXPECT_EQ(docked.bottomInset, 90);
    EXPECT_EQ(docked.barSlotHeight, 64);

    // A floating button given by the page wins over the primary action, which does not move into
    // the bar instead.
    const FrameShape both = frameShapeOf({.hasRoute = true}, {.hasFloatingButton = true, .hasPrimary = true}, {});
    EXPECT_EQ(both.floatingButton, FrameFloatingButton::given);
    EXPECT_FALSE(both.primaryInBar);

    const FrameShape normal = frameShapeOf({.sheet = SheetType::page, .hasRoute = true}, primary, {});
    EXPECT_EQ(normal.floatingButton, FrameFloatingButton::primary);
    EXPECT_FALSE(normal.primaryInBar);
    EXPECT_FALSE(normal.compact);
}

// A placement and the page's inputs with the expected outcome. An empty pop means the page has no
// sheet button, as for pages outside a sheet.
struct PopCase
{
    const char *name;
    FramePlacement placement;
    FrameInputs inputs;
    std::optional<SheetPop> pop;
    FrameLeading leading;
};

// On the root page of a sheet, close sits at the end of the row as long as the bar has no other
// buttons, and moves to the front otherwise. Search counts as a button in a side sheet but not in
// a bottom sheet, where it is docked. Pages that are not the root always lead with back.
TEST(FrameShape, SheetPagesPlaceCloseAndBackByTheirPlaceInTheSheet)
{
    // In a paged sheet a page is the root only if it has a route with none before it. A missing
    // route therefore gives back, not close.
    const QList<PopCase> cases{
        {"root sheet page without actions: close ends the row",
         {.sheet = SheetType::sideSheet, .hasRoute = true},
         {},
         SheetPop{.isRoot = true, .trailing = true},
         FrameLeading::none},
        {"root sheet page with an action: close leads",
         {.sheet = SheetType::sideSheet, .hasRoute = true},
         {.hasActions = true},
         SheetPop{.isRoot = true, .trailing = false},
         FrameLeading::sheetPop},
        {"side sheet page with search: close leads",
         {.sheet = SheetType::sideSheet, .hasRoute = true},
         {.hasSearch = true},
         SheetPop{.isRoot = true, .trailing = false},
         FrameLeading::sheetPop},
        {"bottom sheet page with search only: close ends the row",
         {.sheet = SheetType::bottomSheet, .hasRoute = true},
         {.hasSearch = true},
         SheetPop{.isRoot = true, .trailing = true},
         FrameLeading::none},
        {"second page of a paged sheet: back leads",
         {.sheet = SheetType::bottomSheet, .sheetPops = true, .hasRoute = true, .routeHasPrevious = true},
         {},
         SheetPop{.isRoot = false, .trailing = false},
         FrameLeading::sheetPop},
        {"first page of a paged sheet",
         {.sheet = SheetType::bottomSheet, .sheetPops = true, .hasRoute = true},
         {},
         SheetPop{.isRoot = true, .trailing = true},
         FrameLeading::none},
        {"paged sheet page without a route is not its first",
         {.sheet = SheetType::sideSheet, .sheetPops = true},
         {},
         SheetPop{.isRoot = false, .trailing = false},
         FrameLeading::sheetPop},
        {"normal page over another",
         {.hasRoute = true, .routeHasPrevious = true},
         {},
         std::nullopt,
         FrameLeading::routeBack},
        {"first normal page", {.hasRoute = true}, {}, std::nullopt, FrameLeading::none},
        {"page with a back step asking for a button",
         {.hasRoute = true, .routeAsksBack = true},
         {},
         std::nullopt,
         FrameLeading::routeBack},
    };
    for (const PopCase &c : cases) {
        SCOPED_TRACE(c.name);
        const FrameShape shape = frameShapeOf(c.placement, c.inputs, {});
        EXPECT_EQ(shape.form.pop, c.pop);
        EXPECT_EQ(shape.leading, c.leading);
        // Being in a sheet makes the frame compact, except for the page type, which is laid out
        // like an ordinary page.
        EXPECT_EQ(shape.compact, c.placement.sheet.has_value() && *c.placement.sheet != SheetType::page);
    }
}

// Searching replaces the route's back button with its own, and wins when sorting is set as well.
// Sorting alone only hides the leading button.
TEST(FrameShape, SearchAndSortModesOwnTheLeading)
{
    const FramePlacement over{.hasRoute = true, .routeHasPrevious = true};
    EXPECT_EQ(frameShapeOf(over, {}, {.searching = true}).leading, FrameLeading::searchBack);
    EXPECT_FALSE(frameShapeOf(over, {}, {.searching = true, .sorting = true}).leadingHidden);
    const FrameShape sorting = frameShapeOf(over, {.hasPrimary = true}, {.sorting = true, .bottomInset = 10});
    EXPECT_TRUE(sorting.leadingHidden);
    // The leading kind is still worked out while hidden, so readers must check leadingHidden too.
    EXPECT_EQ(sorting.leading, FrameLeading::routeBack);
    // The primary action floats on this page, so its 72 is added to the inset of 10.
    EXPECT_EQ(sorting.bottomInset, 72 + 10);
    EXPECT_TRUE(frameShapeOf(over, {}, {.mobileView = true}).compact);
}

// Extra room at the bottom is added to the given inset: 64 for a docked search, 72 for a floating
// button, nothing otherwise.
TEST(FrameShape, InsetsLeaveRoomForTheDockedSearchOrTheButton)
{
    const FrameShape docked =
        frameShapeOf({.sheet = SheetType::bottomSheet, .hasRoute = true}, {.hasSearch = true}, {.bottomInset = 12});
    EXPECT_TRUE(docked.form.dockedSearch);
    EXPECT_EQ(docked.bottomInset, 64 + 12);
    EXPECT_EQ(frameShapeOf({.hasRoute = true}, {.hasFloatingButton = true}, {.bottomInset = 12}).bottomInset, 72 + 12);
    EXPECT_EQ(frameShapeOf({.hasRoute = true}, {.hasFloatingButton = true}, {}).bottomInset, 72);
    EXPECT_EQ(frameShapeOf({.hasRoute = true}, {}, {.bottomInset = 12}).bottomInset, 12);
    // Search docks at the bottom in a bottom sheet, not in a side sheet.
    EXPECT_FALSE(frameShapeOf({.sheet = SheetType::sideSheet}, {.hasSearch = true}, {}).form.dockedSearch);
}

// The padding is raised to at least 78 only if the page fills the window, the view is not mobile
// and the version is 11 or later. Otherwise the current padding comes back unchanged.
TEST(WindowControlsPadding, ClearsTheControlsOnlyOnAFullWindowDesktopPageFromVersionEleven)
{
    struct Case
    {
        double current;
        bool fills;
        bool mobile;
        int version;
        double padding;
    };
    // A current padding of 90 already exceeds 78 and stays, and the last case keeps its 4 because
    // version 0 does not qualify.
    const QList<Case> cases{
        {0, true, false, 11, 78}, {0, true, false, 14, 78}, {90, true, false, 11, 90}, {0, false, false, 11, 0},
        {0, true, true, 11, 0},   {0, true, false, 10, 0},  {4, true, false, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(windowControlsPadding(c.current, c.fills, c.mobile, c.version), c.padding);
    }
}

TEST(WindowControlsScope, HandsTheVersionDownAndKeepsPaddingWithoutOne)
{
    QWidget root;
    auto *page = new QWidget(&root);
    // With no scope above the page the version reads as 0, which turns the extra padding off.
    EXPECT_EQ(WindowControlsScope::osMajorVersionOf(page), 0);
    auto *scope = new WindowControlsScope(&root, 11);
    EXPECT_EQ(WindowControlsScope::osMajorVersionOf(page), 11);
    // The new version is visible to the next lookup from below, and 10 is just under the limit.
    scope->setValue(10);
    EXPECT_EQ(windowControlsPadding(0, true, false, WindowControlsScope::osMajorVersionOf(page)), 0);
}

} // namespace frameformtest
