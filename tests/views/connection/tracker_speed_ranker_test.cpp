/*
 * Feeds a speed ranker successive polls of byte counters and checks the speeds it derives and the
 * order it returns. Each case lists its polls as small rows, recordsOf turns them into tracker
 * records, and one ranker takes them in turn, because its results depend on earlier polls. Only
 * the result of the last poll is compared. A second test pins the limits of the score buckets.
 */
#include "app/models/tracker_speed_ranker.h"

#include <QDateTime>
#include <QMap>

#include <gtest/gtest.h>

namespace trackerrankertest {

using namespace std::chrono_literals;

struct Row
{
    const char *id;
    qint64 upload = 0;
    qint64 download = 0;
    // Seconds after a fixed wall-clock moment.
    int startSeconds = 0;
};

struct Poll
{
    // Monotonic time of the poll.
    std::chrono::milliseconds at;
    QList<Row> rows;
    // Added to every start: the wall clock moved between polls.
    qint64 wallShiftSeconds = 0;
};

// The defaulted comparison is what lets two maps of speeds be compared as a whole.
struct Speed
{
    qint64 up = 0;
    qint64 down = 0;
    friend bool operator==(const Speed &, const Speed &) = default;
};

// The speeds are left unset, so those read later come from the ranker. A start of 60 becomes
// 10:01:00 UTC, and a shift of 3600 moves a start of 0 to 11:00:00 while the poll's monotonic time
// stays as it was.
QList<TrackerInfo> recordsOf(const Poll &poll)
{
    const QDateTime base(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    QList<TrackerInfo> out;
    for (const Row &row : poll.rows) {
        TrackerInfo info;
        info.id = QString::fromLatin1(row.id);
        info.upload = row.upload;
        info.download = row.download;
        info.start = base.addSecs(row.startSeconds + poll.wallShiftSeconds);
        out.append(info);
    }
    return out;
}

TEST(TrackerSpeedRanker, SamplesAndOrdersOverSuccessivePolls)
{
    struct Case
    {
        const char *name;
        QList<Poll> polls;
        // After the last poll.
        QStringList order;
        QMap<QString, Speed> speeds;
    };
    // Speeds are bytes per second since the last kept sample. In the 700 ms case the poll at 400
    // ms does not replace the sample from 0 ms, so 1400 / 0.7 = 2000 up and 700 / 0.7 = 1000 down.
    // For rounding, 3 and 5 bytes over 2 seconds are 1.5 and 2.5, giving 2 and 3. In the first
    // case a, b and d tie at 100 bytes: b and d started later and go before a, and b precedes d by
    // id.
    const Case cases[] = {
        {"the first poll has no speeds and orders by bytes, then newer start, then id",
         {{0ms, {{"a", 60, 40, 0}, {"b", 50, 50, 60}, {"c", 0, 300, 0}, {"d", 100, 0, 60}}}},
         {"c", "b", "d", "a"},
         {{"a", {0, 0}}, {"b", {0, 0}}, {"c", {0, 0}}, {"d", {0, 0}}}},
        {"a poll 400 ms later keeps the samples",
         {{0ms, {{"x", 0, 0}}}, {400ms, {{"x", 1000, 400}}}},
         {"x"},
         {{"x", {0, 0}}}},
        {"a poll 700 ms after the first measures over the whole 700 ms",
         {{0ms, {{"x", 0, 0}}}, {400ms, {{"x", 1000, 400}}}, {700ms, {{"x", 1400, 700}}}},
         {"x"},
         {{"x", {2000, 1000}}}},
        {"halves round away from zero",
         {{0ms, {{"x", 0, 0}}}, {2000ms, {{"x", 3, 5}}}},
         {"x"},
         {{"x", {2, 3}}}},
        {"counters that go backwards give 0, not a negative speed",
         {{0ms, {{"x", 1000, 1000}}}, {1000ms, {{"x", 500, 1500}}}},
         {"x"},
         {{"x", {0, 500}}}},
        {"a score below 1 drops to bucket 0 at once, where bytes decide",
         {{0ms, {{"p", 0, 0}, {"q", 0, 100}}},
          {1000ms, {{"p", 3, 0}, {"q", 0, 100}}},
          {2000ms, {{"p", 3, 0}, {"q", 0, 100}}}},
         {"q", "p"},
         {{"p", {0, 0}}, {"q", {0, 0}}}},
        {"one non-zero bucket keeps the previous order although the lower row got faster",
         {{0ms, {{"a", 0, 0}, {"b", 0, 0}}},
          {1000ms, {{"a", 0, 1100}, {"b", 0, 1050}}},
          {2000ms, {{"a", 0, 2200}, {"b", 0, 2550}}}},
         {"a", "b"},
         {{"a", {0, 1100}}, {"b", {0, 1500}}}},
        {"a faster bucket goes first, a new row after the known ones of its bucket",
         {{0ms, {{"a", 0, 0}, {"b", 0, 0}}},
          {1000ms, {{"a", 0, 600}, {"b", 0, 5000}}},
          {2000ms, {{"a", 0, 1200}, {"b", 0, 10000}, {"n", 0, 0}}},
          {3000ms, {{"a", 0, 1800}, {"b", 0, 15000}, {"n", 0, 1200}}}},
         {"b", "a", "n"},
         {{"a", {0, 600}}, {"b", {0, 5000}}, {"n", {0, 1200}}}},
        {"rows that went are forgotten and start again from 0",
         {{0ms, {{"x", 0, 0}}}, {1000ms, {}}, {2000ms, {{"x", 0, 5000}}}},
         {"x"},
         {{"x", {0, 0}}}},
        {"the wall clock an hour forward between two polls changes no speed",
         {{0ms, {{"x", 0, 0}}}, {1000ms, {{"x", 0, 2048}}, 3600}},
         {"x"},
         {{"x", {0, 2048}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new ranker for each case, since samples and order kept from the previous one would
        // change the speeds of rows with the same id.
        TrackerSpeedRanker ranker;
        QList<TrackerInfo> ranked;
        for (const Poll &poll : c.polls)
            ranked = ranker.rank(recordsOf(poll), poll.at);
        QStringList order;
        QMap<QString, Speed> speeds;
        for (const TrackerInfo &info : ranked) {
            order.append(info.id);
            // An unset speed turns into -1, which no case expects, so an expected 0 means that the
            // ranker did set the speed to 0.
            speeds.insert(info.id, {info.uploadSpeed.value_or(-1), info.downloadSpeed.value_or(-1)});
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(speeds, c.speeds);
    }
}

TEST(TrackerSpeedRanker, BucketsArePowersOfTwoOfTheScore)
{
    // Scores below 1 share bucket 0, and from 1 on each doubling opens the next one: 1024 is 2 to
    // the power of 10 and falls in bucket 11, 2047.5 is still there, and 2048 starts bucket 12.
    const std::pair<double, int> cases[] = {{0, 0}, {0.99, 0}, {1, 1}, {1.99, 1}, {2, 2}, {3.9, 2},
                                            {1024, 11}, {2047.5, 11}, {2048, 12}};
    for (const auto &[score, bucket] : cases)
        EXPECT_EQ(TrackerSpeedRanker::bucketOf(score), bucket) << score;
}

} // namespace trackerrankertest
