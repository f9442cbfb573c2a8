#pragma once

// What the proxies page, the tray, the proxy manager and the groups job are
// given: each record holds exactly what its reader depends on, so an equal
// new value changes nothing downstream. In memory only.

#include "app/enum/settings_enums.h"
#include "app/models/core_results.h"
#include "app/models/delay_state.h"
#include "app/models/group.h"

struct GroupsState : Record<GroupsState>
{
    QList<Group> value;

    static auto fields() { return rec::FieldList{rec::field(&GroupsState::value, "value")}; }
    static constexpr std::string_view typeName = "GroupsState";
};
REC_EXTERN(GroupsState);

// The input of the groups job.
struct ComputeGroupsState : Record<ComputeGroupsState>
{
    ProxiesData proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    // Group name to the chosen proxy.
    OrderedMap<QString, QString> selectedMap;
    // For groups without a test URL of their own.
    QString defaultTestUrl;

    static auto fields()
    {
        using namespace rec;
        using S = ComputeGroupsState;
        return rec::FieldList{
            field(&S::proxiesData, "proxiesData"),
            field(&S::sortType, "sortType"),
            field(&S::delayMap, "delayMap"),
            field(&S::selectedMap, "selectedMap"),
            field(&S::defaultTestUrl, "defaultTestUrl"),
        };
    }
    static constexpr std::string_view typeName = "ComputeGroupsState";
};
REC_EXTERN(ComputeGroupsState);

struct ProxiesListState : Record<ProxiesListState>
{
    QList<Group> groups;
    OrderedSet<QString> currentUnfoldSet;
    ProxyCardType proxyCardType = ProxyCardType::expand;

    static auto fields()
    {
        using namespace rec;
        using S = ProxiesListState;
        return rec::FieldList{
            field(&S::groups, "groups"),
            field(&S::currentUnfoldSet, "currentUnfoldSet"),
            field(&S::proxyCardType, "proxyCardType"),
        };
    }
    static constexpr std::string_view typeName = "ProxiesListState";
};
REC_EXTERN(ProxiesListState);

struct ProxiesTabState : Record<ProxiesTabState>
{
    QList<Group> groups;
    // The tab that was last open.
    std::optional<QString> currentGroupName;
    ProxyCardType proxyCardType = ProxyCardType::expand;

    static auto fields()
    {
        using namespace rec;
        using S = ProxiesTabState;
        return rec::FieldList{
            field(&S::groups, "groups"),
            field(&S::currentGroupName, "currentGroupName"),
            field(&S::proxyCardType, "proxyCardType"),
        };
    }
    static constexpr std::string_view typeName = "ProxiesTabState";
};
REC_EXTERN(ProxiesTabState);

// The tab bar depends on the names only, not on the members.
struct ProxiesTabControllerState : Record<ProxiesTabControllerState>
{
    QList<QString> groupNames;
    std::optional<QString> currentGroupName;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProxiesTabControllerState::groupNames, "groupNames"),
            field(&ProxiesTabControllerState::currentGroupName, "currentGroupName"),
        };
    }
    static constexpr std::string_view typeName = "ProxiesTabControllerState";
};
REC_EXTERN(ProxiesTabControllerState);

// Where a name leads through the selections of nested groups.
struct SelectedProxyState : Record<SelectedProxyState>
{
    // A proxy, or the last group when no selection leads further.
    QString proxyName;
    // False only in the starting state.
    bool group = false;
    // The test URL of the last group passed on the way.
    std::optional<QString> testUrl;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&SelectedProxyState::proxyName, "proxyName"),
            field(&SelectedProxyState::group, "group"),
            field(&SelectedProxyState::testUrl, "testUrl"),
        };
    }
    static constexpr std::string_view typeName = "SelectedProxyState";
};
REC_EXTERN(SelectedProxyState);

// What the proxy manager needs to set the system proxy.
struct ProxyState : Record<ProxyState>
{
    // The core runs and the application is not suspended.
    bool isStart = false;
    bool systemProxy = false;
    QList<QString> bassDomain;
    qint64 port = 0;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProxyState::isStart, "isStart"),
            field(&ProxyState::systemProxy, "systemProxy"),
            field(&ProxyState::bassDomain, "bassDomain"),
            field(&ProxyState::port, "port"),
        };
    }
    static constexpr std::string_view typeName = "ProxyState";
};
REC_EXTERN(ProxyState);

struct SystemProxySelectorState : Record<SystemProxySelectorState>
{
    bool systemProxy = false;
    QList<QString> bypassDomain;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&SystemProxySelectorState::systemProxy, "systemProxy"),
            field(&SystemProxySelectorState::bypassDomain, "bypassDomain"),
        };
    }
    static constexpr std::string_view typeName = "SystemProxySelectorState";
};
REC_EXTERN(SystemProxySelectorState);
