/*
 * Checks the generator of 64-bit ids made of a millisecond time, a worker number and a sequence. A
 * scripted clock replaces the real one, so that standing still, stepping back and running out of
 * sequence numbers can be played exactly. Ids must keep increasing in all of these cases.
 */
#include "app/foundation/base/snowflake.h"

#include <gtest/gtest.h>

#include <QList>

#include <deque>

namespace {

struct Parts
{
    qint64 time;
    qint64 worker;
    qint64 sequence;
};

Parts partsOf(qint64 id)
{
    // The low 12 bits are the sequence, the next 10 the worker, the rest the milliseconds since
    // epochMs, which is added back to give clock time.
    return {(id >> 22) + Snowflake::epochMs, (id >> 12) & 0x3FF, id & 0xFFF};
}

// Hands out the queued readings, then repeats the last one.
struct ScriptedClock
{
    std::shared_ptr<std::deque<qint64>> readings = std::make_shared<std::deque<qint64>>();

    Snowflake::Clock clock() const
    {
        // The function shares the queue with this object, so readings added later reach it too. At
        // least one must be queued before the first call, as front() needs an item.
        return [r = readings] {
            const qint64 value = r->front();
            if (r->size() > 1)
                r->pop_front();
            return value;
        };
    }
    void then(std::initializer_list<qint64> values) { readings->insert(readings->end(), values); }
};

TEST(Snowflake, Layout)
{
    ScriptedClock clock;
    clock.then({Snowflake::epochMs + 1});
    Snowflake generator(clock.clock());
    const qint64 first = generator.id();
    // One millisecond past the epoch, worker 1, sequence 0: (1 << 22) + (1 << 12) = 4194304 +
    // 4096.
    EXPECT_EQ(first, 4198400);
    EXPECT_EQ(generator.id(), first + 1) << "same millisecond: only the sequence differs";
    const Parts parts = partsOf(first);
    EXPECT_EQ(parts.time, Snowflake::epochMs + 1);
    EXPECT_EQ(parts.worker, 1);
    EXPECT_EQ(parts.sequence, 0);
    EXPECT_EQ(Snowflake::buildId(42), 42);
}

TEST(Snowflake, ClockSteppingBackKeepsIdsIncreasing)
{
    const qint64 t = Snowflake::epochMs + 5000;
    ScriptedClock clock;
    // The first five ids are all made at t with sequences 0 to 4, since the clock never passes t.
    // The sixth reading, t + 2, is newer and starts again at 0.
    clock.then({t, t, t - 300, t - 300, t - 1, t + 2});
    Snowflake generator(clock.clock());
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i)
        ids.append(generator.id());
    for (qsizetype i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1], ids[i]) << i;
    EXPECT_EQ(partsOf(ids[3]).time, t) << "behind the last timestamp: counted on from it";
    EXPECT_EQ(partsOf(ids[3]).sequence, 3);
    EXPECT_EQ(partsOf(ids[5]).time, t + 2);
    EXPECT_EQ(partsOf(ids[5]).sequence, 0);
}

TEST(Snowflake, SequenceWrapMovesToTheNextMillisecond)
{
    const qint64 t = Snowflake::epochMs + 9000;
    struct Case
    {
        const char *name;
        qint64 clockAfterFirst;
    };
    // While the clock stays behind, the generator takes the next millisecond
    // itself; while it is current, it waits for the clock.
    for (const Case c : {Case{"clock behind", t - 50}, Case{"clock current", t}}) {
        ScriptedClock clock;
        clock.then({t});
        // One id uses one reading, so a few old readings are left when the 4096 sequence numbers
        // are used up. In the current case the generator must read past them until t + 1 comes.
        for (int i = 0; i < 4096 + 3; ++i)
            clock.then({c.clockAfterFirst});
        clock.then({t + 1});
        Snowflake generator(clock.clock());
        qint64 previous = generator.id();
        // Makes ids up to sequence 4095, the last that fits in 12 bits; the next id has to change
        // the millisecond.
        for (int i = 1; i < 4096; ++i) {
            const qint64 id = generator.id();
            ASSERT_EQ(id, previous + 1) << c.name;
            previous = id;
        }
        const qint64 wrapped = generator.id();
        EXPECT_GT(wrapped, previous) << c.name;
        EXPECT_EQ(partsOf(wrapped).time, t + 1) << c.name;
        EXPECT_EQ(partsOf(wrapped).sequence, 0) << c.name;
    }
}

} // namespace
