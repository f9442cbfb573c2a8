#include "app/views/connection/requests_content.h"

#include "app/common/foundation/date_helpers.h"
#include "app/l10n/l10n.h"

#include <algorithm>
#include <cmath>

namespace requests {

TrackerPageTexts pageTexts(const AppLocalizations &texts)
{
    return trackerPageTexts(texts, texts.recentRequests(), texts.request(), texts.requests(),
                            NullStatusIllustration::requests);
}

std::optional<QString> hintAt(const QList<TrackerInfoPtr> &entries, double fraction)
{
    if (entries.isEmpty() || !std::isfinite(fraction))
        return std::nullopt;
    const qsizetype last = entries.size() - 1;
    const auto index = qsizetype(std::clamp<long long>(std::llround(std::clamp(fraction, 0.0, 1.0) * double(last)), 0,
                                                       last));
    return DateTimeExtension::showFull(entries[index]->start);
}

} // namespace requests
