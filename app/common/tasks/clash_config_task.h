#pragma once

// Reading the configuration map that the core answered for a profile into
// the names that profile defines, off the event loop.

#include "app/models/clash_config/clash_config.h"
#include "app/foundation/records/json_map.h"

#include <QCoro/QCoroTask>

// `ClashConfig::fromJson(map).withBuiltTypeMap()` on a worker: every proxy's
// name with its type, then every group's name with its group type. A map of
// the wrong shape fails with the reader's rec::DecodeError.
[[nodiscard]] QCoro::Task<ClashConfig> clashConfigTask(JsonMap map);
