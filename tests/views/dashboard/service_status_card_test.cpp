/*
 * Drives a mounted service status card through its pager, the keyboard, the wheel, accessibility
 * actions and changed settings, over a recording core and hand-stepped timers. A page chosen in
 * the pager is saved as the current service, the core is asked to check it, and the first node of
 * the answer's chain is then looked up for its outbound address. Tests act, settle the scene, and
 * compare the saved id, what the card shows and the calls the core recorded. The picture tests
 * render the card wide and narrow, in light and dark.
 */
#include "app/providers/ip_quality_cells.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/probe_start_hold.h"
#include "app/views/dashboard/service_status_card.h"
#include "app/views/dashboard/service_status_parts.h"

#include "tests/views/dashboard/card_binding_host.h"
#include "tests/views/dashboard/dashboard_test_support.h"
#include "tests/views/dashboard/route_cards_test_support.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace servicestatuscardtest {

using namespace std::chrono_literals;
using routecardstest::RouteScene;
using routecardstest::ServiceAnswer;
using routecardstest::serviceAnswers;
using routecardstest::outboundAnswer;
using T = ServiceTarget;

class ServiceStatusCardTest : public ::testing::Test
{
protected:
    // The scene belongs to the fixture, so a second mount within one test works on the same
    // container and the same core as the first.
    ServiceStatusCard *mount(int gridWidth = 1120)
    {
        return dashboardtest::mountCard<ServiceStatusCard>(s.scene, 8, gridWidth,
                                                           dashboardtest::boundCard<ServiceStatusCard>(serviceStatusCard));
    }
    [[nodiscard]] std::optional<QString> saved() { return s.scene.container().read(appSettingProvider).currentService; }
    [[nodiscard]] int unsubscribes() const
    {
        // Counts the watchRoute calls whose argument is the plain boolean false, which is how the
        // end of following the route reaches the core.
        int count = 0;
        for (const Json &arguments : s.core->argumentsOf(CoreMethod::watchRoute))
            count += arguments == Json(false);
        return count;
    }
    void enableOnly(QList<QString> ids)
    {
        // Settings store the services that are off, so the wanted ids are turned round: enabling
        // netflix alone stores the other twelve.
        s.store([&](AppSettingProps &p) { p.disabledServices = routecardstest::idsExcept(ids); });
    }

    // The order of these members matters. The card is not handed a timer source, so the stepped
    // one is installed before the scene is built, and it is removed after the scene is gone.
    SteppedTimerSource timers;
    ScopedTimerSource installed{timers};
    RouteScene s{{ipQualityProvider.overrideWith(routecardstest::everyAddressIs<IpType::residential>)}};
};

TEST_F(ServiceStatusCardTest, OneServiceAndOneNodeAtATimeTheNewOneFirst)
{
    // One reply serves both checks: the core repeats its last answer and does not look at which
    // names were asked.
    s.core->answers[CoreMethod::serviceCheck] = {
        serviceAnswers({{.name = "google", .delay = 80, .chains = {"Tokyo 01", "Proxy"}},
                        {.name = "github", .delay = 95, .chains = {"Osaka 02", "Proxy"}}})};
    auto *card = mount();
    s.settle();
    EXPECT_EQ(card->shownTarget(), T::google);
    EXPECT_EQ(card->shownNode(), "Tokyo 01");
    EXPECT_EQ(s.core->checkedServices(), QStringList{"google"});
    // The count is asserted because first() on an empty list is not allowed.
    ASSERT_EQ(s.core->argumentsOf(CoreMethod::outboundIp).size(), 1);
    EXPECT_EQ(s.core->argumentsOf(CoreMethod::outboundIp).first()["proxy-name"], "Tokyo 01");

    card->pager()->_select(1);
    s.settle();
    EXPECT_EQ(saved(), "github");
    EXPECT_EQ(card->shownTarget(), T::github);
    EXPECT_EQ(card->shownNode(), "Osaka 02");
    EXPECT_EQ(s.core->checkedServices(), (QStringList{"google", "github"}));
    EXPECT_EQ(unsubscribes(), 0) << "the route stays followed: the new key came before the old one went";
    const auto &probe = s.scene.container().read(outboundIpProbeProvider);
    // No address answer was put up, so the lookup fails. The failed phase is the proof that a
    // lookup was made at all; an untouched entry would be empty.
    EXPECT_EQ(probe.entryOf("Osaka 02").phase, ProbePhase::failed) << "looked up once it was registered";
}

TEST_F(ServiceStatusCardTest, ADragAcrossPagesRegistersOnlyTheServiceAtItsEnd)
{
    auto *card = mount();
    s.settle();
    ServicePager *pager = card->pager();
    pager->dragStart();
    // Three full page widths lead from google past github and youtube to chatgpt. Settling after
    // each step gives the card the chance to register a page it passes, which it must not take.
    for (int i = 0; i < 3; ++i) {
        pager->dragBy(-pager->width());
        s.settle();
    }
    EXPECT_EQ(card->shownTarget(), T::google) << "nothing registered while dragged";
    EXPECT_TRUE(pager->pageOf(T::github)->content().loading) << "a page passed over shows placeholders";
    pager->dragEnd(0);
    s.settle();
    EXPECT_EQ(saved(), "chatgpt");
    EXPECT_EQ(card->shownTarget(), T::chatgpt);
    EXPECT_EQ(s.core->checkedServices(), (QStringList{"google", "chatgpt"}));
}

TEST_F(ServiceStatusCardTest, PagerInputsOneServiceAndTheWheel)
{
    auto *card = mount();
    ServicePager *pager = card->pager();
    EXPECT_EQ(card->aside()->dots().size(), 7);

    struct Step
    {
        const char *name;
        std::function<void()> input;
        int index;
    };
    // The steps build on each other: each starts at the index the one before left. The wheel goes
    // by the axis with the larger movement and turns one page by its sign, whatever its size, so
    // {5, -2} goes forward from 1 to 2 and the tie {4, -4} takes dy and goes back to 1. Selecting
    // -5 is clamped to 0.
    const Step steps[] = {
        {"no movement", [&] { EXPECT_FALSE(pager->wheel({0, 0})); }, 0},
        {"down", [&] { pager->wheel({0, 3}); }, 1},
        {"mostly right", [&] { pager->wheel({5, -2}); }, 2},
        {"a tie goes by dy", [&] { pager->wheel({4, -4}); }, 1},
        {"right arrow", [&] { QTest::keyClick(pager, Qt::Key_Right); }, 2},
        {"left arrow", [&] { QTest::keyClick(pager, Qt::Key_Left); }, 1},
        {"past the start", [&] { pager->_select(-5); }, 0},
    };
    for (const Step &step : steps) {
        step.input();
        // The page change has to finish before the next input, since a selection made while the
        // pager runs is ignored.
        s.settle();
        EXPECT_EQ(pager->index(), step.index) << step.name;
    }

    // To accessibility: a slider stepped by its actions.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(pager);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    s.settle();
    EXPECT_EQ(pager->index(), 1);
    // The spoken position counts from one: index 1 of thirteen services reads 2/13.
    EXPECT_EQ(accessible->text(QAccessible::Value), "GitHub, 2/13");
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    s.settle();
    EXPECT_EQ(pager->index(), 0);

    // The aside keeps the wider of "0000 ms" and the dots.
    const double manyDots = card->aside()->reservedWidth();
    EXPECT_GE(manyDots, pageDotsWidth(13));
    enableOnly({"netflix", "spotify"});
    // With two dots the sample text decides the width. With one service there are no dots, so
    // getting the same width again below shows that it was the sample's.
    const double twoDots = card->aside()->reservedWidth();
    EXPECT_GT(twoDots, pageDotsWidth(2)) << "the sample is the wider";

    enableOnly({"netflix"});
    EXPECT_EQ(pager->targets(), QList<T>{T::netflix});
    EXPECT_TRUE(card->aside()->dots().isEmpty());
    EXPECT_EQ(card->aside()->reservedWidth(), twoDots) << "the sample's width";
    EXPECT_TRUE(actions->actionNames().isEmpty());
    EXPECT_EQ(accessible->text(QAccessible::Value), "Netflix, 1/1");
    // The event is built by hand, not sent with keyClick, so that its accepted flag can be read
    // afterwards.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(pager, &right);
    EXPECT_FALSE(right.isAccepted()) << "the arrow goes on to the card";
    pager->wheel({0, 3});
    s.settle();
    EXPECT_EQ(pager->index(), 0);
    EXPECT_EQ(saved(), "netflix");
}

TEST_F(ServiceStatusCardTest, TheSavedServiceSwitchedOffMovesToTheSamePlaceAndAMovedOneStaysCurrent)
{
    auto *card = mount();
    card->pager()->_select(2);
    s.settle();
    ASSERT_EQ(saved(), "youtube");

    // The order begins google, github, youtube, chatgpt. With youtube gone, index 2 falls to
    // chatgpt, and the card writes that id back to the settings.
    s.store([](AppSettingProps &p) { p.disabledServices = {"youtube"}; });
    EXPECT_EQ(saved(), "chatgpt") << "the service now at the same position";
    EXPECT_EQ(card->pager()->index(), 2);
    EXPECT_EQ(card->current(), T::chatgpt);

    // The two stored ids come first and the others follow, so chatgpt moves from index 2 to 1. The
    // card follows the service, not the index.
    s.store([](AppSettingProps &p) { p.serviceOrder = {"claude", "chatgpt"}; });
    EXPECT_EQ(saved(), "chatgpt");
    EXPECT_EQ(card->current(), T::chatgpt);
    EXPECT_EQ(card->pager()->index(), 1);
    EXPECT_EQ(card->pager()->targets().first(), T::claude);
}

TEST_F(ServiceStatusCardTest, AFailureWithinTheHoldReadsLoadingOnTheCard)
{
    // No answer is put up, so the check gets a null reply and counts as failed. The card is
    // mounted on a direct route, so no hold covers that failure yet.
    auto *card = mount();
    s.settle();
    ServicePage *page = card->pager()->pageOf(T::google);
    EXPECT_EQ(page->content().status.label, "Check failed");
    // Going from direct to proxied is the change that starts the card's hold, and while it lasts a
    // failure reads as loading on both the page and the aside.
    s.setProxied(true);
    EXPECT_TRUE(card->hold().isActive());
    EXPECT_EQ(page->content().status.label, QString::fromUtf8("Loading…"));
    EXPECT_TRUE(card->aside()->content().loading);
    timers.advance(5s);
    s.settle();
    EXPECT_EQ(page->content().status.label, "Check failed");
}

TEST_F(ServiceStatusCardTest, TheBadgeIsPaintedAgainOnlyWhenItsInputsChange)
{
    s.scene.mount(new QWidget(&s.scene.window()), QSize(100, 100));
    auto *badge = new ServiceBadge({.target = T::netflix, .size = 40, .radius = 12}, s.scene.mounted());
    badge->show();
    s.scene.settle();
    (void)s.scene.render();
    // The first render has painted the badge once its content was set, so later counts are
    // compared with this one.
    const int first = badge->paints();
    // A bare update() asks for a repaint with the same inputs, and the count must stay where it
    // is. Adding the ring below changes an input and costs exactly one more.
    badge->update();
    (void)s.scene.render();
    EXPECT_EQ(badge->paints(), first);
    badge->setContent({.target = T::netflix, .size = 40, .radius = 12, .ring = QColor(Qt::red)});
    (void)s.scene.render();
    EXPECT_EQ(badge->paints(), first + 1);
}

TEST_F(ServiceStatusCardTest, LoadingAnsweredAndFailedWideAndNarrowLightAndDark)
{
    // Built from a local time, so that a clock reading made from it is the same in whatever zone
    // the tests run.
    const qint64 at = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime).toMSecsSinceEpoch();
    struct Case
    {
        const char *name;
        std::function<void()> answer;
    };
    // Each entry prepares the core before the card is mounted. Loading keeps the calls waiting at
    // the gate, and failed puts up nothing, so the replies are null.
    const Case cases[] = {
        {"loading", [this] { s.core->hold = true; }},
        {"answered",
         [this, at] {
             s.core->answers[CoreMethod::serviceCheck] = {
                 serviceAnswers({{.name = "google", .delay = 186, .chains = {"Tokyo 01"}, .checkedAt = at}})};
             s.core->answers[CoreMethod::outboundIp] = {outboundAnswer("198.51.100.24", "JP", "[\"Tokyo 01\"]")};
         }},
        {"failed", [] {}},
    };
    for (const int width : {1120, 400}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            c.answer();
            mount(width);
            s.settle();
            dashboardtest::expectLightAndDark(
                s.scene, QString("service-status-%1-%2").arg(c.name, width > 600 ? "wide" : "narrow"));
            // Clearing also drops the route snapshot the scene put up when it was built. It has to
            // be put back, or the next watchRoute call would get a null answer.
            s.core->answers.clear();
            s.core->answers[CoreMethod::watchRoute] = {routecardstest::routeSnapshot()};
            // Calls still held from the loading case now end as failures. The card is replaced and
            // the scene settled before the two cells are emptied, so that these late results do
            // not land in the next case.
            s.core->release();
            s.scene.mount(new QWidget(&s.scene.window()), QSize(100, 100));
            s.settle();
            s.scene.container().notifier(serviceStatusProvider).setValue({});
            s.scene.container().notifier(outboundIpProbeProvider).setValue({});
        }
    }
}

TEST_F(ServiceStatusCardTest, ThePagerMidSwipeOnTheFrameTicker)
{
    ui::MotionScope motion(false);
    s.core->answers[CoreMethod::serviceCheck] = {serviceAnswers(
        {{.name = "google", .delay = 80, .chains = {"P", "G"}}, {.name = "github", .delay = 95, .chains = {"P", "G"}}})};
    auto *card = mount();
    s.settle();
    ServicePager *pager = card->pager();
    pager->_select(1);
    // Frames of the run, saved beside the goldens' output for a person to
    // look at; the run itself is not settled by a golden check.
    const std::pair<std::chrono::milliseconds, int> frames[] = {{50ms, 0}, {60ms, 1}, {60ms, 2}};
    double before = 0;
    // The steps add up to 170 ms of a 220 ms run. At an even speed the page would then stand near
    // 0.77, so the check for more than 0.9 below holds because of the ease-out.
    for (const auto &[step, index] : frames) {
        // Posted events are delivered by hand around the clock step, because settle() would also
        // let the frames run out and the pager would no longer be caught midway.
        QCoreApplication::sendPostedEvents();
        s.scene.clock().advance(step);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(pager->isAnimating()) << index;
        EXPECT_GT(pager->page(), before) << index;
        EXPECT_LT(pager->page(), 1) << index;
        before = pager->page();
        // Tries to send the pager elsewhere in the middle of its run; the checks at the end show
        // that it still lands on page 1.
        pager->_select(3);
        const QString path = s.scene.filesOf(QStringLiteral("service-status-swipe-frame-%1").arg(index)).actual;
        QDir().mkpath(QFileInfo(path).path());
        s.scene.window().grab().toImage().save(path);
    }
    EXPECT_GT(before, 0.9) << "ease-out: most of the way after 170 of 220 ms";
    // 170 ms plus 60 ms is past the 220 ms of the run, so the pager comes to rest.
    s.scene.clock().advance(60ms);
    s.settle();
    EXPECT_FALSE(pager->isAnimating());
    EXPECT_EQ(pager->page(), 1) << "the selections made during the run were ignored";
    EXPECT_EQ(saved(), "github");
    EXPECT_EQ(card->shownTarget(), T::github);
}

} // namespace servicestatuscardtest

namespace servicestatuscardtest {

// A drag held between the first two pages: both pages showing, the edge
// fade over them and the dots between.
TEST_F(ServiceStatusCardTest, ThePagerHeldMidSwipeWideAndNarrowLightAndDark)
{
    s.core->answers[CoreMethod::serviceCheck] = {
        serviceAnswers({{.name = "google", .delay = 80, .chains = {"Tokyo 01"}},
                        {.name = "github", .status = "blocked", .chains = {"Osaka 02"}}})};
    for (const int width : {1120, 400}) {
        auto *card = mount(width);
        s.settle();
        ServicePager *pager = card->pager();
        pager->dragStart();
        // 0.4 of a page shows both pages but stays under half, so the release falls back to google
        // and the next width starts from the same service.
        pager->dragBy(-pager->width() * 0.4);
        s.settle();
        EXPECT_NEAR(pager->page(), 0.4, 0.01);
        dashboardtest::expectLightAndDark(s.scene,
                                          QString("service-status-mid-swipe-%1").arg(width > 600 ? "wide" : "narrow"));
        pager->dragEnd(0);
        s.settle();
        EXPECT_EQ(pager->index(), 0) << "released short of half way";
        s.scene.mount(new QWidget(&s.scene.window()), QSize(100, 100));
        s.settle();
    }
}

} // namespace servicestatuscardtest
