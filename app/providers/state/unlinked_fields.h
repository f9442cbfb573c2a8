#pragma once

// Merging a proxy re-read from an edited share link with what only its
// stored definition holds.

#include "app/foundation/records/json_map.h"

#include <optional>

// `fresh` (the definition the new link decodes to) with the fields of
// `current` (the stored definition) that the link format cannot carry:
// every key of `current` that `linked` (what the previous link decoded to)
// lacks is added unless `fresh` has it, and maps present on all three sides
// are merged the same way, key by key. `fresh` unchanged when there is no
// `linked`, or when the new link changes the proxy's "type".
[[nodiscard]] JsonMap withUnlinkedFields(const JsonMap &fresh, const std::optional<JsonMap> &linked,
                                         const JsonMap &current);
