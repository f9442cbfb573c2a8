#include "app/models/proxies_view_state.h"

auto ComputeGroupsState::fields()
{
    using namespace rec;
    using S = ComputeGroupsState;
    return std::tuple{
        field(&S::proxiesData, "proxiesData"),
        field(&S::sortType, "sortType"),
        field(&S::delayMap, "delayMap"),
        field(&S::selectedMap, "selectedMap"),
        field(&S::defaultTestUrl, "defaultTestUrl"),
    };
}

auto ProxiesListState::fields()
{
    using namespace rec;
    using S = ProxiesListState;
    return std::tuple{
        field(&S::groups, "groups"),
        field(&S::currentUnfoldSet, "currentUnfoldSet"),
        field(&S::proxyCardType, "proxyCardType"),
    };
}

auto ProxiesTabState::fields()
{
    using namespace rec;
    using S = ProxiesTabState;
    return std::tuple{
        field(&S::groups, "groups"),
        field(&S::currentGroupName, "currentGroupName"),
        field(&S::proxyCardType, "proxyCardType"),
    };
}

auto ProxiesTabControllerState::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ProxiesTabControllerState::groupNames, "groupNames"),
        field(&ProxiesTabControllerState::currentGroupName, "currentGroupName"),
    };
}

auto SelectedProxyState::fields()
{
    using namespace rec;
    return std::tuple{
        field(&SelectedProxyState::proxyName, "proxyName"),
        field(&SelectedProxyState::group, "group"),
        field(&SelectedProxyState::testUrl, "testUrl"),
    };
}

auto ProxyState::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ProxyState::isStart, "isStart"),
        field(&ProxyState::systemProxy, "systemProxy"),
        field(&ProxyState::bassDomain, "bassDomain"),
        field(&ProxyState::port, "port"),
    };
}

auto SystemProxySelectorState::fields()
{
    using namespace rec;
    return std::tuple{
        field(&SystemProxySelectorState::systemProxy, "systemProxy"),
        field(&SystemProxySelectorState::bypassDomain, "bypassDomain"),
    };
}

REC_INSTANTIATE(GroupsState);
REC_INSTANTIATE(ComputeGroupsState);
REC_INSTANTIATE(ProxiesListState);
REC_INSTANTIATE(ProxiesTabState);
REC_INSTANTIATE(ProxiesTabControllerState);
REC_INSTANTIATE(SelectedProxyState);
REC_INSTANTIATE(ProxyState);
REC_INSTANTIATE(SystemProxySelectorState);
