#pragma once

// The metrics of the inputs: the palette's colour sliders and tone strip, and
// the slider with its value indicator.

struct PaletteStyle
{
    double maxHue = 0;
    // The tone the sliders' gradients and thumbs are drawn at.
    double sliderTone = 0;
    int hueStops = 0;
    int chromaStops = 0;
    int toneCells = 0;
    double thumbRadius = 0;
    double trackHeight = 0;
    int toneStripHeight = 0;
    int previewHeight = 0;
};

inline constexpr PaletteStyle defaultPalette{
    .maxHue = 360,
    .sliderTone = 60,
    .hueStops = 37,
    .chromaStops = 25,
    .toneCells = 11,
    .thumbRadius = 14,
    .trackHeight = 20,
    .toneStripHeight = 44,
    .previewHeight = 8 + 44 + 24 + 8};

struct SliderStyle
{
    double thumbWidth = 0;
    double pressedThumbWidth = 0;
    double thumbHeight = 0;
    double trackGap = 0;
    // The room either side of the track, where the overlay and the thumb of
    // the ends fit.
    double horizontalPadding = 0;
    double overlayRadius = 0;
    double indicatorHeight = 0;
    double indicatorPadding = 0;
    // Between the bubble and the top of the thumb.
    double indicatorGap = 0;
};

inline constexpr SliderStyle defaultSlider{
    .thumbWidth = 4,
    .pressedThumbWidth = 2,
    .thumbHeight = 44,
    .trackGap = 6,
    .horizontalPadding = 14,
    .overlayRadius = 20,
    .indicatorHeight = 32,
    .indicatorPadding = 16,
    .indicatorGap = 4};

// The drop-down field: the outlined text field's frame (its metrics are the
// text field's) with a chevron at the end.
struct DropdownFieldStyle
{
    double chevron = 0;
    // Between the shown text and the chevron.
    double chevronGap = 0;
    // The popup menu's narrowest and widest.
    double menuMinWidth = 0;
    double menuMaxWidth = 0;
};

inline constexpr DropdownFieldStyle defaultDropdownField{
    .chevron = 24, .chevronGap = 8, .menuMinWidth = 160, .menuMaxWidth = 280};
