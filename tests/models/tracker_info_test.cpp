/*
 * Checks how one connection from the core's answer becomes a TrackerInfo, and the texts derived
 * from it. The same JSON sample serves the reading test and the refusal test, which damages a copy
 * of it one key at a time. Search fields, title and process text are computed from the stored
 * fields, with empty parts left out.
 */
#include "app/models/tracker_info.h"
#include "tests/models/record_test_support.h"

namespace {

// One item of the core's connections answer.
constexpr const char *connection = R"({
  "id":"c1","upload":1.9,"download":2048,"start":"2024-05-01T07:03:09.123456789Z",
  "metadata":{"uid":501,"network":"tcp","sourceIP":"10.0.0.2","sourcePort":"50000",
    "destinationIP":"93.184.216.34","destinationPort":"443","host":"example.com","dnsMode":"redir-host",
    "process":"curl","processPath":"/usr/bin/curl","remoteDestination":"93.184.216.34",
    "sourceGeoIP":["LAN"],"destinationGeoIP":["US","CDN"],"destinationIPASN":"AS15133","sourceIPASN":"",
    "specialRules":"sr","specialProxy":"sp"},
  "chains":["node","Auto"],"rule":"DOMAIN-SUFFIX","rulePayload":"example.com","downloadSpeed":null
})";

TEST(TrackerInfo, ReadsTheCoresConnection)
{
    const TrackerInfo info = TrackerInfo::fromJson(Json::parse(connection));
    EXPECT_EQ(info.id, QStringLiteral("c1"));
    // The sample sends 1.9; byte counts are whole numbers and the fraction is dropped.
    EXPECT_EQ(info.upload, 1);
    // The nanoseconds in the start time are cut to milliseconds, 123456789 to 123.
    EXPECT_EQ(info.start.toMSecsSinceEpoch(), 1714546989123);
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::redirHost);
    EXPECT_EQ(info.metadata.destinationGeoIP, (QList<QString>{"US", "CDN"}));
    // An explicit null reads as no speed rather than zero.
    EXPECT_FALSE(info.downloadSpeed);
    expectRoundTrip(info);

    // The order is fixed, and the special proxy comes before the special rules. Repeated values
    // stay, such as the host and the rule payload. The empty source ASN is left out, and so are
    // the source country, the uid and the DNS mode.
    EXPECT_EQ(info.searchFields(), (SearchFields{"tcp", "example.com", "93.184.216.34", "443", "10.0.0.2", "50000",
                                                 "curl", "/usr/bin/curl", "93.184.216.34", "AS15133", "US", "CDN", "sp",
                                                 "sr", "DOMAIN-SUFFIX", "example.com", "node", "Auto"}));
    EXPECT_EQ(info.searchText(), SearchQuery::textOf(info.searchFields()));
}

TEST(TrackerInfo, RefusesIncompleteConnections)
{
    const Json full = Json::parse(connection);
    // Each key is removed from a fresh copy, so the error can come from that key alone.
    for (const char *key : {"id", "start", "metadata", "chains", "rule", "rulePayload"}) {
        Json json = full;
        json.erase(key);
        EXPECT_THROW((void)TrackerInfo::fromJson(json), rec::DecodeError) << key;
    }
    // Here the key is present but its value is unusable: an unreadable or numeric time, an unknown
    // DNS mode, text where a list belongs, or a list with one wrong element.
    const std::pair<const char *, Json> damaged[] = {
        {"start", "yesterday"},
        {"start", 1714547989},
        {"metadata", Json::parse(R"({"dnsMode":"fake"})")},
        {"metadata", Json::parse(R"({"destinationGeoIP":"US"})")},
        {"chains", Json::parse(R"(["a",1])")},
    };
    for (const auto &[key, value] : damaged) {
        Json json = full;
        json[key] = value;
        EXPECT_THROW((void)TrackerInfo::fromJson(json), rec::DecodeError) << key << " " << value.dump();
    }
    Json bare = full;
    // The metadata key must exist, yet an empty object is enough and gives the default for each
    // field.
    bare["metadata"] = Json::object();
    EXPECT_EQ(TrackerInfo::fromJson(bare).metadata, Metadata{});
}

TEST(TrackerInfo, TitleAndProcessText)
{
    struct Case
    {
        Metadata metadata;
        const char *title;
        const char *progress;
    };
    // The title is the host, else the destination IP, else empty. The uid is appended in brackets
    // unless it is 0, even with no process name, which gives (501). A name of one space counts as
    // empty.
    const Case cases[] = {
        {{.uid = 0, .destinationIP = "1.1.1.1", .host = "one.one", .process = "Safari"}, "one.one", "Safari"},
        {{.uid = 501, .destinationIP = "1.1.1.1", .process = "Safari"}, "1.1.1.1", "Safari(501)"},
        {{.uid = 501, .process = ""}, "", "(501)"},
        {{.uid = 0, .process = " "}, "", ""},
        {{.uid = 0}, "", ""},
    };
    for (const Case &c : cases) {
        const TrackerInfo info{.metadata = c.metadata};
        EXPECT_EQ(info.title(), QLatin1String(c.title)) << c.metadata.toString().toStdString();
        EXPECT_EQ(info.progressText(), QLatin1String(c.progress)) << c.metadata.toString().toStdString();
    }
}

} // namespace
