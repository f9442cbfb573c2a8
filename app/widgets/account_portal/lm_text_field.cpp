/*
 * Builds the style table of the portal's text input and a field class that hands this table to the
 * shared form field. Colours and the label style are given as functions of the look, not as
 * values, so the table can be one constant for every theme. The constructor adds only the style to
 * its base class.
 */
#include "app/widgets/account_portal/lm_text_field.h"

#include "app/widgets/account_portal/lm_style.h"

namespace {

// Ignores the look: the red is the same in every theme, and the parameter only fits the style's
// colour entries.
QColor lmErrorRed(const ui::Look &)
{
    return kLmRed;
}

ui::TextStyle lmFieldLabel(const ui::Look &look)
{
    return lmCaptionStyle(look, 14);
}

} // namespace

// The space above the box holds the floating label's line.
const TextInputStyle lmTextInput{.lineHeight = 24,
                                 .padding = 16,
                                 .top = 24,
                                 .belowGap = 6,
                                 .helperLines = 2,
                                 .errorLines = 4,
                                 .leadingSize = 20,
                                 .leadingInset = 14,
                                 .leadingGap = 12,
                                 .fill = &lmFill,
                                 .radius = 14,
                                 .restSide = {},
                                 .focusSide = {.color = &lmAccent, .width = 1.4},
                                 .errorSide = {.color = &lmErrorRed, .width = 1.2},
                                 .errorFocusSide = {.color = &lmErrorRed, .width = 1.4},
                                 .labelStyle = &lmFieldLabel,
                                 .leadingColor = &lmSecondaryLabel,
                                 .errorColor = &lmErrorRed};

LmTextField::LmTextField(TextFormFieldOptions options, QWidget *parent)
    : TextFormField(std::move(options), parent, lmTextInput)
{
}
