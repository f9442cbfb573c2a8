/*
 * Reads the feed of recent requests with its version, supplies the page's words through the shared
 * text builder, and finds the time to show for a scroll position.
 */
#include "app/views/connection/requests_content.h"

#include "app/foundation/text/date_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "platform/cells/ref.h"

#include <algorithm>
#include <cmath>

RequestsContent requestsContent(cells::Ref &ref)
{
    const FixedList<TrackerInfoPtr> &feed = ref.watch(requestsProvider);
    return {.requests = feed.list(), .version = feed.version()};
}

namespace requests {

TrackerPageTexts pageTexts(const AppLocalizations &texts)
{
    return trackerPageTexts(texts, texts.recentRequests(), texts.request(), texts.requests(),
                            NullStatusIllustration::requests);
}

std::optional<QString> hintAt(const QList<TrackerInfoPtr> &entries, double fraction)
{
    // NaN would pass through the clamp below and has no defined rounding, so it is turned away
    // here.
    if (entries.isEmpty() || !std::isfinite(fraction))
        return std::nullopt;
    const qsizetype last = entries.size() - 1;
    // With 5 entries, 0.4 gives 0.4 × 4 = 1.6 and so index 2; 1.7 is first cut to 1 and gives
    // index 4, the last.
    const auto index = qsizetype(std::clamp<long long>(std::llround(std::clamp(fraction, 0.0, 1.0) * double(last)), 0,
                                                       last));
    return DateTimeExtension::showFull(entries[index]->start);
}

} // namespace requests
