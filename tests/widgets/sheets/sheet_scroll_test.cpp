#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "tests/widgets/sheets/sheet_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>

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
    for (int y = 580; y >= 200; y -= 20) {
        scene.advance(10ms);
        scene.pointer.move(QPoint(200, y));
    }
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 400 - 270);
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 200));
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), 130);
}

TEST(SheetScrollHandOff, AScrolledListTakesTheDragBackFirst)
{
    ListSheet scene;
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
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720 - 90);
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 400));
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.extent().pixels(), 720);
}

TEST(SheetScrollHandOff, AFlingOverAnOpenSheetFlingsTheListOnly)
{
    ListSheet scene;
    scene.extent().settleTowards(1);
    scene.settle();
    scene.drag(QPoint(200, 600), QPoint(200, 400), 5, 8ms);
    const double released = scene.position().pixels();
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
        EXPECT_DOUBLE_EQ(scene.position().pixels(), 0) << c.name;
        scene.settle();
        EXPECT_EQ(!scene.navigator->holds(scene.route), c.closes) << c.name;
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
    EXPECT_TRUE(controller.positions().empty());
    ScrollView *second = make();
    EXPECT_DOUBLE_EQ(second->position()->pixels(), 500);
}

} // namespace
