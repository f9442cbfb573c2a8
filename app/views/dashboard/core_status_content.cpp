/*
 * Decides which status the button shows, which form that takes and which question a press raises,
 * without any widget. The follower stores the raw status beside a hold timer, and while that timer
 * exists shown() answers connecting. If the core connects 200 ms after it began, the button turns
 * to connected only at 600 ms, whereas a disconnect shows at once. `changed` runs only at the end
 * of the hold, so the caller refreshes itself after setStatus().
 */
#include "app/views/dashboard/core_status_content.h"

#include "app/providers/app_state_cells.h"

#include "app/l10n/l10n.h"

CoreStatusFollower::CoreStatusFollower(TimerSource &timers, std::function<void()> changed)
    : _timers(timers)
    , _changed(std::move(changed))
{
}

CoreStatusFollower::~CoreStatusFollower() = default;

void CoreStatusFollower::setStatus(CoreStatus status)
{
    _status = status;
    switch (status) {
    case CoreStatus::disconnected: _hold.reset(); break;
    case CoreStatus::connecting:
        // A repeated connecting does not extend the hold: a second one at 400 ms still lets it end
        // at 600.
        if (!_hold) {
            _hold = _timers.start(kConnectingHold, [this] {
                // The timer may be destroyed from its own callback.
                _hold.reset();
                // Comes after the reset, so shown() called from here already gives the stored
                // status.
                if (_changed)
                    _changed();
            });
        }
        break;
    case CoreStatus::connected: break;
    }
}

CoreStatusForm coreStatusFormOf(CoreStatus shown, const AppLocalizations &texts)
{
    switch (shown) {
    case CoreStatus::connected:
        return {.shown = shown, .kind = CoreStatusFormKind::round, .icon = CoreStatusIcon::check,
                .tooltip = texts.coreStatus()};
    case CoreStatus::connecting:
        return {.shown = shown, .kind = CoreStatusFormKind::text, .icon = CoreStatusIcon::loading,
                .text = texts.connecting(), .tooltip = texts.coreStatus()};
    case CoreStatus::disconnected: break;
    }
    return {.shown = CoreStatus::disconnected, .kind = CoreStatusFormKind::text, .icon = CoreStatusIcon::restart,
            .text = texts.disconnected(), .tooltip = texts.coreStatus()};
}

std::optional<MessageDialog> restartQuestionOf(CoreStatus current, bool held, const AppLocalizations &texts)
{
    if (held || current == CoreStatus::connecting)
        return std::nullopt;
    return MessageDialog{
        .text = current == CoreStatus::connected ? texts.forceRestartCoreTip() : texts.restartCoreTip(),
        .title = texts.tip(),
    };
}

CoreStatus coreStatusButtonContent(cells::Ref &ref)
{
    return ref.watch(coreStatusProvider);
}
