#pragma once

// The write of the dialer screen: through which proxy or group a custom
// proxy of one custom profile dials.

#include "platform/cells/provider.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class ProxyDialersAction
{
public:
    explicit ProxyDialersAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ProxyDialersAction() = default;
    ProxyDialersAction(const ProxyDialersAction &) = delete;
    ProxyDialersAction &operator=(const ProxyDialersAction &) = delete;

    // The proxy dials through `target` in the profile; "" makes it dial
    // directly. The map changes at once and is then stored.
    virtual void setDialer(qint64 profileId, qint64 proxyId, const QString &target);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ProxyDialersAction>> proxyDialersActionProvider;
