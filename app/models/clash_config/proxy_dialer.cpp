#include "app/models/clash_config/proxy_dialer.h"

auto ProxyDialer::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ProxyDialer::profileId, "profileId"),
        field(&ProxyDialer::proxyId, "proxyId"),
        field(&ProxyDialer::target, "target"),
    };
}

REC_INSTANTIATE(ProxyDialer);
