/*
 * Drives a MotionGrid frame by frame and compares card positions, exit records and grid height
 * with values worked out from the grid's own curves. Each case replaces the item list, lets the
 * posted layout run, then advances a manual clock to chosen times. The cards are found again by
 * key, so a change of list reads as a move, a removal or a return. The last case turns motion
 * reduction on and uses no clock.
 */
#include "app/widgets/grid/motion_grid.h"
#include "app/widgets/style/grid_style.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace motiongridtest {

// A card whose height does not depend on its width, so row heights in the tests can be told in
// advance.
class Tile final : public QWidget
{
public:
    explicit Tile(int height)
        : _height(height)
    {
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override { return _height; }

private:
    int _height;
};

// A plain sendPostedEvents() leaves deleteLater() requests waiting when no event loop runs, so the
// second call asks for them by type. Without it, checks that a removed card is gone would fail.
void runPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A 300-pixel grid of three columns with spacing 12 on a clock that ticks
// every millisecond, so that each time of the motion falls on a frame.
class MotionGridTest : public ::testing::Test
{
protected:
    // Column pitch is (300 + 12) / 3 = 104 and a cell is 104 - 12 = 92 wide, so the cards rest at
    // x = 0, 104 and 208. Layout and settling happen here so that every test starts at rest.
    MotionGridTest()
    {
        new ui::FrameTickerScope(&window, &frames);
        window.resize(700, 400);
        grid = new MotionGrid(&window);
        grid->setCrossAxisCount(3);
        grid->setSpacing(12);
        grid->resize(300, 0);
        grid->setItems({item(a), item(b), item(c)});
        window.show();
        runPosted();
        clock.settle();
    }

    // The object name doubles as the key, so two tiles made with the same name count as the same
    // card to the grid.
    GridItem item(Tile *tile, int span = 1) const { return GridItem{tile, tile->objectName(), span}; }
    Tile *tile(const char *key, int height = 50)
    {
        auto *made = new Tile(height);
        made->setObjectName(QString::fromLatin1(key));
        return made;
    }

    // Lays the change out and runs the first frame, where the motion's time
    // starts.
    void startMotion()
    {
        // The order matters: layout sets the new targets, and the next tick is the motion's time
        // zero. The 1 ms spent here is therefore not counted in elapsed.
        runPosted();
        clock.advance(1ms);
        elapsed = 0ms;
    }
    // Takes a time since the motion's first frame, not a step, so calls must go forward in time.
    // After runTo(150ms), runTo(160ms) advances the clock by 10 ms.
    void runTo(std::chrono::milliseconds at)
    {
        clock.advance(at - elapsed);
        elapsed = at;
    }
    // Repeats the grid's interpolation and rounding. From 208 to 104, t = 0 gives 208 and t = 1
    // gives 104; an overshoot of t = 1.1 gives 104 + 104 * -0.1 = 93.6, shown as 94.
    static int shownAt(double from, double to, std::chrono::milliseconds at)
    {
        const double t = MotionGrid::curve()(double(at.count()) / double(defaultMotionGrid.duration.count()));
        return int(std::lround(to + (from - to) * (1 - t)));
    }

    // Declaration order counts: the ticker needs the clock, and the window with its grid is
    // destroyed before both.
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    ui::FrameTicker frames{clock};
    QWidget window;
    Tile *a = tile("a");
    Tile *b = tile("b");
    Tile *c = tile("c");
    MotionGrid *grid = nullptr;
    std::chrono::milliseconds elapsed{0};
};

TEST_F(MotionGridTest, RemovingTheMiddleCardGlidesTheThirdAndShrinksTheRemovedOneInPlace)
{
    // The grid deletes the card once its exit ends, so b must not be used after that; the QPointer
    // turns null instead of dangling.
    QPointer<Tile> removed = b;
    ASSERT_EQ(c->x(), 208);
    grid->setItems({item(a), item(c)});
    startMotion();
    EXPECT_EQ(c->x(), 208);
    // The widget itself is hidden at once. What shrinks is the record in exits(), which keeps the
    // card's old rectangle.
    EXPECT_FALSE(b->isVisible());
    ASSERT_EQ(grid->exits().size(), 1U);
    EXPECT_EQ(grid->exits()[0].rect, QRectF(104, 0, 92, 50));

    // Keeps the smallest x seen over all frames, as the overshoot falls at no fixed time.
    int least = c->x();
    for (auto at = 1ms; at < defaultMotionGrid.duration; at += 1ms) {
        runTo(at);
        least = std::min(least, c->x());
        // A quarter, a half and three quarters of the 420 ms motion.
        if (at == 105ms || at == 210ms || at == 315ms) {
            EXPECT_EQ(c->x(), shownAt(208, 104, at)) << at.count();
        }
        // The exit lasts 300 ms, so this is its midpoint. Scale runs from 1 down to 0.4 while
        // opacity runs from 1 to 0, both on the exit curve.
        if (at == 150ms) {
            const double eased = MotionGrid::exitCurve()(0.5);
            ASSERT_EQ(grid->exits().size(), 1U);
            EXPECT_DOUBLE_EQ(grid->exits()[0].scale, 1 - 0.6 * eased);
            EXPECT_DOUBLE_EQ(grid->exits()[0].opacity, 1 - eased);
            EXPECT_EQ(grid->exits()[0].rect, QRectF(104, 0, 92, 50));
        }
        if (at == 299ms) {
            EXPECT_EQ(grid->exits().size(), 1U);
        }
        // The exit ends while the third card is still gliding; posted events must run before the
        // removed widget is really deleted.
        if (at == 300ms) {
            runPosted();
            EXPECT_TRUE(grid->exits().empty());
            EXPECT_TRUE(removed.isNull());
        }
    }
    // The curve passes the target before it settles.
    EXPECT_LT(least, 104);
    runTo(defaultMotionGrid.duration);
    EXPECT_EQ(c->x(), 104);
    EXPECT_FALSE(grid->isMoving());
}

// Both cards have the same height, so the row stays at 50 throughout and only x changes.
TEST_F(MotionGridTest, ASwapGlidesBothAndKeepsTheHeight)
{
    grid->setItems({item(b), item(a), item(c)});
    startMotion();
    runTo(210ms);
    EXPECT_EQ(a->x(), shownAt(0, 104, 210ms));
    EXPECT_EQ(b->x(), shownAt(104, 0, 210ms));
    EXPECT_GT(a->x(), 0);
    EXPECT_LT(a->x(), 104);
    EXPECT_EQ(grid->height(), 50);
    runTo(420ms);
    EXPECT_EQ(a->x(), 104);
    EXPECT_EQ(b->x(), 0);
}

TEST_F(MotionGridTest, AShrinkingGridFollowsTheMotionAndAGrowingOneJumps)
{
    Tile *d = tile("d");
    grid->setItems({item(a), item(b), item(c), item(d)});
    runPosted();
    clock.settle();
    // Two rows of 50 with a gap of 12 make 112, and the second row starts at 50 + 12 = 62.
    ASSERT_EQ(grid->height(), 112);
    ASSERT_EQ(d->pos(), QPoint(0, 62));

    grid->setItems({item(a), item(b), item(c)});
    startMotion();
    EXPECT_EQ(grid->height(), 112);
    runTo(210ms);
    // The height uses a clamped t, so the curve's overshoot cannot take the grid below its final
    // 50.
    const double t = std::clamp(MotionGrid::curve()(0.5), 0.0, 1.0);
    // The small subtraction keeps rounding noise from adding a pixel: 50.00000000001 would
    // otherwise round up to 51.
    EXPECT_EQ(grid->height(), int(std::ceil(112 + (50 - 112) * t - 1e-10)));
    // A parent that asks for the height mid-motion must get the animated value, or it would lay
    // the grid out at the final one.
    EXPECT_EQ(grid->heightForWidth(300), grid->height());
    runTo(420ms);
    EXPECT_EQ(grid->height(), 50);

    Tile *e = tile("e");
    grid->setItems({item(a), item(b), item(c), item(e)});
    // No clock tick follows, so the full height has to come from the layout alone.
    runPosted();
    EXPECT_EQ(grid->height(), 112);
    // A card that was never placed shows at its place at once.
    EXPECT_EQ(e->pos(), QPoint(0, 62));
}

TEST_F(MotionGridTest, AKeyThatComesBackMidExitShowsAtFullSizeAndOpacity)
{
    grid->setItems({item(a), item(c)});
    startMotion();
    runTo(150ms);
    grid->setItems({item(a), item(b), item(c)});
    // Checked before posted events run: setItems itself drops the exit and shows the widget again.
    EXPECT_TRUE(grid->exits().empty());
    EXPECT_TRUE(b->isVisible());
    runPosted();
    EXPECT_EQ(b->geometry(), QRect(104, 0, 92, 50));
    // The third card turns back from where it is shown.
    const int shown = c->x();
    runTo(160ms);
    EXPECT_GT(c->x(), shown);
    // The turn back starts a fresh 420 ms near 150 ms, so it is over by 600 ms.
    runTo(600ms);
    EXPECT_EQ(c->x(), 208);
    EXPECT_TRUE(b->isVisible());
}

// The resize drops the running motion and puts each card at its new cell; later frames must not
// pull the third card back to an old path.
TEST_F(MotionGridTest, AWidthChangeMidMotionJumps)
{
    grid->setItems({item(a), item(c)});
    startMotion();
    runTo(100ms);
    grid->resize(600, grid->height());
    EXPECT_FALSE(grid->isMoving());
    // Cell pitch (600 + 12) / 3.
    EXPECT_EQ(c->geometry(), QRect(204, 0, 192, 50));
    runTo(200ms);
    EXPECT_EQ(c->x(), 204);
}

// At 210 ms the card must still be on the curve that began at 0 ms. A layout that restarted the
// motion at 100 ms would show it further behind.
TEST_F(MotionGridTest, ARelayoutThatChangesNothingLeavesTheMotionAlone)
{
    grid->setItems({item(a), item(c)});
    startMotion();
    runTo(100ms);
    a->updateGeometry();
    grid->requestLayout();
    runPosted();
    EXPECT_TRUE(grid->isMoving());
    runTo(210ms);
    EXPECT_EQ(c->x(), shownAt(208, 104, 210ms));
}

// The first item with a key wins. The grid also takes charge of the rejected twin and deletes it,
// so a caller must not go on using that widget.
TEST_F(MotionGridTest, ARepeatedKeyIsLeftOut)
{
    Tile *twin = tile("a");
    QPointer<Tile> gone = twin;
    grid->setItems({item(a), item(twin), item(c)});
    runPosted();
    EXPECT_TRUE(gone.isNull());
    ASSERT_EQ(grid->items().size(), 2U);
    EXPECT_EQ(grid->items()[1].key, "c");
}

TEST(MotionGridReduced, RemovalsEndAtOnceWithMotionReduced)
{
    ui::MotionScope reduced(true);
    QWidget window;
    auto *first = new Tile(40);
    auto *second = new Tile(40);
    QPointer<Tile> removed = first;
    // Pitch is (208 + 8) / 2 = 108, so the second card has to go from x = 108 to 0, and does so
    // with posted events alone.
    auto *grid = new MotionGrid({{first, "1", 1}, {second, "2", 1}}, 2, 8, 8, &window);
    grid->resize(208, 0);
    window.show();
    runPosted();
    grid->setItems({{second, "2", 1}});
    runPosted();
    EXPECT_EQ(second->x(), 0);
    EXPECT_TRUE(grid->exits().empty());
    EXPECT_TRUE(removed.isNull());
}

} // namespace motiongridtest
