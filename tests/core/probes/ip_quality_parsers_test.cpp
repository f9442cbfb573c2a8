/*
 * Feeds literal JSON answers to ipquality::parseAnswer and checks the resulting record or the
 * status of the failure it throws, then checks the URLs built by ipquality::requestUrl. The
 * parsing tests are tables of cases: readingOf turns a return value and a thrown SourceFailure
 * into one comparable Reading, and quality builds the expected record. Nothing here sends a
 * request, so the JSON literals are the whole input.
 */
#include "app/core/probes/ip_quality.h"
#include "tests/core/probes/probes_test_support.h"

#include <nlohmann/json.hpp>

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using S = IpQualitySource;
using St = IpQualitySourceStatus;

// The literals below repeat this address because a raw string cannot take the constant: identMe
// cases carry it in "ip", and proxyCheck cases use it as the key of their entry. Changing it here
// alone turns those cases into ipMismatch and noType.
const QString kAddress = QStringLiteral("203.0.113.7");

// What a service's answer reads as: the quality and whether the type was
// assumed, or the failure's status.
struct Reading
{
    // Set only when the parser returned, while failure is set only when it threw, so exactly one
    // of the two holds a value.
    std::optional<IpQuality> quality;
    bool inferred = false;
    std::optional<St> failure;
};

// Only SourceFailure becomes a Reading. A literal that is not valid JSON makes Json::parse throw
// another exception, which leaves this function and fails the test instead of passing for a
// parser's failure.
Reading readingOf(S source, const char *json)
{
    try {
        const auto answer = ipquality::parseAnswer(source, Json::parse(json), kAddress);
        return {answer.quality, answer.inferred, std::nullopt};
    } catch (const ipquality::SourceFailure &e) {
        return {std::nullopt, false, e.status()};
    }
}

// Fields that more does not set keep their defaults, so a case also asserts that the parser left
// them alone. An empty std::function throws when called, hence the check before the call.
IpQuality quality(S source, IpType type, std::function<void(IpQuality &)> more = {})
{
    IpQuality q{.ip = kAddress, .source = source, .type = type};
    if (more)
        more(q);
    return q;
}

// Where an answer carries several hints, the cases fix their rank. Hosting wins over mobile for
// ipApiCom and over a "Business" network for proxyCheck. For ipApiIs, is_mobile overrides a
// company of type "isp" but not an asn of type "hosting".
TEST(IpQualityParsers, ReadEachServicesAnswer)
{
    const struct
    {
        S source;
        const char *json;
        IpQuality expected;
        // True where nothing in the answer settles the type and residential is assumed. In one
        // ipApiCom case "hosting" is the text "true", not a boolean, so it does not count and the
        // type is inferred; a proxyCheck network that says "Residential" gives the same type
        // without inference.
        bool inferred;
    } cases[] = {
        {S::identMe, R"({"ip": "203.0.113.7", "type": "isp", "aso": "Example", "asn": "AS13335 Example"})",
         quality(S::identMe, IpType::residential,
                 [](IpQuality &q) {
                     q.organization = QStringLiteral("Example");
                     // The number is taken out of the text "AS13335 Example", without the prefix
                     // and the name after it.
                     q.asn = 13335;
                 }),
         false},
        {S::identMe, R"({"ip": "203.0.113.7", "type": "government", "aso": "", "asn": 0})",
         quality(S::identMe, IpType::business), false},
        {S::ipApiCom, R"({"status": "success", "hosting": true, "mobile": true, "isp": "Isp", "as": "AS64500 X"})",
         quality(S::ipApiCom, IpType::hosting,
                 [](IpQuality &q) {
                     q.organization = QStringLiteral("Isp");
                     q.asn = 64500;
                 }),
         false},
        {S::ipApiCom, R"({"status": "success", "mobile": true, "proxy": true, "org": "Org", "isp": "Isp"})",
         quality(S::ipApiCom, IpType::mobile,
                 [](IpQuality &q) {
                     // Both "org" and "isp" are present here and "org" wins; the case before has
                     // only "isp", which then serves as the organization.
                     q.organization = QStringLiteral("Org");
                     q.isProxy = true;
                 }),
         false},
        {S::ipApiCom, R"({"status": "success", "hosting": "true", "as": "none"})",
         quality(S::ipApiCom, IpType::residential), true},
        {S::ipQuery, R"({"risk": {"is_vpn": true, "is_tor": true}, "isp": {"isp": "Isp", "asn": 64501}})",
         quality(S::ipQuery, IpType::residential,
                 [](IpQuality &q) {
                     q.organization = QStringLiteral("Isp");
                     q.asn = 64501;
                     // The VPN and Tor flags are recorded but say nothing about the type, which
                     // therefore stays an inferred residential.
                     q.isVpn = true;
                     q.isTor = true;
                 }),
         true},
        // Members that are not objects read as empty ones.
        {S::ipQuery, R"({"risk": 5, "isp": [1]})", quality(S::ipQuery, IpType::residential), true},
        {S::ipQuery, R"({"risk": {"is_datacenter": true, "is_mobile": true, "is_proxy": true}})",
         quality(S::ipQuery, IpType::hosting, [](IpQuality &q) { q.isProxy = true; }), false},
        {S::ipLocate, R"({"company": {"type": "none"}, "asn": {"type": "education", "name": "Uni", "asn": 64502}})",
         quality(S::ipLocate, IpType::business,
                 [](IpQuality &q) {
                     // A company type of "none" does not end the search: the type and the name
                     // both come from "asn", where "education" maps to business.
                     q.organization = QStringLiteral("Uni");
                     q.asn = 64502;
                 }),
         false},
        {S::ipLocate,
         R"({"company": {"type": "isp", "name": "Co"}, "privacy": {"is_hosting": true, "is_abuser": true}})",
         quality(S::ipLocate, IpType::hosting,
                 [](IpQuality &q) {
                     // The company's name is kept although its type "isp" loses to the privacy
                     // flag is_hosting.
                     q.organization = QStringLiteral("Co");
                     q.isAbuser = true;
                 }),
         false},
        {S::ipLocate, R"({"privacy": {"is_hosting": true}})", quality(S::ipLocate, IpType::hosting), false},
        {S::proxyCheck,
         R"({"status": "warning", "203.0.113.7": {"network": {"type": "Wireless", "organisation": "Tel",
            "asn": "AS64503"}, "detections": {"vpn": true}}})",
         quality(S::proxyCheck, IpType::mobile,
                 [](IpQuality &q) {
                     // A status of "warning" still delivers data and is read like "ok".
                     q.organization = QStringLiteral("Tel");
                     q.asn = 64503;
                     q.isVpn = true;
                 }),
         false},
        {S::proxyCheck,
         R"({"status": "ok", "203.0.113.7": {"network": {"type": "Business"}, "detections": {"hosting": true}}})",
         quality(S::proxyCheck, IpType::hosting), false},
        {S::proxyCheck, R"({"status": "ok", "203.0.113.7": {"network": {"type": "Residential"}}})",
         quality(S::proxyCheck, IpType::residential), false},
        {S::ipApiIs, R"({"company": {"type": "isp", "name": "Co"}, "is_datacenter": true, "asn": {"org": "AsOrg"}})",
         quality(S::ipApiIs, IpType::hosting, [](IpQuality &q) { q.organization = QStringLiteral("Co"); }), false},
        {S::ipApiIs, R"({"asn": {"type": "education", "org": "Uni", "asn": 64504}, "is_tor": true})",
         quality(S::ipApiIs, IpType::business,
                 [](IpQuality &q) {
                     q.organization = QStringLiteral("Uni");
                     q.asn = 64504;
                     q.isTor = true;
                 }),
         false},
        {S::ipApiIs, R"({"company": {"type": "isp"}, "is_mobile": true})", quality(S::ipApiIs, IpType::mobile),
         false},
        {S::ipApiIs, R"({"asn": {"type": "hosting"}, "is_mobile": true})", quality(S::ipApiIs, IpType::hosting),
         false},
    };
    for (const auto &c : cases) {
        const Reading reading = readingOf(c.source, c.json);
        // The message dereferences failure, which is fine because it is evaluated only when the
        // assertion fails. ASSERT ends the whole test, so the cases after a failed one are not
        // run.
        ASSERT_FALSE(reading.failure) << c.json << ": " << enumName(*reading.failure).toStdString();
        EXPECT_EQ(reading.quality, c.expected) << c.json;
        EXPECT_EQ(reading.inferred, c.inferred) << c.json;
    }
}

// A missing member fails like a wrong one: identMe without "ip" is a mismatch, and ipApiCom
// without "status" has failed even though "hosting" is there. Type words are matched per service
// and by case: "Hosting" is no type for ipLocate, nor is "residential" for identMe.
TEST(IpQualityParsers, GiveTheirOwnFailures)
{
    const struct
    {
        S source;
        const char *json;
        St expected;
    } cases[] = {
        {S::identMe, R"({"ip": "198.51.100.1", "type": "isp"})", St::ipMismatch},
        {S::identMe, R"({"type": "isp"})", St::ipMismatch},
        {S::identMe, R"({"ip": "203.0.113.7", "type": "residential"})", St::noType},
        {S::ipApiCom, R"({"status": "fail", "hosting": true})", St::failed},
        {S::ipApiCom, R"({"hosting": true})", St::failed},
        {S::ipLocate, R"({"company": {"type": "Hosting"}})", St::noType},
        {S::proxyCheck, R"({"status": "denied"})", St::rateLimited},
        {S::proxyCheck, R"({"status": "error"})", St::failed},
        {S::proxyCheck, R"({})", St::failed},
        // The entry is looked up under the address asked about only.
        {S::proxyCheck, R"({"status": "ok", "198.51.100.1": {"network": {"type": "Hosting"}}})", St::noType},
        {S::ipApiIs, R"({"is_proxy": true})", St::noType},
    };
    // An answer that parses leaves failure empty, and an empty optional never equals a status, so
    // an unexpected success fails the case too.
    for (const auto &c : cases)
        EXPECT_EQ(readingOf(c.source, c.json).failure, c.expected) << c.json;
}

TEST(IpQualityParsers, AddressesGoIntoTheirRequestsAsOneSegment)
{
    const IpQualityHosts hosts;
    // The colons of an IPv6 address stay as they are in the path.
    EXPECT_EQ(ipquality::requestUrl(S::ipApiCom, hosts, QStringLiteral("2001:db8::1")).toString(),
              QStringLiteral("http://ip-api.com/json/2001:db8::1?fields=status,isp,org,as,mobile,proxy,hosting"));
    // The address does not appear in this URL, so the ipMismatch check in the parser is what ties
    // the answer to the address asked about.
    EXPECT_EQ(ipquality::requestUrl(S::identMe, hosts, kAddress).toString(), QStringLiteral("https://ident.me/json"));
    // A hostile "address" from an outside answer reaches no other path or
    // parameter.
    const QUrl hostile = ipquality::requestUrl(S::ipApiIs, hosts, QStringLiteral("1.2.3.4&key=x/../admin"));
    EXPECT_EQ(hostile.path(), QStringLiteral("/"));
    // Fully decoded text looks the same whether "&" was escaped or is a real separator, so this
    // line alone proves little; the count of items below shows that it stayed inside the value of
    // q.
    EXPECT_EQ(hostile.query(QUrl::FullyDecoded), QStringLiteral("q=1.2.3.4&key=x/../admin"));
    EXPECT_EQ(QUrlQuery(hostile).queryItems().size(), 1);
}

} // namespace
