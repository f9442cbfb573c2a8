#pragma once

// Laying an override view over the section map of a profile's own
// configuration. Each takes the profile's section map (`base`; anything but a
// map counts as an empty one) and an override view, and gives a new map:
// overridden keys replace the base's in their place, new keys go last, and
// no key of the base is ever removed.

#include "app/foundation/records/record.h"

// "fallback-filter" is merged entry by entry when both sides hold a map.
[[nodiscard]] Json mergeDnsOverride(const Json &base, const Json &overrides);

// The override's "sniff" protocols replace the base's protocols of the same
// name (in any letter case) whole; the base's other protocols stay, first.
// A base without "sniff" gives its protocols through "sniffing" and
// "port-whitelist", which themselves stay as they were.
[[nodiscard]] Json mergeSnifferOverride(const Json &base, const Json &overrides);
