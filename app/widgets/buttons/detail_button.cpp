/*
 * Sets up an icon Button entirely in the constructor; the fixed square size holds whatever the
 * layout around it offers.
 */
#include "app/widgets/buttons/detail_button.h"

#include "app/icons/app_glyphs.h"

DetailButton::DetailButton(const QString &tooltip, std::function<void()> onPressed, QWidget *parent,
                           const DetailButtonStyle &st)
    : Button(ButtonKind::icon, parent)
{
    setIcon(AppGlyphs::edit());
    setTooltip(tooltip);
    setOnPressed(std::move(onPressed));
    setFixedSize(st.side, st.side);
}
