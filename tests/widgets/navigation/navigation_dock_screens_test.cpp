/*
 * Compares rendered bars and docks with stored images, by brightness and layout direction. A case
 * builds a fresh stage with the mouse out of the way, brings it into a pose with real input or new
 * content, and hands the scene over for comparison. Still poses go through expectLightThenDark;
 * the trailing slot's animation is stopped part way by stepping the scene's clock, so its frames
 * are named and compared one at a time.
 */
#include "platform/ui/focus/focus_highlight.h"
#include "platform/ui/motion/motion.h"

#include "tests/widgets/navigation/floating_bar_test_support.h"

#include <QCursor>

#include <gtest/gtest.h>

#include <chrono>

namespace navigationdockscreenstest {

using floatingbartest::destinations;
using floatingbartest::Stage;

const Qt::LayoutDirection kDirections[] = {Qt::LeftToRight, Qt::RightToLeft};

// The pointer away from the window, so that nothing shows hovered.
struct PointerAway
{
    PointerAway() { QCursor::setPos(QPoint(4000, 4000)); }
};

// The pill as wide as the dock gives it in a 360 px window.
int pillWidthOf(int count)
{
    // Three slots give 224 px and four give 296. Five would need 368 and are held to 318, which
    // leaves (318 - 8) / 5 = 62 px for a slot.
    return std::min(count * 72 + 8, 360 - 42);
}

// Slot position `p` (0 = the first slot's centre) as an x from the pill's
// left edge, mirrored right to left.
double xAt(const Stage &stage, double p, Qt::LayoutDirection direction)
{
    // Slot width is derived from the real bar because five slots are narrower than 72 px. With
    // four in 296 px, p = 1 gives 4 + 1.5 * 72 = 112, or 184 right to left. The bar must have at
    // least one destination, as the count is a divisor.
    const double width = stage.bar->barRect().width();
    const double x = 4 + (p + 0.5) * (width - 8) / stage.bar->content().destinations.size();
    return direction == Qt::RightToLeft ? width - x : x;
}

TEST(NavigationDockScreens, TheBarAtRestLiftedSlidingAndHovered)
{
    enum class Pose { rest, lifted, sliding, hovered };
    struct Case
    {
        const char *name;
        Pose pose;
    };
    const Case poses[] = {
        {"rest", Pose::rest},
        {"lifted", Pose::lifted},
        {"sliding", Pose::sliding},
        {"hovered", Pose::hovered},
    };
    for (const int count : {3, 4, 5}) {
        for (const Case &c : poses) {
            for (const Qt::LayoutDirection direction : kDirections) {
                const QByteArray name = QString("bar%1-%2").arg(count).arg(c.name).toLatin1();
                SCOPED_TRACE(name.constData());
                // Moved before the stage exists, so its window does not open under the pointer.
                PointerAway away;
                Stage stage({destinations(count), 0}, direction, pillWidthOf(count));
                switch (c.pose) {
                case Pose::rest:
                    break;
                case Pose::lifted:
                    // The press is not followed by a release, which keeps the lens lifted over
                    // slot 1 for the picture.
                    stage.press(xAt(stage, 1, direction));
                    break;
                case Pose::sliding:
                    stage.press(xAt(stage, 0, direction));
                    // Ends midway between slots 1 and 2, still pressed, so the lens is seen across
                    // two slots.
                    stage.dragTo(xAt(stage, 0, direction), xAt(stage, 1.5, direction), 12);
                    break;
                case Pose::hovered:
                    // Slot 2 exists even in the bar of three, and 2.1 is a little off its centre.
                    stage.hover(xAt(stage, 2.1, direction));
                    break;
                }
                kittest::expectLightThenDark(stage.scene, name.constData(), direction);
            }
        }
    }
}

TEST(NavigationDockScreens, CutLabelsUnderTheLiftedLens)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        SCOPED_TRACE(int(direction));
        PointerAway away;
        Stage stage({destinations(4, {"Home", "Connections and rules", "Profiles", "Tools"}), 0}, direction);
        // Slot 1 holds the long label, so the press puts the lifted lens over the cut text.
        stage.press(xAt(stage, 1, direction));
        kittest::expectLightThenDark(stage.scene, "bar4-lifted-cut-label", direction);
    }
}

TEST(NavigationDockScreens, AFocusedItemShowsItsRing)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        SCOPED_TRACE(int(direction));
        PointerAway away;
        Stage stage({destinations(4), 0}, direction);
        kittest::activate(stage.scene.window());
        QWidget *item = stage.bar->item(2);
        // The ring is drawn for keyboard use, and FocusHighlight is one shared instance that may
        // remember a pointer from an earlier case. Shift counts as a key without activating the
        // item.
        QTest::keyClick(item, Qt::Key_Shift);
        item->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(item->hasFocus());
        // Without this an image lacking the ring would fail with no hint that the cause is the
        // focus state and not the painting.
        ASSERT_TRUE(ui::FocusHighlight::instance().showsFocus());
        kittest::expectLightThenDark(stage.scene, "bar4-focused", direction);
    }
}

// The dock at the bottom of a narrow page, the second destination selected.
struct DockStage : floatingbartest::DockStage
{
    DockStage(int count, bool trailing, Qt::LayoutDirection direction)
        : floatingbartest::DockStage(count, trailing, QSize(360, 180), direction, 1)
    {
    }
};

TEST(NavigationDockScreens, TheDockWithAndWithoutItsTrailingAction)
{
    struct Case
    {
        const char *name;
        int count;
        bool trailing;
    };
    const Case cases[] = {
        {"dock4-trailing", 4, true},
        {"dock4-plain", 4, false},
        {"dock5-trailing", 5, true},
    };
    for (const Case &c : cases) {
        for (const Qt::LayoutDirection direction : kDirections) {
            SCOPED_TRACE(c.name);
            PointerAway away;
            DockStage stage(c.count, c.trailing, direction);
            kittest::expectLightThenDark(stage.scene, c.name, direction);
        }
    }
}

TEST(NavigationDockScreens, TheTrailingSlotMidSwitch)
{
    using namespace std::chrono_literals;
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        for (const Qt::LayoutDirection direction : kDirections) {
            SCOPED_TRACE(kittest::goldenName("dock4", {brightness, direction}).toStdString());
            PointerAway away;
            DockStage stage(4, false, direction);
            stage.scene.setBrightness(brightness);
            // Opened after the brightness is set, so that the change of the trailing slot is what
            // runs on the clock and not a fade between themes.
            ui::MotionScope motion(false);
            stage.dock->setContent({destinations(4), 1}, [](int) {}, stage.makeStartButton());
            // Stops 150 ms into the switch; the assertion confirms that it is still running before
            // the frame is compared.
            stage.scene.clock().advance(150ms);
            ASSERT_TRUE(stage.dock->isSwitching());
            kittest::expectFrameLooksLike(stage.scene, kittest::goldenName("dock4-popping-in", {brightness, direction}));
            // The button has to have arrived completely before it is taken away, or the leaving
            // frame would start from a half-finished entrance.
            stage.scene.clock().settle();
            // A null trailing widget empties the slot. The old button stays visible while it
            // leaves, which is the frame caught 100 ms later.
            stage.dock->setContent({destinations(4), 1}, [](int) {}, nullptr);
            stage.scene.clock().advance(100ms);
            ASSERT_TRUE(stage.dock->isLeaving());
            kittest::expectFrameLooksLike(stage.scene, kittest::goldenName("dock4-leaving", {brightness, direction}));
            stage.scene.clock().settle();
        }
    }
}

} // namespace navigationdockscreenstest
