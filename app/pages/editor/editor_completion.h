#pragma once

// What the code view asks of completion: the editing context of a document
// and the source of suggestions for its language. Completion arrives in a
// later step; until then every language answers no source.

#include "app/enum/ui_enums.h"
#include "app/features/editor/editor_schema.h"

#include <memory>

// Suggestions for the text around the caret.
class EditorCompletionSource
{
public:
    virtual ~EditorCompletionSource() = default;
};

// The source for `language` in `schema`; none for JSON, and none for now.
[[nodiscard]] std::shared_ptr<EditorCompletionSource> editorCompletionSource(Language language, EditorSchema schema);
