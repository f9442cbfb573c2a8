#pragma once

// The metrics of the text field: outlined by default, or filled with sides
// of its own. Colours are roles read from the look at paint time; a filled
// style names them by functions of the look, so a theme change is one
// repaint.

class QColor;

namespace ui {
class Look;
struct TextStyle;
} // namespace ui

using TextInputColor = QColor (*)(const ui::Look &);
using TextInputTextStyle = ui::TextStyle (*)(const ui::Look &);

// One side of a filled field's box; no colour draws none.
struct TextInputSide
{
    TextInputColor color = nullptr;
    double width = 0;
};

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

    // Set: the box is filled with this colour, has corners of `radius` and
    // the sides below, and a floating label sits in the space above it
    // (`top`) instead of in a gap of the outline.
    TextInputColor fill = nullptr;
    double radius = 0;
    TextInputSide restSide;
    TextInputSide focusSide;
    TextInputSide errorSide;
    TextInputSide errorFocusSide;
    // Set: the label's style, floating or in place; else the theme's.
    TextInputTextStyle labelStyle = nullptr;
    // Set: the leading glyph's colour; else the on-surface variant.
    TextInputColor leadingColor = nullptr;
    // Set: the colour of the error text under the field; else the theme's
    // error colour.
    TextInputColor errorColor = nullptr;
};

inline constexpr TextInputStyle defaultTextInput{
    .lineHeight = 24, .padding = 16, .top = 8, .belowGap = 4, .helperLines = 2, .errorLines = 4,
    .leadingSize = 24, .leadingInset = 12, .leadingGap = 16};
