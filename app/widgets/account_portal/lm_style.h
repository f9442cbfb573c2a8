#pragma once

// The account portal's own palette and text styles, and the style its text
// fields take. Every colour is read by role from the look when a widget
// paints, so a theme change is one repaint.

#include "app/widgets/style/text_input_style.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/text_style.h"

#include <QColor>

#include <optional>

[[nodiscard]] bool lmIsDark(const ui::Look &look);

[[nodiscard]] QColor lmAccent(const ui::Look &look);
[[nodiscard]] QColor lmGood(const ui::Look &look);
[[nodiscard]] QColor lmFill(const ui::Look &look);
[[nodiscard]] QColor lmSecondaryLabel(const ui::Look &look);
[[nodiscard]] QColor lmBorder(const ui::Look &look);
// The surface in light; the high surface container in dark (the surface
// when the scheme has none).
[[nodiscard]] QColor lmCardColor(const ui::Look &look);
// The low surface container, or the surface when the scheme has none.
[[nodiscard]] QColor lmPageColor(const ui::Look &look);

// Paused, medium delay.
inline const QColor kLmOrange{0xFF, 0x9F, 0x0A};
// Errors, slow delay, a plan not in effect.
inline const QColor kLmRed{0xFF, 0x3B, 0x30};

// 0 or less: the secondary label; below 200: good; below 500: orange; else
// red.
[[nodiscard]] QColor lmDelayColor(const ui::Look &look, int milliseconds);

// Semibold unless told, on-surface unless told, line height 1.2, tighter
// tracking from size 26.
[[nodiscard]] ui::TextStyle lmTitleStyle(const ui::Look &look, double size, std::optional<QColor> color = {},
                                         std::optional<int> weight = {});
// Medium unless told, in the secondary label unless told.
[[nodiscard]] ui::TextStyle lmCaptionStyle(const ui::Look &look, double size = 13, std::optional<int> weight = {},
                                           std::optional<QColor> color = {});
// Semibold counters with tabular figures.
[[nodiscard]] ui::TextStyle lmDigitStyle(const ui::Look &look, double size, std::optional<QColor> color = {});

// The portal's look of the kit's text fields: filled with the portal's fill,
// corners of 14 and no side at rest; a side of 1.4 in the accent when
// focused, of 1.2 in red with an error (1.4 when also focused); the label in
// the caption style of 14, a 20 px leading glyph in the secondary label
// colour, the text 16 from the top and bottom edges and the check's message
// under it in red.
//
//   auto *email = new TextFormField({.label = ..., .leadingGlyph = ...}, parent, lmTextInput);
extern const TextInputStyle lmTextInput;
