#pragma once

// Speeds and order of the live connections. The core reports byte totals
// only, so the ranker keeps one sample per connection and derives the
// upload and download speeds from the totals of successive polls (at most
// every 500 ms per connection). Rows are ordered by coarse speed bands,
// powers of two of a smoothed score, and within a band they keep their
// previous order, so that small changes do not make rows jump.
//
// Time is monotonic (TimerSource::now()): a wall clock set forward would
// turn one interval into a huge speed.
//
//   TrackerSpeedRanker ranker;   // one per connections page
//   list = ranker.rank(answer, std::chrono::duration_cast<std::chrono::microseconds>(timers.now()));

#include "app/models/tracker_info.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

class TrackerSpeedRanker
{
public:
    static constexpr std::chrono::microseconds kMinimumGap{500'000};

    // Copies of `rows` with their speeds, busiest first.
    [[nodiscard]] QList<TrackerInfo> rank(const QList<TrackerInfo> &rows, std::chrono::microseconds now);

    // The band of a score: 0 below 1, else floor(log2(score)) + 1.
    [[nodiscard]] static int bucketOf(double score);

private:
    struct SpeedSample
    {
        qint64 upload = 0;
        qint64 download = 0;
        std::chrono::microseconds time{0};
        qint64 uploadSpeed = 0;
        qint64 downloadSpeed = 0;
        double score = 0;
    };

    [[nodiscard]] static SpeedSample sample(const TrackerInfo &row, const SpeedSample *previous,
                                            std::chrono::microseconds now);

    QHash<QString, SpeedSample> _samples;
    QHash<QString, int> _previousOrder;
};
