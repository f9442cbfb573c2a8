/*
 * Defines the popup springs and their curves through two macros, one function for each. Every
 * object is a local static, built at the first call and handed out by reference from then on. A
 * curve function calls its spring function, so the order of first use does not matter.
 */
#include "platform/ui/motion/popup_springs.h"

namespace ui {

SpringCurve springCurve(double seconds, double bounce, double spanSeconds)
{
    return SpringCurve(SpringDescription::withDurationAndBounce(seconds, bounce), spanSeconds);
}

Curve curveOf(const SpringCurve &curve)
{
    // Holds a reference, so all users share one curve object. Passing the temporary returned by
    // springCurve() would leave the closure referring to a dead object.
    return [&curve](double t) { return curve(t); };
}

namespace popupsprings {

#define LARKMOOR_SPRING(name, seconds, bounce)                                                                         \
    const SpringDescription &name()                                                                                    \
    {                                                                                                                  \
        static const SpringDescription spring = SpringDescription::withDurationAndBounce(seconds, bounce);           \
        return spring;                                                                                                 \
    }
// `spring` is the name of a spring function, called when the curve is first built. `span` is the
// spring time in seconds that t = 1 stands for: 0.48 * 0.3 = 0.144 for frameCurve.
#define LARKMOOR_SPRING_CURVE(name, spring, span)                                                                      \
    const SpringCurve &name()                                                                                          \
    {                                                                                                                  \
        static const SpringCurve curve(spring(), span);                                                                \
        return curve;                                                                                                  \
    }

// A bounce of 0.3 gives a damping ratio of 0.7, which overshoots; a bounce of 0 gives 1, which
// does not.
LARKMOOR_SPRING(grow, 0.5, 0.3)
LARKMOOR_SPRING(shrink, 0.34, 0)
LARKMOOR_SPRING(moveX, 0.52, 0.2)
LARKMOOR_SPRING(returnX, 0.3, 0)
LARKMOOR_SPRING(moveY, 0.34, 0.12)
LARKMOOR_SPRING(returnY, 0.44, 0)
LARKMOOR_SPRING(unfold, 0.42, 0.2)
LARKMOOR_SPRING(frame, 0.15, 0)

LARKMOOR_SPRING_CURVE(growCurve, grow, kOpenSeconds)
LARKMOOR_SPRING_CURVE(shrinkCurve, shrink, kCloseSeconds)
LARKMOOR_SPRING_CURVE(moveXCurve, moveX, kOpenSeconds)
LARKMOOR_SPRING_CURVE(returnXCurve, returnX, kCloseSeconds)
LARKMOOR_SPRING_CURVE(moveYCurve, moveY, kOpenSeconds)
LARKMOOR_SPRING_CURVE(returnYCurve, returnY, kCloseSeconds)
LARKMOOR_SPRING_CURVE(unfoldCurve, unfold, kMenuOpenSeconds)
LARKMOOR_SPRING_CURVE(frameCurve, frame, kMenuOpenSeconds * 0.3)

#undef LARKMOOR_SPRING
#undef LARKMOOR_SPRING_CURVE

} // namespace popupsprings

} // namespace ui
