#pragma once

// The two directions between the application's models and the database's
// rows: `toCompanion(model, ...)` builds the companion of an insert, upsert
// or update with every column set; `toProfile(row)`, `toRule(row)` and the
// like build the model of a stored row. Both are pure; they never make ids
// or order keys, they only copy them.

#include "app/database/companions.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_dialer.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/models/icon_set.h"
#include "app/models/profile.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"

#include <optional>
#include <stdexcept>

// A group written without any profile id to file it under.
class MissingProfileIdError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// `order`, when given, replaces the model's own order value. The profile's
// age secret key is never written: the column is always NULL.
[[nodiscard]] ProfilesCompanion toCompanion(const Profile &profile, std::optional<qint64> order = std::nullopt);
[[nodiscard]] ScriptsCompanion toCompanion(const Script &script, std::optional<qint64> order = std::nullopt);
[[nodiscard]] IconSetsCompanion toCompanion(const IconSet &iconSet, std::optional<qint64> order = std::nullopt);
// Always of kind rule.
[[nodiscard]] ClashProvidersCompanion toCompanion(const ClashProvider &provider,
                                                  std::optional<qint64> order = std::nullopt);
// `profileId`, when given, replaces the rule's own.
[[nodiscard]] RulesCompanion toCompanion(const Rule &rule, std::optional<qint64> profileId = std::nullopt);
[[nodiscard]] DisabledRulesCompanion toCompanion(const DisabledRule &mark);
// The group's own profile id wins over `profileId`; raises
// MissingProfileIdError when neither gives one. `order` replaces the
// group's order key. Options beyond the seven columns go, without nulls,
// into the JSON text of `definition`.
[[nodiscard]] ProxyGroupsCompanion toCompanion(const ProxyGroup &group, std::optional<qint64> profileId = std::nullopt,
                                               std::optional<QString> order = std::nullopt);
[[nodiscard]] CustomProxiesCompanion toCompanion(const CustomProxy &proxy,
                                                 std::optional<QString> order = std::nullopt);
[[nodiscard]] ProxyDialersCompanion toCompanion(const ProxyDialer &dialer);

// A key in the row's column is taken as the profile's key; NULL reads as the
// empty text. NULL overrides read as the default overrides.
[[nodiscard]] Profile toProfile(const RawProfile &row);
[[nodiscard]] Script toScript(const RawScript &row);
[[nodiscard]] IconSet toIconSet(const RawIconSet &row);
// NULL behavior reads as classical, NULL format as yaml.
[[nodiscard]] ClashProvider toClashProvider(const RawClashProvider &row);
[[nodiscard]] Rule toRule(const RawRule &row);
[[nodiscard]] DisabledRule toDisabledRule(const RawDisabledRule &row);
// Never fails: a damaged `definition` is logged and costs options, never
// the group; the columns win over keys of the same name in `definition`.
[[nodiscard]] ProxyGroup toProxyGroup(const RawProxyGroup &row);
// Stored option names that name no proxy field are dropped.
[[nodiscard]] CustomProxy toCustomProxy(const RawCustomProxy &row);
[[nodiscard]] ProxyDialer toProxyDialer(const RawProxyDialer &row);
