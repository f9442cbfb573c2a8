/*
 * Turns a button kind and a height into a `ButtonStyle`, and ties the press scale to the control's
 * pressed state. The style is set on construction and again on a look change, while `stateChanged`
 * drives the scale on its own path.
 */
#include "app/widgets/account_portal/lm_buttons.h"

#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/style/account_portal_style.h"

namespace {

constexpr double kLabelSize = 15;
constexpr double kTonalSide = 16;

} // namespace

ButtonStyle lmButtonStyle(const ui::Look &look, ButtonKind kind, double height)
{
    // Any kind other than tonal takes the filled colours.
    const bool filled = kind != ButtonKind::tonal;
    const double side = filled ? defaultLmStyle.controlRadius : kTonalSide;
    const double radius = defaultLmStyle.controlRadius;
    const QColor label = filled ? QColor(Qt::white) : lmAccent(look);
    // The overlay is transparent in every state, so a press shows through the scale and not
    // through a tint. The minimum width is 0, which leaves the width to the label and the side
    // padding.
    return ButtonStyle{.background = filled ? lmAccent(look) : lmFill(look),
                       .foreground = label,
                       .overlay = QColor(Qt::transparent),
                       .side = ui::BorderSide::none(),
                       .shape = ui::BorderRadius{radius, radius, radius, radius},
                       .corners = ButtonCorners::circular,
                       .padding = QMarginsF(side, 0, side, 0),
                       .minimumSize = QSizeF(0, height),
                       .tapTarget = TapTarget::shrinkWrap,
                       .textStyle = lmTitleStyle(look, kLabelSize, label)};
}

LmButton::LmButton(ButtonKind kind, const QString &label, double height, QWidget *parent)
    : Button(kind, parent)
    , _height(height)
    , _press(this)
{
    // It stretches as the portal's layouts ask, at its own height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setLabel(label);
    setStyle(lmButtonStyle(look(), kind, height));
    _press.setTarget(this);
    connect(this, &ui::Control::stateChanged, this, [this] { _press.follow(state().pressed); });
}

// The style holds colours already resolved from a look, so a new look needs a new style; `_height`
// is kept for this.
void LmButton::lookChanged()
{
    setStyle(lmButtonStyle(look(), kind(), _height));
}
