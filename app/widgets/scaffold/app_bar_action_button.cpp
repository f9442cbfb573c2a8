/*
 * Maps an action record onto the base button's tooltip, selection, style, icon and press handler,
 * and onto a spinner child. The constructor and setData store the record and call apply, which
 * derives all of these from it again. A look change or a resize refreshes just what depends on it.
 */
#include "app/widgets/scaffold/app_bar_action_button.h"

#include "app/widgets/feedback/loading.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

namespace appbaractionbutton_detail {

constexpr double spinnerInset = 2;

} // namespace appbaractionbutton_detail

AppBarActionButton::AppBarActionButton(QWidget *parent, IconButtonData data)
    : Button(ButtonKind::icon, parent), _data(std::move(data))
{
    apply();
}

void AppBarActionButton::setData(const IconButtonData &data)
{
    if (data == _data) {
        return;
    }
    _data = data;
    apply();
}

void AppBarActionButton::apply()
{
    setTooltip(_data.tooltip);
    const bool selected = _data.isSelected.value_or(false);
    setSelected(selected);
    // Left at its defaults for an unselected action, so the colours of an earlier selection are
    // dropped.
    ButtonStyle style;
    if (selected) {
        const colour::ColorScheme &scheme = look().scheme();
        style.background = ui::toQColor(scheme.primary);
        style.foreground = ui::toQColor(scheme.onPrimary);
        style.iconColor = ui::toQColor(scheme.onPrimary);
    }
    setStyle(std::move(style));
    if (_data.isLoading) {
        setIcon(std::nullopt);
        setOnPressed({});
        // Made on the first load, then hidden and shown again for later ones.
        if (!_spinner) {
            _spinner = new CommonCircleLoading(this);
            _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        _spinner->show();
        placeSpinner();
    } else {
        if (_spinner) {
            _spinner->hide();
        }
        setIcon(_data.glyph);
        if (_data.onPressed) {
            setOnPressed([pressed = _data.onPressed] { pressed(); });
        } else {
            setOnPressed({});
        }
    }
}

void AppBarActionButton::placeSpinner()
{
    if (!_spinner) {
        return;
    }
    // The inset comes off both sides, so an icon size of 24 gives a spinner of 20.
    const double side = metricsOf(TonalButtonSize::bar).iconSize - 2 * appbaractionbutton_detail::spinnerInset;
    const QRectF surface = surfaceRect();
    const QRectF box(surface.center().x() - side / 2, surface.center().y() - side / 2, side, side);
    _spinner->setGeometry(box.toAlignedRect());
}

void AppBarActionButton::lookChanged()
{
    Button::lookChanged();
    // Only the selected style takes colours from the scheme here, so an unselected button has
    // nothing to redo.
    if (_data.isSelected.value_or(false)) {
        apply();
    }
}

void AppBarActionButton::resizeEvent(QResizeEvent *event)
{
    Button::resizeEvent(event);
    placeSpinner();
}
