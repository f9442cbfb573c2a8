/*
 * Declares the proxy fields together with the questions a form can ask about each: its path, kind,
 * length limit and section. ProxyField is the key to all of them, and its values serve as row
 * numbers and range bounds in the implementation, so its order carries meaning. Adding a field
 * means placing the enumerator within the right range, extending its text table and adding a row
 * at the same position in the field table.
 */
#pragma once

// The editable fields of a custom proxy: where each sits in the proxy's YAML
// map and how it is entered.

#include "app/enum/enum_support.h"

#include <QStringList>

// How a field is entered. Text and secret are separate kinds so that a form can tell them apart,
// but they share the same default length limit; number is the one kind that changes that limit.
enum class ProxyFieldKind { text, secret, number, toggle, choice, list };

constexpr auto enumTable(ProxyFieldKind)
{
    return EnumTable<ProxyFieldKind, 6>{"ProxyFieldKind",
                                        {{{ProxyFieldKind::text, "text"},
                                          {ProxyFieldKind::secret, "secret"},
                                          {ProxyFieldKind::number, "number"},
                                          {ProxyFieldKind::toggle, "toggle"},
                                          {ProxyFieldKind::choice, "choice"},
                                          {ProxyFieldKind::list, "list"}}}};
}

// `obfs` and `obfsSecret` share the key "obfs": the obfuscation type of one
// protocol and the obfuscation secret of another; the field schema of custom
// proxies decides which one a proxy offers.
enum class ProxyField {
    // Opens the credential range at position 0. A field placed between here and authStr counts as
    // a credential whatever its kind.
    username,
    password,
    uuid,
    psk,
    key,
    privateKey,
    publicKey,
    privateKeyPassphrase,
    preSharedKey,
    // Last credential: isCredential compares against this value, so a further credential goes
    // before it.
    authStr,
    // From here to down the fields belong to the section other.
    cipher,
    alterId,
    protocol,
    obfs,
    // Lies outside the range network to xhttpHost, so its section is other despite the shared
    // name.
    transport,
    up,
    down,
    // Opens the transport section, which runs to xhttpHost.
    network,
    flow,
    wsPath,
    // Has the deepest path of all fields, with three keys; it sets the size of the path array.
    wsHost,
    grpcServiceName,
    xhttpPath,
    xhttpHost,
    // Opens the TLS section, which runs to realityShortId.
    tls,
    sni,
    // Sits under a key of its own, "servername", apart from "sni"; both are top-level keys in the
    // TLS section.
    servername,
    alpn,
    skipCertVerify,
    clientFingerprint,
    // Stored as "public-key" inside "reality-opts", so it does not collide with publicKey, which
    // uses the same key at the top level.
    realityPublicKey,
    realityShortId,
    // Starts the second stretch of the section other, which runs to mtu.
    plugin,
    pluginMode,
    pluginHost,
    udpOverTcp,
    protocolParam,
    obfsParam,
    // Of kind secret, like obfsSecret after it, but declared past authStr, so neither counts as a
    // credential and both are listed under other.
    obfsPassword,
    obfsSecret,
    // Lives in the nested map "obfs-opts", as obfsHost does, and so is separate from the top-level
    // key "obfs".
    obfsMode,
    obfsHost,
    version,
    ports,
    hopInterval,
    congestionController,
    udpRelayMode,
    reduceRtt,
    ip,
    ipv6,
    allowedIps,
    dns,
    remoteDnsResolve,
    mtu,
    // Opens the connection section, which takes everything from here to the end of the enum.
    tfo,
    mptcp,
    interfaceName,
    routingMark,
    // A field added after this one falls under connection; one meant for another section must go
    // inside that section's range.
    ipVersion,
};

// Pairs each field with its enumerator's name, which is not its YAML key: skipCertVerify has the
// text "skipCertVerify" here but the path "skip-cert-verify". Use keyPath to reach the proxy's
// map.
constexpr auto enumTable(ProxyField)
{
    // The count 59 must equal the number of enumerators and is repeated as the size of the field
    // table, so both change together when a field is added.
    return EnumTable<ProxyField, 59>{"ProxyField",
                                     {{{ProxyField::username, "username"},
                                       {ProxyField::password, "password"},
                                       {ProxyField::uuid, "uuid"},
                                       {ProxyField::psk, "psk"},
                                       {ProxyField::key, "key"},
                                       {ProxyField::privateKey, "privateKey"},
                                       {ProxyField::publicKey, "publicKey"},
                                       {ProxyField::privateKeyPassphrase, "privateKeyPassphrase"},
                                       {ProxyField::preSharedKey, "preSharedKey"},
                                       {ProxyField::authStr, "authStr"},
                                       {ProxyField::cipher, "cipher"},
                                       {ProxyField::alterId, "alterId"},
                                       {ProxyField::protocol, "protocol"},
                                       {ProxyField::obfs, "obfs"},
                                       {ProxyField::transport, "transport"},
                                       {ProxyField::up, "up"},
                                       {ProxyField::down, "down"},
                                       {ProxyField::network, "network"},
                                       {ProxyField::flow, "flow"},
                                       {ProxyField::wsPath, "wsPath"},
                                       {ProxyField::wsHost, "wsHost"},
                                       {ProxyField::grpcServiceName, "grpcServiceName"},
                                       {ProxyField::xhttpPath, "xhttpPath"},
                                       {ProxyField::xhttpHost, "xhttpHost"},
                                       {ProxyField::tls, "tls"},
                                       {ProxyField::sni, "sni"},
                                       {ProxyField::servername, "servername"},
                                       {ProxyField::alpn, "alpn"},
                                       {ProxyField::skipCertVerify, "skipCertVerify"},
                                       {ProxyField::clientFingerprint, "clientFingerprint"},
                                       {ProxyField::realityPublicKey, "realityPublicKey"},
                                       {ProxyField::realityShortId, "realityShortId"},
                                       {ProxyField::plugin, "plugin"},
                                       {ProxyField::pluginMode, "pluginMode"},
                                       {ProxyField::pluginHost, "pluginHost"},
                                       {ProxyField::udpOverTcp, "udpOverTcp"},
                                       {ProxyField::protocolParam, "protocolParam"},
                                       {ProxyField::obfsParam, "obfsParam"},
                                       {ProxyField::obfsPassword, "obfsPassword"},
                                       {ProxyField::obfsSecret, "obfsSecret"},
                                       {ProxyField::obfsMode, "obfsMode"},
                                       {ProxyField::obfsHost, "obfsHost"},
                                       {ProxyField::version, "version"},
                                       {ProxyField::ports, "ports"},
                                       {ProxyField::hopInterval, "hopInterval"},
                                       {ProxyField::congestionController, "congestionController"},
                                       {ProxyField::udpRelayMode, "udpRelayMode"},
                                       {ProxyField::reduceRtt, "reduceRtt"},
                                       {ProxyField::ip, "ip"},
                                       {ProxyField::ipv6, "ipv6"},
                                       {ProxyField::allowedIps, "allowedIps"},
                                       {ProxyField::dns, "dns"},
                                       {ProxyField::remoteDnsResolve, "remoteDnsResolve"},
                                       {ProxyField::mtu, "mtu"},
                                       {ProxyField::tfo, "tfo"},
                                       {ProxyField::mptcp, "mptcp"},
                                       {ProxyField::interfaceName, "interfaceName"},
                                       {ProxyField::routingMark, "routingMark"},
                                       {ProxyField::ipVersion, "ipVersion"}}}};
}

// The groups of the form's "Add setting" sheet, in the order they are listed.
enum class OptionSection { authentication, transport, tls, other, connection };

// The entries follow the declared order, which is also the listing order: connection comes last,
// after other.
constexpr auto enumTable(OptionSection)
{
    return EnumTable<OptionSection, 5>{"_OptionSection",
                                       {{{OptionSection::authentication, "authentication"},
                                         {OptionSection::transport, "transport"},
                                         {OptionSection::tls, "tls"},
                                         {OptionSection::other, "other"},
                                         {OptionSection::connection, "connection"}}}};
}

// The keys under which the field sits in the proxy's map, outermost first.
[[nodiscard]] QStringList keyPath(ProxyField field);
// Reads the same table row as keyPath. The two fields on the key "obfs" differ here: obfs is a
// choice and obfsSecret a secret.
[[nodiscard]] ProxyFieldKind kind(ProxyField field);
// The most characters the form takes for the field (per value of a list).
[[nodiscard]] int maxLength(ProxyField field);
// The ten fields that identify the user to the server: the form shows them
// under "Authentication" instead of with the type's other main fields.
[[nodiscard]] bool isCredential(ProxyField field);
// Gives every field exactly one section, with credentials tested first and other as the fallback.
// For example, alpn gives tls, mtu gives other and tfo gives connection.
[[nodiscard]] OptionSection sectionOf(ProxyField field);
