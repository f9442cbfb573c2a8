#pragma once

// The kit's reading of the wall clock: what relative times are measured
// against and what keeps pulsing placeholders in step. The system time,
// unless a test gives a clock of its own (WallClockScope), so that a test
// can move the wall clock together with the frame clock.

#include <QDateTime>

#include <functional>

namespace WallClock {

// Milliseconds since the epoch.
[[nodiscard]] qint64 nowMs();
[[nodiscard]] QDateTime now();

} // namespace WallClock

// Makes `source` (milliseconds since the epoch) the kit's wall clock for
// its lifetime, then puts the previous one back.
class WallClockScope final
{
public:
    explicit WallClockScope(std::function<qint64()> source);
    ~WallClockScope();
    WallClockScope(const WallClockScope &) = delete;
    WallClockScope &operator=(const WallClockScope &) = delete;

private:
    std::function<qint64()> _previous;
};
