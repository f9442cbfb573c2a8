/*
 * Compares pictures of the dashboard's cards, each one empty and with live values, in light and in
 * dark. A table pairs a card's binding with a function that fills the cells it reads; the test
 * mounts the card through its binding, fills the cells, lets the scene settle and compares.
 * Filling comes after mounting, since cells that nobody watches may start over. A last test takes
 * two cards at the compact width with large text.
 */
#include "app/actions/connections_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/quick_switches.h"
#include "app/views/dashboard/traffic_cards.h"

#include "platform/ui/scope/app_lifecycle.h"

#include "tests/views/dashboard/dashboard_test_support.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cmath>

namespace dashboardcardsscreenstest {

using namespace std::chrono_literals;
using dashboardtest::expectLightAndDark;
using dashboardtest::mountBoundCard;

// Speeds that rise and fall over the chart's window.
void fillTraffic(ScreenScene &scene)
{
    // Whole waves that stay above zero: up runs between 5,000 and 35,000, down between 30,000 and
    // 150,000.
    QList<Traffic> samples;
    for (int i = 0; i < 30; ++i) {
        const qint64 up = qint64(20'000 + 15'000 * std::sin(i / 3.0));
        const qint64 down = qint64(90'000 + 60'000 * std::cos(i / 4.0));
        samples.append(Traffic{.up = up, .down = down});
    }
    // The newest sample is the one the speed text shows: 1536 up reads as 1.5KB/s. Its 240,000
    // down also stands above the wave's highest point.
    samples.append(Traffic{.up = 1536, .down = 240'000});
    // One at a time, as the traffic ticker adds them: the chart appends by
    // the list's version.
    for (const Traffic &sample : samples)
        scene.container().notifier(trafficsProvider).addTraffic(sample);
}

// One row of the table: the picture's name, the card's span in the grid, its binding and its
// filler.
struct Card
{
    const char *name;
    int span;
    dashboardtest::CardHost::Bind make;
    // Gives the card its live values; none: it stays empty.
    std::function<void(ScreenScene &)> live;
};

TEST(DashboardCardScreens, EachCardLiveAndEmptyLightAndDark)
{
    // The cards are drawn as in an app in the foreground; the state is process-wide and is taken
    // back at the end.
    ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
    const Card cards[] = {
        {"network-speed", 8, networkSpeedCard, fillTraffic},
        {"traffic-usage", 4, trafficUsageCard,
         [](ScreenScene &s) {
             s.container().notifier(totalTrafficProvider).setValue(Traffic{.up = 356'000'000, .down = 1'900'000'000});
         }},
        {"tun", 4, tunButtonCard,
         [](ScreenScene &s) {
             // Changes a copy of the current config, so the fields other than `enable` stay as
             // they were.
             s.container().notifier(patchClashConfigProvider).update([](const PatchClashConfig &c) {
                 PatchClashConfig next = c;
                 next.tun.enable = true;
                 return next;
             });
         }},
        {"system-proxy", 4, systemProxyButtonCard,
         [](ScreenScene &s) {
             // Off, because the proxy switch is on by default: on would give the same picture as
             // the empty card.
             s.container().notifier(networkSettingProvider).update([](const NetworkProps &n) {
                 NetworkProps next = n;
                 next.systemProxy = false;
                 return next;
             });
         }},
        {"intranet-ip", 4, intranetIpCard,
         [](ScreenScene &s) { s.container().notifier(localIpProvider).setValue(QString("192.168.31.204")); }},
        {"run-time", 4, runTimeCard,
         [](ScreenScene &s) { s.container().notifier(runTimeProvider).setValue(qint64(3 * 3'600'000 + 25'000)); }},
        {"connections", 4,
         // The count cell's reading, without its polling.
         [](Screen &, QWidget *p) {
             // A binding made by hand from the card and its content reader. The lambda's bare
             // pointer holds while the card lives, which its parent owns.
             auto *card = new ConnectionsCard(p);
             return DashboardCardBinding{card,
                                         [card](cells::Ref &ref) { card->setContent(connectionsCardContent(ref)); }};
         },
         [](ScreenScene &s) {
             // Put straight into the cell, as no poll runs here to bring it.
             s.container().notifier(connectionCountPollProvider).setValue(std::optional<qint64>(42));
         }},
        {"requests", 4, requestsCard,
         [](ScreenScene &s) {
             s.container().notifier(requestCountProvider).setValue(12'480);
         }},
        {"dns-queries", 4, dnsQueriesCard,
         [](ScreenScene &s) { s.container().notifier(dnsQueryCountProvider).setValue(356); }},
    };
    for (const Card &card : cards) {
        // A new scene for each of the two states, so no value is left over from the picture
        // before.
        for (const bool live : {false, true}) {
            SCOPED_TRACE(card.name);
            // Declared before the scene, so the timers outlast the widgets and cells that use
            // them.
            SteppedTimerSource timers;
            ScopedTimerSource installed(timers);
            ScreenScene scene("dashboard");
            mountBoundCard<QWidget>(scene, card.span, 1120, card.make);
            if (live) {
                card.live(scene);
                scene.settle();
                // The first settle lets the new values reach the card; the stepped time then fires
                // the timers they started, and the second settle draws the result.
                timers.advance(300ms);
                scene.settle();
            }
            // Gives names such as card-tun-live and card-tun-empty.
            expectLightAndDark(scene, QString("card-%1-%2").arg(card.name, live ? "live" : "empty"));
        }
    }
    ui::AppLifecycle::instance().setState(std::nullopt);
}

// Span 4 at a page width of 400, with text at 1.4 times its size, is where label and value have
// the least room.
TEST(DashboardCardScreens, SmallestUnitAndALargeTextScale)
{
    ScreenScene scene("dashboard", {.textScale = 1.4});
    mountBoundCard<QWidget>(scene, 4, 400, tunButtonCard);
    scene.expectLooksLike("card-tun-compact-large-text");
    mountBoundCard<QWidget>(scene, 4, 400, trafficUsageCard);
    scene.container().notifier(totalTrafficProvider).setValue(Traffic{.up = 1024, .down = 4096});
    scene.expectLooksLike("card-traffic-usage-compact-large-text");
}

} // namespace dashboardcardsscreenstest
