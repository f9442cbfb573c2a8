#pragma once

// Checks of the network values typed into the core option screens: a CIDR
// range, a port or port range, a listen address, a host and an IP matcher.
// Each answers none for a valid text, else the message to show; a missing
// text counts as the empty one.

#include <QString>

#include <optional>

class AppLocalizations;

[[nodiscard]] std::optional<QString> validateCidr(const std::optional<QString> &text, const AppLocalizations &texts);
// "443" or "8000-9000"; every port 0 to 65535, a range in either order.
[[nodiscard]] std::optional<QString> validatePortRange(const std::optional<QString> &text,
                                                       const AppLocalizations &texts);
// "host:port" with the port 1 to 65535; the host may be empty (every
// address), a bracketed IPv6 address, or a name or IPv4 address.
[[nodiscard]] std::optional<QString> validateListenAddress(const std::optional<QString> &text,
                                                           const AppLocalizations &texts);
// A domain name of valid labels (253 characters at most), an IPv4 address
// or an unbracketed IPv6 address.
[[nodiscard]] std::optional<QString> validateHost(const std::optional<QString> &text, const AppLocalizations &texts);
// "geoip:…" or "rule-set:…" in any letter case, else a CIDR range.
[[nodiscard]] std::optional<QString> validateIpMatcher(const std::optional<QString> &text,
                                                       const AppLocalizations &texts);
