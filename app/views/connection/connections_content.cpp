#include "app/views/connection/connections_content.h"

#include "app/l10n/l10n.h"

namespace connections {

QString title(const AppLocalizations &texts)
{
    return texts.liveConnections();
}

QString detailTitle(const AppLocalizations &texts)
{
    return texts.details(texts.connection());
}

NullStatusContent emptyContent(const AppLocalizations &texts)
{
    return {.title = texts.nullTip(texts.connections()), .illustration = NullStatusIllustration::connections};
}

NullStatusSwitcherState switcherState(const TrackerInfosState &state)
{
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

} // namespace connections
