/*
 * Turns successive byte totals into speeds and a steady display order. Each call to `rank`
 * compares the rows with the samples and positions left by the call before, then replaces both, so
 * calls must come in time order and one object should serve one list. `sample` yields the speeds
 * and a smoothed score, `bucketOf` turns the score into a band, and the sort puts higher bands
 * first.
 */
#include "app/models/tracker_speed_ranker.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

TrackerSpeedRanker::SpeedSample TrackerSpeedRanker::sample(const TrackerInfo &row, const SpeedSample *previous,
                                                           std::chrono::microseconds now)
{
    // A first sighting has no interval to measure, so its speeds and score stay 0.
    if (!previous)
        return {.upload = row.upload, .download = row.download, .time = now};
    const std::chrono::microseconds elapsed = now - previous->time;
    // Too soon: the next interval is measured from the older sample.
    if (elapsed < kMinimumGap)
        return *previous;
    const double seconds = double(elapsed.count()) / 1'000'000.0;
    // A total that went down counts as no traffic, not as a negative speed. The gap check above
    // keeps the divisor at 0.5 or more.
    const double up = double(std::max<qint64>(0, row.upload - previous->upload)) / seconds;
    const double down = double(std::max<qint64>(0, row.download - previous->download)) / seconds;
    // Moves the score halfway to the current speed: from 0, 1,000,000 bytes in 2 s give 500,000
    // per second and a score of 250,000.
    double score = previous->score + (up + down - previous->score) * 0.5;
    if (score < 1)
        score = 0;
    return {.upload = row.upload,
            .download = row.download,
            .time = now,
            .uploadSpeed = std::llround(up),
            .downloadSpeed = std::llround(down),
            .score = score};
}

int TrackerSpeedRanker::bucketOf(double score)
{
    // Negated so that NaN also lands in band 0. A score of 1000 gives floor(9.97) + 1 = 10, and
    // 1024 gives 11.
    if (!(score >= 1))
        return 0;
    return int(std::floor(std::log2(score))) + 1;
}

QList<TrackerInfo> TrackerSpeedRanker::rank(const QList<TrackerInfo> &rows, std::chrono::microseconds now)
{
    QHash<QString, SpeedSample> samples;
    samples.reserve(rows.size());
    struct Ranked
    {
        int bucket = 0;
        int previous = 0;
        qint64 total = 0;
        qsizetype index = 0;
    };
    std::vector<Ranked> order;
    order.reserve(std::size_t(rows.size()));
    QList<TrackerInfo> copies;
    copies.reserve(rows.size());
    const int unknown = int(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TrackerInfo &row = rows[i];
        const auto known = _samples.constFind(row.id);
        const SpeedSample next = sample(row, known == _samples.cend() ? nullptr : &*known, now);
        samples.insert(row.id, next);
        TrackerInfo copy = row;
        copy.uploadSpeed = next.uploadSpeed;
        copy.downloadSpeed = next.downloadSpeed;
        copies.append(std::move(copy));
        order.push_back({.bucket = bucketOf(next.score),
                         .previous = _previousOrder.value(row.id, unknown),
                         .total = row.upload + row.download,
                         .index = i});
    }
    std::sort(order.begin(), order.end(), [&copies](const Ranked &a, const Ranked &b) {
        if (a.bucket != b.bucket)
            return a.bucket > b.bucket;
        // Band 0 ignores the earlier place, so idle rows fall through to total, start and id.
        if (a.bucket != 0 && a.previous != b.previous)
            return a.previous < b.previous;
        if (a.total != b.total)
            return a.total > b.total;
        const TrackerInfo &x = copies[a.index];
        const TrackerInfo &y = copies[b.index];
        if (x.start != y.start)
            return x.start > y.start;
        return x.id < y.id;
    });
    // Replacing the map, not adding to it, forgets connections absent from this poll.
    _samples = std::move(samples);
    _previousOrder.clear();
    _previousOrder.reserve(copies.size());
    QList<TrackerInfo> ranked;
    ranked.reserve(copies.size());
    for (const Ranked &entry : order) {
        // The id must be read before the next line moves the row away.
        _previousOrder.insert(copies[entry.index].id, int(ranked.size()));
        ranked.append(std::move(copies[entry.index]));
    }
    return ranked;
}
