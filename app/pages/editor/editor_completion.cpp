#include "app/pages/editor/editor_completion.h"

std::shared_ptr<EditorCompletionSource> editorCompletionSource(Language, EditorSchema)
{
    return nullptr;
}
