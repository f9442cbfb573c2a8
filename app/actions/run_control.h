#pragma once

// What the actions beneath the setup ask of it: start or stop the proxy and
// apply the current profile. `SetupAction` is the one implementation; the
// core, common, profile, provider and script actions reach it through
// `runControlProvider`, never through the setup's own header, so the actions
// include each other in one direction (the setup includes them, not they
// the setup).

#include "platform/cells/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>

struct SetRunningOptions
{
    // A full start: the profile is applied with force and the listeners
    // start alongside the core's setup. Always off for a stop.
    bool initialize = false;
};

struct ApplyProfileOptions
{
    // Send the configuration even when its MD5 is that of the last one the
    // core accepted.
    bool force = false;
    // Work started together with the core's setup call and awaited with it
    // (the listener start of a full start); its failure fails the apply.
    std::function<QCoro::Task<>()> preloadInvoke;
    // No busy flag on the proxies page.
    bool silence = false;
};

struct ApplyProfileDebounceOptions
{
    // Sticky within a burst: one forced call makes the pending apply forced.
    bool force = false;
};

class RunControl
{
public:
    virtual ~RunControl() = default;

    // See `SetupAction` for what each does.
    [[nodiscard]] virtual QCoro::Task<bool> setRunning(bool running, SetRunningOptions options = {}) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> runFullStart() = 0;
    [[nodiscard]] virtual QCoro::Task<bool> applyProfile(ApplyProfileOptions options = {}) = 0;
    virtual void applyProfileDebounce(ApplyProfileDebounceOptions options = {}) = 0;
};

// The setup action of the container (an override of `setupActionProvider`
// is seen here too).
extern const cells::Provider<std::shared_ptr<RunControl>> runControlProvider;
