#pragma once

// What the core manager asks of the action layer. Start-up binds it to the
// setup, proxies, geodata and updating actions; tests give a recording one.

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
    // The full setup of a newly chosen profile: delay tests cancelled, the
    // live lists emptied, the profile applied.
    [[nodiscard]] virtual QCoro::Task<> fullSetup() = 0;
    // Sends the current update parameters to the core, debounced.
    virtual void updateConfigDebounce() = 0;
    // Applies the current profile again, debounced.
    virtual void applyProfileDebounce() = 0;
    // Buffers a delay result for the delay table.
    virtual void setDelay(const Delay &delay) = 0;
    // Reads the groups from the core again, debounced.
    virtual void updateGroupsDebounce() = 0;
    // Progress of a geodata update: tracks the resource's updating state and
    // tells the user how an update the application started ended.
    [[nodiscard]] virtual QCoro::Task<> handleCoreUpdate(QString type, bool updating, bool skipped,
                                                         std::optional<QString> error) = 0;
};
