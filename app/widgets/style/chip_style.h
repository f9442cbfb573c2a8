#pragma once

// The metrics of the chips: the tonal chip, the chip title's row and the
// input chip with its delete mark. Colours are roles read from the look at
// paint time.

#include "platform/ui/look/text_style.h"

#include <QMarginsF>

namespace ui {
class Look;
}

struct ChipStyle
{
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double radius = 0;
    // The tonal chip's label style in a look; none: label medium.
    ui::TextStyle (*labelStyle)(const ui::Look &look) = nullptr;
    // The tonal chip's ends are half circles (its radius half its height).
    bool fullyRounded = false;
    // The tonal chip's label line is centred as a whole, not on the band of
    // its capitals.
    bool lineCentred = false;
    // Between the title and the chips of a chip title.
    double titleGap = 0;
    QMarginsF inputPadding;
    // Between an input chip's label and its delete mark.
    double inputGap = 0;
};

inline constexpr ChipStyle defaultChip{.horizontalPadding = 6,
                                       .verticalPadding = 1,
                                       .radius = 8,
                                       .titleGap = 8,
                                       .inputPadding = QMarginsF(8, 3, 6, 3),
                                       .inputGap = 4};

// The selectable chip: an outlined label that fills and shows a check when
// on.
struct SelectableChipStyle
{
    double height = 0;
    double radius = 0;
    double horizontalPadding = 0;
    double glyph = 0;
    // Between the check and the label.
    double gap = 0;
};

inline constexpr SelectableChipStyle defaultSelectableChip{
    .height = 32, .radius = 8, .horizontalPadding = 12, .glyph = 18, .gap = 8};
