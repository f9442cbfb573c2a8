#pragma once

// The settings document in the preferences store, its two passwords in the
// credential store.

#include "app/models/config.h"

#include <QCoro/QCoroTask>

class Preferences;

// Puts the WebDAV password and the proxy listener's password into the
// credential store, then the document without them under "config". False
// when the preferences store is unavailable or refused the document.
[[nodiscard]] QCoro::Task<bool> saveConfig(Preferences &preferences, Config config);

// The stored document (the default document when none is stored) with the
// passwords filled in from the credential store. A password that the stored
// document itself holds (older versions kept them there) wins and is moved to
// the credential store by saving the document again. Raises only when the
// stored document cannot be read even with salvaging.
[[nodiscard]] QCoro::Task<Config> loadConfig(Preferences &preferences);
