/*
 * Checks what a provider's options turn into: a definition that leaves out what is unset, and a
 * JSON record that writes unset override options as null. A table compares definitions as text,
 * key order included. The second test reads records back with the nested parts missing, null or
 * full, and checks their printed form too.
 */
#include "app/models/clash_config/proxy_provider_options.h"
#include "app/models/defaults.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(ProxyProviderOptionsDefinition, HoldsOnlyTheSetKeysInOrder)
{
    // Taken from defaultTestUrl() so that the expectation follows the default. The definition
    // falls back to it when some health check option is set but the url is not.
    const std::string testUrl = defaultTestUrl().toStdString();
    struct Case
    {
        const char *name;
        ProxyProviderOptions options;
        Json expected;
    };
    // The health check appears once one of its options is set, and then gains "enable": true and a
    // url, so lazy alone yields three keys. Empty texts count as unset there and in the override,
    // but an empty filter is written as it is.
    const Case cases[] = {
        {"nothing set", ProxyProviderOptions{}, Json::object()},
        {"only lazy", ProxyProviderOptions{.healthCheck = {.lazy = false}},
         Json::parse(R"({"health-check": {"enable": true, "url": ")" + testUrl + R"(", "lazy": false}})")},
        {"empty url and status", ProxyProviderOptions{.healthCheck = {.url = QString(), .expectedStatus = QString()}},
         Json::object()},
        {"full health check",
         ProxyProviderOptions{.healthCheck = {.url = QStringLiteral("http://t.example"),
                                              .interval = 300,
                                              .timeout = 5000,
                                              .lazy = true,
                                              .expectedStatus = QStringLiteral("204")}},
         Json::parse(R"({"health-check": {"enable": true, "url": "http://t.example", "interval": 300,
                         "timeout": 5000, "lazy": true, "expected-status": "204"}})")},
        {"empty filter", ProxyProviderOptions{.filter = QString(), .excludeFilter = QStringLiteral("x")},
         Json::parse(R"({"filter": "", "exclude-filter": "x"})")},
        {"empty prefix and suffix",
         ProxyProviderOptions{.proxyOverride = {.additionalPrefix = QString(), .additionalSuffix = QString()}},
         Json::object()},
        {"override",
         ProxyProviderOptions{.proxyOverride = {.additionalSuffix = QStringLiteral(" B"),
                                                .udp = true,
                                                .skipCertVerify = false,
                                                .ipVersion = IpVersion::ipv4Prefer}},
         Json::parse(R"({"override": {"additional-suffix": " B", "udp": true, "skip-cert-verify": false,
                         "ip-version": "ipv4-prefer"}})")},
        {"member layout stays out", ProxyProviderOptions{.memberLayout = QList<QString>{QStringLiteral("region")}},
         Json::object()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json definition = c.options.definition();
        EXPECT_EQ(definition.dump(), c.expected.dump()) << "keys and their order";
    }
}

TEST(ProxyProviderOptionsJson, NullNestedRecordsAreEmptyAndRoundTrip)
{
    // A null override and a missing health check both read as the empty nested record, so code
    // using the options needs no check for null.
    const ProxyProviderOptions read = ProxyProviderOptions::fromJson(Json::parse(R"({"override": null})"));
    EXPECT_EQ(read, ProxyProviderOptions{});
    // Unlike the definition, the record keeps the keys of unset options.
    EXPECT_EQ(read.toJson()["override"], Json::parse(R"({"additional-prefix": null, "additional-suffix": null,
        "udp": null, "skip-cert-verify": null, "ip-version": null})"));
    EXPECT_TRUE(
        read.toString().startsWith(QStringLiteral("ProxyProviderOptions(healthCheck: ProviderHealthCheck(url: ")));
    EXPECT_TRUE(ProviderOverride{}.toString().startsWith(QStringLiteral("ProviderOverride(additionalPrefix: ")));

    expectRoundTrip(ProxyProviderOptions{});
    const ProxyProviderOptions full{
        .healthCheck = {.url = QStringLiteral("u"),
                        .interval = 1,
                        .timeout = 2,
                        .lazy = true,
                        .expectedStatus = QStringLiteral("200")},
        .filter = QStringLiteral("(?i)hk"),
        .excludeFilter = QStringLiteral("expire"),
        .proxyOverride = {.additionalPrefix = QStringLiteral("A "),
                          .additionalSuffix = QStringLiteral(" B"),
                          .udp = false,
                          .skipCertVerify = true,
                          .ipVersion = IpVersion::ipv6},
        .memberLayout = QList<QString>{QStringLiteral("b"), QStringLiteral("a")},
    };
    expectRoundTrip(full);
    // The layout keeps its given order, b before a; sorting it would lose what it stores.
    EXPECT_TRUE(full.toString().endsWith(QStringLiteral("ipVersion: IpVersion.ipv6), memberLayout: [b, a])")));
    EXPECT_THROW((void)ProxyProviderOptions::fromJson(Json::parse(R"({"override": {"ip-version": "v4"}})")),
                 rec::DecodeError);
}

} // namespace
