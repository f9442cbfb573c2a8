#pragma once

// Keeps the running core in step with the settings: a newly chosen profile
// gets a full setup after the next frame, a change of the update
// parameters is sent to the core and a change of the setup patch applies
// the profile again (both debounced by the setup action). It only listens;
// the setup action does the work. It follows while the window's content
// exists: the core manager starts and stops it.

#include "platform/cells/provider.h"

#include <memory>
#include <vector>

namespace cells {
class Subscription;
} // namespace cells

class CoreSyncAction : public std::enable_shared_from_this<CoreSyncAction>
{
public:
    explicit CoreSyncAction(cells::ProviderContainer &container);
    virtual ~CoreSyncAction();
    CoreSyncAction(const CoreSyncAction &) = delete;
    CoreSyncAction &operator=(const CoreSyncAction &) = delete;

    // Starts listening; a second call while listening does nothing.
    void follow();
    // Ends the listening; a full setup still waiting for its frame is
    // dropped.
    void stop();
    [[nodiscard]] bool following() const { return !_subscriptions.empty(); }

private:
    cells::ProviderContainer &_container;
    std::vector<cells::Subscription> _subscriptions;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<CoreSyncAction>> coreSyncActionProvider;
