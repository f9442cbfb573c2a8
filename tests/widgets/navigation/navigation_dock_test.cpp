/*
 * Checks where a dock at the bottom of a page puts its bar and its optional trailing action, and
 * how it treats presses near them. A Stage builds the page, the bar and the action; the tests read
 * the pill back from the bar's geometry and compare it with pixel values worked out for a page 480
 * or 360 wide. Presses go through the native window, so the dock's own routing decides whether the
 * bar or the action gets them. Scenes stand still unless a test opens a MotionScope after building
 * its Stage and then advances the scene's clock by hand.
 */
#include "app/widgets/style/navigation_style.h"
#include "platform/ui/motion/motion.h"

#include "tests/widgets/navigation/floating_bar_test_support.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace navigationdocktest {

using floatingbartest::destinations;

// A dock along the bottom of a page `width` wide.
struct Stage : floatingbartest::DockStage
{
    // The page is 200 high whatever its width, which is why a test that moves the dock itself
    // measures from 200.
    Stage(int count, bool trailing, int width = 480, Qt::LayoutDirection direction = Qt::LeftToRight)
        : DockStage(count, trailing, QSize(width, 200), direction)
    {
    }

    // Replaces the dock's whole content, with four destinations whatever count the Stage was built
    // with; a null widget takes the action away. The callback captures this Stage, so the Stage
    // must outlive any report the dock makes.
    void setTrailing(bool trailing)
    {
        dock->setContent({destinations(4), 0}, [this](int i) { reports.push_back(i); },
                         trailing ? makeStartButton() : nullptr);
    }

    // The pill of the bar in the dock's coordinates.
    [[nodiscard]] QRectF pill() const { return QRectF(dock->bar()->geometry()).adjusted(24, 24, -24, -24); }

    // A press at `p` of the dock, routed through the window as a real one is.
    void press(QPointF p)
    {
        // The window takes positions in its own whole pixels, so the point is mapped out of the
        // dock and rounded first.
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, dock->mapTo(dock->window(), p.toPoint()));
    }
    void release(QPointF p)
    {
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, dock->mapTo(dock->window(), p.toPoint()));
    }
    // Null until the top-level widget has a native window, so presses need a stage that has been
    // shown.
    [[nodiscard]] QWindow *windowHandle() const { return dock->window()->windowHandle(); }
};

// The expected numbers follow from side margins of 21 and a trailing slot of 70, the 62 px action
// plus its gap of 8. Four destinations make a pill of 4 * 72 + 8 = 296; with the action the row is
// 366 wide, so it starts at (480 - 366) / 2 = 57. At a width of 360 the cap no longer fits and the
// pill gets 360 - 42 - 70 = 248. Five alone are not capped and take 480 - 42 = 438.
TEST(NavigationDock, TheBarIsCappedBelowFiveSlotsAndCentredWithTheTrailingSlot)
{
    struct Case
    {
        const char *name;
        int count;
        bool trailing;
        int width;
        double barWidth;
        double barLeft;
    };
    const Case cases[] = {
        {"four with the action", 4, true, 480, 296, 57},
        {"four alone", 4, false, 480, 296, 92},
        {"five fill what the action leaves", 5, true, 480, 368, 21},
        {"five alone fill the width", 5, false, 480, 438, 21},
        {"none with the action", 0, true, 480, 8, 201},
        {"none alone", 0, false, 480, 8, 236},
        {"four in a narrow window", 4, true, 360, 248, 21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.count, c.trailing, c.width);
        const QRectF pill = stage.pill();
        EXPECT_DOUBLE_EQ(pill.width(), c.barWidth);
        EXPECT_DOUBLE_EQ(pill.left(), c.barLeft);
        EXPECT_DOUBLE_EQ(pill.height(), 62);
        EXPECT_DOUBLE_EQ(stage.dock->height() - pill.bottom(), 21);
        if (c.trailing) {
            const QRect action = stage.dock->trailingButton()->geometry();
            EXPECT_EQ(action.size(), QSize(62, 62));
            EXPECT_DOUBLE_EQ(action.left(), pill.right() + 8);
            EXPECT_DOUBLE_EQ(action.top(), pill.top());
        } else {
            EXPECT_FALSE(stage.dock->trailingButton());
        }
    }
}

// A system inset larger than the usual margin replaces it instead of adding to it: 34 stands below
// the pill, not 21 + 34.
TEST(NavigationDock, TheRowFollowsTheTextScaleAndTheSystemBottomInset)
{
    struct Case
    {
        const char *name;
        double textScale;
        QMarginsF safeArea;
        double height;
        double bottomMargin;
    };
    const Case cases[] = {
        {"normal text", 1, {}, 62, 21},
        {"a system bottom inset", 1, {0, 0, 0, 34}, 62, 34},
        {"text scale 1.3", 1.3, {}, 65, 21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(4, true);
        stage.scene.setTextScale(c.textScale);
        stage.scene.setSafeArea(c.safeArea);
        const int height = stage.dock->heightForWidth(480);
        // The scale and the inset change the height the dock asks for, so it is measured again and
        // put back against the bottom of the 200 px page before settling.
        stage.dock->setGeometry(0, 200 - height, 480, height);
        stage.scene.settle();
        const QRectF pill = stage.pill();
        EXPECT_DOUBLE_EQ(pill.height(), c.height);
        EXPECT_DOUBLE_EQ(height - pill.bottom(), c.bottomMargin);
        EXPECT_DOUBLE_EQ(pill.top(), defaultDock.paintRoom + 8);
        EXPECT_EQ(stage.dock->trailingButton()->size(), QSize(int(c.height), int(c.height)));
        // The inset reported for the page runs from the pill's top to the page's bottom, leaving
        // out the room above the pill: 62 + 21 = 83 for normal text and 62 + 34 = 96 with the
        // system inset.
        EXPECT_DOUBLE_EQ(height - defaultDock.paintRoom - 8, NavigationDock::insetOf(stage.page));
    }
}

// The mirror image of the 480 px case with four destinations: the 57 px that were left of the pill
// now lie to the right of it.
TEST(NavigationDock, RightToLeftPutsTheActionAtTheLeft)
{
    Stage stage(4, true, 480, Qt::RightToLeft);
    const QRectF pill = stage.pill();
    EXPECT_DOUBLE_EQ(pill.left(), 480 - 57 - 296);
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge
    // itself.
    EXPECT_DOUBLE_EQ(stage.dock->trailingButton()->geometry().right() + 1, pill.left() - 8);
}

// The entrance and the exit both run on the manual clock, so the checks depend on the order of the
// advances. The slot grows from 0 to 70, done by 520 ms; on the way out the old action is gone by
// 260 ms while the slot is still closing.
TEST(NavigationDock, TheTrailingActionPopsInWhileTheSlotWidensAndLeavesFaster)
{
    Stage stage(4, false);
    // After the scene, which reduces motion for its own length.
    ui::MotionScope motion(false);
    stage.setTrailing(true);
    EXPECT_TRUE(stage.dock->isSwitching());
    EXPECT_DOUBLE_EQ(stage.dock->slotWidth(), 0);
    stage.scene.clock().advance(250ms);
    EXPECT_TRUE(stage.dock->isSwitching());
    EXPECT_GT(stage.dock->slotWidth(), 0);
    EXPECT_LT(stage.dock->slotWidth(), 70);
    stage.scene.clock().advance(270ms);
    EXPECT_FALSE(stage.dock->isSwitching());
    EXPECT_DOUBLE_EQ(stage.dock->slotWidth(), 70);

    const QPointF centre = QRectF(stage.dock->trailingButton()->geometry()).center();
    stage.press(centre);
    stage.release(centre);
    EXPECT_EQ(stage.starts, 1);

    QPointer<QWidget> leaving = stage.action;
    stage.setTrailing(false);
    EXPECT_TRUE(stage.dock->isLeaving());
    // A leaving action is still on show but must not start anything, so the count stays at 1.
    stage.press(centre);
    stage.release(centre);
    EXPECT_EQ(stage.starts, 1);
    stage.scene.clock().advance(100ms);
    EXPECT_TRUE(stage.dock->isLeaving());
    // 220 ms of the switch, counted from its first frame.
    stage.scene.clock().advance(160ms);
    EXPECT_FALSE(stage.dock->isLeaving());
    EXPECT_TRUE(stage.dock->isSwitching());
    EXPECT_GT(stage.dock->slotWidth(), 0);
    stage.scene.clock().advance(280ms);
    EXPECT_FALSE(stage.dock->isSwitching());
    EXPECT_DOUBLE_EQ(stage.dock->slotWidth(), 0);
    EXPECT_DOUBLE_EQ(stage.pill().width(), 296);
    // The old widget is freed through deleteLater, so the guarded pointer clears only once the
    // deferred deletes are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(leaving);
}

// The bar and the action accept presses a little outside their edges: 6 px away counts and 10 px
// does not. A dy of -31 is the pill's centre line, half of its 62 px height.
TEST(NavigationDock, PressesJustOutsideTheBarAndTheActionLandOnThemAtTheirCentreLine)
{
    struct Case
    {
        const char *name;
        // From the pill's corners: dx from its left (or, with `fromAction`,
        // from the action's left), dy from its bottom.
        double dx;
        double dy;
        bool fromAction;
        // The slot the press should land on, or nullopt where the bar must not react.
        std::optional<int> slot;
        int starts;
    };
    const Case cases[] = {
        {"6 px below the bar", 100, 6, false, 1, 0},
        {"6 px beside the bar's start", -6, -31, false, 0, 0},
        {"in the gap before the action", 300, -31, false, 3, 0},
        {"6 px below the action", 31, 6, true, std::nullopt, 1},
        {"10 px below the bar", 100, 10, false, std::nullopt, 0},
        {"10 px beside the bar's start", -10, -31, false, std::nullopt, 0},
        {"10 px below the action", 31, 10, true, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(4, true);
        const QRectF pill = stage.pill();
        const double left = c.fromAction ? stage.dock->trailingButton()->geometry().left() : pill.left();
        const QPointF at(left + c.dx, pill.bottom() + c.dy);
        stage.press(at);
        EXPECT_EQ(stage.dock->bar()->candidate(), c.slot);
        stage.release(at);
        EXPECT_EQ(stage.starts, c.starts);
        // Slot 0 becomes the candidate of a press but reports nothing on release, unlike slots 1
        // and 3, so an empty list is expected for it.
        EXPECT_EQ(stage.reports, c.slot && *c.slot != 0 ? std::vector<int>{*c.slot} : std::vector<int>{});
    }
}

// The bar and its items live inside the dock too, yet they must not count as docked.
TEST(NavigationDock, OnlyTheTrailingWidgetIsDocked)
{
    Stage stage(4, true);
    ASSERT_TRUE(stage.action);
    EXPECT_TRUE(NavigationDock::isDocked(stage.action));
    EXPECT_FALSE(NavigationDock::isDocked(stage.dock->bar()));
    EXPECT_FALSE(NavigationDock::isDocked(stage.dock->bar()->item(0)));
    EXPECT_FALSE(NavigationDock::isDocked(stage.page));
}

TEST(NavigationDock, TheDockedThemeMakesTheActionAFlatRoundButtonAsTallAsTheDock)
{
    Stage stage(4, true);
    // The cast is unchecked, so it holds only as long as the stage's trailing widget is a Button.
    auto *button = static_cast<Button *>(stage.action.data());
    const ResolvedButtonStyle style = button->resolved();
    EXPECT_EQ(style.fixedSize, QSizeF(62, 62));
    EXPECT_DOUBLE_EQ(style.iconSize, 28);
    // Half of the 62 px side, which makes the square button a full circle.
    EXPECT_DOUBLE_EQ(style.shape.topLeft, 31);
}

} // namespace navigationdocktest
