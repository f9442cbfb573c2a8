/*
 * Draws illustrations into offscreen images and reads single pixels back, and checks the poses at
 * time 0 and 1 directly as numbers. A picture goes through `painterOf` into a Painter, through
 * `pictureOf` into an image and through `at` to a colour. The later tests put the real widget into
 * a MotionScene and advance its time themselves. Entrances come from one generator shared by
 * `nextEntrance` and the widget, so a test that depends on their order has to seed it first.
 */
#include "app/widgets/feedback/empty_illustration.h"
#include "app/widgets/style/feedback_style.h"

#include "platform/ui/look/look.h"
#include "platform/ui/route/navigator.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

using namespace std::chrono_literals;
using emptyillustration::Entrance;
using emptyillustration::Painter;
using emptyillustration::Palette;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSide = 200;
const Entrance kEntrances[] = {Entrance::spin, Entrance::morph, Entrance::orbit};

const colour::ColorScheme &scheme()
{
    // Static, so that the returned reference stays valid and every caller compares against the
    // same colours.
    static const ui::Look look;
    return look.scheme();
}

Painter painterOf(NullStatusIllustration illustration, Entrance entrance)
{
    const auto &art = emptyillustration::artOf(illustration);
    return {.shape = art.shape,
            .glyph = art.glyph,
            .palette = Palette::of(illustration, scheme()),
            .entrance = entrance};
}

QImage pictureOf(const Painter &painter, double t)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    // A new QImage holds arbitrary memory; without this fill the checks for an alpha of 0 would
    // read garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paintAt(p, QSizeF(kSide, kSide), t);
    return image;
}

// A pixel at `offset` from the centre, in units of the side.
QColor at(const QImage &image, QPointF offset)
{
    // With a side of 200, an offset of (-0.4, -0.18) becomes the pixel (20, 64). Offsets have to
    // stay from -0.5 up to but not including 0.5, or the pixel lies outside the image.
    const QPointF p = QPointF(kSide / 2.0, kSide / 2.0) + offset * kSide;
    return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
}

QColor rgb(colour::Argb argb)
{
    return QColor::fromRgba(argb);
}

TEST(EmptyIllustration, EveryEntranceEndsOnTheSamePicture)
{
    // Goes through the enum by number, from 0 to `search`; an enumerator placed after `search`
    // would not be covered.
    for (int i = 0; i <= int(NullStatusIllustration::search); ++i) {
        const auto illustration = NullStatusIllustration(i);
        const QImage spin = pictureOf(painterOf(illustration, Entrance::spin), 1);
        EXPECT_EQ(spin, pictureOf(painterOf(illustration, Entrance::morph), 1)) << i;
        EXPECT_EQ(spin, pictureOf(painterOf(illustration, Entrance::orbit), 1)) << i;
    }
}

TEST(EmptyIllustration, RestPoseIsCompleteForEveryEntrance)
{
    for (const Entrance entrance : kEntrances) {
        const auto pose = emptyillustration::poseAt(entrance, 1);
        for (const auto &layer : {pose.halo, pose.shape}) {
            // Compared exactly, not within a tolerance: a remainder of rounding at 1 would leave
            // the resting layer slightly off, and the pictures of the entrances could differ.
            EXPECT_EQ(layer.scale, 1);
            EXPECT_EQ(layer.rotation, 0);
            EXPECT_EQ(layer.morph, 1);
            EXPECT_EQ(layer.opacity, 1);
        }
        EXPECT_EQ(pose.glyph.scale, 1);
        EXPECT_EQ(pose.glyph.opacity, 1);
        EXPECT_EQ(pose.glyph.emphasis, 1);
        EXPECT_EQ(pose.glyph.rise, 0);
        for (int a = 0; a < defaultEmptyIllustration.accentCount; ++a) {
            const auto accent = emptyillustration::accentAt(entrance, a, 1);
            EXPECT_EQ(accent.scale, 1);
            EXPECT_EQ(accent.reach, 1);
            EXPECT_EQ(accent.swing, 0);
            EXPECT_EQ(accent.turn, 0);
        }
    }
}

TEST(EmptyIllustration, SpinStartsSmallTurnedBackWithoutGlyphOrAccents)
{
    const auto pose = emptyillustration::poseAt(Entrance::spin, 0);
    EXPECT_DOUBLE_EQ(pose.halo.scale, 0.6);
    EXPECT_DOUBLE_EQ(pose.shape.scale, 0.6);
    EXPECT_DOUBLE_EQ(pose.shape.rotation, -kPi / 3);
    EXPECT_DOUBLE_EQ(pose.halo.rotation, -kPi / 3);
    EXPECT_DOUBLE_EQ(pose.glyph.scale, 0.5);
    EXPECT_EQ(pose.glyph.opacity, 0);
    for (int a = 0; a < defaultEmptyIllustration.accentCount; ++a)
        EXPECT_EQ(emptyillustration::accentAt(Entrance::spin, a, 0).scale, 0);

    // The data glyph's top box is solid at rest; at 0 only the backdrop
    // shows there, and nothing where the accents and the full shape reach.
    const Painter painter = painterOf(NullStatusIllustration::data, Entrance::spin);
    const QImage start = pictureOf(painter, 0);
    const QImage rest = pictureOf(painter, 1);
    // Point 6 of the glyph's 24 units, in a glyph 0.4 of the side wide: (0.25 - 0.5) * 0.4 = -0.1,
    // which is pixel 80 both ways.
    const QPointF glyphTop((6.0 / 24 - 0.5) * 0.4, (6.0 / 24 - 0.5) * 0.4);
    EXPECT_EQ(at(rest, glyphTop), rgb(scheme().onPrimaryContainer));
    EXPECT_EQ(at(start, glyphTop), rgb(scheme().primaryContainer));
    const QPointF dot(-0.4, -0.18);
    EXPECT_EQ(at(rest, dot), rgb(scheme().tertiary));
    EXPECT_EQ(at(start, dot).alpha(), 0);
    // 0.3 is outside even the halo: by the circles of the morph test it reaches 0.42 at full size,
    // so about 0.25 at a scale of 0.6.
    EXPECT_EQ(at(start, QPointF(0, 0.3)).alpha(), 0) << "the shape is at 60 %";
}

TEST(EmptyIllustration, MorphStartsFromCirclesAtHalfSize)
{
    const auto pose = emptyillustration::poseAt(Entrance::morph, 0);
    EXPECT_EQ(pose.shape.morph, 0);
    EXPECT_EQ(pose.halo.morph, 0);
    EXPECT_DOUBLE_EQ(pose.shape.scale, 0.5);
    EXPECT_DOUBLE_EQ(pose.halo.scale, 0.5);

    // Circles: the backdrop reaches 0.18 of the side in every direction,
    // the halo 0.21.
    const QImage start = pictureOf(painterOf(NullStatusIllustration::rules, Entrance::morph), 0);
    // Five directions around the circle, in radians. The probes keep off the edges, where rounding
    // or smoothing could change the colour: with edges at 36 and 42 pixels they lie at 34, 39.4
    // and 46.
    for (const double angle : {0.3, 1.4, 2.9, 4.4, 5.8}) {
        const QPointF direction(std::cos(angle), std::sin(angle));
        EXPECT_EQ(at(start, direction * 0.17), rgb(scheme().primaryContainer)) << angle;
        // Between the two edges only the halo is painted, so the pixel keeps the halo's own low
        // alpha; an opaque one would mean that the backdrop reaches too far.
        const QColor halo = at(start, direction * 0.197);
        EXPECT_GT(halo.alpha(), 0) << angle;
        EXPECT_LT(halo.alpha(), 60) << angle;
        EXPECT_EQ(at(start, direction * 0.23).alpha(), 0) << angle;
    }
}

TEST(EmptyIllustration, OrbitStartsWithAClearHaloAndTheShapeAt30Percent)
{
    const auto pose = emptyillustration::poseAt(Entrance::orbit, 0);
    EXPECT_EQ(pose.halo.opacity, 0);
    // 6 / 7 is 0.18 / 0.21, the backdrop's reach over the halo's in the morph test: the halo
    // starts as large as the backdrop is at rest.
    EXPECT_DOUBLE_EQ(pose.halo.scale, 6.0 / 7);
    EXPECT_DOUBLE_EQ(pose.shape.scale, 0.3);
    EXPECT_EQ(pose.glyph.scale, 0);

    const QImage start = pictureOf(painterOf(NullStatusIllustration::logs, Entrance::orbit), 0);
    EXPECT_EQ(at(start, QPointF(0, 0)), rgb(scheme().primaryContainer)) << "no glyph over the shape";
    // The backdrop at 30 % reaches about 0.11, short of 0.15, while the halo at 6 / 7 of its size
    // would cover this point; a clear pixel shows that its opacity of 0 holds in the painting too.
    EXPECT_EQ(at(start, QPointF(0.15, 0)).alpha(), 0) << "no halo past the small shape";
}

TEST(EmptyIllustration, ErrorUsesTheErrorColoursAndHasNoSparkle)
{
    const Palette error = Palette::of(NullStatusIllustration::error, scheme());
    EXPECT_EQ(error, Palette::error(scheme()));
    EXPECT_EQ(error.container, rgb(scheme().errorContainer));
    EXPECT_EQ(error.onContainer, rgb(scheme().onErrorContainer));
    EXPECT_EQ(error.primary, rgb(scheme().error));
    EXPECT_EQ(error.accent, rgb(scheme().error));
    EXPECT_EQ(error.accentContainer, rgb(scheme().errorContainer));
    EXPECT_FALSE(error.sparkle);
    EXPECT_EQ(Palette::of(NullStatusIllustration::requests, scheme()), Palette::normal(scheme()));

    // The same art in the normal palette shows the sparkle (the middle of
    // its large star) where the error picture has none; the other three
    // accents are there in both.
    Painter normal = painterOf(NullStatusIllustration::error, Entrance::spin);
    normal.palette = Palette::normal(scheme());
    const QImage withSparkle = pictureOf(normal, 1);
    const QImage errorPicture = pictureOf(painterOf(NullStatusIllustration::error, Entrance::spin), 1);
    const QPointF sparkle = QPointF(0.3, -0.31) + QPointF(-2.0 / 24, 1.8 / 24) * 0.22;
    EXPECT_EQ(at(withSparkle, sparkle), rgb(scheme().tertiary));
    // Not a check for a clear pixel: the point is about 0.41 from the centre, where the halo may
    // reach. A sparkle drawn there would have the accent colour, which is `error` in this palette.
    EXPECT_NE(at(errorPicture, sparkle), rgb(scheme().error));
    EXPECT_EQ(at(errorPicture, QPointF(-0.4, -0.18)), rgb(scheme().error)) << "dot";
    EXPECT_EQ(at(errorPicture, QPointF(-0.32, 0.3)), rgb(scheme().errorContainer)) << "blob";
    // On the ring's stroke: from the outer radius of 0.0375 the point goes in by 0.0105, about 2
    // pixels, since the middle of a ring shows no stroke.
    const QPointF ringEdge = QPointF(0.42, 0.15) + QPointF(0.075 * 0.5 - 0.075 * 0.14, 0);
    EXPECT_EQ(at(errorPicture, ringEdge), rgb(scheme().error)) << "ring";
}

TEST(EmptyIllustration, RepaintsUnlessShapeGlyphPaletteEntranceAndAnimationAllMatch)
{
    const Painter base = painterOf(NullStatusIllustration::profile, Entrance::morph);
    EXPECT_FALSE(base.shouldRepaint(base));
    Painter sameSegments = base;
    // Shapes are compared by their segments, glyphs by instance: this copy asks for no repaint,
    // while the rebuilt glyph below, with the same shapes, does.
    sameSegments.shape = std::make_shared<const shapes::RoundedPolygon>(*base.shape);
    EXPECT_FALSE(sameSegments.shouldRepaint(base)) << "another instance with the same segments";

    const auto &other = emptyillustration::artOf(NullStatusIllustration::dns);
    // The painter keeps only the address, so the animation has to outlive the painters made in the
    // loop.
    ui::ConstantAnimation animation(0.5, ui::AnimationStatus::forward);
    // Each case changes one field. The shape case works because the art of dns and of profile has
    // different segments.
    const struct
    {
        const char *what;
        std::function<void(Painter &)> change;
    } changes[] = {
        {"shape", [&](Painter &p) { p.shape = other.shape; }},
        {"glyph instance", [&](Painter &p) { p.glyph = Glyph(p.glyph.shapes()); }},
        {"palette", [&](Painter &p) { p.palette = Palette::error(scheme()); }},
        {"entrance", [&](Painter &p) { p.entrance = Entrance::orbit; }},
        {"animation", [&](Painter &p) { p.animation = &animation; }},
    };
    for (const auto &c : changes) {
        // A new copy for each case; otherwise an earlier change would hide a field that
        // `shouldRepaint` overlooks.
        Painter changed = base;
        c.change(changed);
        EXPECT_TRUE(changed.shouldRepaint(base)) << c.what;
    }
}

TEST(EmptyIllustration, TheRulesGlyphAloneMirrorsInRightToLeftLayouts)
{
    // Between a row's dot and its line on the left: solid body; mirrored,
    // the line's cut-out lies there.
    const QPointF between((9.5 / 24 - 0.5) * 0.4, (8.0 / 24 - 0.5) * 0.4);
    // The point is 9.5 of 24 units across, pixel (91, 86). Mirrored, it shows what is drawn at
    // 14.5, and the backdrop looks through the cut-out.
    Painter rules = painterOf(NullStatusIllustration::rules, Entrance::spin);
    EXPECT_EQ(at(pictureOf(rules, 1), between), rgb(scheme().onPrimaryContainer));
    rules.rightToLeft = true;
    EXPECT_EQ(at(pictureOf(rules, 1), between), rgb(scheme().primaryContainer));

    Painter logs = painterOf(NullStatusIllustration::logs, Entrance::spin);
    const QImage leftToRight = pictureOf(logs, 1);
    logs.rightToLeft = true;
    EXPECT_EQ(pictureOf(logs, 1), leftToRight);
}

TEST(EmptyIllustration, ShapePathsAndMorphsAreMadeOncePerShape)
{
    const auto &shape = emptyillustration::artOf(NullStatusIllustration::icons).shape;
    EXPECT_EQ(&emptyillustration::cachedPath(shape), &emptyillustration::cachedPath(shape));
    EXPECT_EQ(&emptyillustration::cachedMorph(shape), &emptyillustration::cachedMorph(shape));
    const auto copy = std::make_shared<const shapes::RoundedPolygon>(*shape);
    // The cache goes by instance, not by segments as `shouldRepaint` does: a copy gets a path of
    // its own.
    EXPECT_NE(&emptyillustration::cachedPath(copy), &emptyillustration::cachedPath(shape));
}

TEST(EmptyIllustration, EntrancesComeFromOneSeededGenerator)
{
    emptyillustration::seedEntrances(7);
    std::vector<Entrance> first;
    for (int i = 0; i < 30; ++i)
        first.push_back(emptyillustration::nextEntrance());
    emptyillustration::seedEntrances(7);
    std::set<Entrance> seen;
    for (int i = 0; i < 30; ++i) {
        const Entrance e = emptyillustration::nextEntrance();
        EXPECT_EQ(e, first[std::size_t(i)]);
        seen.insert(e);
    }
    EXPECT_EQ(seen.size(), 3u);
    emptyillustration::seedEntrances(7);
    // The host is declared before its two children: locals are destroyed in reverse, so the
    // children leave it before it would delete them.
    QWidget host;
    const EmptyIllustration a(NullStatusIllustration::data, 100, &host);
    const EmptyIllustration b(NullStatusIllustration::data, 100, &host);
    EXPECT_EQ(a.entrance(), first[0]);
    EXPECT_EQ(b.entrance(), first[1]);
}

TEST(EmptyIllustration, PlaysOnceWhenShownThenRests)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *art = new EmptyIllustration(NullStatusIllustration::proxies, 120, &scene.window);
    scene.window.show();
    EXPECT_TRUE(art->hasStarted());
    EXPECT_EQ(art->value(), 0);
    scene.advance(450ms);
    EXPECT_GT(art->value(), 0.4);
    EXPECT_LT(art->value(), 0.6);
    scene.advance(500ms);
    EXPECT_EQ(art->value(), 1);
    EXPECT_FALSE(scene.frames.framesWanted()) << "no idle motion after the entrance";
    art->hide();
    art->show();
    EXPECT_EQ(art->value(), 1) << "shown again, it does not replay";
}

TEST(EmptyIllustration, FirstFrameIsTheRestPoseWhileMotionIsReducedOrTheRouteArrives)
{
    {
        MotionScene scene(ui::FrameTime(1000));
        ui::MotionScope reduced(true);
        auto *art = new EmptyIllustration(NullStatusIllustration::proxies, 120, &scene.window);
        scene.window.show();
        EXPECT_TRUE(art->hasStarted());
        EXPECT_EQ(art->value(), 1);
    }
    {
        MotionScene scene(ui::FrameTime(1000));
        auto *root = new ui::Navigator(&scene.window);
        root->resize(400, 300);
        scene.window.show();
        root->add(std::make_unique<TestRoute>(new QWidget));
        auto *page = new QWidget;
        // Made before the route is pushed, so the arrival can only be noticed later, when the page
        // is shown and the run starts.
        auto *art = new EmptyIllustration(NullStatusIllustration::proxies, 120, page);
        root->pushRoute(std::make_unique<TestRoute>(page));
        scene.advance(16ms);
        ASSERT_TRUE(art->hasStarted());
        EXPECT_EQ(art->value(), 1) << "drawn at rest while the page slides in";
        scene.advance(1s);
        EXPECT_EQ(art->value(), 1);
    }
}

TEST(EmptyIllustration, ANewPictureRepaintsWithoutANewEntrance)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *art = new EmptyIllustration(NullStatusIllustration::proxies, 120, &scene.window);
    scene.window.show();
    // At 300 ms the run is still going, as the play-once test finds it about half done at 450 ms;
    // so a restart would show in the value.
    scene.advance(300ms);
    const double value = art->value();
    const Entrance entrance = art->entrance();
    const int repaints = art->repaintRequests();
    art->setIllustration(NullStatusIllustration::wifi);
    EXPECT_EQ(art->repaintRequests(), repaints + 1);
    EXPECT_EQ(art->painter().glyph, emptyillustration::artOf(NullStatusIllustration::wifi).glyph);
    EXPECT_EQ(art->entrance(), entrance);
    EXPECT_EQ(art->value(), value) << "the run goes on where it was";
    art->setIllustration(NullStatusIllustration::wifi);
    EXPECT_EQ(art->repaintRequests(), repaints + 1) << "the same picture asks for nothing";
}

} // namespace
