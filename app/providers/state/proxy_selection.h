#pragma once

// What one row of the proxies page, a group card, the tray menu or a hot
// key shows of one group or proxy: the saved selection, the selection in
// effect through nested groups, the delay, the delay-test phase and a type
// text. The group lists carry none of these, so a new selection or delay
// rebuilds only the rows that show it. Every cell is disposed when nothing
// watches it.

#include "app/enum/core_enums.h"
#include "app/models/proxies_view_state.h"

#include "platform/cells/provider.h"

#include <optional>

// A delay looked up for a proxy or group name, at a test URL (none: the
// application's default).
struct DelayKey : Record<DelayKey>
{
    QString proxyName;
    std::optional<QString> testUrl;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&DelayKey::proxyName, "proxyName"),
            field(&DelayKey::testUrl, "testUrl"),
        };
    }
    static constexpr std::string_view typeName = "DelayKey";
};
REC_EXTERN(DelayKey);

// The current profile's saved selections (group name to proxy name); empty
// without a profile.
extern const cells::Provider<OrderedMap<QString, QString>> selectedMapProvider;
// The current profile's unfolded groups; empty without a profile.
extern const cells::Provider<OrderedSet<QString>> unfoldSetProvider;
// The saved selection of the group; null when none is saved.
extern const cells::ProviderFamily<std::optional<QString>, QString> proxyNameProvider;
// The member that counts as chosen in the group: for URLTest and Fallback
// the core's pick before the saved one, for the others the saved one
// first; null when the core reports no such group.
extern const cells::ProviderFamily<std::optional<QString>, QString> selectedProxyNameProvider;
// Where a name leads through the selections of nested groups.
extern const cells::ProviderFamily<SelectedProxyState, QString> realSelectedProxyStateProvider;
// The test URL trimmed, else the application's test URL trimmed, else "".
// `realTestUrlProvider(std::nullopt)` is the default.
extern const cells::ProviderFamily<QString, std::optional<QString>> realTestUrlProvider;
// The last delay of the proxy the name leads to, at the innermost group's
// test URL (else the key's, else the default); null when none is recorded.
extern const cells::ProviderFamily<std::optional<qint64>, DelayKey> delayProvider;
// The phase of that proxy's pending delay test; null when none is pending.
extern const cells::ProviderFamily<std::optional<DelayTestPhase>, DelayKey> delayTestPhaseProvider;
// The proxy's type text; for a member that the core reports as a group,
// followed by the name its selection leads to in parentheses
// ("URLTest(B)").
extern const cells::ProviderFamily<QString, Proxy> proxyDescProvider;
