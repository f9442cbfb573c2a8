#pragma once

// The entries of `proxies` and `listeners`: common fields and the fields of
// each protocol as variants by `type`.

#include "app/editor_schema/yaml_schema.h"

[[nodiscard]] YamlNode proxyEntrySchema();
[[nodiscard]] YamlNode listenerEntrySchema();
