/*
 * Checks the service and outbound-IP probes without a core process. The ordering, id,
 * ServiceCheck::of and parseOutboundIp tests call plain functions with literal input. The tests in
 * between go through a CoreController on top of a FakeCoreHandler, which is given an answer before
 * the call and records what was sent, so they cover the request text as well as the reading of the
 * reply.
 */
#include "app/core/probes/outbound_ip_probe.h"
#include "app/core/probes/service_probes.h"
#include "app/core/core_controller.h"
#include "tests/core/probes/probes_test_support.h"
#include "tests/core/fake_core_handler.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace {

using T = ServiceTarget;
using P = ServiceProbeStatus;

// The defaults for delay, region and checkedAt are the core's way of saying "no value", and
// ServiceCheck::of is expected to turn them into empty optionals. The chain, epoch and version are
// fixed so that the tests can check they are carried over.
ServiceCheckItem checkItem(const char *name, const char *status, qint64 delay = 0, const char *region = "",
                           qint64 checkedAt = 0)
{
    return ServiceCheckItem{.name = QString::fromLatin1(name),
                            .status = QString::fromLatin1(status),
                            .region = QString::fromLatin1(region),
                            .delay = delay,
                            .chains = {QStringLiteral("Node A"), QStringLiteral("Group")},
                            .checkedAt = checkedAt,
                            .coreEpoch = 3,
                            .picksVersion = 9};
}

// Duplicates and unknown ids are dropped. Saved netflix, google, netflix, nope gives netflix and
// google, then the other eleven targets in declared order. The lists name every target, so adding
// one to the enum means extending each of them.
TEST(OrderServiceTargets, PutsTheSavedIdsFirstThenTheRestInDeclaredOrder)
{
    const struct
    {
        QList<QString> saved;
        QList<T> expected;
    } cases[] = {
        {{QStringLiteral("netflix"), QStringLiteral("google"), QStringLiteral("netflix"), QStringLiteral("nope")},
         {T::netflix, T::google, T::github, T::youtube, T::chatgpt, T::claude, T::gemini, T::disneyPlus,
          T::primeVideo, T::spotify, T::tiktok, T::discord, T::bilibili}},
        {{},
         {T::google, T::github, T::youtube, T::chatgpt, T::claude, T::gemini, T::netflix, T::disneyPlus,
          T::primeVideo, T::spotify, T::tiktok, T::discord, T::bilibili}},
        // Ids, not value names.
        {{QStringLiteral("primeVideo"), QStringLiteral("bilibili"), QStringLiteral("prime-video")},
         {T::bilibili, T::primeVideo, T::google, T::github, T::youtube, T::chatgpt, T::claude, T::gemini,
          T::netflix, T::disneyPlus, T::spotify, T::tiktok, T::discord}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orderServiceTargets(c.saved), c.expected) << QStringList(c.saved).join(u',').toStdString();
}

// Each id is checked in both directions, because a saved id has to lead back to the same target.
// Several ids differ from the enumerator names, as "disney-plus" does from disneyPlus.
TEST(ServiceTargets, HaveTheirIdsLabelsAndIcons)
{
    const struct
    {
        T target;
        const char *id;
        const char *label;
        const char *icon;
    } cases[] = {
        {T::google, "google", "Google", "assets/images/services/google.svg"},
        {T::disneyPlus, "disney-plus", "Disney+", "assets/images/services/disneyplus.svg"},
        {T::primeVideo, "prime-video", "Prime Video", "assets/images/services/primevideo.svg"},
        {T::bilibili, "bilibili", "bilibili", "assets/images/services/bilibili.svg"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(serviceTargetId(c.target), QLatin1String(c.id));
        EXPECT_EQ(serviceTargetById(QString::fromLatin1(c.id)), c.target);
        EXPECT_EQ(label(c.target), QLatin1String(c.label));
        EXPECT_EQ(iconAsset(c.target), QLatin1String(c.icon));
    }
    // The enumerator's name is not an id, and an unknown id gives nothing instead of some default
    // target.
    EXPECT_EQ(serviceTargetById(u"disneyPlus"), std::nullopt);
}

TEST(ServiceCheckOf, ReadsTheCoresItem)
{
    // A status that is not known reads as failed, so a new word from the core does not pass for a
    // result.
    const ServiceCheck none = ServiceCheck::of(checkItem("netflix", "geo-fenced"));
    EXPECT_EQ(none.status, P::failed);
    // Zero means no delay was measured; the full item below uses 1 to show that the smallest
    // positive value is kept.
    EXPECT_EQ(none.delay, std::nullopt);
    EXPECT_EQ(none.region, std::nullopt);
    EXPECT_EQ(none.checkedAt, std::nullopt);
    // The node is the first entry of chains, here "Node A" out of "Node A", "Group".
    EXPECT_EQ(none.node(), QStringLiteral("Node A"));
    EXPECT_EQ(none.coreEpoch, 3);
    EXPECT_EQ(none.picksVersion, 9);

    const ServiceCheck full = ServiceCheck::of(checkItem("netflix", "originals-only", 1, "JP", 1'700'000'000'123));
    EXPECT_EQ(full.status, P::originalsOnly);
    EXPECT_EQ(full.delay, 1);
    EXPECT_EQ(full.region, QStringLiteral("JP"));
    // The core's time is in milliseconds, and the odd 123 at the end would be lost if it were
    // handled in whole seconds.
    EXPECT_EQ(full.checkedAt, QDateTime::fromMSecsSinceEpoch(1'700'000'000'123));
    // Equality of QDateTime compares the moment, not how it is expressed, so local time needs a
    // check of its own.
    EXPECT_EQ(full.checkedAt->timeSpec(), Qt::LocalTime);

    // Without any chains there is no first entry to name.
    EXPECT_EQ(ServiceCheck{}.node(), std::nullopt);
    // The status words are hyphenated ids: "coming-soon" is known, while the enumerator's name
    // "comingSoon" and the empty text both read as failed.
    const std::pair<const char *, P> statuses[] = {
        {"disallowed-isp", P::disallowedIsp}, {"unsupported-region", P::unsupportedRegion},
        {"coming-soon", P::comingSoon},       {"comingSoon", P::failed},
        {"", P::failed},
    };
    for (const auto &[id, status] : statuses)
        EXPECT_EQ(serviceProbeStatusById(QString::fromLatin1(id)), status) << id;
}

class ProbesThroughTheControllerTest : public ::testing::Test
{
protected:
    // Must stay above controller, whose initializer uses it: members are initialized in the order
    // of their declaration. The one fake fills both constructor arguments, so the tests set
    // answers and read sent in a single place.
    std::shared_ptr<coretest::FakeCoreHandler> core = std::make_shared<coretest::FakeCoreHandler>();
    CoreController controller{core, core};
};

TEST_F(ProbesThroughTheControllerTest, CheckServicesKeysTheItemsByTarget)
{
    // The reply holds an unknown service, a second item for netflix and nothing for disney-plus,
    // one case each for dropping, overwriting and leaving out.
    core->answer(R"([
        {"name": "github", "status": "available", "delay": 120, "chains": ["A"]},
        {"name": "netflix", "status": "blocked"},
        {"name": "unknown-service", "status": "available"},
        {"name": "netflix", "status": "unsupported-region", "region": "DE"}
    ])");
    const QList<T> targets = {T::netflix, T::github, T::disneyPlus};
    const QMap<T, ServiceCheck> checks = awaitTask(checkServices(controller, QString(), targets));

    // The names are the targets' ids in the order asked for, and the empty proxy name is sent as
    // it is. The text is compared whole, so a change to either timeout or to the order of the
    // members shows up here.
    EXPECT_EQ(core->sent, QStringList{QStringLiteral(
                              R"(serviceCheck {"proxy-name":"","names":["netflix","github","disney-plus"],)"
                              R"("timeout":10000} 65000 list)")});
    // QMap sorts its keys by enum value, so github comes first although netflix was asked for
    // first. disney-plus got no item and has no key, not a failed entry.
    EXPECT_EQ(checks.keys(), (QList<T>{T::github, T::netflix}));
    EXPECT_EQ(checks[T::github].status, P::available);
    EXPECT_EQ(checks[T::github].delay, 120);
    // The later of the two netflix items replaces the earlier "blocked".
    EXPECT_EQ(checks[T::netflix].status, P::unsupportedRegion);
    EXPECT_EQ(checks[T::netflix].region, QStringLiteral("DE"));

    // No answer in time: no results.
    EXPECT_TRUE(awaitTask(checkServices(controller, QStringLiteral("DIRECT"), targets)).isEmpty());
}

TEST_F(ProbesThroughTheControllerTest, LookupOutboundIpSendsTheNineUrlsInOrder)
{
    // The body is JSON packed as text inside the reply, hence the escaped quotes: the controller's
    // side reads the outer object, and parseOutboundIp later parses the inner text.
    core->answer(R"({"url": "https://ident.me/json", "body": "{\"ip\": \"1.2.3.4\", \"cc\": \"SE\"}",
                     "chains": ["Exit"], "core-epoch": 2, "picks-version": 5})");
    const auto result = awaitTask(lookupOutboundIp(controller, QStringLiteral("Exit")));
    ASSERT_TRUE(result);
    EXPECT_EQ(parseOutboundIp(result), (IpInfo{.ip = QStringLiteral("1.2.3.4"), .countryCode = QStringLiteral("SE")}));
    const OutboundIpUrls urls;
    // The order is written out by hand because it decides which service is asked first; moving a
    // URL in the request has to be repeated here.
    const QStringList expected = {urls.cdnTrace, urls.ipSb,      urls.ipInfoIo, urls.ipWhoIs, urls.ipApi,
                                  urls.geoJs,    urls.countryIs, urls.ipQuery,  urls.identMe};
    Json list = Json::array();
    for (const QString &url : expected)
        list.push_back(url.toStdString());
    const Json arguments = {{"proxy-name", "Exit"}, {"urls", list}, {"timeout", 6000}};
    EXPECT_EQ(core->sent, QStringList{QStringLiteral("outboundIp ") + QString::fromStdString(arguments.dump()) +
                                      QStringLiteral(" 17000 object")});

    // The one answer was used up by the first call, so this lookup gets none and ends empty.
    EXPECT_EQ(awaitTask(lookupOutboundIp(controller, QStringLiteral("Exit"))), std::nullopt);
}

// A source's body counts only if it is free of errors and gives both an address and a country as
// text. The URL has to equal a known one exactly: ipApi with a slash added finds no parser, though
// the body is good.
TEST(ParseOutboundIp, ReadsOnlyAnswersOfAKnownSource)
{
    const OutboundIpUrls urls;
    const auto result = [](const QString &url, const char *body, std::optional<QString> error = std::nullopt) {
        return OutboundIpResult{.url = url, .body = QString::fromLatin1(body), .error = std::move(error)};
    };
    const IpInfo address{.ip = QStringLiteral("1.2.3.4"), .countryCode = QStringLiteral("NL")};
    const struct
    {
        // Empty in the first case, which stands for a lookup that returned nothing and can be
        // passed on without a check.
        std::optional<OutboundIpResult> result;
        std::optional<IpInfo> expected;
        // Printed on failure, since many cases share a URL and expect the same empty result. The
        // numbers out of range need the hint most: 1e400 does not fit a double and makes the parse
        // fail, losing a good address with it, while 1e-400 merely rounds to zero and the address
        // is read.
        const char *why;
    } cases[] = {
        {std::nullopt, std::nullopt, "no result"},
        {result(urls.cdnTrace, "fl=1\nip=1.2.3.4\nloc=NL\n"), address, "trace"},
        {result(urls.cdnTrace, "ip=1.2.3.4\nh=x\n"), std::nullopt, "trace without loc"},
        {result(urls.cdnTrace, "ip=1.2.3.4\nloc=NL", QStringLiteral("timed out")), std::nullopt, "an error"},
        {result(urls.ipApi, R"({"query": "1.2.3.4", "countryCode": "NL"})"), address, "ipApi"},
        {result(urls.ipQuery, R"({"ip": "1.2.3.4", "location": {"country_code": "NL"}})"), address, "ipQuery"},
        {result(urls.ipQuery, R"({"ip": "1.2.3.4", "location": "NL"})"), std::nullopt, "location no object"},
        {result(urls.ipApi + u'/', R"({"query": "1.2.3.4", "countryCode": "NL"})"), std::nullopt, "not a key"},
        {result(urls.ipSb, R"({"ip": "1.2.3.4", "country_code": 31})"), std::nullopt, "not a text"},
        {result(urls.ipSb, R"(["1.2.3.4"])"), std::nullopt, "not an object"},
        {result(urls.ipSb, "<html>"), std::nullopt, "not JSON"},
        {result(urls.ipSb, ""), std::nullopt, "empty body"},
        {result(urls.ipSb, R"({"ip": "1.2.3.4", "country_code": "NL", "latitude": 1e400})"), std::nullopt,
         "a number out of range"},
        {result(urls.ipApi, R"({"query": "1.2.3.4", "countryCode": "NL", "lat": -1e400})"), std::nullopt,
         "a negative number out of range"},
        {result(urls.ipApi, R"({"query": "1.2.3.4", "countryCode": "NL", "lat": 1e-400})"), address,
         "a number that underflows"},
        {result(urls.identMe, (std::string(R"({"ip": "1.2.3.4", "cc": "NL", "x": )") + std::string(500, '[')).c_str()),
         std::nullopt, "nested too deep"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseOutboundIp(c.result, urls), c.expected) << c.why;
}

} // namespace
