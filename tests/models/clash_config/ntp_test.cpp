/*
 * Checks how the NTP and TUN override sections are read from and written to JSON. Each has a
 * strict reader, which throws on a damaged value, and a salvaging one, which keeps the readable
 * values and logs one warning for the rest.
 */
#include "app/models/clash_config/ntp.h"
#include "app/models/clash_config/profile_tun.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(NtpRead, EmptyObjectIsTheDefaultSection)
{
    const Ntp ntp = Ntp::fromJson(Json::object());
    EXPECT_EQ(ntp, Ntp{});
    EXPECT_FALSE(ntp.enable);
    EXPECT_FALSE(ntp.server.isEmpty());
    EXPECT_EQ(ntp.port, 123);
    EXPECT_EQ(ntp.interval, 30);
    EXPECT_TRUE(ntp.toString().startsWith(QStringLiteral("Ntp(enable: ")));
    // A fraction is cut off and not treated as damage.
    EXPECT_EQ(Ntp::fromJson(Json::parse(R"({"interval": 60.5})")).interval, 60);
}

TEST(NtpJson, RoundTrips)
{
    expectRoundTrip(Ntp{});
    expectRoundTrip(Ntp{.enable = true,
                        .server = QStringLiteral("pool.example"),
                        .port = 1123,
                        .interval = 5,
                        .dialerProxy = QStringLiteral("proxy a"),
                        .writeToSystem = true});
    // Pins the order of the written keys, not just their presence.
    EXPECT_EQ(Ntp{}.toJson().begin().key(), "enable");
}

TEST(NtpSalvage, TextPortTakesTheDefault)
{
    // The default port is 123 as well, so the value alone cannot show whether "123x" was discarded
    // or half read; the warning settles it.
    const Json json = Json::parse(R"({"enable": true, "port": "123x"})");
    EXPECT_THROW((void)Ntp::fromJson(json), rec::DecodeError);
    const auto read = readLogged(&Ntp::safeNtpFromJson, json);
    EXPECT_EQ(read.value, Ntp{.enable = true});
    expectOneWarning(read.lines, QStringLiteral("Discarded damaged ntp config values port: "));
}

TEST(ProfileTunJson, ReadsWritesAndSalvages)
{
    EXPECT_EQ(ProfileTun::fromJson(Json::object()), ProfileTun{});
    EXPECT_TRUE(ProfileTun{}.toString().startsWith(QStringLiteral("ProfileTun(disableIcmpForwarding: ")));
    const ProfileTun tun{.disableIcmpForwarding = true, .excludeInterface = {QStringLiteral("en0")}};
    EXPECT_EQ(tun.toJson(), Json::parse(R"({"disable-icmp-forwarding": true, "exclude-interface": ["en0"]})"));
    expectRoundTrip(tun);

    // Salvage works item by item: only the number at index 1 is lost, and the warning names that
    // index.
    const Json damaged = Json::parse(R"({"exclude-interface": ["en0", 4, "en1"]})");
    EXPECT_THROW((void)ProfileTun::fromJson(damaged), rec::DecodeError);
    const auto read = readLogged(&ProfileTun::safeFromJson, damaged);
    EXPECT_EQ(read.value.excludeInterface, (QList<QString>{QStringLiteral("en0"), QStringLiteral("en1")}));
    expectOneWarning(read.lines, QStringLiteral("Discarded damaged tun override values exclude-interface[1]: "));
}

} // namespace
