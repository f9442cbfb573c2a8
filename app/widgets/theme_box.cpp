#include "app/widgets/theme_box.h"

#include "app/widgets/snapshot.h"
#include "platform/ui/look.h"

#include <algorithm>

namespace themeboxdetail {

// Visual density −2: 4 units less per step in both directions.
constexpr double kDensityShrink = 8;

QSizeF denser(QSizeF size)
{
    return QSizeF(std::max(size.width() - kDensityShrink, 0.0), std::max(size.height() - kDensityShrink, 0.0));
}

// Density −2 applied to the default sizes of `kind`.
void makeDense(ButtonStyle &style, ButtonKind kind, const ui::Look &look)
{
    const ResolvedButtonStyle defaults = resolveButtonStyle(ButtonStyle::defaultsOf(kind, look), {});
    style.minimumSize = denser(defaults.minimumSize);
    if (defaults.fixedSize)
        style.fixedSize = denser(*defaults.fixedSize);
}

} // namespace themeboxdetail

namespace themebox {

DenseButtonTheme::DenseButtonTheme(QWidget *parent)
    : View(parent)
    , _scope(new ButtonThemeScope(this, ButtonThemeData{}))
{
}

void DenseButtonTheme::follow()
{
    onScope<ButtonThemeScope>(
        [this](const ButtonThemeData &surrounding) {
            _surrounding = surrounding;
            refresh();
        },
        ButtonThemeData{});
}

void DenseButtonTheme::refresh()
{
    _scope->setValue(ownData().over(_surrounding));
}

void DenseButtonTheme::setChild(QWidget *child)
{
    if (adoptChild(_child, child, this) && isVisible())
        child->show();
    updateGeometry();
}

QSize DenseButtonTheme::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

QSize DenseButtonTheme::minimumSizeHint() const
{
    return _child ? _child->minimumSizeHint() : QSize();
}

void DenseButtonTheme::lookChanged()
{
    refresh();
}

void DenseButtonTheme::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

} // namespace themebox

CommonMinFilledButtonTheme::CommonMinFilledButtonTheme(QWidget *parent)
    : DenseButtonTheme(parent)
{
    follow();
}

ButtonThemeData CommonMinFilledButtonTheme::ownData() const
{
    ButtonThemeData data;
    ButtonStyle &filled = data.of(ButtonThemeData::filledSlot);
    filled.padding = QMarginsF(8, 0, 8, 0);
    filled.tapTarget = TapTarget::shrinkWrap;
    themeboxdetail::makeDense(filled, ButtonKind::filled, look());
    return data;
}

CommonMinIconButtonTheme::CommonMinIconButtonTheme(QWidget *parent)
    : DenseButtonTheme(parent)
{
    follow();
}

ButtonThemeData CommonMinIconButtonTheme::ownData() const
{
    ButtonThemeData data;
    ButtonStyle &icon = data.of(ButtonThemeData::iconSlot);
    icon.padding = QMarginsF(4, 0, 4, 0);
    icon.tapTarget = TapTarget::shrinkWrap;
    icon.iconSize = look().ap(20);
    themeboxdetail::makeDense(icon, ButtonKind::icon, look());
    return data;
}

PrimaryColorBox::PrimaryColorBox(std::optional<colour::Argb> primaryColor, QWidget *parent)
    : View(parent)
    , _primaryColor(primaryColor)
    , _lookScope(new ui::LookScope(this, nullptr))
{
    onScope<ColorSchemeGeneratorScope>(
        [this](const ColorSchemeGenerator &generator) {
            _generator = generator;
            refresh();
        },
        ColorSchemeGenerator{});
    refresh();
}

void PrimaryColorBox::setPrimaryColor(std::optional<colour::Argb> primaryColor)
{
    if (primaryColor == _primaryColor)
        return;
    _primaryColor = primaryColor;
    refresh();
}

void PrimaryColorBox::refresh()
{
    const ui::Look &outer = look();
    const colour::Brightness brightness = outer.brightness();
    colour::ColorScheme scheme;
    if (_generator)
        scheme = _generator(_primaryColor, brightness);
    else
        scheme = colour::ColorScheme::fromSeed(_primaryColor.value_or(outer.scheme().primary), brightness,
                                               colour::SchemeVariant::tonalSpot);
    const ui::LookPtr current = _lookScope->value();
    if (current && current->scheme() == scheme && current->textTheme() == outer.textTheme()
        && current->locale() == outer.locale() && current->textScale() == outer.textScale())
        return;
    _lookScope->setValue(std::make_shared<const ui::Look>(
        ui::ThemeContext{.colorScheme = scheme, .textTheme = outer.textTheme(), .locale = outer.locale()},
        outer.textScale()));
    update();
}

void PrimaryColorBox::setChild(QWidget *child)
{
    if (adoptChild(_child, child, this) && isVisible())
        child->show();
    updateGeometry();
}

QSize PrimaryColorBox::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

QSize PrimaryColorBox::minimumSizeHint() const
{
    return _child ? _child->minimumSizeHint() : QSize();
}

void PrimaryColorBox::lookChanged()
{
    refresh();
}

void PrimaryColorBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}
