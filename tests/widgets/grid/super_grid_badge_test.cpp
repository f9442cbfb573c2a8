/*
 * Checks where the remove badge sits on a card and the shapes its glyph is built from.
 */
#include "app/widgets/grid/super_grid_badge.h"
#include "app/icons/kit_glyphs.h"

#include <gtest/gtest.h>

namespace supergridbadgetest {

TEST(SuperGridBadge, HangsOverTheTopRightCorner)
{
    const QRect badge = supergrid::badgeRect(QSize(200, 120));
    // The badge stands out by 8 on both sides: x = 200 - 24 + 8 = 184 and y = -8.
    EXPECT_EQ(badge, QRect(184, -8, 24, 24));
    EXPECT_FALSE(QRect(0, 0, 200, 120).contains(badge));
}

TEST(SuperGridBadge, GlyphIsAnOpenMinusInACircle)
{
    const Glyph &glyph = kitglyphs::removeCircle();
    ASSERT_EQ(glyph.shapes().size(), 2);
    EXPECT_FALSE(glyph.mirrorInRtl());
    const auto *circle = glyph.shapes()[0].as<GlyphCircle>();
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->radius, 8.8);
    EXPECT_FALSE(circle->fill);
    const auto *bar = glyph.shapes()[1].as<GlyphPolyline>();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->closed);
    // The bar runs 8.4 units at y = 12, centred on x = 12, well inside the circle's radius of 8.8.
    EXPECT_EQ(bar->vertices, (QList<GlyphVertex>{{7.8, 12}, {16.2, 12}}));
    for (const GlyphShape &shape : glyph.shapes())
        EXPECT_EQ(shape.role(), GlyphRole::line);
}

} // namespace supergridbadgetest
