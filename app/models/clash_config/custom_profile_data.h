#pragma once

// The names a custom profile can refer to, gathered once per check of the
// profile: its groups, the providers, the built-in targets with the group
// names, the custom proxies and the profile's dialer links by proxy name.
// Names are compared exactly, letter case included.

#include "app/models/clash_config/proxy_group.h"
#include "app/foundation/records/memo.h"

struct CustomProxy;
struct Profile;

namespace proxyloops {
class StoredGroups;
class DialLoops;
} // namespace proxyloops

struct CustomProfileData : Record<CustomProfileData>
{
    QList<ProxyGroup> proxyGroups;
    // The shown labels of the profiles that are not custom.
    OrderedSet<QString> proxyProviders;
    OrderedSet<QString> ruleProviders;
    // The built-in targets, then the names of the profile's groups.
    OrderedSet<QString> ruleTargets;
    // The names of every custom proxy of the application.
    OrderedSet<QString> proxies;
    // Proxy name to the name of the proxy it dials through.
    OrderedMap<QString, QString> dialers;

    // Not a field: `namedProxies` remembered for this value.
    Memo<OrderedSet<QString>> _namedProxies;
    // Not fields: the membership and dial-loop summaries of this value,
    // made once by the loop checks of the state layer (proxy_loops.h) and
    // gone with the value.
    Memo<std::shared_ptr<const proxyloops::StoredGroups>> _storedGroups;
    Memo<std::shared_ptr<const proxyloops::DialLoops>> _profileDialLoops;
    using Unlisted = std::tuple<Memo<OrderedSet<QString>>, Memo<std::shared_ptr<const proxyloops::StoredGroups>>,
                                Memo<std::shared_ptr<const proxyloops::DialLoops>>>;

    static auto fields()
    {
        using namespace rec;
        using D = CustomProfileData;
        return rec::FieldList{
            field(&D::proxyGroups, "proxyGroups"),
            field(&D::proxyProviders, "proxyProviders"),
            field(&D::ruleProviders, "ruleProviders"),
            field(&D::ruleTargets, "ruleTargets"),
            field(&D::proxies, "proxies"),
            field(&D::dialers, "dialers"),
        };
    }
    static constexpr std::string_view typeName = "CustomProfileData";

    // The data of one custom profile: `groups` in their stored order, the
    // built-in targets followed by the group names, every custom proxy's
    // name in list order, and for each proxy with a link in `dialerTargets`
    // (custom-proxy id to target) its name mapped to the target; a later
    // proxy of the same name wins.
    [[nodiscard]] static CustomProfileData build(const QList<ProxyGroup> &groups,
                                                 const OrderedSet<QString> &proxyProviders,
                                                 const OrderedSet<QString> &ruleProviders,
                                                 const QList<CustomProxy> &customProxies,
                                                 const QHash<qint64, QString> &dialerTargets);
    // The built-in targets followed by the group names.
    [[nodiscard]] static OrderedSet<QString> ruleTargetsOf(const QList<ProxyGroup> &groups);
    // The proxy-provider names: the shown label of every profile that is not
    // custom, in list order.
    [[nodiscard]] static OrderedSet<QString> providerNamesOf(const QList<Profile> &profiles);

    // The custom-proxy names that some group lists among its members, first
    // seen first: exactly the custom proxies that belong to this profile.
    // Computed once per value; the same set object on every later call.
    [[nodiscard]] const OrderedSet<QString> &namedProxies() const;
    // A built-in target, a group, "GLOBAL" or a custom proxy of the profile.
    [[nodiscard]] bool isRuleTarget(const QString &name) const;
};
REC_EXTERN(CustomProfileData);
