/*
 * Checks which portal addresses and links are accepted, which service ends up in use, and how the
 * portal's JSON answers become records. The address tests carry a raw string through the base
 * builder, the check that names a fault, and the choice between the user's endpoints and the
 * build's. The record tests parse JSON literals, pass them through the tolerant readers, and
 * compare whole values, so a field that changes by accident also fails. The last tests build
 * subscriptions by hand to pin their order and selection. Small helpers make the inputs, and the
 * tests share no state.
 */
#include "app/models/account_portal.h"
#include "app/models/config.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

AccountPortalEndpoints portalAt(const char *apiBase, const char *site = "", const char *support = "")
{
    // An omitted site or support becomes an empty string. QString treats null and empty as equal,
    // so the result can be compared with a value whose fields were never set.
    return AccountPortalEndpoints{.apiBase = QString::fromUtf8(apiBase),
                                  .site = QString::fromUtf8(site),
                                  .support = QString::fromUtf8(support)};
}

LmSubscription usable(const char *id, std::optional<QDateTime> expiresAt)
{
    // Active status, the config flag and a URL are all needed to count as usable;
    // SubscriptionAndLoginRead takes each away in turn. The id also goes into the URL, so two of
    // these records differ in more than their id.
    return LmSubscription{.id = QString::fromUtf8(id),
                          .status = QStringLiteral("active"),
                          .servesConfig = true,
                          .expiresAt = expiresAt,
                          .clashUrl = QStringLiteral("https://portal.test/sub/") + QString::fromUtf8(id)};
}

QDateTime day(int y, int m, int d)
{
    // Midnight is fixed in UTC and then shown in local time, as the date reader does, so the same
    // instant is meant whatever time zone the tests run in.
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC).toLocalTime();
}

} // namespace

TEST(AccountPortalSetting, AbsentKeysReadAsNotSetUp)
{
    EXPECT_EQ(Config::fromJson(Json::parse(R"({"currentProfileId": 3})")).lookupEndpoints.accountPortal,
              AccountPortalEndpoints{});
    // With only apiBase given, the missing neighbours at both levels must take their defaults
    // instead of making the read fail.
    const Config partial =
        Config::fromJson(Json::parse(R"({"lookupEndpoints": {"accountPortal": {"apiBase": "https://p.test"}}})"));
    EXPECT_EQ(partial.lookupEndpoints.accountPortal, portalAt("https://p.test"));
    EXPECT_EQ(partial.lookupEndpoints.outboundIpUrls, OutboundIpUrls{});
    EXPECT_EQ(partial.toJson()["lookupEndpoints"]["accountPortal"]["apiBase"], "https://p.test");
}

// Only a secure base is taken; plain http only to the loopback names.
TEST(AccountPortalSetting, BaseIsSecureAndEndsInTheApiPath)
{
    const struct
    {
        const char *apiBase;
        const char *expected; // "" for none
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"https://portal.test", "https://portal.test/api/client/v1/"},
        {"https://portal.test/", "https://portal.test/api/client/v1/"},
        {"https://portal.test/base//", "https://portal.test/base/api/client/v1/"},
        {"HTTPS://portal.test:8443", "HTTPS://portal.test:8443/api/client/v1/"},
        {"http://127.0.0.1:5000/", "http://127.0.0.1:5000/api/client/v1/"},
        {"http://[::1]:5000", "http://[::1]:5000/api/client/v1/"},
        {"http://localhost", "http://localhost/api/client/v1/"},
        {"http://portal.example.test/", ""},
        {"http://127.0.0.2/", ""},
        {"ftp://portal.test/", ""},
        {"portal.test", ""},
        {"https:///nohost", ""},
        {"https://user:pw@portal.test/", ""},
        {"https://portal.test/?x=1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.apiBase);
        const auto endpoints = portalAt(c.apiBase);
        const auto base = accountPortalBase(endpoints);
        // No base is folded into the empty string, which is how the table writes a refusal.
        EXPECT_EQ(base.value_or(QString()), QString::fromUtf8(c.expected));
        // Blank input counts as not set up, not as refused: "   " has no base and no refusal,
        // while "portal.test" has no base and is refused.
        EXPECT_EQ(accountPortalBaseRefused(endpoints), !base && !endpoints.apiBase.trimmed().isEmpty());
    }
}

// Why an address is refused decides the message the window shows; a link
// beside it is empty or opens in a browser.
TEST(AccountPortalSetting, AddressesAreRefusedForTheirReasonAndLinksMustOpen)
{
    // Insecure is kept for well-formed http to a host that is not loopback. Another scheme, no
    // scheme, user info or a fragment is not an address at all, so ftp lands there and not under
    // insecure. Surrounding spaces are ignored.
    const struct
    {
        const char *address;
        std::optional<PortalAddressFault> fault;
    } cases[] = {
        {"https://portal.test/base/", std::nullopt},
        {" http://localhost:8787/portal/ ", std::nullopt},
        {"http://portal.example.test/", PortalAddressFault::insecure},
        {"HTTP://10.0.0.1/", PortalAddressFault::insecure},
        {"ftp://portal.test/", PortalAddressFault::notAnAddress},
        {"portal.test", PortalAddressFault::notAnAddress},
        {"https://user@portal.test/", PortalAddressFault::notAnAddress},
        {"https://portal.test/#x", PortalAddressFault::notAnAddress},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(checkAccountPortalAddress(QString::fromUtf8(c.address)), c.fault);
        // The check and the base builder must agree: a fault without a refusal, or the reverse,
        // would show a message that does not match what the app uses.
        EXPECT_EQ(accountPortalBase(portalAt(c.address)).has_value(), !c.fault);
    }
    // Links are looser than the base: blank means no link, and plain http is fine for any of these
    // hosts.
    for (const char *link : {"", "  ", "https://site.test", "http://chat.test/x"})
        EXPECT_TRUE(isAccountPortalLink(QString::fromUtf8(link))) << link;
    // A scheme other than http or https, no scheme, or no host makes a link unusable.
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "site.test", "https://"})
        EXPECT_FALSE(isAccountPortalLink(QString::fromUtf8(link))) << link;
}

// The service in use: the user's accepted address (with its own site and
// support link) over the build's; a refused or empty one of the user's
// leaves the build's, or none.
TEST(AccountPortalSetting, TheUsersAcceptedAddressComesBeforeTheBuilds)
{
    // The user's endpoints leave the site empty while the build's have one. The expected result is
    // the user's set unchanged, so a merge field by field, which would bring in the build's site,
    // fails here.
    const AccountPortalEndpoints built = portalAt("https://built.test", "https://site.built.test", "https://chat.built");
    const AccountPortalEndpoints own = portalAt("http://127.0.0.1:8787/portal/", "", "https://chat.own");
    const struct
    {
        const char *name;
        AccountPortalEndpoints user;
        AccountPortalEndpoints built;
        // A default value stands for no service in use.
        AccountPortalInUse expected;
    } cases[] = {
        {"neither", {}, {}, {}},
        {"the build's", {}, built, {built, AccountPortalSource::build}},
        {"the user's", own, {}, {own, AccountPortalSource::user}},
        {"the user's over the build's", own, built, {own, AccountPortalSource::user}},
        {"a refused one leaves the build's", portalAt("http://portal.example.test/"), built,
         {built, AccountPortalSource::build}},
        {"a refused one and no build", portalAt("http://portal.example.test/"), {}, {}},
        {"a site alone is no service", portalAt("", "https://site.test"), built, {built, AccountPortalSource::build}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accountPortalInUse(c.user, c.built), c.expected);
    }
}

TEST(AccountPortalRecords, ReadersTakeOnlyWhatTheyPromise)
{
    // Numbers are cut toward zero, so 1.9 gives 1 and -1.9 gives -1, and a string of digits is
    // read as its number. The largest qint64 is kept, while 9.3e18, just above it, gives 0, since
    // converting an out-of-range double is undefined in C++. The text reader takes non-empty
    // strings and does not turn numbers into text.
    const struct
    {
        const char *json;
        qint64 asInt;
        const char *asString; // nullptr for none
    } cases[] = {
        {"123", 123, nullptr},          {R"("123")", 123, "123"},   {"1.9", 1, nullptr},
        {"-1.9", -1, nullptr},          {"true", 0, nullptr},       {"1e30", 0, nullptr},
        {"9223372036854775807", 9223372036854775807LL, nullptr},    {"18446744073709551615", 0, nullptr},
        {"9.3e18", 0, nullptr},         {R"("12x")", 0, "12x"},     {R"("")", 0, nullptr},
        {"null", 0, nullptr},           {"[1]", 0, nullptr},        {R"({"a":1})", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Json value = Json::parse(c.json);
        EXPECT_EQ(lmapi::asInt(value), c.asInt);
        const auto text = lmapi::asNullableString(value);
        EXPECT_EQ(text.has_value(), c.asString != nullptr);
        // Tests both sides because EXPECT_EQ does not stop the test, and a mismatch above would
        // otherwise dereference an empty value or a null pointer.
        if (text && c.asString) {
            EXPECT_EQ(*text, QString::fromUtf8(c.asString));
        }
    }

    // 08:00 at +08:00 is 00:00 UTC. The instant must survive while the result is held in local
    // time.
    const auto withOffset = lmapi::asDate(Json("2025-03-01T08:00:00+08:00"));
    ASSERT_TRUE(withOffset);
    EXPECT_EQ(withOffset->toUTC(), QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(withOffset->timeSpec(), Qt::LocalTime);
    const auto zulu = lmapi::asDate(Json("2025-03-01T00:00:00.250Z"));
    ASSERT_TRUE(zulu);
    EXPECT_EQ(zulu->toUTC().time(), QTime(0, 0, 0, 250));
    // A time without an offset is taken as local time, so 10:00 stays 10:00 in the zone of the
    // machine.
    const auto local = lmapi::asDate(Json("2025-03-01T10:00:00"));
    ASSERT_TRUE(local);
    EXPECT_EQ(*local, QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    // The bare number 20250301 is refused even though its digits look like a date; the reader
    // wants a string.
    for (const char *bad : {R"("")", R"("soon")", "20250301", "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(lmapi::asDate(Json::parse(bad)));
    }
}

TEST(AccountPortalRecords, SubscriptionAndLoginRead)
{
    // The byte counts come in mixed forms and follow the integer reader: "123" gives 123, 1.9
    // gives 1 and true gives 0.
    const auto sub = LmSubscription::fromPortal(Json::parse(R"({
        "id": "s1", "status": "active", "plan_name": "Pro", "quota_bytes": "123", "used_bytes": 1.9,
        "remaining_bytes": true, "serves_config": true, "expires_at": "2025-06-01T00:00:00Z",
        "clash_url": "https://portal.test/sub"})"));
    EXPECT_EQ(sub.id, QStringLiteral("s1"));
    EXPECT_EQ(sub.planName, QStringLiteral("Pro"));
    EXPECT_EQ(sub.quotaBytes, 123);
    EXPECT_EQ(sub.usedBytes, 1);
    EXPECT_EQ(sub.remainingBytes, 0);
    EXPECT_EQ(sub.expiresAt, day(2025, 6, 1));
    EXPECT_TRUE(sub.isActive());
    EXPECT_TRUE(sub.isUsable());

    EXPECT_FALSE(sub.copyWith([](LmSubscription &s) { s.status = QStringLiteral("expired"); }).isUsable());
    // The flag must be a JSON boolean. The text "true" reads as false, which alone makes the
    // subscription unusable.
    const auto textFlag = LmSubscription::fromPortal(
        Json::parse(R"({"status": "active", "serves_config": "true", "clash_url": "https://portal.test/sub"})"));
    EXPECT_FALSE(textFlag.servesConfig);
    EXPECT_FALSE(textFlag.isUsable());
    const auto emptyUrl =
        LmSubscription::fromPortal(Json::parse(R"({"status": "active", "serves_config": true, "clash_url": ""})"));
    EXPECT_FALSE(emptyUrl.clashUrl);
    EXPECT_FALSE(emptyUrl.isUsable());
    // A numeric id, a null status and an empty date each fall back to the field's default, and the
    // read does not throw.
    EXPECT_EQ(LmSubscription::fromPortal(Json::parse(R"({"id": 5, "status": null, "expires_at": ""})")),
              LmSubscription{});

    // An empty email still leaves a user, because the user object itself was present.
    const auto login = LmLoginResult::fromPortal(Json::parse(R"({"token": "T", "user": {"email": ""}})"));
    EXPECT_EQ(login.token, QStringLiteral("T"));
    ASSERT_TRUE(login.user);
    EXPECT_EQ(login.user->email, QString());
    EXPECT_FALSE(login.challengeToken);
    // A user that is not an object is dropped, and the challenge token is read without a login
    // token.
    const auto challenge = LmLoginResult::fromPortal(Json::parse(R"({"challenge_token": "C", "user": "x"})"));
    EXPECT_EQ(challenge, (LmLoginResult{.challengeToken = QStringLiteral("C")}));
    EXPECT_EQ(LmLoginResult::fromPortal(Json::object()), LmLoginResult{});
}

TEST(AccountPortalRecords, LinksDefaultFromTheSiteAndTakeGivenOnes)
{
    // Without a site, the links hang off the scheme and host of apiBase, and its path "/v/" is
    // left out. The support link is trimmed.
    const LmLinks fromBase = LmLinks::defaults(portalAt("https://api.portal.test/v/", "", " https://t.me/help "));
    EXPECT_EQ(fromBase, (LmLinks{.official = QStringLiteral("https://api.portal.test"),
                                 .registerUrl = QStringLiteral("https://api.portal.test/register"),
                                 .forgotPassword = QStringLiteral("https://api.portal.test/forgot-password"),
                                 .renew = QStringLiteral("https://api.portal.test/plans"),
                                 .support = QStringLiteral("https://t.me/help")}));
    // A given site replaces the API host, and its trailing slashes go before "/plans" is added.
    const LmLinks fromSite = LmLinks::defaults(portalAt("https://api.portal.test", "https://www.portal.test//"));
    EXPECT_EQ(fromSite.renew, QStringLiteral("https://www.portal.test/plans"));
    EXPECT_EQ(fromSite.support, QString());
    EXPECT_EQ(LmLinks::defaults(AccountPortalEndpoints{}), LmLinks{});

    // The second argument supplies what the payload lacks. The empty register and the numeric
    // support leave it alone, so renew is the one link that changes.
    const LmLinks given = LmLinks::fromPortal(
        Json::parse(R"({"urls": {"register": "", "renew": "https://x.test/buy", "support": 3}})"), fromSite);
    EXPECT_EQ(given, fromSite.copyWith([](LmLinks &l) { l.renew = QStringLiteral("https://x.test/buy"); }));
    for (const char *payload : {"null", R"({"urls": []})", "[]", R"({"token": "T"})"}) {
        SCOPED_TRACE(payload);
        EXPECT_EQ(LmLinks::fromPortal(Json::parse(payload), fromSite), fromSite);
    }
}

// Latest expiry first, undated ones last, the rest in the service's order;
// the chosen id wins even when it is no longer usable.
TEST(AccountPortalRecords, PickAndCurrentSubscription)
{
    const auto a = usable("A", day(2025, 3, 1));
    const auto b = usable("B", day(2025, 6, 1));
    const auto c = usable("C", std::nullopt);
    const auto d = usable("D", std::nullopt);
    const auto expiredB = b.copyWith([](LmSubscription &s) { s.status = QStringLiteral("expired"); });

    // The undated C and D keep their input order behind B and A, so the sort has to be stable.
    EXPECT_EQ(usableSubscriptions({c, a, d, b}), (QList<LmSubscription>{b, a, c, d}));
    EXPECT_EQ(pickSubscription({c, a, b}), b);
    EXPECT_EQ(pickSubscription({c, d}), c);
    EXPECT_EQ(pickSubscription({expiredB}), std::nullopt);
    EXPECT_EQ(pickSubscription({}), std::nullopt);

    const LmAccountState noChoice{.subscriptions = {a, b, c}};
    EXPECT_EQ(currentSubscription(noChoice), b);
    // A is chosen although B expires later, so the choice comes before the expiry order.
    EXPECT_EQ(currentSubscription(noChoice.copyWith([](LmAccountState &s) { s.subscriptionId = QStringLiteral("A"); })),
              a);
    const LmAccountState expiredChoice{.subscriptionId = QStringLiteral("B"), .subscriptions = {expiredB}};
    EXPECT_EQ(currentSubscription(expiredChoice), expiredB);
    // An id that matches nothing gives no subscription here, where the one listed has expired.
    EXPECT_EQ(currentSubscription(expiredChoice.copyWith([](LmAccountState &s) { s.subscriptionId = QStringLiteral("gone"); })),
              std::nullopt);
    EXPECT_EQ(currentSubscription(LmAccountState{.subscriptionId = QStringLiteral("A")}), std::nullopt);
}

TEST(AccountPortalRecords, StateStartsInitializingAndShowsNoSecret)
{
    const LmAccountState state{.setUp = true, .email = QStringLiteral("a@b.c")};
    EXPECT_EQ(state.stage, LmAuthStage::initializing);
    EXPECT_TRUE(state.toString().contains(QStringLiteral("initializing")));
    // Looks for the word and not for a value, so printing a field named with "token" fails even
    // when it is empty.
    EXPECT_FALSE(state.toString().contains(QStringLiteral("token")));
}
