#pragma once

#include <QtGlobal>

#include <functional>
#include <mutex>
#include <optional>

// 64-bit row ids that increase with time: milliseconds since 2024-01-01 UTC
// in bits 63..22, the worker id 1 in bits 21..12, a per-millisecond sequence
// in bits 11..0.
//
// A clock that steps backwards does not stop the generator: it keeps
// counting from the last timestamp it used, so ids stay unique and
// increasing across clock adjustments.
class Snowflake
{
public:
    // Milliseconds since the Unix epoch.
    using Clock = std::function<qint64()>;

    static constexpr qint64 epochMs = 1704067200000;
    static constexpr qint64 workerId = 1;
    static constexpr int sequenceBits = 12;
    static constexpr int workerShift = 12;
    static constexpr int timestampShift = 22;

    explicit Snowflake(Clock clock = systemClock);

    // The next id. Within one millisecond at most 4096 ids are made; the next
    // one waits for the clock to move on (or, while the clock is behind,
    // takes the following millisecond).
    [[nodiscard]] qint64 id();

    // The one generator of the process. It may be used from any thread:
    // a second generator with the same worker id could repeat ids.
    static Snowflake &shared();
    // `id` itself, or a new id of the shared generator when none is given.
    [[nodiscard]] static qint64 buildId(std::optional<qint64> id = std::nullopt);

    static qint64 systemClock();

private:
    Clock _clock;
    std::mutex _mutex;
    qint64 _lastTimestamp = -1;
    qint64 _sequence = 0;
};
