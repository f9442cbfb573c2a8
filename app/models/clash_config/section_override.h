#pragma once

// Override views and override text of the DNS, NTP, sniffer and TUN sections.
//
// A section is overridden as a pair: the whole section value and the set of
// its overridden keys. The override view (`overrideJson`) is the map of only
// those keys in the core's YAML form, keys in declared order; a nested key
// ("fallback-filter.geoip", "sniff.TLS") goes into a map under its parent.
// Settings that are empty (an empty text, list or map) are left out unless
// kept explicitly. The override text (`overrideYaml`) is that view written as
// YAML for the override editors, and `applyOverrideYaml` reads an edited text
// back into a new section value and a new key set: exactly the keys the text
// names. All of them are pure functions.
//
// `applyOverrideYaml` fails with a `MessageException` (a `YamlException` for
// text that is not YAML) and with `rec::DecodeError` when a setting has the
// wrong type; it never returns a partly applied value.

#include "app/models/clash_config/profile_overrides.h"

struct DnsOverrideInput
{
    Dns dns;
    OrderedSet<DnsOverrideKey> keys;
};

struct NtpOverrideInput
{
    OrderedSet<NtpOverrideKey> keys;
    Ntp ntp;
};

struct SnifferOverrideInput
{
    OrderedSet<SnifferOverrideKey> keys;
    Sniffer sniffer;
};

// DNS. With `keepEmpty`, every key of `keys` but `nameserver` is written even
// when empty (an empty nameserver list is never written). A policy value that
// names several servers is shown as a list of them.
[[nodiscard]] Json overrideJson(const Dns &dns, const OrderedSet<DnsOverrideKey> &keys, bool keepEmpty = false);
[[nodiscard]] QString overrideYaml(const Dns &dns, const OrderedSet<DnsOverrideKey> &keys);
// Text without a value gives `dns` back with no keys. Policy lists are joined
// with ", ", and every multi-server policy value of the section is rewritten
// with that separator.
[[nodiscard]] DnsOverrideInput applyOverrideYaml(const Dns &dns, const QString &text);

// NTP.
[[nodiscard]] Json overrideJson(const Ntp &ntp, const OrderedSet<NtpOverrideKey> &keys);
[[nodiscard]] QString overrideYaml(const Ntp &ntp, const OrderedSet<NtpOverrideKey> &keys);
[[nodiscard]] NtpOverrideInput applyOverrideYaml(const Ntp &ntp, const QString &text);

// Sniffer. Its view always holds the three protocols "HTTP", "TLS" and "QUIC",
// so an overridden protocol is written even without ports. Protocol names in
// an edited "sniff" map are taken in upper case; after a text with a value,
// `sniff` holds exactly those three protocols.
[[nodiscard]] Json overrideJson(const Sniffer &sniffer, const OrderedSet<SnifferOverrideKey> &keys);
[[nodiscard]] QString overrideYaml(const Sniffer &sniffer, const OrderedSet<SnifferOverrideKey> &keys);
[[nodiscard]] SnifferOverrideInput applyOverrideYaml(const Sniffer &sniffer, const QString &text);

// The entry held in `sniff` under the key's field, or the empty entry.
[[nodiscard]] SnifferConfig sniffOf(const Sniffer &sniffer, SnifferOverrideKey key);
// `sniffer` with `entry` under the key's field: in the place of an entry of
// that name, or after the others.
[[nodiscard]] Sniffer withSniff(const Sniffer &sniffer, SnifferOverrideKey key, const SnifferConfig &entry);

// TUN.
[[nodiscard]] Json overrideJson(const ProfileTun &tun, const OrderedSet<TunOverrideKey> &keys);
