/*
 * Lets the existence of one timer stand for the hold. Route changes, listened to or told through
 * setProxied, end in _rearm, which replaces the timer and reports through `_changed`.
 */
#include "app/views/dashboard/probe_start_hold.h"

#include "app/providers/route_tracker.h"

ProbeStartHold::ProbeStartHold(cells::ProviderContainer &container, std::function<void()> changed,
                               TimerSource &timers)
    : _timers(timers)
    , _changed(std::move(changed))
{
    _route = container.listen(routeTrackerProvider.select([](const RouteState &route) { return route.proxied; }),
                              [this](bool proxied) { _rearm(proxied); });
}

ProbeStartHold::ProbeStartHold(std::function<void()> changed, TimerSource &timers)
    : _timers(timers)
    , _changed(std::move(changed))
{
}

void ProbeStartHold::setProxied(bool proxied)
{
    const std::optional<bool> before = _proxied;
    _proxied = proxied;
    // An empty `before` marks the first value, which is only recorded. A repeated value must not
    // restart the 5 s.
    if (before && *before != proxied)
        _rearm(proxied);
}

ProbeStartHold::~ProbeStartHold()
{
    _route.close();
    _holdTimer.reset();
}

void ProbeStartHold::_rearm(bool proxied)
{
    // Read before the reset: on a change to direct, only this still tells that a hold has just
    // ended.
    const bool wasActive = isActive();
    _holdTimer.reset();
    if (proxied) {
        _holdTimer = _timers.start(kHold, [this] {
            // Destroying the timer from its own callback is allowed.
            _holdTimer.reset();
            if (_changed)
                _changed();
        });
    }
    if ((wasActive || isActive()) && _changed)
        _changed();
}

ProbePhase shownPhase(ProbePhase phase, bool held)
{
    return held && phase == ProbePhase::failed ? ProbePhase::probing : phase;
}
