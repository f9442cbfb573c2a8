#pragma once

// The metrics of the choice group: a header, then the choices as cards
// that wrap onto further lines, each a picture and a one-line label.

struct ChoiceGroupStyle
{
    // Left and right of the choices.
    int inset = 0;
    // Between the header and the first line.
    int headerGap = 0;
    // Between buttons and between lines.
    int spacing = 0;
    double buttonPadding = 0;
    int buttonMinHeight = 0;
    // Between the picture and the label.
    int thumbGap = 0;
    int selectedWeight = 0;
    int weight = 0;
};

inline constexpr ChoiceGroupStyle defaultChoiceGroup{.inset = 16,
                                                     .headerGap = 8,
                                                     .spacing = 8,
                                                     .buttonPadding = 8,
                                                     .buttonMinHeight = 48,
                                                     .thumbGap = 8,
                                                     .selectedWeight = 600,
                                                     .weight = 500};
