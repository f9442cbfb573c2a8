/*
 * Answers what the proxy editor shows for a proxy and applies its edits. A static table holds the
 * main fields and required keys per type, while switches over the field decide the optional fields
 * and the choice lists. Since offers looks at current values as well as the type, changing one
 * field can show or hide others. Edits rebuild the definition through withPath; withField then
 * compares the options before and after to remove what the edit hid, and withType relies on
 * withField for the same clean-up.
 */
#include "app/models/clash_config/proxy_field_schema.h"

#include "app/enum/core_enums.h"
#include "app/foundation/records/record_json.h"

#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace proxy_field_schema_detail {

using F = ProxyField;

// Required keys are kept as definition keys, not as ProxyField values, because keys such as
// "server" and "port" are needed by types that do not list them among their fields.
struct TypeSchema
{
    QString type;
    QList<ProxyField> fields;
    QStringList requiredKeys;
};

// Decodes one byte per character, so the literals passed in must stay within Latin-1.
QStringList textsOf(std::initializer_list<std::string_view> texts)
{
    QStringList out;
    out.reserve(qsizetype(texts.size()));
    for (const std::string_view t : texts)
        out.append(QString::fromLatin1(t.data(), qsizetype(t.size())));
    return out;
}

// Built once on first use and never changed, which is what lets schemaOf hand out pointers into
// it. The order inside each field list is the order the editor shows.
const QList<TypeSchema> &typeSchemas()
{
    static const QList<TypeSchema> schemas{
        {"ss", {F::cipher, F::password}, {"server", "port", "password", "cipher"}},
        {"ssr",
         {F::cipher, F::protocol, F::obfs, F::password},
         {"server", "port", "password", "cipher", "obfs", "protocol"}},
        {"vmess", {F::cipher, F::alterId, F::uuid}, {"server", "port", "uuid", "alterId", "cipher"}},
        {"vless", {F::uuid}, {"server", "port", "uuid"}},
        {"tuic", {F::uuid, F::password}, {"server", "port"}},
        {"trojan", {F::password}, {"server", "port", "password"}},
        {"anytls", {F::password}, {"server", "port", "password"}},
        {"hysteria2", {F::password}, {"server"}},
        {"hysteria", {F::up, F::down, F::authStr}, {"server", "up", "down"}},
        {"snell", {F::psk}, {"server", "port", "psk"}},
        {"sudoku", {F::key}, {"server", "port", "key"}},
        {"wireguard", {F::privateKey, F::publicKey}, {"private-key"}},
        {"masque", {F::privateKey, F::publicKey}, {"server", "port", "private-key", "public-key"}},
        {"mieru", {F::transport, F::username, F::password}, {"server", "transport", "username", "password"}},
        {"socks5", {F::username, F::password}, {"server", "port"}},
        {"http", {F::username, F::password}, {"server", "port"}},
        {"ssh", {F::username, F::password}, {"server", "port", "username"}},
        {"shadowquic", {F::username, F::password}, {"server", "port"}},
        {"trusttunnel", {F::username, F::password}, {"server", "port"}},
        {"gost-relay", {F::username, F::password}, {"server", "port"}},
        {"openvpn", {F::username, F::password}, {"server", "port", "ca"}},
        {"zerotier", {}, {"network"}},
    };
    return schemas;
}

// Gives nullptr for a type without a row, which fields and requiredKeys turn into empty lists.
// Such a type can still have options: "tailscale" has no row, yet offers accepts the interface
// name for it.
const TypeSchema *schemaOf(const QString &type)
{
    for (const TypeSchema &schema : typeSchemas()) {
        if (schema.type == type)
            return &schema;
    }
    return nullptr;
}

bool isOneOf(const QString &type, std::initializer_list<std::string_view> types)
{
    for (const std::string_view t : types) {
        if (type == QLatin1String(t.data(), qsizetype(t.size())))
            return true;
    }
    return false;
}

// The value as a text when it is one.
std::optional<QString> textValue(const Json &value)
{
    // Checking first lets a number, a map or null count as "no text" instead of reaching the text
    // reader.
    if (!value.is_string())
        return std::nullopt;
    return rec::fromJsonText(value);
}

// A value that is not a text is never among the choices, even if it would print like one of them.
bool isAmong(const Json &value, const QStringList &choices)
{
    const auto text = textValue(value);
    return text && choices.contains(*text);
}

// Type defaults filled by a change of type, in this order.
QList<std::pair<ProxyField, Json>> typeDefaults(const QString &type)
{
    // withType applies these only to fields still null after its clean-up, so a value carried over
    // from the old type wins.
    if (type == u"vmess")
        return {{F::cipher, Json("auto")}, {F::alterId, Json(0)}};
    if (type == u"mieru")
        return {{F::transport, Json("TCP")}};
    return {};
}

// An empty list also means that the type has no network option at all; offers and usesNetwork both
// rely on this.
QStringList networkChoices(const QString &type)
{
    if (type == u"vmess")
        return textsOf({"tcp", "ws", "http", "h2", "grpc", "mekya", "mkcp"});
    if (type == u"vless")
        return textsOf({"tcp", "ws", "http", "h2", "grpc", "xhttp"});
    if (type == u"trojan")
        return textsOf({"tcp", "ws", "grpc"});
    return {};
}

// The lists overlap only in part, which decides what survives a change of type: from "ss" to
// "ssr", "aes-128-ctr" stays while "aes-128-gcm" is refused.
QStringList cipherChoices(const QString &type)
{
    if (type == u"ss")
        return textsOf({"aes-128-gcm", "aes-192-gcm", "aes-256-gcm", "chacha20-ietf-poly1305",
                        "xchacha20-ietf-poly1305", "2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm",
                        "2022-blake3-chacha20-poly1305", "aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb",
                        "aes-192-cfb", "aes-256-cfb", "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"});
    if (type == u"ssr")
        return textsOf({"aes-128-ctr", "aes-192-ctr", "aes-256-ctr", "aes-128-cfb", "aes-192-cfb", "aes-256-cfb",
                        "rc4-md5", "chacha20-ietf", "xchacha20", "chacha20", "none"});
    if (type == u"vmess")
        return textsOf({"auto", "aes-128-gcm", "chacha20-poly1305", "aes-128-cfb", "none", "zero"});
    return {};
}

// Taken from the enum, so a new IpVersion value shows up here without an edit.
QStringList ipVersionChoices()
{
    QStringList out;
    for (const IpVersion version : enumValues<IpVersion>())
        out.append(coreValue(version));
    return out;
}

} // namespace proxy_field_schema_detail

using namespace proxy_field_schema_detail;

namespace CustomProxyExt {

QList<ProxyField> fields(const CustomProxy &proxy)
{
    const TypeSchema *schema = schemaOf(proxy.type());
    return schema ? schema->fields : QList<ProxyField>{};
}

QStringList requiredKeys(const CustomProxy &proxy)
{
    const TypeSchema *schema = schemaOf(proxy.type());
    return schema ? schema->requiredKeys : QStringList{};
}

// Walking the enum gives the catalogue order. Leaving out the main fields keeps a field from being
// shown twice should offers accept one of them.
QList<ProxyField> options(const CustomProxy &proxy)
{
    const QList<ProxyField> main = fields(proxy);
    QList<ProxyField> out;
    for (const ProxyField field : enumValues<ProxyField>()) {
        if (!main.contains(field) && offers(proxy, field))
            out.append(field);
    }
    return out;
}

// Speaks of optional fields only, so false does not mean that the type lacks the field. The switch
// has no default on purpose of use: a compiler that warns about unhandled enumerators will point
// at a new field not yet placed here.
bool offers(const CustomProxy &proxy, ProxyField field)
{
    const QString type = proxy.type();
    switch (field) {
    // These appear only through the type table: "trojan" shows a password although the answer here
    // is false.
    case F::username:
    case F::password:
    case F::uuid:
    case F::psk:
    case F::key:
    case F::publicKey:
    case F::authStr:
    case F::cipher:
    case F::alterId:
    case F::transport:
        return false;
    // For "wireguard" and "masque" the private key is a main field, so only "ssh" has it as an
    // option.
    case F::privateKey:
    case F::privateKeyPassphrase:
        return type == u"ssh";
    case F::preSharedKey:
    case F::allowedIps:
        return type == u"wireguard";
    // Optional for "hysteria2" alone; "ssr" has obfs, and "hysteria" has up and down, among their
    // main fields.
    case F::obfs:
    case F::up:
    case F::down:
        return type == u"hysteria2";
    case F::obfsPassword:
        // Hangs on a value, not just the type: once obfs is cleared, withField removes the
        // password as well.
        return type == u"hysteria2" && !proxy.valueOf(F::obfs).is_null();
    case F::protocol:
    case F::obfsSecret:
        return type == u"hysteria";
    case F::network:
        return !networkChoices(type).isEmpty();
    case F::flow:
        return type == u"vless";
    case F::wsPath:
    case F::wsHost:
        return usesNetwork(proxy, u"ws");
    case F::grpcServiceName:
        return usesNetwork(proxy, u"grpc");
    case F::xhttpPath:
    case F::xhttpHost:
        return usesNetwork(proxy, u"xhttp");
    case F::tls:
        return isOneOf(type, {"socks5", "http", "vmess", "vless", "gost-relay"});
    // No type is in both this list and the one for servername, so a change from "trojan" to
    // "vless" drops the sni value and does not move it to the other field.
    case F::sni:
        return isOneOf(type, {"http", "trojan", "hysteria", "hysteria2", "tuic", "shadowquic", "gost-relay", "anytls",
                              "masque", "trusttunnel"});
    case F::servername:
        return isOneOf(type, {"vmess", "vless"});
    case F::alpn:
        return isOneOf(type, {"vmess", "vless", "trojan", "hysteria", "hysteria2", "tuic", "shadowquic", "anytls",
                              "trusttunnel"});
    case F::skipCertVerify:
        return isOneOf(type, {"socks5", "http", "vmess", "vless", "trojan", "hysteria", "hysteria2", "tuic",
                              "gost-relay", "anytls", "masque", "trusttunnel"});
    case F::clientFingerprint:
        return isOneOf(type, {"ss", "vmess", "vless", "snell", "trojan", "gost-relay", "anytls", "trusttunnel"});
    case F::realityPublicKey:
    case F::realityShortId:
        return isOneOf(type, {"vmess", "vless", "trojan"});
    case F::plugin:
    case F::udpOverTcp:
        return type == u"ss";
    case F::pluginMode:
        // pluginReads looks only at the plugin value, so the type has to be tested here.
        return type == u"ss" && pluginReads(proxy, u"mode");
    case F::pluginHost:
        return type == u"ss" && pluginReads(proxy, u"host");
    case F::protocolParam:
    case F::obfsParam:
        return type == u"ssr";
    case F::obfsMode:
    case F::obfsHost:
    case F::version:
        return type == u"snell";
    case F::ports:
    case F::hopInterval:
        return isOneOf(type, {"hysteria", "hysteria2"});
    case F::congestionController:
        return isOneOf(type, {"tuic", "shadowquic", "masque", "trusttunnel"});
    case F::udpRelayMode:
    case F::reduceRtt:
        return type == u"tuic";
    case F::ip:
    case F::ipv6:
    case F::dns:
    case F::remoteDnsResolve:
    case F::mtu:
        return isOneOf(type, {"wireguard", "masque"});
    case F::tfo:
    case F::mptcp:
        // Works by exclusion, so a type this code does not know is offered these fields too; a new
        // type that must not have them has to be added to the list.
        return !isOneOf(type, {"dns", "reject", "rematch", "hysteria", "hysteria2", "tuic", "wireguard", "shadowquic",
                               "masque", "tailscale", "zerotier", "easytier"});
    case F::interfaceName:
    case F::routingMark:
    case F::ipVersion:
        return !isOneOf(type, {"dns", "reject", "rematch"});
    }
    return false;
}

bool pluginReads(const CustomProxy &proxy, QStringView part)
{
    const auto plugin = textValue(proxy.valueOf(F::plugin));
    if (!plugin)
        return false;
    // The groups decide what survives a change of plugin: from "obfs" to "shadow-tls" the host
    // stays and the mode is removed. A plugin in none of the groups takes neither part.
    if (isOneOf(*plugin, {"obfs", "v2ray-plugin", "gost-plugin"}))
        return part == u"mode" || part == u"host";
    if (*plugin == u"kcptun")
        return part == u"mode";
    if (isOneOf(*plugin, {"shadow-tls", "restls", "jls"}))
        return part == u"host";
    return false;
}

bool usesNetwork(const CustomProxy &proxy, QStringView network)
{
    const auto value = textValue(proxy.valueOf(F::network));
    // The value alone is not enough: a "network: ws" left in an "ss" definition brings up no path
    // or host field, because that type has no networks.
    return value && *value == network && networkChoices(proxy.type()).contains(network);
}

// The empty list stands for free input, not for "nothing allowed". withType compares the lists of
// the old and new type to find values that no longer fit.
QStringList choicesOf(const CustomProxy &proxy, ProxyField field)
{
    const QString type = proxy.type();
    switch (field) {
    case F::cipher:
        return cipherChoices(type);
    // The same field has unrelated values in the two types, so "origin" from "ssr" is refused when
    // the proxy becomes "hysteria".
    case F::protocol:
        if (type == u"ssr")
            return textsOf({"origin", "auth_sha1_v4", "auth_aes128_md5", "auth_aes128_sha1", "auth_chain_a",
                            "auth_chain_b"});
        if (type == u"hysteria")
            return textsOf({"udp", "wechat-video", "faketcp"});
        return {};
    case F::obfs:
        if (type == u"ssr")
            return textsOf({"plain", "http_simple", "http_post", "random_head", "tls1.2_ticket_auth",
                            "tls1.2_ticket_fastauth"});
        if (type == u"hysteria2")
            return textsOf({"salamander", "gecko"});
        return {};
    case F::transport:
        return textsOf({"TCP", "UDP"});
    case F::network:
        return networkChoices(type);
    case F::flow:
        return textsOf({"xtls-rprx-vision"});
    // This list does not depend on the type, so a change of type never refuses the value; it goes
    // only when the new type does not offer the field.
    case F::clientFingerprint:
        return textsOf({"chrome", "firefox", "safari", "ios", "android", "edge", "360", "qq", "random", "chrome120",
                        "firefox120", "safari16", "none"});
    case F::plugin:
        return textsOf({"obfs", "v2ray-plugin", "gost-plugin", "shadow-tls", "restls", "jls", "kcptun"});
    case F::obfsMode:
        return textsOf({"http", "tls", "shadow-tls", "restls", "jls"});
    case F::congestionController:
        return textsOf({"cubic", "new_reno", "bbr", "bbr_meta_v1", "bbr_meta_v2"});
    case F::udpRelayMode:
        return textsOf({"native", "quic"});
    case F::ipVersion:
        return ipVersionChoices();
    default:
        return {};
    }
}

// Each level copies its map, lets the recursion edit the child with the rest of the path, then
// stores or erases the result, so emptiness travels upwards. Setting null at {"a", "b"} in {"a":
// {"b": 1}} makes the inner map empty, and the outer level then erases "a" as well.
Json withPath(const Json &map, const QStringList &path, const Json &value)
{
    // The steps below take path.first(), which needs at least one element.
    if (path.isEmpty())
        throw std::logic_error("Pattern matching error");
    Json copy = map.is_object() ? map : Json::object();
    // Reusing the spelling already in the map avoids a second key that differs only in letter
    // case.
    const std::string key = CustomProxy::keyIn(copy, path.first()).value_or(path.first()).toStdString();

    Json stored = value;
    if (path.size() > 1) {
        const auto it = copy.find(key);
        const Json nested = it != copy.end() && it->is_object() ? *it : Json::object();
        stored = withPath(nested, path.mid(1), value);
    }
    // Only null, the empty text and the empty map count as empty. A false, a 0 or an empty list is
    // stored, which the alterId default of 0 depends on.
    const bool empty = stored.is_null() || (stored.is_string() && stored.get_ref<const std::string &>().empty())
                       || (stored.is_object() && stored.empty());
    if (empty)
        copy.erase(key);
    else
        copy[key] = std::move(stored);
    return copy;
}

// Changes just this key and does not clean up options that the new value hides; withField does
// that.
CustomProxy withValue(const CustomProxy &proxy, const QString &key, const Json &value)
{
    return proxy.copyWith(
        [&](CustomProxy &p) { p.definition = JsonMap(withPath(proxy.definition.json(), {key}, value)); });
}

// Only options are compared, since the main fields depend on the type alone. One pass is enough
// because the fields others hang on (obfs, network, plugin) are themselves offered by type alone,
// so removing a hidden option cannot hide a further one.
CustomProxy withField(const CustomProxy &proxy, ProxyField field, const Json &value)
{
    const QList<ProxyField> offeredBefore = options(proxy);
    Json definition = withPath(proxy.definition.json(), keyPath(field), value);
    const QList<ProxyField> offeredAfter =
        options(proxy.copyWith([&](CustomProxy &p) { p.definition = JsonMap(definition); }));
    // Going from network "ws" to "grpc", the websocket path and host are offered before but not
    // after, so both are removed here.
    for (const ProxyField before : offeredBefore) {
        if (!offeredAfter.contains(before))
            definition = withPath(definition, keyPath(before), nullptr);
    }
    return proxy.copyWith([&](CustomProxy &p) { p.definition = JsonMap(std::move(definition)); });
}

CustomProxy withType(const CustomProxy &proxy, const QString &type)
{
    if (type == proxy.type())
        return proxy;
    // The type goes in first so that fields, options and choicesOf answer for the new type below.
    // Keys that belong to no ProxyField are not visited by the loop and stay as they are.
    CustomProxy working = withValue(proxy, QStringLiteral("type"), rec::toJsonText(type));
    for (const ProxyField field : enumValues<ProxyField>()) {
        // Read from the working copy at each step, because an earlier removal may have taken
        // dependent options with it.
        const Json value = working.valueOf(field);
        if (value.is_null())
            continue;
        const bool shown = fields(working).contains(field) || options(working).contains(field);
        const QStringList newChoices = choicesOf(working, field);
        // The lists must differ before a value can be refused. Without that test, free fields such
        // as a password, whose lists are both empty, would be dropped, and so would an unlisted
        // value where the list did not change.
        const bool refused = choicesOf(proxy, field) != newChoices && !isAmong(value, newChoices);
        if (!shown || refused)
            working = withField(working, field, nullptr);
    }
    // Runs after the clean-up so that refused values get replaced: from "ss" with "aes-256-gcm" to
    // "vmess", the cipher is removed above and becomes "auto" here, and alterId becomes 0. With
    // "aes-128-gcm" the cipher is kept.
    for (const auto &[field, value] : typeDefaults(type)) {
        if (working.valueOf(field).is_null())
            working = withField(working, field, value);
    }
    return working;
}

} // namespace CustomProxyExt
