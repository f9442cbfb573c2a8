/*
 * Ranks one answer and returns the updated ranker beside the rows.
 */
#include "app/models/connections_ranking.h"

#include "app/models/live_lists.h"

RankedConnections rankConnections(TrackerSpeedRanker ranker, const QList<TrackerInfoPtr> &previous,
                                  const QList<TrackerInfo> &answer, std::chrono::microseconds now)
{
    // Must run before the ranker is moved out, since ranking updates its samples.
    QList<TrackerInfo> ranked = ranker.rank(answer, now);
    QList<TrackerInfoPtr> rows = keepUnchangedRows(previous, std::move(ranked));
    return {.ranker = std::move(ranker), .rows = std::move(rows)};
}
