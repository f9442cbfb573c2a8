/*
 * Blends two schemes by walking colorRoles() and mixing each role's packed colour one byte at a
 * time.
 */
#include "platform/colour/scheme_lerp.h"

#include <algorithm>
#include <cmath>

namespace colour {

namespace {

Argb lerpArgb(Argb a, Argb b, double t)
{
    Argb out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = double((a >> shift) & 0xFFu);
        const double to = double((b >> shift) & 0xFFu);
        // Needs t within 0..1, or a byte could spill into its neighbours; 0 to 255 at t = 0.5
        // gives 128.
        out |= Argb(std::lround(from + (to - from) * t)) << shift;
    }
    return out;
}

} // namespace

ColorScheme lerpColorScheme(const ColorScheme &a, const ColorScheme &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    ColorScheme out = t < 0.5 ? a : b;
    for (const ColorRole &role : colorRoles())
        out.*role.field = lerpArgb(a.*role.field, b.*role.field, t);
    return out;
}

} // namespace colour
