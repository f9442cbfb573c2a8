/*
 * Checks a navigation sidebar in its two forms: a docked rail that changes its own width and
 * pushes the page, and a rail that stays narrow and opens a wide overlay above the page. A Shell
 * holds the sidebar and a page in a 640 px window and records toggles and selections; tests feed
 * new content through rebuild and look at panes, rows and the selection pill. The sidebar does not
 * change its content by itself, so a test must rebuild to see a new selection or docked width.
 * Tests that watch motion open a MotionScope after the scene and drive a manual clock, while the
 * others see end states at once. Removed overlays are freed later, so deletes are flushed before
 * the window's overlay entries are counted.
 */
#include "app/icons/animated_glyph.h"
#include "app/widgets/navigation/navigation_sidebar.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/window_overlay.h"

#include "tests/widgets/navigation/sidebar_test_support.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace navigationsidebartest {

using sidebartest::destinations;
using sidebartest::flushDeletes;
using sidebartest::Shell;

// The widget's rectangle in window coordinates, so that widgets with different parents can be
// compared.
QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Motion is allowed here, so the full width on the first build shows that the initial state is
// taken over without a run.
TEST(NavigationSidebar, FirstBuildExpandedStandsAtFullWidthWithoutMotion)
{
    ScreenScene scene("sidebar");
    ui::MotionScope motion(false);
    Shell shell(scene, {.destinations = destinations(), .expanded = true}, Shell::Form::docked);
    EXPECT_EQ(shell.sidebar->width(), 220);
    EXPECT_DOUBLE_EQ(shell.sidebar->progress(), 1);
    // An idle clock proves that no animation was started, not just that one has ended.
    EXPECT_FALSE(scene.clock().framesWanted());
    EXPECT_EQ(shell.page->width(), 640 - 220);
}

TEST(NavigationSidebar, DockedRailAnimatesItsWidthAndThePageFollows)
{
    ScreenScene scene("sidebar");
    ui::MotionScope motion(false);
    Shell shell(scene, {.destinations = destinations()}, Shell::Form::docked);
    ASSERT_EQ(shell.sidebar->width(), 48);

    shell.rebuild({.destinations = destinations(), .expanded = true});
    scene.clock().advance(125ms);
    const double mid = shell.sidebar->progress();
    // Half the time on the standard curve is far past half the way.
    EXPECT_GT(mid, 0.8);
    EXPECT_LT(mid, 1);
    // The width goes from 48 to 220, a span of 172, and is rounded to whole pixels: a progress of
    // 0.9 gives 202.8 and so 203.
    EXPECT_EQ(shell.sidebar->width(), int(std::lround(48 + 172 * mid)));
    // The page moves only when the layout runs, and that waits for a posted request; without this
    // line the page would be measured at its old width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(shell.page->width(), 640 - shell.sidebar->width());

    // A change of mind runs back from where the rail is.
    shell.rebuild({.destinations = destinations(), .expanded = false});
    scene.clock().advance(34ms);
    EXPECT_LT(shell.sidebar->progress(), mid);
    // Still above half after 34 ms, so the way back starts at the reached value and not at an end.
    EXPECT_GT(shell.sidebar->progress(), 0.5);
    scene.clock().settle();
    EXPECT_EQ(shell.sidebar->width(), 48);
}

// With a callback the sidebar is controlled from outside: it reports the click and keeps the
// content it was given until the owner rebuilds it.
TEST(NavigationSidebar, ToggleWithCallbackReportsAndLeavesItselfAlone)
{
    ScreenScene scene("sidebar");
    Shell shell(scene, {.destinations = destinations(), .expanded = false}, Shell::Form::docked);
    shell.sidebar->pane()->toggleButton()->click();
    scene.settle();
    EXPECT_EQ(shell.toggles, 1);
    EXPECT_FALSE(shell.sidebar->content().expanded);
    EXPECT_EQ(shell.sidebar->width(), 48);
    EXPECT_EQ(shell.sidebar->overlay(), nullptr);

    QTest::mouseClick(shell.sidebar->pane()->destinationButtons()[2], Qt::LeftButton);
    EXPECT_EQ(shell.selected, std::vector<int>{2});
    // The choice was reported, but the selection in the content is still the owner's to change.
    EXPECT_EQ(shell.sidebar->content().selectedIndex, 0);
}

// With five destinations the valid indexes are 0 to 4; the index just past the end, one further
// and -1 all mean that nothing is selected.
TEST(NavigationSidebar, PillShowsOnlyForAnIndexInTheList)
{
    ScreenScene scene("sidebar");
    Shell shell(scene, {.destinations = destinations(5), .selectedIndex = 1}, Shell::Form::docked);
    ASSERT_NE(shell.sidebar->pane()->indicator(), nullptr);
    for (const int index : {5, 6, -1}) {
        SCOPED_TRACE(index);
        shell.rebuild({.destinations = destinations(5), .selectedIndex = index});
        EXPECT_EQ(shell.sidebar->pane()->indicator(), nullptr);
        // indicator() may be null while an old pill still exists as a child, so the children are
        // searched too and none of them may be visible.
        for (QWidget *w : shell.sidebar->findChildren<QWidget *>()) {
            if (dynamic_cast<SelectionIndicator *>(w)) {
                EXPECT_FALSE(w->isVisible());
            }
        }
    }
    // Back in the list, it stands on the row at once.
    shell.rebuild({.destinations = destinations(5), .selectedIndex = 3});
    SelectionIndicator *pill = shell.sidebar->pane()->indicator();
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisible());
    // The run's start is the target row itself, so the pill does not travel from row 1, where it
    // stood before it was hidden.
    EXPECT_EQ(pill->from(), 3);
    EXPECT_DOUBLE_EQ(pill->pillRect().top(), sidebar::pillTopAtRest(3, 44));
}

// The same destinations under another language's labels.
QList<SidebarDestination> relabelled(QList<SidebarDestination> list)
{
    const QStringList russian = {"Панель", "Прокси", "Профили", "Запросы", "Соединения", "Ресурсы", "Журналы",
                                 "Инструменты"};
    // The list is taken by value, so the caller's labels stay as they are; the modulo repeats the
    // names for a list longer than eight.
    for (int i = 0; i < list.size(); ++i)
        list[i].label = russian[i % russian.size()];
    return list;
}

// Every row one pitch below the one before, each where it can be seen and
// clicked, and only the row at `selected` selected.
void expectRowsLaidOut(SidebarPane *pane, int selected, const QList<SidebarDestination> &destinations)
{
    const QList<SidebarButton *> &buttons = pane->destinationButtons();
    // A failed ASSERT leaves only this helper; it guards the indexing below, and the calling test
    // carries on.
    ASSERT_EQ(buttons.size(), destinations.size());
    const double pitch = pane->metrics().rowPitch;
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->objectName(), destinations[i].label);
        EXPECT_EQ(buttons[i]->geometry().top(), int(std::lround(i * pitch)));
        // Edges are rounded, not heights, so rows meet without gaps or overlaps. With a pitch of
        // 44.5 the edges would be 0, 45 and 89 and the heights 45 and 44.
        EXPECT_EQ(buttons[i]->height(), int(std::lround((i + 1) * pitch)) - int(std::lround(i * pitch)));
        EXPECT_EQ(buttons[i]->width(), buttons[i]->parentWidget()->width());
        EXPECT_TRUE(buttons[i]->isVisible());
        // Comparing with an optional also rules out nullopt, which would mean a row that cannot be
        // selected at all.
        EXPECT_EQ(buttons[i]->selected(), std::optional<bool>(i == selected));
    }
    ASSERT_NE(pane->indicator(), nullptr);
    EXPECT_EQ(pane->indicator()->index(), selected);
    EXPECT_DOUBLE_EQ(pane->indicator()->pillRect().top(), sidebar::pillTopAtRest(selected, pitch));
}

// A language switch relabels every destination: the rows are built anew
// and stand in their places, with one selection, in the docked rail and in
// an open overlay alike; a second switch back does the same.
TEST(NavigationSidebar, RelabelledRowsAreLaidOutAgainWithOneSelection)
{
    ScreenScene scene("sidebar");
    ui::MotionScope motion(false);
    const QList<SidebarDestination> english = destinations(8);
    const QList<SidebarDestination> russian = relabelled(english);
    // The last of eight rows is selected, so a row built in the wrong place or a selection left on
    // an old row shows up at once.
    Shell docked(scene, {.destinations = english, .selectedIndex = 7, .expanded = true}, Shell::Form::docked);
    scene.settle();
    expectRowsLaidOut(docked.sidebar->pane(), 7, english);

    docked.rebuild({.destinations = russian, .selectedIndex = 7, .expanded = true});
    scene.settle();
    expectRowsLaidOut(docked.sidebar->pane(), 7, russian);
    docked.rebuild({.destinations = english, .selectedIndex = 7, .expanded = true});
    scene.settle();
    expectRowsLaidOut(docked.sidebar->pane(), 7, english);
    // A click on a relabelled row reaches that row.
    QTest::mouseClick(docked.sidebar->pane()->destinationButtons()[3], Qt::LeftButton);
    EXPECT_EQ(docked.selected, std::vector<int>{3});

    ScreenScene overlayScene("sidebar");
    Shell overlay(overlayScene, {.destinations = english, .selectedIndex = 2}, Shell::Form::overlay);
    // The overlay has to be open before the rebuild, since the case is about rows that change
    // while they are on show.
    overlay.sidebar->pane()->toggleButton()->click();
    overlayScene.settle();
    ASSERT_NE(overlay.sidebar->overlayPane(), nullptr);
    overlay.rebuild({.destinations = russian, .selectedIndex = 2});
    overlayScene.settle();
    expectRowsLaidOut(overlay.sidebar->pane(), 2, russian);
    // Relabelling must not close the overlay; the check also guards the pointer used next.
    ASSERT_NE(overlay.sidebar->overlayPane(), nullptr);
    expectRowsLaidOut(overlay.sidebar->overlayPane(), 2, russian);
}

// A clock of its own, one frame a millisecond, so that a run's value is
// exact at a chosen time.
struct MillisecondFrames
{
    // Called on the host before the pane is built beneath it, so that the pane's animations run on
    // this ticker and not on the scene's.
    void provide(QWidget *host) { new ui::FrameTickerScope(host, &frames); }
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    // Built from `clock`, and members are initialised in the order they are declared, so it has to
    // stay below it.
    ui::FrameTicker frames{clock};
};

// Follows the pill along a run of 320 ms, once down from row 0 to 2 and once up from row 3 to 1,
// and compares each sampled rectangle with the geometry function for the same moment.
TEST(NavigationSidebar, PillRunsBetweenRowsDownAndUp)
{
    struct Case
    {
        int from;
        int to;
    };
    for (const Case c : {Case{0, 2}, Case{3, 1}}) {
        SCOPED_TRACE(c.from);
        ScreenScene scene("sidebar");
        MillisecondFrames own;
        auto *host = kittest::pageIn(Qt::LeftToRight);
        own.provide(host);
        auto *pane = new SidebarPane({.destinations = destinations(5), .selectedIndex = c.from}, {}, {}, host);
        pane->setGeometry(0, 0, 48, 400);
        scene.mount(host, QSize(48, 400));
        pane->setContent({.destinations = destinations(5), .selectedIndex = c.to});
        SelectionIndicator *pill = pane->indicator();
        ASSERT_NE(pill, nullptr);
        // The first frame falls a millisecond after the start, at t = 0.
        own.clock.advance(1ms);
        // The listed times count from the start of the run while advance() takes a step, so the
        // steps are 96, 96 and 128 ms.
        int at = 0;
        for (const int ms : {96, 192, 320}) {
            own.clock.advance(std::chrono::milliseconds(ms - at));
            at = ms;
            // The run value is plain elapsed time, 0.3, 0.6 and 1 here; any easing lies inside
            // pillGeometry.
            const double t = ms / 320.0;
            EXPECT_NEAR(pill->runValue(), t, 1e-9);
            const sidebar::PillGeometry expected = sidebar::pillGeometry(c.from, c.to, t, 44);
            EXPECT_NEAR(pill->pillRect().top(), expected.top, 1e-9) << ms;
            EXPECT_NEAR(pill->pillRect().height(), expected.height, 1e-9) << ms;
            EXPECT_DOUBLE_EQ(pill->pillRect().left(), 4);
        }
        // At the end of the run the pill must match its resting place exactly, or it would jump
        // when next laid out.
        EXPECT_DOUBLE_EQ(pill->pillRect().top(), sidebar::pillTopAtRest(c.to, 44));
        EXPECT_DOUBLE_EQ(pill->pillRect().height(), 16);
    }
}

// A new choice during a run does not carry on from where the pill is drawn. It starts again at the
// row that was the target until then, here row 4, although the pill had not reached it.
TEST(NavigationSidebar, ReselectingMidRunRestartsFromThePreviousRow)
{
    ScreenScene scene("sidebar");
    MillisecondFrames own;
    auto *host = kittest::pageIn(Qt::LeftToRight);
    own.provide(host);
    auto *pane = new SidebarPane({.destinations = destinations(6), .selectedIndex = 0}, {}, {}, host);
    pane->setGeometry(0, 0, 48, 400);
    scene.mount(host, QSize(48, 400));

    pane->setContent({.destinations = destinations(6), .selectedIndex = 4});
    own.clock.advance(150ms);
    SelectionIndicator *pill = pane->indicator();
    // The first frame counts as t = 0, so about 149 of 320 ms have passed, a value near 0.47:
    // clearly under way and not finished.
    ASSERT_GT(pill->runValue(), 0.3);
    pane->setContent({.destinations = destinations(6), .selectedIndex = 1});
    EXPECT_EQ(pill->from(), 4);
    EXPECT_DOUBLE_EQ(pill->runValue(), 0);
    EXPECT_DOUBLE_EQ(pill->pillRect().top(), sidebar::pillTopAtRest(4, 44));
    EXPECT_DOUBLE_EQ(pill->pillRect().height(), 16);

    // The same index again changes nothing.
    own.clock.advance(50ms);
    const double value = pill->runValue();
    // Label mode differs while the index does not, so the call is a real content change that must
    // leave the run alone.
    pane->setContent({.destinations = destinations(6), .selectedIndex = 1, .labelMode = true});
    EXPECT_DOUBLE_EQ(pill->runValue(), value);
}

// A tooltip repeats a label that may be hidden or cut off, so it is dropped only where the label
// is sure to be read in full: label mode on, progress at 1 and the text fitting its row.
TEST(NavigationSidebar, FittingLabelsLoseTheirTooltipOnlyWhenFullyExpandedInLabelMode)
{
    ScreenScene scene("sidebar");
    auto *host = kittest::pageIn(Qt::LeftToRight);
    QList<SidebarDestination> items = destinations(2);
    // The one label that cannot fit at 220 px; it must keep its tooltip in all four cases.
    items.push_back({kittest::dotGlyph(), "A destination whose title is far too long for one line"});
    auto *pane = new SidebarPane({.destinations = items, .labelMode = true}, {}, {}, host);
    pane->setGeometry(0, 0, 220, 400);
    scene.mount(host, QSize(220, 400));

    struct Case
    {
        const char *name;
        bool labelMode;
        double progress;
        bool fittingHasTooltip;
    };
    const Case cases[] = {
        {"expanded in label mode", true, 1, false},
        {"still moving", true, 0.99, true},
        {"collapsed", false, 0, true},
        {"expanded without label mode", false, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->setContent({.destinations = items, .labelMode = c.labelMode});
        pane->setProgress(c.progress);
        const QList<SidebarButton *> &buttons = pane->destinationButtons();
        // An empty message is how a row without a tooltip shows itself.
        EXPECT_EQ(buttons[0]->tooltip()->message(), c.fittingHasTooltip ? QString("Dashboard") : QString());
        EXPECT_EQ(buttons[1]->tooltip()->message(), c.fittingHasTooltip ? QString("Proxies") : QString());
        EXPECT_EQ(buttons[2]->tooltip()->message(), items[2].label);
        // The name stays whatever the label's opacity.
        EXPECT_EQ(buttons[0]->accessibleName(), "Dashboard");
    }
    // The last case left label mode off at full progress, so the toggle's wording follows the mode
    // and not the width.
    EXPECT_EQ(pane->toggleButton()->tooltip()->message(), "Expand");
    pane->setContent({.destinations = items, .labelMode = true});
    EXPECT_EQ(pane->toggleButton()->tooltip()->message(), "Collapse");
    EXPECT_EQ(pane->toggleButton()->accessibleName(), "Collapse");
}

// Laying out text on each frame of a width animation would be costly, so a label is laid out once
// and then reused through a collapse and an expansion.
TEST(NavigationSidebar, ExpandingDoesNotLayOutTheLabels)
{
    ScreenScene scene("sidebar");
    ui::MotionScope motion(false);
    Shell shell(scene, {.destinations = destinations(), .expanded = true}, Shell::Form::docked);
    (void)scene.render();
    // The pointer is kept across the rebuilds below, which holds because the destinations keep
    // their labels and the rows are not built anew.
    DestinationRow *row = shell.sidebar->pane()->rowAt(0);
    ASSERT_EQ(row->labelLayouts(), 1);
    for (const bool expanded : {false, true}) {
        shell.rebuild({.destinations = destinations(), .expanded = expanded});
        // Twenty frames of 17 ms make 340 ms, and each is grabbed so that the row really paints; a
        // layout done while painting would otherwise go uncounted.
        for (int frame = 0; frame < 20; ++frame) {
            scene.clock().advance(17ms);
            (void)scene.window().grab();
        }
    }
    EXPECT_EQ(shell.sidebar->width(), 220);
    EXPECT_EQ(row->labelLayouts(), 1);
    // The row keeps the full content width's layout while the button clips it.
    EXPECT_DOUBLE_EQ(row->labelRect().width(), 156);
}

// A rebuild with another index must move the selection in the glyph, in the button and in what a
// screen reader is told.
TEST(NavigationSidebar, SelectionAnimatesTheGlyphOfTheRow)
{
    ScreenScene scene("sidebar");
    Shell shell(scene, {.destinations = destinations(), .selectedIndex = 0}, Shell::Form::docked);
    shell.rebuild({.destinations = destinations(), .selectedIndex = 2});
    SidebarPane *pane = shell.sidebar->pane();
    EXPECT_FALSE(pane->rowAt(0)->glyph()->isSelected());
    EXPECT_TRUE(pane->rowAt(2)->glyph()->isSelected());
    EXPECT_EQ(pane->destinationButtons()[2]->selected(), std::optional<bool>(true));
    // The value has three states: true or false for a destination, and nullopt for a button that
    // takes no part in selection.
    EXPECT_EQ(pane->toggleButton()->selected(), std::nullopt);
    // Read out as the selected one of selectable buttons; the toggle is none.
    QAccessibleInterface *chosen = QAccessible::queryAccessibleInterface(pane->destinationButtons()[2]);
    QAccessibleInterface *other = QAccessible::queryAccessibleInterface(pane->destinationButtons()[0]);
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(pane->toggleButton());
    EXPECT_EQ(chosen->role(), QAccessible::Button);
    EXPECT_TRUE(chosen->state().selectable && chosen->state().selected);
    EXPECT_TRUE(other->state().selectable && !other->state().selected);
    EXPECT_FALSE(toggle->state().selectable);
    EXPECT_EQ(chosen->text(QAccessible::Name), "Profiles");
}

// The order matters to an owner that looks at the overlay from its handler: the selection is
// reported while the overlay is still open, and it closes afterwards.
TEST(NavigationSidebarOverlay, ChoosingReportsFirstThenCloses)
{
    ScreenScene scene("sidebar");
    Shell shell(scene, {.destinations = destinations()}, Shell::Form::overlay);
    shell.sidebar->pane()->toggleButton()->click();
    ASSERT_NE(shell.sidebar->overlay(), nullptr);
    // A widget has focus only in an active window, and a test window may not get activated, so
    // focus is asked for only when it is.
    EXPECT_TRUE(shell.sidebar->overlayPanel()->hasFocus() || !scene.window().isActiveWindow());
    std::optional<bool> openWhenReported;
    // Records the state at the moment of the report; checking after the click would see just the
    // closed overlay.
    shell.onSelect = [&](int) { openWhenReported = shell.sidebar->overlay() != nullptr; };

    QTest::mouseClick(shell.sidebar->overlayPane()->destinationButtons()[3], Qt::LeftButton);
    EXPECT_EQ(shell.selected, std::vector<int>{3});
    EXPECT_EQ(openWhenReported, std::optional<bool>(true));
    // Motion is not switched on in this test, so closing is complete as soon as the click returns.
    EXPECT_EQ(shell.sidebar->overlay(), nullptr);
    // The overlay's widgets are freed later, so the window's entries are counted after the pending
    // deletes.
    flushDeletes();
    EXPECT_TRUE(ui::WindowOverlay::of(&scene.window()).entries().empty());
}

// Runs each way of closing on a fresh scene, and none of them may report a selection.
TEST(NavigationSidebarOverlay, EscapeAClickOutsideAndItsToggleClose)
{
    struct Case
    {
        const char *name;
        // Gets the sidebar with its overlay open and must close it before returning.
        std::function<void(ScreenScene &, NavigationSidebar *)> close;
    };
    const auto escape = [](bool repeat) {
        return [repeat](ScreenScene &, NavigationSidebar *sidebar) {
            // The last argument marks the event as an auto-repeat, as sent while the key is held
            // down; it closes the overlay as well.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(sidebar->overlayPanel(), &press);
        };
    };
    const Case cases[] = {
        {"escape", escape(false)},
        {"escape repeated", escape(true)},
        {"escape on a focused row",
         [](ScreenScene &, NavigationSidebar *sidebar) {
             QWidget *row = sidebar->overlayPane()->destinationButtons()[1];
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(row, &press);
             // The check keeps the key from being sent a second time once it has been taken and
             // the overlay has closed.
             if (!press.isAccepted())
                 QCoreApplication::sendEvent(sidebar->overlayPanel(), &press);
         }},
        {"click outside",
         [](ScreenScene &, NavigationSidebar *sidebar) {
             // In the overlay's own coordinates, which span the window: x = 500 lies well beyond
             // the 220 px panel.
             QTest::mouseClick(sidebar->overlay(), Qt::LeftButton, {}, QPoint(500, 200));
         }},
        {"its toggle",
         [](ScreenScene &, NavigationSidebar *sidebar) {
             QTest::mouseClick(sidebar->overlayPane()->toggleButton(), Qt::LeftButton);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenScene scene("sidebar");
        Shell shell(scene, {.destinations = destinations()}, Shell::Form::overlay);
        shell.sidebar->pane()->toggleButton()->click();
        ASSERT_NE(shell.sidebar->overlay(), nullptr);
        c.close(scene, shell.sidebar);
        EXPECT_EQ(shell.sidebar->overlay(), nullptr);
        EXPECT_TRUE(shell.selected.empty());
    }
    // Escape with a modifier leaves it open.
    ScreenScene scene("sidebar");
    Shell shell(scene, {.destinations = destinations()}, Shell::Form::overlay);
    shell.sidebar->pane()->toggleButton()->click();
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    // Sent to the same panel as the plain key, so the modifier is the only difference.
    QCoreApplication::sendEvent(shell.sidebar->overlayPanel(), &shifted);
    EXPECT_NE(shell.sidebar->overlay(), nullptr);
}

// The panel has the focus after opening; the first Down enters the rows at the selected one, not
// at the top, and the next steps on from there.
TEST(NavigationSidebarOverlay, ArrowsEnterAndStepThroughItsRows)
{
    ScreenScene scene("sidebar");
    Shell shell(scene, {.destinations = destinations(), .selectedIndex = 2}, Shell::Form::overlay);
    // Key focus needs an active window, so without this the focus checks below could not hold.
    kittest::activate(scene.window());
    shell.sidebar->pane()->toggleButton()->click();
    QWidget *panel = shell.sidebar->overlayPanel();
    ASSERT_TRUE(panel->hasFocus());
    const QList<SidebarButton *> &rows = shell.sidebar->overlayPane()->destinationButtons();
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_TRUE(rows[2]->hasFocus());
    QTest::keyClick(rows[2], Qt::Key_Down);
    EXPECT_TRUE(rows[3]->hasFocus());
    // Return on a focused row acts like a click: it reports the row and closes the overlay.
    QTest::keyClick(rows[3], Qt::Key_Return);
    EXPECT_EQ(shell.selected, std::vector<int>{3});
    EXPECT_EQ(shell.sidebar->overlay(), nullptr);
}

// The overlay widens above a rail that keeps its width, and a toggle pressed during closing turns
// the same overlay round instead of opening another.
TEST(NavigationSidebarOverlay, OpensOverTheCollapsedRailAndToggleWhileClosingReopens)
{
    ScreenScene scene("sidebar");
    ui::MotionScope motion(false);
    // The clearance makes the collapsed rail 78 wide where it is otherwise 48, so the overlay has
    // to start from 78.
    Shell shell(scene, {.destinations = destinations(), .windowClearance = {78, 32}}, Shell::Form::overlay);
    shell.sidebar->pane()->toggleButton()->click();
    SidebarOverlay *overlay = shell.sidebar->overlay();
    ASSERT_NE(overlay, nullptr);
    scene.clock().advance(125ms);
    const int halfWay = overlay->panel()->width();
    EXPECT_GT(halfWay, 78);
    EXPECT_LT(halfWay, 220);
    // The docked rail stays collapsed below it; the page keeps its width.
    EXPECT_EQ(shell.sidebar->width(), 78);
    EXPECT_EQ(shell.page->width(), 640 - 78);
    scene.clock().settle();
    EXPECT_EQ(overlay->panel()->width(), 220);
    // Only the panel is 220 wide; the overlay itself covers the window, and so it also gets the
    // clicks outside the panel.
    EXPECT_EQ(overlay->geometry(), scene.window().rect());

    QTest::mouseClick(overlay->pane()->toggleButton(), Qt::LeftButton);
    scene.clock().advance(100ms);
    ui::AnimationController *expansion = shell.sidebar->overlayExpansion();
    // The reopening below is meaningful only while the overlay is still closing, so the test stops
    // here if it is not.
    ASSERT_EQ(expansion->status(), ui::AnimationStatus::reverse);
    const double closing = expansion->value();
    const int closingWidth = overlay->panel()->width();
    // The rail's toggle lies under the overlay, so it is clicked directly and not through a mouse
    // event at its position.
    shell.sidebar->pane()->toggleButton()->click();
    EXPECT_EQ(expansion->status(), ui::AnimationStatus::forward);
    // The same object as before: the closing overlay was kept, with its state.
    EXPECT_EQ(shell.sidebar->overlay(), overlay);
    scene.clock().advance(34ms);
    EXPECT_GT(expansion->value(), closing);
    // Equality is allowed because the width is in whole pixels and may not change for a small gain
    // in value.
    EXPECT_GE(overlay->panel()->width(), closingWidth);
    scene.clock().settle();
    EXPECT_EQ(overlay->panel()->width(), 220);
}

// The panel must cover the rail exactly at its outer edge: the left one normally, the right one
// when the layout is mirrored.
TEST(NavigationSidebarOverlay, AnchorsToTheRailsEndUnderEachDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        ScreenScene scene("sidebar");
        Shell shell(scene, {.destinations = destinations()}, Shell::Form::overlay, direction);
        shell.sidebar->pane()->toggleButton()->click();
        // The rail and the panel sit under different parents, so both are brought into window
        // coordinates before they are compared.
        const QRect rail = inWindow(shell.sidebar);
        const QRect panel = inWindow(shell.sidebar->overlayPanel());
        EXPECT_EQ(panel.width(), 220);
        EXPECT_EQ(panel.top(), rail.top());
        EXPECT_EQ(panel.height(), rail.height());
        if (direction == Qt::RightToLeft) {
            // The last pixel of the 640 px window, which shows that the rail itself has moved to
            // the right side.
            EXPECT_EQ(rail.right(), 639);
            EXPECT_EQ(panel.right(), rail.right());
        } else {
            EXPECT_EQ(panel.left(), rail.left());
        }
    }
}

// Changing the form is not a close: even with motion on, the overlay goes without a closing run.
TEST(NavigationSidebarOverlay, SwitchingToTheDockedFormRemovesItAtOnce)
{
    ScreenScene scene("sidebar");
    ui::MotionScope motion(false);
    Shell shell(scene, {.destinations = destinations()}, Shell::Form::overlay);
    shell.sidebar->pane()->toggleButton()->click();
    scene.clock().settle();
    ASSERT_NE(shell.sidebar->overlay(), nullptr);

    // Takes effect with the rebuild that follows, not by being set.
    shell.form = Shell::Form::docked;
    shell.rebuild({.destinations = destinations()});
    EXPECT_EQ(shell.sidebar->overlay(), nullptr);
    // The expansion has to be back at 0 and at rest, so that a later opening starts from the
    // collapsed state.
    EXPECT_DOUBLE_EQ(shell.sidebar->overlayExpansion()->value(), 0);
    EXPECT_FALSE(shell.sidebar->overlayExpansion()->isRunning());
    flushDeletes();
    EXPECT_TRUE(ui::WindowOverlay::of(&scene.window()).entries().empty());
    // From now on the toggle reports.
    shell.sidebar->pane()->toggleButton()->click();
    // In the docked form the same button calls the owner back and opens no overlay.
    EXPECT_EQ(shell.toggles, 1);
    EXPECT_EQ(shell.sidebar->overlay(), nullptr);
}

} // namespace navigationsidebartest
