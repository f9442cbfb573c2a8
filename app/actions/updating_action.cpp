/*
 * Ages the update markers of core scope and discards those that stay too long. Changes of the set
 * arrive in _keysChanged, which starts or cancels the timer; the timer runs _tick, whose stopKeys
 * changes the set in turn.
 */
#include "app/actions/updating_action.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/log_level.h"
#include "app/providers/app_state_cells.h"
#include "platform/cells/errors.h"

#include <QStringList>

#include <algorithm>

const cells::Provider<std::shared_ptr<UpdatingAction>> updatingActionProvider{
    "updatingActionProvider",
    [](cells::Ref &ref) {
        auto action = std::make_shared<UpdatingAction>(ref.container());
        action->watch(ref);
        return action;
    },
    cells::Lifetime::keepAlive};

void UpdatingAction::watch(cells::Ref &ref)
{
    ref.listen(
        updatingKeysProvider, [this](const QSet<QString> &keys) { _keysChanged(keys); },
        cells::ListenOptions{.fireImmediately = true});
    // The timer's callback holds a bare this, so it must not outlast the cell.
    ref.onDispose([this] { _timer.reset(); });
}

void UpdatingAction::_keysChanged(const QSet<QString> &keys)
{
    // Forgetting the age of a vanished key lets it start from zero if it is marked again.
    for (auto it = _ages.begin(); it != _ages.end();) {
        if (keys.contains(it.key()))
            ++it;
        else
            it = _ages.erase(it);
    }
    if (keys.isEmpty())
        _timer.reset();
    else if (!_timer)
        _arm();
}

void UpdatingAction::_arm()
{
    _timer = appTimerSource().start(sweepInterval, [this] {
        // Re-armed first: the tick may empty the set, which cancels it.
        _arm();
        try {
            _tick();
        } catch (...) {
            cells::reportError(QStringLiteral("updating sweep"), std::current_exception());
        }
    });
}

void UpdatingAction::_tick()
{
    const UpdatingKeys &updating = _container.notifier(updatingKeysProvider);
    QStringList stale;
    for (const QString &key : updating.value()) {
        if (updating.scopeOf(key) != UpdatingScope::core)
            continue;
        // A key's first sweep credits it with a full 30 s, however recently it was marked. It
        // reaches 180 s on its sixth sweep, so its real age is then roughly 150 to 180 s.
        const std::chrono::milliseconds age = _ages.value(key, std::chrono::milliseconds{0}) + sweepInterval;
        _ages.insert(key, age);
        if (age >= staleAge)
            stale.append(key);
    }
    if (stale.isEmpty())
        return;
    std::sort(stale.begin(), stale.end());
    commonPrint().log(QStringLiteral("discard stale updating state: ") + stale.join(QStringLiteral(", ")),
                      LogLevel::warning);
    // Dropped after the loop, so the set does not change while it is being walked.
    _container.notifier(updatingKeysProvider).stopKeys(stale);
}
