/*
 * Runs the readers that turn replies of several IP lookup services into an IpInfo, then the rating
 * of an IpQuality. Both reader tests go through outcomeOf, which folds success and failure into
 * one string so that a table row needs a single expected text. The readers differ in key names and
 * nesting, and a reply in another service's form is rejected.
 */
#include "app/foundation/records/format_exception.h"
#include "app/models/outbound_ip.h"
#include "app/foundation/records/record_json.h"

#include <gtest/gtest.h>

namespace {

using JsonReader = IpInfo (*)(const Json &);

// "ip/country", or the failure text.
QString outcomeOf(const std::function<IpInfo()> &read)
{
    // Only FormatException becomes text; another kind of exception leaves this function and fails
    // the test.
    try {
        const IpInfo info = read();
        return info.ip + u'/' + info.countryCode;
    } catch (const FormatException &e) {
        return QStringLiteral("failed: ") + e.message();
    }
}

TEST(OutboundIpTest, JsonReadersTakeTheirKeysUnchanged)
{
    const struct
    {
        // Used only to name the reader in a failure message, since the function pointer would not
        // tell which row broke.
        const char *reader;
        JsonReader read;
        const char *json;
        const char *expected;
    } cases[] = {
        {"identMe", &IpInfo::fromIdentMeJson, R"({"ip":" 1.2.3.4","cc":"de","country":"x"})", " 1.2.3.4/de"},
        {"identMe", &IpInfo::fromIdentMeJson, R"({"ip":"1.2.3.4"})", "failed: invalid json"},
        {"identMe", &IpInfo::fromIdentMeJson, R"({"ip":"1.2.3.4","cc":49})", "failed: invalid json"},
        {"identMe", &IpInfo::fromIdentMeJson, R"({"ip":null,"cc":"DE"})", "failed: invalid json"},
        {"identMe", &IpInfo::fromIdentMeJson, R"(["1.2.3.4","DE"])", "failed: invalid json"},
        {"ipQuery", &IpInfo::fromIpQueryJson, R"({"ip":"::1","location":{"country_code":"JP","city":"T"},"isp":{}})",
         "::1/JP"},
        {"ipQuery", &IpInfo::fromIpQueryJson, R"({"ip":"::1","location":"JP"})", "failed: invalid json"},
        {"ipQuery", &IpInfo::fromIpQueryJson, R"({"ip":"::1","country_code":"JP"})", "failed: invalid json"},
        {"ipQuery", &IpInfo::fromIpQueryJson, R"({"ip":"::1","location":{"country_code":1}})", "failed: invalid json"},
        {"countryIs", &IpInfo::fromCountryIsJson, R"({"ip":"5.6.7.8","country":"US"})", "5.6.7.8/US"},
        {"ipInfoIo", &IpInfo::fromIpInfoIoJson, R"({"ip":"5.6.7.8","country":"NL","city":"A"})", "5.6.7.8/NL"},
        {"geoJs", &IpInfo::fromGeoJsJson, R"({"ip":"5.6.7.8","country_code":"FR"})", "5.6.7.8/FR"},
        {"geoJs", &IpInfo::fromGeoJsJson, R"({"ip":"5.6.7.8","country":"FR"})", "failed: invalid json"},
        {"ipWhoIs", &IpInfo::fromIpWhoIsJson, R"({"ip":"5.6.7.8","country_code":"SE"})", "5.6.7.8/SE"},
        {"ipSb", &IpInfo::fromIpSbJson, R"({"ip":"5.6.7.8","country_code":""})", "5.6.7.8/"},
        {"ipAPI", &IpInfo::fromIpAPIJson, R"({"query":"9.9.9.9","countryCode":"CH"})", "9.9.9.9/CH"},
        {"ipAPI", &IpInfo::fromIpAPIJson, R"({"ip":"9.9.9.9","countryCode":"CH"})", "failed: invalid json"},
    };
    // Parsing happens outside outcomeOf, so malformed JSON in a row would show up as an error of
    // the table and not as a reader failure.
    for (const auto &c : cases) {
        const Json json = Json::parse(c.json);
        EXPECT_EQ(outcomeOf([&] { return c.read(json); }), QString::fromUtf8(c.expected)) << c.reader << " " << c.json;
    }
}

TEST(OutboundIpTest, TraceReaderTakesTheLastIpAndLocLines)
{
    // Lines may end in LF, CRLF or a lone CR. A line splits at its first equals sign, so
    // "ip=a=b==" gives "a=b==", and spaces in the value stay. When a key repeats, the later line
    // wins: ip=a followed by ip=b gives b. Lines with no equals sign or an empty key are skipped.
    // Both ip and loc must occur in lower case, though the value of ip may be empty.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"h=x\nip=a\nloc=DE\nip=b\n", "b/DE"},
        {"fl=1\r\nip=1.1.1.1\r\nloc=AU\r\n", "1.1.1.1/AU"},
        {"ip=1.1.1.1\rloc=AU", "1.1.1.1/AU"},
        {"ip=\nloc=US", "/US"},
        {"ip=a=b==\nloc= x ", "a=b==/ x "},
        {"=ip\nip\nip=z\nloc=NZ", "z/NZ"},
        {"ip=1.1.1.1\nh=loc", "failed: invalid trace"},
        {"IP=1.1.1.1\nloc=AU", "failed: invalid trace"},
        {"", "failed: invalid trace"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcomeOf([&] { return IpInfo::fromCloudflareTrace(QString::fromUtf8(c.text)); }),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(OutboundIpTest, QualityLevelTable)
{
    // Tor or abuse gives risky whatever the type, so those rows come first. Without them hosting
    // is normal, and the residential, mobile and business rows are good. The proxy and VPN flags
    // do not lower the level: mobile with both set is still good.
    const struct
    {
        IpType type;
        bool isProxy, isVpn, isTor, isAbuser;
        IpQualityLevel level;
    } cases[] = {
        {IpType::hosting, false, false, true, false, IpQualityLevel::risky},
        {IpType::residential, false, false, false, true, IpQualityLevel::risky},
        {IpType::hosting, false, false, false, false, IpQualityLevel::normal},
        {IpType::hosting, true, true, false, false, IpQualityLevel::normal},
        {IpType::mobile, true, true, false, false, IpQualityLevel::good},
        {IpType::residential, false, false, false, false, IpQualityLevel::good},
        {IpType::business, false, true, false, false, IpQualityLevel::good},
    };
    for (const auto &c : cases) {
        // The address and source are the same in each row, leaving the type and the four flags as
        // the only inputs that vary.
        const IpQuality quality{.ip = QStringLiteral("1.2.3.4"),
                                .source = IpQualitySource::ipQuery,
                                .type = c.type,
                                .isProxy = c.isProxy,
                                .isVpn = c.isVpn,
                                .isTor = c.isTor,
                                .isAbuser = c.isAbuser};
        EXPECT_EQ(quality.level(), c.level) << quality.toString().toStdString();
    }
}

} // namespace
