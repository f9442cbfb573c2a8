/*
 * Translates between a stored sniffer protocol entry and the form its row and page display.
 * Reading goes from the watched pair to the entry of one key, whose optional flag becomes a
 * three-way choice; writing uses the reverse mapping.
 */
#include "app/views/config/sniff_content.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/override_content.h"

SniffDestination sniffDestinationOf(const std::optional<bool> &overrideDest)
{
    // Unset is tested before the value is read, so a stored false stays distinct from no setting:
    // nullopt gives inherit, false gives disabled.
    if (!overrideDest)
        return SniffDestination::inherit;
    return *overrideDest ? SniffDestination::enabled : SniffDestination::disabled;
}

std::optional<bool> sniffDestinationValue(SniffDestination destination)
{
    switch (destination) {
    case SniffDestination::inherit: return std::nullopt;
    case SniffDestination::enabled: return true;
    case SniffDestination::disabled: return false;
    }
    // Reached only by a value outside the enumerators, which then counts as no setting.
    return std::nullopt;
}

QString sniffDestinationLabel(SniffDestination destination, const AppLocalizations &texts)
{
    switch (destination) {
    case SniffDestination::inherit: return texts.defaultText();
    case SniffDestination::enabled: return texts.enabled();
    case SniffDestination::disabled: return texts.disabled();
    }
    return {};
}

const QList<SniffDestination> &sniffDestinations()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QList<SniffDestination> all{SniffDestination::inherit, SniffDestination::enabled,
                                             SniffDestination::disabled};
    return all;
}

QString sniffPortsText(const QStringList &ports, const AppLocalizations &texts)
{
    return ports.isEmpty() ? texts.defaultText() : texts.itemsCount(ports.size());
}

SniffContent sniffContentOf(const Sniffer &sniffer, SnifferOverrideKey key)
{
    const SnifferConfig entry = sniffOf(sniffer, key);
    return {.ports = QStringList(entry.ports), .destination = sniffDestinationOf(entry.overrideDest)};
}

SniffContent sniffContent(cells::Ref &ref, const SnifferStore &store, SnifferOverrideKey key)
{
    return sniffContentOf(watchedPair(ref, store).model, key);
}
