/*
 * Binds the derived cells to the core's config call and to the rule provider list, adding no logic
 * of its own.
 */
#include "app/providers/state/derived_sources.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/clash_providers.h"

// The core parses the file; the controller outlives every cell that reads it.
const cells::Provider<ProfileConfigReader> profileConfigReaderProvider{
    "profileConfigReaderProvider", [](cells::Ref &ref) -> ProfileConfigReader {
        // Read once, not watched: the returned function keeps this pointer for each later call.
        CoreController *controller = ref.read(coreHandlerProvider);
        return [controller](qint64 profileId) { return controller->getConfig(profileId); };
    }};

const cells::Provider<cells::AsyncValue<QList<ClashProvider>>> ruleProviderListProvider{
    "ruleProviderListProvider", [](cells::Ref &ref) { return ref.watch(clashProvidersProvider); }};
