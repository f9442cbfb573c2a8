#include "app/foundation/base/snowflake.h"

#include <chrono>

Snowflake::Snowflake(Clock clock)
    : _clock(std::move(clock))
{
}

qint64 Snowflake::systemClock()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
}

qint64 Snowflake::id()
{
    constexpr qint64 sequenceMask = (qint64(1) << sequenceBits) - 1;
    std::lock_guard lock(_mutex);
    qint64 time = _clock();
    if (time <= _lastTimestamp) {
        // Same millisecond, or the clock stepped back: count on from the last
        // timestamp used.
        time = _lastTimestamp;
        _sequence = (_sequence + 1) & sequenceMask;
        if (_sequence == 0) {
            const qint64 now = _clock();
            if (now >= _lastTimestamp) {
                // The clock is current: wait (below a millisecond) for it to move on.
                time = now;
                while (time <= _lastTimestamp)
                    time = _clock();
            } else {
                time = _lastTimestamp + 1;
            }
        }
    } else {
        _sequence = 0;
    }
    _lastTimestamp = time;
    return ((time - epochMs) << timestampShift) | (workerId << workerShift) | _sequence;
}

Snowflake &Snowflake::shared()
{
    static Snowflake generator;
    return generator;
}

qint64 Snowflake::buildId(std::optional<qint64> id)
{
    return id ? *id : shared().id();
}
