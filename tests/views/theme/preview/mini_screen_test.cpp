#include "app/views/theme/preview/mini_geometry.h"
#include "app/views/theme/preview/mini_screen.h"
#include "app/views/theme/preview/mini_split_screen.h"

#include "platform/colour/scheme_lerp.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace miniscreentest {

constexpr double kWidth = 168;
constexpr double kHeight = 317;

TEST(MiniGeometry, UnitsOfAPhone168Wide)
{
    const MiniGeometry floatingFab = MiniGeometry::of(kWidth, kHeight, true, true);
    EXPECT_DOUBLE_EQ(floatingFab.u, 8.4);
    EXPECT_DOUBLE_EQ(floatingFab.margin, 12.6);
    EXPECT_DOUBLE_EQ(floatingFab.bar.height(), 26.88);
    EXPECT_DOUBLE_EQ(floatingFab.bar.left(), 12.6);
    EXPECT_DOUBLE_EQ(floatingFab.bar.bottom(), kHeight - 12.6);
    // Shortened by the round button and its gap, which sits beside it.
    EXPECT_DOUBLE_EQ(floatingFab.bar.right(), 168 - 12.6 - 26.88 - 5.04);
    EXPECT_EQ(floatingFab.fab, QRectF(168 - 12.6 - 26.88, kHeight - 12.6 - 26.88, 26.88, 26.88));
    EXPECT_DOUBLE_EQ(floatingFab.pageBottom, 0);

    // Without the button (pages 1 to 3) the bar spans the margins.
    const MiniGeometry floating = MiniGeometry::of(kWidth, kHeight, true, false);
    EXPECT_DOUBLE_EQ(floating.bar.right(), 168 - 12.6);

    const MiniGeometry docked = MiniGeometry::of(kWidth, kHeight, false, true);
    EXPECT_EQ(docked.bar, QRectF(0, kHeight - 30.24, 168, 30.24));
    EXPECT_DOUBLE_EQ(docked.fab.width(), 43.008);
    EXPECT_DOUBLE_EQ(docked.fab.height(), 26.88);
    EXPECT_DOUBLE_EQ(docked.fab.right(), 168 - 12.6);
    EXPECT_DOUBLE_EQ(docked.fab.bottom(), docked.bar.top() - 12.6);
    // The pages stop above the bar.
    EXPECT_DOUBLE_EQ(docked.pageBottom, 30.24);
}

TEST(MiniGeometry, BlockRadiusSnapsDown)
{
    const std::pair<double, double> cases[] = {
        {84, 28}, {80, 24}, {48, 16}, {47, 8}, {12, 4}, {11, 0},
        // The phone's cards: hero, halves and full-width rows.
        {42, 8}, {33.6, 8}, {37.8, 8}};
    for (const auto &[height, radius] : cases)
        EXPECT_DOUBLE_EQ(miniBlockRadius(height), radius) << height;
}

TEST(MiniGeometry, ActionButtonFollowsTheOldPageUntilHalfway)
{
    EXPECT_EQ(miniDominantPage(1, 0, 0.5), 0);
    EXPECT_EQ(miniDominantPage(1, 0, 0.51), 1);
    EXPECT_EQ(miniDominantPage(0, 2, 0.3), 2);
    EXPECT_EQ(miniDominantPage(3, std::nullopt, 0), 3);
}

TEST(LerpColorScheme, BlendsEveryRole)
{
    const colour::ColorScheme light = colour::ColorScheme::fromSeed(0xFF6750A4, colour::Brightness::light,
                                                                    colour::SchemeVariant::tonalSpot);
    const colour::ColorScheme dark = colour::ColorScheme::fromSeed(0xFF6750A4, colour::Brightness::dark,
                                                                   colour::SchemeVariant::tonalSpot);
    EXPECT_EQ(colour::lerpColorScheme(light, dark, 0), light);
    EXPECT_EQ(colour::lerpColorScheme(light, dark, 1), dark);
    const colour::ColorScheme middle = colour::lerpColorScheme(light, dark, 0.5);
    for (const colour::ColorRole &role : colour::colorRoles()) {
        const colour::Argb a = light.*role.field;
        const colour::Argb b = dark.*role.field;
        for (int shift = 0; shift < 32; shift += 8) {
            const int from = int((a >> shift) & 0xFF);
            const int to = int((b >> shift) & 0xFF);
            const int got = int(((middle.*role.field) >> shift) & 0xFF);
            EXPECT_NEAR(got, (from + to) / 2.0, 1) << role.name;
        }
    }
}

// A scheme whose roles are told apart by a pixel: white surface, black
// cards, red first rows of list pages, green action button.
colour::ColorScheme markedScheme()
{
    colour::ColorScheme s;
    s.surface = 0xFFFFFFFF;
    s.surfaceContainer = 0xFF000000;
    s.tertiaryContainer = 0xFFFF0000;
    s.primaryContainer = 0xFF00FF00;
    s.secondaryContainer = 0xFF0000FF;
    s.onSurface = 0xFF808080;
    s.onSurfaceVariant = 0xFF808080;
    s.primary = 0xFF404040;
    s.shadow = 0xFF000000;
    return s;
}

QImage render(const MiniScreenContent &content)
{
    QImage image(int(kWidth), int(kHeight), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMiniScreen(painter, QSizeF(kWidth, kHeight), content);
    return image;
}

MiniScreenContent changing(int from, int to, double progress, TabAnimation animation)
{
    return {.scheme = markedScheme(), .page = to, .previousPage = from, .progress = progress, .animation = animation};
}

// (84, 60) lies in page 0's hero card and in the gap after page 1's first
// row; (148, 45) is the first row's dot of a list page shifted 126 right.
TEST(MiniScreen, FadeShowsBothPagesAtHalfOpacity)
{
    const QColor mixed = render(changing(0, 1, 0.5, TabAnimation::fade)).pixelColor(84, 60);
    EXPECT_NEAR(mixed.red(), 127, 2);
    EXPECT_NEAR(mixed.green(), 127, 2);
    EXPECT_NEAR(mixed.blue(), 127, 2);
    EXPECT_EQ(render({.scheme = markedScheme(), .page = 0}).pixelColor(84, 60), QColor(Qt::black));
    EXPECT_EQ(render({.scheme = markedScheme(), .page = 1}).pixelColor(84, 60), QColor(Qt::white));
}

TEST(MiniScreen, SlideEntersFromTheSideOfItsOrder)
{
    // A higher page enters from the right: page 1's first dot at 126 + 21.84.
    EXPECT_EQ(render(changing(0, 1, 0.25, TabAnimation::slide)).pixelColor(148, 45), QColor(Qt::red));
    // A lower one from the left: page 0's hero card at −126 still covers
    // x = 20, while the page left moves right (its dot at 42 + 21.84).
    const QImage back = render(changing(1, 0, 0.25, TabAnimation::slide));
    EXPECT_EQ(back.pixelColor(20, 60), QColor(Qt::black));
    EXPECT_EQ(back.pixelColor(64, 45), QColor(Qt::red));
}

TEST(MiniScreen, ActionButtonSwitchesWhenTheChangePassesHalfway)
{
    // The round button's centre; the full-width bar covers it otherwise.
    const QPoint fab(141, 291);
    for (const TabAnimation animation : {TabAnimation::fade, TabAnimation::slide}) {
        EXPECT_EQ(render(changing(0, 1, 0.45, animation)).pixelColor(fab), QColor(Qt::green));
        EXPECT_NE(render(changing(0, 1, 0.55, animation)).pixelColor(fab), QColor(Qt::green));
        EXPECT_NE(render(changing(1, 0, 0.45, animation)).pixelColor(fab), QColor(Qt::green));
        EXPECT_EQ(render(changing(1, 0, 0.55, animation)).pixelColor(fab), QColor(Qt::green));
    }
}

TEST(MiniSplitScreen, SecondScreenRightOfTheDiagonal)
{
    const QPainterPath clip = miniSplitClip(QSizeF(100, 200));
    EXPECT_TRUE(clip.contains(QPointF(90, 5)));
    EXPECT_FALSE(clip.contains(QPointF(60, 5)));
    EXPECT_TRUE(clip.contains(QPointF(40, 195)));
    EXPECT_FALSE(clip.contains(QPointF(20, 195)));
}

} // namespace miniscreentest
