#pragma once

// The work of one connections poll that does not belong on the UI thread:
// the ranking of the core's answer and the keeping of rows that did not
// change (so that only changed rows reach the list as new objects). A pure
// function of plain values: the page hands it a copy of its ranker and its
// current rows, a worker runs it, and the page takes back the ranker and
// the rows when it applies the result.
//
//   RankedConnections ranked = co_await QtConcurrent::run(&rankConnections, _ranker, rows, answer, now);

#include "app/models/tracker_speed_ranker.h"
#include "app/models/tracker_info.h"

#include <QList>

#include <chrono>

struct RankedConnections
{
    // The ranker after this answer: its samples and its order.
    TrackerSpeedRanker ranker;
    // Busiest first; the rows equal to one of `previous` are that object.
    QList<TrackerInfoPtr> rows;
};

[[nodiscard]] RankedConnections rankConnections(TrackerSpeedRanker ranker, const QList<TrackerInfoPtr> &previous,
                                                const QList<TrackerInfo> &answer, std::chrono::microseconds now);
