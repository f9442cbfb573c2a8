/*
 * Wraps the palette picker in a dialog that hands back one colour. The picker and _color start
 * from the same constant, and _color then follows the changes the picker reports, so confirm() can
 * answer with it directly.
 */
#include "app/views/theme/palette_dialog.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/palette.h"

namespace {

constexpr int kPaletteWidth = 300;

// Held in HCT: a grey's hue read back from its RGB would be arbitrary.
constexpr palette::Components kStart{.hue = 0, .chroma = 0, .tone = 60};

} // namespace

PaletteDialog::PaletteDialog(QWidget *parent)
    : CommonDialog(parent)
    , _color(startColor())
    , _palette(new Palette(kStart))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _palette->setFixedWidth(kPaletteWidth);
    // Without this link Confirm would answer the starting grey whatever was picked.
    _palette->onColorChanged([this](colour::Argb argb) { _color = argb; });
    setTitle(texts.palette());
    setContent(_palette);
    setActions({dialogparts::textButton(texts.cancel(), [this] { cancel(); }),
                dialogparts::textButton(texts.confirm(), [this] { confirm(); })});
}

colour::Argb PaletteDialog::startColor()
{
    return kStart.toColor();
}

void PaletteDialog::confirm()
{
    // The caller has to read the answer as qint64, the type given here.
    popDialog(this, qint64(_color));
}

void PaletteDialog::cancel()
{
    popDialog(this);
}
