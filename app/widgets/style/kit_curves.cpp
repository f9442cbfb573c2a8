/*
 * Defines the kit's easing curves by stamping out one accessor per curve from a macro. Each
 * accessor builds its curve on the first call and returns a reference to that same object from
 * then on.
 */
#include "app/widgets/style/kit_curves.h"

namespace kitcurves {

// The static sits inside the generated function, so each name gets its own curve and no start-up
// order between source files matters. The arguments are the two inner control points, x before y.
#define KIT_CURVE(name, x1, y1, x2, y2)                                                                                \
    const ui::Curve &name()                                                                                            \
    {                                                                                                                  \
        static const ui::Curve curve = ui::curves::cubic(x1, y1, x2, y2);                                              \
        return curve;                                                                                                  \
    }

KIT_CURVE(easeIn, 0.42, 0, 1, 1)
KIT_CURVE(easeOut, 0, 0, 0.58, 1)
KIT_CURVE(easeInOut, 0.42, 0, 0.58, 1)
KIT_CURVE(easeInCubic, 0.55, 0.055, 0.675, 0.19)
KIT_CURVE(easeOutCubic, 0.215, 0.61, 0.355, 1)
KIT_CURVE(easeOutBack, 0.175, 0.885, 0.32, 1.275)
KIT_CURVE(easeInBack, 0.6, -0.28, 0.735, 0.045)
KIT_CURVE(legacy, 0.4, 0, 0.2, 1)
KIT_CURVE(legacyDecelerate, 0, 0, 0.2, 1)
KIT_CURVE(legacyAccelerate, 0.4, 0, 1, 1)
KIT_CURVE(emphasizedDecelerate, 0.05, 0.7, 0.1, 1)
KIT_CURVE(emphasizedAccelerate, 0.3, 0, 0.8, 0.15)
KIT_CURVE(standardDecelerate, 0, 0, 0, 1)
KIT_CURVE(standardAccelerate, 0.3, 0, 1, 1)

#undef KIT_CURVE

} // namespace kitcurves
