/*
 * Checks what the dashboard's cards show and write, using cells set by hand and no core. Most
 * tests mount a card through its binding, set a cell, let the scene settle and read the card's
 * labels or content back. The connections card needs more: ConnectionsScene replaces the action
 * that counts, and steps the frame clock and the timers together, so its polling can be counted.
 * The switches are tested the other way round, from a click to the setting it writes. Cells are
 * set after mounting, since some start over while unwatched.
 */
#include "app/actions/connections_action.h"
#include "app/common/tasks/timer_source.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/quick_switches.h"
#include "app/views/dashboard/traffic_cards.h"
#include "app/widgets/charts/chart.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/text/text.h"

#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/scope/scopes.h"

#include "tests/support/log_capture.h"
#include "tests/views/dashboard/dashboard_test_support.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace dashboardcardstest {

using namespace std::chrono_literals;
using dashboardtest::mountBoundCard;

// Each pair is up, then down, oldest sample first.
QList<Traffic> samples(std::initializer_list<std::pair<qint64, qint64>> list)
{
    QList<Traffic> out;
    for (const auto &[up, down] : list)
        out.append(Traffic{.up = up, .down = down});
    return out;
}

// Follows the card from no samples to a batch of two and then a single one, checking both the text
// and what the chart is given.
TEST(NetworkSpeed, NoSamplesShowTheZeroTextAndAFlatChartThenASampleInItsSpeedForm)
{
    ScreenScene scene("dashboard");
    auto *card = mountBoundCard<NetworkSpeed>(scene, 8, 1120, networkSpeedCard);
    EXPECT_EQ(card->speedLabel()->content().text, Traffic{}.speedText());
    EXPECT_EQ(card->speedLabel()->content().text, QString::fromUtf8("↑ 0B/s   ↓ 0B/s"));
    // ASSERT, because the loop below reads through this pointer.
    ASSERT_TRUE(card->chart()->series());
    for (double sample : card->chart()->series()->samples())
        EXPECT_EQ(sample, 0);

    scene.container().notifier(trafficsProvider).addTraffics(samples({{1536, 1023}, {1024, 0}}));
    scene.settle();
    // The text shows the newest sample only, 1024 up and 0 down; a whole number of KB has no
    // decimals.
    EXPECT_EQ(card->speedLabel()->content().text, QString::fromUtf8("↑ 1KB/s   ↓ 0B/s"));
    // The chart draws up and down together: 1536 + 1023 = 2559, then 1024 + 0 = 1024.
    EXPECT_EQ(card->content().values, (QList<double>{2559, 1024}));
    // The batch of two raised the version by one, so the version counts changes to the list and
    // not samples.
    EXPECT_EQ(card->chart()->content().version, 1);
    EXPECT_EQ(card->chart()->content().capacity, 30);
    EXPECT_EQ(card->chart()->content().minPeak, 8192);
    scene.container().notifier(trafficsProvider).addTraffic(Traffic{.up = 1536, .down = 1023});
    scene.settle();
    // 1536 / 1024 = 1.5, while 1023 is one short of the next unit and stays in bytes.
    EXPECT_EQ(card->speedLabel()->content().text, QString::fromUtf8("↑ 1.5KB/s   ↓ 1023B/s"));
}

TEST(TrafficUsage, LegendRuleAtTheEdgeOfItsRoom)
{
    // ap(56) = 56 at scale 1: room = width - legend - 8.
    struct Case
    {
        double width, legend, textScale;
        TrafficChartLayout layout;
    };
    // For 300 the room is 300 - 80 - 8 = 212, over 56, so the legend stays and the side is capped
    // at 96. For 144 the room is exactly 56, still enough, and the side is 56. For 143.9 it is
    // 55.9: the legend goes and the side is 96 again. At scale 1.4 the factor is 1 + 0.4 / 2 =
    // 1.2, the threshold 67.2, and the same 56 is too little.
    const Case cases[] = {
        {300, 80, 1, {true, 96}},
        {144, 80, 1, {true, 56}},
        {143.9, 80, 1, {false, 96}},
        // The threshold and the side grow at half the text's rate.
        {300, 80, 1.4, {true, 96 * 1.2}},
        {144, 80, 1.4, {false, 96 * 1.2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const TrafficChartLayout layout = trafficChartLayoutOf(c.width, c.legend, c.textScale);
        EXPECT_EQ(layout.legend, c.layout.legend);
        // Compared as doubles with a small tolerance, since 96 * 1.2 has no exact binary form.
        EXPECT_DOUBLE_EQ(layout.side, c.layout.side);
    }
}

TEST(TrafficUsage, ZeroTotalsFillNoSliceAndANarrowCardDropsTheLegend)
{
    ScreenScene scene("dashboard");
    auto *card = mountBoundCard<TrafficUsage>(scene, 4, 1120, trafficUsageCard);
    EXPECT_EQ(card->content(), (TrafficUsageContent{0, 0}));
    // With both totals at zero there is no sum to divide by, and the fractions must come out as 0.
    for (double fraction : card->donut()->targetFractions())
        EXPECT_EQ(fraction, 0);
    EXPECT_TRUE(card->chartLayout().legend);

    // 3 MiB up and 1 MiB down make 4 MiB, so the slices are 3/4 and 1/4.
    scene.container().notifier(totalTrafficProvider).setValue(Traffic{.up = 3 << 20, .down = 1 << 20});
    scene.settle();
    EXPECT_EQ(card->donut()->targetFractions(), (std::vector<double>{0.75, 0.25}));

    // Half a compact grid's width leaves no room beside the legend.
    auto *narrow = mountBoundCard<TrafficUsage>(scene, 4, 300, trafficUsageCard);
    EXPECT_FALSE(narrow->chartLayout().legend);
    EXPECT_DOUBLE_EQ(narrow->chartLayout().side, 96);
    // The donut must stay round when it has the card to itself.
    EXPECT_EQ(narrow->donut()->width(), narrow->donut()->height());
}

TEST(CounterCards, RunTimeAndIntranetAddressForms)
{
    ScreenScene scene("dashboard");
    auto *run = mountBoundCard<RunTimeCard>(scene, 4, 1120, runTimeCard);
    // Milliseconds: 3,600,000 is one hour and 360,000,000 a hundred, whose hours take a third
    // digit instead of starting again. No value reads as zero time.
    const std::pair<std::optional<qint64>, const char *> times[] = {
        {std::nullopt, "00:00:00"}, {3'600'000, "01:00:00"}, {360'000'000, "100:00:00"}};
    for (const auto &[value, text] : times) {
        scene.container().notifier(runTimeProvider).setValue(value);
        scene.settle();
        EXPECT_EQ(run->valueText()->content().text, text);
    }

    auto *ip = mountBoundCard<IntranetIP>(scene, 4, 1120, intranetIpCard);
    // Before an address has been set the card is loading, and its value box holds something other
    // than a text.
    EXPECT_EQ(ip->content().form, IntranetIpContent::Form::loading);
    EXPECT_EQ(dynamic_cast<TooltipText *>(ip->valueBox()->child()), nullptr);
    const std::pair<QString, IntranetIpContent> forms[] = {
        {"", {IntranetIpContent::Form::noNetwork, "No network"}},
        {"192.168.1.20", {IntranetIpContent::Form::address, "192.168.1.20"}},
    };
    for (const auto &[value, content] : forms) {
        scene.container().notifier(localIpProvider).setValue(value);
        scene.settle();
        EXPECT_EQ(ip->content(), content);
        // Looked up again for each value, as the box's child changes with the form; a pointer from
        // an earlier turn could be stale.
        auto *text = dynamic_cast<TooltipText *>(ip->valueBox()->child());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->content().text, content.text);
    }
}

// A core's count of connections that records its calls and answers as
// told.
struct Reader
{
    // The test changes `answer` and `fail` between polls and reads `calls`. A failed call is
    // counted too.
    int calls = 0;
    qint64 answer = 0;
    bool fail = false;
};

// Stands in for the action the count cell calls. It holds a reference to the Reader, which must
// therefore outlive the container that owns the action.
class CountingConnectionsAction final : public ConnectionsAction
{
public:
    CountingConnectionsAction(cells::ProviderContainer &container, Reader &reader)
        : ConnectionsAction(container)
        , _reader(reader)
    {
    }

    QCoro::Task<qint64> connectionCount() override
    {
        ++_reader.calls;
        // Leaves the coroutine through its task, so the poll meets it while awaiting, as it would
        // a failed request.
        if (_reader.fail)
            throw std::runtime_error("socket closed");
        co_return _reader.answer;
    }

private:
    Reader &_reader;
};

// The card as the page binds it, over the counting action; the count cell's
// rhythm on a stepped clock that moves with the frames.
struct ConnectionsScene
{
    ConnectionsScene()
    {
        // Set before the card is mounted, since polling depends on the app being in the
        // foreground.
        ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
        host = scene.mount(new dashboardtest::ActivityHost(&scene.window()), QSize(300, 120));
        auto *watcher = makeScreen<dashboardtest::CardHost>(host);
        card = static_cast<ConnectionsCard *>(watcher->host(connectionsCard, host));
        card->setGeometry(0, 0, 271, 120);
        card->show();
        scene.settle();
    }
    // This body runs before the members are destroyed, so the forced state is lifted while the
    // card still exists.
    ~ConnectionsScene() { ui::AppLifecycle::instance().setState(std::nullopt); }

    // Moves the frame clock and the timers by the same amount, then settles so that the polls that
    // came due finish and reach the card. A test that moved one alone would let the two drift
    // apart.
    void after(std::chrono::milliseconds time)
    {
        scene.clock().advance(time);
        timers.advance(time);
        scene.settle();
    }
    [[nodiscard]] ConnectionCountPolled &cell() { return scene.container().notifier(connectionCountPollProvider); }

    // First of the members, so it is destroyed last: the action inside the scene's container
    // refers to it.
    Reader reader;
    // Before the scene: the cell's timers go after every widget.
    SteppedTimerSource timers;
    // Installed before the scene is built, so the cell takes its timers from the stepped source.
    ScopedTimerSource installed{timers};
    // The override captures `this` to reach `reader`, so the fixture must stay where it was built.
    ScreenScene scene{"dashboard",
                      {.overrides = {connectionsActionProvider.overrideWith(
                           [this](cells::Ref &ref) -> std::shared_ptr<ConnectionsAction> {
                               return std::make_shared<CountingConnectionsAction>(ref.container(), reader);
                           })}}};
    dashboardtest::ActivityHost *host = nullptr;
    ConnectionsCard *card = nullptr;
};

TEST(ConnectionsCard, DisconnectedReadsZeroWithoutACallThenPollsEveryTwoSeconds)
{
    ConnectionsScene s;
    // More than two polling periods, so a poll made while disconnected would show up in the count.
    s.after(5s);
    EXPECT_EQ(s.reader.calls, 0);
    EXPECT_EQ(s.card->count(), 0);
    EXPECT_EQ(s.card->valueText()->content().text, "0");

    // Set before the status, as the first read may come as soon as the core is connected.
    s.reader.answer = 12;
    s.scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    s.after(2s);
    // At least one: whether a read at the start and one at two seconds both fall in this span is
    // left open. The exact rhythm is checked below, with one more call in the next two seconds.
    EXPECT_GE(s.reader.calls, 1);
    EXPECT_EQ(s.card->count(), 12);
    const int calls = s.reader.calls;
    s.after(2s);
    EXPECT_EQ(s.reader.calls, calls + 1);
}

// First gets a good count, then lets the next poll fail. The card must keep the old number rather
// than fall back to 0.
TEST(ConnectionsCard, AFailedCountKeepsTheNumberAndIsLogged)
{
    ConnectionsScene s;
    s.reader.answer = 7;
    s.scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    s.after(2s);
    ASSERT_EQ(s.card->count(), 7);
    // Starts after the good poll, so the lines it holds belong to the failing one.
    LogCapture log;
    s.reader.fail = true;
    s.after(2s);
    EXPECT_EQ(s.card->count(), 7);
    EXPECT_TRUE(log.lines().join('\n').contains("updateConnectionCount error: ")) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().join('\n').contains("socket closed"));
}

// Polling has two conditions beside the connection, an active page and a visible window, and each
// is switched off in turn.
TEST(ConnectionsCard, NoPollWhileThePageIsInactiveOrTheWindowHidden)
{
    ConnectionsScene s;
    s.scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    s.after(2s);
    s.host->scope->setValue(false);
    // A short step lets the change reach the cell before the calls are counted; the 10 s after it
    // would hold five polls.
    s.after(10ms);
    int calls = s.reader.calls;
    s.after(10s);
    EXPECT_EQ(s.reader.calls, calls);
    EXPECT_FALSE(s.cell().isPolling());

    s.host->scope->setValue(true);
    s.after(2s);
    EXPECT_GT(s.reader.calls, calls);
    // The page is active again here, so only the hidden window can stop the polling.
    s.scene.container().notifier(appVisibleProvider).setValue(false);
    calls = s.reader.calls;
    s.after(10s);
    EXPECT_EQ(s.reader.calls, calls);
}

// A click must change one field and leave the rest, so the whole setting is compared before and
// after.
TEST(QuickSwitches, TheSwitchWritesOnlyItsSettingAndOpensNoSheet)
{
    ScreenScene scene("dashboard");
    // Gives the other tun fields values of their own, so a switch that wrote a fresh config would
    // lose them and fail the comparison.
    PatchClashConfig config;
    config.tun.device = "utun9";
    config.tun.mtu = 1400;
    config.tun.autoRoute = true;
    auto *tun = mountBoundCard<TUNButton>(scene, 4, 1120, tunButtonCard);
    // Set while the card watches: unwatched, the cell starts over.
    scene.container().notifier(patchClashConfigProvider).setValue(config);
    scene.settle();
    EXPECT_EQ(tun->statusText()->content().text, "Disabled");
    tun->toggle()->click();
    scene.settle();
    PatchClashConfig expected = config;
    expected.tun.enable = true;
    // Compared as text first, so a failure prints the fields that differ; the full comparison
    // follows.
    EXPECT_EQ(rec::textOf(scene.container().read(patchClashConfigProvider).tun).toStdString(),
              rec::textOf(expected.tun).toStdString());
    EXPECT_EQ(scene.container().read(patchClashConfigProvider), expected);
    EXPECT_TRUE(tun->value());
    EXPECT_EQ(tun->statusText()->content().text, "Enabled");
    // The click stays with the switch: the card beneath must not take it as a press of its own,
    // which would open its sheet.
    EXPECT_FALSE(tun->frame()->card()->state().pressed);

    auto *proxy = mountBoundCard<SystemProxyButton>(scene, 4, 1120, systemProxyButtonCard);
    const NetworkProps before = scene.container().read(networkSettingProvider);
    // The proxy switch starts on, so this click turns it off. ASSERT, because the expected value
    // below relies on it.
    ASSERT_TRUE(proxy->value());
    proxy->toggle()->click();
    NetworkProps after = before;
    after.systemProxy = false;
    EXPECT_EQ(scene.container().read(networkSettingProvider), after);
}

// Span 4 of a 300 px page with text at 1.4 times its size, where the status text and the switch
// compete for one row.
TEST(QuickSwitches, ALargeTextScaleCutsTheStatusBeforeItReachesTheSwitch)
{
    ScreenScene scene("dashboard", {.textScale = 1.4});
    auto *tun = mountBoundCard<TUNButton>(scene, 4, 300, tunButtonCard);
    const QRect card = tun->rect();
    // Both rectangles are mapped into the card's coordinates, since each widget's own position is
    // relative to its parent and the two could not be compared.
    const QRect toggle(tun->toggle()->mapTo(tun, QPoint(0, 0)), tun->toggle()->size());
    const QRect status(tun->statusText()->mapTo(tun, QPoint(0, 0)), tun->statusText()->size());
    EXPECT_TRUE(card.contains(toggle));
    EXPECT_LE(status.right(), toggle.left());
    // The tooltip shows that the text was really cut, so the check above did not pass merely
    // because it was short.
    EXPECT_TRUE(tun->statusText()->hasTooltip());
}

} // namespace dashboardcardstest
