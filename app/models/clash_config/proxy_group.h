#pragma once

// One proxy group of a profile: its members (listed proxies and groups, used
// proxy providers, filters over provider members) and the options the core
// reads for its type.

#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

#include <QHash>

// Provider name to the index of the listed proxy its members stand before.
using UsePosition = OrderedMap<QString, qint64>;

// One place in a group's member list: a listed proxy (or group, or built-in
// policy), or a used provider standing for all of its members.
struct GroupMemberEntry
{
    enum class Kind { proxy, provider };

    Kind kind = Kind::proxy;
    QString name;

    friend bool operator==(const GroupMemberEntry &, const GroupMemberEntry &) = default;
};

struct ProxyGroup : Record<ProxyGroup>
{
    std::optional<qint64> profileId;
    qint64 id = 0;
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QList<QString>> proxies;
    // Proxy providers whose members join the group.
    std::optional<QList<QString>> use;
    std::optional<UsePosition> usePosition;
    std::optional<qint64> interval;
    // Test only while the group is in use.
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
    std::optional<QString> url;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    // Patterns the core matches against provider members' names.
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<QString> expectedStatus;
    // url-test groups only.
    std::optional<qint64> tolerance;
    // load-balance groups only.
    std::optional<LoadBalanceStrategy> strategy;
    // load-balance groups whose strategy is not round-robin.
    std::optional<QString> hashKey;
    // select groups only: the member chosen at first.
    std::optional<QString> defaultSelected;
    std::optional<QString> emptyFallback;
    std::optional<bool> includeAll;
    std::optional<bool> includeAllProxies;
    std::optional<bool> includeAllProviders;
    std::optional<bool> hidden;
    std::optional<QString> icon;
    // Fractional order key among the profile's groups.
    std::optional<QString> order;
    // The member editor's order of member kinds; never sent to the core.
    std::optional<QList<QString>> memberLayout;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProxyGroup::profileId, "profileId"),
            field(&ProxyGroup::id, "id").readWith(&ProxyGroup::readId),
            field(&ProxyGroup::name, "name").require(),
            field(&ProxyGroup::type, "type").require(),
            field(&ProxyGroup::proxies, "proxies"),
            field(&ProxyGroup::use, "use"),
            field(&ProxyGroup::usePosition, "usePosition", "use-position"),
            field(&ProxyGroup::interval, "interval"),
            field(&ProxyGroup::lazy, "lazy"),
            field(&ProxyGroup::disableUDP, "disableUDP", "disable-udp"),
            field(&ProxyGroup::url, "url"),
            field(&ProxyGroup::timeout, "timeout"),
            field(&ProxyGroup::maxFailedTimes, "maxFailedTimes", "max-failed-times"),
            field(&ProxyGroup::filter, "filter"),
            field(&ProxyGroup::excludeFilter, "excludeFilter", "exclude-filter"),
            field(&ProxyGroup::excludeType, "excludeType", "exclude-type"),
            field(&ProxyGroup::expectedStatus, "expectedStatus", "expected-status"),
            field(&ProxyGroup::tolerance, "tolerance"),
            field(&ProxyGroup::strategy, "strategy"),
            field(&ProxyGroup::hashKey, "hashKey", "hash-key"),
            field(&ProxyGroup::defaultSelected, "defaultSelected", "default-selected"),
            field(&ProxyGroup::emptyFallback, "emptyFallback", "empty-fallback"),
            field(&ProxyGroup::includeAll, "includeAll", "include-all"),
            field(&ProxyGroup::includeAllProxies, "includeAllProxies", "include-all-proxies"),
            field(&ProxyGroup::includeAllProviders, "includeAllProviders", "include-all-providers"),
            field(&ProxyGroup::hidden, "hidden"),
            field(&ProxyGroup::icon, "icon"),
            field(&ProxyGroup::order, "order"),
            field(&ProxyGroup::memberLayout, "memberLayout"),
        };
    }
    static constexpr std::string_view typeName = "ProxyGroup";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Strict; a missing or null "id" draws a new Snowflake id.
    [[nodiscard]] static ProxyGroup fromJson(const Json &json);
    [[nodiscard]] static qint64 readId(const Json &object);

    // The group's entry in the configuration's proxy-groups list: only the
    // keys that are set (texts and lists only when not empty), in a fixed
    // order, and of the type-bound options only those of the group's type.
    [[nodiscard]] Json definition() const;
    [[nodiscard]] QString definitionYaml() const;
    // The group rebuilt from its edited YAML text. The YAML wins over the
    // options the definition holds; what the definition leaves out (app-side
    // fields, unset and other-type options) is kept. Raises FormatException
    // "Not a proxy group mapping" for a document without a usable name or
    // type; YAML syntax failures and reader failures pass unchanged.
    [[nodiscard]] ProxyGroup withDefinitionYaml(const QString &yaml) const;

    // The positions that take effect: providers of `use` placed below the
    // number of listed proxies, negative positions as 0; none when nothing
    // remains.
    [[nodiscard]] std::optional<UsePosition> effectiveUsePosition() const;
    // The listed proxies with each used provider at its place: before the
    // proxy its effective position names, else after the last proxy;
    // providers at one place keep their order in `use`.
    [[nodiscard]] QList<GroupMemberEntry> memberEntries() const;

    // The built-in policies a group may not be named after ("GLOBAL" is
    // allowed).
    [[nodiscard]] static bool isReservedName(const QString &name);
};
REC_EXTERN(ProxyGroup);

// A position map read from any YAML value: none when it is not a map; keys
// pass through `renames`; values that are no integer (texts are parsed) are
// dropped.
[[nodiscard]] std::optional<UsePosition> usePositionOf(const Json &value,
                                                       const QHash<QString, QString> &renames = {});
