#pragma once

// What the core-status button shows: the core's status as it arrived, held
// at connecting for 600 ms after connecting began (so a quick connection
// does not flash), the form each shown status takes, and the question a
// press asks.

#include "app/common/tasks/timer_source.h"
#include "app/enum/core_enums.h"
#include "app/providers/dialogs.h"

#include "platform/cells/ref.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;

// The status the button shows, over a timer source.
class CoreStatusFollower final
{
public:
    static constexpr std::chrono::milliseconds kConnectingHold{600};

    // `changed` runs when the hold ends.
    CoreStatusFollower(TimerSource &timers, std::function<void()> changed);
    ~CoreStatusFollower();

    // A new status: disconnected ends a hold, connecting starts one unless
    // one is set, connected leaves it.
    void setStatus(CoreStatus status);
    [[nodiscard]] CoreStatus status() const { return _status; }
    [[nodiscard]] bool isHeld() const { return _hold != nullptr; }
    // Connecting while held, else the stored status.
    [[nodiscard]] CoreStatus shown() const { return isHeld() ? CoreStatus::connecting : _status; }

private:
    TimerSource &_timers;
    std::function<void()> _changed;
    CoreStatus _status = CoreStatus::disconnected;
    std::unique_ptr<TimerSource::Timer> _hold;
};

enum class CoreStatusFormKind {
    // A round filled icon button on the success colour, no text.
    round,
    // A filled button with an icon and a text.
    text,
};

enum class CoreStatusIcon { check, loading, restart };

struct CoreStatusForm
{
    CoreStatus shown = CoreStatus::disconnected;
    CoreStatusFormKind kind = CoreStatusFormKind::text;
    CoreStatusIcon icon = CoreStatusIcon::restart;
    QString text;
    QString tooltip;

    friend bool operator==(const CoreStatusForm &, const CoreStatusForm &) = default;
};

[[nodiscard]] CoreStatusForm coreStatusFormOf(CoreStatus shown, const AppLocalizations &texts);

// The confirmation a press asks for, or none when a press does nothing
// (held, or the core is connecting): the force-restart question when
// connected, else the restart question.
[[nodiscard]] std::optional<MessageDialog> restartQuestionOf(CoreStatus current, bool held,
                                                            const AppLocalizations &texts);

// The core's status as the button is given it.
[[nodiscard]] CoreStatus coreStatusButtonContent(cells::Ref &ref);
