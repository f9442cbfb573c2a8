/*
 * Checks that Proxy takes just name, type and now from a JSON entry, writes those three back, and
 * offers name and type as its search texts.
 */
#include "app/models/clash_config/proxy.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(ProxyJson, ReadsTheThreeKeysAndIgnoresTheRest)
{
    const Proxy read = Proxy::fromJson(Json::parse(
        R"({"name": "HK 01", "type": "ss", "server": "h.example", "port": 443, "udp": true, "now": null})"));
    EXPECT_EQ(read, (Proxy{.name = QStringLiteral("HK 01"), .type = QStringLiteral("ss")}));
    // An unset now is written as null and not left out, so the record has the same three keys
    // either way.
    EXPECT_EQ(read.toJson(), Json::parse(R"({"name": "HK 01", "type": "ss", "now": null})"));
    EXPECT_EQ(read.toString(), QStringLiteral("Proxy(name: HK 01, type: ss, now: null)"));

    const Proxy group{.name = QStringLiteral("Auto"), .type = QStringLiteral("URLTest"), .now = QStringLiteral("HK 01")};
    expectRoundTrip(group);
    expectRoundTrip(read);
    EXPECT_NE(group, group.copyWith([](Proxy &p) { p.now.reset(); }));
}

TEST(ProxyJson, RefusesEntriesOfTheWrongShape)
{
    // name and type have to be present as texts, and null does not count as one. now may be null,
    // but a number is refused.
    const char *cases[] = {
        R"({"type": "ss"})",
        R"({"name": "a"})",
        R"({"name": null, "type": "ss"})",
        R"({"name": 7, "type": "ss"})",
        R"({"name": "a", "type": "ss", "now": 1})",
        R"(["a", "ss"])",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)Proxy::fromJson(Json::parse(json)), rec::DecodeError);
    }
}

TEST(ProxySearch, NameThenType)
{
    const Proxy proxy{.name = QStringLiteral("JP"), .type = QStringLiteral("vmess"), .now = QStringLiteral("x")};
    EXPECT_EQ(proxy.searchFields(), (QStringList{QStringLiteral("JP"), QStringLiteral("vmess")}));
}

} // namespace
