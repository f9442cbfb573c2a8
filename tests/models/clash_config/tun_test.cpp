/*
 * Checks the tun section: reading with defaults and limits, round trips, salvage of damaged
 * values, and the routes derived from the record. excludedRoutes joins the user's exclusions with
 * the private ranges, getRealTun stores that list in a copy, and vpnRouteAddress subtracts
 * exclusions from the routed ranges in an asynchronous task. The route tests follow these steps
 * with small inputs whose results can be worked out by hand.
 */
#include "app/models/clash_config/tun.h"
#include "tests/models/record_test_support.h"

#include <qcoro/qcorotask.h>

namespace {

TEST(TunRead, EmptyObjectIsTheDefaultSection)
{
    const Tun tun = Tun::fromJson(Json::object());
    EXPECT_EQ(tun, Tun{});
    EXPECT_EQ(tun.device, QStringLiteral("Larkmoor"));
    EXPECT_EQ(tun.stack, TunStack::mips);
    EXPECT_EQ(tun.mtu, 9000);
    EXPECT_EQ(tun.congestionController, QStringLiteral("cubic"));
    EXPECT_EQ(tun.dnsHijack, QList<QString>{QStringLiteral("any:53")});
    EXPECT_TRUE(tun.toString().startsWith(QStringLiteral("Tun(enable: false, device: Larkmoor, ")));
}

TEST(TunRead, MtuIsClamped)
{
    // Zero, negative numbers and null give the default of 9000. Other numbers lose their fraction
    // and are held between 1280 and 65535, so 1 becomes 1280 and 70000 becomes 65535.
    const std::pair<const char *, qint64> cases[] = {
        {"0", 9000},    {"-5", 9000},     {"1", 1280},      {"1279", 1280},   {"1280", 1280},
        {"1500", 1500}, {"1500.9", 1500}, {"65535", 65535}, {"70000", 65535}, {"null", 9000},
    };
    for (const auto &[mtu, expected] : cases)
        EXPECT_EQ(Tun::fromJson(Json::parse(std::string(R"({"mtu": )") + mtu + "}")).mtu, expected) << mtu;
    EXPECT_THROW((void)Tun::fromJson(Json::parse(R"({"mtu": "1500"})")), rec::DecodeError);

    // The limits apply on reading only. A record built in code can hold 100 and writes it, and the
    // value changes once it is read again.
    const Tun small{.mtu = 100};
    EXPECT_EQ(small.toJson()["mtu"], 100) << "written as it is";
    EXPECT_EQ(Tun::fromJson(small.toJson()).mtu, 1280) << "read back clamped";
}

TEST(TunRead, CongestionControllerDefaultsWhenEmpty)
{
    // An empty name counts as absent, so the default replaces it.
    EXPECT_EQ(Tun::fromJson(Json::parse(R"({"congestion-controller": ""})")).congestionController,
              QStringLiteral("cubic"));
    EXPECT_EQ(Tun::fromJson(Json::parse(R"({"congestion-controller": "bbr"})")).congestionController,
              QStringLiteral("bbr"));
}

TEST(TunJson, RoundTrips)
{
    expectRoundTrip(Tun{});
    // The empty dnsHijack matters because its default is not empty. Were it left out on writing,
    // reading would bring back "any:53".
    expectRoundTrip(Tun{.enable = true,
                        .device = QStringLiteral("utun9"),
                        .autoRoute = true,
                        .stack = TunStack::gvisor,
                        .dnsHijack = {},
                        .routeAddress = {QStringLiteral("10.0.0.0/8")},
                        .mtu = 1500,
                        .congestionController = QStringLiteral("bbr3"),
                        .strictRoute = true,
                        .routeExcludeAddress = {QStringLiteral("10.1.0.0/16")}});
}

TEST(TunSalvage, DamagedEntriesTakeTheirDefaults)
{
    const SalvageCase<Tun> cases[] = {
        {R"({"enable": true, "stack": "lwip"})", "stack", Tun{.enable = true}},
        {R"({"enable": true, "mtu": "big"})", "mtu", Tun{.enable = true}},
        {R"({"enable": true, "route-address": ["10.0.0.0/8", 7]})", "route-address[1]",
         Tun{.enable = true, .routeAddress = {QStringLiteral("10.0.0.0/8")}}},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &Tun::fromJson, &Tun::safeFormJson, QStringLiteral("tun config"));

    // A null document is treated as nothing stored: defaults, and no line in the log.
    const auto none = readLogged(&Tun::safeFormJson, Json());
    EXPECT_EQ(none.value, Tun{});
    EXPECT_TRUE(none.lines.isEmpty());
}

TEST(TunRoutes, ExcludedRoutesAndRealTun)
{
    const Tun tun{.enable = false, .routeExcludeAddress = {QStringLiteral("10.0.0.0/8"), QStringLiteral("1.2.3.4/32")}};
    EXPECT_EQ(tun.excludedRoutes(false), tun.routeExcludeAddress);
    // The private ranges go after the user's own, without removing duplicates.
    QList<QString> withPrivate = tun.routeExcludeAddress;
    withPrivate.append(privateRoutes());
    EXPECT_EQ(tun.excludedRoutes(true), withPrivate) << "the user's 10.0.0.0/8 stays beside the private one";
    ASSERT_EQ(privateRoutes().size(), 11);
    EXPECT_EQ(privateRoutes().first(), QStringLiteral("0.0.0.0/8"));
    EXPECT_EQ(privateRoutes().last(), QStringLiteral("ff00::/8"));

    // autoRoute is switched on even though enable is false.
    const Tun real = tun.getRealTun(true);
    EXPECT_TRUE(real.autoRoute);
    EXPECT_FALSE(real.enable);
    EXPECT_EQ(real.routeExcludeAddress, withPrivate);
    // Undoing the two expected changes must give back the input, which shows that no other field
    // was touched.
    EXPECT_EQ(real.copyWith([&](Tun &t) {
        t.autoRoute = false;
        t.routeExcludeAddress = tun.routeExcludeAddress;
    }),
              tun)
        << "nothing else changes";
    EXPECT_EQ(Tun{}.getRealTun(false).routeExcludeAddress, QList<QString>{});
}

TEST(TunRoutes, VpnRouteAddress)
{
    // The task is already finished when it is returned, so a caller with default routes can take
    // the empty list without waiting.
    QCoro::Task<QList<QString>> none = Tun{}.vpnRouteAddress(false);
    EXPECT_TRUE(none.isReady()) << "no worker for the default routes";
    EXPECT_EQ(QCoro::waitFor(none), QList<QString>{});

    const QList<QString> routes = QCoro::waitFor(Tun{}.vpnRouteAddress(true));
    EXPECT_FALSE(routes.contains(QStringLiteral("0.0.0.0/0")));
    EXPECT_EQ(routes.first(), QStringLiteral("1.0.0.0/8")) << "0.0.0.0/8 is private";
    EXPECT_TRUE(routes.contains(QStringLiteral("11.0.0.0/8")));
    EXPECT_FALSE(routes.contains(QStringLiteral("10.0.0.0/8")));
    EXPECT_TRUE(routes.contains(QStringLiteral("::/1")));
    EXPECT_TRUE(routes.contains(QStringLiteral("fe00::/9")));

    const Tun routed{.routeAddress = {QStringLiteral("10.0.0.0/8")},
                     .routeExcludeAddress = {QStringLiteral("10.128.0.0/9")}};
    EXPECT_EQ(QCoro::waitFor(routed.vpnRouteAddress(false)),
              (QList<QString>{QStringLiteral("10.0.0.0/9"), QStringLiteral("::/0")}));
}

} // namespace
