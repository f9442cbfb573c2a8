#pragma once

// The background check of a proxy group's two filters by the core while the
// group form is open: every change of the pair cancels the pending check
// and starts a new generation; two empty filters reset the errors without
// asking the core; otherwise the check runs 400 ms after the last change.
// Only the answer of the newest generation is kept, and a check that did
// not take place counts as two valid filters. Destroying it cancels the
// pending check and drops an answer still on its way.

#include "app/common/tasks/timer_source.h"

#include <QCoroTask>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class GroupFilterCheck final
{
public:
    // One error text per filter ("" for a valid one), none when the check
    // did not take place.
    using Check = std::function<QCoro::Task<std::optional<QStringList>>(QStringList filters)>;
    static constexpr std::chrono::milliseconds delay{400};

    // `onChanged` runs after the errors changed.
    GroupFilterCheck(Check check, std::function<void()> onChanged, TimerSource &timers = appTimerSource());
    ~GroupFilterCheck();
    GroupFilterCheck(const GroupFilterCheck &) = delete;
    GroupFilterCheck &operator=(const GroupFilterCheck &) = delete;

    // The pair (filter, exclude filter) as it is now.
    void schedule(const QStringList &filters);
    // The errors of the filter and of the exclude filter.
    [[nodiscard]] const QStringList &errors() const;
    [[nodiscard]] quint64 generation() const;
    [[nodiscard]] bool isPending() const;

private:
    struct State;
    static QCoro::Task<> run(std::weak_ptr<State> weak, quint64 generation, QStringList filters);

    std::shared_ptr<State> _state;
};
