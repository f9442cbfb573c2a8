#pragma once

// The dialog that picks a new seed colour: the palette picker, 300 wide,
// starting at a neutral grey of tone 60. Cancel answers nothing; Confirm
// answers the picked colour as an ARGB value (qint64).

#include "app/widgets/dialogs/dialog.h"

class Palette;

class PaletteDialog final : public CommonDialog
{
public:
    explicit PaletteDialog(QWidget *parent = nullptr);

    // The colour it starts at: hue 0, chroma 0, tone 60.
    [[nodiscard]] static colour::Argb startColor();

    [[nodiscard]] Palette *palette() const { return _palette; }
    // The colour held now.
    [[nodiscard]] colour::Argb color() const { return _color; }

    void confirm();
    void cancel();

private:
    colour::Argb _color;
    Palette *_palette;
};
