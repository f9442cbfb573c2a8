#pragma once

// What the recent requests page shows: its texts and the time in the
// scroll bar's hint.

#include "app/views/connection/connections_content.h"

#include <optional>

namespace requests {

// "Recent requests", "Request details", "No Requests yet".
[[nodiscard]] TrackerPageTexts pageTexts(const AppLocalizations &texts);
// The start time of the entry at `fraction` of the scroll range: index
// round(fraction × (n − 1)), halves away from zero; none without entries.
[[nodiscard]] std::optional<QString> hintAt(const QList<TrackerInfoPtr> &entries, double fraction);

} // namespace requests
