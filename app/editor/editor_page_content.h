#pragma once

// What the editor page takes from the settings: the editor's font size and
// line wrap, and whether the view is the mobile one.

#include "app/enum/settings_enums.h"

namespace cells {
class Ref;
} // namespace cells

struct EditorPageContent
{
    EditorFontSize fontSize = EditorFontSize::standard;
    bool lineWrap = false;
    bool isMobile = false;
    friend bool operator==(const EditorPageContent &, const EditorPageContent &) = default;
};

[[nodiscard]] EditorPageContent editorPageContent(cells::Ref &ref);
