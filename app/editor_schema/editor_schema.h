#pragma once

// The editing contexts of the code editor and the quick editors: which part of
// the proxy core's configuration a text holds.

#include "app/editor_schema/yaml_schema.h"

#include <optional>

enum class EditorSchema { config, dns, ntp, sniffer, proxyGroup, rules, shareLinks, provider };

// The schema node the context's text is read against.
[[nodiscard]] YamlNode schemaRoot(EditorSchema schema);

// The key the context's content sits under in a whole configuration, if any.
[[nodiscard]] std::optional<QString> headerKey(EditorSchema schema);
