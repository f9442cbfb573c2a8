#pragma once

// Keeping the stored data in order: the settings document is saved 600 ms
// after the last change of a burst, files that no row refers to any more
// are removed, and all of the application's data is cleared before an exit
// that saves nothing.

#include "platform/cells/provider.h"

#include <QCoroTask>

#include <memory>

class Preferences;

// Where the settings document is stored and what the clearing of all data
// clears: the application's preferences; tests give their own.
extern const cells::Provider<std::shared_ptr<Preferences>> preferencesStoreProvider;

class StoreAction : public std::enable_shared_from_this<StoreAction>
{
public:
    explicit StoreAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~StoreAction() = default;
    StoreAction(const StoreAction &) = delete;
    StoreAction &operator=(const StoreAction &) = delete;

    // (Re)starts the 600 ms save; a failed save is only logged. Does
    // nothing once the data is being cleared.
    virtual void savePreferencesDebounce();
    // Removes the files and folders in the profiles, provider cache and
    // scripts folders whose names match no stored profile, rule set or
    // script; raises any failure.
    [[nodiscard]] virtual QCoro::Task<> shakingStore();
    // Drops the pending save, asks the core to forget every profile, clears
    // the data, then starts the exit without saving. A failed core call is
    // only logged; a failure of the clearing is raised and no exit starts.
    [[nodiscard]] virtual QCoro::Task<> handleClear();

private:
    // The debounced save's job.
    [[nodiscard]] static QCoro::Task<> _saveSettings(std::shared_ptr<StoreAction> self);

    cells::ProviderContainer &_container;
    // Set while the data is being cleared and after: no save may bring the
    // old settings back.
    bool _clearing = false;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<StoreAction>> storeActionProvider;
