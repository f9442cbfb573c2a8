#pragma once

// What the core manager asks of the action layer. Start-up binds it to the
// core-sync, proxies, geodata and updating actions; tests give a recording
// one.

#include <QCoroTask>
#include <QString>

#include <optional>

struct Delay;

class CoreManagerActions
{
public:
    virtual ~CoreManagerActions() = default;

    // Reads the updating action's cell once, so that its sweep of stale
    // update markers runs for as long as the application does.
    virtual void holdUpdatingAction() = 0;
    // The core follows the settings (a profile switch, the update
    // parameters, the setup patch) from the start until the stop.
    virtual void startCoreSync() = 0;
    virtual void stopCoreSync() = 0;
    // Buffers a delay result for the delay table.
    virtual void setDelay(const Delay &delay) = 0;
    // Reads the groups from the core again, debounced.
    virtual void updateGroupsDebounce() = 0;
    // Progress of a geodata update: tracks the resource's updating state and
    // tells the user how an update the application started ended.
    [[nodiscard]] virtual QCoro::Task<> handleCoreUpdate(QString type, bool updating, bool skipped,
                                                         std::optional<QString> error) = 0;
};
