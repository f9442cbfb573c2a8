#pragma once

// The names a custom profile offers, as one derived value per profile, and
// the yes-or-no name checks the editor's forms use while the user types.
// Every cell is disposed when nothing watches it. Before the profile's
// lists have loaded there is no data, and every check passes: nothing is
// flagged before it can be known.

#include "app/models/clash_config/custom_profile_data.h"

#include "platform/cells/provider.h"

#include <optional>
#include <tuple>

// A profile id and a name to check (none: no name given).
using CustomNameKey = std::tuple<qint64, std::optional<QString>>;

// The profile's groups, providers, rule targets, custom proxies and dialer
// links; none until its group list, the custom proxies, its dialer table
// and the rule providers all have a value.
extern const cells::ProviderFamily<std::optional<CustomProfileData>, qint64> customProfileDataProvider;
// Whether the name may stand as a rule's target.
extern const cells::ProviderFamily<bool, CustomNameKey> customProfileTargetIsValidProvider;
// Whether the name is a proxy provider a group may use.
extern const cells::ProviderFamily<bool, CustomNameKey> customProfileProxyProviderIsValidProvider;
// Whether the name is a rule provider.
extern const cells::ProviderFamily<bool, CustomNameKey> customProfileRuleProviderIsValidProvider;

// A rule target of the profile that holds no "," (which would shift the
// fields of the rule line).
[[nodiscard]] bool _isRuleLineTarget(const CustomProfileData &data, const std::optional<QString> &name);
