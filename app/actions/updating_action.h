#pragma once

// Drops update markers of core-driven updates whose end the core never
// reported: while any marker exists, a 30 s sweep ages the markers of scope
// core and discards those that reach 180 s, with a warning. It has no
// commands; the core manager reads its cell once, which keeps the sweep
// running from then on.

#include "app/common/tasks/timer_source.h"
#include "platform/cells/provider.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>

class UpdatingAction
{
public:
    static constexpr std::chrono::milliseconds sweepInterval{30'000};
    static constexpr std::chrono::milliseconds staleAge{180'000};

    explicit UpdatingAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~UpdatingAction() = default;
    UpdatingAction(const UpdatingAction &) = delete;
    UpdatingAction &operator=(const UpdatingAction &) = delete;

    // Called by the cell's build: follows the updating set until the cell
    // goes, which also ends the sweep.
    void watch(cells::Ref &ref);

private:
    void _keysChanged(const QSet<QString> &keys);
    void _arm();
    void _tick();

    cells::ProviderContainer &_container;
    // How long each key has been seen marked, in whole sweep steps.
    QHash<QString, std::chrono::milliseconds> _ages;
    std::unique_ptr<TimerSource::Timer> _timer;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<UpdatingAction>> updatingActionProvider;
