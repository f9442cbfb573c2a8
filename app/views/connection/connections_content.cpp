/*
 * Maps the live connections cell and the state of a list to plain values for a page of connection
 * records. The shared functions take the page's words or its list state as arguments, so any page
 * of such records can use them; the namespace fills in the words and the row button for live
 * connections.
 */
#include "app/views/connection/connections_content.h"

#include "app/actions/connections_action.h"
#include "app/icons/tracker_glyphs.h"
#include "app/l10n/l10n.h"
#include "platform/cells/ref.h"

ConnectionsContent connectionsContent(cells::Ref &ref)
{
    const std::optional<LiveConnections> &live = ref.watch(connectionsPollProvider);
    // The default content has no rows at all, which differs from a reading that found no
    // connections: that one has rows set to an empty list.
    if (!live)
        return {};
    return {.rows = live->rows, .version = live->serial};
}

TrackerPageTexts trackerPageTexts(const AppLocalizations &texts, QString title, const QString &word,
                                  const QString &plural, NullStatusIllustration illustration)
{
    return {.title = std::move(title),
            .detailTitle = texts.details(word),
            .empty = {.title = texts.nullTip(plural), .illustration = illustration}};
}

NullStatusSwitcherState trackerSwitcherState(const TrackerInfosState &state)
{
    // Loading is never reported, so a page still waiting for its first reading counts as empty.
    return {.loading = false, .isEmpty = state.list().isEmpty(), .isSearching = state.isSearching()};
}

namespace connections {

TrackerPageTexts pageTexts(const AppLocalizations &texts)
{
    return trackerPageTexts(texts, texts.liveConnections(), texts.connection(), texts.connections(),
                            NullStatusIllustration::connections);
}

RecordTrailingTarget blockTarget(const AppLocalizations &texts, std::function<void()> onTap)
{
    return {.glyph = trackerglyphs::noEntry(),
            .toolTip = texts.blockConnection(),
            .accessibleName = texts.blockConnection(),
            .onTap = std::move(onTap),
            .extent = 28,
            .glyphExtent = 16};
}

} // namespace connections
