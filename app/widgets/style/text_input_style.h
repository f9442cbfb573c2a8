#pragma once

// The metrics of the outlined text field. Colours are roles read from the
// look at paint time.

struct TextInputStyle
{
    int lineHeight = 0;
    // Inside the outline.
    int padding = 0;
    // Space above the outline for the floating label, and between the
    // outline and the helper line.
    int top = 0;
    int belowGap = 0;
    // The most lines of the helper and of the error text.
    int helperLines = 0;
    int errorLines = 0;
    // A leading glyph: its side, its inset from the outline's start, and
    // the gap between it and the text.
    int leadingSize = 0;
    int leadingInset = 0;
    int leadingGap = 0;
};

inline constexpr TextInputStyle defaultTextInput{
    .lineHeight = 24, .padding = 16, .top = 8, .belowGap = 4, .helperLines = 2, .errorLines = 4,
    .leadingSize = 24, .leadingInset = 12, .leadingGap = 16};
