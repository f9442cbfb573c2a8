/*
 * Checks how a pushed core event is read from JSON, compared, hashed, printed and raised by the
 * application itself. A fixture array runs through CoreEvent::fromJson, and the data left in each
 * event is then handed to the reader of its own record, such as Log or Delay. The remaining tests
 * cover refused types, deep comparison of the data and the text used for a crash without a cause.
 */
#include "app/models/core_event.h"
#include "app/models/core_results.h"
#include "app/models/dns_query.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"
#include "tests/models/read_case_support.h"

namespace {

// One event of each type as the core pushes them.
constexpr const char *eventFixture = R"([
  {"type":"log","data":{"LogLevel":"warning","Payload":"dial failed","dateTime":"2001-01-01 00:00:00"}},
  {"type":"delay","data":{"name":"a","url":"http://t","value":88}},
  {"type":"request","data":{"id":"c1","upload":10,"download":20,"start":"2024-05-01T07:03:09.5+02:00",
     "metadata":{"uid":501,"network":"tcp","host":"example.com","dnsMode":"fake-ip","process":"curl"},
     "chains":["p","G"],"rule":"MATCH","rulePayload":""}},
  {"type":"dns","data":{"domain":"example.com","type":"A","initiator":"rule","time":"2024-05-01T07:03:09Z"}},
  {"type":"loaded","data":"G"},
  {"type":"crash","data":"out of memory"},
  {"type":"geoUpdate","data":{"type":"GEOIP","updating":true,"error":null}},
  {"type":"routeChanged","data":{"core-epoch":1,"picks-version":4,"picks":{"G":"a"}}},
  {"type":"dialerLoop","data":"a -> b -> a"}
])";

// The data lambda indexes the fixture by position, so moving an element there means renumbering
// the checks here.
TEST(CoreEvent, ReadsEveryEventTypeAndItsData)
{
    const Json fixture = Json::parse(eventFixture);
    QList<CoreEventType> types;
    for (const Json &item : fixture)
        types.append(CoreEvent::fromJson(item).type);
    // The fixture has to hold one element per enum value, in the order enumValues gives them. A
    // new event type fails here until the fixture gets its element.
    const auto all = enumValues<CoreEventType>();
    EXPECT_EQ(types, QList<CoreEventType>(all.begin(), all.end()));

    // The lambda returns a copy of the data, since plain auto deduction drops references. The
    // event it comes from is a temporary and is gone once the call returns.
    const auto data = [&](int i) { return CoreEvent::fromJson(fixture[i]).data.get(); };
    const Log log = Log::fromJson(data(0));
    EXPECT_EQ(log.logLevel, LogLevel::warning);
    EXPECT_EQ(log.payload, QStringLiteral("dial failed"));
    EXPECT_EQ(Delay::fromJson(data(1)).value, 88);
    const TrackerInfo request = TrackerInfo::fromJson(data(2));
    EXPECT_EQ(request.metadata.dnsMode, DnsMode::fakeIp);
    // The offset has to be applied: 07:03:09.5 at +02:00 is 05:03:09.5 UTC, half second included.
    EXPECT_EQ(request.start.toMSecsSinceEpoch(),
              QDateTime::fromString("2024-05-01T05:03:09.5Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
    EXPECT_EQ(DnsQuery::fromJson(data(3)).initiator, DnsQueryInitiator::rule);
    EXPECT_EQ(data(4), "G");
    EXPECT_EQ(data(5), "out of memory");
    // This data has no record reader here, so it is compared with the raw JSON, null error
    // included.
    EXPECT_EQ(data(6), fixture[6]["data"]);
    EXPECT_TRUE(data(6)["error"].is_null());
    EXPECT_EQ(RouteSnapshot::fromJson(data(7)),
              (RouteSnapshot{.coreEpoch = 1, .picksVersion = 4, .picks = {{"G", "a"}}}));
    EXPECT_EQ(data(8), "a -> b -> a");

    // Reading, writing and reading again must give an equal event. Events are compared and not
    // JSON text, so the writer is free in its layout.
    for (const Json &item : fixture)
        EXPECT_EQ(CoreEvent::fromJson(CoreEvent::fromJson(item).toJson()), CoreEvent::fromJson(item)) << item.dump();
}

TEST(CoreEvent, RefusesUnknownOrMissingTypes)
{
    // Only the type is required: "loaded" without data still reads. The type word must match
    // exactly, so "Log" and "geo-update" are refused just like a null, a number or a missing type.
    // std::nullopt marks the refused inputs.
    expectReads<CoreEvent>({
        {R"({"type":"loaded"})", CoreEvent{.type = CoreEventType::loaded}},
        {R"({"type":"Log","data":{}})", std::nullopt},
        {R"({"type":"geo-update","data":{}})", std::nullopt},
        {R"({"data":"x"})", std::nullopt},
        {R"({"type":null})", std::nullopt},
        {R"({"type":3})", std::nullopt},
        {R"("log")", std::nullopt},
    });
}

TEST(CoreEvent, DataComparesDeeplyWithoutKeyOrder)
{
    const CoreEvent a =
        CoreEvent::fromJson(Json::parse(R"({"type":"geoUpdate","data":{"type":"MMDB","updating":false}})"));
    const CoreEvent b =
        CoreEvent::fromJson(Json::parse(R"({"type":"geoUpdate","data":{"updating":false,"type":"MMDB"}})"));
    const CoreEvent c =
        CoreEvent::fromJson(Json::parse(R"({"type":"geoUpdate","data":{"updating":true,"type":"MMDB"}})"));
    EXPECT_EQ(a, b);
    // Equal events must hash alike, or a hashed container would treat a and b as different keys.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    // The data is the same here, so the type alone has to make the events unequal.
    EXPECT_NE(a, a.copyWith([](CoreEvent &e) { e.type = CoreEventType::loaded; }));
    EXPECT_EQ(a.toString(),
              QStringLiteral("CoreEvent(type: CoreEventType.geoUpdate, data: {type: MMDB, updating: false})"));
}

TEST(CoreEvent, CrashRaisedByTheApplication)
{
    // No cause and a null QString both fall back to "core done"; a given cause is passed on
    // unchanged.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("exit code 2"), "exit code 2"},
        {std::nullopt, "core done"},
        {QString(), "core done"},
    };
    for (const auto &[cause, text] : cases) {
        const CoreEvent event = CoreEvent::crash(cause);
        EXPECT_EQ(event.type, CoreEventType::crash);
        EXPECT_EQ(event.data.get(), text);
    }
}

} // namespace
