#pragma once

// What the recent requests page shows: the feed, its texts and the time in
// the scroll bar's hint.

#include "app/views/connection/connections_content.h"

#include <QtGlobal>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

// The feed of recent requests as the page takes it.
struct RequestsContent
{
    // Oldest first.
    QList<TrackerInfoPtr> requests;
    // Grows by one with every batch the feed takes in.
    qint64 version = 0;
    friend bool operator==(const RequestsContent &, const RequestsContent &) = default;
};

[[nodiscard]] RequestsContent requestsContent(cells::Ref &ref);

namespace requests {

// "Recent requests", "Request details", "No Requests yet".
[[nodiscard]] TrackerPageTexts pageTexts(const AppLocalizations &texts);
// The start time of the entry at `fraction` of the scroll range: index
// round(fraction × (n − 1)), halves away from zero; none without entries.
[[nodiscard]] std::optional<QString> hintAt(const QList<TrackerInfoPtr> &entries, double fraction);

} // namespace requests
