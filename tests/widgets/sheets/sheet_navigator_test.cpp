/*
 * Checks how far a page counts as covered by the sheet above it, and which navigator and cover a
 * widget finds when it looks outwards. The cover of a route follows the entrance animation of the
 * sheet directly over it and falls back to 0 once that sheet is gone. Each test pushes sheets on a
 * SheetScene and moves its clock by hand, so a half-finished entrance can be read.
 */
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/motion/animation.h"

#include "tests/widgets/sheets/sheet_test_support.h"

#include <gtest/gtest.h>

namespace {

SnapSheetRoute *pushSheet(SheetScene &scene, SnapSheet::Builder builder)
{
    // The navigator takes ownership; the pointer returned is only borrowed and dies with the
    // route. The cast relies on pushRoute handing back the route it was given.
    auto route = std::make_unique<SnapSheetRoute>(ui::ModalBarrierLabels{}, std::move(builder), QColor(0, 0, 0, 82));
    return static_cast<SnapSheetRoute *>(scene.navigator->pushRoute(std::move(route)));
}

QWidget *emptyContent(QWidget *parent, SnapSheetScrollController *)
{
    return new QWidget(parent);
}

TEST(SheetCover, FollowsTheSheetsEntranceAndReadsZeroAfterItCloses)
{
    SheetScene scene;
    ui::Animation &cover = sheetCoverOf(scene.firstPage);
    EXPECT_EQ(cover.value(), 0);
    SnapSheetRoute *sheet = pushSheet(scene, emptyContent);
    scene.advance(200ms);
    // The strict bounds below hold only in mid-entrance, so the test stops here if 200 ms no
    // longer falls inside it.
    ASSERT_TRUE(sheet->animation()->isAnimating());
    EXPECT_GT(cover.value(), 0);
    EXPECT_LT(cover.value(), 1);
    EXPECT_EQ(cover.value(), sheet->animation()->value());
    scene.settle();
    EXPECT_EQ(cover.value(), 1);
    // The route is deleted once its exit has run, so a QPointer watches it; `cover` belongs to the
    // page below and stays readable.
    QPointer<SnapSheetRoute> watched(sheet);
    scene.navigator->pop();
    scene.settle();
    ASSERT_TRUE(watched.isNull());
    EXPECT_EQ(cover.value(), 0);
    EXPECT_TRUE(cover.isDismissed());
}

TEST(SheetCover, ASheetOverASheetTakesTheCoverOfTheSheetBelowOnly)
{
    SheetScene scene;
    ui::Animation &pageCover = sheetCoverOf(scene.firstPage);
    SnapSheetRoute *first = pushSheet(scene, emptyContent);
    scene.settle();
    SnapSheetRoute *second = pushSheet(scene, emptyContent);
    scene.settle();
    EXPECT_EQ(pageCover.value(), 1);
    EXPECT_EQ(SheetCoverRouteMixin::coverOf(first).source(), second->animation());
    scene.navigator->pop();
    scene.settle();
    EXPECT_EQ(SheetCoverRouteMixin::coverOf(first).value(), 0);
    // The first sheet still lies over the page, so closing the second changes only the first one's
    // cover.
    EXPECT_EQ(pageCover.value(), 1);
}

TEST(SheetNavigator, PagesInsideASheetLookOutwards)
{
    SheetScene scene;
    QWidget *inner = nullptr;
    SheetPagesNavigator *pages = nullptr;
    SnapSheetRoute *sheet = pushSheet(scene, [&](QWidget *parent, SnapSheetScrollController *) {
        pages = new SheetPagesNavigator(parent);
        auto *page = new QWidget;
        inner = new QWidget(page);
        pages->add(std::make_unique<ui::PageRoute>(page));
        return pages;
    });
    scene.settle();
    EXPECT_TRUE(isSheetPage(inner));
    EXPECT_FALSE(isSheetPage(scene.firstPage));
    EXPECT_EQ(&sheetNavigatorOf(inner), scene.navigator);
    EXPECT_EQ(&sheetNavigatorOf(scene.firstPage), scene.navigator);
    EXPECT_EQ(&sheetCoverOf(inner), &SheetCoverRouteMixin::coverOf(sheet));
    // The nearest route around `inner` is the page within the sheet, but the lookup passes over it
    // to the sheet's own route.
    EXPECT_NE(&sheetCoverOf(inner), &SheetCoverRouteMixin::coverOf(pages->currentRoute()));
}

TEST(SheetCover, OutsideAnyRouteIsAlwaysDismissed)
{
    QWidget loose;
    EXPECT_EQ(&sheetCoverOf(&loose), &ui::alwaysDismissed());
}

} // namespace
