#include "app/views/theme/palette_dialog.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/palette.h"

#include "platform/colour/hct.h"

namespace {

constexpr int kPaletteWidth = 300;

} // namespace

PaletteDialog::PaletteDialog(QWidget *parent)
    : CommonDialog(parent)
    , _color(startColor())
    , _palette(new Palette(_color))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _palette->setFixedWidth(kPaletteWidth);
    _palette->onColorChanged([this](colour::Argb argb) { _color = argb; });
    setTitle(texts.palette());
    setContent(_palette);
    setActions({dialogparts::textButton(texts.cancel(), [this] { cancel(); }),
                dialogparts::textButton(texts.confirm(), [this] { confirm(); })});
}

colour::Argb PaletteDialog::startColor()
{
    return colour::Hct::from(0, 0, 60).toArgb();
}

void PaletteDialog::confirm()
{
    popDialog(this, qint64(_color));
}

void PaletteDialog::cancel()
{
    popDialog(this);
}
