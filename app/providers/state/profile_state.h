#pragma once

// The profile list seen from the screens and the custom-profile editor: the
// list with the current id, the current profile, one profile by id, its
// extension type and its parsed configuration, and the names that custom
// profiles may use as proxy or rule providers. Every cell is disposed when
// nothing watches it; a missing profile yields null or the defaults named
// beside each cell, never a failure.

#include "app/enum/core_enums.h"
#include "app/models/clash_config/clash_config.h"
#include "app/models/profile.h"
#include "app/models/shell_state.h"

#include "platform/cells/async.h"
#include "platform/cells/provider.h"

#include <optional>

// The profile list and the current profile id.
extern const cells::Provider<ProfilesState> profilesStateProvider;
// The profile whose id is current; null without one or when none has it.
extern const cells::Provider<std::optional<Profile>> currentProfileProvider;
// The profile with that id; null when none has it. Changes only when that
// profile changes by value.
extern const cells::ProviderFamily<std::optional<Profile>, std::optional<qint64>> profileProvider;
// The profile's extension type; `standard` for a missing profile.
extern const cells::ProviderFamily<ExtendType, qint64> extendTypeProvider;
// The names a profile defines, from the core's reading of its file; the
// empty configuration, without asking the core, for a custom profile, which
// has no file of its own. Computed once per life of a member.
extern const cells::FutureProviderFamily<ClashConfig, qint64> clashConfigProvider;
// The profiles that are not custom, by label (trimmed; the default label
// when blank) to id, in the list's order; of two with one label the later
// one's id is kept.
extern const cells::Provider<OrderedMap<QString, qint64>> profileProvidersProvider;
// The names a custom profile may use as providers of the kind: the labels
// of the managed rule providers (those of the last list while the list
// reloads or failed; none before the first), or the keys of
// `profileProvidersProvider`.
extern const cells::ProviderFamily<OrderedSet<QString>, ProviderKind> appProviderNamesProvider;
