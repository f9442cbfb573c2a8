#include "platform/ui/shapes/shape_set.h"

#include <array>
#include <cmath>
#include <numbers>

namespace shapes {

namespace {

// How an outline is laid out before it is normalised: `ring` puts `count`
// vertices evenly on a circle (the first straight up), cycling through
// the radii and roundings of its pattern; `points` takes the vertices as
// listed. Radii and roundings are in units of the circle's radius.
struct FormParameters
{
    Form form;
    const char *name;
    enum Kind { ring, points } kind;
    int count = 0;
    std::array<double, 4> radii{};
    std::array<CornerRounding, 4> roundings{};
    int pattern = 1;
    std::array<QPointF, 6> vertices{};
    int vertexCount = 0;
    double scaleY = 1;
    double rotationDegrees = 0;
};

// The rounding that turns a regular octagon of radius 1 into a circle: its
// inradius, which cuts every edge in half.
const double kOctagonCircle = std::cos(std::numbers::pi / 8);

using R = CornerRounding;
using F = FormParameters;

// Stars: tips on 1, notches on the second radius. A cookie's lobes are its
// rounded tips over shallow notches; sunny and very sunny are eight-point
// stars with shallow and deep notches.
const FormParameters kForms[] = {
    {Form::circle, "circle", F::ring, 8, {1}, {R{kOctagonCircle}}},
    {Form::oval, "oval", F::ring, 8, {1}, {R{kOctagonCircle}}, 1, {}, 0, 0.64, -45},
    {Form::pill, "pill", F::points, 0, {}, {R{0.5}}, 1,
     {QPointF(-1, -0.5), QPointF(1, -0.5), QPointF(1, 0.5), QPointF(-1, 0.5)}, 4, 1, -45},
    {Form::pentagon, "pentagon", F::ring, 5, {1}, {R{0.2}}},
    {Form::gem, "gem", F::points, 0, {}, {R{0.14, 0.4}}, 1,
     {QPointF(-0.5, -0.78), QPointF(0.5, -0.78), QPointF(1, -0.22), QPointF(0, 0.96), QPointF(-1, -0.22)}, 5},
    {Form::clamShell, "clam-shell", F::points, 0, {}, {R{0.3, 0.3}}, 1,
     {QPointF(-1, -0.15), QPointF(-0.55, -0.8), QPointF(0.55, -0.8), QPointF(1, -0.15), QPointF(0.3, 0.8),
      QPointF(-0.3, 0.8)},
     6},
    {Form::cookie4, "cookie-4", F::ring, 8, {1, 0.52}, {R{0.6}, R{0.3}}, 2},
    {Form::cookie6, "cookie-6", F::ring, 12, {1, 0.75}, {R{0.5}, R{0.35}}, 2},
    {Form::cookie7, "cookie-7", F::ring, 14, {1, 0.78}, {R{0.45}, R{0.3}}, 2},
    {Form::cookie9, "cookie-9", F::ring, 18, {1, 0.82}, {R{0.4}, R{0.25}}, 2},
    {Form::cookie12, "cookie-12", F::ring, 24, {1, 0.86}, {R{0.3}, R{0.18}}, 2},
    {Form::clover8, "clover-8", F::ring, 16, {1, 0.56}, {R{0.3}, R{0.02}}, 2},
    {Form::sunny, "sunny", F::ring, 16, {1, 0.82}, {R{0.1}, R{0.1}}, 2},
    {Form::verySunny, "very-sunny", F::ring, 16, {1, 0.64}, {R{0.08}, R{0.08}}, 2},
    {Form::softBurst, "soft-burst", F::ring, 20, {1, 0.78}, {R{0.12, 0.5}, R{0.12, 0.5}}, 2},
    {Form::flower, "flower", F::ring, 16, {1, 0.7}, {R{0.34, 0.4}, R{0.03}}, 2},
    {Form::puffy, "puffy", F::ring, 20, {1, 0.87}, {R{0.3}, R{0.03}}, 2, {}, 0, 0.78},
    // A diamond whose four sides bulge out between its corners.
    {Form::puffyDiamond, "puffy-diamond", F::ring, 16, {1, 0.6, 0.8, 0.6}, {R{0.12}, R{0.02}, R{0.3}, R{0.02}}, 4},
};

const FormParameters &parametersOf(Form form)
{
    return kForms[std::size_t(form)];
}

RoundedPolygon build(const FormParameters &p)
{
    QList<RoundedPolygon::Vertex> vertices;
    if (p.kind == FormParameters::ring) {
        for (int k = 0; k < p.count; ++k) {
            const double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * k / p.count;
            const int slot = k % p.pattern;
            vertices.append({QPointF(std::cos(angle), std::sin(angle)) * p.radii[slot], p.roundings[slot]});
        }
    } else {
        for (int k = 0; k < p.vertexCount; ++k)
            vertices.append({p.vertices[k], p.roundings[0]});
    }
    QTransform transform;
    transform.rotate(p.rotationDegrees);
    transform.scale(1, p.scaleY);
    return RoundedPolygon(vertices).transformed(transform).normalized();
}

} // namespace

const ShapePtr &shape(Form form)
{
    static const auto table = [] {
        std::array<ShapePtr, std::size(kForms)> shapes;
        for (const FormParameters &p : kForms)
            shapes[std::size_t(p.form)] = std::make_shared<const RoundedPolygon>(build(p));
        return shapes;
    }();
    return table[std::size_t(form)];
}

std::span<const Form> allForms()
{
    static const auto forms = [] {
        std::array<Form, std::size(kForms)> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = kForms[i].form;
        return all;
    }();
    return forms;
}

QString formName(Form form)
{
    return QString::fromLatin1(parametersOf(form).name);
}

int lobeCount(Form form)
{
    const FormParameters &p = parametersOf(form);
    return p.kind == FormParameters::ring && p.pattern == 2 ? p.count / 2 : 0;
}

} // namespace shapes
