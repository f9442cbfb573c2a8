/*
 * Tests going back by dragging a page sideways, and the push whose entrance waits for a frame, on
 * a clock that moves only when a test advances it. DragBackScene holds a navigator with a first
 * route; push adds a LoggedRoute and settles, so that a drag can begin. Clock steps between
 * pointer moves fix both position and velocity at the release. The tests then read the transition
 * value, where 1 is in place and 0 is gone, along with the logged hooks, the navigator's gesture
 * flag and, for the page below, rendered pixels. The DeferredPush tests use a plain MotionScene
 * and look at the ticker instead.
 */
#include "app/widgets/navigation/page_routes.h"

#include "platform/ui/controls/horizontal_drag.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/scope/scopes.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The width that drags are measured against: one pixel changes the transition value by 1/400, or
// 0.0025.
constexpr int kWidth = 400;

// A CommonRoute that records its drag-back hooks.
class LoggedRoute final : public CommonRoute
{
public:
    LoggedRoute(QWidget *page, std::vector<std::string> &log)
        : CommonRoute(page)
        , _log(log)
    {
    }

protected:
    void didStartDragBack() override { _log.push_back("start"); }
    void didEndDragBack() override { _log.push_back("end"); }

private:
    // Shared by the LoggedRoutes of a scene, so a comparison with {"start", "end"} also shows that
    // no second route reported a drag and that neither hook ran twice.
    std::vector<std::string> &_log;
};

// A page of one colour with a dark stripe at x = 120, so that its offset can
// be read from a render.
class StripedPage final : public QWidget
{
public:
    explicit StripedPage(QColor colour)
        : _colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), _colour);
        // Black has the smallest colour sum there is, so darkestColumn finds the stripe against
        // the page colours used here.
        painter.fillRect(QRect(120, 0, 1, height()), Qt::black);
    }

private:
    QColor _colour;
};

// A navigator filling a 400 × 300 window on the scene's clock, with a first
// page and a dragged page above it.
struct DragBackScene : MotionScene
{
    // The navigator already exists here, as a child of the window, because member initialisers run
    // before this body. A direction set on the window still reaches it, since Qt passes layout
    // direction on to child widgets.
    explicit DragBackScene(Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        window.setLayoutDirection(direction);
        navigator->resize(kWidth, 300);
        window.show();
        below = new StripedPage(QColor(255, 255, 255));
        first = navigator->add(std::make_unique<CommonRoute>(below));
    }

    LoggedRoute *push(QWidget *page = nullptr)
    {
        // The cast holds because the route handed over on the next line is a LoggedRoute.
        auto *route = static_cast<LoggedRoute *>(
            navigator->pushRoute(std::make_unique<LoggedRoute>(page ? page : new QWidget, log)));
        settle();
        return route;
    }

    void settle()
    {
        // The clock goes first, since finishing an animation can post work that runPosted then
        // delivers.
        clock.settle();
        runPosted();
    }

    // Presses in the middle of `page`, moves `steps` times by `dx` every
    // `step` and then rests for `rest`, the button still down.
    void drag(QWidget *page, int dx, int steps, ui::FrameTime step, std::chrono::milliseconds rest = 50ms)
    {
        // The button stays down when this returns, so the caller has to end the drag. Ten moves of
        // 10 from the middle of a 400 px page leave the value at 0.75.
        pointer.press(page, QPoint(page->width() / 2, page->height() / 2));
        for (int i = 0; i < steps; ++i) {
            // Advancing before the move gives each move its own, later time; the velocity is
            // distance over these steps.
            clock.advance(step);
            pointer.move(dx);
        }
        clock.advance(rest);
    }

    ui::Navigator *navigator = new ui::Navigator(&window);
    ui::Route *first = nullptr;
    QWidget *below = nullptr;
    DragPointer pointer;
    std::vector<std::string> log;
};

// The x of the darkest column of a row of `image` left of `limit`.
int darkestColumn(const QImage &image, int y, int limit)
{
    // Stays -1 if the limit leaves no column to search. The strict comparison below keeps the
    // leftmost of equally dark columns.
    int best = -1;
    int darkest = 1 << 30;
    for (int x = 0; x < std::min(limit, image.width()); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int sum = c.red() + c.green() + c.blue();
        if (sum < darkest) {
            darkest = sum;
            best = x;
        }
    }
    return best;
}

TEST(DragBack, AReleaseLeavesOrSpringsBackByPositionAndVelocity)
{
    const ui::FrameTime slowStep = 20ms;
    // 4 px every 10 ms is one page width (400 px) per second.
    const ui::FrameTime threshold = 10ms;
    // In microseconds: 4 px in 10.101 ms is about 396 px per second, or 0.99 of the width, just
    // under the threshold.
    const ui::FrameTime belowThreshold = ui::FrameTime(10101);
    struct Phase
    {
        int dx;
        int steps;
        ui::FrameTime step;
    };
    struct Case
    {
        const char *name;
        Qt::LayoutDirection direction;
        std::vector<Phase> phases;
        std::chrono::milliseconds rest;
        // One minus the distance dragged toward the end side, over 400. Ten moves of 36 and ten of
        // -4 make 320 px, which leaves 0.2.
        double valueAtRelease;
        bool pops;
    };
    // Below one width per second the position decides: 0.5 still pops, 0.51 springs back. From
    // that speed on the direction of the fling decides, wherever the page is. Dragging toward the
    // start side is held at 0.999999, just short of 1, so the animation does not complete under
    // the finger.
    const Case cases[] = {
        {"slow release at one half", Qt::LeftToRight, {{20, 10, slowStep}}, 50ms, 0.5, true},
        {"slow release at 0.51", Qt::LeftToRight, {{14, 14, slowStep}}, 50ms, 0.51, false},
        {"fling at the threshold, barely moved", Qt::LeftToRight, {{4, 10, threshold}}, 0ms, 0.9, true},
        {"just below the threshold, barely moved", Qt::LeftToRight, {{4, 10, belowThreshold}}, 0ms, 0.9, false},
        {"fling back at the threshold, almost out", Qt::LeftToRight, {{36, 10, slowStep}, {-4, 10, threshold}}, 0ms,
         0.2, false},
        {"just below the threshold back, almost out", Qt::LeftToRight,
         {{36, 10, slowStep}, {-4, 10, belowThreshold}}, 0ms, 0.2, true},
        {"toward the start side", Qt::LeftToRight, {{-10, 10, slowStep}}, 50ms, 0.999999, false},
        {"right to left: slow to the left at one half", Qt::RightToLeft, {{-20, 10, slowStep}}, 50ms, 0.5, true},
        {"right to left: fling to the left", Qt::RightToLeft, {{-4, 10, threshold}}, 0ms, 0.9, true},
        {"right to left: fling to the right, almost out", Qt::RightToLeft, {{-36, 10, slowStep}, {4, 10, threshold}},
         0ms, 0.2, false},
    };
    for (const Case &c : cases) {
        DragBackScene scene(c.direction);
        LoggedRoute *route = scene.push();
        QWidget *page = route->page();
        std::vector<ui::AnimationStatus> statuses;
        // Connected after push has settled, so the list holds only what the drag causes and not
        // the entrance.
        QObject::connect(route->animation(), &ui::Animation::statusChanged, route,
                         [&statuses](ui::AnimationStatus s) { statuses.push_back(s); });
        scene.pointer.press(page, QPoint(200, 150));
        for (const Phase &phase : c.phases) {
            for (int i = 0; i < phase.steps; ++i) {
                scene.clock.advance(phase.step);
                scene.pointer.move(phase.dx);
            }
        }
        // A rest of 50 ms makes the release slow; the fling cases use 0 ms to keep the speed of
        // the last moves.
        scene.clock.advance(c.rest);
        EXPECT_NEAR(route->animation()->value(), c.valueAtRelease, 1e-9) << c.name;
        EXPECT_TRUE(route->isDraggingBack()) << c.name;
        EXPECT_TRUE(scene.navigator->userGestureInProgress()) << c.name;
        // A completed or dismissed status during the drag would tell listeners that the transition
        // had ended while the page is still held.
        for (const ui::AnimationStatus s : statuses)
            EXPECT_TRUE(s == ui::AnimationStatus::forward || s == ui::AnimationStatus::reverse) << c.name;
        scene.pointer.release();
        // The outcome is fixed at the release itself: a popped route is inactive before the settle
        // has moved it.
        EXPECT_EQ(route->isActive(), !c.pops) << c.name;
        // The settle takes 350 ms: the gesture holds until it has ended.
        scene.clock.advance(330ms);
        EXPECT_TRUE(route->isDraggingBack()) << c.name;
        EXPECT_TRUE(scene.navigator->userGestureInProgress()) << c.name;
        // 390 ms since the release, so past the end of the settle.
        scene.clock.advance(60ms);
        EXPECT_FALSE(scene.navigator->userGestureInProgress()) << c.name;
        EXPECT_EQ(scene.log, (std::vector<std::string>{"start", "end"})) << c.name;
        // After the posted work a popped route may no longer exist, so the popping branch reads
        // only the navigator.
        runPosted();
        if (c.pops) {
            EXPECT_EQ(scene.navigator->currentRoute(), scene.first) << c.name;
        } else {
            EXPECT_EQ(scene.navigator->currentRoute(), route) << c.name;
            EXPECT_EQ(route->animation()->value(), 1.0) << c.name;
            EXPECT_FALSE(route->isDraggingBack()) << c.name;
        }
    }
}

// A pop guard that refuses.
struct Refusing final : ui::PopEntry
{
    bool canPop() const override { return false; }
    void onPopInvoked(bool, const std::any &) override {}
};

// Whether a drag may begin is decided at the press. The first three cases keep their obstacle
// throughout; the last two remove it while the button is down, and the moves that follow must
// still be ignored.
TEST(DragBack, NoDragWhereTheRouteCannotGoBackAndAPressThenIsNeverTracked)
{
    struct Case
    {
        const char *name;
        // Makes the scene and gives the page to press on.
        std::function<QWidget *(DragBackScene &)> prepare;
        // Runs between the press and the moves.
        std::function<void(DragBackScene &)> afterPress;
    };
    // Declared outside the loop because the route keeps a pointer to it: it has to outlive the
    // scene that registers it.
    Refusing refusing;
    const Case cases[] = {
        {"a back layer",
         [](DragBackScene &s) {
             ui::Route *route = s.push();
             // With a local back entry, going back is no longer a matter of leaving the route, so
             // the page must not be dragged away.
             route->addLocalBackEntry(std::make_shared<ui::LocalBackEntry>());
             return route->page();
         },
         {}},
        {"a refusing pop guard",
         [&refusing](DragBackScene &s) {
             ui::Route *route = s.push();
             route->registerPopEntry(&refusing);
             return route->page();
         },
         {}},
        {"the first route", [](DragBackScene &s) { return s.first->page(); }, {}},
        {"still entering",
         [](DragBackScene &s) {
             // Pushed directly, as the scene's push would settle the entrance. 100 ms of its 450
             // ms have run when the press comes.
             ui::Route *route = s.navigator->pushRoute(std::make_unique<LoggedRoute>(new QWidget, s.log));
             s.clock.advance(100ms);
             return route->page();
         },
         [](DragBackScene &s) { s.settle(); }},
        {"below one that is leaving",
         [](DragBackScene &s) {
             ui::Route *route = s.push();
             s.push();
             // The upper route is 100 ms into leaving when the page beneath it is pressed.
             s.navigator->pop();
             s.clock.advance(100ms);
             return route->page();
         },
         [](DragBackScene &s) { s.settle(); }},
    };
    for (const Case &c : cases) {
        DragBackScene scene;
        QWidget *page = c.prepare(scene);
        ui::Route *pressedRoute = scene.navigator->routeOfPage(page);
        ASSERT_NE(pressedRoute, nullptr) << c.name;
        scene.pointer.press(page, QPoint(200, 150));
        // An empty function tests false, so the cases given {} go straight on to the moves.
        if (c.afterPress)
            c.afterPress(scene);
        // Read after afterPress, because settling an unfinished entrance changes the value by
        // itself.
        const double before = pressedRoute->animation()->value();
        // 200 px in all, half the width: far enough to be a clear drag if the press had been
        // tracked.
        for (int i = 0; i < 10; ++i) {
            scene.clock.advance(20ms);
            scene.pointer.move(20);
        }
        EXPECT_FALSE(scene.navigator->userGestureInProgress()) << c.name;
        EXPECT_EQ(pressedRoute->animation()->value(), before) << c.name;
        scene.pointer.release();
        EXPECT_TRUE(scene.log.empty()) << c.name;
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
    }
}

TEST(DragBack, ACancelIsDecidedByPositionAndARouteGoneMidDragPopsNothingMore)
{
    struct Case
    {
        const char *name;
        // Moves every 10 ms: fast enough that the velocity alone would
        // decide the other way.
        std::vector<int> moves;
        bool pops;
    };
    // The first case moves 160 px, to 0.6, at four widths per second, which would pop on a normal
    // release. The second goes 320 px out and 80 back, to 0.4, at two widths per second backwards,
    // which would spring back. A cancel has to ignore both speeds.
    const Case cases[] = {
        {"at 0.6 after a fling toward the end", std::vector<int>(10, 16), false},
        {"at 0.4 after a fling back", [] {
             std::vector<int> moves(8, 40);
             moves.insert(moves.end(), 10, -8);
             return moves;
         }(), true},
    };
    for (const Case &c : cases) {
        DragBackScene scene;
        LoggedRoute *route = scene.push();
        scene.pointer.press(route->page(), QPoint(200, 150));
        for (const int dx : c.moves) {
            scene.clock.advance(10ms);
            scene.pointer.move(dx);
        }
        // Stands for the mouse grab being taken away mid-drag. sendEvent delivers it at once, so
        // the drag is over before the next line.
        QEvent ungrab(QEvent::UngrabMouse);
        QCoreApplication::sendEvent(route->page(), &ungrab);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
        // A release that follows the cancel must not end the drag a second time; the log below
        // would show another "end".
        scene.pointer.release();
        EXPECT_EQ(route->isActive(), !c.pops) << c.name;
        scene.clock.settle();
        EXPECT_EQ(scene.log, (std::vector<std::string>{"start", "end"})) << c.name;
        EXPECT_FALSE(scene.navigator->userGestureInProgress()) << c.name;
        runPosted();
    }

    // Three routes deep, so that a release which popped once more would uncover the first route
    // instead of the middle one.
    DragBackScene scene;
    ui::Route *middle = scene.push();
    LoggedRoute *top = scene.push();
    scene.drag(top->page(), 10, 10, 20ms);
    // Popped by code at 0.75 with the button still down. The release 100 ms later finds a route
    // that is already leaving.
    scene.navigator->pop();
    EXPECT_FALSE(top->isActive());
    scene.clock.advance(100ms);
    scene.pointer.release();
    // Re-targeted to 0 along the settle, 350 ms from here, where the
    // route's own reverse would have ended within 250 ms.
    scene.clock.advance(300ms);
    EXPECT_FALSE(top->animation()->isDismissed());
    scene.clock.advance(100ms);
    EXPECT_TRUE(top->animation()->isDismissed());
    scene.settle();
    EXPECT_EQ(scene.navigator->currentRoute(), middle);
    EXPECT_EQ(scene.log, (std::vector<std::string>{"start", "end"}));
}

TEST(DragBack, DestroyingThePageMidDragEndsTheDragOnceAndTheGestureAFrameLater)
{
    DragBackScene scene;
    LoggedRoute *route = scene.push();
    scene.drag(route->page(), 10, 10, 20ms);
    ASSERT_TRUE(scene.navigator->userGestureInProgress());
    // The "end" hook has to run during the deletion itself, as no release can reach this page any
    // more.
    delete route->page();
    EXPECT_EQ(scene.log, (std::vector<std::string>{"start", "end"}));
    EXPECT_FALSE(route->isDraggingBack());
    EXPECT_TRUE(scene.navigator->userGestureInProgress());
    // The navigator's flag outlasts the page until the next frame, so it is checked on both sides
    // of that frame.
    scene.clock.pumpFrame();
    EXPECT_FALSE(scene.navigator->userGestureInProgress());
    // The transition value stays where the drag left it.
    EXPECT_NEAR(route->animation()->value(), 0.75, 1e-9);
    // The frame that cleared the gesture must not have logged another "end".
    EXPECT_EQ(scene.log.size(), 2u);
    // The page that took the press is gone, so the button is released on the window.
    QTest::mouseRelease(&scene.window, Qt::LeftButton);
}

// A widget that takes horizontal drags of its own and counts their moves.
class Handler final : public QWidget
{
public:
    explicit Handler(QWidget *parent)
        : QWidget(parent)
    {
        // This mark is what makes the drag back leave presses on this widget alone.
        ui::setHorizontalDragHandler(this);
    }
    int moves = 0;

protected:
    // Accepting keeps the event from travelling on to the page underneath and makes this widget
    // the receiver of the moves.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        ++moves;
        event->accept();
    }
};

TEST(DragBack, APressedButtonDoesNotClickAndAHorizontalDragHandlerKeepsItsDrag)
{
    DragBackScene scene;
    auto *page = new QWidget;
    auto *button = new QPushButton(QStringLiteral("Open"), page);
    // The press at (200, 120) falls on the button and the one at (200, 230) on the handler. Both
    // are children of the page, so a drag over either would move the page if nothing stopped it.
    button->setGeometry(150, 100, 100, 40);
    auto *handler = new Handler(page);
    handler->setGeometry(0, 200, 400, 60);
    LoggedRoute *route = scene.push(page);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    scene.pointer.press(page, QPoint(200, 120));
    scene.pointer.release();
    EXPECT_EQ(clicks, 1) << "a plain click still clicks";

    scene.pointer.press(page, QPoint(200, 120));
    ASSERT_TRUE(button->isDown());
    for (int i = 0; i < 5; ++i) {
        scene.clock.advance(20ms);
        scene.pointer.move(20);
    }
    // Once the drag begins the page takes the grab and the button comes up without a click, so the
    // later release cannot open anything.
    EXPECT_TRUE(route->isDraggingBack());
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(QWidget::mouseGrabber(), route->page());
    scene.clock.advance(50ms);
    // Released slowly at 0.75, on the staying side of one half, so the route springs back and can
    // be used again below.
    scene.pointer.release();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    scene.settle();
    ASSERT_TRUE(route->isActive());

    // Drops the entries of the first drag; anything logged from here on comes from the handler's
    // press.
    scene.log.clear();
    scene.pointer.press(page, QPoint(200, 230));
    for (int i = 0; i < 5; ++i) {
        scene.clock.advance(20ms);
        scene.pointer.move(20);
    }
    scene.pointer.release();
    // All five moves arrived at the handler, so none was taken over to drag the page.
    EXPECT_EQ(handler->moves, 5);
    EXPECT_TRUE(scene.log.empty());
    EXPECT_EQ(route->animation()->value(), 1.0);
}

TEST(DragBack, ThePageBelowFollowsTheFingerLinearlyAndTheSettleHandsItBack)
{
    // The stripe of the page below, at 120 at rest, moves a quarter of the
    // width with the drag: 120 − 100 × value.
    DragBackScene scene;
    LoggedRoute *route = scene.push(new StripedPage(QColor(0xfd, 0xe7, 0xd9)));
    scene.pointer.press(route->page(), QPoint(200, 150));
    scene.clock.advance(20ms);
    // Starts the drag at 0.95, so the first round of the loop moves by the remaining 80 px to
    // reach 0.75.
    scene.pointer.move(20);
    for (const double value : {0.75, 0.5, 0.25}) {
        const int target = int(std::lround((1 - value) * kWidth));
        const int at = int(std::lround((1 - route->animation()->value()) * kWidth));
        scene.clock.advance(20ms);
        scene.pointer.move(target - at);
        ASSERT_NEAR(route->animation()->value(), value, 1e-9);
        const QImage image = scene.navigator->grab().toImage();
        // The left edge of the dragged page. Searching only up to it leaves out that page's own
        // stripe. At 0.25 the edge is at 300 and the stripe of the page below at 95.
        const int left = int((1 - value) * kWidth);
        EXPECT_NEAR(darkestColumn(image, 150, left), 120 - 100 * value, 1.0) << value;
        // The dragged page itself has moved by (1 − value) of the width.
        EXPECT_EQ(image.pixelColor(left + 2, 150), QColor(0xfd, 0xe7, 0xd9)) << value;
    }
    // Back to one half, then a slow release: the settle runs the page out
    // and the page below keeps following it linearly to its rest.
    scene.clock.advance(20ms);
    // From 300 px out back to 200, the value 0.5, which a slow release still pops.
    scene.pointer.move(-100);
    scene.clock.advance(50ms);
    scene.pointer.release();
    double last = route->animation()->value();
    // The bound only keeps the loop finite; it normally leaves as soon as the settle has ended the
    // drag.
    for (int frame = 0; frame < 30; ++frame) {
        scene.clock.advance(scene.clock.interval());
        const double value = route->animation()->value();
        if (!route->isDraggingBack())
            break;
        // The page may only move outward during the settle. A rise would be a jump back toward the
        // finger.
        EXPECT_LE(value, last);
        last = value;
        const QImage image = scene.navigator->grab().toImage();
        EXPECT_NEAR(darkestColumn(image, 150, int((1 - value) * kWidth)), 120 - 100 * value, 1.0) << value;
    }
    scene.settle();
    EXPECT_EQ(scene.navigator->currentRoute(), scene.first);
    EXPECT_EQ(darkestColumn(scene.navigator->grab().toImage(), 150, kWidth), 120);
}

TEST(DeferredPush, TheEntranceStartsWithTheFrameAfterThePush)
{
    MotionScene scene;
    auto *navigator = new ui::Navigator(&scene.window);
    navigator->resize(400, 300);
    scene.window.show();
    navigator->add(std::make_unique<CommonRoute>(new QWidget));
    ui::Route *deferred = navigator->pushRoute(std::make_unique<CommonRoute>(new QWidget));
    // A route without the deferral, pushed in the same frame as a control for the timing.
    ui::Route *plain = navigator->pushRoute(std::make_unique<TestRoute>(new QWidget));
    EXPECT_TRUE(deferred->controller()->ticker().isMuted());
    EXPECT_FALSE(plain->controller()->ticker().isMuted());
    // The share of the 450 ms entrance that one frame covers, both counted in microseconds.
    const double step = double(scene.clock.interval().count()) / 450000.0;
    // The push's frame: no tick reaches the deferred route.
    scene.clock.advance(scene.clock.interval());
    EXPECT_EQ(deferred->animation()->value(), 0.0);
    EXPECT_EQ(plain->animation()->value(), 0.0);
    // The wait is over once the frame has passed: the ticker is unmuted, though the value has yet
    // to move.
    EXPECT_FALSE(deferred->controller()->ticker().isMuted());
    // The plain route is now one step in, while the deferred one takes its first tick, which only
    // sets its starting time. It stays exactly one frame behind.
    scene.clock.advance(scene.clock.interval());
    EXPECT_EQ(deferred->animation()->value(), 0.0);
    EXPECT_NEAR(plain->animation()->value(), step, 1e-9);
    scene.clock.advance(scene.clock.interval());
    EXPECT_NEAR(deferred->animation()->value(), step, 1e-9);
    // The entrance runs its whole 450 ms from there; then the route is in
    // place.
    scene.clock.advance(420ms);
    EXPECT_EQ(deferred->lifecycle(), ui::Route::Lifecycle::pushing);
    scene.clock.advance(40ms);
    EXPECT_TRUE(deferred->animation()->isCompleted());
    EXPECT_EQ(deferred->lifecycle(), ui::Route::Lifecycle::idle);
}

TEST(DeferredPush, TheTickerModeOfTheTreeDecides)
{
    // Pushed with animations off: pushed plainly. The ticker, unmuted by
    // hand, stays so: no callback restores the tree's muting after the frame.
    {
        MotionScene scene;
        // The scope sits on the window, above the navigator, so the routes' tickers take their
        // muting from it. The window owns it.
        new ui::TickerModeScope(&scene.window, false);
        auto *navigator = new ui::Navigator(&scene.window);
        scene.window.show();
        navigator->add(std::make_unique<CommonRoute>(new QWidget));
        ui::Route *route = navigator->pushRoute(std::make_unique<CommonRoute>(new QWidget));
        ASSERT_TRUE(route->controller()->ticker().isMuted());
        route->controller()->ticker().setMuted(false);
        scene.clock.advance(scene.clock.interval());
        EXPECT_FALSE(route->controller()->ticker().isMuted());
    }
    // Animations turned off before the frame ends: the ticker stays muted.
    {
        MotionScene scene;
        auto *mode = new ui::TickerModeScope(&scene.window, true);
        auto *navigator = new ui::Navigator(&scene.window);
        scene.window.show();
        navigator->add(std::make_unique<CommonRoute>(new QWidget));
        ui::Route *route = navigator->pushRoute(std::make_unique<CommonRoute>(new QWidget));
        // Comes between the push and the end of its frame, when the deferral is still waiting to
        // unmute. The callback has to go by the tree's mode at that time, not the one at the push.
        mode->setValue(false);
        runPosted();
        scene.clock.advance(scene.clock.interval());
        EXPECT_TRUE(route->controller()->ticker().isMuted());
        // Well into what would be the entrance; a muted ticker leaves the value at its start.
        scene.clock.advance(200ms);
        EXPECT_EQ(route->animation()->value(), 0.0);
    }
}

} // namespace
