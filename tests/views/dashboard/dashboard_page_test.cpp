/*
 * Runs the whole dashboard page through what a user does with it: resizing, editing, dragging,
 * removing and adding cards, leaving edit mode and opening sheets. The tests act through widgets
 * or the page's own handlers, let the scene settle, and then compare the cards in the grid with
 * the list in the settings, since an edit has to reach both. Where a sheet needs a route, a scoped
 * table supplies it for the length of the test. Drags use the scene's manual clock for the pause
 * over a card.
 */
#include "app/views/dashboard/core_status_button.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/quick_switches.h"
#include "app/widgets/buttons/start_button.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/grid/motion_grid.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/grid/super_grid_flight.h"

#include "platform/ui/scroll/scroll_position.h"

#include "tests/support/scoped_routes.h"
#include "tests/views/dashboard/dashboard_page_support.h"
#include "tests/widgets/scaffold/frame_scene.h"

#include <gtest/gtest.h>

namespace dashboardpagetest {

using W = DashboardWidget;
using namespace std::chrono_literals;

using framescene::descendantsOf;

TEST(DashboardPage, TheGridFollowsTheWidthTheContentGets)
{
    struct Case
    {
        int window;
        int columns;
        double unit;
    };
    // The page padding takes 32; the grid is at most 1120 wide.
    const Case cases[] = {{1200, 16, 120}, {1152, 16, 120}, {800, 12, dashboardUnitHeight(768)}, {400, 8, 80}};
    // One page is resized through the cases, so the columns change under live cards. 1200 less 32
    // is 1168, capped at 1120; 800 leaves 768 and 400 leaves 368, one width for each of the bands
    // with 16, 12 and 8 columns.
    PageScene s({W::networkSpeed, W::tunButton}, QSize(1200, 800));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        s.scene.resize(QSize(c.window, 800));
        EXPECT_EQ(s.view->grid()->motionGrid()->crossAxisCount(), c.columns);
        EXPECT_DOUBLE_EQ(s.view->metricsBox()->unitHeight(), c.unit);
        EXPECT_LE(s.view->metricsBox()->width(), 1120);
    }
    // A span-4 card is half, a third or a quarter of the grid.
    QWidget *tun = s.view->cardOf(W::tunButton);
    QWidget *speed = s.view->cardOf(W::networkSpeed);
    // The last case left a window of 400, so the grid is 368 wide with a unit of 80, and two units
    // are 2 x 80 + 12 = 172.
    EXPECT_EQ(speed->height(), qRound(DashboardMetrics::forWidth(368, 1).heightOf(2)));
    // On 8 columns the wide card fills the row and the small one gets (368 - 12) / 2 = 178. The
    // tolerance of 2 allows for rounding to whole pixels.
    EXPECT_NEAR(tun->width() * 2 + 12, speed->width(), 2);
}

TEST(DashboardPage, AKindNotOfferedHereShowsNoCardAndTheFirstEditDropsIt)
{
    PageScene s({W::vpnButton, W::networkSpeed, W::tunButton, W::runTime}, QSize(1200, 800));
    EXPECT_EQ(s.keysShown(), (QStringList{"networkSpeed", "tunButton", "runTime"}));
    EXPECT_EQ(s.view->cardOf(W::vpnButton), nullptr);
    EXPECT_FALSE(s.view->addable().contains(W::vpnButton));

    s.enterEdit();
    QWidget *badge = s.view->grid()->badgeOf("runTime");
    ASSERT_TRUE(badge && badge->isVisible());
    // clickCentre sends the click to the very widget it is given, so it has to name the button
    // inside the badge. The badge itself is the fallback when no child lies at that point.
    s.clickCentre(badge->childAt(12, 12) ? badge->childAt(12, 12) : badge);
    s.scene.settle();
    // One removal drops two entries: runTime, whose badge was clicked, and vpnButton, which had no
    // card, because the list written back holds the cards shown.
    EXPECT_EQ(s.stored(), (QList<W>{W::networkSpeed, W::tunButton}));
    EXPECT_TRUE(s.view->addable().contains(W::runTime));
    EXPECT_TRUE(s.view->isEditing());
}

TEST(DashboardPage, ADragCommitsAtOnceAndADragBackCommitsNothing)
{
    PageScene s({W::tunButton, W::systemProxyButton, W::runTime}, QSize(1200, 800));
    s.enterEdit();
    SuperGrid *grid = s.view->grid();
    // Looks the slot up afresh at each call, since a reorder moves the slots.
    const auto centre = [grid](const QString &key) {
        QWidget *slot = grid->slotOf(key);
        return slot->mapToGlobal(QRectF(slot->rect()).center());
    };
    // Out and back: nothing is stored.
    QWidget *held = grid->slotOf("tunButton");
    const QPointF home = centre("tunButton");
    sendMouse(held, QEvent::MouseButtonPress, home);
    sendMouse(held, QEvent::MouseMove, home + QPointF(6, 6));
    sendMouse(held, QEvent::MouseMove, home + QPointF(40, 10));
    // Proves that the drag began. Without it, a press that never became a drag would also leave
    // the order unchanged and pass the check below.
    ASSERT_EQ(grid->draggingKey(), "tunButton");
    sendMouse(held, QEvent::MouseMove, home);
    s.scene.clock().advance(200ms);
    sendMouse(held, QEvent::MouseButtonRelease, home);
    s.scene.settle();
    EXPECT_EQ(s.stored(), (QList<W>{W::tunButton, W::systemProxyButton, W::runTime}));

    // Rest over another card: the order changes and is stored on release.
    held = grid->slotOf("tunButton");
    sendMouse(held, QEvent::MouseButtonPress, centre("tunButton"));
    sendMouse(held, QEvent::MouseMove, centre("tunButton") + QPointF(6, 6));
    // Taken once, before the cards shift, so the pointer rests and is released at the same spot
    // even when runTime has moved away from it.
    const QPointF target = centre("runTime");
    sendMouse(held, QEvent::MouseMove, target);
    s.scene.clock().advance(200ms);
    s.scene.settle();
    sendMouse(held, QEvent::MouseButtonRelease, target);
    s.scene.settle();
    // The first card takes the last place and the other two move up by one. Edit mode was not left
    // in between: the release stores the order, not the Save button.
    EXPECT_EQ(s.stored(), (QList<W>{W::systemProxyButton, W::runTime, W::tunButton}));
}

TEST(DashboardPage, SaveOnlyLeavesTheModeAndBackLeavesItAndStays)
{
    PageScene s({W::tunButton, W::runTime}, QSize(1200, 800));
    EXPECT_TRUE(s.view->coreStatusButton()->isVisible());
    EXPECT_FALSE(s.view->addButton()->isVisible());
    s.clickCentre(s.view->modeButton());
    ASSERT_TRUE(s.view->isEditing());
    EXPECT_TRUE(s.view->grid()->isEditing());
    EXPECT_FALSE(s.view->coreStatusButton()->isVisible());
    EXPECT_TRUE(s.view->addButton()->isVisible());
    EXPECT_EQ(s.view->modeButton()->accessibleName(), "Save");

    s.clickCentre(s.view->modeButton());
    EXPECT_FALSE(s.view->isEditing());
    // Save has nothing of its own to write, as drags, removals and additions are stored when they
    // happen.
    EXPECT_EQ(s.stored(), (QList<W>{W::tunButton, W::runTime}));

    s.enterEdit();
    // Edit mode uses up the pop: maybePop reports it as handled, yet the page's route stays on the
    // navigator, as the count of 1 below confirms.
    EXPECT_TRUE(s.navigator->maybePop());
    s.scene.settle();
    EXPECT_FALSE(s.view->isEditing());
    EXPECT_FALSE(s.view->grid()->isEditing());
    EXPECT_TRUE(s.view->isVisible());
    EXPECT_EQ(s.navigator->routes().size(), 1u);
}

TEST(DashboardPage, WithEveryOfferedKindShownThereIsNoAddButton)
{
    PageScene s(everyOffered(), QSize(1200, 800));
    s.enterEdit();
    // With nothing left to add, edit mode alone must not bring the button up.
    EXPECT_TRUE(s.view->addable().isEmpty());
    EXPECT_FALSE(s.view->addButton()->isVisible());
}

TEST(DashboardPage, TheAccountSlotTakesNoRoomAndTheStartButtonNeedsAProfile)
{
    PageScene s({W::tunButton}, QSize(1200, 800), false);
    EXPECT_EQ(s.view->accountSlot()->height(), 0);
    EXPECT_TRUE(s.view->startButton()->isPlaceholder());
    // Taken before edit mode, so that anything growing above the grid there would show as a shift.
    const int top = s.view->metricsBox()->y();
    s.enterEdit();
    EXPECT_EQ(s.view->accountSlot()->height(), 0);
    EXPECT_EQ(s.view->metricsBox()->y(), top);
    // The profile arrives with the page already mounted, so the button has to change by watching
    // the list and not by being built again.
    s.scene.container().notifier(profilesProvider).setValue(QList<Profile>{Profile{.id = 1}});
    s.scene.settle();
    EXPECT_FALSE(s.view->startButton()->isPlaceholder());
}

TEST(DashboardPage, AQuickSwitchOpensItsSheetFromTheTitleButNotFromTheSwitch)
{
    // The sheet shows the sections its route entry makes, watched by it.
    QList<QWidget *> made;
    // In place before the page is built and the card clicked. The entry writes to made by
    // reference, so made is declared first and outlives it.
    ScopedRoutes routes([&](Routes &table) {
        table.networkSheets[NetworkSheetRoute::tun] = [&](Screen &, QWidget *parent) {
            made = {new QWidget(parent)};
            return made;
        };
    });
    PageScene s({W::tunButton}, QSize(1200, 800));
    auto *tun = dynamic_cast<QuickSwitchCard *>(s.view->cardOf(W::tunButton));
    ASSERT_TRUE(tun);
    // The switch writes its setting and opens nothing.
    s.clickCentre(tun->toggle());
    // Read from the container and not from the switch, which shows that the click reached the
    // setting itself.
    EXPECT_TRUE(s.scene.container().read(patchClashConfigProvider).tun.enable);
    EXPECT_TRUE(descendantsOf<NetworkSheet>(&s.scene.window()).isEmpty());
    QWidget *header = reinterpret_cast<QWidget *>(tun->frame()->header());
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, header->height() / 2));
    s.scene.settle();
    const QList<NetworkSheet *> sheets = descendantsOf<NetworkSheet>(&s.scene.window());
    ASSERT_EQ(sheets.size(), 1);
    // Compares widget pointers: the sheet has to hold the very sections the entry returned, not
    // others of the same kind.
    EXPECT_EQ(sheets.first()->sections(), made);
    EXPECT_EQ(made.size(), 1);
}

TEST(DashboardPage, ACounterOpensItsPageOnlyWhenThePageHasLanded)
{
    // The narrow layout opens a bottom sheet, whose controller the page gets.
    PageScene s({W::requests, W::connections}, QSize(400, 800));
    // With no page registered for requests at this point, opening has to report false. The call
    // comes before the scoped table below, which would make it succeed.
    EXPECT_FALSE(openCounterSheet(s.view, PageLabel::requests, true));
    int built = 0;
    ScrollController *given = nullptr;
    ScopedRoutes routes([&](Routes &table) {
        table.sheetPages[PageLabel::requests] = [&](QWidget *parent, ScrollController *controller) {
            ++built;
            given = controller;
            return new QWidget(parent);
        };
    });
    auto *card = dynamic_cast<RequestsCard *>(s.view->cardOf(W::requests));
    ASSERT_TRUE(card);
    card->frame()->card()->click();
    s.scene.settle();
    // The entry counts its calls, so a page built twice for one click would fail here.
    EXPECT_EQ(built, 1);
    EXPECT_NE(given, nullptr);
}

TEST(DashboardPage, AnAddedCardIsAppendedShownAndFliesFromTheSheet)
{
    PageScene s({W::networkSpeed, W::trafficUsage, W::tunButton, W::systemProxyButton, W::intranetIp, W::runTime,
                 W::requests, W::connections, W::dnsQueries},
                QSize(800, 600));
    s.enterEdit();
    s.view->_showAddWidgetsModal();
    s.scene.settle();
    QList<CornerBadgeButton *> badges;
    for (CornerBadgeButton *badge : descendantsOf<CornerBadgeButton>(&s.scene.window())) {
        // The accessible name picks out the badges that add a card from others in the window, and
        // the visibility test leaves out hidden ones, which a user could not click.
        if (badge->window() == &s.scene.window() && badge->isVisible() && badge->button()->accessibleName() == "Add")
            badges.append(badge);
    }
    ASSERT_FALSE(badges.isEmpty());
    // Counted with the sheet open and before the click, so the check below catches a card that is
    // added twice as well as one that is not added.
    const int before = int(s.keysShown().size());
    s.clickCentre(badges.first()->button());
    s.scene.settle();
    ASSERT_EQ(int(s.keysShown().size()), before + 1);
    const QString added = s.keysShown().last();
    // The grid and the settings have to agree on the new last entry, and the settings hold it with
    // no click on Save.
    EXPECT_EQ(dashboardKeyOf(s.stored().last()), added);
    EXPECT_FALSE(s.view->addable().contains(s.stored().last()));
    // Its slot is scrolled into view.
    const QRectF slot = *s.view->grid()->slotRect(added);
    const QRectF viewport(s.view->scrollView()->viewport()->mapToGlobal(QPoint(0, 0)),
                          QSizeF(s.view->scrollView()->viewport()->size()));
    EXPECT_TRUE(viewport.intersects(slot));
}

} // namespace dashboardpagetest
