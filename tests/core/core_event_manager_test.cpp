/*
 * Sends JSON events through the parser and CoreEventManager and compares what listeners, the log
 * and the error reporter receive with expected text. RecordingListener turns each callback into
 * one line, so a single list comparison covers both content and order. Sending only queues an
 * event: a test sends, calls spinEvents, and then reads the lines. Failures show up in two places,
 * the captured log for events that can't be dispatched and the error reporter for a callback that
 * fails after it has been suspended.
 */
#include "app/core/core_event_manager.h"
#include "app/models/core_results.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"
#include "platform/cells/errors.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"


#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Comparing the results covers the number and order of events but not their data.
QList<CoreEventType> typesOf(const QList<CoreEvent> &events)
{
    QList<CoreEventType> out;
    for (const CoreEvent &event : events)
        out.append(event.type);
    return out;
}

// Each callback as a line; `onLoaded` of "slow" waits for `release` and
// then fails.
class RecordingListener : public CoreEventListener
{
public:
    explicit RecordingListener(QString name)
        : _name(std::move(name))
    {
    }

    QStringList lines;
    Completion<> release;
    // Runs after each line is noted.
    std::function<void()> afterEach;

    // The co_return matters even with nothing to wait for: it makes the body a coroutine, which
    // supplies the returned task.
    QCoro::Task<> onLog(const Log &log) override { note(QStringLiteral("log ") + enumName(log.logLevel) + u' ' + log.payload); co_return; }
    QCoro::Task<> onDelay(const Delay &delay) override
    {
        // A delay without a value is noted as -2, which keeps it apart from a measured 0.
        note(QStringLiteral("delay %1 %2 %3").arg(delay.name, delay.url).arg(delay.value.value_or(-2)));
        co_return;
    }
    QCoro::Task<> onRequest(const TrackerInfo &connection) override
    {
        note(QStringLiteral("request ") + connection.id + u' ' + connection.metadata.host);
        co_return;
    }
    QCoro::Task<> onDns(const DnsQuery &query) override { note(QStringLiteral("dns ") + query.domain); co_return; }
    QCoro::Task<> onLoaded(const QString &provider) override
    {
        // Noted before the wait, so a test can see that the callback has begun while it is still
        // suspended.
        note(QStringLiteral("loaded ") + provider);
        if (provider == QLatin1String("slow")) {
            co_await release.wait();
            throw std::runtime_error("failed after waiting");
        }
    }
    QCoro::Task<> onCrash(const QString &message) override { note(QStringLiteral("crash ") + message); co_return; }
    QCoro::Task<> onGeoUpdate(const QString &type, bool updating, bool skipped,
                              const std::optional<QString> &error) override
    {
        // A single arg call fills all four markers in one pass, so a percent sign in the error
        // text is not taken for a marker. With both flags false and the error "offline", type MMDB
        // gives "geo MMDB done - offline".
        note(QStringLiteral("geo %1 %2 %3 %4")
                 .arg(type, QLatin1String(updating ? "updating" : "done"), QLatin1String(skipped ? "skipped" : "-"),
                      error.value_or(QStringLiteral("-"))));
        co_return;
    }
    QCoro::Task<> onRouteChanged(const RouteSnapshot &snapshot) override
    {
        // Only the pick of group "G" is noted; other groups in a snapshot leave no trace in the
        // line.
        note(QStringLiteral("route %1 %2").arg(snapshot.picksVersion).arg(snapshot.picks.value(QStringLiteral("G"))));
        co_return;
    }
    QCoro::Task<> onDialerLoop(const QString &proxy) override { note(QStringLiteral("dialerLoop ") + proxy); co_return; }

private:
    // The line is added before the hook runs, and the hook runs inside the callback. That lets a
    // test change the registrations in the middle of a delivery.
    void note(const QString &line)
    {
        lines.append(_name + QStringLiteral(": ") + line);
        if (afterEach)
            afterEach();
    }

    QString _name;
};

// Data of the wrong form gets through here: a "log" event whose data is a string is still built,
// and fails only when it is dispatched.
CoreEvent eventOf(const char *json)
{
    return CoreEvent::fromJson(Json::parse(json));
}

// Delivers the posted events and what they post until none is left.
void spinEvents()
{
    // A false result is recorded as a failure but does not end the test, so later comparisons
    // still show how far delivery got.
    EXPECT_TRUE(settlePosted());
}

} // namespace

// Items that are not objects are dropped silently, while an object with an unknown or missing type
// is dropped with a log line. In the fourth row the object without a type therefore counts as 1
// failure, and "text" and null add nothing. The items that remain keep their order.
TEST(CoreEventsFromData, OneObjectOrAListOfThemInOrder)
{
    coretest::LevelLog log;
    const struct
    {
        const char *data;
        QList<CoreEventType> types;
        qsizetype parseFailures;
    } cases[] = {
        {R"({"type":"loaded","data":"p"})", {CoreEventType::loaded}, 0},
        {R"([{"type":"log","data":{}},{"type":"delay","data":{}},{"type":"crash","data":"x"},7])",
         {CoreEventType::log, CoreEventType::delay, CoreEventType::crash}, 0},
        {R"([{"type":"loaded","data":"a"},{"type":"sparkle","data":1},{"type":"dns","data":{}}])",
         {CoreEventType::loaded, CoreEventType::dns}, 1},
        {R"([{"data":"no type"},"text",null])", {}, 1},
        {"42", {}, 0},
    };
    for (const auto &c : cases) {
        // The log is shared by the rows: without this, the failure of the third row would make the
        // fourth count 2 instead of 1.
        log.clear();
        EXPECT_EQ(typesOf(coreEventsFromData(Json::parse(c.data))), c.types) << c.data;
        EXPECT_EQ(log.matching(QStringLiteral("Unable to parse Core event: ")).size(), c.parseFailures) << c.data;
        // The total equals the number of matching lines, so nothing else may be logged.
        EXPECT_EQ(log.lines().size(), c.parseFailures) << c.data;
    }
    log.clear();
    (void)coreEventsFromData(Json::parse(R"([{"type":"sparkle"}])"));
    // Has to stop the test here, since first() needs a list that is not empty.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("error: [APP] Unable to parse Core event: ")));
}

// Covers each callback that RecordingListener overrides once. The geoUpdate event has no "skipped"
// key and is still delivered, with the flag false.
TEST(CoreEventManager, DeliversEachTypeInItsFormAfterTheSenderReturns)
{
    CoreEventManager manager;
    auto listener = std::make_shared<RecordingListener>(QStringLiteral("one"));
    manager.addListener(listener);
    const char *events[] = {
        R"({"type":"log","data":{"LogLevel":"warning","Payload":"hello"}})",
        R"({"type":"delay","data":{"name":"P","url":"http://u","value":12}})",
        R"({"type":"request","data":{"id":"c1","start":"2024-05-01T07:03:09.000Z","metadata":{"host":"example.org"},
            "chains":["DIRECT"],"rule":"MATCH","rulePayload":""}})",
        R"({"type":"dns","data":{"domain":"example.org","type":"A","time":"2024-05-01T07:03:09.000Z"}})",
        R"({"type":"loaded","data":"subs"})",
        R"({"type":"crash","data":"boom"})",
        R"({"type":"geoUpdate","data":{"type":"MMDB","updating":false,"error":"offline"}})",
        R"({"type":"routeChanged","data":{"core-epoch":1,"picks-version":3,"picks":{"G":"P"}}})",
        R"({"type":"dialerLoop","data":"X"})",
    };
    for (const char *event : events)
        manager.sendEvent(eventOf(event));
    // Must come before spinEvents: it shows that no listener runs inside sendEvent.
    EXPECT_TRUE(listener->lines.isEmpty());
    spinEvents();
    EXPECT_EQ(listener->lines, (QStringList{
                                   "one: log warning hello",
                                   "one: delay P http://u 12",
                                   "one: request c1 example.org",
                                   "one: dns example.org",
                                   "one: loaded subs",
                                   "one: crash boom",
                                   "one: geo MMDB done - offline",
                                   "one: route 3 P",
                                   "one: dialerLoop X",
                               }));
}

TEST(CoreEventManager, DataOfTheWrongFormIsLoggedAndTheNextListenerStillGetsTheEvent)
{
    coretest::LevelLog log;
    CoreEventManager manager;
    auto first = std::make_shared<RecordingListener>(QStringLiteral("first"));
    auto second = std::make_shared<RecordingListener>(QStringLiteral("second"));
    manager.addListener(first);
    manager.addListener(second);
    manager.sendEvent(eventOf(R"({"type":"log","data":"not an object"})"));
    manager.sendEvent(eventOf(R"({"type":"geoUpdate","data":{"type":"ASN"}})"));
    manager.sendEvent(eventOf(R"({"type":"loaded","data":"after"})"));
    spinEvents();
    // Each bad event gives two lines because dispatch fails separately for each of the two
    // listeners.
    EXPECT_EQ(log.matching(QStringLiteral("Unable to dispatch Core event log: ")).size(), 2);
    EXPECT_EQ(log.matching(QStringLiteral("Unable to dispatch Core event geoUpdate: ")).size(), 2);
    EXPECT_EQ(first->lines, QStringList{"first: loaded after"});
    EXPECT_EQ(second->lines, QStringList{"second: loaded after"});
}

// "A" goes to the registrations present when its delivery began: `twice` two times, then `other`,
// although `other` is removed during the first callback. "B" finds one registration of `twice`
// left and `late` added.
TEST(CoreEventManager, RegistrationsCountAndChangesTakeEffectFromTheNextEvent)
{
    CoreEventManager manager;
    auto twice = std::make_shared<RecordingListener>(QStringLiteral("twice"));
    auto other = std::make_shared<RecordingListener>(QStringLiteral("other"));
    auto late = std::make_shared<RecordingListener>(QStringLiteral("late"));
    manager.addListener(twice);
    manager.addListener(twice);
    manager.addListener(other);
    // While "A" is delivered: one registration of `twice` and `other` go,
    // `late` comes.
    bool changed = false;
    twice->afterEach = [&] {
        // Returns the old value and sets the flag, so the changes happen only on the first of the
        // three lines `twice` notes.
        if (std::exchange(changed, true))
            return;
        manager.removeListener(twice);
        manager.removeListener(other);
        manager.addListener(late);
    };
    // Both events are queued before either is delivered. Since "B" still sees the changes made
    // during "A", the listeners are taken at delivery and not at sending.
    manager.sendEvent(eventOf(R"({"type":"dialerLoop","data":"A"})"));
    manager.sendEvent(eventOf(R"({"type":"dialerLoop","data":"B"})"));
    spinEvents();
    EXPECT_EQ(twice->lines, (QStringList{"twice: dialerLoop A", "twice: dialerLoop A", "twice: dialerLoop B"}));
    EXPECT_EQ(other->lines, QStringList{"other: dialerLoop A"});
    EXPECT_EQ(late->lines, QStringList{"late: dialerLoop B"});
}

TEST(CoreEventManager, ACallbackThatFailsAfterItsFirstWaitReachesTheGuard)
{
    coretest::LevelLog log;
    QStringList reported;
    // The reporter is shared by the process and this one refers to the local `reported`, so the
    // previous one must be put back before the test ends.
    const auto previous = cells::setErrorReporter([&](const QString &where, const std::exception_ptr &error) {
        reported.append(where + QStringLiteral(": ") + cells::errorText(error));
    });
    CoreEventManager manager;
    auto listener = std::make_shared<RecordingListener>(QStringLiteral("l"));
    manager.addListener(listener);
    manager.sendEvent(eventOf(R"({"type":"loaded","data":"slow"})"));
    manager.sendEvent(eventOf(R"({"type":"loaded","data":"next"})"));
    spinEvents();
    // The waiting callback let the next event through.
    EXPECT_EQ(listener->lines, (QStringList{"l: loaded slow", "l: loaded next"}));
    // The callback is still suspended, so it has not thrown yet.
    EXPECT_TRUE(reported.isEmpty());
    // Resumes the callback, which throws and is reported before this call returns; the reporter
    // can therefore be restored on the next line.
    listener->release.complete();
    cells::setErrorReporter(previous);
    EXPECT_EQ(reported, QStringList{"Core event loaded: failed after waiting"});
    // The failure is reported once, through the reporter, and not also logged as a dispatch error.
    EXPECT_TRUE(log.matching(QStringLiteral("Unable to dispatch")).isEmpty());
}
