#pragma once

// The two sources of the profile cells that live in other parts of the
// application: the core, which parses a profile's file, and the list cell of
// the rule providers the application manages. Each is reached through one
// small cell, so the derived cells never name the part behind it and a test
// scope gives either a stand-in with one override.

#include "app/foundation/records/json_map.h"
#include "app/models/rule_provider.h"

#include "platform/cells/async.h"
#include "platform/cells/provider.h"

#include <QCoroTask>

#include <functional>

// Has the core parse the file of the profile with this id and gives its
// answer, the configuration map; fails as the core call fails.
using ProfileConfigReader = std::function<QCoro::Task<JsonMap>(qint64 profileId)>;

// The core's reading of a profile file; read, never watched.
extern const cells::Provider<ProfileConfigReader> profileConfigReaderProvider;

// The rule providers as their list cell holds them: loading until the first
// list, then the list, keeping the last one while it reloads or failed.
extern const cells::Provider<cells::AsyncValue<QList<ClashProvider>>> ruleProviderListProvider;
