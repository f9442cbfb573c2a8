/*
 * Works out what is wrong with custom proxies, groups, rules and overrides, and returns it as
 * issue lists that are empty when nothing was found. Plain functions do the checking against a
 * profile's data snapshot, and the cells providers at the end gather the inputs and feed them in.
 * Group and dialer checks reuse results computed for the stored data when the item under test
 * matches it, and otherwise recompute with the edited item in place. The core's opinion of proxy
 * definitions arrives asynchronously, is kept per definition in a shared map, and joins the list
 * issues by proxy id.
 */
#include "app/providers/state/custom_issues.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/models/clash_config/name_references.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_profile_data_cells.h"
#include "app/providers/state/profile_check.h"
#include "app/providers/state/profile_state.h"
#include "app/providers/state/proxy_loops.h"

namespace custom_issues_detail {

// A value that is not there yet becomes a default-constructed T, so callers see an empty list or
// map instead of having to wait or handle an error.
template <class T>
T valueOr(const cells::AsyncValue<T> &value)
{
    const T *held = value.valueOrNull();
    return held ? *held : T();
}

// The items' non-empty issue lists under their keys, in item order.
template <class Items, class Key, class Check>
OrderedMap<qint64, CustomIssues> collect(const Items &items, Key key, Check check)
{
    OrderedMap<qint64, CustomIssues> out;
    for (const auto &item : items) {
        CustomIssues issues = check(item);
        if (!issues.isEmpty())
            out.insert(key(item), std::move(issues));
    }
    return out;
}

// An absent list and an empty one mean the same to the group checks.
QList<QString> listOr(const std::optional<QList<QString>> &list)
{
    return list.value_or(QList<QString>{});
}

// Maps proxy ids to the core's error text. Both providers are watched before the first co_await,
// and the core is asked only about definitions that have no verdict yet, so editing one proxy
// among fifty sends one definition.
QCoro::Task<OrderedMap<qint64, QString>> coreErrors(cells::Ref &ref)
{
    const QList<CustomProxy> proxies = valueOr(ref.watch(customProxiesProvider));
    const std::shared_ptr<ProxyVerdicts> verdicts = ref.watch(customProxyVerdictsProvider);
    if (proxies.isEmpty())
        co_return OrderedMap<qint64, QString>();
    QList<JsonMap> unknown;
    for (const CustomProxy &proxy : proxies) {
        if (!verdicts->contains(proxy.definition))
            unknown.append(proxy.definition);
    }
    if (!unknown.isEmpty()) {
        CoreController *const core = ref.read(coreHandlerProvider);
        // Answers are matched to definitions by position, so `unknown` must keep its order. The
        // loop below stops at the shorter of the two lists; a definition left without an answer
        // stays unknown and is asked about again on the next build.
        const QList<QString> answers = co_await core->validateProxies(unknown);
        // Stored even when this build was overtaken: each answer belongs to
        // its own definition, so it stays correct.
        for (qsizetype i = 0; i < unknown.size() && i < answers.size(); ++i)
            verdicts->insert(unknown.at(i), answers.at(i));
        // The build may have been dropped during the await. The verdicts are already stored by
        // now, so returning an empty map loses no answer.
        if (!ref.mounted())
            co_return OrderedMap<qint64, QString>();
    }
    OrderedMap<qint64, QString> errors;
    for (const CustomProxy &proxy : proxies) {
        // An empty verdict means the core had no complaint; such proxies get no entry in the
        // result.
        const QString verdict = verdicts->value(proxy.definition);
        if (!verdict.isEmpty())
            errors.insert(proxy.id, verdict);
    }
    const OrderedMap<qint64, QString> out = errors;
    co_return out;
}

} // namespace custom_issues_detail

using namespace custom_issues_detail;

// Overrides that are switched off are not checked. A name is accepted when it is a rule target,
// the literal GLOBAL or one of the profile's named proxies; all the others are reported together
// in a single issue.
CustomIssues _dnsIssues(const CustomProfileData &data, const ProfileOverrides &overrides)
{
    if (!overrides.customDnsEnabled())
        return {};
    const OrderedSet<QString> &named = data.namedProxies();
    QList<QString> missing;
    for (const QString &name : ProfileOverridesReferences::dnsProxies(overrides)) {
        if (!data.ruleTargets.contains(name) && name != u"GLOBAL" && !named.contains(name))
            missing.append(name);
    }
    if (missing.isEmpty())
        return {};
    return {MissingProxiesIssue{.names = missing}};
}

// Reports a dialer issue only when a proxy is set, custom NTP is on and the name is not a rule
// target.
CustomIssues _ntpIssues(const CustomProfileData &data, const ProfileOverrides &overrides)
{
    if (const std::optional<QString> ntp = ProfileOverridesReferences::ntpProxy(overrides);
        ntp && overrides.customNtpEnabled() && !data.isRuleTarget(*ntp))
        return {MissingDialerIssue{.name = *ntp}};
    return {};
}

OrderedMap<qint64, CustomIssues> _ruleIssues(const CustomProfileData &data, const QList<Rule> &rules)
{
    return collect(
        rules, [](const Rule &rule) { return rule.id; }, [&](const Rule &rule) { return customRuleIssues(rule, data); });
}

// Runs each check over the whole profile. Groups, rules and dialers are keyed by id and hold
// entries only for items with issues, so a missing id means nothing was found.
CustomProfileIssues customProfileIssues(const CustomProfileData &data, const QList<CustomProxy> &proxies,
                                        const QList<Rule> &rules, const ProfileOverrides &overrides)
{
    const OrderedSet<QString> &named = data.namedProxies();
    CustomProfileIssues out;
    out.dns = _dnsIssues(data, overrides);
    out.proxyGroups = collect(
        data.proxyGroups, [](const ProxyGroup &group) { return group.id; },
        [&](const ProxyGroup &group) { return proxyGroupIssues(group, data); });
    out.rules = _ruleIssues(data, rules);
    out.dialers = collect(
        proxies, [](const CustomProxy &proxy) { return proxy.id; },
        [&](const CustomProxy &proxy) {
            // Proxies outside the profile's named ones are skipped, so a bad dialer link is not
            // reported in a profile that does not name the proxy.
            const QString name = proxy.name();
            if (!named.contains(name))
                return CustomIssues();
            const QString *dialer = data.dialers.find(name);
            return proxyDialerIssues(proxy, dialer ? std::optional<QString>(*dialer) : std::nullopt, data);
        });
    out.ntp = _ntpIssues(data, overrides);
    return out;
}

// At most one name issue is given, in the order empty, reserved, duplicate; the core's error is
// added independently of it. `sameName` may include the proxy itself, since entries with its own
// id are ignored: for proxy 3 named "a", a list holding 3 and 5, both "a", is a duplicate because
// of 5 alone.
CustomIssues customProxyIssues(const CustomProxy &proxy, const QSet<QString> &groupNames,
                               const QList<CustomProxy> &sameName, const std::optional<QString> &coreError)
{
    CustomIssues out;
    const QString name = proxy.name();
    const bool shared = std::any_of(sameName.cbegin(), sameName.cend(), [&](const CustomProxy &other) {
        return other.id != proxy.id && other.name() == name;
    });
    if (name.isEmpty())
        out.append(EmptyNameIssue{});
    else if (CustomProxy::isReservedName(name))
        out.append(ReservedNameIssue{.name = name});
    else if (groupNames.contains(name) || shared)
        out.append(DuplicateNameIssue{.name = name});
    if (coreError && !coreError->isEmpty())
        out.append(CoreRejectedIssue{.message = *coreError});
    return out;
}

// Covers the checks that need no loop search. The caller decides `clash`, because only it knows
// whether the group is compared as stored or as edited.
CustomIssues _groupHeadIssues(const ProxyGroup &group, const CustomProfileData &data, bool clash)
{
    const QList<QString> members = listOr(group.proxies);
    const QList<QString> providers = listOr(group.use);
    // One source of any kind is enough. Listed names count even if they are missing, so a group
    // whose sole member is gone gets a missing-proxies issue but not a no-source one.
    const bool hasSource = !members.isEmpty() || !providers.isEmpty() || group.includeAll.value_or(false)
                           || group.includeAllProxies.value_or(false) || group.includeAllProviders.value_or(false);
    QList<QString> missingMembers;
    for (const QString &member : members) {
        if (!data.ruleTargets.contains(member) && !data.proxies.contains(member))
            missingMembers.append(member);
    }
    QList<QString> missingProviders;
    for (const QString &provider : providers) {
        if (!data.proxyProviders.contains(provider))
            missingProviders.append(provider);
    }
    CustomIssues out;
    if (group.name.isEmpty())
        out.append(EmptyNameIssue{});
    else if (ProxyGroup::isReservedName(group.name))
        out.append(ReservedNameIssue{.name = group.name});
    else if (clash)
        out.append(DuplicateNameIssue{.name = group.name});
    if (!hasSource)
        out.append(NoProxySourceIssue{});
    if (!missingMembers.isEmpty())
        out.append(MissingProxiesIssue{.names = missingMembers});
    if (!missingProviders.isEmpty())
        out.append(MissingProvidersIssue{.names = missingProviders});
    return out;
}

// Only an empty or reserved name passes; the name of an ordinary group or proxy is returned as
// invalid.
std::optional<QString> _invalidEmptyFallback(const ProxyGroup &group)
{
    const QString fallback = group.emptyFallback.value_or(QString());
    if (fallback.isEmpty() || ProxyGroup::isReservedName(fallback))
        return std::nullopt;
    return fallback;
}

CustomIssues _groupIssuesOf(CustomIssues head, const std::optional<QList<QString>> &loop,
                            const CustomIssues &dialerLoops, const std::optional<QString> &badFallback)
{
    if (loop)
        head.append(GroupLoopIssue{.names = *loop});
    head += dialerLoops;
    if (badFallback)
        head.append(InvalidEmptyFallbackIssue{.name = *badFallback});
    return head;
}

// Accepts a stored group as well as an edited copy that is not saved yet.
CustomIssues proxyGroupIssues(const ProxyGroup &group, const CustomProfileData &data)
{
    std::optional<QList<QString>> loop;
    bool clash = data.proxies.contains(group.name);
    CustomIssues dialerLoops;
    const proxyloops::StoredGroups &stored = proxyloops::_storedGroupsOf(data);
    // The stored results are looked up by name, so they apply only if the group is held there and
    // its name occurs once. That count also rules out a clash with another group, leaving just the
    // proxy names tested above.
    if (stored.holds(group) && stored.nameCounts.value(group.name) == 1) {
        if (stored.looping.contains(group.name))
            loop = proxyloops::_loopFrom(group.name, stored.membersByName);
        dialerLoops = stored.dialerLoops.value(group.name);
    } else {
        loop = proxyGroupLoop(group, data.proxyGroups);
        QList<ProxyGroup> others;
        // The edited group replaces its stored version by id, so it never clashes with its own old
        // self. With groups 1 "A" and 2 "B", renaming 1 to "B" gives the list 2 "B", 1 "B" and
        // sets `clash`.
        for (const ProxyGroup &other : data.proxyGroups) {
            if (other.id == group.id)
                continue;
            clash = clash || other.name == group.name;
            others.append(other);
        }
        others.append(group);
        dialerLoops = proxyloops::DialLoops(others, data.dialers).issuesByGroup.value(group.name);
    }
    return _groupIssuesOf(_groupHeadIssues(group, data, clash), loop, dialerLoops, _invalidEmptyFallback(group));
}

// Returns the first problem only: payload, then rule sets, then sub-rule, then target. A RULE_SET
// rule without a provider is looked up under the empty name.
CustomIssues customRuleIssues(const Rule &rule, const CustomProfileData &data)
{
    if (const std::optional<RulePayloadError> error = rule.payloadError())
        return {InvalidPayloadIssue{.error = *error}};
    const QList<QString> ruleSets = rule.ruleAction == RuleAction::RULE_SET
                                        ? QList<QString>{rule.ruleProvider.value_or(QString())}
                                        : RuleReferences::ruleSets(rule);
    for (const QString &ruleSet : ruleSets) {
        if (!data.ruleProviders.contains(ruleSet))
            return {MissingRuleSetIssue{.name = ruleSet}};
    }
    // Reported for any SUB_RULE rule that gets this far, whatever name it holds; its target is not
    // examined.
    if (rule.ruleAction == RuleAction::SUB_RULE)
        return {MissingSubRuleIssue{.name = rule.subRule.value_or(QString())}};
    const QString target = rule.ruleTarget.value_or(QString());
    if (!_isRuleLineTarget(data, target))
        return {MissingTargetIssue{.name = target}};
    return {};
}

// `dialer` is passed separately from the stored links so that a choice can be checked before it is
// saved. No dialer means no issue, and a missing dialer is reported without looking for a loop.
CustomIssues proxyDialerIssues(const CustomProxy &proxy, const std::optional<QString> &dialer,
                               const CustomProfileData &data)
{
    if (!dialer)
        return {};
    if (!data.isRuleTarget(*dialer))
        return {MissingDialerIssue{.name = *dialer}};
    const QString name = proxy.name();
    const QString *storedDialer = data.dialers.find(name);
    // The precomputed loop set was built from the stored links, so it answers only for a dialer
    // equal to the stored one. Any other choice needs its own search starting from that dialer.
    const bool loops = storedDialer && *storedDialer == *dialer
                           ? proxyloops::_dialLoopsIn(data).loopingProxies.contains(name)
                           : !dialerLoop(*dialer, data.proxyGroups, data.dialers, name).isEmpty();
    if (loops)
        return {DialerLoopIssue{.proxy = name, .target = *dialer}};
    return {};
}

// Watches nothing itself, so the map outlives rebuilds of the error provider, which fills it in
// place through the shared pointer.
const cells::Provider<std::shared_ptr<ProxyVerdicts>> customProxyVerdictsProvider{
    "customProxyVerdictsProvider", [](cells::Ref &) { return std::make_shared<ProxyVerdicts>(); }};

const cells::FutureProvider<OrderedMap<qint64, QString>> customProxyCoreErrorsProvider{
    "customProxyCoreErrorsProvider", [](cells::Ref &ref) { return coreErrors(ref); }};

const cells::Provider<OrderedMap<qint64, CustomIssues>> customProxyListIssuesProvider{
    "customProxyListIssuesProvider", [](cells::Ref &ref) {
        const QList<CustomProxy> proxies = valueOr(ref.watch(customProxiesProvider));
        const OrderedMap<qint64, QString> errors = valueOr(ref.watch(customProxyCoreErrorsProvider));
        const QSet<QString> groupNames = valueOr(ref.watch(customGroupNamesProvider));
        // Grouping by name first lets each proxy be compared with its namesakes only, instead of
        // with the entire list.
        QHash<QString, QList<CustomProxy>> byName;
        for (const CustomProxy &proxy : proxies)
            byName[proxy.name()].append(proxy);
        return collect(
            proxies, [](const CustomProxy &proxy) { return proxy.id; },
            [&](const CustomProxy &proxy) {
                const QString *error = errors.find(proxy.id);
                return customProxyIssues(proxy, groupNames, byName.value(proxy.name()),
                                         error ? std::optional<QString>(*error) : std::nullopt);
            });
    }};

// Everything is watched before the test for missing data, so the dependencies are the same on each
// build. A missing profile counts as having default overrides, and missing data yields no issues.
const cells::ProviderFamily<CustomProfileIssues, qint64> customProfileIssuesProvider{
    "customProfileIssuesProvider", [](cells::Ref &ref, const qint64 &id) {
        const std::optional<CustomProfileData> data = ref.watch(customProfileDataProvider(id));
        const QList<CustomProxy> proxies = valueOr(ref.watch(customProxiesProvider));
        const QList<Rule> rules = valueOr(ref.watch(profileRulesProvider(id)));
        const ProfileOverrides overrides = ref.watch(profileProvider(id).select(
            [](const std::optional<Profile> &profile) { return profile ? profile->overrides : ProfileOverrides{}; }));
        const std::shared_ptr<CustomProfileMemory> memory = ref.watch(customProfileMemoryProvider(id));
        if (!data)
            return CustomProfileIssues{};
        return memory->check.issues(*data, proxies, rules, overrides);
    }};
