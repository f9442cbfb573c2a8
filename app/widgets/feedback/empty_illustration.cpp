/*
 * Paints the illustration of an empty state: a halo, a shape, a glyph and small accents around
 * them, with an entrance that plays once. EmptyIllustration draws a random entrance at
 * construction and keeps a Painter value, which refreshPainter rebuilds from the art table, the
 * palette and the layout direction. The first show either leaves the progress at 1 or starts a
 * controller from 0, which the painter reads on each paint. poseAt and accentAt turn that progress
 * into scales, angles and opacities, and paintAt applies them relative to the shorter edge. The
 * art table, path caches and random generator are statics shared by all instances.
 */
#include "app/widgets/feedback/empty_illustration.h"
#include "app/widgets/style/feedback_style.h"

#include "app/icons/glyph_painter.h"
#include "app/widgets/style/kit_curves.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/ui_navigation.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace emptyillustration {

namespace {

constexpr double kPi = std::numbers::pi;

using ui::Curve;

// p is not clamped, so a curve that overshoots, such as elasticOut, carries the result past b:
// lerp(0.3, 1, 1.1) is 1.07.
double lerp(double a, double b, double p)
{
    return a + (b - a) * p;
}

// Gives one layer its own window from a to b within the whole progress. The clamp comes before the
// curve, so the layer rests at its start before a and at its end after b: phase(0.2, 0.1, 0.3) is
// 0.5. The two bounds must differ.
double phase(double t, double a, double b, const Curve &curve = ui::curves::linear)
{
    return curve(std::clamp((t - a) / (b - a), 0.0, 1.0));
}

const Curve &easeOutCubic()
{
    static const Curve curve = ui::curves::cubic(0.215, 0.61, 0.355, 1);
    return curve;
}

// f(u) = 2^(−10u) × sin((u − P/4) × 2π / P) + 1, exact at both ends.
Curve elasticOut(double period)
{
    return [period](double u) {
        if (u <= 0)
            return 0.0;
        // The formula alone does not land on 1: with a period of 0.5 it gives 1 − 2^−10, about
        // 0.999.
        if (u >= 1)
            return 1.0;
        return std::pow(2.0, -10 * u) * std::sin((u - period / 4) * 2 * kPi / period) + 1;
    };
}

// Multiplies the alpha the colour already has, so a translucent theme colour stays proportionally
// translucent.
QColor withAlphaTimes(QColor colour, double factor)
{
    colour.setAlphaF(float(std::clamp(colour.alphaF() * factor, 0.0, 1.0)));
    return colour;
}

GlyphPolyline polyline(QList<GlyphVertex> vertices, GlyphRole role, bool closed = false)
{
    return {.vertices = std::move(vertices), .closed = closed, .role = role};
}

GlyphCircle circle(double cx, double cy, double r, GlyphRole role, bool fill = false)
{
    return {.cx = cx, .cy = cy, .radius = r, .role = role, .fill = fill};
}

GlyphBox box(double l, double t, double r, double b, double radius, GlyphRole role)
{
    return {.left = l, .top = t, .right = r, .bottom = b, .radius = radius, .role = role};
}

// Built once on first use and never changed, so references into it stay valid. artOf relies on the
// search entry being present.
const std::map<NullStatusIllustration, Art> &artTable()
{
    using I = NullStatusIllustration;
    using F = shapes::Form;
    using R = GlyphRole;
    static const std::map<NullStatusIllustration, Art> table = [] {
        auto s = [](F form) { return shapes::shape(form); };
        // Shared by requests and ntp, which differ only in the shape behind it.
        const Glyph clock({circle(12, 12, 8.8, R::body), polyline({{12, 7.2}, {12, 12, 0.6}, {15.2, 14}}, R::detail)});
        return std::map<NullStatusIllustration, Art>{
            {I::data,
             {s(F::cookie12), Glyph({box(3, 3.5, 21, 8.5, 1.8, R::body), box(4.5, 10.8, 19.5, 20.5, 2.2, R::body),
                                     polyline({{10, 14.2}, {14, 14.2}}, R::detail)})}},
            {I::logs,
             {s(F::cookie9), Glyph({box(3, 4.5, 21, 19.5, 3.5, R::body),
                                    polyline({{7.3, 9.3}, {9.9, 11.9, 0.4}, {7.3, 14.5}}, R::detail),
                                    polyline({{12.2, 14.5}, {16.2, 14.5}}, R::detail)})}},
            {I::proxies,
             {s(F::sunny),
              Glyph({circle(12, 12, 8.8, R::body),
                     GlyphOval{.left = 8.2, .top = 3.2, .right = 15.8, .bottom = 20.8, .role = R::detail},
                     polyline({{3.2, 12}, {20.8, 12}}, R::detail)})}},
            {I::profile,
             {s(F::cookie7),
              Glyph({polyline({{5, 3, 2.5}, {13.5, 3, 1}, {19, 8.5, 1}, {19, 21, 2.5}, {5, 21, 2.5}}, R::body, true),
                     polyline({{13.5, 3.2}, {13.5, 8.5, 1.5}, {18.8, 8.5}}, R::detail),
                     polyline({{8.5, 12.5}, {15.5, 12.5}}, R::detail), polyline({{8.5, 16}, {13, 16}}, R::detail)})}},
            {I::scripts,
             {s(F::cookie6), Glyph({polyline({{7.5, 7.5}, {3, 12, 0.5}, {7.5, 16.5}}, R::line),
                                    polyline({{16.5, 7.5}, {21, 12, 0.5}, {16.5, 16.5}}, R::line),
                                    polyline({{13.8, 5}, {10.2, 19}}, R::line)})}},
            {I::rules,
             {s(F::clover8),
              Glyph({box(3, 4, 21, 20, 3, R::body), circle(7, 8, 1.1, R::detail, true),
                     polyline({{10.8, 8}, {17.2, 8}}, R::detail), circle(7, 12, 1.1, R::detail, true),
                     polyline({{10.8, 12}, {17.2, 12}}, R::detail), circle(7, 16, 1.1, R::detail, true),
                     polyline({{10.8, 16}, {17.2, 16}}, R::detail)},
                    true)}},
            {I::connections,
             {s(F::cookie4), Glyph({circle(12, 5.2, 2.4, R::body), circle(5.2, 17.6, 2.4, R::body),
                                    circle(18.8, 17.6, 2.4, R::body), GlyphLink{.from = {12, 5.2}, .to = {5.2, 17.6}},
                                    GlyphLink{.from = {12, 5.2}, .to = {18.8, 17.6}},
                                    GlyphLink{.from = {5.2, 17.6}, .to = {18.8, 17.6}}})}},
            {I::requests, {s(F::softBurst), clock}},
            {I::dns,
             {s(F::puffy), Glyph({box(3.5, 3.5, 20.5, 10.5, 2.5, R::body), box(3.5, 13.5, 20.5, 20.5, 2.5, R::body),
                                  circle(7.2, 7, 1.1, R::detail, true), circle(7.2, 17, 1.1, R::detail, true)})}},
            {I::ntp, {s(F::pentagon), clock}},
            {I::sniffer,
             {s(F::gem), Glyph({GlyphPath(QStringLiteral("M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 "
                                                         "20.99 12.68A10.08 10.08 0 0 1 3.01 12.68A1.5 1.5 0 0 1 "
                                                         "3.01 11.32Z"),
                                          R::body),
                                circle(12, 12, 2.8, R::detail)})}},
            {I::tun,
             {s(F::clamShell), Glyph({polyline({{12, 2.9, 1.5}, {19.6, 5.5, 2}, {19.6, 12.5, 5}, {12, 21.1, 2.5},
                                                 {4.4, 12.5, 5}, {4.4, 5.5, 2}},
                                                R::body, true),
                                       circle(12, 10.2, 1.6, R::detail, true),
                                       polyline({{12, 11}, {12, 14.6}}, R::detail)})}},
            {I::wifi,
             {s(F::cookie7), Glyph({GlyphPath(QStringLiteral("M3.32 9.56 A13.5 13.5 0 0 1 20.68 9.56"), R::line),
                                    GlyphPath(QStringLiteral("M6.54 13.39 A8.5 8.5 0 0 1 17.46 13.39"), R::line),
                                    circle(12, 18.6, 1.7, R::line, true)})}},
            {I::icons,
             {s(F::verySunny),
              Glyph({box(3, 3, 21, 21, 5, R::body),
                     polyline({{5.6, 16.8}, {9.6, 12.8, 0.8}, {12.8, 16, 0.8}, {14.6, 14.2, 0.8}, {18.4, 18}},
                              R::detail),
                     circle(15.2, 8.8, 1.5, R::detail, true)})}},
            {I::fonts,
             {s(F::puffyDiamond), Glyph({polyline({{5.2, 19.6}, {12, 4.4, 0.6}, {18.8, 19.6}}, R::line),
                                         polyline({{7.7, 14}, {16.3, 14}}, R::line)})}},
            {I::error,
             {s(F::softBurst), Glyph({circle(12, 12, 8.8, R::body), polyline({{12, 7.3}, {12, 12.2}}, R::detail),
                                      circle(12, 16.5, 1.4, R::detail, true)})}},
            {I::search,
             {s(F::flower),
              Glyph({circle(10.3, 10.3, 6.9, R::line), polyline({{15.18, 15.18}, {20.6, 20.6}}, R::line)})}},
        };
    }();
    return table;
}

// Caches keyed by a polygon's identity. An entry whose polygon has gone is
// made again if the address comes back for another one.
template <class Value, class Make>
const Value &cached(std::map<const shapes::RoundedPolygon *, std::pair<std::weak_ptr<const shapes::RoundedPolygon>,
                                                                       std::unique_ptr<Value>>> &cache,
                    const shapes::ShapePtr &shape, Make make)
{
    // A new key starts as an empty pair, which the null test below sends to make(). Only a weak
    // reference is stored, so the cache does not keep a polygon alive.
    auto &entry = cache[shape.get()];
    // The address alone proves nothing once a polygon has been freed; the weak pointer tells
    // whether the entry was made for this very object.
    if (!entry.second || entry.first.expired() || entry.first.lock() != shape) {
        entry.first = shape;
        entry.second = std::make_unique<Value>(make());
    }
    return *entry.second;
}

// Expects a path within the unit square. Transforms reach the points in reverse order of the
// calls: the centre is moved to the origin, then scaled, rotated and placed, so the shape turns
// about its own centre. The rotation is in radians, while QPainter wants degrees.
void fillUnitPath(QPainter &painter, const QPainterPath &path, QPointF position, const QColor &colour, double size,
                  double rotation)
{
    painter.save();
    painter.translate(position);
    painter.rotate(rotation * 180 / kPi);
    painter.scale(size, size);
    painter.translate(-0.5, -0.5);
    painter.fillPath(path, colour);
    painter.restore();
}

void drawGlyph(QPainter &painter, const Glyph &glyph, QPointF position, const QColor &colour, double side,
               double emphasis, double turn, bool mirrored)
{
    if (side <= 0 || colour.alpha() == 0)
        return;
    painter.save();
    painter.translate(position);
    painter.rotate(turn * 180 / kPi);
    // Flips while the origin is still at the glyph's centre, so the glyph is mirrored in place and
    // not moved to the other side.
    if (mirrored)
        painter.scale(-1, 1);
    painter.translate(-side / 2, -side / 2);
    paintGlyph(painter, QRectF(0, 0, side, side), glyph, emphasis, colour);
    painter.restore();
}

// Seeded from the system on first use; seedEntrances replaces that state to make the sequence
// repeatable.
std::mt19937 &generator()
{
    static std::mt19937 random{std::random_device{}()};
    return random;
}

} // namespace

// An illustration without an entry gets the search art. The reference points into the static
// table, so callers may keep it.
const Art &artOf(NullStatusIllustration illustration)
{
    const auto &table = artTable();
    const auto it = table.find(illustration);
    return it != table.end() ? it->second : table.at(NullStatusIllustration::search);
}

const Glyph &sparkleGlyph()
{
    // Two closed four-pointed stars whose outer and inner vertices alternate: the large one around
    // (10, 13.8), the small one around (17.8, 6.2).
    static const Glyph glyph({
        polyline({{10, 6.4, 0.9}, {11.48, 12.32, 3}, {17.4, 13.8, 0.9}, {11.48, 15.28, 3}, {10, 21.2, 0.9},
                  {8.52, 15.28, 3}, {2.6, 13.8, 0.9}, {8.52, 12.32, 3}},
                 GlyphRole::body, true),
        polyline({{17.8, 2.9, 0.6}, {18.58, 5.42, 1.2}, {21.1, 6.2, 0.6}, {18.58, 6.98, 1.2}, {17.8, 9.5, 0.6},
                  {17.02, 6.98, 1.2}, {14.5, 6.2, 0.6}, {17.02, 5.42, 1.2}},
                 GlyphRole::body, true),
    });
    return glyph;
}

const AccentPlace &placeOf(Accent accent)
{
    // Indexed by the value of Accent, so the rows must follow that order. Each holds an offset
    // from the centre and a size, both as fractions of the side: at 200 the first row sits 60
    // right and 62 up, 44 wide.
    static const AccentPlace places[defaultEmptyIllustration.accentCount] = {
        {QPointF(0.3, -0.31), 0.22},
        {QPointF(-0.32, 0.3), 0.14},
        {QPointF(-0.4, -0.18), 0.05},
        {QPointF(0.42, 0.15), 0.075},
    };
    return places[int(accent)];
}

// Depends on nothing but its arguments, so any moment can be drawn by itself. Fields that a case
// leaves out keep the defaults of their type. With curves that end at 1, the fields set here come
// to rest at t = 1 with scale 1, no rotation and no rise.
Pose poseAt(Entrance entrance, double t)
{
    const Curve &back = kitcurves::easeOutBack();
    const Curve &inOut = ui::curves::easeInOutCubic();
    Pose pose;
    switch (entrance) {
    case Entrance::spin: {
        // The halo's window opens 0.08 after that of the shape and closes 0.1 later, so it trails
        // the same turn from −60 degrees.
        const double h = phase(t, 0.08, 0.75, back);
        pose.halo = {.scale = lerp(0.6, 1, h), .rotation = -(1 - h) * kPi / 3};
        const double p = phase(t, 0, 0.65, back);
        pose.shape = {.scale = lerp(0.6, 1, p), .rotation = -(1 - p) * kPi / 3};
        // The sine term is a pulse on top of the scale: zero up to 0.55, 0.08 at its peak at 0.7,
        // and back to zero from 0.85, so the resting size is unaffected.
        pose.glyph = {.opacity = phase(t, 0.1, 0.3),
                      .emphasis = phase(t, 0.2, 0.6, inOut),
                      .scale = lerp(0.5, 1, phase(t, 0.1, 0.55, back)) + 0.08 * std::sin(kPi * phase(t, 0.55, 0.85))};
        break;
    }
    case Entrance::morph: {
        // One value drives both outline and rotation, so the quarter turn ends exactly when the
        // outline is finished; the scale has a shorter window of its own.
        const double hm = phase(t, 0.15, 0.8, inOut);
        pose.halo = {.morph = hm, .scale = lerp(0.5, 1, phase(t, 0.15, 0.65, back)), .rotation = (1 - hm) * kPi / 2};
        const double sm = phase(t, 0.05, 0.65, inOut);
        pose.shape = {.morph = sm, .scale = lerp(0.5, 1, phase(t, 0.05, 0.55, back)), .rotation = (1 - sm) * kPi / 2};
        // Drives rise and scale together: the glyph starts 0.14 of the side below the centre, at
        // 0.8 of its size, and moves up into place.
        const double g = phase(t, 0.2, 0.6, back);
        pose.glyph = {.opacity = phase(t, 0.2, 0.35),
                      .emphasis = phase(t, 0.3, 0.7, inOut),
                      .rise = (1 - g) * 0.14,
                      .scale = lerp(0.8, 1, g)};
        break;
    }
    case Entrance::orbit: {
        const double d = phase(t, 0.2, 0.75, easeOutCubic());
        // The halo is drawn at 0.84 of the side, and 6/7 of that is 0.72, the size of the shape at
        // rest. It therefore grows out from the shape's edge while it fades in.
        pose.halo = {.opacity = d, .scale = lerp(6.0 / 7, 1, d)};
        pose.shape = {.scale = lerp(0.3, 1, phase(t, 0, 0.6, elasticOut(0.6)))};
        // The scale is 0 until t = 0.15, and paintAt leaves the glyph out for that long.
        pose.glyph = {.opacity = phase(t, 0.15, 0.25),
                      .emphasis = phase(t, 0.3, 0.7, inOut),
                      .scale = phase(t, 0.15, 0.7, elasticOut(0.5))};
        break;
    }
    }
    return pose;
}

// The index staggers the accents by shifting their windows. The windows must close by t = 1, or an
// accent would stop short of its place.
AccentPose accentAt(Entrance entrance, int index, double t)
{
    const Curve &back = kitcurves::easeOutBack();
    switch (entrance) {
    case Entrance::spin: {
        // The last accent, index 3, runs from 0.64 to 0.99, so a larger step would push it past
        // the end.
        const double a = 0.4 + 0.08 * index;
        const double x = phase(t, a, a + 0.35, back);
        return {.reach = lerp(0.7, 1, x), .swing = 0, .scale = x, .turn = -(1 - x) * kPi / 4};
    }
    case Entrance::morph: {
        // Counts down from the last index, so accent 3 comes first at 0.45 and accent 0 last, from
        // 0.66 to 0.96.
        const double a = 0.45 + 0.07 * (3 - index);
        const double x = phase(t, a, a + 0.3, back);
        return {.reach = 1, .swing = 0, .scale = x, .turn = -(1 - x) * kPi / 2};
    }
    case Entrance::orbit: {
        const double a = 0.3 + 0.1 * index;
        const double x = phase(t, a, a + 0.3, back);
        // The path takes 0.1 longer than the scale, so an accent is full size before it stops
        // moving. For index 3 this window ends exactly at 1, which leaves no room for a fifth
        // accent. The swing starts 126 degrees back along the circle.
        const double q = phase(t, a, a + 0.4, easeOutCubic());
        return {.reach = lerp(0.55, 1, q), .swing = -0.7 * kPi * (1 - q), .scale = x, .turn = -(1 - q) * kPi / 2};
    }
    }
    // Reached only by a value outside the three entrances.
    return {};
}

Palette Palette::normal(const colour::ColorScheme &scheme)
{
    // fromRgba keeps the alpha channel, which constructing a QColor from the number would drop.
    auto c = [](colour::Argb argb) { return QColor::fromRgba(argb); };
    return {c(scheme.primaryContainer), c(scheme.onPrimaryContainer), c(scheme.primary),
            c(scheme.tertiary),         c(scheme.tertiaryContainer),  true};
}

// The last value is false, which makes paintAt leave out the sparkle.
Palette Palette::error(const colour::ColorScheme &scheme)
{
    auto c = [](colour::Argb argb) { return QColor::fromRgba(argb); };
    return {c(scheme.errorContainer), c(scheme.onErrorContainer), c(scheme.error),
            c(scheme.error),          c(scheme.errorContainer),   false};
}

Palette Palette::of(NullStatusIllustration illustration, const colour::ColorScheme &scheme)
{
    return illustration == NullStatusIllustration::error ? error(scheme) : normal(scheme);
}

// The reference holds until the entry is remade for another polygon at the same address, so use it
// at once or copy the path.
const QPainterPath &cachedPath(const shapes::ShapePtr &shape)
{
    static std::map<const shapes::RoundedPolygon *,
                    std::pair<std::weak_ptr<const shapes::RoundedPolygon>, std::unique_ptr<QPainterPath>>>
        paths;
    return cached(paths, shape, [&] { return shape->path(); });
}

const shapes::Morph &cachedMorph(const shapes::ShapePtr &shape)
{
    static std::map<const shapes::RoundedPolygon *,
                    std::pair<std::weak_ptr<const shapes::RoundedPolygon>, std::unique_ptr<shapes::Morph>>>
        morphs;
    // Every morph starts from the circle, whatever the target, so one entry per shape is enough.
    return cached(morphs, shape, [&] { return shapes::Morph(*shapes::shape(shapes::Form::circle), *shape); });
}

void Painter::paint(QPainter &painter, QSizeF size) const
{
    // Without a controller the illustration is drawn in its resting pose.
    paintAt(painter, size, animation ? animation->value() : 1.0);
}

void Painter::paintAt(QPainter &painter, QSizeF size, double t) const
{
    const double s = std::min(size.width(), size.height());
    // A default-constructed painter has no shape yet and draws nothing.
    if (s <= 0 || !shape)
        return;
    const QPointF c(size.width() / 2, size.height() / 2);
    const Pose pose = poseAt(entrance, t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    auto paintShape = [&](const LayerPose &layer, const QColor &colour, double side) {
        if (colour.alpha() == 0 || layer.scale <= 0)
            return;
        // A finished outline comes from the path cache, so only frames in mid-morph compute a new
        // one.
        const QPainterPath path = layer.morph >= 1 ? cachedPath(shape) : cachedMorph(shape).path(layer.morph);
        fillUnitPath(painter, path, c, colour, side * layer.scale, layer.rotation);
    };
    // Painting order is stacking order. At rest the shape covers the middle of the halo and leaves
    // a faint rim of 0.06 of the side around it; at 200 the halo is 168 wide, the shape 144 and
    // the glyph 80.
    paintShape(pose.halo, withAlphaTimes(palette.primary, 0.14 * pose.halo.opacity), 0.84 * s);
    paintShape(pose.shape, withAlphaTimes(palette.container, pose.shape.opacity), 0.72 * s);
    if (pose.glyph.scale > 0) {
        drawGlyph(painter, glyph, c + QPointF(0, pose.glyph.rise * s),
                  withAlphaTimes(palette.onContainer, pose.glyph.opacity), 0.4 * s * pose.glyph.scale,
                  pose.glyph.emphasis, 0, rightToLeft && glyph.mirrorInRtl());
    }

    for (int i = 0; i < defaultEmptyIllustration.accentCount; ++i) {
        const auto accent = Accent(i);
        if (accent == Accent::sparkle && !palette.sparkle)
            continue;
        const AccentPose a = accentAt(entrance, i, t);
        // An accent whose window has not opened yet has scale 0 and is not drawn.
        if (a.scale <= 0)
            continue;
        const AccentPlace &place = placeOf(accent);
        // The offset is taken apart into angle and distance so that swing can move the accent
        // around the centre and reach along the radius. A swing of 0 and a reach of 1 give back
        // the listed place.
        const double theta = std::atan2(place.offset.y(), place.offset.x()) + a.swing;
        const double reach = std::hypot(place.offset.x(), place.offset.y()) * s * a.reach;
        const QPointF at = c + QPointF(std::cos(theta), std::sin(theta)) * reach;
        const double m = s * place.size * a.scale;
        switch (accent) {
        case Accent::sparkle:
            drawGlyph(painter, sparkleGlyph(), at, palette.accent, m, 1, a.turn, false);
            break;
        case Accent::blob:
            // The added 15 degrees remain at rest, so the blob ends up slightly tilted.
            fillUnitPath(painter, cachedPath(shapes::shape(shapes::Form::cookie4)), at, palette.accentContainer, m,
                         a.turn + kPi / 12);
            break;
        case Accent::dot:
            // The painter keeps its pen and brush between accents, so the dot and the ring each
            // set both.
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.accent);
            painter.drawEllipse(at, m / 2, m / 2);
            break;
        case Accent::ring: {
            const double width = 0.28 * m;
            painter.setPen(QPen(palette.primary, width));
            painter.setBrush(Qt::NoBrush);
            // The stroke straddles the outline, so the radius is reduced by half its width to keep
            // the outer diameter at m. For m = 10 the width is 2.8 and the radius 3.6, and 3.6 +
            // 1.4 reaches 5.
            painter.drawEllipse(at, (m - width) / 2, (m - width) / 2);
            break;
        }
        }
    }
    painter.restore();
}

bool Painter::shouldRepaint(const Painter &previous) const
{
    // Two separate polygons with equal curves count as the same shape, so an equal copy causes no
    // repaint.
    const bool sameShape = shape == previous.shape || (shape && previous.shape && shape->cubics() == previous.shape->cubics());
    // The animation is compared by pointer: gaining a controller counts as a change, its progress
    // does not. Progress repaints through valueChanged.
    return !(sameShape && glyph == previous.glyph && palette == previous.palette && entrance == previous.entrance
             && animation == previous.animation && rightToLeft == previous.rightToLeft);
}

Entrance nextEntrance()
{
    // Both bounds are included and must match the values of Entrance; an added entrance is not
    // drawn until the upper one grows.
    return Entrance(std::uniform_int_distribution<int>(0, 2)(generator()));
}

// Fixes the entrances of illustrations constructed afterwards; existing ones keep theirs.
void seedEntrances(std::uint32_t seed)
{
    generator().seed(seed);
}

bool skipsEntrance(const QWidget *context)
{
    return ui::reduceMotion() || ui::isRouteArriving(context);
}

} // namespace emptyillustration

EmptyIllustration::EmptyIllustration(NullStatusIllustration illustration, double side, QWidget *parent)
    : View(parent)
    , _illustration(illustration)
    , _side(side)
{
    // Picked before refreshPainter, which copies the entrance from the old painter into each new
    // one, so it stays the same for the widget's life.
    _painter.entrance = emptyillustration::nextEntrance();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshPainter();
}

EmptyIllustration::~EmptyIllustration() = default;

// Swaps the art and palette in place; the entrance is neither chosen again nor replayed.
void EmptyIllustration::setIllustration(NullStatusIllustration illustration)
{
    if (illustration == _illustration)
        return;
    _illustration = illustration;
    refreshPainter();
}

void EmptyIllustration::setSide(double side)
{
    if (side == _side)
        return;
    _side = side;
    // The size policy is fixed, so the layout has to learn of the new hint. The painter stores no
    // size and needs no rebuild.
    updateGeometry();
    update();
}

double EmptyIllustration::value() const
{
    return _controller ? _controller->value() : 1.0;
}

QSize EmptyIllustration::sizeHint() const
{
    // Rounded up so that a fractional side still fits: 120.5 asks for 121.
    const int side = int(std::ceil(_side));
    return QSize(side, side);
}

int EmptyIllustration::heightForWidth(int) const
{
    return int(std::ceil(_side));
}

void EmptyIllustration::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    // Show events come again after each hide; the flag limits the entrance to the first one.
    if (!_started)
        start();
}

void EmptyIllustration::start()
{
    // Set before the skip test, so an entrance that was skipped is not played on a later show
    // either.
    _started = true;
    if (emptyillustration::skipsEntrance(this))
        return;
    _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this),
                                                            defaultEmptyIllustration.entranceDuration);
    // The painter reads the progress only while painting, so each new value has to request a
    // paint.
    connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    _controller->setValue(0);
    // Hands the controller to the painter, which until now had none and would draw the resting
    // pose. The value is already 0 here, so the first frame shows the start.
    refreshPainter();
    _controller->forward();
}

void EmptyIllustration::refreshPainter()
{
    const emptyillustration::Art &art = emptyillustration::artOf(_illustration);
    emptyillustration::Painter next{
        .shape = art.shape,
        .glyph = art.glyph,
        .palette = emptyillustration::Palette::of(_illustration, look().scheme()),
        .entrance = _painter.entrance,
        .animation = _controller.get(),
        .rightToLeft = layoutDirection() == Qt::RightToLeft,
    };
    // Compared before the old painter is overwritten. The second test covers the first call, when
    // there is no earlier shape.
    const bool repaint = next.shouldRepaint(_painter) || !_painter.shape;
    _painter = std::move(next);
    if (repaint) {
        // Counts rebuilds that changed the picture, not the frames of the entrance.
        ++_repaints;
        update();
    }
}

void EmptyIllustration::lookChanged()
{
    // The palette holds resolved colours, so it has to be taken from the new scheme again.
    refreshPainter();
}

void EmptyIllustration::changeEvent(QEvent *event)
{
    View::changeEvent(event);
    // The direction is stored in the painter, where it decides whether the glyph is mirrored.
    if (event->type() == QEvent::LayoutDirectionChange)
        refreshPainter();
}

void EmptyIllustration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _painter.paint(painter, size());
}
