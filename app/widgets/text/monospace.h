#pragma once

// The application's monospaced face, for code and logs.

#include "platform/ui/look/text_style.h"

// The family name of the monospaced font asset.
inline constexpr const char *kJetBrainsMonoFamily = "JetBrainsMono";

// `style` set in the monospaced family; everything else kept.
[[nodiscard]] ui::TextStyle toJetBrainsMono(const ui::TextStyle &style);
