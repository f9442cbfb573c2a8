/*
 * Collects the names that a custom profile's groups and rules can refer to, and answers whether a
 * rule may point at a given name. The builder copies the groups and provider names, derives the
 * rule targets from the groups, then walks the custom proxies to fill their names and dialer
 * links. Which of those proxies the groups really list is worked out later, on first use, from the
 * fields filled here.
 */
#include "app/models/clash_config/custom_profile_data.h"

#include "app/enum/rule_enums.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/profile.h"

REC_INSTANTIATE(CustomProfileData);

CustomProfileData CustomProfileData::build(const QList<ProxyGroup> &groups, const OrderedSet<QString> &proxyProviders,
                                           const OrderedSet<QString> &ruleProviders,
                                           const QList<CustomProxy> &customProxies,
                                           const QHash<qint64, QString> &dialerTargets)
{
    CustomProfileData data{.proxyGroups = groups,
                           .proxyProviders = proxyProviders,
                           .ruleProviders = ruleProviders,
                           .ruleTargets = ruleTargetsOf(groups)};
    for (const CustomProxy &proxy : customProxies) {
        const QString name = proxy.name();
        data.proxies.insert(name);
        // Links come in by proxy id but are kept by proxy name, so this is where the one turns
        // into the other. A proxy without a link adds no entry.
        if (const auto it = dialerTargets.constFind(proxy.id); it != dialerTargets.cend())
            data.dialers.insert(name, it.value());
    }
    return data;
}

OrderedSet<QString> CustomProfileData::ruleTargetsOf(const QList<ProxyGroup> &groups)
{
    OrderedSet<QString> targets;
    for (const QString &target : baseTargetNames())
        targets.insert(target);
    for (const ProxyGroup &group : groups)
        targets.insert(group.name);
    return targets;
}

OrderedSet<QString> CustomProfileData::providerNamesOf(const QList<Profile> &profiles)
{
    OrderedSet<QString> names;
    for (const Profile &profile : profiles) {
        if (profile.type != ProfileType::custom)
            names.insert(profile.realLabel());
    }
    return names;
}

const OrderedSet<QString> &CustomProfileData::namedProxies() const
{
    // The memo runs this on the first call and keeps the result, so the groups and the proxy names
    // must be in place before anyone asks.
    return _namedProxies.get([this] {
        OrderedSet<QString> named;
        for (const ProxyGroup &group : proxyGroups) {
            for (const QString &member : group.proxies.value_or(QList<QString>{})) {
                // A member may also be another group or a built-in target; those are left out.
                if (proxies.contains(member))
                    named.insert(member);
            }
        }
        return named;
    });
}

bool CustomProfileData::isRuleTarget(const QString &name) const
{
    // The named proxies come last, so the memo is filled only when the two plain comparisons fail.
    return ruleTargets.contains(name) || name == u"GLOBAL" || namedProxies().contains(name);
}
