/*
 * Drives the network detection card through its forms, loading, timeout and address, against a
 * scripted core and a timer source that moves when a test steps it. A lookup without a prepared
 * answer fails, so failure is the default and success has to be set up. A change of the route
 * starts a hold during which the card shows a failure as loading; the tests tell this apart from a
 * lookup that is really pending by counting the calls to the core.
 */
#include "app/views/dashboard/ip_quality/ip_quality_text.h"
#include "app/providers/ip_quality_cells.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/views/dashboard/network_detection.h"
#include "app/views/dashboard/probe_start_hold.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/text/text.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/views/dashboard/dashboard_test_support.h"
#include "tests/views/dashboard/route_cards_test_support.h"

#include <gtest/gtest.h>

namespace networkdetectiontest {

using namespace std::chrono_literals;
using Form = NetworkDetectionContent::Form;
using routecardstest::RouteScene;
using routecardstest::outboundAnswer;

class NetworkDetectionTest : public ::testing::Test
{
protected:
    // Mounts the card four columns wide. The grid width decides the card's width and its unit
    // height, so 1120 and 400 give different layouts.
    NetworkDetection *mount(int gridWidth = 1120)
    {
        return dashboardtest::mountBoundCard<NetworkDetection>(s.scene, 4, gridWidth, networkDetectionCard);
    }
    [[nodiscard]] int lookups() const { return int(s.core->argumentsOf(CoreMethod::outboundIp).size()); }

    // The order of these members matters: the source is installed before the scene is built, and
    // it is removed and destroyed after the scene is gone.
    SteppedTimerSource timers;
    ScopedTimerSource installed{timers};
    // Every address is a data-centre one: the level without a colour of
    // its own.
    RouteScene s{{ipQualityProvider.overrideWith(routecardstest::everyAddressIs<IpType::hosting>)}};
};

TEST_F(NetworkDetectionTest, AFailureWithinTheHoldShowsLoadingUntilItEndsThenTimeoutAndATapRetries)
{
    auto *card = mount();
    s.settle();
    EXPECT_EQ(lookups(), 1) << "the empty key is registered at creation";
    EXPECT_EQ(card->content().form, Form::timeout) << "no hold without a change of the route";

    // The proxy starts: the stale failure is looked up again and fails
    // within the hold.
    s.setProxied(true);
    EXPECT_TRUE(card->hold().isActive());
    EXPECT_EQ(lookups(), 2);
    // The probe itself has already failed; it is the card's hold that still shows loading.
    EXPECT_EQ(s.scene.container().read(outboundIpProbeProvider).entryOf(QString()).phase, ProbePhase::failed);
    EXPECT_EQ(card->content().form, Form::loading);
    card->tap();
    s.settle();
    EXPECT_EQ(lookups(), 2) << "a held failure is not retried";

    // Steps the timers past the end of the hold without real waiting; the failure kept back until
    // now appears.
    timers.advance(5s);
    s.settle();
    EXPECT_EQ(card->content().form, Form::timeout);

    // Now the core keeps the answer back, so the loading form comes from a pending lookup and not
    // from the hold.
    s.core->hold = true;
    card->tap();
    s.settle();
    EXPECT_EQ(lookups(), 3);
    EXPECT_EQ(card->content().form, Form::loading) << "retrying";
    card->tap();
    s.settle();
    EXPECT_EQ(lookups(), 3) << "a tap while loading does nothing";

    // Set while the third lookup is still waiting, so releasing it delivers this address.
    s.core->answers[CoreMethod::outboundIp] = {outboundAnswer("203.0.113.9", "NL")};
    s.core->release();
    s.settle();
    EXPECT_EQ(card->content().form, Form::address);
    card->tap();
    s.settle();
    EXPECT_EQ(lookups(), 3) << "a tap on an address does nothing";
    auto *text = dynamic_cast<IpQualityText *>(card->valueBox()->child());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->content().text, "203.0.113.9");
}

TEST_F(NetworkDetectionTest, ACardAddedOnAProxiedRouteShowsTimeoutAtOnceAndReleasesItsKey)
{
    // The route changes before the card exists, so the card sees no change and starts no hold.
    s.setProxied(true);
    auto *card = mount();
    s.settle();
    EXPECT_FALSE(card->hold().isActive());
    EXPECT_EQ(card->content().form, Form::timeout);

    // Gone: the key is released, so a route change probes nothing.
    s.scene.mount(new QWidget(&s.scene.window()), QSize(100, 100));
    s.settle();
    // The count is taken after the card is gone, so a further lookup could come just from a key
    // that was not released.
    const int before = lookups();
    s.setProxied(false);
    EXPECT_EQ(lookups(), before);
}

TEST_F(NetworkDetectionTest, TheInfoButtonOpensTheTipWithoutCancel)
{
    auto *card = mount();
    // The tip opens over the root navigator: here one laid over the card.
    auto *navigator = new ui::Navigator(&s.scene.window());
    navigator->setGeometry(s.scene.window().rect());
    // A child added to a window that is already visible stays hidden until it is shown.
    navigator->show();
    ui::RootNavigatorScope root(navigator);
    testsupport::DialogAnswers answers(navigator);
    answers.answers = {true};
    card->showTip();
    // The dialog need not be open when showTip() returns, so the test spins until the question has
    // been recorded.
    ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == 1; }));
    EXPECT_EQ(answers.asked().first().title, "Tip");
    EXPECT_EQ(answers.asked().first().text, "Relies on a third-party API; for reference only");
    // Without cancel: the one button confirms.
    EXPECT_EQ(answers.asked().first().buttons, QStringList{"Confirm"});
}

TEST_F(NetworkDetectionTest, LoadingAnsweredAndFailedWideAndNarrowLightAndDark)
{
    struct Case
    {
        const char *name;
        std::function<void()> answer;
    };
    // The failed case prepares nothing, since a lookup without an answer fails by itself.
    const Case cases[] = {
        {"loading", [this] { s.core->hold = true; }},
        {"answered", [this] { s.core->answers[CoreMethod::outboundIp] = {outboundAnswer("203.0.113.9", "NL")}; }},
        {"failed", [] {}},
    };
    for (const int width : {1120, 400}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            c.answer();
            mount(width);
            s.settle();
            dashboardtest::expectLightAndDark(
                s.scene, QString("network-detection-%1-%2").arg(c.name, width > 600 ? "wide" : "narrow"));
            // The prepared answer goes first, so a lookup still held in the loading case ends
            // without an address.
            s.core->answers.remove(CoreMethod::outboundIp);
            s.core->release();
            s.scene.mount(new QWidget(&s.scene.window()), QSize(100, 100));
            s.settle();
            // Clears the stored probe results once the card is gone, so the next case doesn't
            // start from the outcome of this one.
            s.scene.container().notifier(outboundIpProbeProvider).setValue({});
            timers.advance(1s);
        }
    }
}

} // namespace networkdetectiontest
