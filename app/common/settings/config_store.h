#pragma once

// The settings document in the preferences store, its two passwords and the
// controller secret in the credential store. `Preferences::saveConfig` writes it.

#include "app/models/config.h"

#include <QCoro/QCoroTask>

class Preferences;

// The stored document (the default document when none is stored) with the
// passwords and the controller secret filled in from the credential store. A
// value that the stored document itself holds (older versions kept them
// there) wins and is moved to the credential store by saving the document
// again. Raises only when the
// stored document cannot be read even with salvaging.
[[nodiscard]] QCoro::Task<Config> loadConfig(Preferences &preferences);
