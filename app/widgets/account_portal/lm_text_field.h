#pragma once

// The login page's field in the portal's look: the kit's text field filled
// with the portal's fill, corners of 14 and no side at rest; a side of 1.4
// in the accent when focused, of 1.2 in red with an error (1.4 when also
// focused); the label in the portal's caption style of 14, a 20 px leading
// glyph in the secondary label colour, the text 16 from the top and bottom
// edges and the check's message under it in red.

#include "app/widgets/inputs/input.h"

extern const TextInputStyle lmTextInput;

class LmTextField final : public TextFormField
{
public:
    explicit LmTextField(TextFormFieldOptions options, QWidget *parent = nullptr);
};
