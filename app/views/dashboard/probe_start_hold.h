#pragma once

// Keeps a fresh route change from flashing failures: for 5 s after the
// route becomes proxied, a view that follows routed probes shows a failed
// entry as still probing. A change to direct ends the hold at once; the
// value current when the hold is made starts none, so a view made on an
// already proxied route shows failures at once. The hold changes only what
// is shown: the entry stays failed in its cell.
//
//   _hold = std::make_unique<ProbeStartHold>(container(), [this] { refresh(); });
//   const ProbePhase shown = shownPhase(entry.phase, _hold->isActive());
//
// A plain widget is told the route instead: `setProxied` with each value
// its content brings (the first starts no hold).

#include "app/common/tasks/timer_source.h"
#include "app/enum/ui_enums.h"

#include "platform/cells/cells.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ProbeStartHold final
{
public:
    static constexpr std::chrono::milliseconds kHold{5000};

    // Listens to the route tracker of `container`; `changed` runs whenever
    // the hold starts or ends. Timers come from `timers`.
    ProbeStartHold(cells::ProviderContainer &container, std::function<void()> changed,
                   TimerSource &timers = appTimerSource());
    // Told the route by `setProxied`.
    explicit ProbeStartHold(std::function<void()> changed, TimerSource &timers = appTimerSource());
    ~ProbeStartHold();
    ProbeStartHold(const ProbeStartHold &) = delete;
    ProbeStartHold &operator=(const ProbeStartHold &) = delete;

    [[nodiscard]] bool isActive() const { return _holdTimer != nullptr; }

    // The route now: a change rearms the hold, the first value starts none.
    void setProxied(bool proxied);

    // Restarts the hold for a new value of `proxied`: 5 s when true, none
    // when false.
    void _rearm(bool proxied);

private:
    TimerSource &_timers;
    std::function<void()> _changed;
    std::unique_ptr<TimerSource::Timer> _holdTimer;
    cells::Subscription _route;
    std::optional<bool> _proxied;
};

// The phase a view shows: a failed entry reads as probing while held.
[[nodiscard]] ProbePhase shownPhase(ProbePhase phase, bool held);
