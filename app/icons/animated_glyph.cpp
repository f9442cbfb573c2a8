/*
 * Drives an icon's fill and paint scale from two animation controllers that are created on the
 * first change of selection. A change sets the new state, starts, reverses or jumps the
 * controllers, and their signals lead back to one method that hands the current fill and scale to
 * the base icon. Until that first change, both getters answer from the stored state alone.
 */
#include "app/icons/animated_glyph.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"

#include <cmath>
#include <numbers>

AnimatedGlyph::AnimatedGlyph(QWidget *parent, Glyph glyph, bool selected)
    : GlyphIcon(parent, std::move(glyph), {.fill = selected ? 1.0 : 0.0})
    , _selected(selected)
{
}

// Defined here, where AnimationController is a complete type; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
AnimatedGlyph::~AnimatedGlyph() = default;

void AnimatedGlyph::setSelected(bool selected, ui::Anim anim)
{
    if (selected == _selected)
        return;
    _selected = selected;
    // Runs after _selected has changed, because the seeding of the fill controller relies on that
    // order.
    ensureControllers();
    if (anim == ui::Anim::instant) {
        _controller->setValue(selected ? 1 : 0);
        _pop->stop();
    } else if (selected) {
        _controller->forward();
        if (!_pop->isRunning()) {
            // A finished pop rests at its end value, so it is rewound before it runs again.
            _pop->setValue(0);
            _pop->forward();
        }
    } else {
        // A pop still running is left to finish while the fill empties.
        _controller->reverse();
    }
    follow();
}

double AnimatedGlyph::fill() const
{
    if (!_controller)
        return _selected ? 1 : 0;
    return ui::curves::easeInOutCubic()(_controller->value());
}

double AnimatedGlyph::popScale() const
{
    if (!_pop || !_pop->isRunning())
        return 1;
    // The sine is 0 at both ends, so the pop starts and ends at scale 1 without a jump; at value
    // 0.5 the scale is 1.1.
    return 1 + 0.1 * std::sin(std::numbers::pi * _pop->value());
}

void AnimatedGlyph::ensureControllers()
{
    if (_controller)
        return;
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    _controller = std::make_unique<ui::AnimationController>(frames, kFillDuration);
    // _selected already holds the new state, so the opposite value is the one on screen: on a
    // first selection the fill starts at 0 and runs to 1.
    _controller->setValue(_selected ? 0 : 1);
    _pop = std::make_unique<ui::AnimationController>(frames, kPopDuration);
    QObject::connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { follow(); });
    QObject::connect(_pop.get(), &ui::Animation::valueChanged, this, [this] { follow(); });
    // popScale() also depends on whether the pop is running, so a change of status has to be
    // applied even when the value stays the same.
    QObject::connect(_pop.get(), &ui::Animation::statusChanged, this, [this] { follow(); });
}

void AnimatedGlyph::follow()
{
    setFill(fill());
    setPaintScale(popScale());
}
