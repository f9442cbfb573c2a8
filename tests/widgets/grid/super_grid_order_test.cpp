/*
 * Runs the edit-mode order of a grid through drags, owner updates, removals and additions, without
 * widgets. Entering a card starts a wait; only after 120 ms over it does the working order change,
 * and only the drop reports that order to the owner. The tests read the working order and the
 * reports separately, since a change to the first must not reach the second early.
 */
#include "app/widgets/grid/super_grid_order.h"

#include "platform/ui/motion/frame_ticker.h"

#include "tests/widgets/grid/super_grid_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace std::chrono_literals;

namespace supergridordertest {

using supergridtest::itemsOf;
using supergridtest::keysOf;

// Four cards 0..3 in edit mode on a clock that moves only when told.
class EditOrderTest : public ::testing::Test
{
protected:
    // The report callback is set first, so it would also catch a commit made by the set-up calls;
    // the tests rely on there being none.
    EditOrderTest()
    {
        order.setOnCommitted([this](const std::vector<GridItem> &items) { reports.push_back(keysOf(items)); });
        order.setItems(itemsOf({"0", "1", "2", "3"}));
        order.setEditing(true);
    }

    void wait(std::chrono::milliseconds by) { clock.advance(ui::FrameTime(by)); }

    // A drag script: "e:k" enters card k, "w:n" waits n ms.
    void run(const QStringList &steps)
    {
        // The first two characters choose the action and the rest is its argument: "w:120" waits
        // 120 ms, and "e:3" enters card 3.
        for (const QString &step : steps) {
            const QString arg = step.mid(2);
            if (step.startsWith("e:"))
                order.enter(arg);
            else
                wait(std::chrono::milliseconds(arg.toInt()));
        }
    }

    // Each of these three is built on the one before, so their order must stay.
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    ui::FrameTicker frames{clock};
    supergrid::EditOrder order{frames};
    std::vector<QStringList> reports;
};

struct DragCase
{
    const char *name;
    QString dragged;
    QStringList steps;
    QStringList shown;
};

// In the third script neither wait reaches 120 ms, as entering card 2 restarts it. In the fourth,
// entering card 3 after 60 ms replaces the pending move, so card 1 is never moved over. In the
// fifth nothing cancels the wait, and 30 + 90 reaches 120.
TEST_F(EditOrderTest, DragScriptsReorderOnlyAfterRestingOverACard)
{
    const std::vector<DragCase> cases{
        {"first over last", "0", {"e:3", "w:120"}, {"1", "2", "3", "0"}},
        {"last over first", "3", {"e:0", "w:120"}, {"3", "0", "1", "2"}},
        {"too short over one, then rests on another", "0", {"e:1", "w:119", "e:2", "w:119"}, {"0", "1", "2", "3"}},
        {"crossing one moves only to the second", "0", {"e:1", "w:60", "e:3", "w:120"}, {"1", "2", "3", "0"}},
        {"leaving for empty space still moves", "1", {"e:3", "w:30", "w:90"}, {"0", "2", "3", "1"}},
        {"entering itself does nothing", "2", {"e:2", "w:200"}, {"0", "1", "2", "3"}},
    };
    for (const DragCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Other keys first, so the working order starts from the stored one.
        order.setItems({});
        // With the same keys the working order would be kept, so the empty list in between is what
        // resets it between cases.
        order.setItems(itemsOf({"0", "1", "2", "3"}));
        reports.clear();
        ASSERT_TRUE(order.startDrag(c.dragged));
        run(c.steps);
        EXPECT_EQ(keysOf(order.working()), c.shown);
        // Hovering changes only what is shown; nothing is reported until the drop.
        EXPECT_TRUE(reports.empty());
        ASSERT_TRUE(order.endDrag(c.dragged));
        const bool moved = c.shown != QStringList{"0", "1", "2", "3"};
        // A drop that leaves the order as stored reports nothing.
        ASSERT_EQ(reports.size(), moved ? 1u : 0u);
        if (moved) {
            EXPECT_EQ(reports.front(), c.shown);
        }
        EXPECT_FALSE(order.dragging());
    }
}

TEST_F(EditOrderTest, DropCancelsAPendingHoverAndAStaleDropIsIgnored)
{
    ASSERT_TRUE(order.startDrag("0"));
    order.enter("2");
    wait(60ms);
    // A drop that names a card other than the dragged one is refused and leaves the drag running.
    // The true drop then comes at 60 ms and cancels the wait, so the later 200 ms change nothing.
    EXPECT_FALSE(order.endDrag("1"));
    EXPECT_TRUE(order.dragging());
    EXPECT_TRUE(order.endDrag("0"));
    wait(200ms);
    EXPECT_EQ(keysOf(order.working()), (QStringList{"0", "1", "2", "3"}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditOrderTest, OwnerRebuildDuringADragKeepsTheHoverOrder)
{
    ASSERT_TRUE(order.startDrag("0"));
    run({"e:3", "w:120"});
    auto rebuilt = itemsOf({"0", "1", "2", "3"});
    // Card 2 is at index 2 in the owner's list but at index 1 in the working order, which is where
    // its new span must show up.
    rebuilt[2].crossAxisCellCount = 2;
    order.setItems(rebuilt);
    EXPECT_EQ(keysOf(order.working()), (QStringList{"1", "2", "3", "0"}));
    EXPECT_EQ(order.working()[1].crossAxisCellCount, 2);
    EXPECT_EQ(order.dragging(), QString("0"));
}

TEST_F(EditOrderTest, NewKeysReplaceTheOrderAndLetAGoneCardGo)
{
    ASSERT_TRUE(order.startDrag("0"));
    run({"e:3", "w:120"});
    // The dragged card is not in the new list, so the drag ends by itself and its hover order is
    // dropped without a report.
    order.setItems(itemsOf({"2", "1", "3"}));
    EXPECT_EQ(keysOf(order.working()), (QStringList{"2", "1", "3"}));
    EXPECT_FALSE(order.dragging());
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditOrderTest, EditingOffDuringADragShowsTheStoredOrderAndCommitsNothing)
{
    ASSERT_TRUE(order.startDrag("0"));
    // The last step leaves a second hover pending on top of a finished move, so turning editing
    // off has to undo the one and cancel the other.
    run({"e:3", "w:120", "e:1"});
    order.setEditing(false);
    EXPECT_FALSE(order.dragging());
    EXPECT_FALSE(order.hoverPending());
    EXPECT_EQ(keysOf(order.working()), (QStringList{"0", "1", "2", "3"}));
    wait(200ms);
    EXPECT_EQ(keysOf(order.working()), (QStringList{"0", "1", "2", "3"}));
    // The drag is already over, so a late drop is refused; with editing off no new drag starts
    // either.
    EXPECT_FALSE(order.endDrag("0"));
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(order.startDrag("1"));
}

TEST_F(EditOrderTest, RemovalIsInertDuringADragAndOtherwiseReportsOnce)
{
    ASSERT_TRUE(order.startDrag("0"));
    EXPECT_FALSE(order.remove("2"));
    EXPECT_TRUE(reports.empty());
    // Nothing was hovered, so this drop adds no report and the count below covers the removal
    // alone.
    order.endDrag("0");

    EXPECT_TRUE(order.remove("2"));
    EXPECT_FALSE(order.remove("gone"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front(), (QStringList{"0", "1", "3"}));
}

TEST_F(EditOrderTest, AppendingAHeldKeyChangesNothing)
{
    // The key alone decides: a different span does not make the card new. An append that succeeds
    // reports the whole order at once.
    EXPECT_FALSE(order.append(GridItem{nullptr, "1", 2}));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(order.append(GridItem{nullptr, "4", 2}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front(), (QStringList{"0", "1", "2", "3", "4"}));
}

} // namespace supergridordertest
