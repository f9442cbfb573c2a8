#pragma once

// An animation eased by a curve, with its own curve for the way back.
//
// The curve of a run is the one of the direction the run began in, and it
// is kept until the parent comes to rest at 0 or 1: a run turned round half
// way goes back along the curve it came by instead of jumping to the other.
// A reverse curve is usually the flipped forward one of another shape
// (`curves::flipped`):
//
//   ui::CurvedAnimation eased(controller, curves::cubic(0, 0, 0, 1), curves::flipped(curves::cubic(0.3, 0, 1, 1)));

#include "platform/ui/motion/animation.h"

#include <QPointer>

namespace ui {

class CurvedAnimation final : public Animation
{
public:
    // `reverseCurve` empty: `curve` both ways.
    CurvedAnimation(Animation &parent, Curve curve, Curve reverseCurve = {}, QObject *owner = nullptr);

    [[nodiscard]] double value() const override;
    [[nodiscard]] AnimationStatus status() const override;

    [[nodiscard]] Animation *parentAnimation() const { return _parent; }
    // True while the run under way eases along the reverse curve.
    [[nodiscard]] bool usesReverseCurve() const;

private:
    void statusMoved(AnimationStatus status);

    QPointer<Animation> _parent;
    Curve _curve;
    Curve _reverseCurve;
    // The direction the run began in; none at rest.
    std::optional<AnimationStatus> _direction;
};

} // namespace ui
