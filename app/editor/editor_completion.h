#pragma once

// What the code view asks of completion: the source of suggestions for the
// language and editing context of a document.

#include "app/enum/ui_enums.h"
#include "app/editor_schema/completion_types.h"
#include "app/editor_schema/editor_schema.h"

#include <memory>

// The source for `language` in `schema`: the configuration source for YAML,
// the script source for JavaScript, none for JSON.
[[nodiscard]] std::shared_ptr<EditorCompletionSource> editorCompletionSource(Language language, EditorSchema schema);
