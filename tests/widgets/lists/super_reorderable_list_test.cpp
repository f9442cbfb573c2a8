#include "tests/widgets/lists/reorder_test_support.h"
#include "platform/ui/controls/vstack.h"

#include <gtest/gtest.h>

namespace reordertest {
namespace {

using Moves = std::vector<std::pair<int, int>>;
const QList<QString> kFirstToLast{"B", "C", "A"};

// Dragging the first of three rows below the last: one report, (0, 2), the
// final index counted after the removal, for each way of starting a drag.
TEST(SuperSliverReorderableList, HandleDragOfTheFirstRowBelowTheLast)
{
    ListScene scene(3, Grip::handle);
    const QPoint from = scene.handleOf(0);
    scene.pointer.press(from);
    EXPECT_TRUE(scene.list->isDragging());
    const QPoint below = from + QPoint(0, 3 * 56);
    scene.glide(from, below);
    EXPECT_EQ(scene.list->dropIndex(), 2);
    scene.pointer.release(below);
    scene.settle();
    EXPECT_FALSE(scene.list->isDragging());
    EXPECT_EQ(scene.moves, (Moves{{0, 2}}));
    EXPECT_EQ(scene.items, kFirstToLast);
    // The rows kept their widgets and now sit in the new order.
    EXPECT_EQ(scene.row(0)->objectName(), "B");
    EXPECT_EQ(scene.row(2)->objectName(), "A");
    EXPECT_DOUBLE_EQ(scene.list->rowRect(2).top(), 112);
    EXPECT_EQ(ReorderableItemScope::nearest(scene.row(2))->value().index, 2);
}

TEST(SuperSliverReorderableList, LongPressDragOfTheFirstRowBelowTheLast)
{
    ListScene scene(3, Grip::longPress);
    const QPoint from = scene.over(0);
    scene.pointer.press(from);
    scene.advance(holdInterval());
    ASSERT_TRUE(scene.list->isDragging());
    const QPoint below = from + QPoint(0, 3 * 56);
    scene.glide(from, below);
    scene.pointer.release(below);
    scene.settle();
    EXPECT_EQ(scene.moves, (Moves{{0, 2}}));
    EXPECT_EQ(scene.items, kFirstToLast);
}

TEST(SuperSliverReorderableList, KeyboardMovesOfTheFirstRowBelowTheLast)
{
    ListScene scene(3, Grip::handle);
    QApplication::setActiveWindow(&scene.window);
    SortHandle *handle = scene.row(0)->handle;
    handle->setFocus();
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space})
        QTest::keyClick(handle, key);
    scene.settle();
    // The third Down finds the row last already.
    EXPECT_EQ(scene.moves, (Moves{{0, 1}, {1, 2}}));
    EXPECT_EQ(scene.items, kFirstToLast);
    EXPECT_EQ(handle->index(), 2);
    EXPECT_TRUE(handle->hasFocus());
}

TEST(SuperSliverReorderableList, APressShorterThanTheHoldStartsNoDrag)
{
    ListScene scene(3, Grip::longPress);
    const QPoint from = scene.over(0);
    scene.pointer.press(from);
    scene.advance(holdInterval() - 20ms);
    scene.pointer.move(from + QPoint(0, 3));
    scene.pointer.release(from + QPoint(0, 3));
    scene.advance(holdInterval());
    EXPECT_FALSE(scene.list->isDragging());
    // Moving beyond the slop within the hold leaves the press to the scroll view.
    scene.pointer.press(from);
    scene.advance(50ms);
    scene.pointer.move(from + QPoint(0, 30));
    scene.advance(holdInterval());
    EXPECT_FALSE(scene.list->isDragging());
    scene.pointer.release(from + QPoint(0, 30));
    scene.settle();
    EXPECT_TRUE(scene.moves.empty());
}

TEST(SuperSliverReorderableList, TheOtherRowsGlideAsideAndTheLiftedRowKeepsItsSlot)
{
    ListScene scene(3, Grip::handle);
    const QPoint from = scene.handleOf(0);
    scene.pointer.press(from);
    // The dragged row is drawn lifted: its slot carries the proxy marker.
    ASSERT_NE(ProxyDecoratorProvider::nearest(scene.row(0)), nullptr);
    scene.glide(from, from + QPoint(0, 60));
    EXPECT_EQ(scene.list->dropIndex(), 1);
    // B glides up into the first place over 250 ms, C stays.
    EXPECT_LT(scene.list->rowRect(1).top(), 56);
    scene.advance(300ms);
    EXPECT_DOUBLE_EQ(scene.list->rowRect(1).top(), 0);
    EXPECT_DOUBLE_EQ(scene.list->rowRect(2).top(), 112);
    EXPECT_NE(scene.list->rowWidget(0), nullptr);
    scene.pointer.release(from + QPoint(0, 60));
    scene.settle();
    EXPECT_EQ(scene.moves, (Moves{{0, 1}}));
    EXPECT_EQ(ProxyDecoratorProvider::nearest(scene.row(1)), nullptr);
}

TEST(SuperSliverReorderableList, ADragHeldAtTheBottomEdgeScrollsUntilReleased)
{
    ListScene scene(300, Grip::handle);
    const QPoint from = scene.handleOf(0);
    scene.pointer.press(from);
    const QPoint edge(from.x(), 290);
    scene.glide(from, edge);
    scene.advance(500ms);
    const double scrolled = scene.position().pixels();
    EXPECT_GT(scrolled, 100);
    EXPECT_TRUE(scene.list->isAutoScrolling());
    scene.advance(500ms);
    EXPECT_GT(scene.position().pixels(), scrolled);
    // The lifted row stays under the pointer while the list moves.
    EXPECT_NEAR(scene.list->proxyRect().center().y() - scene.position().pixels(), 290, 1);
    scene.pointer.release(edge);
    scene.settle();
    const double dropped = scene.position().pixels();
    scene.advance(500ms);
    EXPECT_DOUBLE_EQ(scene.position().pixels(), dropped);
    ASSERT_EQ(scene.moves.size(), 1u);
    EXPECT_EQ(scene.moves[0].first, 0);
    EXPECT_EQ(scene.items.at(scene.moves[0].second), "A");
    EXPECT_EQ(scene.moves[0].second, scene.list->extents().rowAt(dropped + 290));
}

// 500 rows of 40, 60 and 80 px under an estimate of 56: only the rows in
// view and the 250 px around it are built and measured.
TEST(SuperSliverReorderableList, ALongListBuildsOnlyTheRowsInView)
{
    ListScene scene(500, Grip::none, [](int i) { return 40 + 20 * (i % 3); });
    auto expectBuiltAround = [&](double offset) {
        const std::vector<int> rows = scene.list->builtRows();
        const auto range = scene.list->extents().rowsIn(offset - 250, offset + 300 + 250);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), range.first);
        EXPECT_EQ(rows.back(), range.last);
        EXPECT_EQ(int(rows.size()), range.last - range.first + 1);
    };
    expectBuiltAround(0);
    EXPECT_LT(scene.built, 20);
    EXPECT_EQ(scene.list->extents().measuredCount(), scene.built);
    scene.position().jumpTo(12000);
    scene.settle();
    expectBuiltAround(scene.position().pixels());
    EXPECT_LT(scene.list->builtRows().size(), 20u);
    EXPECT_LT(scene.list->extents().measuredCount(), 40);
}

TEST(SuperSliverReorderableList, RowsMeasuredLaterKeepTheRowUnderThePointerInPlace)
{
    ListScene scene(500, Grip::none, [](int i) { return 40 + 20 * (i % 3) + (i % 7); });
    scene.position().jumpTo(12000);
    scene.settle();
    const double pointerY = 150;
    const int under = scene.list->extents().rowAt(scene.position().pixels() + pointerY);
    const double shownTop = scene.list->rowRect(under).top() - scene.position().pixels();
    const double totalBefore = scene.list->extents().totalExtent();
    const int measuredBefore = scene.list->extents().measuredCount();
    // Up by 200 px: the rows coming into view above are measured now.
    scene.position().jumpTo(scene.position().pixels() - 200);
    scene.settle();
    ASSERT_GT(scene.list->extents().measuredCount(), measuredBefore);
    ASSERT_NE(scene.list->extents().totalExtent(), totalBefore);
    EXPECT_DOUBLE_EQ(scene.list->rowRect(under).top() - scene.position().pixels(), shownTop + 200);
    // A row in view that grows moves only the rows below it.
    TestRow *grown = scene.row(under);
    const double below = scene.list->rowRect(under + 1).top();
    const double top = scene.list->rowRect(under).top();
    grown->setRowHeight(grown->height() + 30);
    scene.settle();
    EXPECT_DOUBLE_EQ(scene.list->rowRect(under).top(), top);
    EXPECT_DOUBLE_EQ(scene.list->rowRect(under + 1).top(), below + 30);
    EXPECT_EQ(grown->height(), int(scene.list->extents().extentOf(under)));
}

TEST(SuperSliverReorderableList, EscapeCancelsADragWithoutAReport)
{
    ListScene scene(3, Grip::handle);
    const QPoint from = scene.handleOf(0);
    scene.pointer.press(from);
    scene.glide(from, from + QPoint(0, 120));
    ASSERT_EQ(QWidget::keyboardGrabber(), scene.list);
    QTest::keyClick(scene.list, Qt::Key_Escape);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    scene.pointer.release(from + QPoint(0, 120));
    scene.settle();
    EXPECT_TRUE(scene.moves.empty());
    EXPECT_EQ(scene.row(0)->objectName(), "A");
    EXPECT_DOUBLE_EQ(scene.list->rowRect(1).top(), 56);
}

} // namespace
} // namespace reordertest

namespace reordertest {
namespace {

TEST(SuperSliverReorderableList, NewItemsEndADragWithoutAReport)
{
    ListScene scene(3, Grip::handle);
    const QPoint from = scene.handleOf(0);
    scene.pointer.press(from);
    scene.glide(from, from + QPoint(0, 120));
    ASSERT_EQ(scene.list->dropIndex(), 2);
    scene.items = {"X", "Y", "Z", "W"};
    scene.list->setItemCount(4);
    scene.pointer.release(from + QPoint(0, 120));
    scene.settle();
    EXPECT_FALSE(scene.list->isDragging());
    EXPECT_TRUE(scene.moves.empty());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(scene.list->builtRows(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(scene.row(3)->objectName(), "W");
    EXPECT_DOUBLE_EQ(scene.list->rowRect(0).top(), 0);
}

} // namespace
} // namespace reordertest

// Inside a column of the scroll view's content (a header above it), the
// list builds the rows in the viewport, not every row of the column, and
// follows the view's scrolling and its viewport's height.
TEST(SuperSliverReorderableListNested, BuildsOnlyTheRowsInTheViewport)
{
    MotionScene motion;
    motion.window.resize(400, 300);
    auto *view = new ScrollView(&motion.window);
    view->resize(400, 300);
    int built = 0;
    auto *list = new SuperSliverReorderableList(
        [&built](int index) {
            ++built;
            return new reordertest::TestRow(QStringLiteral("Row %1").arg(index), 50, reordertest::Grip::none);
        },
        1000, {}, SuperSliverReorderableList::Options{.estimatedExtent = 50, .cacheExtent = 100});
    auto *column = new ui::VStack;
    auto *header = new QWidget;
    header->setFixedHeight(200);
    column->add(header);
    column->add(list);
    view->setWidget(column);
    motion.window.show();
    const auto settle = [&motion] {
        runPosted();
        motion.clock.settle();
        runPosted();
    };
    settle();
    // In list coordinates the viewport shows [-200, 100): rows 0 and 1,
    // and the cache below reaches row 3.
    const auto expectBuilt = [&](int first, int last) {
        const std::vector<int> rows = list->builtRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), first);
        EXPECT_EQ(rows.back(), last);
    };
    expectBuilt(0, 3);
    // Rows of a first pass, before the column was in the view, are dropped
    // again; nowhere near the column's thousand.
    EXPECT_LT(built, 20);

    view->position()->jumpTo(200 + 50 * 500);
    settle();
    // [25000, 25300) and 100 either side: rows 498 to 507.
    expectBuilt(498, 507);

    view->resize(400, 600);
    settle();
    expectBuilt(498, 513);
    EXPECT_LT(built, 40);
}

// With reuse, a row that scrolls out is given to one that scrolls in: every
// row in view shows its own item at its own index and height, wherever the
// view jumps; a row the callback refuses goes, and one is built instead.
TEST(SuperSliverReorderableListReuse, RowsThatLeaveShowTheRowsThatComeIn)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        reordertest::ListScene *scene = nullptr;
        SuperSliverReorderableList::Options options;
        options.reuseRow = [&](QWidget *row, int index) {
            if (!accepted || !scene)
                return false;
            auto *shown = static_cast<reordertest::TestRow *>(row);
            shown->setName(scene->items.at(index));
            shown->setRowHeight(scene->heightOf(index));
            return true;
        };
        reordertest::ListScene held(500, reordertest::Grip::none, [](int i) { return 40 + 20 * (i % 3); },
                                    options);
        scene = &held;
        const QPointer<QWidget> first = held.row(0);
        const int builtFirst = held.built;
        int builtBeforeAgain = 0;
        // The same jumps twice: the second time, rows that left serve all.
        for (int round = 0; round < 2; ++round) {
            builtBeforeAgain = held.built;
            for (const double offset : {3000.0, 3056.0, 12000.0, 0.0}) {
                held.position().jumpTo(offset);
                held.settle();
                const std::vector<int> rows = held.list->builtRows();
                ASSERT_FALSE(rows.empty());
                for (const int index : rows) {
                    QWidget *row = held.row(index);
                    ASSERT_NE(row, nullptr) << index;
                    EXPECT_EQ(row->objectName(), held.items.at(index));
                    EXPECT_EQ(ReorderableItemScope::nearest(row)->value().index, index);
                    EXPECT_EQ(held.list->rowRect(index).height(), held.heightOf(index)) << index;
                    EXPECT_TRUE(row->isVisible());
                }
            }
        }
        if (accepted) {
            EXPECT_TRUE(first) << "the first row was kept and shown again";
            EXPECT_EQ(held.built, builtBeforeAgain) << "jumps seen before rebind rows, they build none";
        } else {
            EXPECT_GT(held.built, 2 * builtFirst) << "refused rows are built again";
        }
    }
}

// With a fixed extent every row takes it, whatever its own height.
TEST(SuperSliverReorderableListFixed, RowsTakeTheFixedExtentUnmeasured)
{
    reordertest::ListScene scene(100, reordertest::Grip::none, [](int) { return 80; },
                                 SuperSliverReorderableList::Options{.estimatedExtent = 50, .fixedExtent = true});
    EXPECT_EQ(scene.list->rowRect(3), QRectF(0, 150, scene.list->width(), 50));
    EXPECT_EQ(scene.list->extents().totalExtent(), 5000);
    EXPECT_EQ(scene.list->rowWidget(3)->height(), 50);
}
