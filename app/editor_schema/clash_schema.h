#pragma once

// The schema tree of the whole Clash configuration, built once on first use.

#include "app/editor_schema/yaml_schema.h"

// The root map of a whole configuration.
[[nodiscard]] YamlNode clashSchema();

// The node of a rule provider's `payload` (rule lines without a target).
[[nodiscard]] YamlNode rulePayloadSchema();
