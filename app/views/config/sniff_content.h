#pragma once

// The protocol entry of a profile's sniffer ("sniff.TLS" and the others):
// what its row and its page show, read from the override pair, and the pure
// helpers they share.

#include "app/actions/overrides_action.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

using SnifferStore = OverrideStore<SnifferOverrideKey, Sniffer>;

// How one protocol treats the destination: the section's setting, or its
// own on or off.
enum class SniffDestination { inherit, enabled, disabled };

[[nodiscard]] SniffDestination sniffDestinationOf(const std::optional<bool> &overrideDest);
[[nodiscard]] std::optional<bool> sniffDestinationValue(SniffDestination destination);
// "Default", "Enabled", "Disabled".
[[nodiscard]] QString sniffDestinationLabel(SniffDestination destination, const AppLocalizations &texts);
[[nodiscard]] const QList<SniffDestination> &sniffDestinations();

// "Default" for no ports, else "1 item" / "n items".
[[nodiscard]] QString sniffPortsText(const QStringList &ports, const AppLocalizations &texts);

struct SniffContent
{
    QStringList ports;
    SniffDestination destination = SniffDestination::inherit;

    friend bool operator==(const SniffContent &, const SniffContent &) = default;
};

[[nodiscard]] SniffContent sniffContentOf(const Sniffer &sniffer, SnifferOverrideKey key);
// The entry of `key` in the stored pair.
[[nodiscard]] SniffContent sniffContent(cells::Ref &ref, const SnifferStore &store, SnifferOverrideKey key);
