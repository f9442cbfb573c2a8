/*
 * Picks the suggestion source by language: only the YAML source is given the schema's root, the
 * JavaScript one ignores the schema, and JSON yields a null pointer.
 */
#include "app/editor/editor_completion.h"

#include "app/editor_schema/clash_completion_source.h"
#include "app/editor_schema/script_completion_source.h"

std::shared_ptr<EditorCompletionSource> editorCompletionSource(Language language, EditorSchema schema)
{
    switch (language) {
    case Language::yaml:
        return std::make_shared<ClashCompletionSource>(schemaRoot(schema));
    case Language::javaScript:
        return std::make_shared<ScriptCompletionSource>();
    case Language::json:
        break;
    }
    return nullptr;
}
