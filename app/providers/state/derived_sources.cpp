#include "app/providers/state/derived_sources.h"

const cells::Provider<ProfileConfigReader> profileConfigReaderProvider{
    "profileConfigReaderProvider", [](cells::Ref &ref) -> ProfileConfigReader { cells::mustBeOverridden(ref); }};

// Never loaded until the rule provider list is given to it.
const cells::Provider<cells::AsyncValue<QList<ClashProvider>>> ruleProviderListProvider{
    "ruleProviderListProvider", [](cells::Ref &) { return cells::AsyncValue<QList<ClashProvider>>(); }};
