/*
 * Drives a ui::Navigator through pushes, pops, replacements, moves and its own destruction, and
 * checks which route is current, which pages are held or visible and what the code awaiting a push
 * receives. NavigatorScene supplies a navigator with a resting first page, and its page() plants
 * an inner widget for the free functions that look a route up from a widget. Transitions move when
 * a test advances the scene's clock, while resumed awaiters and deferred deletions need runPosted,
 * so the order of these two calls decides what each check sees. LeaveCount adds a counter to a
 * page for the tests about pages being left. Most case tables build a fresh scene per row, so no
 * row sees the routes of another.
 */
#include "platform/ui/route/navigator.h"

#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/pop_scope.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A navigator on the scene's clock, holding a first page.
struct NavigatorScene : MotionScene
{
    NavigatorScene()
    {
        // Children made before the window is shown become visible with it, which the isVisible
        // checks rely on.
        navigator->resize(400, 300);
        window.show();
        first = navigator->add(std::make_unique<TestRoute>(new QWidget));
    }

    // A page with a widget inside it to ask from.
    QWidget *page()
    {
        // The page has no parent yet; the route it is given to takes it. Each call overwrites
        // `inside`, so that pointer refers to the newest page and dangles once that page is
        // deleted.
        auto *page = new QWidget;
        inside = new QWidget(page);
        return page;
    }

    // Context object for connections that write to a test's locals. As a member it dies before the
    // base's window, so such a connection is cut before the window takes the navigator down.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    // Owned by the window as a Qt child. A test may delete it early, since a deleted child takes
    // itself off its parent's list, but the pointer must not be used after that.
    ui::Navigator *navigator = new ui::Navigator(&window);
    ui::Route *first = nullptr;
    QWidget *inside = nullptr;
};

// Each row leaves the pushed page in a different way and expects the awaiting pusher to be
// resumed. Any way out other than a pop with an int must still end the wait, with an empty result.
TEST(Navigator, AnAwaitedPushGivesThePopResult)
{
    struct Case
    {
        const char *name;
        std::function<void(NavigatorScene &)> leave;
        std::optional<int> result;
    };
    // The pusher asked for an int, so 42 comes through, while the QString of the third row does
    // not match and arrives as nullopt, the same as a pop without a value.
    const Case cases[] = {
        {"popped with a value", [](NavigatorScene &s) { s.navigator->pop(42); }, 42},
        {"popped without one", [](NavigatorScene &s) { s.navigator->pop(); }, std::nullopt},
        {"popped with a value of another type", [](NavigatorScene &s) { s.navigator->pop(QString("x")); },
         std::nullopt},
        {"replaced", [](NavigatorScene &s) { s.navigator->pushReplacementRoute(std::make_unique<TestRoute>(s.page())); },
         std::nullopt},
        {"popped past", [](NavigatorScene &s) { s.navigator->popUntil([&s](const ui::Route &r) { return &r == s.first; }); },
         std::nullopt},
        {"its navigator gone", [](NavigatorScene &s) { delete s.navigator; }, std::nullopt},
    };
    for (const auto &c : cases) {
        NavigatorScene scene;
        // The outer optional tells whether the await has finished, the inner one what it gave. A
        // finished push without a value is therefore an engaged outer holding an empty inner,
        // distinct from one still waiting.
        std::optional<std::optional<int>> got;
        storeResult(scene.navigator->push<int>(std::make_unique<TestRoute>(scene.page())), got);
        // Longer than the 450 ms a TestRoute takes by default, so the page is at rest before it
        // leaves.
        scene.advance(500ms);
        runPosted();
        EXPECT_FALSE(got) << c.name;
        // The last row deletes the navigator here, so nothing below may touch scene.navigator.
        c.leave(scene);
        // Delivered at once, not at the end of the exit.
        runPosted();
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.result) << c.name;
    }
}

// A pop changes the current route at once, but the popped route stays held while its exit runs.
// holds() and currentRoute() therefore disagree for the length of the transition.
TEST(Navigator, APoppedPageStaysUntilItsExitEnds)
{
    NavigatorScene scene;
    ui::Route *route = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    // Goes null when the widget is deleted, which lets the last check look at a page that no
    // longer exists.
    QPointer<QWidget> page = route->page();
    scene.advance(500ms);
    EXPECT_TRUE(page->isVisible());
    // A page at rest hides the one it covers; the pop has to bring that one back.
    EXPECT_FALSE(scene.first->page()->isVisible());
    EXPECT_FALSE(scene.navigator->inMotion());

    scene.navigator->pop();
    EXPECT_EQ(scene.navigator->currentRoute(), scene.first);
    EXPECT_TRUE(scene.navigator->holds(route));
    EXPECT_TRUE(scene.navigator->inMotion());
    // 10 ms short of the 450 ms exit, so the route must still be there. The next step brings the
    // total to 480 ms, past the end even with the first frame's delay.
    scene.advance(440ms);
    EXPECT_TRUE(scene.navigator->holds(route));
    scene.advance(40ms);
    EXPECT_FALSE(scene.navigator->inMotion());
    EXPECT_TRUE(scene.first->page()->isVisible());
    // The page is deleted through a posted event, so it is looked for after those have run.
    runPosted();
    EXPECT_TRUE(page.isNull());
}

// Back requests go to the newest local entry first and reach the route when none is left. The
// three maybePop calls walk through this: the entry goes, then the route goes, then the first
// route declines.
TEST(Navigator, ALocalBackEntryIsPoppedBeforeTheRoute)
{
    NavigatorScene scene;
    ui::Route *route = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    int removed = 0;
    // The test keeps a share of the entry, so its route can still be asked for after the route has
    // dropped it.
    auto entry = std::make_shared<ui::LocalBackEntry>([&] { ++removed; });
    route->addLocalBackEntry(entry);
    // An entry does not change the answer: `pop` means the request is taken here, not that the
    // route itself will leave.
    EXPECT_EQ(route->popDisposition(), ui::RoutePopDisposition::pop);

    EXPECT_TRUE(scene.navigator->maybePop());
    EXPECT_EQ(removed, 1);
    // Removal also unlinks the entry from its route, in addition to running its callback.
    EXPECT_EQ(entry->route(), nullptr);
    EXPECT_TRUE(route->isCurrent());
    EXPECT_FALSE(route->isCompleted());

    EXPECT_TRUE(scene.navigator->maybePop());
    EXPECT_EQ(scene.navigator->currentRoute(), scene.first);
    // The first route hands a back request on.
    EXPECT_EQ(scene.first->popDisposition(), ui::RoutePopDisposition::bubble);
    // False tells the caller that nobody here used the request, and the first route stays in
    // place.
    EXPECT_FALSE(scene.navigator->maybePop());
    EXPECT_FALSE(scene.navigator->canPop());
}

// The handler answers asynchronously, so a request can be pending while the page closes by other
// means. The rows cover no handler, both answers, and an agreement that comes too late.
TEST(Navigator, APopGuardDecidesWhetherThePageLeaves)
{
    struct Case
    {
        const char *name;
        bool withHandler;
        bool answer;
        // Pops the page directly while the handler's answer is still outstanding.
        bool closedMeanwhile;
        bool popped;
        int afterPops;
    };
    const Case cases[] = {
        {"no handler: pops as usual", false, false, false, true, 0},
        {"the handler refuses", true, false, false, false, 0},
        {"the handler agrees", true, true, false, true, 1},
        {"the handler agrees after the page closed", true, true, true, true, 0},
    };
    for (const auto &c : cases) {
        NavigatorScene scene;
        ui::Route *route = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
        scene.advance(500ms);

        // Holds the handler's answer back until open() is called, which gives the test a moment
        // between the question and the answer.
        AnswerGate gate;
        int asked = 0;
        int afterPops = 0;
        // Left empty in the first row, which is how a guard without a handler is expressed.
        ui::CommonPopScope::PopHandler handler;
        if (c.withHandler) {
            handler = [&](QWidget *) {
                ++asked;
                return answerThrough(gate);
            };
        }
        // The guard works out its route from the page it is given. The second callback counts the
        // pops that the guard itself carries out after an agreement.
        auto *guard = new ui::CommonPopScope(route->page(), handler, [&]() -> QCoro::Task<> {
            ++afterPops;
            co_return;
        });
        EXPECT_EQ(guard->route(), route) << c.name;
        // With a handler the route reports doNotPop before anything has been asked, because the
        // decision now belongs to the handler.
        EXPECT_EQ(route->popDisposition(),
                  c.withHandler ? ui::RoutePopDisposition::doNotPop : ui::RoutePopDisposition::pop)
            << c.name;

        // True in every row, even where the handler later refuses: the request counts as handled
        // once the guard has it.
        EXPECT_TRUE(scene.navigator->maybePop()) << c.name;
        if (c.closedMeanwhile)
            scene.navigator->pop();
        // Opened after the direct pop, so in the last row the agreement reaches a route that has
        // already left. A second pop at that point would hit the page below.
        gate.open(c.answer);
        runPosted();
        EXPECT_EQ(asked, c.withHandler ? 1 : 0) << c.name;
        EXPECT_EQ(!route->isActive(), c.popped) << c.name;
        EXPECT_EQ(scene.navigator->currentRoute(), c.popped ? scene.first : route) << c.name;
        // The callback belongs to an agreed answer: it stays at 0 without a handler, after a
        // refusal, and when the page had gone before the answer came.
        EXPECT_EQ(afterPops, c.afterPops) << c.name;
    }
}

// The wait must follow the duration of the route itself, not a fixed time, so two lengths are run
// through the same checks.
TEST(Navigator, WhenRouteSettledWaitsForTheTransition)
{
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<ui::Route>(QWidget *)> make;
        std::chrono::milliseconds length;
    };
    const Case cases[] = {
        {"a 450 ms transition", [](QWidget *page) { return std::make_unique<TestRoute>(page); }, 450ms},
        {"a 200 ms transition", [](QWidget *page) { return std::make_unique<TestRoute>(page, 200ms); }, 200ms},
    };
    for (const auto &c : cases) {
        NavigatorScene scene;
        ui::Route *route = scene.navigator->pushRoute(c.make(scene.page()));
        EXPECT_EQ(route->controller()->duration(), c.length) << c.name;
        EXPECT_TRUE(ui::isRouteArriving(scene.inside)) << c.name;
        int settled = 0;
        // The counter goes up when the awaited task ends, so it stands at 0 for as long as the
        // route is arriving.
        countDone(ui::whenRouteSettled(scene.inside), settled);
        // The first frame, one interval in, starts the transition's time.
        scene.advance(c.length - 10ms);
        runPosted();
        EXPECT_EQ(settled, 0) << c.name;
        EXPECT_TRUE(ui::isRouteArriving(scene.inside)) << c.name;
        // This makes 30 ms beyond the nominal length, for example 440 + 40 = 480 ms for the 450 ms
        // route, which covers the late start.
        scene.advance(40ms);
        runPosted();
        EXPECT_EQ(settled, 1) << c.name;
        EXPECT_FALSE(ui::isRouteArriving(scene.inside)) << c.name;

        // Once settled, at once.
        countDone(ui::whenRouteSettled(scene.inside), settled);
        // No clock step and no runPosted come before this check: a settled route must not make the
        // caller wait at all.
        EXPECT_EQ(settled, 2) << c.name;
    }
}

// Covers the waits that have no running transition to follow: a widget outside any route, a route
// that is off stage, and a route popped while it is waited for. `settled` runs through the whole
// test, so each expected value includes the earlier waits.
TEST(Navigator, WhenRouteSettledOutsideAnyRouteOrForARouteThatGoes)
{
    NavigatorScene scene;
    int settled = 0;
    // Declared after the scene so that it is destroyed first and leaves the window's child list
    // before the window goes.
    QWidget outside(&scene.window);
    countDone(ui::whenRouteSettled(&outside), settled);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(ui::isRouteArriving(&outside));

    // Off stage, it waits frame by frame; popped meanwhile, the wait ends.
    ui::Route *route = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    scene.advance(500ms);
    route->setOffstage(true);
    EXPECT_TRUE(ui::isRouteArriving(scene.inside));
    countDone(ui::whenRouteSettled(scene.inside), settled);
    scene.advance(100ms);
    // Still 1: the transition's time is long over, but a route off stage does not count as
    // arrived.
    EXPECT_EQ(settled, 1);
    scene.navigator->pop();
    // The wait looks at the route once per frame, so it takes one more frame to notice the pop.
    scene.clock.pumpFrame();
    EXPECT_EQ(settled, 2);

    // Brought on stage, it waits for the transition that follows.
    ui::Route *next = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    next->setOffstage(true);
    countDone(ui::whenRouteSettled(scene.inside), settled);
    scene.advance(100ms);
    next->setOffstage(false);
    scene.advance(100ms);
    // Only 100 ms of the entrance have passed since the route came on stage, so the third wait is
    // still open.
    EXPECT_EQ(settled, 2);
    scene.clock.settle();
    EXPECT_EQ(settled, 3);
}

// The replaced route completes for its pusher at once but stays held, so its page can remain
// beneath the new one until that has fully entered.
TEST(Navigator, AReplacedPageLeavesWhenTheNewEntranceEnds)
{
    NavigatorScene scene;
    ui::Route *old = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    scene.advance(500ms);
    ui::Route *route = scene.navigator->pushReplacementRoute(std::make_unique<TestRoute>(scene.page()));
    EXPECT_TRUE(old->isCompleted());
    EXPECT_FALSE(old->isActive());
    EXPECT_TRUE(scene.navigator->holds(old));
    // routes() lists the routes still in place, while holds() also answers for one on its way out;
    // the replaced route shows the difference.
    EXPECT_EQ(scene.navigator->routes(), (std::vector<ui::Route *>{scene.first, route}));
    scene.advance(500ms);
    EXPECT_FALSE(scene.navigator->holds(old));
    // The page below is now the first page, covered by the new one.
    EXPECT_TRUE(scene.first->secondaryAnimation()->isCompleted());
    scene.navigator->pop();
    // With the replaced route gone, the pop links the first page to the exit of the new one.
    EXPECT_EQ(scene.first->secondaryAnimation()->status(), ui::AnimationStatus::reverse);
}

// Of the routes popped together, just the top one is on screen, so it alone runs an exit. The
// covered one between is dropped without a transition.
TEST(Navigator, PopUntilLetsTheRoutesBetweenGoAtOnce)
{
    NavigatorScene scene;
    ui::Route *second = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    ui::Route *third = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    ui::Route *fourth = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    scene.advance(500ms);
    scene.navigator->popUntil([&](const ui::Route &r) { return &r == second; });
    // No time has passed since popUntil, so this route was let go inside the call.
    EXPECT_FALSE(scene.navigator->holds(third));
    EXPECT_TRUE(scene.navigator->holds(fourth));
    EXPECT_EQ(fourth->lifecycle(), ui::Route::Lifecycle::popping);
    EXPECT_EQ(scene.navigator->currentRoute(), second);
    // The uncovered page follows the exit of the page that leaves.
    EXPECT_EQ(second->secondaryAnimation()->status(), ui::AnimationStatus::reverse);
    scene.advance(500ms);
    EXPECT_FALSE(scene.navigator->holds(fourth));
    EXPECT_TRUE(second->secondaryAnimation()->isDismissed());
    EXPECT_EQ(scene.navigator->routes(), (std::vector<ui::Route *>{scene.first, second}));
}

// Routes moved to another navigator keep their pages and their pushers'
// results: moved mid-entrance they are at rest at once, they go in above the
// route asked for, and the routes either side follow their new neighbours.
// The navigator they left can go without taking them along.
TEST(Navigator, MovedRoutesKeepTheirPagesAndResults)
{
    NavigatorScene scene;
    auto *other = new ui::Navigator(&scene.window);
    other->resize(400, 300);
    // The window is already visible here, and Qt does not show children added later by itself.
    other->show();
    ui::Route *base = other->add(std::make_unique<TestRoute>(new QWidget));
    ui::Route *top = other->pushRoute(std::make_unique<TestRoute>(new QWidget));
    scene.advance(500ms);

    std::optional<std::optional<int>> got;
    storeResult(scene.navigator->push<int>(std::make_unique<TestRoute>(scene.page())), got);
    ui::Route *moved = scene.navigator->currentRoute();
    QPointer<QWidget> inside = scene.inside;
    // Well inside the 450 ms entrance, so the route is moved while it is still being pushed.
    scene.advance(100ms);
    ASSERT_EQ(moved->lifecycle(), ui::Route::Lifecycle::pushing);

    // The routes are listed against their stacking order on purpose: they go in above `base` in
    // the order given, beneath `top`, which was already there.
    scene.navigator->moveRoutes({moved, scene.first}, *other, base);
    // The first route moves too: asked for, and active.
    EXPECT_EQ(other->routes(), (std::vector<ui::Route *>{base, moved, scene.first, top}));
    EXPECT_TRUE(scene.navigator->routes().empty());
    EXPECT_EQ(moved->navigator(), other);
    EXPECT_EQ(moved->lifecycle(), ui::Route::Lifecycle::idle);
    EXPECT_TRUE(moved->animation()->isCompleted());
    EXPECT_EQ(moved->page()->parentWidget(), other);
    EXPECT_EQ(ui::Route::of(inside), moved);
    // `base` now lies under a route at rest, so it must read as fully covered without any frame
    // having run.
    EXPECT_EQ(base->secondaryAnimation()->value(), 1);
    EXPECT_TRUE(top->page()->isVisible());
    EXPECT_FALSE(moved->page()->isVisible());

    // The moved pages have the other navigator as parent, so this must destroy neither them nor
    // the pending result.
    delete scene.navigator;
    runPosted();
    ASSERT_TRUE(inside);
    EXPECT_FALSE(got);

    // Popped where it lies now: what it pops with reaches its pusher.
    other->pop();
    other->pop();
    // The first two pops take `top` and `scene.first`, which lie above the moved route; this one
    // reaches it and carries the value.
    other->pop(5);
    scene.advance(500ms);
    runPosted();
    EXPECT_EQ(got, std::optional<std::optional<int>>(5));
    EXPECT_EQ(other->routes(), (std::vector<ui::Route *>{base}));
    EXPECT_TRUE(base->page()->isVisible());
    // Everything above has left, so nothing covers `base` any more and its secondary animation is
    // back at its start.
    EXPECT_TRUE(base->secondaryAnimation()->isDismissed());
}

// A part of a page that counts the leaves it hears in `count`, which
// outlives it.
class LeaveCount final : public QWidget, public ui::LeavingPart
{
public:
    explicit LeaveCount(int &count, QWidget *parent = nullptr)
        : QWidget(parent)
        , _count(count)
    {
    }
    // Called for the page's departure, not for its destruction, so a page deleted in place leaves
    // the count unchanged.
    void pageLeft() override { ++_count; }

private:
    int &_count;
};

// A page is left once the navigator lets its route go after a pop, a pop
// among several, a replacement, or at the navigator's end when it was on its
// way out already; a move to another navigator and the navigator's end
// with the route in place do not leave it.
TEST(Navigator, APageIsLeftWhenItsRouteIsLetGoByNavigation)
{
    struct Case
    {
        const char *name;
        std::function<void(NavigatorScene &, ui::Navigator &other)> leave;
        int left;
    };
    const Case cases[] = {
        {"popped", [](NavigatorScene &s, ui::Navigator &) { s.navigator->pop(); }, 1},
        {"popped by a back request", [](NavigatorScene &s, ui::Navigator &) { s.navigator->maybePop(); }, 1},
        {"popped with the one above it",
         [](NavigatorScene &s, ui::Navigator &) {
             // Puts another page on top, so the counted one is covered and leaves without an exit
             // of its own. It must still be counted, and once.
             s.navigator->pushRoute(std::make_unique<TestRoute>(new QWidget));
             s.advance(500ms);
             s.navigator->popUntil([&s](const ui::Route &r) { return &r == s.first; });
         },
         1},
        {"replaced",
         [](NavigatorScene &s, ui::Navigator &) {
             s.navigator->pushReplacementRoute(std::make_unique<TestRoute>(new QWidget));
         },
         1},
        {"its navigator gone during its exit",
         [](NavigatorScene &s, ui::Navigator &) {
             // Leaves the route 100 ms into its exit when the navigator is deleted: it had been
             // popped already, so it counts as left.
             s.navigator->pop();
             s.advance(100ms);
             delete s.navigator;
         },
         1},
        {"moved, then popped there",
         [](NavigatorScene &s, ui::Navigator &other) {
             // Without a route to go above, the moved one ends up on top, where the pop on the
             // next line finds it.
             s.navigator->moveRoutes({s.navigator->currentRoute()}, other);
             other.pop();
         },
         1},
        {"moved", [](NavigatorScene &s, ui::Navigator &other) {
             s.navigator->moveRoutes({s.navigator->currentRoute()}, other);
         }, 0},
        {"its navigator gone", [](NavigatorScene &s, ui::Navigator &) { delete s.navigator; }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorScene scene;
        auto *other = new ui::Navigator(&scene.window);
        other->resize(400, 300);
        other->show();
        other->add(std::make_unique<TestRoute>(new QWidget));
        auto *page = new QWidget;
        int left = 0;
        // Placed a level below the page's own children, so the notice has to reach parts deeper
        // inside the page.
        new LeaveCount(left, new QWidget(page));
        scene.navigator->pushRoute(std::make_unique<TestRoute>(page));
        scene.advance(500ms);
        c.leave(scene, *other);
        scene.advance(500ms);
        runPosted();
        EXPECT_EQ(left, c.left);
        // In the "moved" row the counter still lives in this navigator and refers to `left`, which
        // is destroyed before the scene. It has to go while that int exists.
        delete other;
        runPosted();
    }
}

// A navigator inside a page (a sheet with pages of its own): a page popped
// inside is left alone, and the pages still in it are left with the page
// around it.
TEST(Navigator, ThePagesOfANavigatorInsideAPageLeaveWithIt)
{
    NavigatorScene scene;
    auto *sheet = new QWidget;
    auto *inner = new ui::Navigator(sheet);
    inner->resize(400, 300);
    int shownLeft = 0;
    // Here the counter is the page itself rather than a part inside it, so the notice must reach
    // the page widget too.
    QPointer<LeaveCount> shown = new LeaveCount(shownLeft);
    inner->add(std::make_unique<TestRoute>(shown.data()));
    scene.navigator->pushRoute(std::make_unique<TestRoute>(sheet));
    scene.advance(500ms);
    int goneLeft = 0;
    QPointer<LeaveCount> gone = new LeaveCount(goneLeft);
    inner->pushRoute(std::make_unique<TestRoute>(gone.data()));
    scene.advance(500ms);

    inner->pop();
    scene.advance(500ms);
    // Checked before runPosted: the page hears that it is left while it still exists, and its
    // deletion follows.
    EXPECT_EQ(goneLeft, 1);
    EXPECT_EQ(shownLeft, 0);
    runPosted();
    EXPECT_FALSE(gone);

    scene.navigator->pop();
    scene.advance(500ms);
    // The inner navigator never popped this page; the notice comes down from the outer route that
    // carried the sheet.
    EXPECT_EQ(shownLeft, 1);
    runPosted();
    EXPECT_FALSE(shown);
    // Still 1: a page already popped inside is not told a second time when the sheet leaves.
    EXPECT_EQ(goneLeft, 1);
}

// A route pushed under a disabled scope must start muted, and must pick up a later change of the
// scope without being pushed again.
TEST(Navigator, TickersStayMutedBelowADisabledTickerMode)
{
    NavigatorScene scene;
    auto *mode = new ui::TickerModeScope(&scene.window, false);
    ui::Route *route = scene.navigator->pushRoute(std::make_unique<TestRoute>(scene.page()));
    EXPECT_TRUE(route->controller()->ticker().isMuted());
    scene.advance(500ms);
    // The clock has run longer than the whole entrance, yet a muted ticker passes none of that
    // time on.
    EXPECT_EQ(route->animation()->value(), 0);
    mode->setValue(true);
    EXPECT_FALSE(route->controller()->ticker().isMuted());
    // The entrance starts from 0 now, so it needs its full 450 ms from here.
    scene.advance(500ms);
    EXPECT_TRUE(route->animation()->isCompleted());
}

// Gestures nest, so the flag holds until the last one stops. Two starts and three stops give a
// single change each way, and the surplus stop is ignored.
TEST(Navigator, TheUserGestureFlag)
{
    NavigatorScene scene;
    std::vector<bool> changes;
    QObject::connect(scene.navigator, &ui::Navigator::userGestureInProgressChanged, scene.owner.get(),
                     [&](bool on) { changes.push_back(on); });
    scene.navigator->didStartUserGesture();
    scene.navigator->didStartUserGesture();
    EXPECT_TRUE(scene.navigator->userGestureInProgress());
    scene.navigator->didStopUserGesture();
    scene.navigator->didStopUserGesture();
    scene.navigator->didStopUserGesture();
    EXPECT_FALSE(scene.navigator->userGestureInProgress());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// With reduced motion the clock is never advanced: entrance and exit are both complete when the
// call returns.
TEST(Navigator, ReducedMotionPushesAndPopsAtOnce)
{
    NavigatorScene scene;
    // Applies for as long as this object lives, so it covers the push as well as the pop.
    ui::MotionScope reduced(true);
    std::optional<std::optional<int>> got;
    storeResult(scene.navigator->push<int>(std::make_unique<TestRoute>(scene.page())), got);
    ui::Route *route = scene.navigator->currentRoute();
    EXPECT_EQ(route->lifecycle(), ui::Route::Lifecycle::idle);
    EXPECT_FALSE(scene.navigator->inMotion());
    scene.navigator->pop(7);
    EXPECT_FALSE(scene.navigator->holds(route));
    // The route is already gone, but the awaiting pusher is resumed through posted work, as with
    // an animated pop.
    runPosted();
    EXPECT_EQ(got, std::optional<std::optional<int>>(7));
}

} // namespace
