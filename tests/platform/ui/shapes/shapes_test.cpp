/*
 * Tests the ready-made shapes, the rounded polygons and the morphs between shapes mainly by
 * geometry: `sampled` turns an outline into points, and their radii, lengths and distances are
 * compared with what the shape should have. For the ends of a morph two measures work as a pair:
 * `distanceToOutline` shows that points lie on an outline, and `lengthOf` that they go all the way
 * round it. The ready-made shapes fill the unit square, so radii are measured from (0.5, 0.5).
 */
#include "platform/ui/shapes/morph.h"
#include "platform/ui/shapes/shape_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using shapes::Cubic;
using shapes::Form;

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

std::string nameOf(Form form)
{
    return shapes::formName(form).toStdString();
}

// Points along a chain of cubics, `perCubic` to a cubic.
QList<QPointF> sampled(const QList<Cubic> &cubics, int perCubic)
{
    QList<QPointF> points;
    for (const Cubic &c : cubics) {
        // The parameter stops short of 1, because the end of one cubic is the start of the next:
        // with `perCubic` 4 the points lie at 0, 0.25, 0.5 and 0.75. An open chain would lose its
        // final point.
        for (int s = 0; s < perCubic; ++s)
            points.append(c.pointAt(double(s) / perCubic));
    }
    return points;
}

double lengthOf(const QList<Cubic> &cubics)
{
    const QList<QPointF> points = sampled(cubics, 64);
    double length = 0;
    // The modulo joins the last point to the first, which adds the closing chord that `sampled`
    // leaves out.
    for (qsizetype i = 0; i < points.size(); ++i)
        length += distance(points[i], points[(i + 1) % points.size()]);
    return length;
}

// How far `p` lies from the outline: the nearest of a coarse walk along
// each nearby cubic, refined by bisecting the parameter around it.
double distanceToOutline(QPointF p, const QList<Cubic> &outline)
{
    double best = std::numeric_limits<double>::max();
    for (const Cubic &c : outline) {
        // The box grown by the best distance so far holds the points that could beat it, so a
        // cubic whose box misses `p` is skipped. It counts only once `best` is below 1; before
        // that it may still be grown by the huge starting value.
        const QRectF near = c.bounds().adjusted(-best, -best, best, best);
        if (best < 1 && !near.contains(p))
            continue;
        constexpr int steps = 64;
        int at = 0;
        double nearest = std::numeric_limits<double>::max();
        for (int s = 0; s <= steps; ++s) {
            const double d = distance(p, c.pointAt(double(s) / steps));
            if (d < nearest) {
                nearest = d;
                at = s;
            }
        }
        // The minimum is refined between the neighbours of the nearest step: step 10 gives 9/64 to
        // 11/64. The clamp keeps the parameter on the curve, so step 0 gives 0 to 1/64.
        double lo = std::max(0.0, (at - 1.0) / steps);
        double hi = std::min(1.0, (at + 1.0) / steps);
        // Each round drops the outer third beside the farther of two inner points, so 80 rounds
        // shrink the bracket by (2/3)^80, about 8e-15. This relies on the distance having a single
        // low point within the bracket.
        for (int i = 0; i < 80; ++i) {
            const double m1 = lo + (hi - lo) / 3;
            const double m2 = hi - (hi - lo) / 3;
            if (distance(p, c.pointAt(m1)) < distance(p, c.pointAt(m2)))
                hi = m2;
            else
                lo = m1;
        }
        best = std::min({best, nearest, distance(p, c.pointAt((lo + hi) / 2))});
    }
    return best;
}

void expectClosedAndFinite(const QList<Cubic> &cubics, const std::string &what)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_GE(cubics.size(), 3) << what;
    for (qsizetype k = 0; k < cubics.size(); ++k) {
        const Cubic &c = cubics[k];
        for (const QPointF p : {c.p0, c.c0, c.c1, c.p1})
            ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << what << " piece " << k;
        // The modulo also compares the last piece with the first, which is what closes the
        // outline. QPointF's own comparison allows for tiny rounding differences.
        EXPECT_EQ(cubics[(k + 1) % cubics.size()].p0, c.p1) << what << " breaks after piece " << k;
    }
}

// The morphs the loader and the empty-state art run.
const std::vector<std::pair<Form, Form>> &morphPairs()
{
    static const std::vector<std::pair<Form, Form>> pairs = [] {
        // These seven form a ring: each pair starts with the form the one before ended on, and the
        // last returns to softBurst.
        std::vector<std::pair<Form, Form>> all{
            {Form::softBurst, Form::cookie9}, {Form::cookie9, Form::pentagon}, {Form::pentagon, Form::pill},
            {Form::pill, Form::sunny},        {Form::sunny, Form::cookie4},    {Form::cookie4, Form::oval},
            {Form::oval, Form::softBurst},
        };
        for (const Form form : shapes::allForms())
            all.push_back({Form::circle, form});
        return all;
    }();
    return pairs;
}

TEST(ShapeSet, EveryFormIsOneClosedOutlineFillingTheUnitSquareAboutItsCentre)
{
    for (const Form form : shapes::allForms()) {
        const shapes::RoundedPolygon &polygon = *shapes::shape(form);
        expectClosedAndFinite(polygon.cubics(), nameOf(form));
        // Measured by walking the curves, not by the library's own bounds.
        QRectF walked;
        // Each point gets a tiny size because `united` ignores a rectangle that has neither width
        // nor height.
        for (const QPointF p : sampled(polygon.cubics(), 200))
            walked = walked.isNull() ? QRectF(p, QSizeF(1e-12, 1e-12)) : walked.united(QRectF(p, QSizeF(1e-12, 1e-12)));
        EXPECT_GE(walked.left(), -1e-9) << nameOf(form);
        EXPECT_GE(walked.top(), -1e-9) << nameOf(form);
        EXPECT_LE(walked.right(), 1 + 1e-9) << nameOf(form);
        EXPECT_LE(walked.bottom(), 1 + 1e-9) << nameOf(form);
        // Only the longer side has to reach 1, so a form may be narrower the other way. The
        // tolerance is wider than for the limits above because samples can step past the exact
        // extreme of a curve.
        EXPECT_NEAR(std::max(walked.width(), walked.height()), 1, 1e-4) << nameOf(form);
        EXPECT_NEAR(walked.center().x(), 0.5, 1e-4) << nameOf(form);
        EXPECT_NEAR(walked.center().y(), 0.5, 1e-4) << nameOf(form);
        EXPECT_EQ(polygon.path().elementCount() > 0, true);
        EXPECT_TRUE(polygon.path().contains(QPointF(0.5, 0.5))) << nameOf(form) << " is not filled at its centre";
    }
}

TEST(ShapeSet, FormsAreMadeOnceAndShared)
{
    EXPECT_EQ(shapes::shape(Form::sunny).get(), shapes::shape(Form::sunny).get());
    EXPECT_NE(shapes::shape(Form::sunny).get(), shapes::shape(Form::verySunny).get());
}

TEST(ShapeSet, CircleIsRound)
{
    for (const QPointF p : sampled(shapes::shape(Form::circle)->cubics(), 50))
        EXPECT_NEAR(distance(p, QPointF(0.5, 0.5)), 0.5, 2e-4);
}

// The lobes of a star-like form are the local maxima of the outline's
// distance from the centre.
int lobesOf(Form form)
{
    const QList<QPointF> points = sampled(shapes::shape(form)->cubics(), 120);
    QList<double> radii;
    for (const QPointF p : points)
        radii.append(distance(p, QPointF(0.5, 0.5)));
    // Rises and falls of more than a hair, so flat stretches count once.
    int lobes = 0;
    // 0 until the first clear rise or fall, then 1 while rising and -1 while falling.
    int direction = 0;
    // Starting at the innermost point begins the walk in a notch, and a full round ends at the
    // same point, so the last lobe also gets the fall that counts it.
    const auto start = std::min_element(radii.begin(), radii.end()) - radii.begin();
    // Follows the highest radius of a rise or the lowest of a fall, so that a turn is measured
    // from the extreme and not from the previous point.
    double anchor = radii[start];
    for (qsizetype k = 1; k <= radii.size(); ++k) {
        const double r = radii[(start + k) % radii.size()];
        // A lobe counts when its fall begins: after a peak of 0.5, a radius of 0.49995 is ignored
        // and 0.4998 ends the rise.
        if (direction >= 0 && r < anchor - 1e-4) {
            if (direction > 0)
                ++lobes;
            direction = -1;
            anchor = r;
        } else if (direction <= 0 && r > anchor + 1e-4) {
            direction = 1;
            anchor = r;
        } else if ((direction > 0 && r > anchor) || (direction < 0 && r < anchor)) {
            anchor = r;
        }
    }
    return lobes;
}

TEST(ShapeSet, StarFormsShowTheirLobes)
{
    const struct
    {
        Form form;
        int lobes;
    } cases[] = {
        {Form::cookie4, 4}, {Form::cookie6, 6},   {Form::cookie7, 7},    {Form::cookie9, 9},
        {Form::cookie12, 12}, {Form::clover8, 8}, {Form::sunny, 8},      {Form::verySunny, 8},
        {Form::softBurst, 10}, {Form::flower, 8}, {Form::puffyDiamond, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lobesOf(c.form), c.lobes) << nameOf(c.form);
    EXPECT_EQ(shapes::lobeCount(Form::cookie9), 9);
    EXPECT_EQ(shapes::lobeCount(Form::pill), 0);
}

TEST(ShapeSet, VerySunnyNotchesDeeperThanSunny)
{
    auto innermost = [](Form form) {
        // A point of the unit square is at most about 0.71 from its centre, so the first sample
        // replaces this 1.
        double least = 1;
        for (const QPointF p : sampled(shapes::shape(form)->cubics(), 60))
            least = std::min(least, distance(p, QPointF(0.5, 0.5)));
        return least;
    };
    EXPECT_LT(innermost(Form::verySunny), innermost(Form::sunny) - 0.05);
}

TEST(RoundedPolygon, CornersShrinkToFitShortEdgesAndSmoothingAddsFlanks)
{
    // A unit square asks for corners of radius 0.8: each edge of length 1
    // can give 0.5 to each end, so the outline becomes a circle of radius
    // 0.5 and no edge is left.
    const shapes::RoundedPolygon square({{QPointF(0, 0), {0.8}}, {QPointF(1, 0), {0.8}},
                                         {QPointF(1, 1), {0.8}}, {QPointF(0, 1), {0.8}}});
    EXPECT_EQ(square.cubics().size(), 4);
    for (const QPointF p : sampled(square.cubics(), 20))
        EXPECT_NEAR(distance(p, QPointF(0.5, 0.5)), 0.5, 3e-4);

    // Edges of length 4 have room for the full smoothing: a corner takes 0.2 * (1 + 1) = 0.4 from
    // each end, which leaves 3.2 of every edge straight.
    const shapes::RoundedPolygon smooth({{QPointF(0, 0), {0.2, 1}}, {QPointF(4, 0), {0.2, 1}},
                                         {QPointF(4, 4), {0.2, 1}}, {QPointF(0, 4), {0.2, 1}}});
    // Three curves a corner and the four edges between.
    EXPECT_EQ(smooth.cubics().size(), 16);
    expectClosedAndFinite(smooth.cubics(), "smoothed square");
    EXPECT_EQ(smooth.corners().size(), 4);
    EXPECT_TRUE(std::all_of(smooth.corners().begin(), smooth.corners().end(),
                            [](const shapes::Corner &c) { return c.convex && c.count == 3; }));
    // The smoothed corner starts twice as far from the vertex as a plain one.
    EXPECT_NEAR(smooth.cubics().first().p0.y(), 0.4, 1e-9);

    // Corners without a radius add no curves, so only the three edges remain and the outline
    // starts at the first vertex itself.
    const shapes::RoundedPolygon sharp({{QPointF(0, 0)}, {QPointF(2, 0)}, {QPointF(1, 2)}});
    EXPECT_EQ(sharp.cubics().size(), 3);
    EXPECT_EQ(sharp.cubics().first().p0, QPointF(0, 0));
}

TEST(Morph, EndsLieOnTheStartAndEndOutlinesAndCoverThem)
{
    for (const auto &[from, to] : morphPairs()) {
        const std::string what = nameOf(from) + " to " + nameOf(to);
        const shapes::Morph morph(*shapes::shape(from), *shapes::shape(to));
        for (const auto &[progress, outline] :
             {std::pair{0.0, shapes::shape(from)}, std::pair{1.0, shapes::shape(to)}}) {
            const QList<Cubic> cubics = morph.cubics(progress);
            double worst = 0;
            for (const QPointF p : sampled(cubics, 4))
                worst = std::max(worst, distanceToOutline(p, outline->cubics()));
            EXPECT_LT(worst, 1e-6) << what << " at " << progress;
            // Lying on the outline is not enough: it must go all the way round.
            EXPECT_NEAR(lengthOf(cubics), lengthOf(outline->cubics()), 1e-3) << what << " at " << progress;
        }
    }
}

TEST(Morph, EveryProgressBetweenIsOneClosedFinitePath)
{
    for (const auto &[from, to] : morphPairs()) {
        const std::string what = nameOf(from) + " to " + nameOf(to);
        const shapes::Morph morph(*shapes::shape(from), *shapes::shape(to));
        // 1.2 lies beyond the end, and the outline must stay closed and finite there as well.
        for (const double progress : {0.0, 0.13, 0.5, 0.87, 1.0, 1.2}) {
            expectClosedAndFinite(morph.cubics(progress), what);
            const QPainterPath path = morph.path(progress);
            int moves = 0;
            for (int i = 0; i < path.elementCount(); ++i)
                moves += path.elementAt(i).isMoveTo() ? 1 : 0;
            EXPECT_EQ(moves, 1) << what;
            // These are plain doubles, so start and end must be exactly equal, which is stricter
            // than the QPointF comparison in `expectClosedAndFinite`.
            EXPECT_EQ(path.elementAt(0).x, path.elementAt(path.elementCount() - 1).x) << what;
            EXPECT_EQ(path.elementAt(0).y, path.elementAt(path.elementCount() - 1).y) << what;
        }
    }
}

TEST(Morph, MatchedCornersKeepTheTurnSmall)
{
    // Matching corners by position keeps a circle's points near where they
    // end up, so half way no point has travelled across the shape.
    const shapes::Morph morph(*shapes::shape(Form::circle), *shapes::shape(Form::cookie4));
    // Piece k is the same moving piece at both ends, so its start points can be compared by index.
    // A quarter turn on a radius of 0.5 would move a point by about 0.71, far over the 0.3
    // allowed.
    const QList<Cubic> start = morph.cubics(0);
    const QList<Cubic> end = morph.cubics(1);
    for (qsizetype k = 0; k < start.size(); ++k)
        EXPECT_LT(distance(start[k].p0, end[k].p0), 0.3) << "piece " << k;
}

} // namespace
