/*
 * Checks how glyph icons resolve their look and how animated ones move between unselected and
 * selected. The GlyphIcon tests cover theme values, overrides and mirroring by reading properties
 * and comparing grabbed images. The AnimatedGlyph tests share a fixture whose manual clock feeds
 * the frame ticker, so fill and pop change just when a test advances time, and can be compared
 * with the curves worked out by the fixture's helpers.
 */
#include "app/icons/animated_glyph.h"
#include "app/icons/glyph_icon.h"

#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;

// An arrow pointing left, so that a mirror shows.
Glyph arrowGlyph(bool mirrorInRtl)
{
    return Glyph({GlyphPolyline{.vertices = {{5, 12}, {19, 12}}, .role = GlyphRole::line},
                  GlyphPolyline{.vertices = {{11.5, 5.5}, {5, 12, 0.4}, {11.5, 18.5}}, .role = GlyphRole::line}},
                 mirrorInRtl);
}

// Converting to one fixed format lets images from different grabs be compared pixel by pixel.
QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Equal up to the rasteriser's rounding, which is not exactly symmetric.
bool looksAlike(const QImage &a, const QImage &b)
{
    // Also keeps the loops below within both images.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Compares grey levels from 0 to 255, ignoring alpha; a single pixel more than 8 apart
            // makes the images differ.
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 8)
                return false;
        }
    }
    return true;
}

TEST(GlyphIcon, TakesWhatItIsNotGivenFromTheIconTheme)
{
    QWidget root;
    // Created while the root has no icon theme, so it shows the built-in defaults.
    auto *bare = new GlyphIcon(&root, arrowGlyph(false));
    EXPECT_EQ(bare->size(), QSize(24, 24));
    EXPECT_EQ(bare->emphasis(), 0);

    auto *themed = new IconTheme(&root, {.size = 18, .color = QColor(Qt::red), .opacity = 0.5, .fill = 1});
    auto *inside = new GlyphIcon(&root, arrowGlyph(false));
    // Sets everything the theme offers except the opacity, to show that each value is resolved by
    // itself.
    auto *told = new GlyphIcon(&root, arrowGlyph(false), {.fill = 0.25, .size = 32, .color = QColor(Qt::blue)});
    EXPECT_EQ(inside->size(), QSize(18, 18));
    EXPECT_EQ(inside->emphasis(), 1);
    EXPECT_EQ(inside->painterColor().rgb(), QColor(Qt::red).rgb());
    EXPECT_NEAR(inside->painterColor().alphaF(), 0.5, 0.01);
    EXPECT_EQ(told->size(), QSize(32, 32));
    EXPECT_EQ(told->emphasis(), 0.25);
    EXPECT_EQ(told->painterColor().rgb(), QColor(Qt::blue).rgb());
    EXPECT_NEAR(told->painterColor().alphaF(), 0.5, 0.01); // the theme's opacity still applies

    // The new value replaces the old one whole: the fill it leaves out goes back to 0 and does not
    // stay at 1.
    themed->setValue({.size = 20});
    EXPECT_EQ(inside->size(), QSize(20, 20));
    EXPECT_EQ(inside->emphasis(), 0);
    EXPECT_EQ(told->size(), QSize(32, 32));
}

TEST(GlyphIcon, MirrorsOnlyFlaggedGlyphsUnderRightToLeftText)
{
    QWidget root;
    root.resize(100, 40);
    auto *flagged = new GlyphIcon(&root, arrowGlyph(true), {.color = QColor(Qt::black)});
    auto *plain = new GlyphIcon(&root, arrowGlyph(false), {.color = QColor(Qt::black)});
    plain->move(40, 0);
    // Taken before the direction changes, as the reference for both icons.
    const QImage left = grabbed(*flagged);
    EXPECT_FALSE(flagged->isMirrored());
    EXPECT_FALSE(plain->isMirrored());

    root.setLayoutDirection(Qt::RightToLeft);
    EXPECT_TRUE(flagged->isMirrored());
    EXPECT_FALSE(plain->isMirrored());
    // Guards the next check: if the arrow looked like its own mirror image, that check would pass
    // without any mirroring.
    ASSERT_FALSE(looksAlike(left, left.mirrored(true, false)));
    EXPECT_TRUE(looksAlike(grabbed(*flagged), left.mirrored(true, false)));
    EXPECT_TRUE(looksAlike(grabbed(*plain), left));
}

// The widget tree runs on a test clock with motion on.
class AnimatedGlyphTest : public ::testing::Test
{
protected:
    // Runs after all members exist, and before a test adds icons under the root.
    AnimatedGlyphTest() { new ui::FrameTickerScope(&root, &frames); }

    void advance(std::chrono::milliseconds by) { clock.advance(std::chrono::duration_cast<ui::FrameTime>(by)); }

    // A run starts on the first frame after it is asked for: `ms` after the
    // request it has run ms − 1 of its 350.
    static double ran(int ms) { return (ms - 1) / 350.0; }
    static double eased(double t) { return ui::curves::easeInOutCubic()(t); }
    // Half a sine wave: the scale is 1 at both ends of the run and peaks at 1.1 halfway.
    static double popAt(double t) { return 1 + 0.1 * std::sin(std::numbers::pi * t); }

    // The order of the members matters. The ticker is built on the clock, and the root, declared
    // last, is destroyed first, so its icons go while ticker and clock still exist.
    ui::MotionScope motion{false};
    ui::ManualFrameClock clock{ui::FrameTime(1000)};
    ui::FrameTicker frames{clock};
    QWidget root;
};

TEST_F(AnimatedGlyphTest, TakesItsFirstStateWithoutMotion)
{
    auto *on = new AnimatedGlyph(&root, arrowGlyph(false), true);
    auto *off = new AnimatedGlyph(&root, arrowGlyph(false), false);
    EXPECT_EQ(on->fill(), 1);
    EXPECT_EQ(on->emphasis(), 1);
    EXPECT_EQ(off->emphasis(), 0);
    EXPECT_EQ(on->popScale(), 1);
    // An icon at rest must not ask for frames, whichever state it began in.
    EXPECT_FALSE(frames.framesWanted());
}

TEST_F(AnimatedGlyphTest, SelectingFillsAndPopsOnTheirTimings)
{
    auto *icon = new AnimatedGlyph(&root, arrowGlyph(false), false);
    const QSize size = icon->size();
    icon->setSelected(true);
    for (const int ms : {70, 175, 280}) {
        // Steps of 70, 105 and 105 ms add up to the listed times, at which 69, 174 and 279 of the
        // 350 ms have run.
        advance(ms == 70 ? 70ms : 105ms);
        EXPECT_NEAR(icon->fill(), eased(ran(ms)), 1e-9) << ms << " ms";
        EXPECT_NEAR(icon->emphasis(), icon->fill(), 1e-12);
        EXPECT_NEAR(icon->popScale(), popAt(ran(ms)), 1e-9) << ms << " ms";
        // The pop scales what is drawn and leaves the widget's size alone, so the layout around it
        // stays still.
        EXPECT_EQ(icon->size(), size);
    }
    // Now 380 ms after the request, past the end of the run, so both values are exact and the
    // ticker is idle.
    advance(100ms);
    EXPECT_EQ(icon->fill(), 1);
    EXPECT_EQ(icon->popScale(), 1);
    EXPECT_FALSE(frames.framesWanted());
}

// A restored selection: the fill jumps both ways, no pop, no frames, and an
// instant change ends a run under way.
TEST_F(AnimatedGlyphTest, AnInstantChangeJumpsWithoutAPopOrFrames)
{
    auto *icon = new AnimatedGlyph(&root, arrowGlyph(false), false);
    icon->setSelected(true, ui::Anim::instant);
    EXPECT_EQ(icon->fill(), 1);
    EXPECT_EQ(icon->popScale(), 1);
    EXPECT_FALSE(frames.framesWanted());

    icon->setSelected(false);
    advance(100ms);
    // Makes sure the emptying run is really under way, or the instant change would have nothing to
    // end.
    ASSERT_LT(icon->fill(), 1);
    icon->setSelected(true, ui::Anim::instant);
    EXPECT_EQ(icon->fill(), 1);
    EXPECT_EQ(icon->popScale(), 1);
    icon->setSelected(false, ui::Anim::instant);
    EXPECT_EQ(icon->fill(), 0);
    EXPECT_FALSE(frames.framesWanted());
}

TEST_F(AnimatedGlyphTest, DeselectingEmptiesWithoutAPop)
{
    auto *icon = new AnimatedGlyph(&root, arrowGlyph(false), true);
    icon->setSelected(false);
    advance(175ms);
    // The curve is applied to the falling progress, here 1 - 174/350, and not to the time elapsed.
    EXPECT_NEAR(icon->fill(), eased(1 - ran(175)), 1e-9);
    EXPECT_EQ(icon->popScale(), 1);
    advance(200ms);
    EXPECT_EQ(icon->fill(), 0);
}

TEST_F(AnimatedGlyphTest, ToggledBackSoonReversesFromWhereItIsAndPopsOnlyWhenNoPopRuns)
{
    auto *icon = new AnimatedGlyph(&root, arrowGlyph(false), false);
    icon->setSelected(true);
    advance(100ms);
    icon->setSelected(false);
    advance(50ms);
    // The fill went back from where it was.
    const double back = ran(100) - ran(50);
    // Progress rose to 99/350 and fell by 49/350, which leaves 50/350. Each change of direction
    // starts on the next frame and so loses 1 ms again.
    EXPECT_NEAR(icon->fill(), eased(back), 1e-9);
    // The pop of the first selection runs on.
    EXPECT_NEAR(icon->popScale(), popAt(ran(150)), 1e-9);

    icon->setSelected(true);
    advance(50ms);
    // Forward again from there; the running pop was not restarted.
    EXPECT_NEAR(icon->fill(), eased(back + ran(50)), 1e-9);
    // Measured from the first selection, 200 ms ago; a restarted pop would stand at 49/350 here.
    EXPECT_NEAR(icon->popScale(), popAt(ran(200)), 1e-9);

    // 400 ms after the first selection the pop is over, though the fill, which was turned back,
    // has reached just 299/350.
    advance(200ms);
    EXPECT_EQ(icon->popScale(), 1);
    // With the pop over, a new selection pops again.
    icon->setSelected(false);
    // Long enough to empty the fill from there, so the next selection starts from rest.
    advance(350ms);
    icon->setSelected(true);
    advance(175ms);
    // The time counts from the new selection alone: 174 of 350 ms, close to the peak.
    EXPECT_NEAR(icon->popScale(), popAt(ran(175)), 1e-9);
}

} // namespace
