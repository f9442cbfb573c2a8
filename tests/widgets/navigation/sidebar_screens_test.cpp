/*
 * Compares pictures of the sidebar with golden images: docked, relabelled, half expanded, open
 * over a page, focused, and with the selection pill under way. Each case builds a new scene after
 * moving the pointer off, and most go through a Shell, while the half-expanded and pill cases
 * place a bare pane by hand. The pill case also brings its own frame clock, since its pictures
 * depend on exact moments of a run.
 */
#include "app/widgets/cards/card.h"
#include "app/widgets/navigation/navigation_sidebar.h"
#include "platform/ui/motion/motion.h"

#include "tests/widgets/navigation/sidebar_test_support.h"

#include <QCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace sidebarscreenstest {

using sidebartest::destinations;
using sidebartest::Shell;

const Qt::LayoutDirection kDirections[] = {Qt::LeftToRight, Qt::RightToLeft};

// The pointer away from the window, so that nothing shows hovered.
struct PointerAway
{
    // The constructor does all the work, so the object is declared before the scene to move the
    // pointer before a window exists. Nothing moves it back afterwards.
    PointerAway() { QCursor::setPos(QPoint(2000, 2000)); }
};

// Names a single frame. `dark` only goes into the name, so it has to agree with the brightness the
// scene has at that moment.
QString named(const char *name, Qt::LayoutDirection direction, bool dark)
{
    return kittest::goldenName(name, {dark ? colour::Brightness::dark : colour::Brightness::light, direction});
}

// A card on the page, so that the overlay is seen over something.
void fillPage(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 48, 16, 16);
    auto *content = new QWidget;
    content->setMinimumHeight(120);
    column->addWidget(new CommonCard({.onPressed = [] {}}, content));
    // Takes up the spare height, so that the card stays at the top instead of growing with the
    // page.
    column->addStretch();
}

TEST(SidebarScreens, DockedRail)
{
    struct Case
    {
        const char *name;
        bool expanded;
        // 78 by 32 is wider than the 48 px of a collapsed rail, so the clearance cases show a
        // wider rail and a taller strip above the rows.
        QSizeF clearance;
    };
    const Case cases[] = {
        {"collapsed", false, {0, 0}},
        {"expanded", true, {0, 0}},
        {"collapsed-clearance", false, {78, 32}},
        {"expanded-clearance", true, {78, 32}},
    };
    for (const Case &c : cases) {
        for (const Qt::LayoutDirection direction : kDirections) {
            SCOPED_TRACE(kittest::goldenName(c.name, {colour::Brightness::light, direction}).toStdString());
            PointerAway away;
            ScreenScene scene("sidebar");
            Shell shell(scene,
                        {.destinations = destinations(6), .selectedIndex = 1, .expanded = c.expanded,
                         .windowClearance = c.clearance},
                        Shell::Form::docked, direction, QSize(360, 400));
            kittest::expectLightThenDark(scene, c.name, direction);
        }
    }
}

// The expanded rail after a switch to Russian with Tools chosen: every row
// in its place and one selection, as before the switch.
TEST(SidebarScreens, RelabelledRail)
{
    PointerAway away;
    ScreenScene scene("sidebar");
    QList<SidebarDestination> list = destinations(8);
    Shell shell(scene, {.destinations = list, .selectedIndex = 7, .expanded = true}, Shell::Form::docked,
                Qt::LeftToRight, QSize(360, 460));
    // Lets the first labels be laid out, so that the rebuild below is a change to a finished rail
    // and not part of its first layout.
    scene.settle();
    const QStringList russian = {"Панель", "Прокси", "Профили", "Запросы", "Соединения", "Ресурсы", "Журналы",
                                 "Инструменты"};
    // Indexes the labels by the list's size, so there have to be at least as many labels as
    // destinations, here eight of each.
    for (int i = 0; i < list.size(); ++i)
        list[i].label = russian[i];
    // The content is replaced as a whole: an index or expanded state left out here would fall back
    // to its default, not keep its present value.
    shell.rebuild({.destinations = list, .selectedIndex = 7, .expanded = true});
    kittest::expectLightThenDark(scene, "relabelled", Qt::LeftToRight);
}

TEST(SidebarScreens, MidExpansion)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        PointerAway away;
            ScreenScene scene("sidebar");
        auto *host = kittest::pageIn(direction);
        auto *pane = new SidebarPane({.destinations = destinations(6), .selectedIndex = 2, .labelMode = true}, {}, {},
                                     host);
        pane->setProgress(0.5);
        // Read after setProgress(), as the width depends on it. Without a clearance it is 134,
        // which puts the pane at x = 260 - 134 = 126 from right to left. No layout does this for a
        // bare pane.
        const int width = int(std::lround(pane->metrics().width));
        scene.mount(host, QSize(260, 400));
        pane->setGeometry(direction == Qt::RightToLeft ? 260 - width : 0, 0, width, 400);
        kittest::expectLightThenDark(scene, "mid-expansion", direction);
    }
}

TEST(SidebarScreens, OverlayOverAPage)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        PointerAway away;
            ScreenScene scene("sidebar");
        Shell shell(scene, {.destinations = destinations(6), .selectedIndex = 0, .windowClearance = {78, 32}},
                    Shell::Form::overlay, direction, QSize(480, 400));
        // The page is filled and settled before the click, so that the overlay opens over a
        // finished card.
        fillPage(shell.page);
        scene.settle();
        shell.sidebar->pane()->toggleButton()->click();
        kittest::expectLightThenDark(scene, "overlay", direction);
    }
}

TEST(SidebarScreens, PillMidRun)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        PointerAway away;
            ScreenScene scene("sidebar");
        ui::MotionScope motion(false);
        // A clock for the pane alone, reached through the ticker scope on its host. With a frame
        // each millisecond, the odd steps below fall exactly on frames.
        ui::ManualFrameClock clock{ui::FrameTime(1000)};
        ui::FrameTicker frames{clock};
        auto *host = kittest::pageIn(direction);
        new ui::FrameTickerScope(host, &frames);
        auto *pane = new SidebarPane({.destinations = destinations(6), .selectedIndex = 0, .labelMode = true}, {}, {},
                                     host);
        scene.mount(host, QSize(220, 360));
        // 220 is the full width of an expanded pane and also the host's, so the position is the
        // same in both directions.
        pane->setGeometry(0, 0, 220, 360);
        pane->setProgress(1);
        // Only the selected index differs from the first content, 0 to 4, and that change starts
        // the pill's run.
        pane->setContent({.destinations = destinations(6), .selectedIndex = 4, .labelMode = true});
        // The pill's frames, saved at a third and at two thirds of its run.
        clock.advance(1ms);
        // Counted from the 1 ms frame above, 106 ms is about a third of a 320 ms run, and 106 +
        // 107 = 213 ms about two thirds.
        clock.advance(106ms);
        kittest::expectFrameLooksLike(scene, named("pill-third", direction, false));
        clock.advance(107ms);
        kittest::expectFrameLooksLike(scene, named("pill-two-thirds", direction, false));
        // The clock stands still here, so the dark frame shows the pill at the same place as the
        // light one.
        scene.setBrightness(colour::Brightness::dark);
        kittest::expectFrameLooksLike(scene, named("pill-two-thirds", direction, true));
        // The selected glyph's fill ran 350 ms; all at rest now.
        clock.advance(400ms);
        kittest::expectFrameLooksLike(scene, named("pill-rest", direction, true));
    }
}

TEST(SidebarScreens, FocusedRow)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        PointerAway away;
            ScreenScene scene("sidebar");
        Shell shell(scene, {.destinations = destinations(6), .selectedIndex = 0, .expanded = true},
                    Shell::Form::docked, direction, QSize(360, 400));
        // Qt gives a widget the keyboard focus only in an active window.
        kittest::activate(scene.window());
        // Row 2 is not the selected row 0, so the focus mark and the selection are seen apart. The
        // reason passed is that of a Tab key, not a click.
        shell.sidebar->pane()->destinationButtons()[2]->setFocus(Qt::TabFocusReason);
        kittest::expectLightThenDark(scene, "focused-row", direction);
    }
}

} // namespace sidebarscreenstest
