#pragma once

// The checks of one stored custom profile, kept from one run to the next so
// that an edit re-checks only what it can reach. An edit that changes the
// fields of some groups (not their names, ids or order) re-reads those
// groups' members, re-runs the loop searches over small integer graphs and
// re-checks the groups whose loops or dial loops it changed; the rules, the
// dialer links and the DNS and NTP names are checked again only when the
// edit changed which custom proxies the groups list. Any other change
// checks the whole profile. The results equal those of the pure checks of
// custom_issues.h on the same values.

#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/clash_config/rule.h"

#include "platform/cells/provider.h"

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

class ProfileCheck
{
public:
    [[nodiscard]] CustomProfileIssues issues(const CustomProfileData &data, const QList<CustomProxy> &proxies,
                                             const QList<Rule> &rules, const ProfileOverrides &overrides);

private:
    struct Group
    {
        qint64 id = 0;
        CustomIssues head;
        std::optional<QString> badFallback;
        std::optional<QList<QString>> loop;
        CustomIssues dialerLoops;
        CustomIssues all;
    };

    void checkAll(const CustomProfileData &data, const QList<CustomProxy> &proxies);
    [[nodiscard]] bool checkEdited(const CustomProfileData &data, const QList<CustomProxy> &proxies,
                                   const QList<Rule> &rules, const ProfileOverrides &overrides);
    [[nodiscard]] int nodeOf(const QString &name) const;
    void resolve(int group, const CustomProfileData &data);
    // The group's members that are groups, in member order.
    [[nodiscard]] std::vector<int> membershipOf(int group) const;
    void checkHead(int group, const CustomProfileData &data);
    [[nodiscard]] std::vector<bool> namesOnLoops() const;
    [[nodiscard]] std::optional<QList<QString>> loopFrom(int group) const;
    // Dial loops over the current graph: the looping proxies and, per group,
    // its dial-loop issues; the groups whose list changed.
    std::vector<int> checkDialLoops();
    void compose(int group);
    void checkRules(const CustomProfileData &data, const QList<Rule> &rules);
    void checkDialers(const CustomProfileData &data);
    void checkNames(const CustomProfileData &data, const ProfileOverrides &overrides);
    [[nodiscard]] bool isNamedProxy(const QString &name, const CustomProfileData &data) const;
    [[nodiscard]] bool isRuleTarget(const QString &name, const CustomProfileData &data) const;
    [[nodiscard]] CustomProfileIssues result() const;

    std::optional<CustomProfileData> _data;
    QList<CustomProxy> _proxies;
    QList<Rule> _rules;
    ProfileOverrides _overrides;
    // False while the last data had groups of one name: those take the
    // general checks, and the next run checks the whole profile again.
    bool _incremental = false;

    // Nodes: the groups (0..n-1, by position), then the listed proxies that
    // have a dialer and bear no group's name. Members that are neither
    // cannot lie on any loop and are left out.
    int _groupCount = 0;
    QHash<QString, int> _groupIndex;
    QHash<QString, int> _dialingIndex;
    // The dialer entries of listed proxies, in the dialer map's order.
    QList<QString> _dialing;
    QList<QString> _dialingTargets;
    // Per node its successors; a group's members come first, up to its
    // member end, then the dialing proxies when it takes in every proxy.
    std::vector<std::vector<int>> _successors;
    std::vector<size_t> _memberEnds;
    // How many times the groups list each member name.
    QHash<QString, int> _listed;
    // The custom proxies with a dialer entry, in list order (id, name).
    std::vector<std::pair<qint64, QString>> _dialingProxies;

    std::vector<Group> _groups;
    std::vector<bool> _looping;
    OrderedSet<QString> _loopingProxies;
    OrderedMap<qint64, CustomIssues> _ruleChecks;
    OrderedMap<qint64, CustomIssues> _dialerChecks;
    CustomIssues _dns;
    CustomIssues _ntp;
};

// The data of a custom profile built again from its lists, taking the
// parts of the last build whose inputs did not change.
class ProfileDataReuse
{
public:
    [[nodiscard]] CustomProfileData build(const QList<ProxyGroup> &groups, const OrderedSet<QString> &proxyProviders,
                                          const OrderedSet<QString> &ruleProviders,
                                          const QList<CustomProxy> &customProxies,
                                          const OrderedMap<qint64, QString> &dialerTargets);

private:
    std::optional<CustomProfileData> _last;
    QList<CustomProxy> _proxies;
    OrderedMap<qint64, QString> _dialerTargets;
};

// What the cells of one custom profile keep between their builds; one
// object for as long as they are watched.
struct CustomProfileMemory
{
    ProfileDataReuse data;
    ProfileCheck check;
};

extern const cells::ProviderFamily<std::shared_ptr<CustomProfileMemory>, qint64> customProfileMemoryProvider;
