/*
 * Drives whole sheet routes through a navigator with taps, drags, keys and wheel steps, and checks
 * what reaches the extent, the surface and the route stack. A test pushes a route, sends input or
 * changes an inherited scope such as the keyboard inset, and lets the scene settle before it reads
 * the result. Closing goes through a back request that a guard may refuse, so the tests look at
 * the navigator as well as at the sheet's position.
 */
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/scope/keyboard_inset.h"
#include "platform/ui/route/route.h"
#include "platform/ui/motion/unbounded_animation.h"

#include "tests/widgets/sheets/sheet_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>

namespace {

QWidget *blank(QWidget *parent, SnapSheetScrollController *)
{
    return new QWidget(parent);
}

// A guard that refuses every back request.
struct RefusingGuard final : ui::PopEntry
{
    bool canPop() const override { return false; }
    void onPopInvoked(bool didPop, const std::any &) override { refused += didPop ? 0 : 1; }
    int refused = 0;
};

TEST(SnapSheetRoute, TheBarrierLabelsComeFromTheCatalogue)
{
    const ui::ModalBarrierLabels labels = modalBarrierLabels();
    EXPECT_EQ(labels.dismiss, QStringLiteral("Dismiss"));
    EXPECT_EQ(labels.scrim, QStringLiteral("Scrim"));
    EXPECT_EQ(labels.dialog, QStringLiteral("Dialog"));
    SheetScene scene;
    auto *route = static_cast<SnapSheetRoute *>(
        scene.navigator->pushRoute(std::make_unique<SnapSheetRoute>(labels, blank, QColor(0, 0, 0, 82))));
    scene.settle();
    // The dim layer reads as what its press does.
    EXPECT_EQ(route->page()->accessibleName(), labels.dismiss);
    EXPECT_EQ(route->sheet()->accessibleName(), labels.dialog);
}

TEST(SnapSheetRoute, ArrivesAtItsFirstStopBelowTheTopSafeArea)
{
    SheetScene scene;
    // Placed before the push, so that the sheet takes its first stop in the reduced area: 800 - 40
    // = 760 px, and 0.5625 * 760 = 427.5.
    new ui::SafeAreaScope(&scene.window, QMarginsF(0, 40, 0, 0));
    SnapSheetRoute *route = scene.push(blank);
    SnapSheet *sheet = route->sheet();
    // Stops are fractions of the 760 px below the safe area.
    EXPECT_DOUBLE_EQ(sheet->extent().maxHeight(), 760);
    EXPECT_DOUBLE_EQ(sheet->extent().pixels(), 0.5625 * 760);
    // 427.5 px tall: the edges are rounded, the bottom stays on the window's.
    EXPECT_EQ(sheet->surface()->geometry(), QRect(0, 373, 400, 427));
    EXPECT_EQ(route->transitionDuration(), defaultSheet.snapEntrance);
    EXPECT_EQ(route->reverseTransitionDuration(), defaultSheet.snapExit);
}

// The sheet rests at 450 of 800 px, so its top edge is at y = 350: a tap at 600 hits the sheet and
// one at 100 the scrim. A handler replaces the pop, which is why the route stays in that setup as
// well as under the guard.
TEST(SnapSheetRoute, AScrimTapCallsTheDismissHandlerOrPopsUnlessAGuardRefuses)
{
    enum class Setup { handler, plain, guard };
    for (Setup setup : {Setup::handler, Setup::plain, Setup::guard}) {
        SheetScene scene;
        SnapSheetRoute *route = scene.push(blank);
        int handled = 0;
        RefusingGuard guard;
        if (setup == Setup::handler) {
            route->dismissHandler().setHandler([&handled]() -> QCoro::Task<> {
                ++handled;
                co_return;
            });
        }
        if (setup == Setup::guard)
            route->registerPopEntry(&guard);
        // A tap on the sheet itself is no scrim tap.
        scene.pointer.press(QPoint(200, 600));
        scene.pointer.release(QPoint(200, 600));
        scene.settle();
        ASSERT_TRUE(scene.navigator->holds(route));
        EXPECT_EQ(handled + guard.refused, 0);
        scene.pointer.press(QPoint(200, 100));
        scene.pointer.release(QPoint(200, 100));
        scene.settle();
        const bool gone = !scene.navigator->holds(route);
        EXPECT_EQ(handled, setup == Setup::handler ? 1 : 0);
        EXPECT_EQ(gone, setup == Setup::plain);
        EXPECT_EQ(guard.refused, setup == Setup::guard ? 1 : 0);
        // The guard dies at the end of this pass, before the scene that holds the route, so it has
        // to be taken off first. After a pop the route pointer is no longer used.
        if (!gone)
            route->unregisterPopEntry(&guard);
    }
}

// The pull leaves 450 - 250 = 200 px, under half the lowest stop (225), so a dismissal is asked
// for. After the refusal the sheet has to come back to 450 by itself instead of staying where it
// was dropped.
TEST(SnapSheetRoute, ARefusedDismissalLeavesTheSheetOnItsLowestStop)
{
    SheetScene scene;
    SnapSheetRoute *route = scene.push(blank);
    RefusingGuard guard;
    route->registerPopEntry(&guard);
    // Pulled 250 px below its lowest stop and let go without speed.
    scene.drag(QPoint(200, 400), QPoint(200, 650), 10, 10ms, 100ms);
    scene.settle();
    EXPECT_EQ(guard.refused, 1);
    ASSERT_TRUE(scene.navigator->holds(route));
    EXPECT_TRUE(route->isCurrent());
    EXPECT_DOUBLE_EQ(route->sheet()->extent().pixels(), 450);
    route->unregisterPopEntry(&guard);
}

TEST(SnapSheetRoute, EscapeIsABackRequestAndTheFocusStaysInside)
{
    SheetScene scene;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    SnapSheetRoute *route = scene.push([&](QWidget *parent, SnapSheetScrollController *) {
        auto *box = new QWidget(parent);
        first = new QLineEdit(box);
        second = new QLineEdit(box);
        second->move(0, 40);
        return box;
    });
    // Qt reports a focus widget for the active window, so without this the focus checks below
    // would have nothing to read.
    QApplication::setActiveWindow(&scene.window);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Escape);
    scene.settle();
    EXPECT_FALSE(scene.navigator->holds(route));
}

// The stops are 240, 480 and 720 px, and a negative wheel delta goes up. The first step reaches
// 480, the one 400 ms later is swallowed, and the third counts: 600 ms have passed since the
// swallowed step and 1000 ms since the first, so it is clear of the 500 ms by either measure.
TEST(SnapSheetRoute, WheelStepsWithin500msMoveTheSheetOnce)
{
    SheetScene scene;
    SnapSheetRoute *route = scene.push(blank, {.detents = {0.3, 0.6, 0.9}});
    SnapSheetExtent &extent = route->sheet()->extent();
    QWidget *surface = route->sheet()->surface();
    ASSERT_DOUBLE_EQ(extent.pixels(), 240);
    // Settles land at once, so that a second step that went through would
    // move the sheet on.
    ui::MotionScope instant(true);
    sendWheel(surface, -120);
    scene.advance(400ms);
    sendWheel(surface, -120);
    scene.settle();
    EXPECT_DOUBLE_EQ(extent.pixels(), 480);
    scene.advance(600ms);
    sendWheel(surface, -120);
    scene.settle();
    EXPECT_DOUBLE_EQ(extent.pixels(), 720);
    // Scrolling up goes down a stop, never below the lowest.
    scene.advance(600ms);
    sendWheel(surface, 120);
    scene.settle();
    EXPECT_DOUBLE_EQ(extent.pixels(), 480);
}

// The inset of 250 px takes the sheet from 450 to its top stop of 720; a sheet already there has
// nowhere higher to go and stays. The surface keeps its full height, and the content gives up the
// covered part: 720 - 250 = 470.
TEST(SnapSheetRoute, AKeyboardRaisesASheetAtItsLowerStopAndKeepsOneAtItsTopStop)
{
    for (const bool atTop : {false, true}) {
        SheetScene scene;
        auto *keyboard = new ui::KeyboardInsetScope(&scene.window, 0);
        SnapSheetRoute *route = scene.push(blank);
        SnapSheetExtent &extent = route->sheet()->extent();
        if (atTop) {
            extent.settleTowards(1);
            scene.settle();
        }
        keyboard->setValue(250);
        // Not before the frame.
        EXPECT_DOUBLE_EQ(extent.pixels(), atTop ? 720 : 450);
        scene.settle();
        EXPECT_DOUBLE_EQ(extent.pixels(), 720) << atTop;
        // The content keeps clear of the keyboard.
        EXPECT_EQ(route->sheet()->content()->height(), 720 - 250);
    }
}

// Six rows of 50 px make 300, which caps both stops. With the keyboard the cap is 300 + 250 = 550,
// so the lower stop returns to 450 and the upper one is 550. The sheet is raised to the upper one,
// where 550 - 250 leaves the rows their full 300.
TEST(SnapSheetRoute, AFittingSheetLeavesTheKeyboardItsShare)
{
    SheetScene scene;
    auto *keyboard = new ui::KeyboardInsetScope(&scene.window, 0);
    SnapSheetRoute *route = scene.push(
        [](QWidget *parent, SnapSheetScrollController *) { return new TestRows(parent, 6, QStringLiteral("Row"), 50); },
        {.fitsContent = true});
    SnapSheetExtent &extent = route->sheet()->extent();
    EXPECT_EQ(extent.stops(), (std::vector<double>{300, 300}));
    keyboard->setValue(250);
    scene.settle();
    EXPECT_EQ(extent.stops(), (std::vector<double>{450, 550}));
    EXPECT_DOUBLE_EQ(extent.pixels(), 550);
    EXPECT_EQ(route->sheet()->content()->height(), 300);
}

// Fully covered, the first sheet is scaled by 0.9165 and lifted by 14 px. Pulling the second down
// 225 of its 450 px undoes half of both: 1 - 0.0835 / 2 = 0.95825, and 7 px. While covered, a
// snapshot stands in for the live surface, which has to be visible again once the second sheet is
// gone.
TEST(SnapSheetRoute, ASecondSheetScalesAndLiftsTheFirstInProportionToItsPull)
{
    SheetScene scene;
    SnapSheetRoute *first = scene.push(blank);
    const QRectF alone = first->sheet()->surfaceRect();
    SnapSheetRoute *second = scene.push(blank);
    SnapSheet *below = first->sheet();
    EXPECT_DOUBLE_EQ(below->surfaceScale(), 0.9165);
    EXPECT_DOUBLE_EQ(below->surfaceRect().top(), alone.top() - 14);
    EXPECT_TRUE(below->showsSnapshot());
    EXPECT_FALSE(below->surface()->isVisible());
    // Pulled down by half its lowest stop.
    scene.pointer.press(QPoint(200, 500));
    scene.pointer.move(QPoint(200, 500 + 225));
    EXPECT_DOUBLE_EQ(second->pulledDown(), 0.5);
    EXPECT_DOUBLE_EQ(below->surfaceScale(), 0.95825);
    EXPECT_DOUBLE_EQ(below->surfaceRect().top(), alone.top() - 7);
    scene.advance(100ms);
    scene.pointer.release(QPoint(200, 725));
    scene.settle();
    ASSERT_FALSE(scene.navigator->holds(second));
    EXPECT_FALSE(below->showsSnapshot());
    EXPECT_TRUE(below->surface()->isVisible());
    EXPECT_EQ(below->surfaceRect(), alone);
}

TEST(SnapSheetRoute, ATransparentBarrierFadesNothing)
{
    for (const bool transparent : {true, false}) {
        SheetScene scene;
        const QColor before = scene.window.grab().toImage().pixelColor(200, 50);
        auto route = std::make_unique<SnapSheetRoute>(ui::ModalBarrierLabels{}, blank,
                                                      transparent ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 82));
        auto *sheet = static_cast<SnapSheetRoute *>(scene.navigator->pushRoute(std::move(route)));
        scene.advance(200ms);
        // The sample means something only in mid-entrance. The pixel at y = 50 lies above the
        // sheet, whose top stops at 350, so a difference there comes from the barrier.
        ASSERT_TRUE(sheet->animation()->isAnimating());
        EXPECT_EQ(sheet->plainBarrier(), transparent);
        const QColor during = scene.window.grab().toImage().pixelColor(200, 50);
        EXPECT_EQ(during == before, transparent);
        scene.settle();
    }
}

} // namespace

namespace {

// Muting holds back a settle without losing it: one started while muted stays at 450 for 300 ms of
// clock time, then runs to 720 once the mode is switched on again. The entrance controller and the
// extent's controller must both follow the scope.
TEST(SnapSheetRoute, TheSettleIsMutedWithTheRoutesTickers)
{
    SheetScene scene;
    auto *mode = new ui::TickerModeScope(&scene.window, true);
    SnapSheetRoute *route = scene.push(blank);
    SnapSheetExtent &extent = route->sheet()->extent();
    mode->setValue(false);
    EXPECT_TRUE(extent.controller().ticker().isMuted());
    EXPECT_TRUE(route->controller()->ticker().isMuted());
    extent.settleTowards(1);
    scene.advance(300ms);
    EXPECT_DOUBLE_EQ(extent.pixels(), 450);
    mode->setValue(true);
    scene.settle();
    EXPECT_DOUBLE_EQ(extent.pixels(), 720);
}

} // namespace
