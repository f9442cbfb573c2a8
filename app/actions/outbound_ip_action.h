#pragma once

// What the screens ask of the outbound-address lookups: the routes a card
// follows, a retry after a failure, and a new reputation lookup of an
// address.

#include "platform/cells/provider.h"

#include <QString>

#include <memory>

class OutboundIpAction : public std::enable_shared_from_this<OutboundIpAction>
{
public:
    explicit OutboundIpAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~OutboundIpAction() = default;
    OutboundIpAction(const OutboundIpAction &) = delete;
    OutboundIpAction &operator=(const OutboundIpAction &) = delete;

    // A view follows the route of `key` (the empty key: the default route)
    // until it calls `unwatchRoute` as often; the probe looks it up.
    void watchRoute(const QString &key);
    void unwatchRoute(const QString &key);
    // Looks the route of `key` up again after a failure.
    void retryRoute(const QString &key);
    // Looks the address's reputation up again, the old answer shown
    // meanwhile.
    void retryIpQuality(const QString &address);

protected:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<OutboundIpAction>> outboundIpActionProvider;
