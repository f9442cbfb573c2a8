#pragma once

// The account portal's two buttons, each in an LmPressable at 0.97:
// - LmFilledButton: a box of the given height, radius 14, in `lmAccent`,
//   its label centred in the title style of size 15, white;
// - LmTonalButton: the same box in `lmFill` with 16 of space at the sides,
//   the label in `lmAccent`.
// The label is the accessible name; without a tap action the button takes
// no press.

#include "app/widgets/account_portal/lm_pressable.h"

namespace lmbuttons {
class Face;
} // namespace lmbuttons

class LmButton : public LmPressable
{
public:
    void setLabel(const QString &label);
    [[nodiscard]] QString label() const;

protected:
    enum class Tone { filled, tonal };
    LmButton(Tone tone, const QString &label, double height, QWidget *parent);

private:
    lmbuttons::Face *_face;
};

class LmFilledButton final : public LmButton
{
public:
    LmFilledButton(const QString &label, double height, QWidget *parent = nullptr);
};

class LmTonalButton final : public LmButton
{
public:
    LmTonalButton(const QString &label, double height, QWidget *parent = nullptr);
};
