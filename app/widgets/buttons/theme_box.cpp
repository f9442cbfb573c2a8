/*
 * Boxes that restyle the widgets inside them, and a colour swatch built on one of them. A box
 * listens to the scope around it, combines that with its own settings and publishes the result
 * through a scope of its own; a change of look makes it do so again. The dense themes publish
 * button styles, the colour box a look with a derived scheme. The swatch puts its disc inside a
 * colour box, so the disc is painted in the derived colours while the selection ring outside it
 * keeps the surrounding ones.
 */
#include "app/widgets/buttons/theme_box.h"
#include "app/widgets/style/button_style.h"

#include "app/icons/glyph_painter.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace themeboxdetail {

// Takes the shrink off both sides and stops at zero, so a small size does not turn negative. If
// the shrink were 8, 64 by 40 would become 56 by 32, and a side of 5 would become 0.
QSizeF denser(QSizeF size)
{
    return QSizeF(std::max(size.width() - defaultThemeBox.densityShrink, 0.0),
                  std::max(size.height() - defaultThemeBox.densityShrink, 0.0));
}

// Density −2 applied to the default sizes of `kind`.
void makeDense(ButtonStyle &style, ButtonKind kind, const ui::Look &look)
{
    // The sizes start from the kind's own defaults under this look, not from a surrounding theme,
    // so nested dense themes do not shrink twice. A kind without a fixed size is left without one.
    const ResolvedButtonStyle defaults = resolveButtonStyle(ButtonStyle::defaultsOf(kind, look), {});
    style.minimumSize = denser(defaults.minimumSize);
    if (defaults.fixedSize)
        style.fixedSize = denser(*defaults.fixedSize);
}

} // namespace themeboxdetail

namespace themebox {

void SingleChildBox::setChild(QWidget *child)
{
    // Qt leaves a child hidden when it is added to a parent already on screen, so it is shown
    // here. In a hidden box it appears together with the box.
    if (adoptChild(_child, child, this) && isVisible())
        child->show();
    updateGeometry();
}

QSize SingleChildBox::sizeHint() const
{
    // Without a child the size is invalid, which Qt layouts read as no preference.
    return _child ? _child->sizeHint() : QSize();
}

QSize SingleChildBox::minimumSizeHint() const
{
    return _child ? _child->minimumSizeHint() : QSize();
}

void SingleChildBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

DenseButtonTheme::DenseButtonTheme(QWidget *parent)
    : SingleChildBox(parent)
    , _scope(new ButtonThemeScope(this, ButtonThemeData{}))
{
}

// Called from the constructors of the concrete themes, not from the base one: refresh() calls the
// virtual ownData(), which does not reach a derived class while the base is still being built.
void DenseButtonTheme::follow()
{
    onScope<ButtonThemeScope>(
        [this](const ButtonThemeData &surrounding) {
            // Kept so that a later change of look can repeat the merge without a new report from
            // the scope.
            _surrounding = surrounding;
            refresh();
        },
        ButtonThemeData{});
}

void DenseButtonTheme::refresh()
{
    _scope->setValue(ownData().over(_surrounding));
}

void DenseButtonTheme::lookChanged()
{
    // ownData() takes its sizes from the look, so the published theme would go stale without this.
    refresh();
}

} // namespace themebox

CommonMinFilledButtonTheme::CommonMinFilledButtonTheme(QWidget *parent)
    : DenseButtonTheme(parent)
{
    follow();
}

ButtonThemeData CommonMinFilledButtonTheme::ownData() const
{
    // Just the filled slot gets values; the other slots stay as constructed, and refresh() lays
    // the whole over the surrounding theme.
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
    // This size depends on the look, one more reason why lookChanged() has to rebuild the data.
    icon.iconSize = look().ap(20);
    themeboxdetail::makeDense(icon, ButtonKind::icon, look());
    return data;
}

PrimaryColorBox::PrimaryColorBox(std::optional<colour::Argb> primaryColor, QWidget *parent)
    : SingleChildBox(parent)
    , _primaryColor(primaryColor)
    , _lookScope(new ui::LookScope(this, nullptr))
{
    onScope<ColorSchemeGeneratorScope>(
        [this](const ColorSchemeGenerator &generator) {
            _generator = generator;
            refresh();
        },
        ColorSchemeGenerator{});
    // Makes sure the scope, created with a null look, has a real one by the end of construction.
    // If the listener above has already run, refresh() finds an equal look and returns.
    refresh();
}

void PrimaryColorBox::setPrimaryColor(std::optional<colour::Argb> primaryColor)
{
    if (primaryColor == _primaryColor)
        return;
    _primaryColor = primaryColor;
    refresh();
}

// Derives the scheme for the children from the chosen colour and the outer look. It runs on a
// change of colour, generator or outer look.
void PrimaryColorBox::refresh()
{
    const ui::Look &outer = look();
    const colour::Brightness brightness = outer.brightness();
    colour::ColorScheme scheme;
    // A generator receives the colour even when it is empty and decides for itself. Without a
    // generator, an empty colour falls back to the outer primary as the seed.
    if (_generator)
        scheme = _generator(_primaryColor, brightness);
    else
        scheme = colour::ColorScheme::fromSeed(_primaryColor.value_or(outer.scheme().primary), brightness,
                                               colour::SchemeVariant::tonalSpot);
    // Compared by content, because a new object is made below and pointers would differ even for
    // equal looks. Skipping an equal look spares the children a needless change. The null test
    // covers the first run.
    const ui::LookPtr current = _lookScope->value();
    if (current && current->scheme() == scheme && current->textTheme() == outer.textTheme()
        && current->locale() == outer.locale() && current->textScale() == outer.textScale())
        return;
    // Just the colours are replaced; text theme, locale and text scale pass through from outside,
    // which is why the test above checks those three as well.
    _lookScope->setValue(std::make_shared<const ui::Look>(
        ui::ThemeContext{.colorScheme = scheme, .textTheme = outer.textTheme(), .locale = outer.locale()},
        outer.textScale()));
    update();
}

void PrimaryColorBox::lookChanged()
{
    refresh();
}

namespace themebox {

// The disc, check and badge of a swatch, painted in the derived scheme.
class SwatchDisc final : public ui::View
{
public:
    // The owner supplies the animated inset and check scale, whereas the colours come from this
    // widget's own look, set by the colour box around it.
    SwatchDisc(const ColorSchemeBox *owner, bool pipette, QWidget *parent)
        : View(parent)
        , _owner(owner)
        , _pipette(pipette)
        , _check(new SelectIcon(this))
    {
        // Lets presses through to the swatch, which is the actual control.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Painted scaled from a snapshot, so the live badge stays hidden.
        _check->hide();
    }

    void setPipette(bool pipette)
    {
        _pipette = pipette;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &scheme = look().scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The disc draws in as the ring appears, leaving a gap between the two.
        const double inset = _owner->inset();
        const QRectF disc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QPainterPath circle;
        circle.addEllipse(disc);
        // Three plain rectangles cut to a circle: primary fills the left half, secondary the upper
        // right quarter and tertiary the lower right one.
        painter.setClipPath(circle);
        const double midX = disc.center().x();
        const double midY = disc.center().y();
        painter.fillRect(QRectF(disc.left(), disc.top(), midX - disc.left(), disc.height()),
                         ui::toQColor(scheme.primary));
        painter.fillRect(QRectF(midX, disc.top(), disc.right() - midX, midY - disc.top()),
                         ui::toQColor(scheme.secondary));
        painter.fillRect(QRectF(midX, midY, disc.right() - midX, disc.bottom() - midY), ui::toQColor(scheme.tertiary));
        // The badge sits in the corner, outside the circle, and would be cut off if the clip
        // stayed.
        painter.setClipping(false);

        const double scale = _owner->checkScale();
        // At zero there is nothing to draw, so the snapshot is not taken either.
        if (scale > 0) {
            const QPixmap check = snapshotOf(_check);
            // The curve can run past 1, so the check grows beyond its size before it settles. Its
            // place is worked out from the scaled size to keep it centred: a check of 24 at scale
            // 0.5 in a width of 48 is 12 wide and starts at 18.
            const QSizeF size = QSizeF(_check->size()) * scale;
            painter.drawPixmap(QRectF(QPointF(width() - size.width(), height() - size.height()) / 2, size), check,
                               QRectF(check.rect()));
        }
        if (_pipette) {
            // The badge is the glyph plus padding on both sides, set flush with the lower right
            // corner.
            const double side = defaultThemeBox.pipetteGlyph + 2 * defaultThemeBox.pipettePadding;
            const QRectF badge(width() - side, height() - side, side, side);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ui::toQColor(scheme.surfaceContainerHighest));
            painter.drawEllipse(badge);
            paintGlyph(painter,
                       badge.adjusted(defaultThemeBox.pipettePadding, defaultThemeBox.pipettePadding,
                                      -defaultThemeBox.pipettePadding, -defaultThemeBox.pipettePadding),
                       ColorSchemeBox::pipetteGlyph(), 0, ui::toQColor(scheme.onSurface));
        }
    }

private:
    const ColorSchemeBox *_owner;
    bool _pipette;
    SelectIcon *_check;
};

} // namespace themebox

const Glyph &ColorSchemeBox::pipetteGlyph()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const Glyph glyph({GlyphPolyline{.vertices = {{4.79, 19.21, 0.9},
                                                         {8.46, 18.08, 1.2},
                                                         {14.4, 12.14, 0.5},
                                                         {16.24, 13.98, 1.0},
                                                         {18.79, 11.43, 1.0},
                                                         {17.73, 10.37, 0.5},
                                                         {21.4, 6.7, 2.9},
                                                         {17.3, 2.6, 2.9},
                                                         {13.63, 6.27, 0.5},
                                                         {12.57, 5.21, 1.0},
                                                         {10.02, 7.76, 1.0},
                                                         {11.86, 9.6, 0.5},
                                                         {5.92, 15.54, 1.2}},
                                            .closed = true,
                                            .role = GlyphRole::body}});
    return glyph;
}

// A swatch without a colour of its own carries the pipette badge. The disc is created without a
// parent and handed to the colour box, which adopts it and keeps it at its own size.
ColorSchemeBox::ColorSchemeBox(std::optional<colour::Argb> primaryColor, QWidget *parent)
    : Control(parent)
    , _schemeBox(new PrimaryColorBox(primaryColor, this))
    , _disc(new themebox::SwatchDisc(this, !primaryColor, nullptr))
{
    setFixedSize(defaultThemeBox.size, defaultThemeBox.size);
    _schemeBox->setChild(_disc);
    // The colour box covers the whole swatch and would otherwise take the presses meant for it.
    _schemeBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    KitAccessibility::setRole(this, QAccessible::Button);
    KitAccessibility::setSelected(this, false);
}

ColorSchemeBox::~ColorSchemeBox() = default;

void ColorSchemeBox::setSelected(bool selected, ui::Anim anim)
{
    if (selected == _selected)
        return;
    _selected = selected;
    KitAccessibility::setSelected(this, selected);
    // The animations are created at the first change of selection. Until then the getters answer
    // from the flag alone, so a swatch that is never selected carries no controllers.
    if (!_ring) {
        static const ui::Curve easeOutCubic = ui::curves::cubic(0.215, 0.61, 0.355, 1);
        _ring = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultThemeBox.duration);
        // Starts at the opposite of the new state, which is the state shown so far, so the first
        // change has a way to run.
        _ring->setValue(selected ? 0 : 1);
        _ringCurve = std::make_unique<ui::CurvedAnimation>(*_ring, easeOutCubic);
        _check = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultThemeBox.duration);
        _check->setValue(selected ? 0 : 1);
        _checkCurve = std::make_unique<ui::CurvedAnimation>(*_check, kitcurves::easeOutBack());
        // Both widgets depend on the animations: the ring is painted here, the inset disc and its
        // check in the child.
        const auto repaint = [this] {
            update();
            _disc->update();
        };
        connect(_ring.get(), &ui::Animation::valueChanged, this, repaint);
        connect(_check.get(), &ui::Animation::valueChanged, this, repaint);
    }
    if (anim == ui::Anim::instant) {
        _ring->setValue(selected ? 1 : 0);
        _check->setValue(selected ? 1 : 0);
        update();
        _disc->update();
    } else if (selected) {
        _ring->forward();
        _check->forward();
    } else {
        _ring->reverse();
        _check->reverse();
    }
}

double ColorSchemeBox::inset() const
{
    // Before the first change the curve does not exist, and the flag gives one of the two ends.
    return defaultThemeBox.selectedInset * (_ringCurve ? _ringCurve->value() : (_selected ? 1.0 : 0.0));
}

double ColorSchemeBox::checkScale() const
{
    return _checkCurve ? _checkCurve->value() : (_selected ? 1.0 : 0.0);
}

// Uses the look around the swatch, as the derived one reaches just the colour box's children. The
// clamp keeps the opacity within the range a colour accepts.
QColor ColorSchemeBox::ringColor() const
{
    const double t = _ringCurve ? _ringCurve->value() : (_selected ? 1.0 : 0.0);
    return ColorExtension::withAlpha(look().color(&colour::ColorScheme::primary), std::clamp(t, 0.0, 1.0));
}

void ColorSchemeBox::activate()
{
    if (_onPressed)
        _onPressed();
    Control::activate();
}

void ColorSchemeBox::paintEvent(QPaintEvent *)
{
    const QColor ring = ringColor();
    // An unselected swatch at rest has a fully transparent ring, so no painter is opened for it.
    if (ring.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, defaultThemeBox.ringWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so half the stroke would fall outside the widget. Drawing
    // in by half the width keeps it inside: a ring 4 wide is drawn in by 2.
    const double half = defaultThemeBox.ringWidth / 2;
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

void ColorSchemeBox::resizeEvent(QResizeEvent *event)
{
    Control::resizeEvent(event);
    // The colour box passes this size on to the disc through its own resize.
    _schemeBox->setGeometry(rect());
}
