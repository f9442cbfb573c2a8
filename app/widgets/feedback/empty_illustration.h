#pragma once

// The picture of an empty state: a faint halo, a coloured backdrop shape of
// the expressive set, the glyph of the data kind and four small accents (a
// sparkle, a blob, a dot and a ring). When first shown it plays one of three
// 900 ms entrances (spin, morph, orbit), picked per widget, then rests; it
// is drawn at rest from the start while motion is reduced or its route is
// still arriving.
//
//   auto *art = new EmptyIllustration(NullStatusIllustration::profile, 160, column);
//
// The pose maths and the painter are plain values below, tested without a
// widget.

#include "app/models/glyph_record.h"

#include "platform/colour/color_scheme.h"
#include "platform/ui/shapes/morph.h"
#include "platform/ui/shapes/shape_set.h"
#include "platform/ui/controls/view.h"

#include <QColor>

#include <cstdint>
#include <memory>

class QPainter;

namespace ui {
class Animation;
class AnimationController;
} // namespace ui

// The kinds of empty-state pictures.
enum class NullStatusIllustration {
    data,
    logs,
    proxies,
    profile,
    scripts,
    rules,
    connections,
    requests,
    dns,
    ntp,
    sniffer,
    tun,
    wifi,
    icons,
    fonts,
    error,
    search,
};

namespace emptyillustration {

enum class Entrance { spin, morph, orbit };
enum class Accent { sparkle, blob, dot, ring };

// The backdrop shape and the glyph of a picture.
struct Art
{
    shapes::ShapePtr shape;
    Glyph glyph;
};
[[nodiscard]] const Art &artOf(NullStatusIllustration illustration);
[[nodiscard]] const Glyph &sparkleGlyph();

// Halo and backdrop: opacity, morph progress (1: the final shape), scale,
// rotation in radians.
struct LayerPose
{
    double opacity = 1;
    double morph = 1;
    double scale = 1;
    double rotation = 0;
};

// The glyph: opacity, emphasis, rise (a vertical offset in units of the
// picture's side) and scale.
struct GlyphPose
{
    double opacity = 1;
    double emphasis = 1;
    double rise = 0;
    double scale = 1;
};

struct Pose
{
    LayerPose halo;
    LayerPose shape;
    GlyphPose glyph;
};

// An accent: how far out it sits (a share of its place), the extra angle
// round the centre, its scale and its own turn, in radians.
struct AccentPose
{
    double reach = 1;
    double swing = 0;
    double scale = 1;
    double turn = 0;
};

// Where an accent sits (from the centre, in units of the side, y down) and
// its size in those units.
struct AccentPlace
{
    QPointF offset;
    double size = 0;
};
[[nodiscard]] const AccentPlace &placeOf(Accent accent);

[[nodiscard]] Pose poseAt(Entrance entrance, double t);
[[nodiscard]] AccentPose accentAt(Entrance entrance, int index, double t);

struct Palette
{
    QColor container;
    QColor onContainer;
    QColor primary;
    QColor accent;
    QColor accentContainer;
    bool sparkle = true;
    friend bool operator==(const Palette &, const Palette &) = default;

    [[nodiscard]] static Palette normal(const colour::ColorScheme &scheme);
    [[nodiscard]] static Palette error(const colour::ColorScheme &scheme);
    [[nodiscard]] static Palette of(NullStatusIllustration illustration, const colour::ColorScheme &scheme);
};

// The filled path of a polygon and the morph from the set's circle to it,
// each made once per shape instance.
[[nodiscard]] const QPainterPath &cachedPath(const shapes::ShapePtr &shape);
[[nodiscard]] const shapes::Morph &cachedMorph(const shapes::ShapePtr &shape);

// Draws one picture at the animation's value.
struct Painter
{
    shapes::ShapePtr shape;
    Glyph glyph;
    Palette palette;
    Entrance entrance = Entrance::spin;
    const ui::Animation *animation = nullptr;
    bool rightToLeft = false;

    // Paints into the square of the shorter side of `size`, centred, at the
    // animation's value (1 without one).
    void paint(QPainter &painter, QSizeF size) const;
    void paintAt(QPainter &painter, QSizeF size, double t) const;
    // False only when both draw the same: equal shapes (one instance or the
    // same segments), the same glyph instance, equal palettes, the same
    // entrance and the same animation.
    [[nodiscard]] bool shouldRepaint(const Painter &previous) const;
};

// The entrance of the next new picture, from one generator for the whole
// process; tests seed it.
[[nodiscard]] Entrance nextEntrance();
void seedEntrances(std::uint32_t seed);

// True while motion is reduced or the route of `context` is still arriving:
// one-shot entrances then show their end at once.
[[nodiscard]] bool skipsEntrance(const QWidget *context);

} // namespace emptyillustration

class EmptyIllustration final : public ui::View
{
public:
    EmptyIllustration(NullStatusIllustration illustration, double size, QWidget *parent = nullptr);
    ~EmptyIllustration() override;

    // A new picture at once, without a new entrance.
    void setIllustration(NullStatusIllustration illustration);
    [[nodiscard]] NullStatusIllustration illustration() const { return _illustration; }
    void setSide(double side);
    [[nodiscard]] double side() const { return _side; }

    [[nodiscard]] emptyillustration::Entrance entrance() const { return _painter.entrance; }
    // The entrance's value: 1 at rest.
    [[nodiscard]] double value() const;
    [[nodiscard]] bool hasStarted() const { return _started; }
    [[nodiscard]] const emptyillustration::Painter &painter() const { return _painter; }
    // Times the picture asked to be repainted for a new painter.
    [[nodiscard]] int repaintRequests() const { return _repaints; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;
    void changeEvent(QEvent *event) override;

private:
    void start();
    void refreshPainter();

    NullStatusIllustration _illustration;
    double _side;
    std::unique_ptr<ui::AnimationController> _controller;
    emptyillustration::Painter _painter;
    bool _started = false;
    int _repaints = 0;
};
