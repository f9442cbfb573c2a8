#include "app/views/connection/connections_content.h"

#include "app/l10n/l10n.h"

TrackerPageTexts trackerPageTexts(const AppLocalizations &texts, QString title, const QString &word,
                                  const QString &plural, NullStatusIllustration illustration)
{
    return {.title = std::move(title),
            .detailTitle = texts.details(word),
            .empty = {.title = texts.nullTip(plural), .illustration = illustration}};
}

NullStatusSwitcherState trackerSwitcherState(const TrackerInfosState &state)
{
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

namespace connections {

TrackerPageTexts pageTexts(const AppLocalizations &texts)
{
    return trackerPageTexts(texts, texts.liveConnections(), texts.connection(), texts.connections(),
                            NullStatusIllustration::connections);
}

} // namespace connections
