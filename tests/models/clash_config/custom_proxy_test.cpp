/*
 * Checks access to a custom proxy whose settings stay in a free-form JSON map. Plain accessors
 * look up exact keys, while field paths and string lists find keys in any letter case. The writer
 * gives the map back unchanged, unknown keys included. Equality and hashing work on the content of
 * the map and not on its written form, so key order matters to the output but not to comparisons.
 */
#include "app/models/clash_config/custom_proxy.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace {

CustomProxy proxyOf(const char *definition)
{
    // The id is fixed, so two proxies made here can differ only in their definition.
    return CustomProxy{.id = 7, .definition = JsonMap(Json::parse(definition))};
}

TEST(CustomProxyRead, PlainAccessorsReadTheExactKey)
{
    struct Case
    {
        const char *definition;
        const char *name;
        const char *type;
        // A missing server or port is reported as no value, whereas a missing name or type reads
        // as empty text.
        std::optional<QString> server;
        std::optional<qint64> port;
    };
    // Numbers are turned into text for name and server, and a port may be digits in a string:
    // "8443" gives 8443. A port stored as a float is refused even when whole, as 443.0 shows, and
    // "84a3" is not cut to 84. Differently cased keys are not found.
    const Case cases[] = {
        {R"({"name": "HK", "type": "ss", "server": "h.example", "port": 8443})", "HK", "ss", "h.example", 8443},
        {R"({"name": 12, "type": "ss", "server": 10, "port": "8443"})", "12", "ss", "10", 8443},
        {R"({"Name": "HK", "TYPE": "ss", "Server": "h", "Port": 1})", "", "", std::nullopt, std::nullopt},
        {R"({"name": null, "port": "84a3"})", "", "", std::nullopt, std::nullopt},
        {R"({"port": 443.0})", "", "", std::nullopt, std::nullopt},
        {R"({"port": "443.0"})", "", "", std::nullopt, std::nullopt},
        {R"({"port": 443.5})", "", "", std::nullopt, std::nullopt},
        {R"({"port": true})", "", "", std::nullopt, std::nullopt},
        {R"({})", "", "", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.definition);
        const CustomProxy proxy = proxyOf(c.definition);
        EXPECT_EQ(proxy.name(), QString::fromUtf8(c.name));
        EXPECT_EQ(proxy.type(), QString::fromUtf8(c.type));
        EXPECT_EQ(proxy.server(), c.server);
        EXPECT_EQ(proxy.port(), c.port);
    }
}

TEST(CustomProxyRead, PathsFindKeysInAnyLetterCase)
{
    // Each step of a path ignores case: wsHost is found through WS-OPTS, Headers and host.
    const CustomProxy proxy = proxyOf(R"({"Username": "u", "WS-OPTS": {"Headers": {"host": "h.example"}},
        "grpc-opts": "not a map", "reality-opts": {"public-key": null}, "alpn": "h2"})");
    struct Case
    {
        ProxyField field;
        Json expected;
    };
    // Null stands for three situations: the key is absent, its parent is not a map, or the stored
    // value is null. A caller cannot tell them apart from the result.
    const Case cases[] = {
        {ProxyField::username, "u"},
        {ProxyField::wsHost, "h.example"},
        {ProxyField::wsPath, nullptr},
        {ProxyField::grpcServiceName, nullptr},
        {ProxyField::realityPublicKey, nullptr},
        {ProxyField::password, nullptr},
        {ProxyField::alpn, "h2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.field).toStdString());
        EXPECT_EQ(proxy.valueOf(c.field), c.expected);
    }
}

TEST(CustomProxyRead, StringsOfATopLevelKey)
{
    struct Case
    {
        const char *definition;
        QStringList expected;
    };
    // A lone string becomes a list of one and an empty string a list of none. Numbers and booleans
    // are turned into text inside a list, but a lone 3 gives nothing.
    const Case cases[] = {
        {R"({"alpn": "h2"})", {QStringLiteral("h2")}},
        {R"({"ALPN": ["h2", "http/1.1"]})", {QStringLiteral("h2"), QStringLiteral("http/1.1")}},
        {R"({"alpn": [1, 2.5, true]})", {QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("true")}},
        {R"({"alpn": ""})", {}},
        {R"({"alpn": 3})", {}},
        {R"({"alpn": {"a": 1}})", {}},
        {R"({})", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(proxyOf(c.definition).stringsOf(QStringLiteral("alpn")), c.expected);
    }
}

TEST(CustomProxyRead, KeyInPrefersTheExactSpellingThenMapOrder)
{
    // With both spellings present, an exact match wins. "HOST" matches neither exactly, so it
    // takes the first key that fits in map order, which is "Host".
    const Json map = Json::parse(R"({"Host": 1, "host": 2, "port": 3})");
    EXPECT_EQ(CustomProxy::keyIn(map, QStringLiteral("host")), QStringLiteral("host"));
    EXPECT_EQ(CustomProxy::keyIn(map, QStringLiteral("Host")), QStringLiteral("Host"));
    EXPECT_EQ(CustomProxy::keyIn(map, QStringLiteral("HOST")), QStringLiteral("Host"));
    EXPECT_EQ(CustomProxy::keyIn(map, QStringLiteral("server")), std::nullopt);
}

TEST(CustomProxyRead, CredentialsAndSearchFields)
{
    struct Case
    {
        const char *type;
        QList<ProxyField> credentials;
    };
    // The expected lists are ordered, so uuid must come before password for tuic. A type that is
    // not recognised gives an empty list and no error.
    const Case cases[] = {
        {"vmess", {ProxyField::uuid}},
        {"tuic", {ProxyField::uuid, ProxyField::password}},
        {"mieru", {ProxyField::username, ProxyField::password}},
        {"ss", {ProxyField::password}},
        {"wireguard", {}},
        {"unknown", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const CustomProxy proxy = CustomProxy{.definition = JsonMap(Json{{"type", c.type}})};
        EXPECT_EQ(proxy.credentials(), c.credentials);
    }

    // Name and type keep their places even when empty, so the type is at index 1 in both results;
    // the server is added only when present.
    EXPECT_EQ(proxyOf(R"({"type": "ss"})").searchFields(), (QStringList{QString(), QStringLiteral("ss")}));
    EXPECT_EQ(proxyOf(R"({"name": "a", "type": "ss", "server": "s"})").searchFields(),
              (QStringList{QStringLiteral("a"), QStringLiteral("ss"), QStringLiteral("s")}));
}

TEST(CustomProxyJson, WritesTheDefinitionUnchanged)
{
    const CustomProxy proxy{
        .id = 9,
        .definition = JsonMap(Json::parse(R"({"name": "a", "x-unknown": {"Deep": [1, 2]}, "type": "vless"})")),
        .order = QStringLiteral("a0"),
        .emptyOptions = {ProxyField::wsPath, ProxyField::tls},
    };
    // Comparing the dumped text also checks key order, which an equality that ignores order would
    // let pass.
    EXPECT_EQ(proxy.toJson().dump(),
              Json::parse(R"({"id": 9, "definition": {"name": "a", "x-unknown": {"Deep": [1, 2]}, "type": "vless"},
                              "order": "a0", "emptyOptions": ["wsPath", "tls"]})")
                  .dump());
    // Clearing the order on a copy must not disturb the definition, neither its content nor its
    // written form.
    const CustomProxy moved = proxy.copyWith([](CustomProxy &p) { p.order.reset(); });
    EXPECT_EQ(moved.definition, proxy.definition);
    EXPECT_EQ(moved.toJson()["definition"].dump(), proxy.toJson()["definition"].dump());
    EXPECT_TRUE(proxy.toString().startsWith(QStringLiteral("CustomProxy(id: 9, definition: {name: a, ")));

    // Building a map from an array throws invalid_argument, whereas the record reader reports a
    // wrong shape as a DecodeError. Code that handles decode errors would not catch the first.
    EXPECT_THROW(JsonMap{Json::array()}, std::invalid_argument);
    EXPECT_EQ(rec::readValue<JsonMap>(Json::parse(R"({"a": 1})")), JsonMap(Json{{"a", 1}}));
    EXPECT_THROW((void)rec::readValue<JsonMap>(Json("a")), rec::DecodeError);
}

TEST(CustomProxyJson, DefinitionsCompareWithoutKeyOrder)
{
    const CustomProxy a = proxyOf(R"({"name": "a", "port": 1, "ws-opts": {"path": "/", "headers": {}}})");
    // The keys are reordered on both levels and the port is 1.0 instead of 1, yet the proxies are
    // equal because numbers compare by value.
    const CustomProxy b = proxyOf(R"({"ws-opts": {"headers": {}, "path": "/"}, "port": 1.0, "name": "a"})");
    const CustomProxy c = proxyOf(R"({"name": "a", "port": 2, "ws-opts": {"path": "/", "headers": {}}})");
    EXPECT_EQ(a, b);
    // The hash has to follow the same rules; hashing the dumped text would tell these two apart.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
}

} // namespace
