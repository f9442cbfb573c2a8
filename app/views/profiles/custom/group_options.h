#pragma once

// The thirteen optional settings of a proxy group, as the group form shows
// them: each one holds one field of ProxyGroup, belongs to the Health check
// or the Other section, exists for some group types only, takes a value
// when the user adds it and none when the user removes it. A setting that
// holds no value is left out of the group's definition.

#include "app/enum/core_enums.h"
#include "app/models/clash_config/proxy_group.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

// In the order of the form's rows and of its add sheet.
enum class GroupOption {
    emptyFallback,
    url,
    interval,
    timeout,
    maxFailedTimes,
    lazy,
    expectedStatus,
    tolerance,
    defaultSelected,
    strategy,
    hashKey,
    hidden,
    disableUDP,
};

// Every option, in order.
[[nodiscard]] const QList<GroupOption> &allGroupOptions();

// Whether the option exists for a group of this type and strategy:
// tolerance for URLTest only, the default selection for Selector only, the
// strategy for LoadBalance only, the hash key for LoadBalance unless its
// strategy is round-robin; the rest for every type.
[[nodiscard]] bool appliesTo(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy);

enum class GroupOptionSection { healthCheck, other };

[[nodiscard]] GroupOptionSection sectionOf(GroupOption option);
// "Health check" or "Other".
[[nodiscard]] QString sectionText(const AppLocalizations &texts, GroupOptionSection section);
// The option's label, also the title of its row.
[[nodiscard]] QString labelOf(GroupOption option, const AppLocalizations &texts);

// Whether the option's field holds a value (an empty text and 0 count).
[[nodiscard]] bool holdsValue(GroupOption option, const ProxyGroup &group);
// The group with the option's field unset; nothing else changes.
[[nodiscard]] ProxyGroup clear(GroupOption option, const ProxyGroup &group);
// The group with the option's field at the value it takes when added:
// "COMPATIBLE", the default test URL, 300, 5000, 5, yes, "", 0, "",
// consistent hashing, "", no, no.
[[nodiscard]] ProxyGroup reset(GroupOption option, const ProxyGroup &group);

// The empty fallback in effect: the group's when it is a non-empty text,
// else "COMPATIBLE".
[[nodiscard]] QString emptyFallbackOf(const ProxyGroup &group);
