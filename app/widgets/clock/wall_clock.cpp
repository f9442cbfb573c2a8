/*
 * Reads the time through one replaceable function, or the system clock while that is empty; scopes
 * swap it on entry, so nested ones must end in reverse order.
 */
#include "app/widgets/clock/wall_clock.h"

namespace {

std::function<qint64()> &source()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

namespace WallClock {

qint64 nowMs()
{
    return source() ? source()() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

} // namespace WallClock

WallClockScope::WallClockScope(std::function<qint64()> clock)
    : _previous(std::exchange(source(), std::move(clock)))
{
}

WallClockScope::~WallClockScope()
{
    source() = std::move(_previous);
}
