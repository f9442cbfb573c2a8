#pragma once

// The account portal's buttons: the kit's filled and tonal buttons in the
// portal's look (`lmButtonStyle`), shrinking to 0.97 under a held press.
// - filled: a box of the given height with circular corners of radius 14,
//   in `lmAccent`, its label centred in the title style of size 15, white;
// - tonal: the same box in `lmFill` with 16 of space at the sides, the
//   label in `lmAccent`.
// The label is the accessible name; without `onPressed` the button takes
// no press and looks the same.
//
//   auto *renew = new LmButton(ButtonKind::filled, text(lmtext::kRenew), 44, parent);
//   renew->setOnPressed([=] { onRenew(); });

#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/buttons/buttons.h"

// The portal's look of the kit's `kind` (filled or tonal) button of
// `height` in `look`, the same in every state.
[[nodiscard]] ButtonStyle lmButtonStyle(const ui::Look &look, ButtonKind kind, double height);

class LmButton final : public Button
{
public:
    LmButton(ButtonKind kind, const QString &label, double height, QWidget *parent = nullptr);

    // The scale painted now.
    [[nodiscard]] double scale() const { return _press.scale(); }

protected:
    void lookChanged() override;

private:
    double _height;
    LmPressScale _press;
};
