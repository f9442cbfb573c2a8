#pragma once

// What the live connections page shows, from its list state: the texts of
// the frame and the empty state, and which body the switcher shows.

#include "app/models/live_lists.h"
#include "app/widgets/null_status.h"

#include <QString>

class AppLocalizations;

namespace connections {

// "Live connections".
[[nodiscard]] QString title(const AppLocalizations &texts);
// "Connection details".
[[nodiscard]] QString detailTitle(const AppLocalizations &texts);
// "No Connections yet" over the connections picture.
[[nodiscard]] NullStatusContent emptyContent(const AppLocalizations &texts);
// Empty, no results or the list, from the filtered list.
[[nodiscard]] NullStatusSwitcherState switcherState(const TrackerInfosState &state);

} // namespace connections
