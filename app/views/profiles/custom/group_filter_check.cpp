/*
 * Debounces filter checks and turns their asynchronous answers into a two-entry error list. Each
 * schedule call raises a generation number, and run compares its own number with it once the
 * answer arrives. The timer callback and the coroutine hold the shared state weakly, so neither
 * keeps it alive after the owner is gone.
 */
#include "app/views/profiles/custom/group_filter_check.h"

#include "platform/cells/task.h"

#include <algorithm>

struct GroupFilterCheck::State
{
    Check check;
    std::function<void()> onChanged;
    TimerSource &timers;
    std::unique_ptr<TimerSource::Timer> timer;
    quint64 generation = 0;
    QStringList errors{QString(), QString()};

    void setErrors(QStringList next)
    {
        if (next == errors)
            return;
        errors = std::move(next);
        if (onChanged)
            onChanged();
    }
};

GroupFilterCheck::GroupFilterCheck(Check check, std::function<void()> onChanged, TimerSource &timers)
    : _state(std::make_shared<State>(State{std::move(check), std::move(onChanged), timers, nullptr, 0, {}}))
{
    // The empty braces above override the member's default, so the two entries that readers index
    // are put back here.
    _state->errors = QStringList{QString(), QString()};
}

GroupFilterCheck::~GroupFilterCheck()
{
    _state->timer.reset();
}

const QStringList &GroupFilterCheck::errors() const
{
    return _state->errors;
}

quint64 GroupFilterCheck::generation() const
{
    return _state->generation;
}

bool GroupFilterCheck::isPending() const
{
    return _state->timer != nullptr;
}

void GroupFilterCheck::schedule(const QStringList &filters)
{
    _state->timer.reset();
    // Raised even for empty filters: if check 1 is still awaited when the filters are cleared, the
    // number becomes 2 and answer 1 cannot bring old errors back.
    const quint64 generation = ++_state->generation;
    if (std::all_of(filters.cbegin(), filters.cend(), [](const QString &text) { return text.isEmpty(); })) {
        _state->setErrors(QStringList{QString(), QString()});
        return;
    }
    const std::weak_ptr<State> weak = _state;
    _state->timer = _state->timers.start(delay, [weak, generation, filters] {
        // Copied first: dropping the timer below may end this callback's
        // captures.
        std::weak_ptr<State> owner = weak;
        QStringList texts = filters;
        const quint64 number = generation;
        if (const std::shared_ptr<State> state = owner.lock())
            state->timer.reset();
        cells::spawn(run(std::move(owner), number, std::move(texts)), QStringLiteral("group filter check"));
    });
}

QCoro::Task<> GroupFilterCheck::run(std::weak_ptr<State> weak, quint64 generation, QStringList filters)
{
    // A copy in the coroutine frame keeps the callable alive during the await, even if the state
    // is destroyed meanwhile.
    Check check;
    if (const std::shared_ptr<State> state = weak.lock())
        check = state->check;
    if (!check)
        co_return;
    const std::optional<QStringList> answer = co_await check(std::move(filters));
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->generation != generation)
        co_return;
    QStringList errors = answer.value_or(QStringList{QString(), QString()});
    // Pads a short answer, so one error "x" becomes "x" and "".
    while (errors.size() < 2)
        errors.append(QString());
    state->setErrors(std::move(errors));
}
