/*
 * Builds the tree of keys and values that a configuration of the proxy core may hold, for editor
 * completion to walk. Small functions build one block apiece as a function-local static on first
 * use and return that node afterwards; larger blocks call smaller ones, so the first request for
 * the root builds the tree from the leaves up. Leaves are free text, flags, fixed choices, or
 * roles, which stand for content that depends on the open document, such as the names it defines.
 * The nesting must stay free of cycles, because a static whose initialiser reaches itself again is
 * undefined behaviour.
 */
#include "app/editor_schema/clash_schema.h"

#include "app/editor_schema/proxy_listener_schema.h"
#include "app/models/clash_config/dns.h"
#include "app/models/clash_config/ntp.h"
#include "app/models/defaults.h"

using namespace Qt::Literals::StringLiterals;
using namespace yamlschema;

namespace {

// The resolver addresses offered in DNS lists: the system's defaults first,
// then common public resolvers over HTTPS, TLS, QUIC and plain UDP.
YamlNode resolver()
{
    // The defaults are read once, on the first call. The DNS block asks for this node seven times
    // and gets the same list; a default that changed later in the run would not appear in it.
    static const YamlNode node = [] {
        QList<QString> offered;
        // Keeps the first occurrence of an address and drops later ones, so the order of the loops
        // below decides the order of the list. With defaults A and B followed by fixed entries B
        // and C, the result is A, B, C.
        const auto add = [&offered](const QString& address) {
            if (!offered.contains(address))
                offered.append(address);
        };
        for (const QString& address : defaultDnsNameserver())
            add(address);
        for (const QString& address : {u"https://cloudflare-dns.com/dns-query"_s, u"https://doh.pub/dns-query"_s,
                 u"https://dns.alidns.com/dns-query"_s, u"tls://dns.google:853"_s, u"quic://dns.adguard-dns.com:853"_s})
            add(address);
        // These defaults come after the fixed addresses, so one that is already listed is skipped
        // here and keeps its earlier, higher place.
        for (const QString& address : defaultDnsDefaultNameserver())
            add(address);
        add(u"system"_s);
        add(u"dhcp://en0"_s);
        return oneOf(offered);
    }();
    return node;
}

// The first choice comes from defaultNtpServer() instead of a literal, so a change to that default
// reaches the suggestions without an edit here.
YamlNode timeServers()
{
    static const YamlNode node = oneOf({defaultNtpServer(), u"pool.ntp.org"_s});
    return node;
}

// Shared by proxy groups and provider health checks, so both places suggest the same address.
YamlNode testUrl()
{
    static const YamlNode node = oneOf({defaultTestUrl()});
    return node;
}

// Serves both the top-level proxies key and the payload of a proxy provider, so an entry is
// described the same way in either place.
YamlNode proxies()
{
    static const YamlNode node = list(proxyEntrySchema());
    return node;
}

YamlNode sniff()
{
    static const YamlNode node = [] {
        // One node is placed under all three protocol names, so a key added here becomes available
        // to HTTP, TLS and QUIC alike. The override-destination flag also exists one level up, in
        // snifferNode(), as a separate key.
        const YamlNode protocol = map({{u"ports"_s, list()}, {u"override-destination"_s, flag()}});
        return map({{u"HTTP"_s, protocol}, {u"TLS"_s, protocol}, {u"QUIC"_s, protocol}});
    }();
    return node;
}

// Declared ahead because some blocks use others defined further down: dnsNode() calls
// dnsFallbackFilterNode(), and proxyProvidersNode() calls healthCheckNode() and overrideNode().
// With these lines the definitions can stand in any order.
YamlNode externalControllerCorsNode();
YamlNode profileNode();
YamlNode geoxUrlNode();
YamlNode tlsNode();
YamlNode experimentalNode();
YamlNode dnsNode();
YamlNode dnsFallbackFilterNode();
YamlNode tunNode();
YamlNode snifferNode();
YamlNode ntpNode();
YamlNode tunnelsNode();
YamlNode tuicServerNode();
YamlNode iptablesNode();
YamlNode proxyProvidersNode();
YamlNode healthCheckNode();
YamlNode overrideNode();
YamlNode ruleProvidersNode();
YamlNode proxyGroupEntry();

// Calling list() without an argument says only that the value is a sequence and gives no schema
// for its elements, unlike list(resolver()), which also supplies the choices.
YamlNode externalControllerCorsNode()
{
    static const YamlNode node = map({{u"allow-origins"_s, list()}, {u"allow-private-network"_s, flag()}});
    return node;
}

YamlNode profileNode()
{
    static const YamlNode node = map({{u"store-selected"_s, flag()}, {u"store-fake-ip"_s, flag()}});
    return node;
}

YamlNode geoxUrlNode()
{
    static const YamlNode node
        = map({{u"geoip"_s, text()}, {u"geosite"_s, text()}, {u"mmdb"_s, text()}, {u"asn"_s, text()}});
    return node;
}

YamlNode tlsNode()
{
    static const YamlNode node = map({{u"certificate"_s, text()}, {u"private-key"_s, text()},
        {u"client-auth-type"_s, oneOf({u"request"_s, u"require-any"_s, u"verify-if-given"_s, u"require-and-verify"_s})},
        {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()}, {u"custom-certifactes"_s, list()}});
    return node;
}

YamlNode experimentalNode()
{
    static const YamlNode node = map(
        {{u"quic-go-disable-gso"_s, flag()}, {u"quic-go-disable-ecn"_s, flag()}, {u"dialer-ip4p-convert"_s, flag()}});
    return node;
}

// The five resolver lists and the two policy mappings draw on resolver(), so an address added
// there reaches all seven. The policies wrap the list in names(), because their keys are chosen by
// the user: under nameserver-policy, a key such as "+.example.com" matches no fixed field, yet its
// value is still completed as a list of resolvers.
YamlNode dnsNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"listen"_s, oneOf({u"0.0.0.0:1053"_s})},
        {u"listen-routing-mark"_s, text()}, {u"ipv6"_s, flag()}, {u"ipv6-timeout"_s, text()}, {u"prefer-h3"_s, flag()},
        {u"cache-algorithm"_s, oneOf({u"lru"_s, u"arc"_s})}, {u"cache-max-size"_s, text()}, {u"use-hosts"_s, flag()},
        {u"use-system-hosts"_s, flag()}, {u"respect-rules"_s, flag()},
        {u"enhanced-mode"_s, oneOf({u"fake-ip"_s, u"redir-host"_s, u"normal"_s})},
        {u"fake-ip-range"_s, oneOf({u"198.18.0.1/16"_s})}, {u"fake-ip-range6"_s, text()}, {u"fake-ip-filter"_s, list()},
        {u"fake-ip-filter-mode"_s, oneOf({u"blacklist"_s, u"whitelist"_s, u"rule"_s})}, {u"fake-ip-ttl"_s, text()},
        {u"default-nameserver"_s, list(resolver())}, {u"nameserver"_s, list(resolver())},
        {u"fallback"_s, list(resolver())}, {u"proxy-server-nameserver"_s, list(resolver())},
        {u"direct-nameserver"_s, list(resolver())}, {u"fallback-lazy-query"_s, flag()},
        {u"direct-nameserver-follow-policy"_s, flag()}, {u"nameserver-policy"_s, names(list(resolver()))},
        {u"proxy-server-nameserver-policy"_s, names(list(resolver()))},
        {u"fallback-filter"_s, dnsFallbackFilterNode()}});
    return node;
}

// Here geoip is a flag and geosite a list, while under geox-url both are text. The meaning of a
// key therefore depends on its path, and nodes cannot be looked up by key name alone.
YamlNode dnsFallbackFilterNode()
{
    static const YamlNode node = map({{u"geoip"_s, flag()}, {u"geoip-code"_s, oneOf({u"CN"_s})}, {u"geosite"_s, list()},
        {u"ipcidr"_s, list()}, {u"domain"_s, list()}});
    return node;
}

// The two address-set keys take the ruleProvider role, because their elements refer to rule
// providers by name and those names are known only from the document. The neighbouring
// route-address and route-exclude-address are plain lists without such a reference.
YamlNode tunNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()},
        {u"stack"_s, oneOf({u"mixed"_s, u"system"_s, u"gvisor"_s, u"mips"_s})}, {u"device"_s, text()},
        {u"dns-hijack"_s, list(oneOf({u"any:53"_s, u"tcp://any:53"_s}))}, {u"auto-route"_s, flag()},
        {u"auto-redirect"_s, flag()}, {u"auto-detect-interface"_s, flag()}, {u"strict-route"_s, flag()},
        {u"mtu"_s, text()}, {u"gso"_s, flag()}, {u"gso-max-size"_s, text()}, {u"udp-timeout"_s, text()},
        {u"endpoint-independent-nat"_s, flag()}, {u"disable-icmp-forwarding"_s, flag()},
        {u"iproute2-table-index"_s, text()}, {u"iproute2-rule-index"_s, text()}, {u"route-address"_s, list()},
        {u"route-exclude-address"_s, list()}, {u"route-address-set"_s, list(role(YamlScalar::ruleProvider))},
        {u"route-exclude-address-set"_s, list(role(YamlScalar::ruleProvider))}, {u"include-interface"_s, list()},
        {u"exclude-interface"_s, list()}, {u"include-uid"_s, list()}, {u"include-uid-range"_s, list()},
        {u"exclude-uid"_s, list()}, {u"exclude-uid-range"_s, list()}, {u"include-android-user"_s, list()},
        {u"include-package"_s, list()}, {u"exclude-package"_s, list()}, {u"inet6-address"_s, list()},
        {u"inet4-route-address"_s, list()}, {u"inet6-route-address"_s, list()},
        {u"inet4-route-exclude-address"_s, list()}, {u"inet6-route-exclude-address"_s, list()},
        {u"loopback-address"_s, list()}, {u"auto-redirect-input-mark"_s, text()},
        {u"auto-redirect-output-mark"_s, text()}, {u"auto-redirect-iproute2-fallback-rule-index"_s, text()},
        {u"exclude-src-port"_s, list()}, {u"exclude-src-port-range"_s, list()}, {u"exclude-dst-port"_s, list()},
        {u"exclude-dst-port-range"_s, list()}, {u"include-mac-address"_s, list()}, {u"exclude-mac-address"_s, list()},
        {u"icmp-timeout"_s, text()}, {u"congestion-controller"_s, oneOf({u"cubic"_s, u"reno"_s, u"bbr"_s, u"bbr3"_s})},
        {u"file-descriptor"_s, text()}, {u"recvmsgx"_s, flag()}, {u"sendmsgx"_s, flag()}});
    return node;
}

YamlNode snifferNode()
{
    static const YamlNode node
        = map({{u"enable"_s, flag()}, {u"force-dns-mapping"_s, flag()}, {u"parse-pure-ip"_s, flag()},
            {u"override-destination"_s, flag()}, {u"sniff"_s, sniff()}, {u"force-domain"_s, list()},
            {u"skip-domain"_s, list()}, {u"skip-src-address"_s, list()}, {u"skip-dst-address"_s, list()}});
    return node;
}

// The dialer-proxy key uses a role instead of fixed choices, since the possible outbounds depend
// on what the document defines.
YamlNode ntpNode()
{
    static const YamlNode node
        = map({{u"enable"_s, flag()}, {u"write-to-system"_s, flag()}, {u"server"_s, timeServers()}, {u"port"_s, text()},
            {u"interval"_s, text()}, {u"dialer-proxy"_s, role(YamlScalar::outbound)}});
    return node;
}

// Describes one tunnel, despite the plural name; clashSchema() wraps it in list(). Wrapping it
// here as well would describe a list of lists.
YamlNode tunnelsNode()
{
    static const YamlNode node = map({{u"network"_s, list(oneOf({u"tcp"_s, u"udp"_s}))}, {u"address"_s, text()},
        {u"target"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)}});
    return node;
}

// The congestion-controller choices differ from those of the same key in tunNode(), for example
// new_reno here and reno there, so the two lists are kept apart. The users mapping has free keys,
// each with a text value.
YamlNode tuicServerNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"listen"_s, text()}, {u"token"_s, list()},
        {u"users"_s, names(text())}, {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"alpn"_s, list()},
        {u"congestion-controller"_s, oneOf({u"bbr"_s, u"cubic"_s, u"new_reno"_s, u"bbr_meta_v1"_s, u"bbr_meta_v2"_s})},
        {u"cwnd"_s, text()}, {u"max-idle-time"_s, text()}, {u"authentication-timeout"_s, text()},
        {u"max-udp-relay-packet-size"_s, text()}});
    return node;
}

YamlNode iptablesNode()
{
    static const YamlNode node = map(
        {{u"enable"_s, flag()}, {u"inbound-interface"_s, text()}, {u"bypass"_s, list()}, {u"dns-redirect"_s, flag()}});
    return node;
}

// The first map holds the keys common to all groups; the second adds keys according to the value
// of type, so its keys must be spelled like the choices of type. A load-balance group gets
// strategy and hash-key on top of the common keys, while a fallback group has no entry in the
// second map and keeps the common keys alone.
YamlNode proxyGroupEntry()
{
    static const YamlNode node = variants(
        {{u"name"_s, text()}, {u"type"_s, oneOf({u"select"_s, u"url-test"_s, u"fallback"_s, u"load-balance"_s})},
            {u"proxies"_s, list(role(YamlScalar::policy))}, {u"use"_s, list(role(YamlScalar::proxyProvider))},
            {u"use-position"_s, names(text())}, {u"url"_s, testUrl()}, {u"interval"_s, text()}, {u"lazy"_s, flag()},
            {u"timeout"_s, text()}, {u"max-failed-times"_s, text()}, {u"empty-fallback"_s, role(YamlScalar::policy)},
            {u"expected-status"_s, text()}, {u"include-all"_s, flag()}, {u"include-all-proxies"_s, flag()},
            {u"include-all-providers"_s, flag()}, {u"filter"_s, text()}, {u"exclude-filter"_s, text()},
            {u"exclude-type"_s, text()}, {u"disable-udp"_s, flag()}, {u"hidden"_s, flag()}, {u"icon"_s, text()}},
        {{u"select"_s, {{u"default-selected"_s, role(YamlScalar::policy)}}},
            {u"url-test"_s, {{u"tolerance"_s, text()}}},
            {u"load-balance"_s,
                {{u"strategy"_s, oneOf({u"consistent-hashing"_s, u"round-robin"_s, u"sticky-sessions"_s})},
                    {u"hash-key"_s, oneOf({u"in-user"_s})}}}});
    return node;
}

// Describes a single provider; clashSchema() puts it under names(), where the key is the
// provider's own name. This is a plain map, not variants(), so the keys do not depend on type:
// payload belongs to the schema of an http provider as much as to that of an inline one. The
// header value maps free header names to lists.
YamlNode proxyProvidersNode()
{
    static const YamlNode node = map({{u"type"_s, oneOf({u"http"_s, u"file"_s, u"inline"_s})}, {u"url"_s, text()},
        {u"path"_s, text()}, {u"interval"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)},
        {u"dialer-proxy"_s, role(YamlScalar::outbound)}, {u"size-limit"_s, text()}, {u"header"_s, names(list())},
        {u"age-secret-key"_s, text()}, {u"health-check"_s, healthCheckNode()}, {u"override"_s, overrideNode()},
        {u"filter"_s, text()}, {u"exclude-filter"_s, text()}, {u"exclude-type"_s, text()}, {u"payload"_s, proxies()}});
    return node;
}

YamlNode healthCheckNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"url"_s, testUrl()}, {u"interval"_s, text()},
        {u"timeout"_s, text()}, {u"lazy"_s, flag()}, {u"expected-status"_s, text()}});
    return node;
}

// The proxy-name key holds a sequence of mappings, each with a pattern and a target, whereas
// override-expr is a sequence without an element schema.
YamlNode overrideNode()
{
    static const YamlNode node
        = map({{u"tfo"_s, flag()}, {u"mptcp"_s, flag()}, {u"udp"_s, flag()}, {u"udp-over-tcp"_s, flag()},
            {u"up"_s, text()}, {u"down"_s, text()}, {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()},
            {u"dialer-proxy"_s, role(YamlScalar::outbound)}, {u"interface-name"_s, text()}, {u"routing-mark"_s, text()},
            {u"ip-version"_s, oneOf({u"dual"_s, u"ipv4"_s, u"ipv6"_s, u"ipv4-prefer"_s, u"ipv6-prefer"_s})},
            {u"additional-prefix"_s, text()}, {u"additional-suffix"_s, text()},
            {u"proxy-name"_s, listOf({{u"pattern"_s, text()}, {u"target"_s, text()}})}, {u"override-expr"_s, list()}});
    return node;
}

// Describes a single provider, which clashSchema() places under names(). The payload elements have
// the role rulePayload, distinct from the role rule used for rules and sub-rules. The payload key
// is also looked up by its literal name in rulePayloadSchema(), so renaming it here requires the
// same change there.
YamlNode ruleProvidersNode()
{
    static const YamlNode node = map({{u"type"_s, oneOf({u"http"_s, u"file"_s, u"inline"_s})},
        {u"behavior"_s, oneOf({u"domain"_s, u"ipcidr"_s, u"classical"_s})},
        {u"format"_s, oneOf({u"yaml"_s, u"text"_s, u"mrs"_s})}, {u"url"_s, text()}, {u"path"_s, text()},
        {u"interval"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)}, {u"size-limit"_s, text()},
        {u"header"_s, names(list())}, {u"path-in-bundle"_s, text()},
        {u"payload"_s, list(role(YamlScalar::rulePayload))}});
    return node;
}

} // namespace

// Wrappers are chosen here by the shape of each section: list() where entries follow one another,
// as in proxy-groups, and names() where the user names them, as in proxy-providers. The sub-rules
// section combines both, a name leading to a list of rules. For example, the path proxy-providers,
// then any name, then health-check, then url ends at the node of testUrl().
YamlNode clashSchema()
{
    static const YamlNode node = map({{u"mixed-port"_s, text()}, {u"port"_s, text()}, {u"socks-port"_s, text()},
        {u"redir-port"_s, text()}, {u"tproxy-port"_s, text()}, {u"ss-config"_s, text()}, {u"vmess-config"_s, text()},
        {u"inbound-tfo"_s, flag()}, {u"inbound-mptcp"_s, flag()}, {u"allow-lan"_s, flag()},
        {u"bind-address"_s, oneOf({u"*"_s})}, {u"lan-allowed-ips"_s, list()}, {u"lan-disallowed-ips"_s, list()},
        {u"authentication"_s, list()}, {u"skip-auth-prefixes"_s, list()},
        {u"mode"_s, oneOf({u"rule"_s, u"global"_s, u"direct"_s})},
        {u"log-level"_s, oneOf({u"info"_s, u"warning"_s, u"error"_s, u"debug"_s, u"silent"_s})}, {u"ipv6"_s, flag()},
        {u"unified-delay"_s, flag()}, {u"tcp-concurrent"_s, flag()},
        {u"find-process-mode"_s, oneOf({u"strict"_s, u"always"_s, u"off"_s})}, {u"global-ua"_s, text()},
        {u"keep-alive-interval"_s, text()}, {u"keep-alive-idle"_s, text()}, {u"disable-keep-alive"_s, flag()},
        {u"interface-name"_s, text()}, {u"routing-mark"_s, text()}, {u"etag-support"_s, flag()},
        {u"external-controller"_s, oneOf({u"127.0.0.1:9090"_s})}, {u"external-controller-routing-mark"_s, text()},
        {u"external-controller-cors"_s, externalControllerCorsNode()}, {u"secret"_s, text()},
        {u"external-ui"_s, text()}, {u"external-ui-name"_s, text()}, {u"external-ui-url"_s, text()},
        {u"external-doh-server"_s, text()}, {u"profile"_s, profileNode()}, {u"geodata-mode"_s, flag()},
        {u"geodata-loader"_s, oneOf({u"memconservative"_s, u"standard"_s})},
        {u"geosite-matcher"_s, oneOf({u"succinct"_s, u"mph"_s})}, {u"geo-auto-update"_s, flag()},
        {u"geo-update-interval"_s, text()}, {u"geox-url"_s, geoxUrlNode()}, {u"hosts"_s, names(text())},
        {u"tls"_s, tlsNode()}, {u"experimental"_s, experimentalNode()}, {u"dns"_s, dnsNode()},
        {u"tun"_s, tunNode()}, {u"sniffer"_s, snifferNode()}, {u"ntp"_s, ntpNode()},
        {u"listeners"_s, list(listenerEntrySchema())}, {u"tunnels"_s, list(tunnelsNode())},
        {u"tuic-server"_s, tuicServerNode()}, {u"iptables"_s, iptablesNode()}, {u"proxies"_s, proxies()},
        {u"proxy-groups"_s, list(proxyGroupEntry())}, {u"proxy-providers"_s, names(proxyProvidersNode())},
        {u"rule-providers"_s, names(ruleProvidersNode())}, {u"rules"_s, list(role(YamlScalar::rule))},
        {u"sub-rules"_s, names(list(role(YamlScalar::rule)))}});
    return node;
}

// Takes the payload node out of the rule provider schema instead of building a second one, so a
// payload handled on its own follows the same description as one inside a full configuration. It
// needs only that one block, not the whole root.
YamlNode rulePayloadSchema()
{
    return ruleProvidersNode()->fields.value(u"payload"_s);
}
