/*
 * Holds the YAML path and input kind of every proxy field in one table indexed by the field's
 * declared position, and derives length limits and form sections from the field. keyPath and kind
 * read the table directly, and maxLength falls back on kind for fields it does not name.
 * isCredential and sectionOf do not touch the table: they compare positions in the enum, so the
 * declared order of ProxyField steers both the row lookup and the grouping.
 */
#include "app/enum/proxy_field.h"

#include <array>
#include <string_view>

namespace proxy_field_detail {

// A row does not name its field, so a field inserted or moved in ProxyField needs its row inserted
// or moved to the same position here. Otherwise the fields after it read their neighbour's path
// and kind.
struct FieldData
{
    ProxyFieldKind kind;
    // Holds up to three nested keys, outermost first. Shorter paths leave the rest as empty views:
    // {"tls"} is stored as "tls" and two empty entries. A deeper path needs a larger array.
    std::array<std::string_view, 3> path;
};

// One row per field, in declared order.
constexpr std::array<FieldData, 59> fields{{{ProxyFieldKind::text, {"username"}},
                                            {ProxyFieldKind::secret, {"password"}},
                                            {ProxyFieldKind::text, {"uuid"}},
                                            {ProxyFieldKind::secret, {"psk"}},
                                            {ProxyFieldKind::secret, {"key"}},
                                            {ProxyFieldKind::secret, {"private-key"}},
                                            {ProxyFieldKind::text, {"public-key"}},
                                            {ProxyFieldKind::secret, {"private-key-passphrase"}},
                                            {ProxyFieldKind::secret, {"pre-shared-key"}},
                                            {ProxyFieldKind::secret, {"auth-str"}},
                                            {ProxyFieldKind::choice, {"cipher"}},
                                            {ProxyFieldKind::number, {"alterId"}},
                                            {ProxyFieldKind::choice, {"protocol"}},
                                            {ProxyFieldKind::choice, {"obfs"}},
                                            {ProxyFieldKind::choice, {"transport"}},
                                            {ProxyFieldKind::text, {"up"}},
                                            {ProxyFieldKind::text, {"down"}},
                                            {ProxyFieldKind::choice, {"network"}},
                                            {ProxyFieldKind::choice, {"flow"}},
                                            {ProxyFieldKind::text, {"ws-opts", "path"}},
                                            {ProxyFieldKind::text, {"ws-opts", "headers", "Host"}},
                                            {ProxyFieldKind::text, {"grpc-opts", "grpc-service-name"}},
                                            {ProxyFieldKind::text, {"xhttp-opts", "path"}},
                                            {ProxyFieldKind::text, {"xhttp-opts", "host"}},
                                            {ProxyFieldKind::toggle, {"tls"}},
                                            {ProxyFieldKind::text, {"sni"}},
                                            {ProxyFieldKind::text, {"servername"}},
                                            {ProxyFieldKind::list, {"alpn"}},
                                            {ProxyFieldKind::toggle, {"skip-cert-verify"}},
                                            {ProxyFieldKind::choice, {"client-fingerprint"}},
                                            {ProxyFieldKind::text, {"reality-opts", "public-key"}},
                                            {ProxyFieldKind::text, {"reality-opts", "short-id"}},
                                            {ProxyFieldKind::choice, {"plugin"}},
                                            {ProxyFieldKind::text, {"plugin-opts", "mode"}},
                                            {ProxyFieldKind::text, {"plugin-opts", "host"}},
                                            {ProxyFieldKind::toggle, {"udp-over-tcp"}},
                                            {ProxyFieldKind::text, {"protocol-param"}},
                                            {ProxyFieldKind::text, {"obfs-param"}},
                                            {ProxyFieldKind::secret, {"obfs-password"}},
                                            {ProxyFieldKind::secret, {"obfs"}},
                                            {ProxyFieldKind::choice, {"obfs-opts", "mode"}},
                                            {ProxyFieldKind::text, {"obfs-opts", "host"}},
                                            {ProxyFieldKind::number, {"version"}},
                                            {ProxyFieldKind::text, {"ports"}},
                                            {ProxyFieldKind::text, {"hop-interval"}},
                                            {ProxyFieldKind::choice, {"congestion-controller"}},
                                            {ProxyFieldKind::choice, {"udp-relay-mode"}},
                                            {ProxyFieldKind::toggle, {"reduce-rtt"}},
                                            {ProxyFieldKind::text, {"ip"}},
                                            {ProxyFieldKind::text, {"ipv6"}},
                                            {ProxyFieldKind::list, {"allowed-ips"}},
                                            {ProxyFieldKind::list, {"dns"}},
                                            {ProxyFieldKind::toggle, {"remote-dns-resolve"}},
                                            {ProxyFieldKind::number, {"mtu"}},
                                            {ProxyFieldKind::toggle, {"tfo"}},
                                            {ProxyFieldKind::toggle, {"mptcp"}},
                                            {ProxyFieldKind::text, {"interface-name"}},
                                            {ProxyFieldKind::number, {"routing-mark"}},
                                            {ProxyFieldKind::choice, {"ip-version"}}}};

} // namespace proxy_field_detail

// Copies the used part of the field's row. wsHost gives "ws-opts", "headers", "Host", while
// username gives just "username". A value outside the table makes at() throw std::out_of_range.
QStringList keyPath(ProxyField field)
{
    QStringList out;
    for (const std::string_view key : proxy_field_detail::fields.at(std::size_t(field)).path) {
        // Empty entries are padding, not keys; without this test a one-key path would come back
        // with two empty keys at its end.
        if (!key.empty())
            out.append(QString::fromLatin1(key.data(), qsizetype(key.size())));
    }
    return out;
}

// Throws std::out_of_range for a value outside the table, as keyPath does.
ProxyFieldKind kind(ProxyField field)
{
    return proxy_field_detail::fields.at(std::size_t(field)).kind;
}

// Fields with a limit of their own are named in the switch; the others get theirs from their kind.
// The switch has a default, so the compiler will not point out a new field that needs its own
// limit.
int maxLength(ProxyField field)
{
    switch (field) {
    case ProxyField::username:
        return 128;
    case ProxyField::interfaceName:
    case ProxyField::alpn:
    case ProxyField::ip:
    case ProxyField::ipv6:
    case ProxyField::allowedIps:
        return 64;
    // These three take the longest input. wsHost and xhttpHost are not among them and get the
    // general 512.
    case ProxyField::dns:
    case ProxyField::wsPath:
    case ProxyField::xhttpPath:
        return 2048;
    default:
        // The number fields alterId, version, mtu and routingMark get 10 characters, enough for
        // any unsigned 32-bit value such as 4294967295. Toggles and choices get 512 as well, since
        // only the number kind is told apart.
        return kind(field) == ProxyFieldKind::number ? 10 : 512;
    }
}

// Relies on the credentials being declared first, from username at 0 to authStr at 9. The kind
// plays no part: uuid is plain text yet counts, while obfsPassword is a secret but stands at 38
// and does not.
bool isCredential(ProxyField field)
{
    return field <= ProxyField::authStr;
}

// Sorts the field by position into the ranges 0 to 9, 17 to 23, 24 to 31 and 54 to the end; what
// lies between them is other. Moving an enumerator across a boundary therefore changes its
// section.
OptionSection sectionOf(ProxyField field)
{
    if (isCredential(field))
        return OptionSection::authentication;
    // ProxyField::transport itself stands at 14, before this range, and so ends up in other.
    if (field >= ProxyField::network && field <= ProxyField::xhttpHost)
        return OptionSection::transport;
    if (field >= ProxyField::tls && field <= ProxyField::realityShortId)
        return OptionSection::tls;
    // Has no upper bound, so a field appended after ipVersion joins this section without a change
    // here.
    if (field >= ProxyField::tfo)
        return OptionSection::connection;
    // Takes the two gaps: cipher to down (10 to 16) and plugin to mtu (32 to 53).
    return OptionSection::other;
}
