/*
 * Checks the expand icon in three ways: by the angle it reports, by where its paint lies, and by
 * golden images. Angles are counted in turns, so 0 points down and 0.5, half a turn, points up.
 * The turning tests step the scene's clock by hand, while instant changes must land without a
 * step.
 */
#include "app/widgets/lists/expand_icon.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The share of painted pixels in the upper half of the icon.
double upperShare(CommonExpandIcon *icon)
{
    // Starts out fully transparent, so the alpha counted below comes from the icon alone.
    QImage image(icon->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the widget's background out, which would
    // otherwise fill both halves evenly and hide the direction.
    icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    double upper = 0;
    double all = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double alpha = image.pixelColor(x, y).alphaF();
            all += alpha;
            if (y < image.height() / 2)
                upper += alpha;
        }
    }
    // If nothing was painted this is 0 / 0, which is NaN. Comparisons with NaN are false, so the
    // checks fail instead of passing on an empty icon.
    return upper / all;
}

TEST(CommonExpandIcon, BuiltExpandedPointsUpWithoutTurning)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *folded = new CommonExpandIcon(false, &scene.window);
    auto *expanded = new CommonExpandIcon(true, &scene.window);
    folded->resize(24, 24);
    expanded->resize(24, 24);
    scene.window.show();
    // The angle alone would not show a glyph drawn the wrong way round, so the painted halves are
    // compared as well.
    EXPECT_EQ(folded->turns(), 0);
    EXPECT_EQ(expanded->turns(), 0.5);
    EXPECT_FALSE(expanded->isTurning());
    // Pointing down, the wide side is on top; pointing up, below.
    EXPECT_GT(upperShare(folded), 0.6);
    EXPECT_LT(upperShare(expanded), 0.4);
}

TEST(CommonExpandIcon, InstantTurnLandsWithoutFrames)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *icon = new CommonExpandIcon(false, &scene.window);
    icon->resize(24, 24);
    scene.window.show();
    icon->setExpanded(true, ui::Anim::instant);
    // Read straight after the call, with no clock step in between.
    EXPECT_EQ(icon->turns(), 0.5);
    EXPECT_FALSE(icon->isTurning());
    icon->setExpanded(false, ui::Anim::instant);
    EXPECT_EQ(icon->turns(), 0);
    EXPECT_FALSE(icon->isTurning());
}

TEST(CommonExpandIcon, TurnsHalfATurnIn200Ms)
{
    MotionScene scene(ui::FrameTime(1000));
    auto *icon = new CommonExpandIcon(false, &scene.window);
    icon->resize(24, 24);
    scene.window.show();
    icon->setExpanded(true);
    // The steps add up to 1 + 100 + 100 = 201 ms, one more than the turn needs; the way back
    // covers the same time in one step.
    scene.advance(1ms);
    scene.advance(100ms);
    EXPECT_GT(icon->turns(), 0.25) << "the standard curve is past half way at half the time";
    EXPECT_LT(icon->turns(), 0.5);
    scene.advance(100ms);
    EXPECT_EQ(icon->turns(), 0.5);
    icon->setExpanded(false);
    scene.advance(201ms);
    EXPECT_EQ(icon->turns(), 0);
}

TEST(CommonExpandIcon, BothWays)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene("widgets", {.brightness = brightness});
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->addStretch(1);
        layout->addWidget(new CommonExpandIcon(false));
        layout->addWidget(new CommonExpandIcon(true));
        layout->addStretch(1);
        scene.mount(row, QSize(96, 40));
        scene.expectLooksLike(brightness == colour::Brightness::dark ? QStringLiteral("expand-icon-dark")
                                                                     : QStringLiteral("expand-icon"));
    }
}

} // namespace
