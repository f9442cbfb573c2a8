/*
 * Drives a SuperGrid with synthetic mouse events and a test-controlled clock, and checks
 * reordering, edit mode, the shake, and the flights of added or dropped cards. GridScene owns the
 * setup: it builds the cards, records the key order of each change report, and keeps the pressed
 * slot and pointer so that press, moveTo and release form one gesture in that order. Time passes
 * through wait and settle, which also run posted events, so a check made before either sees what
 * the grid did synchronously. The scene does not feed reports back into the grid; a test that
 * needs the owner's answer calls setItems itself.
 */
#include "app/widgets/grid/super_grid.h"

#include "app/widgets/boxes/defer_pointer.h"
#include "app/widgets/grid/motion_grid.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/boxes/snapshot.h"
#include "app/widgets/grid/super_grid_flight.h"
#include "app/widgets/grid/super_grid_motion.h"
#include "app/widgets/grid/super_grid_paint.h"

#include "platform/ui/scroll/scroll_position.h"
#include "platform/ui/route/window_overlay.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/widgets/scroll/scroll_bar_test_support.h"
#include "tests/widgets/grid/super_grid_test_cards.h"
#include "tests/widgets/grid/super_grid_test_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace supergridwidgettest {

using supergridtest::keysOf;

// Cards of 80 px in three columns 10 px apart: the grid is 328 px wide, so
// its cards are 100 px wide at x 0, 110 and 220 of the cards' area (8 px
// below the grid's top), rows 90 px apart. Optionally inside a kit scroll
// view of `viewport` px.
struct GridScene : MotionScene
{
    // A `viewport` of 0 puts the grid straight into a 400 by 500 window and leaves `view` null. A
    // positive value sets both the window's and the scroll view's height, so a page taller than
    // that can scroll.
    explicit GridScene(QStringList keys = {"a", "b", "c", "d"}, int viewport = 0)
    {
        window.resize(400, viewport > 0 ? viewport : 500);
        grid = new SuperGrid;
        grid->setCrossAxisCount(3);
        grid->setSpacing(10);
        grid->setRevealInsets(QMarginsF(0, 16, 0, 16));
        // Connected before the first setItems, so a report caused by merely filling the grid would
        // also land in `reports` and fail the tests that expect none.
        grid->setOnChanged([this](std::vector<GridItem> items) { reports.push_back(keysOf(items)); });
        grid->setItems(itemsOf(keys));
        if (viewport > 0) {
            view = new ScrollView(&window);
            view->setGeometry(0, 0, 328, viewport);
            view->setWidget(grid);
        } else {
            grid->setParent(&window);
            grid->setGeometry(20, 20, 328, 400);
        }
        window.show();
        // Slots need their final geometry before a test asks for a card's centre, so the
        // constructor returns only after layout and first animations have run.
        settle();
    }

    // Returns the same widget each time a key is asked for, as an owner rebuilding its list around
    // existing cards would. `height` therefore counts only on the first request for a key.
    std::vector<GridItem> itemsOf(const QStringList &keys, int height = 80)
    {
        std::vector<GridItem> items;
        for (const QString &key : keys) {
            // A reference into the map, so the card created below is stored under its key without
            // a second lookup. The press counter's address can be handed out because std::map
            // keeps its elements in place when others are inserted.
            QWidget *&child = cards[key];
            if (!child)
                child = supergridcards::card(key, height, &presses[key]);
            items.push_back(GridItem{child, key, 1});
        }
        return items;
    }

    // The shake never ends: while it runs, long enough for glides and
    // flights to end.
    void settle()
    {
        // Several rounds, because posted events can start new animations and a finished animation
        // can post further work.
        for (int round = 0; round < 4; ++round) {
            runPosted();
            // clock.settle() is kept for a grid at rest; with the shake running, each round
            // advances a fixed 500 ms instead, 2 s over the four rounds.
            if (grid && grid->isShaking())
                advance(500ms);
            else
                clock.settle();
        }
        runPosted();
    }
    // Advances first and runs posted events afterwards, so whatever the elapsed time triggered has
    // been delivered when the caller checks.
    void wait(std::chrono::milliseconds by)
    {
        advance(by);
        runPosted();
    }

    // Global coordinates, taken from where the slot is at the time of the call. After a reorder or
    // a scroll the same key can give another point.
    QPointF centreOf(const QString &key) const
    {
        QWidget *slot = grid->slotOf(key);
        return slot->mapToGlobal(QRectF(slot->rect()).center());
    }
    // An empty cell of the second row.
    QPointF emptySpace() const { return grid->motionGrid()->mapToGlobal(QPointF(160, 130)); }

    // Starts a gesture: records the slot and the global pointer that moveTo and release rely on,
    // so it has to come before either of them. `offset` shifts the grip away from the card's
    // centre.
    void press(const QString &key, QPointF offset = {})
    {
        held = grid->slotOf(key);
        pointer = centreOf(key) + offset;
        sendMouse(held, QEvent::MouseButtonPress, held->mapFromGlobal(pointer));
    }
    // Moves go to the pressed holder, as the window's implicit grab sends them.
    void moveTo(QPointF global)
    {
        pointer = global;
        sendMouse(held, QEvent::MouseMove, held->mapFromGlobal(global));
        runPosted();
    }
    // Lets go at the last pointer position and runs no posted events, so a test can look at the
    // grid's state right at the drop.
    void release() { sendMouse(held, QEvent::MouseButtonRelease, held->mapFromGlobal(pointer)); }

    // Needs a scene built with a viewport, since `view` is null otherwise.
    [[nodiscard]] double scrolled() const { return view->position()->pixels(); }

    SuperGrid *grid = nullptr;
    ScrollView *view = nullptr;
    std::map<QString, QWidget *> cards;
    std::map<QString, int> presses;
    std::vector<QStringList> reports;
    // The slot last pressed. It stays the target of moves and of the release even when the pointer
    // is over another card.
    QWidget *held = nullptr;
    // Global, so it keeps its meaning when slots move or the page scrolls under it.
    QPointF pointer;
};

// One step of a drag: the pointer goes over a card (its key), to empty
// space ("") or back where it took the card ("home"), then rests.
struct Step
{
    QString over;
    int restMs = 0;
};

// One gesture and the order it should leave behind. Taking the dragged key out and putting it at
// the hovered card's index gives that order: a over d turns a b c d into b c d a.
struct ReorderCase
{
    const char *name;
    QString dragged;
    std::vector<Step> steps;
    // Empty: the drop reports nothing.
    QStringList reported;
};

// A hover has to last 120 ms before the order changes, and however many cards were crossed the
// drop makes a single report. Each case gets a new scene, so no order or report carries over.
TEST(SuperGridReorder, HoverMovesAfter120MsAndTheDropReportsOnce)
{
    // In the crossing case b gets only 60 ms and is skipped, while c gets its 120 ms, giving b c a
    // d. In the empty-space case c also gets only 60 ms, but going to empty space does not cancel
    // the pending move: it still happens during the 120 ms that follow.
    const ReorderCase cases[] = {
        {"first over last", "a", {{"d", 120}}, {"b", "c", "d", "a"}},
        {"last over first", "d", {{"a", 120}}, {"d", "a", "b", "c"}},
        {"a brief crossing then a rest", "a", {{"b", 60}, {"c", 120}}, {"b", "c", "a", "d"}},
        {"left for empty space before the wait ends", "a", {{"c", 60}, {"", 120}}, {"b", "c", "a", "d"}},
        {"no move at all", "b", {{"home", 300}}, {}},
    };
    for (const ReorderCase &c : cases) {
        SCOPED_TRACE(c.name);
        GridScene scene;
        scene.grid->setEditing(true);
        scene.press(c.dragged);
        const QPointF home = scene.pointer;
        // The drag begins with a move, not with the press. An offset of (3, 2) is already enough,
        // and it stays well inside the card's own slot.
        scene.moveTo(home + QPointF(3, 2));
        ASSERT_EQ(scene.grid->draggingKey(), c.dragged);
        ASSERT_TRUE(scene.grid->liftedView());
        for (const Step &step : c.steps) {
            // The target is looked up as each step begins, so it follows cards that an earlier
            // step has displaced.
            scene.moveTo(step.over == "home" ? home : step.over.isEmpty() ? scene.emptySpace() : scene.centreOf(step.over));
            scene.wait(std::chrono::milliseconds(step.restMs));
        }
        // Outside any scroll view nothing scrolls, even at the window's edge.
        scene.moveTo(scene.window.mapToGlobal(QPointF(200, 499)));
        EXPECT_FALSE(scene.grid->isAutoScrolling());
        scene.release();
        scene.settle();
        EXPECT_FALSE(scene.grid->draggingKey());
        EXPECT_FALSE(scene.grid->liftedView());
        // An empty list stands for a drop in the unchanged order, which must not reach the owner
        // at all.
        if (c.reported.isEmpty()) {
            EXPECT_TRUE(scene.reports.empty());
            EXPECT_EQ(keysOf(scene.grid->workingItems()), QStringList({"a", "b", "c", "d"}));
        } else {
            ASSERT_EQ(scene.reports.size(), 1u);
            EXPECT_EQ(scene.reports[0], c.reported);
            EXPECT_EQ(keysOf(scene.grid->workingItems()), c.reported);
        }
    }
}

// An owner may rebuild for its own reasons in the middle of a drag and pass the order it still has
// stored. The grid must keep the hover order, or the card would jump back and the drop would
// report the wrong list.
TEST(SuperGridReorder, TheOwnersRebuildInTheOldOrderKeepsTheHoverOrder)
{
    GridScene scene;
    scene.grid->setEditing(true);
    scene.press("a");
    scene.moveTo(scene.centreOf("d"));
    scene.wait(120ms);
    const QStringList moved{"b", "c", "d", "a"};
    ASSERT_EQ(keysOf(scene.grid->workingItems()), moved);
    // Passes the same card widgets in the stored order, so only the order differs from what the
    // grid is showing.
    scene.grid->setItems(scene.itemsOf({"a", "b", "c", "d"}));
    EXPECT_EQ(keysOf(scene.grid->workingItems()), moved);
    EXPECT_EQ(scene.grid->draggingKey(), "a");
    scene.release();
    ASSERT_EQ(scene.reports.size(), 1u);
    EXPECT_EQ(scene.reports[0], moved);
}

// The same point is clicked twice, and only the mode changes in between. Outside edit mode the
// card counts the press; in edit mode the slot is the hit target, so the count stays at 1.
TEST(SuperGridReorder, TheCardsOwnControlsTakeThePointerOnlyOutsideEditMode)
{
    GridScene scene;
    QWidget *slot = scene.grid->slotOf("b");
    const QPoint at = scene.window.mapFromGlobal(slot->mapToGlobal(QPoint(50, 40)));
    // Resolves the receiver with childAt, as real input would be routed, instead of naming a
    // widget. That makes the hit test part of what is checked.
    auto click = [&] {
        QWidget *hit = scene.window.childAt(at);
        ASSERT_TRUE(hit);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&scene.window, at));
    };
    click();
    EXPECT_EQ(scene.presses["b"], 1);
    EXPECT_FALSE(scene.grid->draggingKey());

    scene.grid->setEditing(true);
    // The slot itself is found here, not a child of it, so the card under the pointer gets no
    // mouse events while editing.
    EXPECT_EQ(scene.window.childAt(at), slot);
    click();
    EXPECT_EQ(scene.presses["b"], 1);
    EXPECT_TRUE(scene.reports.empty());
}

// Fifteen cards make five rows, so the page is 8 + 5 * 80 + 4 * 10 + 2 = 450 px tall in a 200 px
// viewport and has 250 px to scroll.
TEST(SuperGridReorder, DraggingAtTheViewportsEdgeScrollsThePage)
{
    QStringList keys;
    for (int i = 0; i < 15; ++i)
        keys << QString("k%1").arg(i);
    GridScene scene(keys, 200);
    scene.grid->setEditing(true);
    scene.press("k0");
    // y 195 is 5 px above the viewport's bottom edge. The pointer then rests, so the scrolling has
    // to be driven by time and not by further moves.
    scene.moveTo(scene.view->viewport()->mapToGlobal(QPointF(50, 195)));
    EXPECT_TRUE(scene.grid->isAutoScrolling());
    scene.wait(200ms);
    EXPECT_GT(scene.scrolled(), 0);
    scene.release();
    EXPECT_FALSE(scene.grid->isAutoScrolling());
}

// The badge overhangs its card's corner, and that overhang must be clickable although it lies
// outside the slot's rectangle. A click reports the list without the card, and the card leaves
// through an exit animation once the owner applies that list.
TEST(SuperGridEdit, TheBadgesPartOutsideTheCardTakesTheClick)
{
    GridScene scene;
    scene.grid->setEditing(true);
    scene.settle();
    QWidget *slot = scene.grid->slotOf("c");
    // 4 px right of the card and 4 px above it.
    const QPoint outside = scene.window.mapFromGlobal(slot->mapToGlobal(QPoint(slot->width() + 3, -4)));
    QWidget *hit = scene.window.childAt(outside);
    ASSERT_TRUE(hit);
    QWidget *badge = scene.grid->badgeOf("c");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(hit == badge || badge->isAncestorOf(hit));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&scene.window, outside));
    ASSERT_EQ(scene.reports.size(), 1u);
    EXPECT_EQ(scene.reports[0], QStringList({"a", "b", "d"}));
    // The grid draws the card shrinking where it stood, not an empty frame.
    scene.grid->setItems(scene.itemsOf(scene.reports[0]));
    scene.wait(34ms);
    const std::vector<MotionGrid::Exit> exits = scene.grid->motionGrid()->exits();
    ASSERT_EQ(exits.size(), 1u);
    const QImage drawn = snapshotOf(scene.grid->motionGrid()).toImage();
    // Any alpha above zero means something is drawn there. The sample lies 20 px above the centre,
    // halfway to the top edge of a full-size 80 px card.
    EXPECT_GT(qAlpha(drawn.pixel(exits[0].rect.center().toPoint() - QPoint(0, 20))), 0);
}

// A removal in the middle of a drag would change the list under the dragged card, so a click on
// another card's badge must do nothing. The dragged card's own badge is hidden.
TEST(SuperGridEdit, TheBadgeIsInertWhileACardIsDragged)
{
    GridScene scene;
    scene.grid->setEditing(true);
    scene.settle();
    QWidget *badge = scene.grid->badgeOf("b");
    ASSERT_TRUE(badge);
    QWidget *button = badge->childAt(12, 12) ? badge->childAt(12, 12) : badge;
    scene.press("a");
    scene.moveTo(scene.pointer + QPointF(5, 5));
    ASSERT_EQ(scene.grid->draggingKey(), "a");
    EXPECT_FALSE(scene.grid->badgeOf("a")->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_TRUE(scene.reports.empty());
    EXPECT_EQ(scene.grid->workingItems().size(), 4u);
}

// Leaving edit mode cancels the drag instead of dropping the card: the hover order is discarded,
// the stored one returns and nothing is reported.
TEST(SuperGridEdit, EditingOffDuringADragLetsGoAndShowsTheStoredOrder)
{
    GridScene scene;
    scene.grid->setEditing(true);
    EXPECT_TRUE(scene.grid->isShaking());
    scene.press("a");
    scene.moveTo(scene.centreOf("d"));
    scene.wait(120ms);
    ASSERT_EQ(keysOf(scene.grid->workingItems()), QStringList({"b", "c", "d", "a"}));
    scene.grid->setEditing(false);
    EXPECT_FALSE(scene.grid->draggingKey());
    EXPECT_FALSE(scene.grid->liftedView());
    EXPECT_FALSE(scene.grid->isShaking());
    EXPECT_EQ(keysOf(scene.grid->workingItems()), QStringList({"a", "b", "c", "d"}));
    EXPECT_FALSE(scene.grid->badgeOf("b")->isVisible());
    // The button is still physically down when editing ends, so its release arrives with no drag
    // left and must not count as a drop.
    scene.release();
    scene.settle();
    EXPECT_TRUE(scene.reports.empty());
    EXPECT_EQ(paintOffset(scene.grid->slotOf("b")), QPointF());
}

// Each card's offset follows 1.25 * cos(2 pi * cycles * v + phase), vertically only. For the
// second card at v = 0.1 that is 1.25 * cos(4.40 + 1.7), about 1.23 px. Whole cycle counts give
// the same offset at v = 0 and v = 1.
TEST(SuperGridEdit, FourCardsBobOutOfStepWithThePhasesAndCyclesGiven)
{
    GridScene scene;
    scene.grid->setEditing(true);
    const int cycles[] = {6, 7, 5, 6};
    // The phase grows by 1.7 per card, so the first and last cards differ although both make 6
    // cycles.
    const double phases[] = {0, 1.7, 3.4, 5.1};
    const QStringList keys{"a", "b", "c", "d"};
    for (int frame = 0; frame < 5; ++frame) {
        scene.wait(173ms);
        const double v = scene.grid->shakeValue();
        ASSERT_GT(v, 0);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QPointF offset = paintOffset(scene.grid->slotOf(keys[i]));
            EXPECT_DOUBLE_EQ(offset.x(), 0);
            EXPECT_NEAR(offset.y(), 1.25 * std::cos(2 * std::numbers::pi * cycles[i] * v + phases[i]), 1e-9);
        }
    }
}

// A duplicate key must not add a second slot or start a flight. The callback still runs, inside
// addItem itself, so a caller waiting for it is not left hanging.
TEST(SuperGridFlight, AddingAKeyTheGridHoldsFinishesAtOnceWithoutAReport)
{
    GridScene scene;
    int done = 0;
    // Builds a separate card, because itemsOf would return the very widget the grid already shows
    // for b.
    scene.grid->addItem(GridItem{supergridcards::card("b", 80), "b", 1}, QRectF(0, 0, 50, 50), [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(scene.reports.empty());
    EXPECT_FALSE(scene.grid->isSlotHeld("b"));
    EXPECT_EQ(keysOf(scene.grid->workingItems()), QStringList({"a", "b", "c", "d"}));
}

// `cards` is the count before the addition, so the new card takes the next cell; `scrolledTo` is
// the final scroll position in pixels.
struct RevealCase
{
    const char *name;
    int cards;
    int newHeight;
    double scrolledTo;
};

// A 300 px viewport over the grid alone (its cards start 8 px down and end
// 2 px above its bottom); reveal insets of 16 above and below.
TEST(SuperGridFlight, AddItemScrollsTheNewSlotIntoViewWhileTheCardFliesIn)
{
    // Showing the 13th card with its inset would need 448 + 16 - 300 = 164, but the page ends at
    // 150. The 4th card lies at 98 to 178, inside the viewport even with its insets, so nothing
    // scrolls.
    const RevealCase cases[] = {
        // The 13th card at 368..448 of 450: the end of the page.
        {"last row out of view", 12, 80, 450 - 300},
        {"slot already in view", 3, 80, 0},
        // The 7th card at 188..588: its top less the inset at the top.
        {"slot taller than the viewport", 6, 400, 188 - 16},
    };
    for (const RevealCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList keys;
        for (int i = 0; i < c.cards; ++i)
            keys << QString("k%1").arg(i);
        GridScene scene(keys, 300);
        ASSERT_EQ(scene.scrolled(), 0);
        int done = 0;
        const QRectF from(scene.window.mapToGlobal(QPointF(10, 10)), QSizeF(60, 40));
        scene.grid->addItem(scene.itemsOf({"new"}, c.newHeight)[0], from, [&] { ++done; });
        // The report is made inside addItem, before any frame has run, and the slot is already
        // held empty for the card to fly into.
        ASSERT_EQ(scene.reports.size(), 1u);
        EXPECT_EQ(scene.reports[0].back(), "new");
        EXPECT_TRUE(scene.grid->isSlotHeld("new"));
        // The flight exists once a frame has passed, by when the new slot has a place to fly to.
        scene.wait(17ms);
        supergrid::Flight *flight = scene.grid->flightOf("new");
        ASSERT_TRUE(flight);
        scene.wait(150ms);
        // At 167 ms the position must lie strictly between start and end, which shows the scroll
        // is animated and not a jump.
        if (c.scrolledTo > 0) {
            EXPECT_GT(scene.scrolled(), 0);
            EXPECT_LT(scene.scrolled(), c.scrolledTo);
        }
        // The flight heads for the slot where it is now.
        EXPECT_EQ(flight->target(), scene.grid->slotRect("new"));
        scene.wait(200ms);
        EXPECT_DOUBLE_EQ(scene.scrolled(), c.scrolledTo);
        EXPECT_EQ(flight->target(), scene.grid->slotRect("new"));
        // Long enough for the flight to end, so `flight` is not used after this; the checks go
        // through the grid instead.
        scene.wait(1500ms);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(scene.grid->isSlotHeld("new"));
        EXPECT_EQ(scene.reports.size(), 1u);
    }
}

// The item disappears between addItem and the first frame, so its flight never begins. The hold
// must still be released and the callback must still run once, on the next frame and not within
// setItems.
TEST(SuperGridFlight, AnItemRemovedBeforeTheFlightStartsReleasesItsSlot)
{
    GridScene scene;
    int done = 0;
    scene.grid->addItem(scene.itemsOf({"new"})[0], QRectF(0, 0, 50, 50), [&] { ++done; });
    ASSERT_TRUE(scene.grid->isSlotHeld("new"));
    scene.grid->setItems(scene.itemsOf({"a", "b", "c"}));
    EXPECT_EQ(done, 0);
    scene.wait(17ms);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(scene.grid->isSlotHeld("new"));
    EXPECT_FALSE(scene.grid->flightOf("new"));
}

// Whether the grid paints the card of `key` at its slot's centre now.
bool paintsCard(GridScene &scene, const QString &key)
{
    QWidget *slot = scene.grid->slotOf(key);
    const QImage image = snapshotOf(scene.grid).toImage();
    // The sampled pixel is halfway across the slot and 4 px below its top edge.
    const QPoint at = scene.grid->mapFromGlobal(slot->mapToGlobal(QPoint(slot->width() / 2, 4)));
    return qAlpha(image.pixel(at)) > 0;
}

// Checks every frame that the slot is held and its card unpainted as long as the flight has an
// overlay entry, and that both change in the same frame. A gap would show as a flicker, an overlap
// as two copies of the card.
TEST(SuperGridFlight, TheCardIsHiddenExactlyWhileItsFlightRuns)
{
    GridScene scene;
    const QRectF from(scene.window.mapToGlobal(QPointF(300, 400)), QSizeF(60, 40));
    scene.grid->addItem(scene.itemsOf({"new"})[0], from);
    scene.settle();
    EXPECT_TRUE(paintsCard(scene, "new"));

    scene.grid->addItem(scene.itemsOf({"e"})[0], from);
    scene.wait(17ms);
    ASSERT_TRUE(scene.grid->flightOf("e"));
    bool landed = false;
    // The bound of 200 frames of 17 ms, 3.4 s, makes a flight that never lands fail the test
    // instead of hanging it.
    for (int frame = 0; frame < 200 && !landed; ++frame) {
        supergrid::Flight *flight = scene.grid->flightOf("e");
        const bool flying = flight && flight->entry();
        EXPECT_EQ(scene.grid->isSlotHeld("e"), flying);
        EXPECT_EQ(paintsCard(scene, "e"), !flying) << "frame " << frame;
        landed = !flying;
        scene.wait(17ms);
    }
    EXPECT_TRUE(landed);
    EXPECT_TRUE(paintsCard(scene, "e"));
    // After landing, no lifted copy may remain in the window's overlay above the real card.
    for (QWidget *entry : ui::WindowOverlay::of(&scene.window).entries())
        EXPECT_FALSE(dynamic_cast<supergrid::LiftedView *>(entry));
}

// The pointer ends (40, 30) from the centre of a 100 by 80 card, still inside its own slot, so the
// order stays and there is nothing to report.
TEST(SuperGridFlight, ADropWhereTheCardStartedFliesBackIntoTheSameSlot)
{
    GridScene scene;
    scene.grid->setEditing(true);
    // Copied before the drag, so it can be compared with the slot's place after the landing.
    const QRectF slot = *scene.grid->slotRect("b");
    scene.press("b");
    const QPointF home = scene.pointer;
    scene.moveTo(home + QPointF(30, 20));
    scene.moveTo(home + QPointF(40, 30));
    scene.release();
    supergrid::Flight *flight = scene.grid->flightOf("b");
    ASSERT_TRUE(flight);
    EXPECT_TRUE(scene.grid->isSlotHeld("b"));
    // No time has passed since the release, so the flight must start exactly where the lifted card
    // was, moved by the pointer's full travel.
    EXPECT_EQ(flight->shownRect()->topLeft(), slot.topLeft() + QPointF(40, 30));
    scene.wait(1500ms);
    EXPECT_FALSE(scene.grid->isSlotHeld("b"));
    EXPECT_EQ(*scene.grid->slotRect("b"), slot);
    EXPECT_TRUE(scene.reports.empty());
}

} // namespace supergridwidgettest
