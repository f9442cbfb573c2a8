#pragma once

// What the profile setup and the core manager follow: everything one
// profile's setup depends on apart from the general settings
// (`setupStateProvider`), and the general settings split in two. Fields the
// running core takes live travel in `updateParamsProvider` (sent with
// `updateConfig`); every other general setting travels in
// `setupPatchProvider`, whose change re-applies the whole profile, so a
// live field is pinned to a fixed value there.

#include "app/models/core_requests.h"
#include "app/models/setup_state.h"

#include "platform/cells/async.h"
#include "platform/cells/provider.h"

#include <QCoroTask>

#include <optional>

namespace cells {
class ProviderContainer;
}

// The general settings that only a new setup of the profile brings to the
// core.
struct SetupPatch : Record<SetupPatch>
{
    bool appendSystemDns = false;
    // The general section with every live-update field pinned.
    PatchClashConfig patchConfig;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&SetupPatch::appendSystemDns, "appendSystemDns"),
            field(&SetupPatch::patchConfig, "patchConfig"),
        };
    }
    static constexpr std::string_view typeName = "SetupPatch";
};
REC_EXTERN(SetupPatch);

// The setup state of the profile with that id (none: no profile). Follows
// the profile and, for a profile that is not custom, the DNS part of the
// general settings that such a profile takes over; the rules, groups,
// providers, custom proxies, dialers and script are read from the database
// once per computation and not followed. A failed read is the member's
// failure.
extern const cells::FutureProviderFamily<SetupState, std::optional<qint64>> setupStateProvider;

// The setup state computed now: a member that a watcher holds may have read
// the database before its last change, so the member is thrown away and a
// new computation awaited. The profile setup takes its state only from here.
[[nodiscard]] QCoro::Task<SetupState> freshSetupState(cells::ProviderContainer &container, std::optional<qint64> id);

extern const cells::Provider<SetupPatch> setupPatchProvider;
// The argument of the live `updateConfig`: the live-update fields of the
// general settings with the TUN section made real (private ranges bypassed
// when asked), the listener's credentials and the certificate switch.
extern const cells::Provider<UpdateParams> updateParamsProvider;
