#pragma once

// The text styles of list rows and section headers, from the theme's type
// scale and colour scheme.

#include "platform/ui/look/text_style.h"

namespace ui {
struct ThemeContext;
}

namespace BuildContextExtension {

// Body large, line height 1.375, on-surface.
[[nodiscard]] ui::TextStyle listTitleStyle(const ui::ThemeContext &theme);
// Body medium, line height 20 / 14, on-surface-variant.
[[nodiscard]] ui::TextStyle listSubtitleStyle(const ui::ThemeContext &theme);
// Body small one larger, on-surface-variant.
[[nodiscard]] ui::TextStyle listCaptionStyle(const ui::ThemeContext &theme);
// Label large, weight 600, on-surface-variant at alpha 0.8.
[[nodiscard]] ui::TextStyle sectionHeaderStyle(const ui::ThemeContext &theme);

} // namespace BuildContextExtension
