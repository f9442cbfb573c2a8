/*
 * Checks how a drag, fling or wheel step is shared between a snapping sheet and the list inside
 * it, and how a ScrollView behaves by itself. Going up, the sheet grows to its top stop before the
 * list scrolls; going down, the list returns to its start before the sheet moves. ListSheet and
 * CustomListSheet push a sheet whose list the tests reach through `list`, and then read the
 * sheet's extent and the list's offset side by side. Time moves only through advance and settle,
 * so the pauses between pointer steps decide the release speed.
 */
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "tests/widgets/sheets/sheet_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>

#include <functional>

namespace {

// A sheet at its lower stop (450 of 800 px) holding a list of 40 rows.
struct ListSheet : SheetScene
{
    ListSheet() { route = pushList(); }

    [[nodiscard]] SnapSheetExtent &extent() { return route->sheet()->extent(); }
    [[nodiscard]] ui::ScrubbableScrollPosition &position() { return *list->position(); }

    SnapSheetRoute *route = nullptr;
};

TEST(SheetScrollHandOff, OneDragOpensTheSheetAndScrollsTheListByTheRest)
{
    ListSheet scene;
    ASSERT_DOUBLE_EQ(scene.extent().pixels(), 450);
    scene.pointer.press(QPoint(200, 600));
    // The finger travels 400 px in steps of 20. The sheet takes 270 of them, from 450 to its top
    // stop at 720, and the list gets the other 130. The 14th step is split: after 13 steps the
    // sheet stands at 710, so it takes 10 px and the list 10.
    for (int y = 580; y >= 200; y -= 20) {
        scene.advance(10ms);
        scene.pointer.move(QPoint(200, y));
    }
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 400 - 270);
    // Resting before the release lets the speed drop to nothing; otherwise the list would fling on
    // and 130 would not hold.
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 200));
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 130);
}

TEST(SheetScrollHandOff, AScrolledListTakesTheDragBackFirst)
{
    ListSheet scene;
    // Opens the sheet to its top stop at 720 first, since the list is to start out scrolled under
    // an open sheet.
    scene.extent().settleTowards(1);
    scene.settle();
    scene.position().jumpTo(1);
    // Down by 100 px in steps of 10: the first step brings the list to its
    // start, the rest moves the sheet.
    scene.pointer.press(QPoint(200, 300));
    for (int y = 310; y <= 400; y += 10) {
        scene.advance(10ms);
        scene.pointer.move(QPoint(200, y));
    }
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 0);
    // The list needs only 1 px of the first step, and the other 9 are not passed on to the sheet.
    // The nine steps left lower it by 90.
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720 - 90);
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 400));
    scene.settle();
    // Released at rest at 630, the sheet goes to the nearer stop: 720 is 90 px away, 450 is 180.
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
}

TEST(SheetScrollHandOff, AFlingOverAnOpenSheetFlingsTheListOnly)
{
    ListSheet scene;
    scene.extent().settleTowards(1);
    scene.settle();
    scene.drag(QPoint(200, 600), QPoint(200, 400), 5, 8ms);
    const double released = scene.position().pixels();
    // The sheet is at its top stop and has nothing to take, so all 200 px reach the list; the
    // fling then has to carry it at least 100 px further.
    EXPECT_DOUBLE_EQ(released, 200);
    EXPECT_TRUE(scene.position().isScrolling());
    scene.settle();
    EXPECT_GT(scene.position().pixels(), released + 100);
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
}

TEST(SheetScrollHandOff, AFlingDownOverAListAtItsStartMovesOnlyTheSheet)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds step;
        std::chrono::milliseconds hold;
        bool closes;
    };
    const Case cases[] = {
        {"slow: settles back on the lowest stop", 20ms, 100ms, false},
        {"fast: closes the sheet", 8ms, 0ms, true},
    };
    for (const Case &c : cases) {
        ListSheet scene;
        scene.drag(QPoint(200, 500), QPoint(200, 600), 5, c.step, c.hold);
        // Read before settling, while the route still exists in both cases: the list must not have
        // moved during the drag itself.
        EXPECT_DOUBLE_EQ(scene.position().pixels(), 0) << c.name;
        scene.settle();
        EXPECT_EQ(!scene.navigator->holds(scene.route), c.closes) << c.name;
        // Once the sheet has closed, its route has left the navigator, so the extent and the list
        // may be read only in the case that stays open.
        if (!c.closes) {
            EXPECT_DOUBLE_EQ(scene.extent().pixels(), 450) << c.name;
            EXPECT_DOUBLE_EQ(scene.position().pixels(), 0) << c.name;
        }
    }
}

TEST(SheetScrollHandOff, WheelStepsOverTheListMoveTheSheetWhileItTakesThem)
{
    ListSheet scene;
    QWidget *viewport = scene.list->viewport();
    sendWheel(viewport, -120);
    // Each wheel step is settled before the next, so that the next one meets a sheet resting on a
    // stop.
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 0);
    // Open: the list scrolls.
    sendWheel(viewport, -120);
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
    EXPECT_GT(scene.position().pixels(), 0);
    // Back at its start, a step up lowers the sheet one stop.
    scene.position().jumpTo(0);
    sendWheel(viewport, 120);
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 450);
}

TEST(SheetScrollHandOff, WhileScrubbingTheSheetTakesNoStep)
{
    ListSheet scene;
    scene.position().setScrubbing(true);
    scene.drag(QPoint(200, 600), QPoint(200, 500), 5, 20ms, 100ms);
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 450);
    // Without scrubbing, these 100 px would have raised the sheet from 450 to 550 and left the
    // list at 0.
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 100);
    sendWheel(scene.list->viewport(), -120);
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 450);
    EXPECT_GT(scene.position().pixels(), 100);
}

TEST(SheetScrollHandOff, ListsInsideASheetGetSheetControllersAndOthersPlainOnes)
{
    SheetScene scene;
    std::unique_ptr<ScrollController> inside;
    SnapSheetRoute *route = scene.push([&](QWidget *parent, SnapSheetScrollController *) {
        auto *box = new QWidget(parent);
        // The kind of controller depends on where the widget sits, so the box is parented into the
        // sheet's content before the call. The starting offset is passed through in both kinds.
        inside = sheetScrollController(box, 30);
        return box;
    });
    auto *sheetController = dynamic_cast<SnapSheetScrollController *>(inside.get());
    ASSERT_NE(sheetController, nullptr);
    EXPECT_EQ(sheetController->extent(), &route->sheet()->extent());
    EXPECT_EQ(inside->initialScrollOffset(), 30);
    const auto outside = sheetScrollController(scene.firstPage, 5);
    EXPECT_EQ(dynamic_cast<SheetScrollController *>(outside.get()), nullptr);
    EXPECT_EQ(outside->initialScrollOffset(), 5);
}

TEST(ScrollView, DragsScrollTheContentExceptWhereAChildTakesThePress)
{
    MotionScene scene;
    scene.window.resize(400, 400);
    auto *view = new ScrollView(&scene.window);
    auto *rows = new TestRows(nullptr, 40);
    auto *field = new QLineEdit(rows);
    field->setGeometry(0, 0, 400, 40);
    view->setWidget(rows);
    view->setGeometry(0, 0, 400, 400);
    scene.window.show();
    TestPointer pointer(&scene.window);
    // On a row: the content moves with the pointer.
    pointer.press(QPoint(200, 300));
    scene.advance(10ms);
    pointer.move(QPoint(200, 200));
    scene.advance(100ms);
    pointer.release(QPoint(200, 200));
    scene.clock.settle();
    EXPECT_DOUBLE_EQ(view->position()->pixels(), 100);
    // The content widget itself is moved, to minus the offset.
    EXPECT_EQ(rows->y(), -100);
    // On the text field (now at the top): the field keeps its press.
    view->position()->jumpTo(0);
    pointer.press(QPoint(50, 20));
    scene.advance(10ms);
    pointer.move(QPoint(50, 300));
    pointer.release(QPoint(50, 300));
    scene.clock.settle();
    EXPECT_DOUBLE_EQ(view->position()->pixels(), 0);
}

TEST(ScrollView, ARecreatedViewResumesAtItsControllersOffset)
{
    MotionScene scene;
    // Larger than any extent here, so the first layout clamps it to the end: 40 rows of 56 px less
    // the 300 px view give 1940.
    ScrollController controller(1e9);
    auto make = [&] {
        auto *view = new ScrollView(&scene.window, &controller);
        view->setWidget(new TestRows(nullptr, 40));
        view->setGeometry(0, 0, 400, 300);
        view->show();
        return view;
    };
    scene.window.show();
    ScrollView *first = make();
    // The largest offset opens at the end.
    EXPECT_DOUBLE_EQ(first->position()->pixels(), 40 * 56 - 300);
    first->position()->jumpTo(500);
    delete first;
    // Deleting the view takes its position off the controller, yet the controller keeps the last
    // offset. The second view therefore opens at 500, not at the 1e9 the controller was built
    // with.
    EXPECT_TRUE(controller.positions().empty());
    ScrollView *second = make();
    EXPECT_DOUBLE_EQ(second->position()->pixels(), 500);
}

// A sheet at its lower stop holding a list built by `make` on the sheet's
// controller.
struct CustomListSheet : SheetScene
{
    explicit CustomListSheet(std::function<ScrollView *(QWidget *, SnapSheetScrollController *)> make)
    {
        // The builder keeps its own copy of `make` and records the view in `list`, which
        // position() reads; a builder that skipped this would leave position() with nothing to
        // dereference.
        route = push([this, make](QWidget *parent, SnapSheetScrollController *controller) {
            list = make(parent, controller);
            return list.data();
        });
    }

    [[nodiscard]] SnapSheetExtent &extent() { return route->sheet()->extent(); }
    [[nodiscard]] ui::ScrubbableScrollPosition &position() { return *list->position(); }

    SnapSheetRoute *route = nullptr;
};

ScrollView *rowsView(QWidget *parent, ScrollController *controller, int rows, int rowHeight = 56,
                     ScrollViewOptions options = {})
{
    auto *view = new ScrollView(parent, controller, nullptr, options);
    view->setWidget(new TestRows(nullptr, rows, QStringLiteral("Sheet row"), rowHeight));
    return view;
}

TEST(SheetScrollHandOff, AListThatFitsLeavesTheDragToTheSheetSurface)
{
    CustomListSheet scene([](QWidget *parent, SnapSheetScrollController *controller) {
        return rowsView(parent, controller, 3);
    });
    ASSERT_DOUBLE_EQ(scene.extent().pixels(), 450);
    // Three rows of 56 px fit the viewport, so there is no extent to scroll and the list does not
    // accept the drag.
    ASSERT_DOUBLE_EQ(scene.position().metrics().maxScrollExtent, 0);
    // Up by 100 over a row: the sheet follows the pointer.
    scene.pointer.press(QPoint(200, 500));
    for (int y = 490; y >= 400; y -= 10) {
        scene.advance(10ms);
        scene.pointer.move(QPoint(200, y));
    }
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 450 + 100);
    EXPECT_FALSE(scene.position().isDragging());
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 400));
    scene.settle();
    // Released at rest at 550, the sheet is 100 px from the lower stop and 170 from the upper one,
    // so it goes back to 450.
    ASSERT_DOUBLE_EQ(scene.extent().pixels(), 450);
    // A fast fling down over the rows closes it.
    scene.drag(QPoint(200, 500), QPoint(200, 700), 5, 8ms);
    scene.settle();
    EXPECT_FALSE(scene.navigator->holds(scene.route));
}

TEST(SheetScrollHandOff, AListThatComesToFitWhileTheSheetGrowsKeepsTheDrag)
{
    SheetScene scene;
    SnapSheetRoute *route = scene.pushList(1);
    SnapSheetExtent &extent = route->sheet()->extent();
    // One row 40 px taller than the viewport at the lower stop.
    scene.list->setWidget(new TestRows(nullptr, 1, QStringLiteral("Tall"), scene.list->viewport()->height() + 40));
    // The overflow of 40 px holds only at the lower stop, because the viewport grows along with
    // the sheet.
    scene.settle();
    ASSERT_DOUBLE_EQ(scene.list->position()->metrics().maxScrollExtent, 40);
    ASSERT_DOUBLE_EQ(extent.pixels(), 450);
    scene.pointer.press(QPoint(200, 600));
    for (int y = 580; y >= 200; y -= 20) {
        scene.advance(10ms);
        scene.pointer.move(QPoint(200, y));
        // At y = 500 the sheet has grown by 100 px, more than the 40 the row overflowed by, so the
        // list has nothing left to scroll in the middle of its own drag.
        if (y == 500)
            EXPECT_DOUBLE_EQ(scene.list->position()->metrics().maxScrollExtent, 0) << "the list fits by now";
    }
    EXPECT_TRUE(scene.list->position()->isDragging()) << "the drag was not cut off";
    // The drag covers 400 px but the sheet takes only 270; the list fits and cannot use the rest.
    EXPECT_DOUBLE_EQ(extent.pixels(), 720) << "the sheet followed up to its top stop";
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 200));
    scene.settle();
    EXPECT_DOUBLE_EQ(extent.pixels(), 720);
    EXPECT_FALSE(extent.isSettling());
}

TEST(SheetScrollHandOff, TheDirectionRulesOfAReversedList)
{
    CustomListSheet scene([](QWidget *parent, SnapSheetScrollController *controller) {
        return rowsView(parent, controller, 40, 56, {.reverse = true});
    });
    auto *position = dynamic_cast<SnapSheetScrollPosition *>(&scene.position());
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(position->axisReversed());
    // Applying sheetDelta twice has to give back the value, so that a delta can be turned into the
    // sheet's terms and back without loss.
    for (double d : {-30.0, 0.0, 12.5})
        EXPECT_DOUBLE_EQ(position->sheetDelta(position->sheetDelta(d)), d);
    EXPECT_DOUBLE_EQ(position->sheetDelta(10), 10);
    // On a reversed list the delta keeps its sign while the velocity changes it, so the two
    // conversions cannot stand in for each other.
    EXPECT_DOUBLE_EQ(position->sheetVelocity(10), -10);
    const double max = position->metrics().maxScrollExtent;
    // Guarantees room for the jump to max - 100 and the 50 px drag below.
    ASSERT_GT(max, 300);
    EXPECT_TRUE(position->contentScrolled()) << "offset 0 shows the end, not the top";
    position->jumpTo(max);
    EXPECT_FALSE(position->contentScrolled());

    // Scrolled 100 px away from its top end: a drag down scrolls the list.
    position->jumpTo(max - 100);
    scene.drag(QPoint(200, 500), QPoint(200, 550), 5, 20ms, 100ms);
    scene.settle();
    // That the sheet stays put also keeps `max` valid, since a taller viewport would shrink the
    // extent.
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 450);
    EXPECT_DOUBLE_EQ(position->pixels(), max - 100 + 50);
    // At its top end, a drag up moves the sheet and a drag down lowers it.
    position->jumpTo(max);
    scene.drag(QPoint(200, 600), QPoint(200, 400), 5, 20ms, 100ms);
    scene.settle();
    // The 200 px raise the sheet from 450 to 650; from there 720 is the nearer stop.
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
}

TEST(SheetScrollHandOff, AReversedListKeepsItsTopRowInPlaceAsTheSheetGrows)
{
    struct Case
    {
        double fromTop;
        double expected;
    };
    // `fromTop` is the offset jumped to, which a reversed list counts from the bottom end of its
    // content. When the viewport grows by 100 px, keeping the top row still means lowering the
    // offset by as much: 250 becomes 150, while 50 would become -50 and is held at 0.
    for (const Case c : {Case{250, 150}, Case{50, 0}}) {
        CustomListSheet scene([](QWidget *parent, SnapSheetScrollController *controller) {
            return rowsView(parent, controller, 40, 56, {.reverse = true});
        });
        ui::ScrubbableScrollPosition &position = scene.position();
        position.jumpTo(c.fromTop);
        scene.settle();
        // Where the content lies under the list's top edge.
        const int top = scene.list->widget()->y();
        const int viewport = scene.list->viewport()->height();
        scene.extent().applyDelta(100);
        scene.settle();
        ASSERT_EQ(scene.list->viewport()->height(), viewport + 100);
        EXPECT_DOUBLE_EQ(position.pixels(), c.expected) << c.fromTop;
        // Where the offset was held at 0 the content had to slide down by the missing 50 px, so
        // its top edge is compared only in the other case.
        if (c.expected > 0)
            EXPECT_EQ(scene.list->widget()->y(), top) << "the top row stays at the list's top edge";
    }
}

TEST(ScrollView, AShortListLeavesTheDragToTheViewAroundItUnlessAlwaysScrollable)
{
    for (const bool always : {false, true}) {
        MotionScene scene;
        scene.window.resize(400, 400);
        auto *outer = new ScrollView(&scene.window);
        auto *column = new TestRows(nullptr, 20);
        std::shared_ptr<const ui::ScrollPhysics> physics;
        // These physics accept a drag even where nothing can scroll, so the inner view keeps it
        // from the outer one.
        if (always)
            physics = std::make_shared<ui::AlwaysScrollableScrollPhysics>();
        auto *inner = new ScrollView(column, nullptr, physics);
        inner->setWidget(new TestRows(nullptr, 2));
        inner->setGeometry(0, 100, 400, 200);
        outer->setWidget(column);
        outer->setGeometry(0, 0, 400, 400);
        scene.window.show();
        TestPointer pointer(&scene.window);
        // The press lands on the inner view, which spans y 100 to 299 and holds only 112 px of
        // rows; the outer one has 1120 px of content in 400.
        pointer.press(QPoint(200, 250));
        for (int y = 240; y >= 150; y -= 10) {
            scene.advance(10ms);
            pointer.move(QPoint(200, y));
        }
        EXPECT_EQ(inner->position()->isDragging(), always);
        EXPECT_EQ(outer->position()->pixels() > 0, !always) << "the outer view scrolls";
        scene.advance(100ms);
        pointer.release(QPoint(200, 150));
        scene.clock.settle();
    }
}

// Content of a height a test sets.
struct Resizable final : QWidget
{
    explicit Resizable(int h)
        : height(h)
    {
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return height; }
    QSize sizeHint() const override { return {400, height}; }
    // Hides QWidget::height() in this type: it is the height the content asks for, not the one it
    // was last laid out with. Setting it tells nobody, so the view has to be laid out again
    // afterwards.
    int height;
};

TEST(ScrollView, ADragIsCutOffWhenNewExtentsNoLongerAcceptIt)
{
    MotionScene scene;
    scene.window.resize(400, 400);
    auto *view = new ScrollView(&scene.window);
    auto *content = new Resizable(440);
    view->setWidget(content);
    view->setGeometry(0, 0, 400, 400);
    scene.window.show();
    TestPointer pointer(&scene.window);
    pointer.press(QPoint(200, 300));
    scene.advance(10ms);
    pointer.move(QPoint(200, 280));
    // The content overflows by 40 px at first, which is what lets the drag start at all.
    ASSERT_TRUE(view->position()->isDragging());
    content->height = 100;
    // At 100 px the content fits the 400 px view, so the new extents leave nothing to drag and the
    // running drag is ended.
    view->relayout();
    EXPECT_FALSE(view->position()->isDragging()) << "released at no speed";
    scene.advance(10ms);
    pointer.move(QPoint(200, 200));
    // The button is still down, but the later move of 80 px must not start the drag again.
    EXPECT_DOUBLE_EQ(view->position()->pixels(), 0);
    pointer.release(QPoint(200, 200));
}

TEST(ScrollView, AReversedViewRunsUpwards)
{
    MotionScene scene;
    scene.window.resize(400, 400);
    auto *view = new ScrollView(&scene.window, nullptr, nullptr, {.reverse = true});
    auto *rows = new TestRows(nullptr, 20);
    view->setWidget(rows);
    view->setGeometry(0, 0, 400, 400);
    scene.window.show();
    // bottom() of a QRect is its last row of pixels, so 399 means flush with the lower edge of the
    // 400 px view.
    EXPECT_EQ(rows->geometry().bottom(), 399) << "offset 0 shows the end at the bottom";
    // A finger moving down shows what lies above: the offset grows.
    TestPointer pointer(&scene.window);
    pointer.press(QPoint(200, 100));
    scene.advance(10ms);
    pointer.move(QPoint(200, 200));
    scene.advance(100ms);
    pointer.release(QPoint(200, 200));
    scene.clock.settle();
    EXPECT_DOUBLE_EQ(view->position()->pixels(), 100);
    EXPECT_EQ(rows->geometry().bottom(), 499);
    // A wheel step down moves the content up, the way it runs.
    const int before = rows->y();
    sendWheel(view->viewport(), -120);
    scene.clock.settle();
    // The finger and the wheel go opposite ways: dragging down raised the offset to 100, and a
    // wheel step down lowers it again.
    EXPECT_LT(view->position()->pixels(), 100);
    EXPECT_LT(rows->y(), before);
    // A short content sits at the bottom.
    view->setWidget(new TestRows(nullptr, 2));
    // Two rows make 112 px, so the content starts at 288 and the gap is left above it.
    EXPECT_EQ(view->widget()->geometry(), QRect(0, 400 - 112, 400, 112));
}

} // namespace
