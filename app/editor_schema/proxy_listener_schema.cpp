/*
 * Builds the schema trees for one entry of `proxies` and one entry of `listeners`. The two
 * exported functions each fill a table that pairs a `type` value with its fields, collect the type
 * names from it and hand both to variants(). The helpers supply value lists and nested blocks,
 * each kept in a function-local static that is built on the first call, together with the blocks
 * it calls. Those calls must stay free of cycles, since re-entering a static's own initialisation
 * is undefined behaviour.
 */
#include "app/editor_schema/proxy_listener_schema.h"

#include "app/editor_schema/clash_schema.h"

// The entries of `proxies` and `listeners`: a few common fields and the
// fields of each protocol under its `type`. Blocks used from several places
// are one node each (the builder interns equal nodes).

using namespace Qt::Literals::StringLiterals;
using namespace yamlschema;

namespace {

// Values of `ip-version`. That key is one of the dial fields in proxyEntrySchema(), so the list
// reaches the proxy types built with join() and not `dns`, `reject` or `rematch`, which spell out
// their own fields.
YamlNode ipVersions()
{
    // Initialisation of a local static is thread-safe in C++, so even concurrent first calls build
    // one node. The other helpers rely on the same rule.
    static const YamlNode node = oneOf({u"dual"_s, u"ipv4"_s, u"ipv6"_s, u"ipv4-prefer"_s, u"ipv6-prefer"_s});
    return node;
}

// Values of `client-fingerprint`, used by the proxy types that carry that key and by
// `download-settings`. The similar key `fingerprint` is a different field and takes free text, so
// this list must not be attached to it.
YamlNode fingerprints()
{
    static const YamlNode node = oneOf({u"chrome"_s, u"firefox"_s, u"safari"_s, u"ios"_s, u"android"_s, u"edge"_s,
        u"360"_s, u"qq"_s, u"random"_s, u"chrome120"_s, u"firefox120"_s, u"safari16"_s, u"none"_s});
    return node;
}

// Describes one protocol name, not the whole `alpn` value: callers wrap it as list(alpns()).
// Several blocks, among them the listeners and the `shadowquic` and `trusttunnel` proxies, use a
// plain list() for `alpn` instead, so a value added here does not show up there.
YamlNode alpns()
{
    static const YamlNode node = oneOf({u"h2"_s, u"http/1.1"_s, u"h3"_s});
    return node;
}

// Values of `congestion-controller` for the `tuic`, `shadowquic`, `masque` and `trusttunnel`
// proxies and for the listeners of the same names, except `masque`, which has no listener. The
// `tun` listener and the `ip-stack` block use the same key with the list of tcpCongestion(), which
// spells one value "reno" where this one has "new_reno".
YamlNode quicCongestion()
{
    static const YamlNode node = oneOf({u"bbr"_s, u"cubic"_s, u"new_reno"_s, u"bbr_meta_v1"_s, u"bbr_meta_v2"_s});
    return node;
}

// Values of `bbr-profile`. The key usually stands next to `congestion-controller`, but both
// `hysteria2` entries, proxy and listener, have the profile without a controller key, so the two
// lists are kept apart.
YamlNode bbrProfiles()
{
    static const YamlNode node = oneOf({u"conservative"_s, u"standard"_s, u"aggressive"_s});
    return node;
}

// Values of `congestion-controller` inside `ip-stack` and in the `tun` listener. The key alone
// does not tell which list applies: pick this one or quicCongestion() by the block that holds the
// key.
YamlNode tcpCongestion()
{
    static const YamlNode node = oneOf({u"cubic"_s, u"reno"_s, u"bbr"_s, u"bbr3"_s});
    return node;
}

// Values of `client-auth-type`, a key found in listeners and in no proxy type. Wherever it
// appears, `client-auth-cert` is listed beside it as free text, so a new listener with client
// authentication should get both keys.
YamlNode clientAuth()
{
    static const YamlNode node = oneOf({u"request"_s, u"require-any"_s, u"verify-if-given"_s, u"require-and-verify"_s});
    return node;
}

// Values of `header` in the two mkcp blocks, mkcpOptsNode() for proxies and mkcpConfigNode() for
// listeners. Both call this function, so the two sides cannot drift apart in this value.
YamlNode mkcpHeaders()
{
    static const YamlNode node = oneOf({u"none"_s, u"srtp"_s, u"utp"_s, u"wechat-video"_s, u"dtls"_s, u"wireguard"_s});
    return node;
}

// Values of `protocol` in smuxNode(). The block is called `smux` whichever of these is chosen, so
// "smux" is both the name of the block and one of its possible values.
YamlNode multiplexers()
{
    static const YamlNode node = oneOf({u"smux"_s, u"yamux"_s, u"h2mux"_s});
    return node;
}

// Shared by three keys of the `openvpn` proxy: `cipher` and `data-ciphers-fallback` take one
// value, while `data-ciphers` takes a list of them. The names are in upper case, unlike those in
// ssCiphers(), so the two lists cannot be merged: "AES-128-GCM" here is "aes-128-gcm" there.
YamlNode openVpnCiphers()
{
    static const YamlNode node = oneOf({u"AES-128-GCM"_s, u"AES-192-GCM"_s, u"AES-256-GCM"_s, u"AES-128-CBC"_s,
        u"AES-192-CBC"_s, u"AES-256-CBC"_s, u"CHACHA20-POLY1305"_s});
    return node;
}

// Values of `cipher` for the `ss` proxy and the `shadowsocks` listener. Two other places repeat
// parts of this list by hand: `ssr` has the last eleven of the nineteen values, from "aes-128-ctr"
// on, and the `method` of trojan's `ss-opts` and `ss-option` has the first five. A change here
// does not reach those copies.
YamlNode ssCiphers()
{
    static const YamlNode node = oneOf({u"aes-128-gcm"_s, u"aes-192-gcm"_s, u"aes-256-gcm"_s,
        u"chacha20-ietf-poly1305"_s, u"xchacha20-ietf-poly1305"_s, u"2022-blake3-aes-128-gcm"_s,
        u"2022-blake3-aes-256-gcm"_s, u"2022-blake3-chacha20-poly1305"_s, u"aes-128-ctr"_s, u"aes-192-ctr"_s,
        u"aes-256-ctr"_s, u"aes-128-cfb"_s, u"aes-192-cfb"_s, u"aes-256-cfb"_s, u"rc4-md5"_s, u"chacha20-ietf"_s,
        u"xchacha20"_s, u"chacha20"_s, u"none"_s});
    return node;
}

// Values of `mode` in ipStackNode(). The `stack` key of the `tun` listener has its own list, which
// shares "gvisor" and "mips" but offers "mixed" and "system" in place of "auto", so it does not
// call this function.
YamlNode stackModes()
{
    static const YamlNode node = oneOf({u"auto"_s, u"gvisor"_s, u"mips"_s});
    return node;
}

// Modes of the `sudoku` HTTP mask. The proxy uses them in `http-mask-mode` and in its `httpmask`
// block, and the listener in the same two places, so one edit here covers all four.
YamlNode obfsModes()
{
    static const YamlNode node = oneOf({u"legacy"_s, u"stream"_s, u"poll"_s, u"auto"_s, u"ws"_s});
    return node;
}

// The blocks are declared ahead because some call others that are defined further down:
// pluginOptsNode() needs echOptsNode(), and smuxNode() needs brutalOptsNode(). The declarations
// must stay inside this unnamed namespace, as one placed outside would name a different function.
// A new block needs a line here only if it is called above its definition.
YamlNode pluginOptsNode();
YamlNode smuxNode();
YamlNode echOptsNode();
YamlNode shadowTlsOptsNode();
YamlNode restlsOptsNode();
YamlNode jlsOptsNode();
YamlNode realityOptsNode();
YamlNode tlsmirrorOptsNode();
YamlNode wsOptsNode();
YamlNode httpOptsNode();
YamlNode h2OptsNode();
YamlNode grpcOptsNode();
YamlNode mkcpOptsNode();
YamlNode mekyaOptsNode();
YamlNode xhttpOptsNode();
YamlNode realmOptsNode();
YamlNode ipStackNode();
YamlNode peersNode();
YamlNode amneziaWgOptionNode();
YamlNode obfsOptsNode();
YamlNode httpmaskNode();
YamlNode realityConfigNode();
YamlNode muxOptionNode();
YamlNode shadowTlsNode();
YamlNode resTlsNode();
YamlNode jlsConfigNode();
YamlNode kcpTunNode();
YamlNode tlsmirrorConfigNode();
YamlNode mekyaConfigNode();
YamlNode mkcpConfigNode();
YamlNode xhttpConfigNode();
YamlNode realmOptsListenerNode();
YamlNode brutalOptsNode();
YamlNode deferInstanceDerivedWriteTimeNode();
YamlNode embeddedTrafficGeneratorNode();
YamlNode reuseSettingsNode();
YamlNode downloadSettingsNode();
YamlNode limitFallbackUploadNode();
YamlNode usersNode();
YamlNode handshakeNode();
YamlNode stepsNode();
YamlNode headersNode();

// The `plugin-opts` of an `ss` proxy. The options of all the values of `plugin` are merged in one
// flat map, because the node does not depend on which plugin is chosen. A key is thus known here
// even when the selected plugin has no use for it, and a key shared by several plugins, such as
// `mode` or `password`, must hold the values of each of them.
YamlNode pluginOptsNode()
{
    // `mode` joins the values of different plugins in one list: "http" and "tls" stand beside
    // "websocket" and beside "normal" to "fast3". The keys from `key` and `crypt` to `keepalive`
    // are repeated in kcpTunNode() for the listener, with the same fourteen `crypt` values, so
    // change both together. "manual" is a mode here and not there.
    static const YamlNode node = map(
        {{u"mode"_s,
             oneOf({u"http"_s, u"tls"_s, u"websocket"_s, u"normal"_s, u"fast"_s, u"fast2"_s, u"fast3"_s, u"manual"_s})},
            {u"host"_s, text()}, {u"path"_s, text()}, {u"tls"_s, flag()}, {u"headers"_s, names(text())},
            {u"mux"_s, flag()}, {u"v2ray-http-upgrade"_s, flag()}, {u"v2ray-http-upgrade-fast-open"_s, flag()},
            {u"alpn"_s, list()}, {u"ech-opts"_s, echOptsNode()}, {u"skip-cert-verify"_s, flag()},
            {u"name-cert-verify"_s, text()}, {u"certificate"_s, text()}, {u"private-key"_s, text()},
            {u"username"_s, text()}, {u"password"_s, text()}, {u"version"_s, oneOf({u"1"_s, u"2"_s, u"3"_s})},
            {u"fingerprint"_s, text()}, {u"version-hint"_s, oneOf({u"tls12"_s, u"tls13"_s})},
            {u"restls-script"_s, text()}, {u"key"_s, text()},
            {u"crypt"_s,
                oneOf({u"aes"_s, u"aes-128"_s, u"aes-192"_s, u"aes-128-gcm"_s, u"salsa20"_s, u"blowfish"_s,
                    u"twofish"_s, u"cast5"_s, u"3des"_s, u"tea"_s, u"xtea"_s, u"xor"_s, u"none"_s, u"null"_s})},
            {u"conn"_s, text()}, {u"autoexpire"_s, text()}, {u"scavengettl"_s, text()}, {u"mtu"_s, text()},
            {u"ratelimit"_s, text()}, {u"sndwnd"_s, text()}, {u"rcvwnd"_s, text()}, {u"datashard"_s, text()},
            {u"parityshard"_s, text()}, {u"dscp"_s, text()}, {u"nocomp"_s, flag()}, {u"acknodelay"_s, flag()},
            {u"nodelay"_s, text()}, {u"interval"_s, text()}, {u"resend"_s, text()}, {u"nc"_s, text()},
            {u"sockbuf"_s, text()}, {u"smuxver"_s, oneOf({u"1"_s, u"2"_s})}, {u"smuxbuf"_s, text()},
            {u"framesize"_s, text()}, {u"streambuf"_s, text()}, {u"keepalive"_s, text()}});
    return node;
}

// The `smux` block of the `ss`, `vmess`, `vless` and `trojan` proxies. Its listener counterpart is
// muxOptionNode(), which is much smaller and names the nested block `brutal` where this one says
// `brutal-opts`.
YamlNode smuxNode()
{
    static const YamlNode node = map({{u"enabled"_s, flag()}, {u"protocol"_s, multiplexers()},
        {u"max-connections"_s, text()}, {u"min-streams"_s, text()}, {u"max-streams"_s, text()}, {u"padding"_s, flag()},
        {u"statistic"_s, flag()}, {u"only-tcp"_s, flag()}, {u"brutal-opts"_s, brutalOptsNode()}});
    return node;
}

// The `ech-opts` block of the client side, used by proxy types, by `plugin-opts` and by
// `download-settings`. Listeners do not use it: they have a single text key `ech-key` instead.
YamlNode echOptsNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"config"_s, text()}, {u"query-server-name"_s, text()}});
    return node;
}

// The client's `shadow-tls-opts`, with one password. The listener's block is shadowTlsNode(),
// which adds users and handshake targets. Versions are given as strings because oneOf() takes
// text, so the 3 in `version: 3` is matched as "3".
YamlNode shadowTlsOptsNode()
{
    static const YamlNode node = map({{u"password"_s, text()}, {u"version"_s, oneOf({u"1"_s, u"2"_s, u"3"_s})}});
    return node;
}

// The client's `restls-opts`. The listener's resTlsNode() shares `password` and `restls-script`
// but has no `version-hint`, and its key is spelled `res-tls`, so neither the block nor the key
// can be copied from one side to the other.
YamlNode restlsOptsNode()
{
    static const YamlNode node = map(
        {{u"password"_s, text()}, {u"version-hint"_s, oneOf({u"tls12"_s, u"tls13"_s})}, {u"restls-script"_s, text()}});
    return node;
}

// The client's `jls-opts` holds a single pair of credentials. In jlsConfigNode() the same two keys
// sit in a `users` list, as a listener can serve several of them.
YamlNode jlsOptsNode()
{
    static const YamlNode node = map({{u"username"_s, text()}, {u"password"_s, text()}});
    return node;
}

// The client's `reality-opts`: a public key and one `short-id` as text. In realityConfigNode() the
// listener has the private key instead, and `short-id` is a list there, so the same key needs a
// different node on each side.
YamlNode realityOptsNode()
{
    static const YamlNode node
        = map({{u"public-key"_s, text()}, {u"short-id"_s, text()}, {u"support-x25519mlkem768"_s, flag()}});
    return node;
}

// The `tlsmirror-opts` of a `vmess` proxy. The listener's tlsmirrorConfigNode() repeats most of
// these keys but drops `embedded-traffic-generator` and adds `dest` and `proxy`. Only the
// write-time block is shared by a function; the padding and enrolment maps are written out in
// both, so a new key in one of them has to be added twice.
YamlNode tlsmirrorOptsNode()
{
    static const YamlNode node = map({{u"primary-key"_s, text()}, {u"explicit-nonce-ciphersuites"_s, list()},
        {u"defer-instance-derived-write-time"_s, deferInstanceDerivedWriteTimeNode()},
        {u"transport-layer-padding"_s, map({{u"enabled"_s, flag()}})},
        {u"connection-enrolment"_s,
            map({{u"primary-ingress-outbound"_s, text()}, {u"primary-egress-outbound"_s, text()}})},
        {u"embedded-traffic-generator"_s, embeddedTrafficGeneratorNode()},
        {u"sequence-watermarking-enabled"_s, flag()}});
    return node;
}

// The `ws-opts` of `vmess`, `vless` and `trojan`. `path` is one text and each header name has one
// text value. httpOptsNode() uses the same two keys with lists, so the nodes are not
// interchangeable. The two `v2ray-http-upgrade` flags also appear in pluginOptsNode().
YamlNode wsOptsNode()
{
    static const YamlNode node = map({{u"path"_s, text()}, {u"headers"_s, names(text())}, {u"max-early-data"_s, text()},
        {u"early-data-header-name"_s, text()}, {u"v2ray-http-upgrade"_s, flag()},
        {u"v2ray-http-upgrade-fast-open"_s, flag()}});
    return node;
}

// The `http-opts` of `vmess` and `vless`. `path` is a list and each header name maps to a list of
// values, for example `headers: { Connection: [keep-alive] }`, whereas in `ws-opts` both would be
// plain text.
YamlNode httpOptsNode()
{
    static const YamlNode node
        = map({{u"method"_s, oneOf({u"GET"_s, u"POST"_s})}, {u"path"_s, list()}, {u"headers"_s, names(list())}});
    return node;
}

// The `h2-opts` of `vmess` and `vless`. Here `host` is the list and `path` the single text, the
// reverse of what one would expect after reading `http-opts`, where `path` is the list.
YamlNode h2OptsNode()
{
    static const YamlNode node = map({{u"host"_s, list()}, {u"path"_s, text()}});
    return node;
}

// The `grpc-opts` of `vmess`, `vless` and `trojan`. The three stream limits have the same names as
// those in `smux`, but they belong to this block and are listed separately. Listeners have no such
// block and take `grpc-service-name` directly in the entry.
YamlNode grpcOptsNode()
{
    static const YamlNode node
        = map({{u"grpc-service-name"_s, text()}, {u"grpc-user-agent"_s, text()}, {u"ping-interval"_s, text()},
            {u"max-connections"_s, text()}, {u"min-streams"_s, text()}, {u"max-streams"_s, text()}});
    return node;
}

// Used twice: as `mkcp-opts` of a `vmess` proxy and as the `kcp` block inside mekyaOptsNode(). A
// key added here therefore appears in both. `congestion` is a flag in this block and not the name
// of a controller. The listener's mkcpConfigNode() has the same nine keys plus `enable`.
YamlNode mkcpOptsNode()
{
    static const YamlNode node = map({{u"mtu"_s, text()}, {u"tti"_s, text()}, {u"uplink-capacity"_s, text()},
        {u"downlink-capacity"_s, text()}, {u"congestion"_s, flag()}, {u"write-buffer"_s, text()},
        {u"read-buffer"_s, text()}, {u"seed"_s, text()}, {u"header"_s, mkcpHeaders()}});
    return node;
}

// The `mekya-opts` of a `vmess` proxy. Its first nine keys are repeated in mekyaConfigNode(), and
// the nested `kcp` differs: here it is mkcpOptsNode(), which has no `enable`, while the listener
// nests mkcpConfigNode(), which has one.
YamlNode mekyaOptsNode()
{
    static const YamlNode node = map({{u"url"_s, text()}, {u"h2-pool-size"_s, text()}, {u"max-write-delay"_s, text()},
        {u"max-request-size"_s, text()}, {u"polling-interval-initial"_s, text()}, {u"max-write-size"_s, text()},
        {u"max-write-duration-ms"_s, text()}, {u"max-simultaneous-write-connection"_s, text()},
        {u"packet-writing-buffer"_s, text()}, {u"kcp"_s, mkcpOptsNode()}});
    return node;
}

// The `xhttp-opts` of a `vless` proxy. `reuse-settings` can occur at two levels, here and inside
// `download-settings`, and both use reuseSettingsNode(). The nesting ends there, because
// downloadSettingsNode() has no `download-settings` of its own; calling back into this function
// from it would re-enter this static while it is being built.
YamlNode xhttpOptsNode()
{
    // The values of `session-table` differ by letter case alone in several instances: "hex" and
    // "HEX", "base36" and "BASE36", and three spellings of "alphabet". They are separate choices,
    // so the list must not be folded to one case or stripped of what look like duplicates. The
    // placement lists also differ from key to key: "queryInHeader" belongs to the padding only,
    // and "body" to the uplink data only.
    static const YamlNode node = map({{u"path"_s, text()}, {u"host"_s, text()},
        {u"mode"_s, oneOf({u"auto"_s, u"packet-up"_s, u"stream-up"_s, u"stream-one"_s})}, {u"headers"_s, names(text())},
        {u"no-grpc-header"_s, flag()}, {u"x-padding-bytes"_s, text()}, {u"x-padding-obfs-mode"_s, flag()},
        {u"x-padding-key"_s, text()}, {u"x-padding-header"_s, text()},
        {u"x-padding-placement"_s, oneOf({u"queryInHeader"_s, u"header"_s, u"cookie"_s, u"query"_s})},
        {u"x-padding-method"_s, oneOf({u"repeat-x"_s, u"tokenish"_s})}, {u"uplink-http-method"_s, text()},
        {u"session-placement"_s, oneOf({u"path"_s, u"query"_s, u"header"_s, u"cookie"_s})}, {u"session-key"_s, text()},
        {u"session-table"_s,
            oneOf({u"uuid"_s, u"number"_s, u"hex"_s, u"HEX"_s, u"alphabet"_s, u"Alphabet"_s, u"ALPHABET"_s, u"base36"_s,
                u"BASE36"_s, u"Base62"_s})},
        {u"session-length"_s, text()}, {u"seq-placement"_s, oneOf({u"path"_s, u"query"_s, u"header"_s, u"cookie"_s})},
        {u"seq-key"_s, text()}, {u"uplink-data-placement"_s, oneOf({u"body"_s, u"header"_s, u"cookie"_s})},
        {u"uplink-data-key"_s, text()}, {u"uplink-chunk-size"_s, text()}, {u"sc-max-each-post-bytes"_s, text()},
        {u"sc-min-posts-interval-ms"_s, text()}, {u"reuse-settings"_s, reuseSettingsNode()},
        {u"download-settings"_s, downloadSettingsNode()}});
    return node;
}

// The `realm-opts` of a `hysteria2` proxy. The listener has its own version in
// realmOptsListenerNode(), equal in its twelve keys but with `proxy` added. The TLS keys here
// belong to the realm server's block and stand apart from the keys of the same names in the proxy
// entry itself.
YamlNode realmOptsNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"server-url"_s, text()}, {u"token"_s, text()},
        {u"realm-id"_s, text()}, {u"stun-servers"_s, list()}, {u"sni"_s, text()}, {u"alpn"_s, list()},
        {u"fingerprint"_s, text()}, {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()},
        {u"certificate"_s, text()}, {u"private-key"_s, text()}});
    return node;
}

// The `ip-stack` block of the `wireguard`, `masque`, `openvpn` and `zerotier` proxies. `mode` and
// `congestion-controller` come from lists made for this use, not from the QUIC list, even in
// `masque`, whose entry also has a `congestion-controller` with the QUIC values one level higher.
YamlNode ipStackNode()
{
    static const YamlNode node = map({{u"mode"_s, stackModes()}, {u"congestion-controller"_s, tcpCongestion()}});
    return node;
}

// One element of the `peers` list of a `wireguard` proxy; the caller wraps it in list(). Its six
// keys also exist in the entry itself, so a single peer can be written without the list. The
// `peers` of `easytier` is unrelated and is a plain list().
YamlNode peersNode()
{
    static const YamlNode node = map({{u"server"_s, text()}, {u"port"_s, text()}, {u"public-key"_s, text()},
        {u"pre-shared-key"_s, text()}, {u"reserved"_s, list()}, {u"allowed-ips"_s, list()}});
    return node;
}

// The `amnezia-wg-option` of a `wireguard` proxy. The numbered keys are written out one by one, so
// a further number needs its own entry. The keys `h2` and `h3` are field names here and have
// nothing to do with the `alpn` values of the same spelling. Except for the two flags at the end,
// the values are free text.
YamlNode amneziaWgOptionNode()
{
    static const YamlNode node = map({{u"jc"_s, text()}, {u"jmin"_s, text()}, {u"jmax"_s, text()}, {u"s1"_s, text()},
        {u"s2"_s, text()}, {u"h1"_s, text()}, {u"h2"_s, text()}, {u"h3"_s, text()}, {u"h4"_s, text()},
        {u"version"_s, text()}, {u"s3"_s, text()}, {u"s4"_s, text()}, {u"i1"_s, text()}, {u"i2"_s, text()},
        {u"i3"_s, text()}, {u"i4"_s, text()}, {u"i5"_s, text()}, {u"header-protection-key"_s, text()},
        {u"content-padding-addition"_s, text()}, {u"rekey-after-time"_s, text()}, {u"rekey-timeout"_s, text()},
        {u"reject-after-time"_s, text()}, {u"keepalive-timeout"_s, text()}, {u"max-handshake-attempts"_s, text()},
        {u"random-trailers"_s, flag()}, {u"disable-cookies"_s, flag()}});
    return node;
}

// The `obfs-opts` of a `snell` proxy. One map holds the fields of all five modes, so `host` and
// `restls-script` are both known whatever `mode` says. The `snell` listener is split differently:
// its `obfs-opts` has only "http" and "tls" with a host, and the remaining three modes have blocks
// of their own beside it.
YamlNode obfsOptsNode()
{
    static const YamlNode node = map({{u"mode"_s, oneOf({u"http"_s, u"tls"_s, u"shadow-tls"_s, u"restls"_s, u"jls"_s})},
        {u"host"_s, text()}, {u"alpn"_s, list()}, {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()},
        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"username"_s, text()}, {u"password"_s, text()},
        {u"version"_s, oneOf({u"1"_s, u"2"_s, u"3"_s})}, {u"fingerprint"_s, text()},
        {u"version-hint"_s, oneOf({u"tls12"_s, u"tls13"_s})}, {u"restls-script"_s, text()}});
    return node;
}

// The `httpmask` block of a `sudoku` proxy. The entry also has flat keys for these settings, for
// example `http-mask-mode` for `mode` here. Mind the sense of the switch: the flat `http-mask`
// turns the mask on, while `disable` in this block turns it off. The listener writes a smaller map
// of its own with three of these keys.
YamlNode httpmaskNode()
{
    static const YamlNode node = map({{u"disable"_s, flag()}, {u"mode"_s, obfsModes()}, {u"tls"_s, flag()},
        {u"host"_s, text()}, {u"path-root"_s, text()}, {u"multiplex"_s, oneOf({u"off"_s, u"auto"_s, u"on"_s})}});
    return node;
}

// The `reality-config` of the `mixed`, `socks`, `http`, `vmess`, `vless` and `trojan` listeners.
// `proxy` has the outbound role, unlike `dest` beside it, which is free text.
YamlNode realityConfigNode()
{
    // The download limit is spelled out with the same three keys as limitFallbackUploadNode(). If
    // a key is added to one of them, the other has to follow by hand.
    static const YamlNode node = map({{u"dest"_s, text()}, {u"private-key"_s, text()}, {u"short-id"_s, list()},
        {u"server-names"_s, list()}, {u"max-time-difference"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)},
        {u"limit-fallback-upload"_s, limitFallbackUploadNode()},
        {u"limit-fallback-download"_s,
            map({{u"after-bytes"_s, text()}, {u"bytes-per-sec"_s, text()}, {u"burst-bytes-per-sec"_s, text()}})}});
    return node;
}

// The `mux-option` block of eight listeners, from `shadowsocks` to `sudoku`. The nested `brutal`
// has the same keys as brutalOptsNode() but is written here in place, so the proxy and listener
// sides must be kept equal by hand.
YamlNode muxOptionNode()
{
    static const YamlNode node = map(
        {{u"padding"_s, flag()}, {u"brutal"_s, map({{u"enabled"_s, flag()}, {u"up"_s, text()}, {u"down"_s, text()}})}});
    return node;
}

// The `shadow-tls` block shared by the `shadowsocks`, `snell`, `vmess`, `vless`, `trojan` and
// `anytls` listeners. It has both a single `password` and a `users` list, and both one `handshake`
// target and a table of targets by server name.
YamlNode shadowTlsNode()
{
    // The `users` entries use `name`, not `username` as in most other listeners, which is why they
    // have their own usersNode(). In `handshake-for-server-name` the keys are free server names,
    // and the value under each has the same `dest` and `proxy` as handshakeNode(); a field added
    // to one should be added to the other.
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"version"_s, oneOf({u"1"_s, u"2"_s, u"3"_s})},
        {u"password"_s, text()}, {u"users"_s, list(usersNode())}, {u"handshake"_s, handshakeNode()},
        {u"handshake-for-server-name"_s, names(map({{u"dest"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)}}))},
        {u"strict-mode"_s, flag()}, {u"wildcard-sni"_s, oneOf({u"authed"_s, u"all"_s, u"off"_s})}});
    return node;
}

// The `res-tls` block, present in the same six listeners as shadowTlsNode(). It has one password
// and no user list. `min-record-len` and `rate-limit` have no counterpart in the client's
// restlsOptsNode().
YamlNode resTlsNode()
{
    static const YamlNode node
        = map({{u"enable"_s, flag()}, {u"dest"_s, text()}, {u"password"_s, text()}, {u"restls-script"_s, text()},
            {u"min-record-len"_s, text()}, {u"rate-limit"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)}});
    return node;
}

// The `jls-config` block, found beside `shadow-tls` and `res-tls` in the same six listeners. Its
// users have `username` and `password`, so usersNode(), which says `name`, does not fit and the
// fields are given in place.
YamlNode jlsConfigNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()},
        {u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})}, {u"sni"_s, text()},
        {u"dest"_s, text()}, {u"alpn"_s, list()}, {u"proxy"_s, role(YamlScalar::outbound)}, {u"rate-limit"_s, text()}});
    return node;
}

// The `kcp-tun` block of the `shadowsocks` listener. The proxy side has no such block: there these
// keys lie directly in `plugin-opts`, mixed with those of other plugins, and take effect through
// the choice of `plugin`. Here the block has its own `enable`.
YamlNode kcpTunNode()
{
    // Because this block serves one purpose, `mode` can leave out the values that pluginOptsNode()
    // needs for other plugins, such as "websocket". `smuxver` takes "1" or "2" on both sides,
    // while the sizes and intervals are free text without a range check in the schema.
    static const YamlNode node = map({{u"enable"_s, flag()},
        {u"mode"_s, oneOf({u"normal"_s, u"fast"_s, u"fast2"_s, u"fast3"_s})}, {u"key"_s, text()},
        {u"crypt"_s,
            oneOf({u"aes"_s, u"aes-128"_s, u"aes-192"_s, u"aes-128-gcm"_s, u"salsa20"_s, u"blowfish"_s, u"twofish"_s,
                u"cast5"_s, u"3des"_s, u"tea"_s, u"xtea"_s, u"xor"_s, u"none"_s, u"null"_s})},
        {u"conn"_s, text()}, {u"autoexpire"_s, text()}, {u"scavengettl"_s, text()}, {u"mtu"_s, text()},
        {u"ratelimit"_s, text()}, {u"sndwnd"_s, text()}, {u"rcvwnd"_s, text()}, {u"datashard"_s, text()},
        {u"parityshard"_s, text()}, {u"dscp"_s, text()}, {u"nocomp"_s, flag()}, {u"acknodelay"_s, flag()},
        {u"nodelay"_s, text()}, {u"interval"_s, text()}, {u"resend"_s, text()}, {u"nc"_s, text()},
        {u"sockbuf"_s, text()}, {u"smuxver"_s, oneOf({u"1"_s, u"2"_s})}, {u"smuxbuf"_s, text()},
        {u"framesize"_s, text()}, {u"streambuf"_s, text()}, {u"keepalive"_s, text()}});
    return node;
}

// The `tlsmirror-config` of the `vmess` listener. There is no `enable` key, unlike in
// mekyaConfigNode() and mkcpConfigNode(), which sit beside it in the same entry. See
// tlsmirrorOptsNode() for the parts that are repeated there.
YamlNode tlsmirrorConfigNode()
{
    static const YamlNode node = map({{u"primary-key"_s, text()}, {u"dest"_s, text()},
        {u"proxy"_s, role(YamlScalar::outbound)}, {u"explicit-nonce-ciphersuites"_s, list()},
        {u"defer-instance-derived-write-time"_s, deferInstanceDerivedWriteTimeNode()},
        {u"transport-layer-padding"_s, map({{u"enabled"_s, flag()}})},
        {u"connection-enrolment"_s,
            map({{u"primary-ingress-outbound"_s, text()}, {u"primary-egress-outbound"_s, text()}})},
        {u"sequence-watermarking-enabled"_s, flag()}});
    return node;
}

// The `mekya-config` of the `vmess` listener. `enable` can occur at two depths, once for this
// block and once inside `kcp`, since that part reuses mkcpConfigNode() unchanged.
YamlNode mekyaConfigNode()
{
    static const YamlNode node
        = map({{u"enable"_s, flag()}, {u"url"_s, text()}, {u"h2-pool-size"_s, text()}, {u"max-write-delay"_s, text()},
            {u"max-request-size"_s, text()}, {u"polling-interval-initial"_s, text()}, {u"max-write-size"_s, text()},
            {u"max-write-duration-ms"_s, text()}, {u"max-simultaneous-write-connection"_s, text()},
            {u"packet-writing-buffer"_s, text()}, {u"kcp"_s, mkcpConfigNode()}});
    return node;
}

// Serves as `mkcp-config` of the `vmess` listener and as `kcp` inside mekyaConfigNode(). Its keys
// besides `enable` match mkcpOptsNode(), so a tuning key added on one side normally belongs on the
// other as well.
YamlNode mkcpConfigNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"mtu"_s, text()}, {u"tti"_s, text()},
        {u"uplink-capacity"_s, text()}, {u"downlink-capacity"_s, text()}, {u"congestion"_s, flag()},
        {u"write-buffer"_s, text()}, {u"read-buffer"_s, text()}, {u"seed"_s, text()}, {u"header"_s, mkcpHeaders()}});
    return node;
}

// The `xhttp-config` of the `vless` listener. It is not a copy of xhttpOptsNode(): it has
// `no-sse-header` where the client has `no-grpc-header`, it adds `sc-stream-up-server-secs` and
// `sc-max-buffered-posts`, and it leaves out the connection reuse and download blocks. Compare key
// by key before carrying a change from one to the other.
YamlNode xhttpConfigNode()
{
    static const YamlNode node = map({{u"path"_s, text()}, {u"host"_s, text()},
        {u"mode"_s, oneOf({u"auto"_s, u"packet-up"_s, u"stream-up"_s, u"stream-one"_s})}, {u"no-sse-header"_s, flag()},
        {u"x-padding-bytes"_s, text()}, {u"x-padding-obfs-mode"_s, flag()}, {u"x-padding-key"_s, text()},
        {u"x-padding-header"_s, text()}, {u"x-padding-placement"_s, text()},
        {u"x-padding-method"_s, oneOf({u"repeat-x"_s, u"tokenish"_s})}, {u"uplink-http-method"_s, text()},
        {u"session-placement"_s, oneOf({u"path"_s, u"query"_s, u"header"_s, u"cookie"_s})}, {u"session-key"_s, text()},
        {u"seq-placement"_s, oneOf({u"path"_s, u"query"_s, u"header"_s, u"cookie"_s})}, {u"seq-key"_s, text()},
        {u"uplink-data-placement"_s, oneOf({u"body"_s, u"header"_s, u"cookie"_s})}, {u"uplink-data-key"_s, text()},
        {u"uplink-chunk-size"_s, text()}, {u"sc-stream-up-server-secs"_s, text()}, {u"sc-max-buffered-posts"_s, text()},
        {u"sc-max-each-post-bytes"_s, text()}});
    return node;
}

// The `realm-opts` of the `hysteria2` listener. The key has the same name as in the proxy entry,
// but the node is separate because a listener can name an outbound in `proxy`, while a proxy entry
// already has `dialer-proxy` among its dial fields.
YamlNode realmOptsListenerNode()
{
    static const YamlNode node = map({{u"enable"_s, flag()}, {u"server-url"_s, text()}, {u"token"_s, text()},
        {u"realm-id"_s, text()}, {u"stun-servers"_s, list()}, {u"sni"_s, text()}, {u"alpn"_s, list()},
        {u"fingerprint"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)}, {u"skip-cert-verify"_s, flag()},
        {u"name-cert-verify"_s, text()}, {u"certificate"_s, text()}, {u"private-key"_s, text()}});
    return node;
}

// The `brutal-opts` block inside smuxNode(). `up` and `down` are free text, as they are in the
// `hysteria2` entries, so the schema places no unit or range on them.
YamlNode brutalOptsNode()
{
    static const YamlNode node = map({{u"enabled"_s, flag()}, {u"up"_s, text()}, {u"down"_s, text()}});
    return node;
}

// Used under `defer-instance-derived-write-time` by the client and the listener block of
// tlsmirror. The same pair of keys is written out again for `wait-time` in stepsNode(), so a third
// key would have to be added in both places.
YamlNode deferInstanceDerivedWriteTimeNode()
{
    static const YamlNode node
        = map({{u"base-nanoseconds"_s, text()}, {u"uniform-random-multiplier-nanoseconds"_s, text()}});
    return node;
}

// Wraps the list of steps for tlsmirrorOptsNode(). It is the start of a chain that is built on the
// first call: this node needs stepsNode(), which needs headersNode().
YamlNode embeddedTrafficGeneratorNode()
{
    static const YamlNode node = map({{u"steps"_s, list(stepsNode())}});
    return node;
}

// The `reuse-settings` block, used by xhttpOptsNode() and again by downloadSettingsNode(), so the
// download side can have its own limits under the same names. The prefixes `c-` and `h-` are part
// of the keys and must be kept as they are.
YamlNode reuseSettingsNode()
{
    static const YamlNode node = map({{u"max-concurrency"_s, text()}, {u"max-connections"_s, text()},
        {u"c-max-reuse-times"_s, text()}, {u"h-max-request-times"_s, text()}, {u"h-max-reusable-secs"_s, text()},
        {u"h-keep-alive-period"_s, text()}});
    return node;
}

// The `download-settings` block inside `xhttp-opts`. It names a second server for the download
// side, so it repeats connection and TLS keys of the `vless` entry that contains it. They are
// listed here again because this block is not built with join() and gets none of the dial fields.
YamlNode downloadSettingsNode()
{
    // The TLS keys use the same nodes as in the `vless` entry, including fingerprints() and
    // list(alpns()), so the values match on both levels. A new TLS block for `vless` does not
    // appear here by itself and has to be added to this map too.
    static const YamlNode node
        = map({{u"server"_s, text()}, {u"port"_s, text()}, {u"path"_s, text()}, {u"host"_s, text()},
            {u"headers"_s, names(text())}, {u"reuse-settings"_s, reuseSettingsNode()}, {u"tls"_s, flag()},
            {u"servername"_s, text()}, {u"client-fingerprint"_s, fingerprints()}, {u"alpn"_s, list(alpns())},
            {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
            {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"ech-opts"_s, echOptsNode()},
            {u"shadow-tls-opts"_s, shadowTlsOptsNode()}, {u"restls-opts"_s, restlsOptsNode()},
            {u"jls-opts"_s, jlsOptsNode()}, {u"reality-opts"_s, realityOptsNode()}});
    return node;
}

// The `limit-fallback-upload` part of realityConfigNode(). Despite the name, its three keys say
// nothing about a direction; the download limit has the same ones but is written in place there.
YamlNode limitFallbackUploadNode()
{
    static const YamlNode node
        = map({{u"after-bytes"_s, text()}, {u"bytes-per-sec"_s, text()}, {u"burst-bytes-per-sec"_s, text()}});
    return node;
}

// One user of the listener's `shadow-tls` block. Do not use it for the other `users` lists: those
// that hold credentials as maps call the first key `username`, and some listeners use a plain map
// from user to text instead.
YamlNode usersNode()
{
    static const YamlNode node = map({{u"name"_s, text()}, {u"password"_s, text()}});
    return node;
}

// One handshake target for shadowTlsNode(). `proxy` has the outbound role, as it does in the other
// listener blocks that pair it with `dest`.
YamlNode handshakeNode()
{
    static const YamlNode node = map({{u"dest"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)}});
    return node;
}

// One element of `steps` in the traffic generator. A step can lead to others through `next-step`,
// but only by the text in `goto-location`; the schema does not nest steps within steps, so
// building this node does not call itself.
YamlNode stepsNode()
{
    // `headers` is a list of maps with `name` and `value` here, and not the table of header names
    // used in `ws-opts`. A header is thus written `- { name: Accept, value: text }` and not
    // `Accept: text`.
    static const YamlNode node = map({{u"name"_s, text()}, {u"host"_s, text()}, {u"path"_s, text()},
        {u"method"_s, text()}, {u"headers"_s, list(headersNode())},
        {u"next-step"_s, listOf({{u"weight"_s, text()}, {u"goto-location"_s, text()}})},
        {u"connection-ready"_s, flag()}, {u"connection-recall-exit"_s, flag()},
        {u"wait-time"_s, map({{u"base-nanoseconds"_s, text()}, {u"uniform-random-multiplier-nanoseconds"_s, text()}})},
        {u"h2-do-not-wait-for-download-finish"_s, flag()}});
    return node;
}

// One header of a step. `value` takes a single text and `values` a list; both are known at once,
// as the schema does not express that they are alternatives.
YamlNode headersNode()
{
    static const YamlNode node = map({{u"name"_s, text()}, {u"value"_s, text()}, {u"values"_s, list()}});
    return node;
}

} // namespace

// Returns the node for one entry of `proxies`. The fields after `name` and `type` depend on the
// value of `type`. Most types start from a common set of dial fields and add their own, while the
// nested blocks come from the helpers above, which are built during the first call of this
// function.
YamlNode proxyEntrySchema()
{
    // The immediately called lambda lets the table be filled step by step while the result stays
    // const. `dial`, the table and the name list are temporary and are gone once the node is
    // built.
    static const YamlNode node = [] {
        // The nine fields most proxy types share. `dialer-proxy` has the outbound role, as it
        // refers to another proxy by name. A key added here reaches each type built with join() at
        // once, so types that lack it must then name it in the last argument of join().
        const YamlFields dial {{u"server"_s, text()}, {u"port"_s, text()}, {u"udp"_s, flag()}, {u"tfo"_s, flag()},
            {u"mptcp"_s, flag()}, {u"ip-version"_s, ipVersions()}, {u"interface-name"_s, text()},
            {u"routing-mark"_s, text()}, {u"dialer-proxy"_s, role(YamlScalar::outbound)}};
        // Each row pairs a `type` value with its complete fields. The last argument of join()
        // names dial keys the type does not have: `hysteria2` drops `udp`, `tfo` and `mptcp` and
        // keeps six of the nine, while `easytier`, `tailscale` and `zerotier` also go without
        // `server` and `port`. `direct` adds nothing and keeps five. `dns` and `reject` have no
        // fields beyond the common two, and `rematch` lists just its own. Keep the `network`
        // values and the `*-opts` blocks of a type in step.
        std::vector<YamlSchema::Variant> types {
            {u"ss"_s,
                join(dial,
                    {{u"cipher"_s, ssCiphers()}, {u"password"_s, text()}, {u"udp-over-tcp"_s, flag()},
                        {u"udp-over-tcp-version"_s, oneOf({u"1"_s, u"2"_s})}, {u"client-fingerprint"_s, fingerprints()},
                        {u"plugin"_s,
                            oneOf({u"obfs"_s, u"v2ray-plugin"_s, u"gost-plugin"_s, u"shadow-tls"_s, u"restls"_s,
                                u"jls"_s, u"kcptun"_s})},
                        {u"plugin-opts"_s, pluginOptsNode()}, {u"smux"_s, smuxNode()}},
                    {})},
            {u"ssr"_s,
                join(dial,
                    {{u"cipher"_s,
                         oneOf({u"aes-128-ctr"_s, u"aes-192-ctr"_s, u"aes-256-ctr"_s, u"aes-128-cfb"_s,
                             u"aes-192-cfb"_s, u"aes-256-cfb"_s, u"rc4-md5"_s, u"chacha20-ietf"_s, u"xchacha20"_s,
                             u"chacha20"_s, u"none"_s})},
                        {u"password"_s, text()},
                        {u"obfs"_s,
                            oneOf({u"plain"_s, u"http_simple"_s, u"http_post"_s, u"random_head"_s,
                                u"tls1.2_ticket_auth"_s, u"tls1.2_ticket_fastauth"_s})},
                        {u"obfs-param"_s, text()},
                        {u"protocol"_s,
                            oneOf({u"origin"_s, u"auth_sha1_v4"_s, u"auth_aes128_md5"_s, u"auth_aes128_sha1"_s,
                                u"auth_chain_a"_s, u"auth_chain_b"_s})},
                        {u"protocol-param"_s, text()}},
                    {})},
            {u"vmess"_s,
                join(dial,
                    {{u"uuid"_s, text()}, {u"alterId"_s, text()},
                        {u"cipher"_s,
                            oneOf({u"auto"_s, u"none"_s, u"zero"_s, u"aes-128-gcm"_s, u"chacha20-poly1305"_s,
                                u"aes-128-cfb"_s})},
                        {u"packet-encoding"_s, oneOf({u"packetaddr"_s, u"xudp"_s})}, {u"global-padding"_s, flag()},
                        {u"authenticated-length"_s, flag()}, {u"tls"_s, flag()}, {u"servername"_s, text()},
                        {u"client-fingerprint"_s, fingerprints()}, {u"alpn"_s, list(alpns())},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"ech-opts"_s, echOptsNode()},
                        {u"shadow-tls-opts"_s, shadowTlsOptsNode()}, {u"restls-opts"_s, restlsOptsNode()},
                        {u"jls-opts"_s, jlsOptsNode()}, {u"reality-opts"_s, realityOptsNode()},
                        {u"tlsmirror-opts"_s, tlsmirrorOptsNode()},
                        {u"network"_s,
                            oneOf({u"tcp"_s, u"ws"_s, u"http"_s, u"h2"_s, u"grpc"_s, u"mekya"_s, u"mkcp"_s})},
                        {u"ws-opts"_s, wsOptsNode()}, {u"http-opts"_s, httpOptsNode()},
                        {u"h2-opts"_s, h2OptsNode()}, {u"grpc-opts"_s, grpcOptsNode()},
                        {u"mkcp-opts"_s, mkcpOptsNode()}, {u"mekya-opts"_s, mekyaOptsNode()},
                        {u"smux"_s, smuxNode()}},
                    {})},
            {u"vless"_s,
                join(dial,
                    {{u"uuid"_s, text()}, {u"flow"_s, oneOf({u"xtls-rprx-vision"_s})}, {u"encryption"_s, text()},
                        {u"packet-encoding"_s, oneOf({u"packetaddr"_s, u"xudp"_s})}, {u"tls"_s, flag()},
                        {u"servername"_s, text()}, {u"client-fingerprint"_s, fingerprints()},
                        {u"alpn"_s, list(alpns())}, {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()},
                        {u"fingerprint"_s, text()}, {u"certificate"_s, text()}, {u"private-key"_s, text()},
                        {u"ech-opts"_s, echOptsNode()}, {u"shadow-tls-opts"_s, shadowTlsOptsNode()},
                        {u"restls-opts"_s, restlsOptsNode()}, {u"jls-opts"_s, jlsOptsNode()},
                        {u"reality-opts"_s, realityOptsNode()},
                        {u"network"_s, oneOf({u"tcp"_s, u"ws"_s, u"http"_s, u"h2"_s, u"grpc"_s, u"xhttp"_s})},
                        {u"ws-opts"_s, wsOptsNode()}, {u"http-opts"_s, httpOptsNode()},
                        {u"h2-opts"_s, h2OptsNode()}, {u"grpc-opts"_s, grpcOptsNode()},
                        {u"xhttp-opts"_s, xhttpOptsNode()}, {u"smux"_s, smuxNode()}},
                    {})},
            {u"trojan"_s,
                join(dial,
                    {{u"password"_s, text()},
                        {u"ss-opts"_s,
                            map({{u"enabled"_s, flag()},
                                {u"method"_s,
                                    oneOf({u"aes-128-gcm"_s, u"aes-192-gcm"_s, u"aes-256-gcm"_s,
                                        u"chacha20-ietf-poly1305"_s, u"xchacha20-ietf-poly1305"_s})},
                                {u"password"_s, text()}})},
                        {u"client-fingerprint"_s, fingerprints()}, {u"sni"_s, text()}, {u"alpn"_s, list(alpns())},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"ech-opts"_s, echOptsNode()},
                        {u"shadow-tls-opts"_s, shadowTlsOptsNode()}, {u"restls-opts"_s, restlsOptsNode()},
                        {u"jls-opts"_s, jlsOptsNode()}, {u"reality-opts"_s, realityOptsNode()},
                        {u"network"_s, oneOf({u"tcp"_s, u"ws"_s, u"grpc"_s})}, {u"ws-opts"_s, wsOptsNode()},
                        {u"grpc-opts"_s, grpcOptsNode()}, {u"smux"_s, smuxNode()}},
                    {})},
            {u"anytls"_s,
                join(dial,
                    {{u"password"_s, text()}, {u"idle-session-check-interval"_s, text()},
                        {u"idle-session-timeout"_s, text()}, {u"min-idle-session"_s, text()},
                        {u"client-metadata"_s, text()}, {u"disable-reuse"_s, flag()},
                        {u"client-fingerprint"_s, fingerprints()}, {u"sni"_s, text()}, {u"alpn"_s, list(alpns())},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"ech-opts"_s, echOptsNode()},
                        {u"shadow-tls-opts"_s, shadowTlsOptsNode()}, {u"restls-opts"_s, restlsOptsNode()},
                        {u"jls-opts"_s, jlsOptsNode()}},
                    {})},
            {u"hysteria2"_s,
                join(dial,
                    {{u"ports"_s, text()}, {u"password"_s, text()}, {u"up"_s, text()}, {u"down"_s, text()},
                        {u"obfs"_s, oneOf({u"salamander"_s, u"gecko"_s})}, {u"obfs-password"_s, text()},
                        {u"obfs-min-packet-size"_s, text()}, {u"obfs-max-packet-size"_s, text()},
                        {u"hop-interval"_s, text()}, {u"bbr-profile"_s, bbrProfiles()}, {u"cwnd"_s, text()},
                        {u"udp-mtu"_s, text()}, {u"handshake-timeout"_s, text()},
                        {u"initial-stream-receive-window"_s, text()}, {u"max-stream-receive-window"_s, text()},
                        {u"initial-connection-receive-window"_s, text()}, {u"max-connection-receive-window"_s, text()},
                        {u"realm-opts"_s, realmOptsNode()}, {u"sni"_s, text()}, {u"alpn"_s, list(alpns())},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"ech-opts"_s, echOptsNode()}},
                    {u"udp"_s, u"tfo"_s, u"mptcp"_s})},
            {u"hysteria"_s,
                join(dial,
                    {{u"ports"_s, text()}, {u"auth-str"_s, text()}, {u"auth"_s, text()},
                        {u"protocol"_s, oneOf({u"udp"_s, u"wechat-video"_s, u"faketcp"_s})}, {u"obfs"_s, text()},
                        {u"up"_s, text()}, {u"down"_s, text()}, {u"recv-window-conn"_s, text()},
                        {u"recv-window"_s, text()}, {u"disable-mtu-discovery"_s, flag()}, {u"fast-open"_s, flag()},
                        {u"hop-interval"_s, text()}, {u"sni"_s, text()}, {u"alpn"_s, list(alpns())},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"ech-opts"_s, echOptsNode()}},
                    {u"udp"_s, u"tfo"_s, u"mptcp"_s})},
            {u"tuic"_s,
                join(dial,
                    {{u"uuid"_s, text()}, {u"password"_s, text()}, {u"token"_s, text()}, {u"ip"_s, text()},
                        {u"heartbeat-interval"_s, text()}, {u"disable-sni"_s, flag()}, {u"reduce-rtt"_s, flag()},
                        {u"request-timeout"_s, text()}, {u"udp-relay-mode"_s, oneOf({u"native"_s, u"quic"_s})},
                        {u"congestion-controller"_s, quicCongestion()}, {u"bbr-profile"_s, bbrProfiles()},
                        {u"max-udp-relay-packet-size"_s, text()}, {u"fast-open"_s, flag()},
                        {u"max-open-streams"_s, text()}, {u"cwnd"_s, text()}, {u"recv-window-conn"_s, text()},
                        {u"recv-window"_s, text()}, {u"disable-mtu-discovery"_s, flag()},
                        {u"max-datagram-frame-size"_s, text()}, {u"udp-over-stream"_s, flag()},
                        {u"udp-over-stream-version"_s, oneOf({u"1"_s, u"2"_s})}, {u"sni"_s, text()},
                        {u"alpn"_s, list(alpns())}, {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()},
                        {u"fingerprint"_s, text()}, {u"certificate"_s, text()}, {u"private-key"_s, text()},
                        {u"ech-opts"_s, echOptsNode()}},
                    {u"udp"_s, u"tfo"_s, u"mptcp"_s})},
            {u"wireguard"_s,
                join(dial,
                    {{u"ip"_s, text()}, {u"ipv6"_s, text()}, {u"private-key"_s, text()}, {u"public-key"_s, text()},
                        {u"pre-shared-key"_s, text()}, {u"reserved"_s, list()}, {u"mtu"_s, text()},
                        {u"workers"_s, text()}, {u"refresh-server-ip-interval"_s, text()},
                        {u"ip-stack"_s, ipStackNode()}, {u"allowed-ips"_s, list()},
                        {u"persistent-keepalive"_s, text()}, {u"remote-dns-resolve"_s, flag()}, {u"dns"_s, list()},
                        {u"peers"_s, list(peersNode())}, {u"amnezia-wg-option"_s, amneziaWgOptionNode()}},
                    {u"tfo"_s, u"mptcp"_s})},
            {u"socks5"_s,
                join(dial,
                    {{u"username"_s, text()}, {u"password"_s, text()}, {u"tls"_s, flag()}, {u"fingerprint"_s, text()},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"certificate"_s, text()},
                        {u"private-key"_s, text()}},
                    {})},
            {u"http"_s,
                join(dial,
                    {{u"username"_s, text()}, {u"password"_s, text()}, {u"tls"_s, flag()}, {u"sni"_s, text()},
                        {u"fingerprint"_s, text()}, {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"headers"_s, names(text())}},
                    {u"udp"_s})},
            {u"snell"_s,
                join(dial,
                    {{u"psk"_s, text()}, {u"version"_s, oneOf({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s})},
                        {u"reuse"_s, flag()}, {u"client-fingerprint"_s, fingerprints()},
                        {u"obfs-opts"_s, obfsOptsNode()}},
                    {})},
            {u"ssh"_s,
                join(dial,
                    {{u"username"_s, text()}, {u"password"_s, text()}, {u"private-key"_s, text()},
                        {u"private-key-passphrase"_s, text()}, {u"host-key"_s, list()},
                        {u"host-key-algorithms"_s, list()}},
                    {u"udp"_s})},
            {u"mieru"_s,
                join(dial,
                    {{u"port-range"_s, text()}, {u"transport"_s, oneOf({u"TCP"_s, u"UDP"_s})}, {u"username"_s, text()},
                        {u"password"_s, text()},
                        {u"multiplexing"_s,
                            oneOf({u"MULTIPLEXING_DEFAULT"_s, u"MULTIPLEXING_OFF"_s, u"MULTIPLEXING_LOW"_s,
                                u"MULTIPLEXING_MIDDLE"_s, u"MULTIPLEXING_HIGH"_s})},
                        {u"handshake-mode"_s,
                            oneOf({u"HANDSHAKE_DEFAULT"_s, u"HANDSHAKE_STANDARD"_s, u"HANDSHAKE_NO_WAIT"_s})},
                        {u"traffic-pattern"_s, text()}},
                    {})},
            {u"easytier"_s,
                join(dial,
                    {{u"network-name"_s, text()}, {u"network-secret"_s, text()}, {u"hostname"_s, text()},
                        {u"ipv4"_s, text()}, {u"dhcp"_s, flag()}, {u"peers"_s, list()}, {u"listeners"_s, list()},
                        {u"no-listener"_s, flag()}, {u"mapped-listeners"_s, list()}, {u"exit-nodes"_s, list()},
                        {u"proxy-networks"_s, list()}, {u"instance-name"_s, text()}, {u"state-dir"_s, text()},
                        {u"accept-dns"_s, flag()}, {u"enable-exit-node"_s, flag()}, {u"enable-encryption"_s, flag()},
                        {u"encryption-algorithm"_s, text()}, {u"private-mode"_s, flag()}, {u"latency-first"_s, flag()},
                        {u"disable-p2p"_s, flag()}, {u"enable-kcp-proxy"_s, flag()}, {u"disable-kcp-input"_s, flag()},
                        {u"enable-quic-proxy"_s, flag()}, {u"disable-quic-input"_s, flag()}, {u"mtu"_s, text()},
                        {u"tld-dns-zone"_s, text()}, {u"secure-mode"_s, flag()}, {u"local-private-key"_s, text()},
                        {u"local-public-key"_s, text()}},
                    {u"server"_s, u"port"_s, u"tfo"_s, u"mptcp"_s})},
            {u"shadowquic"_s,
                join(dial,
                    {{u"username"_s, text()}, {u"password"_s, text()}, {u"sni"_s, text()}, {u"alpn"_s, list()},
                        {u"quic-versions"_s, list(oneOf({u"v1"_s, u"v2"_s}))}, {u"udp-over-stream"_s, flag()},
                        {u"zero-rtt"_s, flag()}, {u"disable-mtu-discovery"_s, flag()},
                        {u"congestion-controller"_s, quicCongestion()}, {u"bbr-profile"_s, bbrProfiles()},
                        {u"cwnd"_s, text()}, {u"up"_s, text()}, {u"down"_s, text()}, {u"keep-alive-interval"_s, text()},
                        {u"recv-window-conn"_s, text()}, {u"recv-window"_s, text()},
                        {u"max-datagram-frame-size"_s, text()}, {u"max-open-streams"_s, text()}},
                    {u"udp"_s, u"tfo"_s, u"mptcp"_s})},
            {u"gost-relay"_s,
                join(dial,
                    {{u"username"_s, text()}, {u"password"_s, text()}, {u"forward"_s, flag()}, {u"mux"_s, flag()},
                        {u"tls"_s, flag()}, {u"sni"_s, text()}, {u"skip-cert-verify"_s, flag()},
                        {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()}, {u"certificate"_s, text()},
                        {u"private-key"_s, text()}, {u"client-fingerprint"_s, fingerprints()}},
                    {})},
            {u"sudoku"_s,
                join(dial,
                    {{u"key"_s, text()},
                        {u"aead-method"_s, oneOf({u"aes-128-gcm"_s, u"chacha20-poly1305"_s, u"none"_s})},
                        {u"padding-min"_s, text()}, {u"padding-max"_s, text()},
                        {u"table-type"_s,
                            oneOf({u"prefer_ascii"_s, u"prefer_entropy"_s, u"up_ascii_down_entropy"_s,
                                u"up_entropy_down_ascii"_s})},
                        {u"custom-table"_s, text()}, {u"custom-tables"_s, list()}, {u"enable-pure-downlink"_s, flag()},
                        {u"multiplex"_s, oneOf({u"off"_s, u"auto"_s, u"on"_s})}, {u"http-mask"_s, flag()},
                        {u"http-mask-mode"_s, obfsModes()}, {u"http-mask-tls"_s, flag()}, {u"http-mask-host"_s, text()},
                        {u"path-root"_s, text()}, {u"httpmask"_s, httpmaskNode()}},
                    {u"udp"_s})},
            {u"masque"_s,
                join(dial,
                    {{u"private-key"_s, text()}, {u"public-key"_s, text()}, {u"ip"_s, text()}, {u"ipv6"_s, text()},
                        {u"uri"_s, text()}, {u"sni"_s, text()}, {u"skip-cert-verify"_s, flag()},
                        {u"network"_s, oneOf({u"h2"_s, u"h3-l4proxy"_s})},
                        {u"congestion-controller"_s, quicCongestion()}, {u"bbr-profile"_s, bbrProfiles()},
                        {u"cwnd"_s, text()}, {u"mtu"_s, text()}, {u"handshake-timeout"_s, text()},
                        {u"ip-stack"_s, ipStackNode()}, {u"remote-dns-resolve"_s, flag()}, {u"dns"_s, list()}},
                    {u"tfo"_s, u"mptcp"_s})},
            {u"trusttunnel"_s,
                join(dial,
                    {{u"username"_s, text()}, {u"password"_s, text()}, {u"sni"_s, text()}, {u"alpn"_s, list()},
                        {u"skip-cert-verify"_s, flag()}, {u"name-cert-verify"_s, text()}, {u"fingerprint"_s, text()},
                        {u"certificate"_s, text()}, {u"private-key"_s, text()},
                        {u"client-fingerprint"_s, fingerprints()}, {u"ech-opts"_s, echOptsNode()},
                        {u"quic"_s, flag()}, {u"congestion-controller"_s, quicCongestion()},
                        {u"bbr-profile"_s, bbrProfiles()}, {u"cwnd"_s, text()}, {u"health-check"_s, flag()},
                        {u"max-connections"_s, text()}, {u"min-streams"_s, text()}, {u"max-streams"_s, text()}},
                    {})},
            {u"openvpn"_s,
                join(dial,
                    {{u"proto"_s, oneOf({u"udp"_s, u"tcp"_s})}, {u"dev"_s, oneOf({u"tun"_s})}, {u"ca"_s, text()},
                        {u"cert"_s, text()}, {u"key"_s, text()}, {u"tls-auth"_s, text()}, {u"tls-crypt"_s, text()},
                        {u"tls-crypt-v2"_s, text()}, {u"key-direction"_s, oneOf({u"0"_s, u"1"_s})},
                        {u"username"_s, text()}, {u"password"_s, text()}, {u"cipher"_s, openVpnCiphers()},
                        {u"data-ciphers"_s, list(openVpnCiphers())}, {u"data-ciphers-fallback"_s, openVpnCiphers()},
                        {u"auth"_s, oneOf({u"MD5"_s, u"SHA1"_s, u"SHA256"_s, u"SHA384"_s, u"SHA512"_s})},
                        {u"comp-lzo"_s, oneOf({u"yes"_s, u"adaptive"_s})}, {u"peer-info"_s, names(text())},
                        {u"ping"_s, text()}, {u"ping-restart"_s, text()}, {u"tran-window"_s, text()},
                        {u"handshake-timeout"_s, text()}, {u"mtu"_s, text()}, {u"ip-stack"_s, ipStackNode()},
                        {u"remote-dns-resolve"_s, flag()}, {u"dns"_s, list()}},
                    {})},
            {u"tailscale"_s,
                join(dial,
                    {{u"hostname"_s, text()}, {u"auth-key"_s, text()}, {u"control-url"_s, text()},
                        {u"state-dir"_s, text()}, {u"ephemeral"_s, flag()}, {u"accept-routes"_s, flag()},
                        {u"exit-node"_s, text()}, {u"exit-node-allow-lan-access"_s, flag()}},
                    {u"server"_s, u"port"_s, u"tfo"_s, u"mptcp"_s})},
            {u"zerotier"_s,
                join(dial,
                    {{u"network"_s, text()}, {u"state-dir"_s, text()}, {u"identity-secret"_s, text()},
                        {u"planet"_s, text()}, {u"orbit"_s, listOf({{u"world"_s, text()}, {u"seed"_s, text()}})},
                        {u"mtu"_s, text()}, {u"physical-mtu"_s, text()}, {u"primary-port"_s, text()},
                        {u"secondary-port"_s, text()}, {u"low-bandwidth"_s, flag()}, {u"encrypted-hello"_s, flag()},
                        {u"tcp-fallback-mode"_s, oneOf({u"auto"_s, u"force"_s, u"disable"_s})},
                        {u"tcp-fallback-relay"_s, text()}, {u"remote-trace-target"_s, text()},
                        {u"remote-trace-level"_s, text()}, {u"ip-stack"_s, ipStackNode()},
                        {u"remote-dns-resolve"_s, flag()}, {u"dns"_s, list()}},
                    {u"server"_s, u"port"_s, u"tfo"_s, u"mptcp"_s})},
            {u"direct"_s, join(dial, {}, {u"server"_s, u"port"_s, u"udp"_s, u"dialer-proxy"_s})},
            {u"dns"_s, {}},
            {u"reject"_s, {}},
            {u"rematch"_s, {{u"target-rematch-name"_s, text()}, {u"target-sub-rule"_s, role(YamlScalar::subRule)}}},
        };
        // The choices for `type` are taken from the table, so a new row is offered without a
        // second list to maintain. They follow the order of the rows. The names must be copied
        // before the table is moved from below.
        QList<QString> typeNames;
        for (const auto& variant : types)
            typeNames.append(variant.first);
        // `name` and `type` are the fields every entry has, whatever its type. `dial` is not
        // passed here, because several types lack some or all of its keys. The table is no longer
        // needed, so it is moved and not copied; it must not be read after this call.
        return variants({{u"name"_s, text()}, {u"type"_s, oneOf(typeNames)}}, std::move(types));
    }();
    return node;
}

// Returns the node for one entry of `listeners`, built in the same way as proxyEntrySchema() but
// with its own table. Type names do not always agree between the two: a proxy is `ss` or `socks5`
// where the listener is `shadowsocks` or `socks`. A protocol added to one side is not added to the
// other.
YamlNode listenerEntrySchema()
{
    // As in proxyEntrySchema(), the lambda runs once, on the first call. It also builds the
    // listener blocks and the value lists not yet requested by the proxy side; those already built
    // are reused.
    static const YamlNode node = [] {
        // No join() here: what all listeners share is given to variants() below, and each row
        // lists the rest. `redir` therefore has an empty row. Watch the shape of `users`, which
        // varies: a list of maps for `mixed`, `vmess` or `trojan`, but a map from user to text for
        // `hysteria2`, `tuic`, `anytls` and `mieru`. `token` of `tuic` is a list here and one text
        // in the proxy. The two address set keys of `tun` hold rule provider names, so they use
        // that role and not plain text.
        std::vector<YamlSchema::Variant> types {
            {u"mixed"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})}, {u"udp"_s, flag()},
                    {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()},
                    {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()},
                    {u"reality-config"_s, realityConfigNode()}}},
            {u"socks"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})}, {u"udp"_s, flag()},
                    {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()},
                    {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()},
                    {u"reality-config"_s, realityConfigNode()}}},
            {u"http"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})}, {u"certificate"_s, text()},
                    {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()},
                    {u"ech-key"_s, text()}, {u"reality-config"_s, realityConfigNode()}}},
            {u"redir"_s, {}},
            {u"tproxy"_s, {{u"udp"_s, flag()}}},
            {u"tun"_s,
                {{u"inet4-address"_s, list()}, {u"stack"_s, oneOf({u"mixed"_s, u"system"_s, u"gvisor"_s, u"mips"_s})},
                    {u"device"_s, text()}, {u"dns-hijack"_s, list(oneOf({u"any:53"_s, u"tcp://any:53"_s}))},
                    {u"auto-route"_s, flag()}, {u"auto-redirect"_s, flag()}, {u"auto-detect-interface"_s, flag()},
                    {u"strict-route"_s, flag()}, {u"mtu"_s, text()}, {u"gso"_s, flag()}, {u"gso-max-size"_s, text()},
                    {u"udp-timeout"_s, text()}, {u"endpoint-independent-nat"_s, flag()},
                    {u"disable-icmp-forwarding"_s, flag()}, {u"iproute2-table-index"_s, text()},
                    {u"iproute2-rule-index"_s, text()}, {u"route-address"_s, list()},
                    {u"route-exclude-address"_s, list()},
                    {u"route-address-set"_s, list(role(YamlScalar::ruleProvider))},
                    {u"route-exclude-address-set"_s, list(role(YamlScalar::ruleProvider))},
                    {u"include-interface"_s, list()}, {u"exclude-interface"_s, list()}, {u"include-uid"_s, list()},
                    {u"include-uid-range"_s, list()}, {u"exclude-uid"_s, list()}, {u"exclude-uid-range"_s, list()},
                    {u"include-android-user"_s, list()}, {u"include-package"_s, list()}, {u"exclude-package"_s, list()},
                    {u"inet6-address"_s, list()}, {u"inet4-route-address"_s, list()},
                    {u"inet6-route-address"_s, list()}, {u"inet4-route-exclude-address"_s, list()},
                    {u"inet6-route-exclude-address"_s, list()}, {u"loopback-address"_s, list()},
                    {u"auto-redirect-input-mark"_s, text()}, {u"auto-redirect-output-mark"_s, text()},
                    {u"auto-redirect-iproute2-fallback-rule-index"_s, text()}, {u"exclude-src-port"_s, list()},
                    {u"exclude-src-port-range"_s, list()}, {u"exclude-dst-port"_s, list()},
                    {u"exclude-dst-port-range"_s, list()}, {u"include-mac-address"_s, list()},
                    {u"exclude-mac-address"_s, list()}, {u"icmp-timeout"_s, text()},
                    {u"congestion-controller"_s, tcpCongestion()}, {u"file-descriptor"_s, text()},
                    {u"recvmsgx"_s, flag()}, {u"sendmsgx"_s, flag()}}},
            {u"tunnel"_s, {{u"network"_s, list(oneOf({u"tcp"_s, u"udp"_s}))}, {u"target"_s, text()}}},
            {u"shadowsocks"_s,
                {{u"password"_s, text()}, {u"cipher"_s, ssCiphers()}, {u"udp"_s, flag()},
                    {u"mux-option"_s, muxOptionNode()}, {u"shadow-tls"_s, shadowTlsNode()},
                    {u"res-tls"_s, resTlsNode()}, {u"jls-config"_s, jlsConfigNode()},
                    {u"simple-obfs"_s, map({{u"enable"_s, flag()}, {u"mode"_s, oneOf({u"http"_s, u"tls"_s})}})},
                    {u"kcp-tun"_s, kcpTunNode()}}},
            {u"snell"_s,
                {{u"psk"_s, text()}, {u"version"_s, oneOf({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s})},
                    {u"udp"_s, flag()},
                    {u"obfs-opts"_s, map({{u"mode"_s, oneOf({u"http"_s, u"tls"_s})}, {u"host"_s, text()}})},
                    {u"shadow-tls"_s, shadowTlsNode()}, {u"res-tls"_s, resTlsNode()},
                    {u"jls-config"_s, jlsConfigNode()}}},
            {u"vmess"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"uuid"_s, text()}, {u"alterId"_s, text()}})},
                    {u"ws-path"_s, text()}, {u"grpc-service-name"_s, text()}, {u"certificate"_s, text()},
                    {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()},
                    {u"ech-key"_s, text()}, {u"shadow-tls"_s, shadowTlsNode()}, {u"res-tls"_s, resTlsNode()},
                    {u"jls-config"_s, jlsConfigNode()}, {u"reality-config"_s, realityConfigNode()},
                    {u"mux-option"_s, muxOptionNode()}, {u"tlsmirror-config"_s, tlsmirrorConfigNode()},
                    {u"mekya-config"_s, mekyaConfigNode()}, {u"mkcp-config"_s, mkcpConfigNode()}}},
            {u"vless"_s,
                {{u"users"_s,
                     listOf(
                         {{u"username"_s, text()}, {u"uuid"_s, text()}, {u"flow"_s, oneOf({u"xtls-rprx-vision"_s})}})},
                    {u"decryption"_s, text()}, {u"allow-insecure"_s, flag()}, {u"ws-path"_s, text()},
                    {u"grpc-service-name"_s, text()}, {u"certificate"_s, text()}, {u"private-key"_s, text()},
                    {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()},
                    {u"shadow-tls"_s, shadowTlsNode()}, {u"res-tls"_s, resTlsNode()},
                    {u"jls-config"_s, jlsConfigNode()}, {u"reality-config"_s, realityConfigNode()},
                    {u"mux-option"_s, muxOptionNode()}, {u"xhttp-config"_s, xhttpConfigNode()}}},
            {u"trojan"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})},
                    {u"allow-insecure"_s, flag()}, {u"ws-path"_s, text()}, {u"grpc-service-name"_s, text()},
                    {u"certificate"_s, text()}, {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()},
                    {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()}, {u"shadow-tls"_s, shadowTlsNode()},
                    {u"res-tls"_s, resTlsNode()}, {u"jls-config"_s, jlsConfigNode()},
                    {u"reality-config"_s, realityConfigNode()}, {u"mux-option"_s, muxOptionNode()},
                    {u"ss-option"_s,
                        map({{u"enabled"_s, flag()},
                            {u"method"_s,
                                oneOf({u"aes-128-gcm"_s, u"aes-192-gcm"_s, u"aes-256-gcm"_s,
                                    u"chacha20-ietf-poly1305"_s, u"xchacha20-ietf-poly1305"_s})},
                            {u"password"_s, text()}})}}},
            {u"hysteria2"_s,
                {{u"users"_s, names(text())}, {u"obfs"_s, oneOf({u"salamander"_s, u"gecko"_s})},
                    {u"obfs-password"_s, text()}, {u"obfs-min-packet-size"_s, text()},
                    {u"obfs-max-packet-size"_s, text()}, {u"certificate"_s, text()}, {u"private-key"_s, text()},
                    {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()},
                    {u"alpn"_s, list()}, {u"up"_s, text()}, {u"down"_s, text()}, {u"ignore-client-bandwidth"_s, flag()},
                    {u"masquerade"_s, text()}, {u"max-idle-time"_s, text()}, {u"cwnd"_s, text()},
                    {u"bbr-profile"_s, bbrProfiles()}, {u"udp-mtu"_s, text()}, {u"mux-option"_s, muxOptionNode()},
                    {u"initial-stream-receive-window"_s, text()}, {u"max-stream-receive-window"_s, text()},
                    {u"initial-connection-receive-window"_s, text()}, {u"max-connection-receive-window"_s, text()},
                    {u"realm-opts"_s, realmOptsListenerNode()}}},
            {u"hysteria2-realm"_s,
                {{u"token"_s, text()}, {u"max-realms"_s, text()}, {u"max-realms-per-ip"_s, text()},
                    {u"trusted-proxy-header"_s, text()}, {u"realm-name-pattern"_s, text()}, {u"certificate"_s, text()},
                    {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()},
                    {u"ech-key"_s, text()}, {u"alpn"_s, list()}}},
            {u"tuic"_s,
                {{u"token"_s, list()}, {u"users"_s, names(text())}, {u"certificate"_s, text()},
                    {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()},
                    {u"ech-key"_s, text()}, {u"alpn"_s, list()}, {u"congestion-controller"_s, quicCongestion()},
                    {u"bbr-profile"_s, bbrProfiles()}, {u"cwnd"_s, text()}, {u"max-idle-time"_s, text()},
                    {u"authentication-timeout"_s, text()}, {u"max-udp-relay-packet-size"_s, text()},
                    {u"mux-option"_s, muxOptionNode()}}},
            {u"shadowquic"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})},
                    {u"jls-upstream"_s,
                        map({{u"addr"_s, text()}, {u"sni"_s, text()}, {u"proxy"_s, role(YamlScalar::outbound)},
                            {u"rate-limit"_s, text()}})},
                    {u"alpn"_s, list()}, {u"quic-versions"_s, list(oneOf({u"v1"_s, u"v2"_s}))}, {u"zero-rtt"_s, flag()},
                    {u"congestion-controller"_s, quicCongestion()}, {u"bbr-profile"_s, bbrProfiles()},
                    {u"cwnd"_s, text()}, {u"up"_s, text()}, {u"down"_s, text()}, {u"ignore-client-bandwidth"_s, flag()},
                    {u"max-idle-time"_s, text()}, {u"max-datagram-frame-size"_s, text()},
                    {u"recv-window-conn"_s, text()}, {u"recv-window"_s, text()}, {u"disable-mtu-discovery"_s, flag()},
                    {u"mux-option"_s, muxOptionNode()}}},
            {u"anytls"_s,
                {{u"users"_s, names(text())}, {u"certificate"_s, text()}, {u"private-key"_s, text()},
                    {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()}, {u"ech-key"_s, text()},
                    {u"shadow-tls"_s, shadowTlsNode()}, {u"res-tls"_s, resTlsNode()},
                    {u"jls-config"_s, jlsConfigNode()}, {u"allow-insecure"_s, flag()},
                    {u"padding-scheme"_s, text()}}},
            {u"mieru"_s,
                {{u"transport"_s, oneOf({u"TCP"_s, u"UDP"_s})}, {u"users"_s, names(text())},
                    {u"traffic-pattern"_s, text()}, {u"user-hint-is-mandatory"_s, flag()}}},
            {u"sudoku"_s,
                {{u"key"_s, text()}, {u"aead-method"_s, oneOf({u"aes-128-gcm"_s, u"chacha20-poly1305"_s, u"none"_s})},
                    {u"padding-min"_s, text()}, {u"padding-max"_s, text()}, {u"handshake-timeout"_s, text()},
                    {u"table-type"_s,
                        oneOf({u"prefer_ascii"_s, u"prefer_entropy"_s, u"up_ascii_down_entropy"_s,
                            u"up_entropy_down_ascii"_s})},
                    {u"custom-table"_s, text()}, {u"custom-tables"_s, list()}, {u"enable-pure-downlink"_s, flag()},
                    {u"disable-http-mask"_s, flag()}, {u"http-mask-mode"_s, obfsModes()}, {u"path-root"_s, text()},
                    {u"fallback"_s, text()},
                    {u"httpmask"_s, map({{u"disable"_s, flag()}, {u"mode"_s, obfsModes()}, {u"path-root"_s, text()}})},
                    {u"mux-option"_s, muxOptionNode()}}},
            {u"trusttunnel"_s,
                {{u"users"_s, listOf({{u"username"_s, text()}, {u"password"_s, text()}})}, {u"certificate"_s, text()},
                    {u"private-key"_s, text()}, {u"client-auth-type"_s, clientAuth()}, {u"client-auth-cert"_s, text()},
                    {u"ech-key"_s, text()}, {u"network"_s, list(oneOf({u"tcp"_s, u"udp"_s}))},
                    {u"congestion-controller"_s, quicCongestion()}, {u"bbr-profile"_s, bbrProfiles()},
                    {u"cwnd"_s, text()}}},
        };
        // Collected from the rows above, as for the proxies, so that the values of `type` and the
        // field sets cannot disagree. This has to come before the move below, which leaves the
        // table in an unspecified state.
        QList<QString> typeNames;
        for (const auto& variant : types)
            typeNames.append(variant.first);
        // These seven fields are valid for each listener type, so a row must not repeat them.
        // `rule` has the sub-rule role and `proxy` the outbound role, which ties them to names
        // defined elsewhere in the configuration. A key that even one type lacks belongs in the
        // rows instead, since there is no list of exceptions here as there is with join().
        return variants({{u"name"_s, text()}, {u"type"_s, oneOf(typeNames)}, {u"port"_s, text()}, {u"listen"_s, text()},
                            {u"routing-mark"_s, text()}, {u"rule"_s, role(YamlScalar::subRule)},
                            {u"proxy"_s, role(YamlScalar::outbound)}},
            std::move(types));
    }();
    return node;
}
