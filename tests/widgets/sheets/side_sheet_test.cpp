/*
 * Checks which form a sheet takes for a window's width and how it behaves in that form, from side
 * sheet geometry and dragging to nested paged sheets and header parts. A scene holds a window on a
 * manual clock and an outer navigator; a test opens a sheet, settles, acts on it and usually
 * settles again before it checks, because motion runs on that clock. Results of awaited calls go
 * through storeAll into a vector. SnapRun and NestedScene delete the navigator in their
 * destructors, so the waiting coroutines end while their vectors are still there.
 */
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/navigation/page_routes.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/sheets/sheet_header.h"
#include "app/widgets/sheets/side_sheet.h"

#include "platform/ui/look/look.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/support/await_task.h"
#include "tests/widgets/sheets/sheet_test_support.h"
#include "tests/support/descendants.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A window of a given width with a navigator and a first page, on a manual
// clock with motion on; the window's view size decides the layout.
struct SideScene : MotionScene
{
    // Sizes the window but not the navigator, so a test that depends on the navigator's size sets
    // it after building the scene.
    explicit SideScene(QSize size = {1000, 700})
    {
        scopes = new ui::WindowScopes(&window, std::make_shared<ui::Look>());
        window.resize(size);
        firstPage = new TestRows(nullptr, 10, QStringLiteral("Page row"));
        navigator->add(std::make_unique<ui::PageRoute>(firstPage));
        window.show();
        settle();
    }

    // Changes the window alone and settles with the navigator still at its old size; tests resize
    // the navigator afterwards and settle again.
    void resize(QSize size)
    {
        window.resize(size);
        settle();
    }

    // Runs frames until nothing moves and posted work until none is left,
    // as long as either starts the other; a minute of the clock's time at
    // most, so that endless motion cannot hang the test.
    void settle()
    {
        ui::FrameTime ran{0};
        do {
            ran += clock.settle();
            // A failed assertion returns from settle() only, so the calling test records the
            // failure and carries on.
            ASSERT_TRUE(settlePosted());
        } while (clock.framesWanted() && ran < std::chrono::minutes(1));
    }

    // The navigator owns the route once it is pushed, so the returned pointer must not be followed
    // after the sheet has closed.
    ModalSideSheetRoute *pushSide(QColor barrier = QColor(0, 0, 0, 82), bool arrive = true)
    {
        auto *route = static_cast<ModalSideSheetRoute *>(navigator->pushRoute(std::make_unique<ModalSideSheetRoute>(
            ui::ModalBarrierLabels{}, [](QWidget *parent) { return new TestRows(parent, 5, QStringLiteral("Side")); },
            std::nullopt, barrier)));
        if (arrive)
            settle();
        return route;
    }

    // The point is in the target's own coordinates, and the event goes straight to the target
    // without a search for the widget on top. Callers therefore choose the widget that should
    // receive it.
    void click(QWidget *target, QPoint at)
    {
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        settle();
    }

    // Created before the constructor's body runs, which already adds the first page to it. It is a
    // QPointer because SnapRun and NestedScene delete the navigator before the scene itself goes.
    QPointer<ui::Navigator> navigator = new ui::Navigator(&window);
    ui::WindowScopes *scopes = nullptr;
    QWidget *firstPage = nullptr;
};

// The coroutine owns the task, but it holds the vector by reference, so the vector must outlive
// it. A sheet that ends without a result adds an empty optional, while one still open adds
// nothing; tests use the difference to tell "no result yet" from "closed with none".
template <class T>
QCoro::Task<> storeAll(QCoro::Task<std::optional<T>> task, std::vector<std::optional<T>> &into)
{
    into.push_back(co_await task);
}

TEST(SideSheet, WidthFollowsTheWindowWithinItsClamp)
{
    // The cases fit a share of 0.4 of the window held between 360 and 560: 1000 gives 400 and 1200
    // gives 480, while 700 would give 280 and is raised to 360, and 2000 would give 800 and is cut
    // to 560. A window of 300 is narrower than the lower bound, so the sheet takes its full width.
    const struct
    {
        int window;
        int sheet;
    } cases[] = {{700, 360}, {1000, 400}, {1200, 480}, {2000, 560}, {300, 300}};
    for (const auto &c : cases) {
        SideScene scene(QSize(c.window, 600));
        scene.navigator->resize(scene.window.size());
        ModalSideSheetRoute *route = scene.pushSide();
        EXPECT_EQ(route->sheet()->width(), c.sheet) << c.window;
        // QRect::right() is the last column inside the rectangle, so one is added to get the edge.
        EXPECT_EQ(route->sheet()->geometry().right() + 1, c.window) << c.window;
        EXPECT_EQ(route->sheet()->x(), c.window - c.sheet) << "flush with the right edge at " << c.window;
    }
}

TEST(SideSheet, HalfwayThroughOpeningShowsTheEasedShare)
{
    SideScene scene;
    scene.navigator->resize(scene.window.size());
    ModalSideSheetRoute *route = scene.pushSide();
    // The controller holds the linear progress and the route eases it. At 0.5 the curve gives
    // about 0.89, so some 356 of the sheet's 400 px show. The position is read without settling,
    // so the sheet has to move as soon as the value is set.
    route->controller()->setValue(0.5);
    const double p = kitcurves::standardDecelerate()(0.5);
    EXPECT_NEAR(p, 0.89, 0.01);
    EXPECT_NEAR(1000 - route->sheet()->x(), 400 * p, 1.0);
}

TEST(SideSheet, ReportsItsSizeOnlyWhenItChanges)
{
    SideScene scene(QSize(2000, 600));
    scene.navigator->resize(scene.window.size());
    ModalSideSheetRoute *route = scene.pushSide();
    EXPECT_EQ(route->barrierClip(), QMarginsF(0, 0, 560, 0));
    // The spy is attached after the sheet has arrived, so reports made during the opening are not
    // counted.
    QSignalSpy reports(route, &ModalSideSheetRoute::sheetSizeReported);
    // At 2000 and at 2100 px the sheet is at its 560 px limit, so only its height changes, from
    // 600 to 700. That must give exactly one report, and the barrier's clip, whose right margin is
    // the sheet's width, stays as it was.
    scene.navigator->resize(2100, 700);
    scene.settle();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.front().front().toSizeF(), QSizeF(560, 700));
    EXPECT_EQ(route->barrierClip(), QMarginsF(0, 0, 560, 0));
}

TEST(SideSheet, ClicksOnTheBarrierCloseItAndClicksOnTheSheetDoNot)
{
    // A fully transparent barrier is reported as plain, yet it has to close the sheet on a click
    // just as the dimmed one does.
    for (const QColor barrier : {QColor(0, 0, 0, 82), QColor(Qt::transparent)}) {
        SideScene scene;
        scene.navigator->resize(scene.window.size());
        ModalSideSheetRoute *route = scene.pushSide(barrier);
        EXPECT_EQ(route->plainBarrier(), barrier.alpha() == 0);
        scene.click(route->sheet(), QPoint(100, 100));
        EXPECT_TRUE(route->isCurrent()) << "a click on the sheet keeps it";
        // In a 1000 px window the sheet starts at x = 600, so x = 100 on the page is on the
        // barrier. The same point given to the sheet above lies well inside it.
        scene.click(route->page(), QPoint(100, 100));
        EXPECT_EQ(scene.navigator->routes().size(), 1u) << "alpha " << barrier.alpha();
    }
}

TEST(SideSheet, DraggedRightPastHalfCloses)
{
    for (const double share : {0.3, 0.6}) {
        SideScene scene;
        scene.navigator->resize(scene.window.size());
        ModalSideSheetRoute *route = scene.pushSide();
        QPointer<ModalSideSheetRoute> guarded(route);
        DragPointer pointer;
        pointer.press(route->sheet(), QPoint(100, 200));
        for (int i = 1; i <= 10; ++i) {
            scene.advance(16ms);
            // Ten equal moves add up to the share of the 400 px sheet: 0.3 makes 12 px each and
            // 120 in all, and 0.6 makes 24 px each and 240, past the halfway mark of 200.
            pointer.move(int(share * 400 / 10));
        }
        // The pointer rests before the release, so that the distance decides the outcome and not
        // the speed of the drag.
        scene.advance(200ms);
        pointer.release();
        scene.settle();
        EXPECT_EQ(scene.navigator->routes().size(), share > 0.5 ? 1u : 2u) << share;
        // The route may be asked for its sheet only if it stayed open; after the longer drag the
        // navigator has dropped it.
        if (share < 0.5) {
            EXPECT_EQ(route->sheet()->x(), 600);
        }
    }
}

TEST(SheetEntryPoints, ShowSheetTakesTheFormOfTheLayout)
{
    for (const int width : {400, 1000}) {
        SideScene scene(QSize(width, 700));
        scene.navigator->resize(scene.window.size());
        std::vector<std::optional<QString>> results;
        storeAll(showSheet<QString>(scene.firstPage, [](QWidget *parent) { return new TestRows(parent, 3); },
                                    {.backgroundColor = QColor(Qt::red)}),
                 results);
        scene.settle();
        ui::Route *route = scene.navigator->currentRoute();
        if (width == 400) {
            auto *snap = dynamic_cast<SnapSheetRoute *>(route);
            ASSERT_TRUE(snap);
            EXPECT_TRUE(snap->options().fitsContent);
        } else {
            auto *side = dynamic_cast<ModalSideSheetRoute *>(route);
            ASSERT_TRUE(side);
            QWidget *content = side->sheet()->content();
            ASSERT_TRUE(content);
            // The lookup starts at the rows inside the sheet, which shows that content can find
            // out which form it was placed in.
            EXPECT_EQ(ui::SheetProvider::nearest(testsupport::descendantOf<TestRows>(content))->type(),
                      ui::SheetType::sideSheet);
        }
        // The value given to pop() reaches the vector only when the waiting coroutine resumes,
        // hence the settle before the results are read.
        scene.navigator->pop(QStringLiteral("picked"));
        scene.settle();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), QStringLiteral("picked"));
    }
}

TEST(SheetEntryPoints, ShowExtendPushesAPageWhenNarrowOrForced)
{
    // Width alone is not enough to choose the form: at 1000 px the content goes into a side sheet,
    // unless forceFull asks for a page, which is then a CommonDesktopRoute and not the narrow
    // window's CommonRoute.
    const struct
    {
        int width;
        bool forceFull;
        const char *expected;
    } cases[] = {{400, false, "CommonRoute"}, {1000, true, "CommonDesktopRoute"}, {1000, false, "side"}};
    for (const auto &c : cases) {
        SideScene scene(QSize(c.width, 700));
        scene.navigator->resize(scene.window.size());
        std::vector<std::optional<int>> results;
        storeAll(showExtend<int>(scene.firstPage, [](QWidget *parent) { return new TestRows(parent, 3); },
                                 {.forceFull = c.forceFull}),
                 results);
        scene.settle();
        ui::Route *route = scene.navigator->currentRoute();
        const std::string kind = dynamic_cast<CommonRoute *>(route)          ? "CommonRoute"
                                 : dynamic_cast<CommonDesktopRoute *>(route) ? "CommonDesktopRoute"
                                 : dynamic_cast<ModalSideSheetRoute *>(route) ? "side"
                                                                              : "other";
        EXPECT_EQ(kind, c.expected) << c.width;
        if (kind != "side") {
            const auto *rows = testsupport::descendantOf<TestRows>(route->page());
            ASSERT_TRUE(rows);
            EXPECT_EQ(ui::SheetProvider::nearest(rows)->type(), ui::SheetType::page);
        }
        scene.navigator->pop(7);
        scene.settle();
        // The braces make a vector of one element holding 7, not seven empty elements.
        EXPECT_EQ(results, std::vector<std::optional<int>>{7});
    }
}

// A showSnapSheet sheet and the number of times its content was built.
struct SnapRun
{
    // The builder captures this and the coroutine refers to `results`, so the object has to stay
    // in place and outlive its sheets. Without a caller the sheet opens from the scene's first
    // page.
    explicit SnapRun(SideScene &scene, QWidget *caller = nullptr)
        : scene(scene)
    {
        storeAll(showSnapSheet<QString>(caller ? caller : scene.firstPage,
                                        [this](QWidget *parent, ScrollController *controller) {
                                            ++builds;
                                            // Records whether a controller came with the build,
                                            // which tells the forms apart: the snap sheet passes
                                            // one and the side sheet passes null.
                                            controllers.push_back(controller != nullptr);
                                            return new TestRows(parent, 3, QStringLiteral("Live"));
                                        }),
                 results);
        scene.settle();
    }

    // The sheets go while their results can still be stored.
    ~SnapRun()
    {
        // Members are destroyed after this body, so a coroutine that ends during the settle can
        // still write to `results`. The scene must be declared before the run, because it is used
        // here.
        delete scene.navigator.data();
        scene.settle();
    }

    SideScene &scene;
    int builds = 0;
    std::vector<bool> controllers;
    std::vector<std::optional<QString>> results;
};

TEST(SheetEntryPoints, ASnapSheetReopensInTheOtherFormAcrossTheThreshold)
{
    SideScene scene(QSize(1000, 700));
    scene.navigator->setGeometry(scene.window.rect());
    SnapRun run(scene);
    ASSERT_TRUE(dynamic_cast<ModalSideSheetRoute *>(scene.navigator->currentRoute()));
    // Crossing the threshold replaces the route and builds the content again, while the caller's
    // task goes on waiting. Two routes afterwards mean that the old form is gone and did not stay
    // beneath the new one.
    scene.resize(QSize(400, 700));
    scene.navigator->resize(scene.window.size());
    scene.settle();
    ASSERT_TRUE(dynamic_cast<SnapSheetRoute *>(scene.navigator->currentRoute()));
    EXPECT_EQ(scene.navigator->routes().size(), 2u);
    EXPECT_EQ(run.controllers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(run.results.empty()) << "the form that was closed gives no result";

    scene.resize(QSize(1000, 700));
    scene.navigator->resize(scene.window.size());
    scene.settle();
    ASSERT_TRUE(dynamic_cast<ModalSideSheetRoute *>(scene.navigator->currentRoute()));
    // One build for each form shown: side, snap, then side again. The count must still be 3 after
    // the pop, since a sheet closed with a result is not to be reopened.
    EXPECT_EQ(run.builds, 3);
    scene.navigator->pop(QStringLiteral("last"));
    scene.settle();
    EXPECT_EQ(run.results, std::vector<std::optional<QString>>{QStringLiteral("last")});
    EXPECT_EQ(scene.navigator->routes().size(), 1u) << "the disposal reopens nothing";
    EXPECT_EQ(run.builds, 3);
}

TEST(SheetEntryPoints, ACoveredSnapSheetWaitsUntilItIsCurrent)
{
    SideScene scene(QSize(400, 700));
    scene.navigator->setGeometry(scene.window.rect());
    SnapRun run(scene);
    ui::Route *sheet = scene.navigator->currentRoute();
    ASSERT_TRUE(dynamic_cast<SnapSheetRoute *>(sheet));
    // This page covers the sheet, so the wider window must leave the sheet alone: it is still held
    // and was built once. The change of form takes place after the pop, when the sheet is current
    // again, and brings the second build.
    scene.navigator->pushRoute(std::make_unique<ui::PageRoute>(new TestRows(nullptr, 3)));
    scene.settle();
    scene.resize(QSize(1000, 700));
    scene.navigator->resize(scene.window.size());
    scene.settle();
    EXPECT_TRUE(scene.navigator->holds(sheet));
    EXPECT_EQ(run.builds, 1);
    scene.navigator->pop();
    scene.settle();
    EXPECT_TRUE(dynamic_cast<ModalSideSheetRoute *>(scene.navigator->currentRoute()));
    EXPECT_EQ(run.builds, 2);
    EXPECT_TRUE(run.results.empty());
}

TEST(SheetEntryPoints, ACallerGoneWhileItsSheetWasDroppedGetsNothing)
{
    SideScene scene(QSize(400, 700));
    auto *inner = new ui::Navigator(&scene.window);
    inner->resize(scene.window.size());
    auto *caller = new TestRows(nullptr, 3);
    inner->add(std::make_unique<ui::PageRoute>(caller));
    scene.settle();
    SnapRun run(scene, caller);
    // Two routes in the inner navigator show that the sheet went to the navigator around its
    // caller and not to the scene's own.
    ASSERT_EQ(inner->routes().size(), 2u);
    // The caller goes first, so when the navigator drops the sheet there is nothing left to reopen
    // it from. The wait then ends with an empty optional, and the build count stays at 1.
    delete caller;
    delete inner;
    scene.settle();
    EXPECT_EQ(run.results, std::vector<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(run.builds, 1);
}

// A snap sheet holding a nested paged sheet whose pages are row lists.
struct NestedScene : SideScene
{
    // The handlers come here as onDismiss, onPop, but NestedPagedSheet takes onPop first, so the
    // order is swapped when they are passed on. `body` and `first` are filled by the builders, and
    // a test may use them once the constructor has settled.
    explicit NestedScene(QSize size, NestedPagedSheet::OnDismiss onDismiss = {}, NestedPagedSheet::OnPop onPop = {})
        : SideScene(size)
    {
        navigator->setGeometry(window.rect());
        storeAll(showSheet<QString>(firstPage,
                                    [this, onDismiss, onPop](QWidget *parent) {
                                        body = new NestedPagedSheet(
                                            parent,
                                            [this](QWidget *, ScrollController *) {
                                                first = new TestRows(nullptr, 3, QStringLiteral("First"));
                                                return first;
                                            },
                                            onPop, onDismiss);
                                        return body;
                                    }),
                 results);
        settle();
    }

    // Opens the page from a widget of the first page, which puts it into the paged sheet's own
    // navigator. The result is not collected. Six rows make it 336 px high against 168 for the
    // first page, so a change of height can be seen.
    void pushSecond()
    {
        showInSheet<int>(first, [](QWidget *, ScrollController *) { return new TestRows(nullptr, 6, "Second"); });
        settle();
    }

    ~NestedScene()
    {
        delete navigator.data();
        settle();
    }

    QPointer<NestedPagedSheet> body;
    QPointer<QWidget> first;
    std::vector<std::optional<QString>> results;
};

TEST(PagedSheets, ShowInSheetOpensASheetOutsideAndAPageInside)
{
    NestedScene scene(QSize(400, 700));
    ASSERT_TRUE(scene.body);
    EXPECT_TRUE(dynamic_cast<SnapSheetRoute *>(scene.navigator->currentRoute()));
    EXPECT_EQ(scene.body->sheetType(), ui::SheetType::bottomSheet);
    EXPECT_TRUE(isSheetPage(scene.first));
    scene.pushSecond();
    EXPECT_EQ(scene.body->navigator().routes().size(), 2u);
    EXPECT_EQ(scene.navigator->routes().size(), 2u) << "no second sheet";
    EXPECT_EQ(scene.body->pagedSheet()->shownHeight(), 6 * 56);
    EXPECT_EQ(scene.body->height(), 6 * 56) << "the sheet takes the page's height";
}

TEST(PagedSheets, BackGoesToTheFirstPageThenClosesOrCallsOnPop)
{
    for (const bool withOnPop : {false, true}) {
        // Declared before the scene, because the handler counts into it by reference and the scene
        // is destroyed first.
        int pops = 0;
        NestedScene scene(QSize(400, 700), {}, withOnPop ? NestedPagedSheet::OnPop([&pops] { ++pops; }) : nullptr);
        scene.pushSecond();
        // The key goes to the widget with the focus, where the window would deliver it, or to the
        // sheet's body if nothing has the focus.
        QTest::keyClick(scene.window.focusWidget() ? scene.window.focusWidget() : scene.body.data(), Qt::Key_Escape);
        scene.settle();
        ASSERT_TRUE(scene.body);
        EXPECT_EQ(scene.body->navigator().routes().size(), 1u);
        // Only the first page is left by now, so this pop concerns the whole sheet: without onPop
        // it closes and one route remains, and with onPop the handler is called and the sheet
        // stays.
        scene.body->handlePop();
        scene.settle();
        EXPECT_EQ(pops, withOnPop ? 1 : 0);
        EXPECT_EQ(scene.navigator->routes().size(), withOnPop ? 2u : 1u);
    }
}

TEST(PagedSheets, AFlingDownReachesTheDismissHandlerAndTheSheetSettlesBack)
{
    std::vector<bool> flags;
    NestedScene scene(QSize(400, 700), [&flags](bool pushed) -> QCoro::Task<> {
        flags.push_back(pushed);
        co_return;
    });
    scene.pushSecond();
    auto *route = dynamic_cast<SnapSheetRoute *>(scene.navigator->currentRoute());
    ASSERT_TRUE(route);
    SnapSheetExtent &extent = route->sheet()->extent();
    // Puts the sheet 150 px below its lowest resting place and lets it go with a fast downward
    // speed, as a fling would. The handler only records its flag and closes nothing, so the sheet
    // has to return to its minimum.
    extent.setPixels(extent.minPixels() - 150);
    extent.settleAt(-3000);
    scene.settle();
    EXPECT_EQ(flags, std::vector<bool>{true});
    EXPECT_TRUE(route->isCurrent());
    EXPECT_NEAR(extent.pixels(), extent.minPixels(), 1.0);
}

TEST(PagedSheets, OnASideSheetAClickOutsideThePagedSheetDismisses)
{
    int dismissals = 0;
    NestedScene scene(QSize(1000, 700), [&dismissals](bool) -> QCoro::Task<> {
        ++dismissals;
        co_return;
    });
    ASSERT_EQ(scene.body->sheetType(), ui::SheetType::sideSheet);
    PagedSheet *sheet = scene.body->pagedSheet();
    EXPECT_EQ(sheet->geometry().bottom() + 1, scene.body->height()) << "at the bottom";
    scene.click(sheet, QPoint(20, 20));
    EXPECT_EQ(dismissals, 0);
    // The paged sheet sits at the bottom of the body, so this point near the body's top is outside
    // it, unlike the same point given to the paged sheet before.
    scene.click(scene.body, QPoint(20, 20));
    EXPECT_EQ(dismissals, 1);
}

TEST(PagedSheets, ABodyGoneAfterAnotherTookTheHandlerLeavesIt)
{
    SideScene scene(QSize(400, 700));
    QWidget host(&scene.window);
    SheetDismissHandler handler;
    // These give the bodies what a surrounding sheet would: a place to register the dismiss
    // handler and the sheet's type. The host owns both, and they come before the bodies that
    // depend on them.
    new SheetDismissScope(&host, &handler);
    new ui::SheetProvider(&host, ui::SheetContext{.type = ui::SheetType::bottomSheet});
    const auto page = [](QWidget *, ScrollController *) { return new TestRows(nullptr, 2); };
    auto *first = new NestedPagedSheet(&host, page);
    scene.settle();
    EXPECT_TRUE(handler.handler());
    auto *second = new NestedPagedSheet(&host, page);
    scene.settle();
    // The second body has replaced the first one's handler, so the first may not clear the slot as
    // it goes. Deleting the second does clear it, and both are checked without settling, so the
    // work must be done during the deletion.
    delete first;
    ASSERT_TRUE(handler.handler()) << "the second body's handler stays";
    delete second;
    EXPECT_FALSE(handler.handler());
}

TEST(SheetHeaders, TheScrimIsSolidOverItsFractionThenFadesOut)
{
    // Of the ten stops, the first two share an alpha of 0.9 and bound the solid part, here the
    // upper half. The other eight fall step by step to zero at the end.
    const QLinearGradient scrim = FloatingHeader::scrimOf(100, 0, 0.5, QColor(Qt::white));
    const QGradientStops stops = scrim.stops();
    ASSERT_EQ(stops.size(), 10);
    EXPECT_DOUBLE_EQ(stops[0].first, 0);
    EXPECT_DOUBLE_EQ(stops[1].first, 0.5);
    EXPECT_NEAR(stops[1].second.alphaF(), 0.9, 1e-3);
    EXPECT_NEAR(stops[0].second.alphaF(), 0.9, 1e-3);
    EXPECT_DOUBLE_EQ(stops[9].first, 1);
    EXPECT_EQ(stops[9].second.alpha(), 0);
    for (int i = 2; i < 10; ++i)
        EXPECT_LT(stops[i].second.alphaF(), stops[i - 1].second.alphaF()) << i;
    // A page header: 28 px of a 92 px header stay solid over a 16 px extension.
    const QLinearGradient page = FloatingHeader::scrimOf(92 + 16, 16, 28.0 / 92, QColor(Qt::white));
    // The fraction refers to the 92 px header without its extension, but the stops are spread over
    // all 108 px, so the solid part ends at 28 / 108, about 0.259.
    EXPECT_NEAR(page.stops()[1].first, 92 * (28.0 / 92) / 108, 1e-12);
}

TEST(SheetHeaders, TheLiftKeepsTheBottomBarOnScreen)
{
    SideScene scene(QSize(400, 800));
    scene.navigator->setGeometry(scene.window.rect());
    QPointer<QWidget> bar;
    auto *route = static_cast<SnapSheetRoute *>(scene.navigator->pushRoute(std::make_unique<SnapSheetRoute>(
        ui::ModalBarrierLabels{},
        [&bar](QWidget *parent, SnapSheetScrollController *) {
            bar = new TestRows(nullptr, 1, QStringLiteral("Bar"));
            return new FloatingHeaderBody(parent, Qt::white, new SheetToolBar(nullptr, nullptr),
                                          new TestRows(nullptr, 20), bar);
        },
        Qt::transparent)));
    scene.settle();
    ASSERT_TRUE(bar);
    const QPoint before = bar->mapTo(&scene.window, QPoint(0, 0));
    SnapSheetExtent &extent = route->sheet()->extent();
    // Going 120 px below the minimum moves the sheet down by that overhang. The bar must be raised
    // by the same amount, which is why its place is compared in window coordinates and not in
    // those of its parent.
    extent.setPixels(extent.minPixels() - 120);
    scene.settle();
    EXPECT_NEAR(extent.overhang(), 120, 1e-9);
    EXPECT_EQ(bar->mapTo(&scene.window, QPoint(0, 0)), before);

    QWidget outside(&scene.window);
    // This lift is not inside a sheet, so it has no overhang to follow and must keep exactly the
    // base geometry it is given.
    auto *lift = new SheetOverhangLift(&outside, new QWidget);
    lift->setBaseGeometry(QRect(0, 50, 100, 20));
    scene.settle();
    EXPECT_EQ(lift->lift(), 0);
    EXPECT_EQ(lift->geometry(), QRect(0, 50, 100, 20));
}

} // namespace
