/*
 * Chooses the suggestion source by language: YAML gets one rooted at the given schema, and
 * JavaScript gets one that ignores the schema.
 */
#include "app/pages/editor/editor_completion.h"

#include "app/features/editor/clash_completion_source.h"
#include "app/features/editor/script_completion_source.h"

std::shared_ptr<EditorCompletionSource> editorCompletionSource(Language language, EditorSchema schema)
{
    switch (language) {
    case Language::yaml:
        return std::make_shared<ClashCompletionSource>(schemaRoot(schema));
    case Language::javaScript:
        return std::make_shared<ScriptCompletionSource>();
    case Language::json:
        // JSON leaves the switch and ends in a null pointer, so callers must check the result.
        break;
    }
    return nullptr;
}
