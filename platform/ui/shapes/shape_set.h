#pragma once

// The expressive shapes of the kit, each a normalised rounded polygon (in
// the unit square, centred at (0.5, 0.5)) made once per process and shared:
// callers may key caches by the instance.
//
//   const shapes::ShapePtr &burst = shapes::shape(shapes::Form::softBurst);

#include "platform/ui/shapes/rounded_polygon.h"

#include <QString>

#include <memory>
#include <span>

namespace shapes {

enum class Form {
    circle,
    oval,
    pill,
    pentagon,
    gem,
    clamShell,
    cookie4,
    cookie6,
    cookie7,
    cookie9,
    cookie12,
    clover8,
    sunny,
    verySunny,
    softBurst,
    flower,
    puffy,
    puffyDiamond,
};

using ShapePtr = std::shared_ptr<const RoundedPolygon>;

[[nodiscard]] const ShapePtr &shape(Form form);
// Every form, in declaration order.
[[nodiscard]] std::span<const Form> allForms();
// "soft-burst", "cookie-9", …: for file names and test output.
[[nodiscard]] QString formName(Form form);
// How many rounded lobes a star-like form has (tips of a cookie, clover,
// sun or burst); 0 for the others.
[[nodiscard]] int lobeCount(Form form);

} // namespace shapes
