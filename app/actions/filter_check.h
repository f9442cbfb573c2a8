#pragma once

// The check of filter patterns by the core, so that no screen reaches the
// core itself.

#include "platform/cells/cells.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

// One result per pattern, in order: "" for a valid pattern, the core's error
// text for an invalid one. When every pattern is empty (also for none) the
// core is not asked. None when the check did not take place (the core not
// running, no answer, an answer of another length); it never raises.
[[nodiscard]] QCoro::Task<std::optional<QStringList>> checkFilters(cells::ProviderContainer &container,
                                                                  QStringList patterns);
