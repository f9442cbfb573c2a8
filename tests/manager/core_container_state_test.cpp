/*
 * Feeds hand-made core events to a CoreContainerState and checks what reaches the cells, the
 * notices and the recorded actions. Events pass through a CoreEventManager, and send() lets the
 * posted work run before a test looks. Log, request and DNS events then wait for a feed tick,
 * which comes only when the test advances the stepped clock, so no test waits in real time. The
 * fixture sets the state up before each body and disposes of it afterwards. The last test mounts
 * the CoreManager widget instead, which listens to the process-wide event manager.
 */
#include "app/common/tasks/timer_source.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/manager/core_container_state.h"
#include "app/manager/core_manager.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"
#include "tests/core/gated_core_handler.h"
#include "tests/manager/recording_core_manager_actions.h"
#include "tests/platform/cells/cells_test_support.h"
#include "tests/providers/providers_test_support.h"

#include <nlohmann/json.hpp>

#include <QLabel>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {


// Wraps the payload in the form the core's own events have, so the state has to parse it. The data
// may be an object or, as for a crash or a loaded provider, a bare string.
CoreEvent eventOf(CoreEventType type, Json data)
{
    return CoreEvent{.type = type, .data = JsonValue(std::move(data))};
}

const QDateTime eventTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);

CoreEvent requestEvent(const QString &id)
{
    return eventOf(CoreEventType::request, TrackerInfo{.id = id, .start = eventTime}.toJson());
}

CoreEvent dnsEvent(const QString &domain)
{
    return eventOf(CoreEventType::dns, DnsQuery{.domain = domain, .type = "A", .time = eventTime}.toJson());
}

CoreEvent errorLog(const QString &payload)
{
    return eventOf(CoreEventType::log, Log{.logLevel = LogLevel::error, .payload = payload}.toJson());
}

class CoreContainerStateTest : public ::testing::Test
{
protected:
    void SetUp() override { state->setUp(events); }
    void TearDown() override
    {
        // Some tests have already disposed of the state in their body, so dispose() has to bear a
        // second call.
        state->dispose();
        // The shared throttler and debouncer keep nothing for the next test.
        timers.advance(1min);
    }

    // Delivers the events as the core's would be, then lets their work run.
    void send(std::initializer_list<CoreEvent> sent)
    {
        for (const CoreEvent &event : sent)
            events.sendEvent(event);
        settle();
    }
    // Runs posted work only and leaves the stepped clock alone: throttles, debounces and feed
    // ticks stay pending until timers.advance().
    void settle() { EXPECT_TRUE(settlePosted()); }
    void setStatus(CoreStatus status)
    {
        cells.notifier(coreStatusProvider).setValue(status);
        settle();
    }
    void setOpenLogs(bool on)
    {
        auto &settings = cells.notifier(appSettingProvider);
        settings.setValue(settings.value().copyWith([on](AppSettingProps &a) { a.openLogs = on; }));
        settle();
    }
    [[nodiscard]] QStringList logCalls() const
    {
        QStringList out;
        for (const QString &line : core->sent) {
            // Each sent line starts with the method's name followed by a space, so the first
            // section is the bare name. Other calls to the core are left out, which lets tests
            // compare the whole list.
            if (line.startsWith(QStringLiteral("startLog")) || line.startsWith(QStringLiteral("stopLog")))
                out.append(line.section(u' ', 0, 0));
        }
        return out;
    }
    [[nodiscard]] QStringList noticeTexts() const
    {
        QStringList out;
        for (const auto &notice : notices.notices())
            out.append(notice.text);
        return out;
    }

    SteppedTimerSource timers;
    // Declared ahead of the container and the state, so it is in force when they are made and is
    // taken away only after they are gone.
    ScopedTimerSource scopedTimers{timers};
    DialogsRecorder notices;
    ReportCapture reports;
    LogCapture log;
    // One handler serves as both arguments of the controller below, so its sent list holds the
    // calls made through either.
    std::shared_ptr<coretest::GatedCoreHandler> core = std::make_shared<coretest::GatedCoreHandler>();
    CoreController controller{core, core};
    // Starting from profile 1 makes the later writes of 2 and 5 real changes.
    cells::ProviderContainer cells{{coreHandlerProvider.overrideWithValue(&controller),
                                    currentProfileIdProvider.overrideWithValue(1)}};
    cells::Subscription settings = cells.listen(configProvider, [](const Config &) {});
    std::shared_ptr<RecordingCoreManagerActions> actions = std::make_shared<RecordingCoreManagerActions>();
    // The state asks through the lambda below when it needs to know, so a test can change this
    // after the state has been created.
    bool foreground = true;
    CoreEventManager events;
    std::shared_ptr<CoreContainerState> state =
        CoreContainerState::create(cells, actions, [this] { return foreground; });
};

} // namespace

TEST_F(CoreContainerStateTest, ErrorLinesAllEnterTheListAndNoticeAtMostOncePerThreeSeconds)
{
    EXPECT_EQ(actions->calls, (QStringList{"holdUpdatingAction", "startCoreSync"}));
    // The errors are sent at 0, 200, ... 1800 ms, and the clock stands at 2000 ms after the loop.
    // The first one gives the notice and the other nine fall within its three seconds.
    for (int i = 0; i < 10; ++i) {
        send({errorLog(QStringLiteral("boom %1").arg(i))});
        timers.advance(200ms);
    }
    send({eventOf(CoreEventType::log, Log{.logLevel = LogLevel::info, .payload = "fine"}.toJson())});
    // The lines reach the list at the tick. Ten errors and one info line make 11, so the limit on
    // notices drops nothing from the list.
    timers.advance(CoreContainerState::feedTick);
    EXPECT_EQ(cells.read(logsProvider).list().size(), 11);
    EXPECT_EQ(noticeTexts(), (QStringList{"boom 0"}));

    // Brings the clock to 3500 ms plus the tick, beyond the three seconds opened at 0, so the next
    // error is shown again.
    timers.advance(1500ms);
    // Tags in the payload must arrive in the notice's text unchanged.
    send({errorLog(QStringLiteral("<b>later</b>"))});
    EXPECT_EQ(noticeTexts(), (QStringList{"boom 0", "<b>later</b>"}));
    EXPECT_EQ(notices.notices().last().level, MessageLevel::error);
}

TEST_F(CoreContainerStateTest, ACrashDisconnectsOnlyAConnectedCoreAndNoticesOnlyInTheForeground)
{
    struct Case
    {
        CoreStatus status;
        bool foreground;
        CoreStatus after;
        int notices;
    };
    // While connecting, a crash changes no status and says nothing even in the foreground. Once
    // connected it disconnects either way, and only the foreground decides whether there is a
    // notice.
    const Case cases[] = {
        {CoreStatus::connecting, true, CoreStatus::connecting, 0},
        {CoreStatus::connected, false, CoreStatus::disconnected, 0},
        {CoreStatus::connected, true, CoreStatus::disconnected, 1},
    };
    for (const Case &c : cases) {
        // Notices pile up over the cases, so each case checks only the ones it added.
        const qsizetype before = notices.notices().size();
        setStatus(c.status);
        foreground = c.foreground;
        send({eventOf(CoreEventType::crash, "core done")});
        EXPECT_EQ(cells.read(coreStatusProvider), c.after) << enumName(c.status).toStdString();
        EXPECT_EQ(notices.notices().size() - before, c.notices) << enumName(c.status).toStdString();
    }
    EXPECT_EQ(noticeTexts(), (QStringList{"core done"}));
}

TEST_F(CoreContainerStateTest, TheLogStreamFollowsTheSettingWhileConnected)
{
    setStatus(CoreStatus::connected);
    // Connecting with the setting off sends an explicit stop rather than nothing.
    EXPECT_EQ(logCalls(), (QStringList{"stopLog"})) << "the setting is off";
    setOpenLogs(true);
    setOpenLogs(false);
    EXPECT_EQ(logCalls(), (QStringList{"stopLog", "startLog", "stopLog"}));

    setStatus(CoreStatus::disconnected);
    // The change sends nothing now but is not lost: the connection that follows reads the setting
    // and starts the stream, which is the fourth call.
    setOpenLogs(true);
    EXPECT_EQ(logCalls().size(), 3) << "nothing while disconnected";
    setStatus(CoreStatus::connected);
    EXPECT_EQ(logCalls().last(), "startLog");
    EXPECT_EQ(logCalls().size(), 4);
}

// The settings reach the core through the core-sync action, which follows
// them while the manager is mounted; the manager asks nothing else of the
// actions for a settings change.
TEST_F(CoreContainerStateTest, TheCoreSyncFollowsWhileMountedAndSettingsAskNothingElse)
{
    // Drops the two calls made at set-up, so whatever is recorded from here on comes from the
    // changes below.
    actions->calls.clear();
    auto &general = cells.notifier(patchClashConfigProvider);
    // Flipped rather than set, so it is a change whatever the default is.
    general.setValue(general.value().copyWith([](PatchClashConfig &g) { g.allowLan = !g.allowLan; }));
    cells.notifier(currentProfileIdProvider).setValue(2);
    // Fires timers with no delay, so that work put off to the next turn would show up in the calls
    // too.
    timers.advance(0ms);
    settle();
    EXPECT_TRUE(actions->calls.isEmpty()) << actions->calls.join(u',').toStdString();
    state->dispose();
    EXPECT_EQ(actions->calls, QStringList{"stopCoreSync"});
}

TEST_F(CoreContainerStateTest, DelayResultsAreBufferedAndRefreshTheGroupsFiveSecondsAfterTheLast)
{
    const Json delay = Delay{.name = "A", .url = "https://t.example", .value = 30}.toJson();
    send({eventOf(CoreEventType::delay, delay)});
    timers.advance(4s);
    // The second result restarts the wait. A came at 0 s and B at 4 s, so the refresh is due at 9
    // s: at 8.999 s there is none, and one millisecond later there is one. Counted from A it would
    // have come at 5 s.
    send({eventOf(CoreEventType::delay, Delay{.name = "B", .url = "https://t.example"}.toJson())});
    timers.advance(4999ms);
    EXPECT_EQ(actions->count("updateGroupsDebounce"), 0);
    timers.advance(1ms);
    // Both results were passed on as they came; only the refresh of the groups is delayed, and it
    // runs once for the two.
    EXPECT_EQ(actions->calls,
              (QStringList{"holdUpdatingAction", "startCoreSync", "setDelay A", "setDelay B", "updateGroupsDebounce"}));
}

TEST_F(CoreContainerStateTest, RequestsAndQueriesAreListedAndCounted)
{
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const Json request = TrackerInfo{.id = "c1", .start = at}.toJson();
    const Json query = DnsQuery{.domain = "example.org", .type = "A", .time = at}.toJson();
    // The same request is sent twice on purpose: entries are not merged by id, so both the list
    // and the counter show 2.
    send({eventOf(CoreEventType::request, request), eventOf(CoreEventType::request, request),
          eventOf(CoreEventType::dns, query)});
    timers.advance(CoreContainerState::feedTick);
    EXPECT_EQ(cells.read(requestsProvider).list().size(), 2);
    EXPECT_EQ(cells.read(requestCountProvider), 2);
    EXPECT_EQ(cells.read(dnsQueriesProvider).list().size(), 1);
    EXPECT_EQ(cells.read(dnsQueryCountProvider), 1);
}

// A burst of core events reaches each feed as one new value a tick after
// its first event, in the order the events came; the next burst starts a
// new tick.
TEST_F(CoreContainerStateTest, FeedsTakeTheEventsOfATickAsOneValueInOrder)
{
    int logValues = 0;
    int requestValues = 0;
    int queryValues = 0;
    int countValues = 0;
    // These subscriptions count values, not entries. Listening does not report the value already
    // present, as the sum of zero before the tick shows, and the locals keep the callbacks alive
    // to the end of the test.
    auto l = cells.listen(logsProvider, [&](const FixedList<LogPtr> &) { ++logValues; });
    auto r = cells.listen(requestsProvider, [&](const FixedList<TrackerInfoPtr> &) { ++requestValues; });
    auto q = cells.listen(dnsQueriesProvider, [&](const FixedList<DnsQueryPtr> &) { ++queryValues; });
    auto n = cells.listen(requestCountProvider, [&](qint64) { ++countValues; });

    for (int i = 0; i < 6000; ++i) {
        // Sent without settling in between, so the whole burst falls under one tick. Requests and
        // queries go out at 0, 1000, ... 5000, six of each.
        events.sendEvent(eventOf(CoreEventType::log, Log{.payload = QString::number(i)}.toJson()));
        if (i % 1000 == 0) {
            events.sendEvent(requestEvent(QString::number(i)));
            events.sendEvent(dnsEvent(QString::number(i)));
        }
    }
    settle();
    // Stops one millisecond short, so the next step of 1 ms lands exactly on the tick.
    timers.advance(CoreContainerState::feedTick - 1ms);
    EXPECT_EQ(logValues + requestValues + queryValues + countValues, 0) << "nothing before the tick";
    EXPECT_TRUE(cells.read(logsProvider).isEmpty());

    timers.advance(1ms);
    EXPECT_EQ(logValues, 1);
    EXPECT_EQ(requestValues, 1);
    EXPECT_EQ(queryValues, 1);
    EXPECT_EQ(countValues, 1);
    const QList<LogPtr> logs = cells.read(logsProvider).list();
    ASSERT_EQ(logs.size(), 5000) << "the bound holds for a batch";
    // Of 6000 lines the newest 5000 are kept, so 0 to 999 are gone and the first left is 1000.
    EXPECT_EQ(logs.first()->payload, "1000");
    EXPECT_EQ(logs.last()->payload, "5999");
    QStringList ids;
    const FixedList<TrackerInfoPtr> requests = cells.read(requestsProvider);
    for (const TrackerInfoPtr &request : requests.list())
        ids.append(request->id);
    EXPECT_EQ(ids, (QStringList{"0", "1000", "2000", "3000", "4000", "5000"}));
    EXPECT_EQ(cells.read(requestCountProvider), 6);
    EXPECT_EQ(cells.read(dnsQueriesProvider).size(), 6);
    EXPECT_EQ(cells.read(dnsQueryCountProvider), 6);

    send({eventOf(CoreEventType::log, Log{.payload = "next"}.toJson())});
    timers.advance(CoreContainerState::feedTick);
    EXPECT_EQ(logValues, 2);
    EXPECT_EQ(cells.read(logsProvider).list().last()->payload, "next");
    // The tick is started by an event and does not repeat by itself.
    timers.advance(1s);
    EXPECT_EQ(logValues, 2) << "no tick runs without events";
}

TEST_F(CoreContainerStateTest, DisposalDeliversWhatWaitsForTheTick)
{
    send({eventOf(CoreEventType::log, Log{.payload = "last words"}.toJson()),
          requestEvent("c1")});
    // What waits is delivered inside dispose(): the lists are read straight after it, with no
    // settling and no step of the clock.
    state->dispose();
    EXPECT_EQ(cells.read(logsProvider).size(), 1);
    EXPECT_EQ(cells.read(requestCountProvider), 1);
    // Reaches the time at which the tick was due, to show that it does not deliver the same
    // entries again.
    timers.advance(CoreContainerState::feedTick);
    EXPECT_EQ(cells.read(logsProvider).size(), 1) << "delivered once";
    EXPECT_EQ(cells.read(requestsProvider).size(), 1);
}

// A profile switch's setup (after the next frame) empties the feeds; what
// came before the switch lands at the switch, so it is emptied with them
// rather than landing in the new profile's lists at the next tick.
TEST_F(CoreContainerStateTest, EventsBeforeAProfileSwitchLandAtTheSwitch)
{
    send({eventOf(CoreEventType::log, Log{.payload = "old profile"}.toJson())});
    EXPECT_TRUE(cells.read(logsProvider).list().isEmpty()) << "waits for the tick";
    cells.notifier(currentProfileIdProvider).setValue(2);
    // Read with no settling or clock step after the switch, so the delivery has to happen during
    // setValue() itself.
    const FixedList<LogPtr> logs = cells.read(logsProvider);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.list().first()->payload, "old profile");
}

TEST_F(CoreContainerStateTest, ALoadedProviderReplacesItsEntryAndRefreshesTheGroupsLater)
{
    const ExternalProvider before{.name = "rules",
                                  .type = "Rule",
                                  .count = 1,
                                  .vehicleType = "HTTP",
                                  .updateAt = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    cells.notifier(providersProvider).setValue({before});
    const ExternalProvider loaded = before.copyWith([](ExternalProvider &p) { p.count = 7; });
    // Queued before the event is sent, because the state asks the core for the named provider
    // while handling it and takes the next answer.
    core->answer(loaded.toJson().dump().c_str());
    send({eventOf(CoreEventType::loaded, "rules")});
    // The answer has the same name as the entry, so it takes its place and the count goes from 1
    // to 7.
    EXPECT_EQ(cells.read(providersProvider).first().count, 7);
    timers.advance(5s);
    EXPECT_EQ(actions->count("updateGroupsDebounce"), 1);
}

TEST_F(CoreContainerStateTest, ALoadedProviderAnsweredAfterDisposalOrFailingChangesNothing)
{
    // Holds back the core's answer, so that the state is disposed of while its question is still
    // open.
    providertest::Gate gate;
    core->gate = &gate;
    send({eventOf(CoreEventType::loaded, "rules")});
    state->dispose();
    gate.open();
    settle();
    // The gate lives in this body while the handler belongs to the fixture, so the pointer is
    // cleared before the gate goes.
    core->gate = nullptr;
    timers.advance(5s);
    EXPECT_EQ(actions->count("updateGroupsDebounce"), 0);
    EXPECT_TRUE(reports.reports().isEmpty());

    // A disposed state takes no more events, so the failing case needs a fresh one on the same
    // event manager.
    auto again = CoreContainerState::create(cells, actions, [] { return true; });
    again->setUp(events);
    core->fail(coretest::transportFailure());
    send({eventOf(CoreEventType::loaded, "rules")});
    timers.advance(5s);
    EXPECT_EQ(actions->count("updateGroupsDebounce"), 0);
    // The failure may show up as a report or as a log line; the sum of 1 asks for exactly one of
    // them.
    EXPECT_EQ(reports.reports().size() + log.lines().filter("Unable to dispatch Core event loaded").size(), 1)
        << "the failure reaches the error reporter";
    // TearDown() disposes only of the fixture's own state, so this one has to be ended here.
    again->dispose();
}

TEST_F(CoreContainerStateTest, GeodataRoutesAndDialerLoopsReachTheirOwners)
{
    // Gives the notice a text the test can recognise, with the event's payload as first argument:
    // "relay" becomes "Dialing through relay". Other keys come back unchanged.
    installMessageLookup([](const QString &key, const QVariantList &args) {
        return key == u"dialerProxyLoopStopped" ? QStringLiteral("Dialing through ") + args.value(0).toString()
                                                : key;
    });
    const Json geo = Json::parse(R"({"type": "GEOIP", "updating": false, "skipped": true, "error": null})");
    const RouteSnapshot route{.coreEpoch = 3, .picksVersion = 1, .picks = {{"G", "P"}}};
    // The second loop event repeats the first, and the single notice expected below shows that the
    // repeat stays quiet.
    send({eventOf(CoreEventType::geoUpdate, geo), eventOf(CoreEventType::routeChanged, route.toJson()),
          eventOf(CoreEventType::dialerLoop, "relay"), eventOf(CoreEventType::dialerLoop, "relay")});
    // The lookup is shared beyond this test, so it is cleared again. send() has settled by now, so
    // the notice already has its text.
    installMessageLookup({});

    // In the recorded call, updating false reads as done, skipped true as skipped and the null
    // error as none.
    EXPECT_EQ(actions->calls.last(), "handleCoreUpdate GEOIP done skipped none");
    EXPECT_EQ(cells.read(routeTrackerProvider).picks, route.picks);
    EXPECT_EQ(noticeTexts(), (QStringList{"Dialing through relay"}));
}

TEST_F(CoreContainerStateTest, AfterDisposalEventsAndSettingsReachNothing)
{
    state->dispose();
    send({errorLog("boom")});
    cells.notifier(currentProfileIdProvider).setValue(5);
    timers.advance(0ms);
    settle();
    EXPECT_TRUE(cells.read(logsProvider).list().isEmpty());
    EXPECT_TRUE(notices.notices().isEmpty());
    // Two calls from set-up and one from disposal; the later profile change adds none.
    EXPECT_EQ(actions->calls, (QStringList{"holdUpdatingAction", "startCoreSync", "stopCoreSync"}));
}

TEST(CoreManagerTest, TheWidgetListensWhileItLivesAndShowsItsChild)
{
    SteppedTimerSource timers;
    ScopedTimerSource scoped{timers};
    auto core = std::make_shared<coretest::FakeCoreHandler>();
    CoreController controller{core, core};
    cells::ProviderContainer cells{{coreHandlerProvider.overrideWithValue(&controller)}};
    auto actions = std::make_shared<RecordingCoreManagerActions>();
    const Json line = Log{.payload = "hello"}.toJson();
    {
        // Handed over to the manager, which becomes its parent and deletes it at the end of this
        // block.
        auto *label = new QLabel(QStringLiteral("content"));
        CoreManager manager(cells, actions, label);
        EXPECT_EQ(label->parentWidget(), &manager);
        // The widget is given no event manager, so the event has to go through the process-wide
        // one.
        coreEventManager().sendEvent(eventOf(CoreEventType::log, line));
        ASSERT_TRUE(settlePosted());
        timers.advance(CoreContainerState::feedTick);
        EXPECT_EQ(cells.read(logsProvider).list().size(), 1);
    }
    // The manager is gone, so the list must stay at the one line received while it lived.
    coreEventManager().sendEvent(eventOf(CoreEventType::log, line));
    ASSERT_TRUE(settlePosted());
    EXPECT_EQ(cells.read(logsProvider).list().size(), 1);
    // Lets shared timers run out while the stepped source is still in place, as TearDown() does
    // for the fixture's tests.
    timers.advance(1min);
}
