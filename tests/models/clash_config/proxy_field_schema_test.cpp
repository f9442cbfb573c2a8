/*
 * Checks the schema that tells which fields a custom proxy of a given type has, which keys it
 * requires, which options it offers and which values a choice allows. The lookup tests feed small
 * definitions to fields, requiredKeys, options and choicesOf and compare whole lists, order
 * included. The edit tests build on the same schema: withPath changes one place in a JSON map,
 * withField also removes options that no longer apply, and withType cleans up and completes the
 * definition for the new type. Edits return a new proxy and must carry over its id, order and
 * emptyOptions.
 */
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/foundation/records/record_json.h"
#include "tests/models/record_test_support.h"

namespace proxyfieldschematest {

using F = ProxyField;
using namespace CustomProxyExt;

CustomProxy proxyOf(const Json &definition)
{
    // The id, order and emptyOptions are recognisable values. The edit tests look for them again
    // in the result, so an edit that rebuilt the proxy from its definition alone would be noticed.
    return CustomProxy{.id = 7,
                       .definition = JsonMap(definition),
                       .order = QStringLiteral("a5"),
                       .emptyOptions = {ProxyField::tls}};
}

// Takes JSON text, so the tables can hold raw string literals. A literal picks this overload
// because turning an array into a pointer ranks above a user-defined conversion to Json.
CustomProxy proxyOf(const char *definition)
{
    return proxyOf(Json::parse(definition));
}

// Holds no values beyond name and type, so options that depend on a value such as the network do
// not appear.
CustomProxy ofType(const char *type)
{
    return proxyOf(Json{{"name", "p"}, {"type", type}});
}

// Trailing options shared by many types. The shorter list lacks tfo and mptcp and is expected, for
// instance, for tuic, hysteria, hysteria2, wireguard and masque.
const QList<ProxyField> generic5{F::tfo, F::mptcp, F::interfaceName, F::routingMark, F::ipVersion};
const QList<ProxyField> generic3{F::interfaceName, F::routingMark, F::ipVersion};

// The type text alone selects three lists: the main fields, the JSON keys that must be filled, and
// the further options. Required keys are JSON spellings and may name things outside the main
// fields, such as server, port or the ca of openvpn.
TEST(ProxyFieldSchema, MainFieldsRequiredKeysAndOptionsPerType)
{
    struct Case
    {
        const char *type;
        QList<ProxyField> fields;
        QStringList required;
        QList<ProxyField> options;
    };
    // The rows near the end cover the edges: dns, reject and rematch offer nothing at all, while
    // direct, an unknown type and the empty type still offer the five generic options. VMESS
    // counts as unknown, because type names are matched with their letter case.
    const Case cases[] = {
        {"ss",
         {F::cipher, F::password},
         QStringList({"server", "port", "password", "cipher"}),
         QList<ProxyField>{F::clientFingerprint, F::plugin, F::udpOverTcp} + generic5},
        {"ssr",
         {F::cipher, F::protocol, F::obfs, F::password},
         QStringList({"server", "port", "password", "cipher", "obfs", "protocol"}),
         QList<ProxyField>{F::protocolParam, F::obfsParam} + generic5},
        {"vmess",
         {F::cipher, F::alterId, F::uuid},
         QStringList({"server", "port", "uuid", "alterId", "cipher"}),
         QList<ProxyField>{F::network, F::tls, F::servername, F::alpn, F::skipCertVerify, F::clientFingerprint,
                           F::realityPublicKey, F::realityShortId}
             + generic5},
        {"vless",
         {F::uuid},
         QStringList({"server", "port", "uuid"}),
         QList<ProxyField>{F::network, F::flow, F::tls, F::servername, F::alpn, F::skipCertVerify,
                           F::clientFingerprint, F::realityPublicKey, F::realityShortId}
             + generic5},
        {"tuic",
         {F::uuid, F::password},
         QStringList({"server", "port"}),
         QList<ProxyField>{F::sni, F::alpn, F::skipCertVerify, F::congestionController, F::udpRelayMode, F::reduceRtt}
             + generic3},
        {"trojan",
         {F::password},
         QStringList({"server", "port", "password"}),
         QList<ProxyField>{F::network, F::sni, F::alpn, F::skipCertVerify, F::clientFingerprint, F::realityPublicKey,
                           F::realityShortId}
             + generic5},
        {"anytls",
         {F::password},
         QStringList({"server", "port", "password"}),
         QList<ProxyField>{F::sni, F::alpn, F::skipCertVerify, F::clientFingerprint} + generic5},
        {"hysteria2",
         {F::password},
         QStringList({"server"}),
         QList<ProxyField>{F::obfs, F::up, F::down, F::sni, F::alpn, F::skipCertVerify, F::ports, F::hopInterval}
             + generic3},
        {"hysteria",
         {F::up, F::down, F::authStr},
         QStringList({"server", "up", "down"}),
         QList<ProxyField>{F::protocol, F::sni, F::alpn, F::skipCertVerify, F::obfsSecret, F::ports, F::hopInterval}
             + generic3},
        {"snell",
         {F::psk},
         QStringList({"server", "port", "psk"}),
         QList<ProxyField>{F::clientFingerprint, F::obfsMode, F::obfsHost, F::version} + generic5},
        {"sudoku", {F::key}, QStringList({"server", "port", "key"}), generic5},
        {"wireguard",
         {F::privateKey, F::publicKey},
         QStringList({"private-key"}),
         QList<ProxyField>{F::preSharedKey, F::ip, F::ipv6, F::allowedIps, F::dns, F::remoteDnsResolve, F::mtu}
             + generic3},
        {"masque",
         {F::privateKey, F::publicKey},
         QStringList({"server", "port", "private-key", "public-key"}),
         QList<ProxyField>{F::sni, F::skipCertVerify, F::congestionController, F::ip, F::ipv6, F::dns,
                           F::remoteDnsResolve, F::mtu}
             + generic3},
        {"mieru",
         {F::transport, F::username, F::password},
         QStringList({"server", "transport", "username", "password"}),
         generic5},
        {"socks5",
         {F::username, F::password},
         QStringList({"server", "port"}),
         QList<ProxyField>{F::tls, F::skipCertVerify} + generic5},
        {"http",
         {F::username, F::password},
         QStringList({"server", "port"}),
         QList<ProxyField>{F::tls, F::sni, F::skipCertVerify} + generic5},
        {"ssh",
         {F::username, F::password},
         QStringList({"server", "port", "username"}),
         QList<ProxyField>{F::privateKey, F::privateKeyPassphrase} + generic5},
        {"shadowquic",
         {F::username, F::password},
         QStringList({"server", "port"}),
         QList<ProxyField>{F::sni, F::alpn, F::congestionController} + generic3},
        {"trusttunnel",
         {F::username, F::password},
         QStringList({"server", "port"}),
         QList<ProxyField>{F::sni, F::alpn, F::skipCertVerify, F::clientFingerprint, F::congestionController}
             + generic5},
        {"gost-relay",
         {F::username, F::password},
         QStringList({"server", "port"}),
         QList<ProxyField>{F::tls, F::sni, F::skipCertVerify, F::clientFingerprint} + generic5},
        {"openvpn", {F::username, F::password}, QStringList({"server", "port", "ca"}), generic5},
        {"zerotier", {}, QStringList({"network"}), generic3},
        {"tailscale", {}, {}, generic3},
        {"easytier", {}, {}, generic3},
        {"dns", {}, {}, {}},
        {"reject", {}, {}, {}},
        {"rematch", {}, {}, {}},
        {"direct", {}, {}, generic5},
        {"VMESS", {}, {}, generic5},
        {"", {}, {}, generic5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const CustomProxy proxy = ofType(c.type);
        // These are list comparisons, so a field in the wrong place fails just like a missing one.
        EXPECT_EQ(fields(proxy), c.fields);
        EXPECT_EQ(requiredKeys(proxy), c.required);
        EXPECT_EQ(options(proxy), c.options);
    }
    // A definition without a type key behaves like one whose type is empty: no main fields, no
    // required keys, five generic options.
    const CustomProxy untyped = proxyOf(R"({"name": "p"})");
    EXPECT_TRUE(fields(untyped).isEmpty());
    EXPECT_TRUE(requiredKeys(untyped).isEmpty());
    EXPECT_EQ(options(untyped), generic5);
}

// Some options appear only while another value calls for them. Each row states the difference from
// the bare type, which keeps the table short and independent of the full lists tested above.
TEST(ProxyFieldSchema, OptionsThatFollowCurrentValues)
{
    struct Case
    {
        const char *definition;
        QList<ProxyField> added; // options beyond those of the bare type
        QList<ProxyField> removed;
    };
    // The condition includes the type as well as the value. Network xhttp adds path and host for
    // vless but nothing for vmess, whose choices lack it, and the plugin obfs adds nothing for
    // ssr. Among the ss plugins, kcptun brings only a mode, shadow-tls, restls and jls only a
    // host, and the first three both.
    const Case cases[] = {
        {R"({"type": "vmess", "network": "ws"})", {F::wsPath, F::wsHost}, {}},
        {R"({"type": "vmess", "network": "grpc"})", {F::grpcServiceName}, {}},
        {R"({"type": "vmess", "network": "xhttp"})", {}, {}},
        {R"({"type": "vless", "network": "xhttp"})", {F::xhttpPath, F::xhttpHost}, {}},
        {R"({"type": "trojan", "network": "grpc"})", {F::grpcServiceName}, {}},
        {R"({"type": "ss", "network": "ws"})", {}, {}},
        {R"({"type": "hysteria2", "obfs": "salamander"})", {F::obfsPassword}, {}},
        {R"({"type": "hysteria", "obfs": "secret"})", {}, {}},
        {R"({"type": "ss", "plugin": "obfs"})", {F::pluginMode, F::pluginHost}, {}},
        {R"({"type": "ss", "plugin": "v2ray-plugin"})", {F::pluginMode, F::pluginHost}, {}},
        {R"({"type": "ss", "plugin": "gost-plugin"})", {F::pluginMode, F::pluginHost}, {}},
        {R"({"type": "ss", "plugin": "kcptun"})", {F::pluginMode}, {}},
        {R"({"type": "ss", "plugin": "shadow-tls"})", {F::pluginHost}, {}},
        {R"({"type": "ss", "plugin": "restls"})", {F::pluginHost}, {}},
        {R"({"type": "ss", "plugin": "jls"})", {F::pluginHost}, {}},
        {R"({"type": "ss", "plugin": "other"})", {}, {}},
        {R"({"type": "ssr", "plugin": "obfs"})", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.definition);
        const CustomProxy proxy = proxyOf(c.definition);
        // The same type with all other values left out serves as the baseline, so options already
        // offered without them need no mention in a row.
        const QList<ProxyField> bare = options(proxyOf(Json{{"type", proxy.type().toStdString()}}));
        QList<ProxyField> expected;
        // Walking through the enumeration puts the expected fields in enumeration order. The
        // comparison below therefore also demands that options returns its fields in that order,
        // and not with the conditional ones appended at the end.
        for (const ProxyField field : enumValues<ProxyField>()) {
            if ((bare.contains(field) && !c.removed.contains(field)) || c.added.contains(field))
                expected.append(field);
        }
        EXPECT_EQ(options(proxy), expected);
    }
    // The ws fields stand right after the network they depend on.
    EXPECT_EQ(options(proxyOf(R"({"type": "vmess", "network": "ws"})")).mid(0, 4),
              (QList<ProxyField>{F::network, F::wsPath, F::wsHost, F::tls}));
}

// An empty list means there are no fixed values to choose from, either because the type has no
// choices for that field or because the field is not a choice, such as username or alpn.
TEST(ProxyFieldSchema, ChoicesPerFieldAndType)
{
    struct Case
    {
        ProxyField field;
        const char *type;
        QStringList choices;
    };
    // Shared by two rows, one for vmess and one for the empty type, because these choices do not
    // depend on the type.
    const QStringList fingerprints = QStringList({"chrome", "firefox", "safari", "ios", "android", "edge", "360", "qq",
                                            "random", "chrome120", "firefox120", "safari16", "none"});
    // Some fields look at the type and others do not. The network list differs between vmess,
    // vless and trojan and is empty for ss, whereas transport gives TCP and UDP even for http, and
    // flow gives its one value for ss, although neither type offers the field. A caller must
    // therefore ask options or fields whether a field applies; a non-empty choice list does not
    // say so.
    const Case cases[] = {
        {F::cipher, "ss",
         QStringList({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305", "xchacha20-ietf-poly1305",
                "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm", "2022-blake3-chacha20-poly1305", "aes-128-ctr",
                "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf",
                "xchacha20", "chacha20", "none"})},
        {F::cipher, "ssr",
         QStringList({"aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb", "rc4-md5",
                "chacha20-ietf", "xchacha20", "chacha20", "none"})},
        {F::cipher, "vmess", QStringList({"auto", "aes-128-gcm", "chacha20-poly1305", "aes-128-cfb", "none", "zero"})},
        {F::cipher, "vless", {}},
        {F::protocol, "ssr",
         QStringList({"origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a", "auth_chain_b"})},
        {F::protocol, "hysteria", QStringList({"udp", "wechat-video", "faketcp"})},
        {F::protocol, "hysteria2", {}},
        {F::obfs, "ssr",
         QStringList({"plain", "http_simple", "http_post", "random_head", "tls1.2_ticket_auth", "tls1.2_ticket_fastauth"})},
        {F::obfs, "hysteria2", QStringList({"salamander", "gecko"})},
        {F::obfs, "hysteria", {}},
        {F::obfsSecret, "hysteria", {}},
        {F::transport, "mieru", QStringList({"TCP", "UDP"})},
        {F::transport, "http", QStringList({"TCP", "UDP"})},
        {F::network, "vmess", QStringList({"tcp", "ws", "http", "h2", "grpc", "mekya", "mkcp"})},
        {F::network, "vless", QStringList({"tcp", "ws", "http", "h2", "grpc", "xhttp"})},
        {F::network, "trojan", QStringList({"tcp", "ws", "grpc"})},
        {F::network, "ss", {}},
        {F::flow, "ss", QStringList({"xtls-rprx-vision"})},
        {F::clientFingerprint, "vmess", fingerprints},
        {F::clientFingerprint, "", fingerprints},
        {F::plugin, "ss", QStringList({"obfs", "v2ray-plugin", "gost-plugin", "shadow-tls", "restls", "jls", "kcptun"})},
        {F::obfsMode, "snell", QStringList({"http", "tls", "shadow-tls", "restls", "jls"})},
        {F::congestionController, "tuic", QStringList({"cubic", "new_reno", "bbr", "bbr_meta_v1", "bbr_meta_v2"})},
        {F::udpRelayMode, "tuic", QStringList({"native", "quic"})},
        {F::ipVersion, "ss", QStringList({"dual", "ipv4", "ipv6", "ipv4-prefer", "ipv6-prefer"})},
        {F::tls, "vmess", {}},
        {F::username, "http", {}},
        {F::alpn, "vless", {}},
    };
    for (const Case &c : cases) {
        // Names the field and type in a failure message, since a list comparison alone would not
        // show which row failed.
        SCOPED_TRACE(enumName(c.field).toStdString() + " of " + c.type);
        EXPECT_EQ(choicesOf(ofType(c.type), c.field), c.choices);
    }
}

// The kind of a field and its place in the definition depend on the field alone, so no proxy is
// needed for these lookups.
TEST(ProxyFieldSchema, KindsAndKeyPathsOfTheCatalogue)
{
    struct Case
    {
        ProxyField field;
        ProxyFieldKind kind;
        QStringList path;
    };
    // obfs and obfsSecret both lie under the key obfs but are separate fields, one a choice and
    // the other a secret. This is how a single JSON key can be a fixed list for one type and free
    // text for another. wsHost shows the deepest path here, with three steps.
    const Case cases[] = {
        {F::password, ProxyFieldKind::secret, QStringList({"password"})},
        {F::alterId, ProxyFieldKind::number, QStringList({"alterId"})},
        {F::wsHost, ProxyFieldKind::text, QStringList({"ws-opts", "headers", "Host"})},
        {F::alpn, ProxyFieldKind::list, QStringList({"alpn"})},
        {F::obfs, ProxyFieldKind::choice, QStringList({"obfs"})},
        {F::obfsSecret, ProxyFieldKind::secret, QStringList({"obfs"})},
        {F::obfsMode, ProxyFieldKind::choice, QStringList({"obfs-opts", "mode"})},
        {F::reduceRtt, ProxyFieldKind::toggle, QStringList({"reduce-rtt"})},
        {F::ipVersion, ProxyFieldKind::choice, QStringList({"ip-version"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumName(c.field).toStdString());
        EXPECT_EQ(kind(c.field), c.kind);
        EXPECT_EQ(keyPath(c.field), c.path);
    }
}

// withPath is the basic edit step. It finds existing keys without regard to letter case, creates
// the maps it needs on the way down, and on removal takes away parents that become empty.
TEST(ProxyFieldEdit, PathWritesKeepSpellingDropEmptiesAndReplaceNonMaps)
{
    struct Case
    {
        const char *name;
        const char *map;
        QStringList path;
        // Null, the empty text and an empty map ask for removal; false, 0 and an empty list are
        // real values and are stored.
        Json value;
        const char *expected;
    };
    // In the first row the path ws-opts, path finds Ws-Opts and PATH, and only the value changes,
    // so the user's spelling and key order survive. In the row for nested parents, removing Host
    // empties headers, which in turn empties ws-opts, and only x is left. When ws-opts still has a
    // path, the climb stops after headers.
    const Case cases[] = {
        {"existing key in another case keeps its spelling and place", R"({"A": 1, "Ws-Opts": {"PATH": "/a"}, "z": 2})",
         QStringList({"ws-opts", "path"}), "/b", R"({"A": 1, "Ws-Opts": {"PATH": "/b"}, "z": 2})"},
        {"a new key goes last", R"({"b": 1})", QStringList({"a"}), "x", R"({"b": 1, "a": "x"})"},
        {"null removes", R"({"a": 1, "b": 2})", QStringList({"a"}), nullptr, R"({"b": 2})"},
        {"the empty text removes", R"({"a": "x"})", QStringList({"a"}), "", R"({})"},
        {"an empty map removes", R"({"a": {"b": 1}})", QStringList({"a"}), Json::object(), R"({})"},
        {"an empty list, false and 0 are stored", R"({})", QStringList({"a"}), Json::array(), R"({"a": []})"},
        {"false is stored", R"({})", QStringList({"a"}), false, R"({"a": false})"},
        {"0 is stored", R"({})", QStringList({"a"}), 0, R"({"a": 0})"},
        {"the last nested key takes its parents along", R"({"ws-opts": {"headers": {"Host": "h"}}, "x": 1})",
         QStringList({"ws-opts", "headers", "Host"}), nullptr, R"({"x": 1})"},
        {"other nested keys stay", R"({"ws-opts": {"path": "/", "headers": {"Host": "h"}}})",
         QStringList({"ws-opts", "headers", "host"}), nullptr, R"({"ws-opts": {"path": "/"}})"},
        {"a text where a map belongs is replaced", R"({"ws-opts": "broken"})", QStringList({"ws-opts", "path"}), "/",
         R"({"ws-opts": {"path": "/"}})"},
        {"removing under a text drops the text", R"({"ws-opts": "broken"})", QStringList({"ws-opts", "path"}), nullptr,
         R"({})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing dumped text makes the key order count, which matters for rows such as the one
        // where a new key goes last. The expected text is parsed first so that its spacing plays
        // no part.
        EXPECT_EQ(withPath(Json::parse(c.map), c.path, c.value).dump(), Json::parse(c.expected).dump());
    }
    // An empty path names no key to write, so it is a programming error and throws
    // std::logic_error instead of returning the map unchanged.
    try {
        (void)withPath(Json::object(), {}, 1);
        // Reached only if no exception was thrown; without it the case would pass silently.
        ADD_FAILURE() << "an empty path was accepted";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Pattern matching error");
    }
}

TEST(ProxyFieldEdit, ValuesAndFieldsKeepIdentityAndDropStaleOptions)
{
    const CustomProxy typed = proxyOf(R"({"name": "p", "type": "ss"})");
    // withValue addresses a top-level key by its name, not by a ProxyField. The empty text removes
    // the key, just as in withPath, and everything outside the definition is carried over.
    const CustomProxy untyped = withValue(typed, QStringLiteral("type"), "");
    EXPECT_EQ(untyped.definition.json().dump(), R"({"name":"p"})");
    EXPECT_EQ(untyped.id, typed.id);
    EXPECT_EQ(untyped.order, typed.order);
    EXPECT_EQ(untyped.emptyOptions, typed.emptyOptions);

    struct Case
    {
        const char *name;
        const char *definition;
        ProxyField field;
        Json value;
        const char *expected;
    };
    // Changing a field can withdraw options that depended on it. Going from ws to grpc withdraws
    // path and Host; with both gone ws-opts is empty and disappears, but an unknown max-early-data
    // keeps the block alive. Going from plugin obfs to shadow-tls removes only the mode, as both
    // plugins offer a host. The mtu row shows that a field the type does not offer is still
    // written and is not swept away by the same edit.
    const Case cases[] = {
        {"ws to grpc drops the ws options",
         R"({"type": "vmess", "network": "ws", "ws-opts": {"path": "/", "headers": {"Host": "h"}}})", F::network,
         "grpc", R"({"type": "vmess", "network": "grpc"})"},
        {"keys the schema does not know stay",
         R"({"type": "vmess", "network": "ws", "ws-opts": {"path": "/", "max-early-data": 2048}})", F::network,
         "grpc", R"({"type": "vmess", "network": "grpc", "ws-opts": {"max-early-data": 2048}})"},
        {"clearing obfs drops its password", R"({"type": "hysteria2", "obfs": "salamander", "obfs-password": "x"})",
         F::obfs, nullptr, R"({"type": "hysteria2"})"},
        {"a host-only plugin keeps the host",
         R"({"type": "ss", "plugin": "obfs", "plugin-opts": {"mode": "tls", "host": "h"}})", F::plugin, "shadow-tls",
         R"({"type": "ss", "plugin": "shadow-tls", "plugin-opts": {"host": "h"}})"},
        {"an empty text removes the key", R"({"type": "trojan", "sni": "s"})", F::sni, "", R"({"type": "trojan"})"},
        {"a field the type does not offer is still written", R"({"type": "trojan"})", F::mtu, 1400,
         R"({"type": "trojan", "mtu": 1400})"},
        {"a nested field goes into its block", R"({"type": "vless", "network": "ws"})", F::wsHost, "h",
         R"({"type": "vless", "network": "ws", "ws-opts": {"headers": {"Host": "h"}}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The field is given by its enumeration value and its key path decides where the value
        // lands, so wsHost ends up under ws-opts and headers.
        const CustomProxy edited = withField(proxyOf(c.definition), c.field, c.value);
        EXPECT_EQ(edited.definition.json().dump(), Json::parse(c.expected).dump());
        // Repeated for each row, because the clean-up of stale options must leave the proxy's
        // identity alone too.
        EXPECT_EQ(edited.id, 7);
        EXPECT_EQ(edited.order, QStringLiteral("a5"));
        EXPECT_EQ(edited.emptyOptions, OrderedSet<ProxyField>{ProxyField::tls});
    }
}

// A type change does more than write the type: it removes what only the old type offered, drops or
// replaces choices the new type refuses, and adds certain defaults.
TEST(ProxyFieldEdit, ChangingTheTypeCleansAndCompletes)
{
    struct Case
    {
        const char *name;
        const char *definition;
        const char *type;
        const char *expected;
    };
    // In the first row password and the plugin keys go because vmess has no such fields, while
    // udp, which the shown field lists do not contain, stays. The cipher aes-128-gcm is in the
    // vmess list and stays; aes-256-gcm is not and becomes auto. alterId is added as 0. The
    // network mkcp has no place in vless and is dropped without a replacement. A made-up
    // fingerprint survives, since both types share the same choices and the value is not tested
    // again.
    const Case cases[] = {
        {"a cipher vmess allows stays",
         R"({"name": "p", "type": "ss", "server": "s", "cipher": "aes-128-gcm", "password": "pw",
             "plugin": "obfs", "plugin-opts": {"mode": "tls"}, "udp": true})",
         "vmess", R"({"name": "p", "type": "vmess", "server": "s", "cipher": "aes-128-gcm", "udp": true, "alterId": 0})"},
        {"a cipher vmess refuses gives way to its default",
         R"({"name": "p", "type": "ss", "cipher": "aes-256-gcm", "password": "pw"})", "vmess",
         R"({"name": "p", "type": "vmess", "cipher": "auto", "alterId": 0})"},
        {"a network the new type lacks is dropped", R"({"type": "vmess", "network": "mkcp"})", "vless",
         R"({"type": "vless"})"},
        {"a shared network stays with its options",
         R"({"type": "vmess", "network": "ws", "ws-opts": {"path": "/"}})", "vless",
         R"({"type": "vless", "network": "ws", "ws-opts": {"path": "/"}})"},
        {"vmess to vless drops its main fields",
         R"({"type": "vmess", "uuid": "u", "alterId": 0, "cipher": "auto"})", "vless",
         R"({"type": "vless", "uuid": "u"})"},
        {"back to vmess adds the defaults", R"({"type": "vless", "uuid": "u"})", "vmess",
         R"({"type": "vmess", "uuid": "u", "cipher": "auto", "alterId": 0})"},
        {"unchanged choices keep even an unknown value",
         R"({"type": "vmess", "client-fingerprint": "made-up"})", "vless",
         R"({"type": "vless", "client-fingerprint": "made-up"})"},
        {"mieru gets a transport", R"({"type": "socks5"})", "mieru", R"({"type": "mieru", "transport": "TCP"})"},
        {"mieru keeps its transport", R"({"type": "socks5", "transport": "UDP"})", "mieru",
         R"({"type": "mieru", "transport": "UDP"})"},
        {"no type at all", R"({"type": "ss", "password": "pw", "tfo": true})", "",
         R"({"tfo": true})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The empty text is passed on as the new type; it removes the type key and leaves only
        // what remains valid for no type, such as tfo from the generic options.
        const CustomProxy changed = withType(proxyOf(c.definition), QString::fromUtf8(c.type));
        // Key order is compared here as well: defaults that were missing come after the existing
        // keys, with cipher ahead of alterId.
        EXPECT_EQ(changed.definition.json().dump(), Json::parse(c.expected).dump());
        EXPECT_EQ(changed.id, 7);
        EXPECT_EQ(changed.order, QStringLiteral("a5"));
        EXPECT_EQ(changed.emptyOptions, OrderedSet<ProxyField>{ProxyField::tls});
    }
    // Setting the type it already has changes nothing. The network value would not belong to ss,
    // yet it stays, so a repeated selection of the same type cannot lose data.
    const CustomProxy same = proxyOf(R"({"type": "ss", "network": "stale"})");
    EXPECT_EQ(withType(same, QStringLiteral("ss")).definition.json().dump(), same.definition.json().dump());
}

} // namespace proxyfieldschematest
