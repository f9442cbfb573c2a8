#pragma once

// What the recent requests page shows: the texts of the frame and the empty
// state, and the time in the scroll bar's hint.

#include "app/models/live_lists.h"
#include "app/widgets/null_status.h"

#include <QString>

#include <optional>

class AppLocalizations;

namespace requests {

// "Recent requests".
[[nodiscard]] QString title(const AppLocalizations &texts);
// "Request details".
[[nodiscard]] QString detailTitle(const AppLocalizations &texts);
// "No Requests yet" over the requests picture.
[[nodiscard]] NullStatusContent emptyContent(const AppLocalizations &texts);
// The start time of the entry at `fraction` of the scroll range: index
// round(fraction × (n − 1)), halves away from zero; none without entries.
[[nodiscard]] std::optional<QString> hintAt(const QList<TrackerInfoPtr> &entries, double fraction);

} // namespace requests
