/*
 * Pins how the core's answers are turned into records: which keys are required, which fall back to
 * defaults and which values are refused. Tables of JSON text and expected record go through
 * expectReads, where std::nullopt stands for a refused input. Separate tests cover the places
 * where reading and writing differ, such as the subscription figures, and the list readers, which
 * do not agree on how to treat odd elements.
 */
#include "app/models/core_results.h"
#include "tests/models/read_case_support.h"
#include "tests/models/record_test_support.h"

namespace {

// The zone comes from the text itself, so it needs its trailing Z; without one Qt would take the
// time as local. Text that does not parse gives an invalid QDateTime and no error.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs);
}

TEST(CoreResults, KeysAreTheCoresOwn)
{
    struct Case
    {
        const char *name;
        Json json;
        std::vector<std::string> keys;
    };
    // The core mixes its spellings: CoreMemoryStats uses heapInuse while others use core-epoch.
    // The keys must be kept as they are and not brought to one style. Their order is compared too.
    const Case cases[] = {
        {"ChangeProxyResult", ChangeProxyResult{}.toJson(), {"message", "changed"}},
        {"ProxiesData", ProxiesData{}.toJson(), {"proxies", "all"}},
        {"Delay", Delay{}.toJson(), {"name", "url", "value"}},
        {"RouteSnapshot", RouteSnapshot{}.toJson(), {"core-epoch", "picks-version", "picks"}},
        {"ExternalProvider",
         ExternalProvider{}.toJson(),
         {"name", "type", "path", "count", "subscription-info", "vehicle-type", "update-at"}},
        {"CoreMemoryStats", CoreMemoryStats{}.toJson(), {"rss", "heapInuse", "heapIdle", "stackInuse", "runtimeOther"}},
        {"OutboundIpResult",
         OutboundIpResult{}.toJson(),
         {"url", "body", "delay", "chains", "error", "core-epoch", "picks-version"}},
        {"ServiceCheckItem",
         ServiceCheckItem{}.toJson(),
         {"name", "status", "region", "delay", "chains", "checked-at", "core-epoch", "picks-version"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keysOf(c.json), c.keys) << c.name;
}

TEST(CoreResults, SmallAnswers)
{
    // An empty object reads as the default record, but a value of the wrong type is refused: "yes"
    // is not turned into a bool.
    expectReads<ChangeProxyResult>({
        {"{}", ChangeProxyResult{}},
        {R"({"message":"no such proxy","changed":true})",
         ChangeProxyResult{.message = "no such proxy", .changed = true}},
        {R"({"changed":"yes"})", std::nullopt},
    });
    // The name and url are required, while a null value reads as if it were absent. Fractions are
    // cut off and not rounded, so 120.7 gives 120. Negative values pass through unchanged.
    expectReads<Delay>({
        {R"({"name":"a","url":"http://t","value":null})", Delay{.name = "a", .url = "http://t"}},
        {R"({"name":"a","url":"http://t","value":120.7})", Delay{.name = "a", .url = "http://t", .value = 120}},
        {R"({"name":"a","url":"http://t","value":-1})", Delay{.name = "a", .url = "http://t", .value = -1}},
        {R"({"name":"a"})", std::nullopt},
        {R"({"name":5,"url":"http://t"})", std::nullopt},
    });
    // A picks-version of 9.9 is cut to 9. The key coreEpoch is unknown to the reader and is
    // ignored, so that input gives the default record and no error. One pick that is not a string
    // refuses the whole answer.
    expectReads<RouteSnapshot>({
        {"{}", RouteSnapshot{}},
        {R"({"core-epoch":3,"picks-version":9.9,"picks":{"G":"a","H":"b"}})",
         RouteSnapshot{.coreEpoch = 3, .picksVersion = 9, .picks = {{"G", "a"}, {"H", "b"}}}},
        {R"({"coreEpoch":3})", RouteSnapshot{}},
        {R"({"picks":{"G":1}})", std::nullopt},
    });
    // Here the camel-case spelling is the real one: heap-inuse with 9 is ignored and heapInuse
    // stays 2.
    expectReads<CoreMemoryStats>({
        {"{}", CoreMemoryStats{}},
        {R"({"rss":1,"heapInuse":2,"heapIdle":3,"stackInuse":4,"runtimeOther":5,"heap-inuse":9})",
         CoreMemoryStats{.rss = 1, .heapInuse = 2, .heapIdle = 3, .stackInuse = 4, .runtimeOther = 5}},
        {R"({"rss":"1"})", std::nullopt},
    });
    // The body stays plain text even when it holds JSON, so the escaped quotes are undone once and
    // nothing inside is parsed. A null error equals no error at all, and each entry in chains has
    // to be a string.
    expectReads<OutboundIpResult>({
        {"{}", OutboundIpResult{}},
        {R"({"url":"https://ip","body":"{\"ip\":\"1.2.3.4\"}","delay":40,"chains":["p","G"],"error":null,
             "core-epoch":2,"picks-version":5})",
         OutboundIpResult{.url = "https://ip",
                          .body = R"({"ip":"1.2.3.4"})",
                          .delay = 40,
                          .chains = {"p", "G"},
                          .coreEpoch = 2,
                          .picksVersion = 5}},
        {R"({"error":"timeout"})", OutboundIpResult{.error = QStringLiteral("timeout")}},
        {R"({"chains":[1]})", std::nullopt},
    });
}

// The description of each proxy is kept as the JSON object the core sent, not read into a record,
// so its fields come back untouched.
TEST(CoreResults, ProxiesKeepTheirDescriptionObjects)
{
    const char *text = R"({"proxies":{"G":{"type":"Selector","all":["a"],"now":"a"},"a":{"type":"Shadowsocks"}},
                           "all":["G","a"]})";
    const ProxiesData data = ProxiesData::fromJson(Json::parse(text));
    EXPECT_EQ(data.all, (QList<QString>{"G", "a"}));
    // Stops the test if G is absent, because the next line dereferences the result.
    ASSERT_TRUE(data.proxies.find("G"));
    EXPECT_EQ(data.proxies.find("G")->get(), Json::parse(R"({"type":"Selector","all":["a"],"now":"a"})"));
    expectRoundTrip(data);

    // Both keys are required, proxies must be an object and not an array, and all may hold only
    // strings.
    expectReads<ProxiesData>({
        {R"({"proxies":{}})", std::nullopt},
        {R"({"all":[]})", std::nullopt},
        {R"({"proxies":[],"all":[]})", std::nullopt},
        {R"({"proxies":{},"all":[1]})", std::nullopt},
        {R"({"proxies":{},"all":[]})", ProxiesData{}},
    });
}

TEST(CoreResults, ExternalProviderReadsTheCapitalisedFigures)
{
    // The nanoseconds are deliberate. QDateTime keeps milliseconds, so this time equals the .123Z
    // used in the cases below.
    const ExternalProvider base{.name = "rules",
                                .type = "Rule",
                                .count = 12,
                                .vehicleType = "HTTP",
                                .updateAt = utc("2024-05-01T07:03:09.123456789Z")};
    // Gives a copy of base with other subscription figures; base itself stays unchanged for the
    // next case.
    const auto with = [&](std::optional<SubscriptionInfo> info) {
        return base.copyWith([&](ExternalProvider &p) { p.subscriptionInfo = info; });
    };
    // Figures are read under capitalised keys, and absent ones keep their defaults, as with Total
    // alone. Fractions are cut: a count of 12.5 gives 12 and a Download of 2.9 gives 2. A null
    // subscription-info means none, but one figure sent as a string refuses the whole provider. So
    // does an unreadable update-at, or a missing count or vehicle-type.
    expectReads<ExternalProvider>({
        {R"({"name":"rules","type":"Rule","count":12,"vehicle-type":"HTTP","update-at":"2024-05-01T07:03:09.123456789Z"})",
         base},
        {R"({"name":"rules","type":"Rule","count":12.5,"vehicle-type":"HTTP","update-at":"2024-05-01T07:03:09.123Z",
             "path":"/p/rules.yaml","subscription-info":{"Upload":1,"Download":2.9,"Total":3,"Expire":4}})",
         with(SubscriptionInfo{.upload = 1, .download = 2, .total = 3, .expire = 4}).copyWith([](ExternalProvider &p) {
             p.path = QStringLiteral("/p/rules.yaml");
         })},
        {R"({"name":"rules","type":"Rule","count":12,"vehicle-type":"HTTP","update-at":"2024-05-01T07:03:09.123Z",
             "subscription-info":{"Total":3}})",
         with(SubscriptionInfo{.total = 3})},
        {R"({"name":"rules","type":"Rule","count":12,"vehicle-type":"HTTP","update-at":"2024-05-01T07:03:09.123Z",
             "subscription-info":null})",
         base},
        {R"({"name":"rules","type":"Rule","count":12,"vehicle-type":"HTTP","update-at":"2024-05-01T07:03:09.123Z",
             "subscription-info":{"Total":"3"}})",
         std::nullopt},
        {R"({"name":"rules","type":"Rule","count":12,"vehicle-type":"HTTP","update-at":"yesterday"})", std::nullopt},
        {R"({"name":"rules","type":"Rule","vehicle-type":"HTTP","update-at":"2024-05-01T07:03:09Z"})", std::nullopt},
        {R"({"name":"rules","type":"Rule","count":12,"update-at":"2024-05-01T07:03:09Z"})", std::nullopt},
    });

    // Written in the record's own lower-case form, which the reader does not take.
    const Json written = with(SubscriptionInfo{.total = 3}).toJson();
    EXPECT_EQ(written["subscription-info"], Json::parse(R"({"upload":0,"download":0,"total":3,"expire":0})"));
    // Three fraction digits are written, so the rest of .123456789 does not survive.
    EXPECT_EQ(written["update-at"], "2024-05-01T07:03:09.123Z");
    // The lower-case total of 3 is not found, yet the object itself is there, so the result is a
    // default SubscriptionInfo and not std::nullopt.
    EXPECT_EQ(ExternalProvider::fromJson(written).subscriptionInfo, SubscriptionInfo{});

    // The key is the prefix provider_ followed by the provider's name.
    EXPECT_EQ(base.updatingKey(), QStringLiteral("provider_rules"));
}

TEST(CoreResults, SubscriptionFiguresFromTheCore)
{
    // Null means no figures, while an empty object means figures at their defaults. In the last
    // case 1.9 is cut to 1, the null Download counts as absent and the lower-case upload of 7 is
    // ignored.
    const std::pair<const char *, std::optional<SubscriptionInfo>> cases[] = {
        {"null", std::nullopt},
        {"{}", SubscriptionInfo{}},
        {R"({"Upload":1.9,"Download":null,"upload":7})", SubscriptionInfo{.upload = 1}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(subscriptionInfoFormCore(Json::parse(text)), expected) << text;
    // A bool is not accepted as a number, so true does not become 1.
    EXPECT_THROW((void)subscriptionInfoFormCore(Json::parse(R"({"Expire":true})")), rec::DecodeError);
}

TEST(CoreResults, ListAnswers)
{
    const char *provider =
        R"({"name":"p","type":"Proxy","count":1,"vehicle-type":"File","update-at":"2024-05-01T07:03:09Z"})";
    // One arg call replaces both %1 marks, so the array holds the same provider twice around three
    // elements that are not objects.
    const QList<ExternalProvider> providers =
        externalProvidersFromJson(Json::parse(QStringLiteral("[%1, 5, \"x\", null, %1]").arg(provider).toStdString()));
    // The 5, the string and the null are skipped without an error, which leaves two of the five
    // elements.
    ASSERT_EQ(providers.size(), 2);
    EXPECT_EQ(providers.first().vehicleType, QStringLiteral("File"));
    // A null answer counts as an empty list.
    EXPECT_TRUE(externalProvidersFromJson(Json()).isEmpty());
    // Skipping covers only elements that are not objects. An object without its required keys
    // still fails the whole list.
    EXPECT_THROW((void)externalProvidersFromJson(Json::parse(R"([{"name":"p"}])")), rec::DecodeError);

    const char *checks = R"([{"name":"netflix","status":"available","region":"US","delay":120,"chains":["p","G"],
                              "checked-at":1714547000000,"core-epoch":1,"picks-version":2},
                             {"name":"youtube"}])";
    const QList<ServiceCheckItem> items = serviceCheckItemsFromJson(Json::parse(checks));
    // The second item has only a name, so its other fields must equal the defaults. The checked-at
    // figure does not fit into 32 bits.
    EXPECT_EQ(items, (QList<ServiceCheckItem>{{.name = "netflix",
                                               .status = "available",
                                               .region = "US",
                                               .delay = 120,
                                               .chains = {"p", "G"},
                                               .checkedAt = 1714547000000,
                                               .coreEpoch = 1,
                                               .picksVersion = 2},
                                              {.name = "youtube"}}));
    EXPECT_TRUE(serviceCheckItemsFromJson(Json()).isEmpty());
    // This list is stricter than the provider list: an element that is not an object throws
    // instead of being skipped, and so does an object in place of the array.
    for (const char *bad : {R"({"name":"x"})", "[5]", R"([{"delay":"1"}])"})
        EXPECT_THROW((void)serviceCheckItemsFromJson(Json::parse(bad)), rec::DecodeError) << bad;
}

} // namespace
